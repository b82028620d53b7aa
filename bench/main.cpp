// xbn-bench: runs every benchmark, its repetitions interleaved with those of the others, then
// prints the table of ratios: for each case the median over the repetitions of its time
// against its baseline's in the same repetition, with the least and the most.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kernels/kernel_level.h"

namespace {

// Collects the real time per iteration of every run; shows the medians (or the single run).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration) {
                times[r.run_name.str()].push_back(r.GetAdjustedRealTime());
                if (r.repetitions <= 1) shown.push_back(r);
            } else if (r.aggregate_name == "median") {
                shown.push_back(r);
            }
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
    std::map<std::string, std::vector<double>> times;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool starts_with(const char* arg, const char* prefix) {
    return std::strncmp(arg, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

namespace xbn::bench {

std::vector<RatioPair>& ratio_pairs() {
    static std::vector<RatioPair> pairs;
    return pairs;
}

}  // namespace xbn::bench

int main(int argc, char** argv) {
    // Our own option: --kernels=portable|sse2|avx2 forces a kernel level. Repetitions are
    // interleaved unless told otherwise.
    std::vector<char*> args;
    bool interleave_given = false;
    for (int i = 0; i < argc; ++i) {
        if (starts_with(argv[i], "--kernels=")) {
            const char* name = argv[i] + std::strlen("--kernels=");
            for (auto level :
                 {xbn::KernelLevel::portable, xbn::KernelLevel::sse2, xbn::KernelLevel::avx2})
                if (std::strcmp(name, xbn::kernel_level_name(level)) == 0)
                    xbn::force_kernel_level(level);
            continue;
        }
        interleave_given |= starts_with(argv[i], "--benchmark_enable_random_interleaving");
        args.push_back(argv[i]);
    }
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleave_given) args.push_back(interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto pairs = xbn::bench::ratio_pairs();
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.key < b.key; });
    std::printf("\nkernels: %s (best on this processor: %s)\n",
                xbn::kernel_level_name(xbn::kernel_level()),
                xbn::kernel_level_name(xbn::best_kernel_level()));
    std::printf(
        "ratio = time of the case / time of its baseline in the same repetition; median "
        "[least, most]\n\n");
    std::printf("| %-78s | %-22s | %-6s |      |\n", "Case / baseline", "ratio", "aim");
    std::printf("|%s|%s|%s|------|\n", std::string(80, '-').c_str(), std::string(24, '-').c_str(),
                std::string(8, '-').c_str());
    for (const auto& p : pairs) {
        auto a = reporter.times.find(p.subject), b = reporter.times.find(p.baseline);
        if (a == reporter.times.end() || b == reporter.times.end()) continue;
        const size_t n = std::min(a->second.size(), b->second.size());
        std::vector<double> ratios;
        for (size_t i = 0; i < n; ++i)
            if (b->second[i] > 0) ratios.push_back(a->second[i] / b->second[i]);
        if (ratios.empty()) continue;
        const double mid = median(ratios);
        const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
        char spread[64], aim[16] = "";
        std::snprintf(spread, sizeof spread, "%7.2f [%.2f, %.2f]", mid, *least, *most);
        if (p.aim > 0) std::snprintf(aim, sizeof aim, "%.2f", p.aim);
        const char* verdict = p.aim <= 0 ? "" : mid <= p.aim ? "met" : "MISS";
        std::printf("| %-78s | %-22s | %6s | %-4s |\n", p.label.c_str(), spread, aim, verdict);
    }
    benchmark::Shutdown();
    return 0;
}
