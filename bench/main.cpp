// xbn-bench: for each row, the case and its baseline timed one right after the other in every
// round (their order swapped from round to round, so that a drift of the clock or of the load
// falls on both), then the table: per call the median time of each half, and the median ratio
// over the rounds with the least and the most.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "kernels/kernel_level.h"

namespace xbn::bench {

// A function-local static is built at the first call, so code that reaches the list while another
// file's statics are being initialized still finds it constructed.
std::vector<Row>& rows() {
    static std::vector<Row> all;
    return all;
}

}  // namespace xbn::bench

namespace {

using xbn::bench::Batch;
using Clock = std::chrono::steady_clock;

// Takes its own copy because sorting reorders it. The vector must not be empty: main keeps rounds
// at 1 or more for that. An even count averages the middle two, so 1, 2, 4, 9 gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One call of the batch covers all n repetitions, so the cost of the two clock reads is spread
// over n.
double seconds(const Batch& b, size_t n) {
    const auto start = Clock::now();
    b(n);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Calls enough that one batch takes about target seconds.
size_t calibrate(const Batch& b, double target) {
    size_t n = 1;
    for (;;) {
        const double t = seconds(b, n);
        // A trial counts once it lasts an eighth of the target, then is scaled linearly. With a 2
        // ms target and 100 ns a call, n runs 1, 8, 64, 512, 4096; the last takes about 0.41 ms
        // and gives about 20000. The bound on n ends the loop for a batch whose time never grows,
        // and the 1e-9 floor avoids dividing by zero.
        if (t >= target / 8 || n >= (size_t(1) << 40)) {
            const double want = double(n) * target / std::max(t, 1e-9);
            // A single call slower than the target truncates to 0 here; the callers divide by the
            // count, so it must be at least 1.
            return std::max<size_t>(1, size_t(want));
        }
        n *= 8;
    }
}

std::string load_average() {
    std::ifstream f("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(f >> one >> five >> fifteen)) return "unknown";
    return one + " " + five + " " + fifteen;
}

std::string time_text(double s) {
    char out[32];
    if (s < 1e-6)
        std::snprintf(out, sizeof out, "%.1f ns", s * 1e9);
    else if (s < 1e-3)
        std::snprintf(out, sizeof out, "%.2f us", s * 1e6);
    else
        std::snprintf(out, sizeof out, "%.2f ms", s * 1e3);
    return out;
}

// On a match, value points into arg itself, just past the name; otherwise it is left untouched.
// The names include the '=', so a bare "--rounds" matches nothing and ends at the usage text.
bool option(const char* arg, const char* name, const char*& value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return false;
    value = arg + n;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    double half_ms = 2;
    std::string prefix;
    for (int i = 1; i < argc; ++i) {
        const char* v = nullptr;
        if (option(argv[i], "--kernels=", v)) {
            bool known = false;
            for (auto level :
                 {xbn::KernelLevel::portable, xbn::KernelLevel::sse2, xbn::KernelLevel::avx2})
                if (std::strcmp(v, xbn::kernel_level_name(level)) == 0)
                    xbn::force_kernel_level(level), known = true;
            if (!known) {
                std::fprintf(stderr, "xbn-bench: no kernel level %s\n", v);
                return 2;
            }
        } else if (option(argv[i], "--rounds=", v)) {
            // atoi gives 0 for text that is no number, which becomes one round.
            rounds = std::max(1, std::atoi(v));
        } else if (option(argv[i], "--half-ms=", v)) {
            half_ms = std::max(0.01, std::atof(v));
        } else if (option(argv[i], "--rows=", v)) {
            prefix = v;
        } else {
            std::fprintf(stderr,
                         "usage: xbn-bench [--kernels=portable|sse2|avx2] [--rounds=N] "
                         "[--half-ms=MS] [--rows=KEY-PREFIX]\n");
            return 2;
        }
    }

    // A copy is sorted, by text: key "10" comes before "2". Rows with equal keys keep their order
    // in the list.
    auto rows = xbn::bench::rows();
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.key < b.key; });
    cpu_set_t cpus;
    // Counts the processors this process may run on, which can be fewer than those online; 0 means
    // the call failed.
    const int cpu_count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    std::printf("kernels: %s (best on this processor: %s); %d rounds of %.3g ms a half\n",
                xbn::kernel_level_name(xbn::kernel_level()),
                xbn::kernel_level_name(xbn::best_kernel_level()), rounds, half_ms);
    std::printf("on %d of %ld processors; load average before: %s\n", cpu_count,
                sysconf(_SC_NPROCESSORS_ONLN), load_average().c_str());
    std::printf(
        "ratio = time of the case / time of its baseline, both timed in the same round; median "
        "[least, most] over the rounds\n\n");
    std::printf("| %-4s | %-84s | %10s | %10s | %-22s | %-5s |      |\n", "row", "case / baseline",
                "case", "baseline", "ratio", "aim");
    std::printf("|------|%s|------------|------------|------------------------|-------|------|\n",
                std::string(86, '-').c_str());
    int missed = 0, with_aim = 0;
    for (const auto& row : rows) {
        // An empty prefix selects every row; a key shorter than the prefix never matches.
        if (row.key.compare(0, prefix.size(), prefix) != 0) continue;
        const xbn::bench::Halves h = row.make();
        const double target = half_ms / 1e3;
        // Each half gets its own count, so both last about the target however much their costs
        // differ.
        const size_t ns = calibrate(h.subject, target), nb = calibrate(h.baseline, target);
        std::vector<double> ts, tb, ratios;
        for (int r = 0; r < rounds; ++r) {
            double s, b;
            if (r % 2 == 0) {
                s = seconds(h.subject, ns) / double(ns);
                b = seconds(h.baseline, nb) / double(nb);
            } else {
                b = seconds(h.baseline, nb) / double(nb);
                s = seconds(h.subject, ns) / double(ns);
            }
            ts.push_back(s), tb.push_back(b), ratios.push_back(s / b);
        }
        // The median of the per-round ratios, which can differ from the ratio of the two printed
        // medians: cases 1, 2, 3 over baselines 3, 1, 2 give 1.5, not 2 / 2.
        const double mid = median(ratios);
        const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
        char ratio[48], aim[16] = "";
        std::snprintf(ratio, sizeof ratio, "%6.2f [%.2f, %.2f]", mid, *least, *most);
        if (row.aim > 0) std::snprintf(aim, sizeof aim, "%.2f", row.aim);
        // An aim of 0 or less means none. The unrounded median is compared, so 0.504 against an
        // aim of 0.50 prints as 0.50 yet misses.
        const char* verdict = row.aim <= 0 ? "" : mid <= row.aim ? "met" : "MISS";
        with_aim += row.aim > 0;
        missed += row.aim > 0 && mid > row.aim;
        std::printf("| %-4s | %-84s | %10s | %10s | %-22s | %5s | %-4s |\n", row.key.c_str(),
                    row.label.c_str(), time_text(median(ts)).c_str(), time_text(median(tb)).c_str(),
                    ratio, aim, verdict);
        // Shows each row as soon as it is timed, even when the output is a pipe or a file.
        std::fflush(stdout);
    }
    std::printf("\naims met: %d of %d; load average after: %s\n", with_aim - missed, with_aim,
                load_average().c_str());
    // A miss is a finding for a person to look into, not a failure: the times vary with the
    // machine and its load.
    if (missed > 0)
        std::printf("MISS: the median ratio is above the row's aim (a finding, not a failure)\n");
    return 0;
}
