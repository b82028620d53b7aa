// xbn-bench: runs every benchmark, then prints each case's ratio to its baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

// Collects the real time per iteration of every case as it is reported.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // One time per case: the run itself, or the median of repetitions.
            if (r.run_type == Run::RT_Iteration)
                times.emplace(r.run_name.str(), r.GetAdjustedRealTime());
            else if (r.aggregate_name == "median")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

namespace xbn::bench {

std::vector<RatioPair>& ratio_pairs() {
    static std::vector<RatioPair> pairs;
    return pairs;
}

}  // namespace xbn::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nratio to baseline (time of the case / time of the baseline; below 1 is faster)\n");
    for (const auto& p : xbn::bench::ratio_pairs()) {
        auto a = reporter.times.find(p.subject), b = reporter.times.find(p.baseline);
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
        std::printf("  %-56s %8.2f\n", p.label.c_str(), a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
