// Calling routines through the reference host from a benchmark.
#pragma once

#include <benchmark/benchmark.h>
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <random>
#include <string>
#include <vector>

#include "reference_host.h"

namespace xbn::bench {

inline std::string random_text(size_t n, unsigned seed, int alphabet = 26) {
    std::mt19937 rng(seed);
    std::string s(n, 'a');
    for (char& c : s) c = char('a' + rng() % unsigned(alphabet));
    return s;
}

// Arguments made once; each iteration is one call through the host.
struct PreparedCall {
    ReferenceHost host;
    std::vector<Arg> args;
    explicit PreparedCall(std::vector<Value> values) {
        host.memory().fill = false;  // the allocator's debugging fills are no cost of a routine
        for (Value& v : values) args.push_back(Arg{std::move(v)});
    }
    Value run(HostRoutine r) { return host.call(r, std::span<const Arg>(args)).value; }
};

// A row of the table xbn-bench prints: a case, the baseline it is compared with, and the aim
// for the ratio of their times (at most aim; 0 for a row shown without one). Rows print in
// the order of their keys.
struct RatioPair {
    std::string key, label, subject, baseline;
    double aim;
};
std::vector<RatioPair>& ratio_pairs();
struct RatioRegistrar {
    RatioRegistrar(const char* key, const char* label, const char* subject, const char* baseline,
                   double aim) {
        ratio_pairs().push_back({key, label, subject, baseline, aim});
    }
};
#define XBN_BENCH_CAT2(a, b) a##b
#define XBN_BENCH_CAT(a, b) XBN_BENCH_CAT2(a, b)
// XBN_RATIO("key", "what", "BM_Case/arg", "BM_Baseline/arg", aim);
#define XBN_RATIO(key, label, subject, baseline, aim)                                            \
    static ::xbn::bench::RatioRegistrar XBN_BENCH_CAT(xbn_ratio_, __LINE__)(key, label, subject, \
                                                                            baseline, aim)

}  // namespace xbn::bench
