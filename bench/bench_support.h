// The rows of xbn-bench: each a case and the baseline it is compared with, both made when the row
// runs and timed side by side in every round.
#pragma once

#include <benchmark/benchmark.h>
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reference_host.h"

namespace xbn::bench {

inline std::string random_text(size_t n, unsigned seed, int alphabet = 26) {
    std::mt19937 rng(seed);
    std::string s(n, 'a');
    for (char& c : s) c = char('a' + rng() % unsigned(alphabet));
    return s;
}

// Arguments made once; each run is one call through the host.
struct PreparedCall {
    ReferenceHost host;
    std::vector<Arg> args;
    explicit PreparedCall(std::vector<Value> values) {
        host.memory().fill = false;  // the allocator's debugging fills are no cost of a routine
        for (Value& v : values) args.push_back(Arg{std::move(v)});
    }
    Value run(HostRoutine r) { return host.call(r, std::span<const Arg>(args)).value; }
};

// One half of a row: does the timed work n times over.
using Batch = std::function<void(size_t n)>;

// A Batch of n calls of f, f inlined into the loop so that no call through a pointer is timed.
template <class F>
Batch repeat(F f) {
    return [f = std::move(f)](size_t n) mutable {
        for (size_t i = 0; i < n; ++i) f();
    };
}

struct Halves {
    Batch subject, baseline;
};

// A row of the table: its key orders the rows (--rows=PREFIX runs those whose key begins so); aim
// is the most the ratio may be, 0 for a row shown without one (a split of a case's time, or a
// comparison with a peer).
struct Row {
    std::string key, label;
    double aim;
    std::function<Halves()> make;  // called when the row runs, so its data lives only then
};
std::vector<Row>& rows();
struct RowRegistrar {
    RowRegistrar(const char* key, const char* label, double aim, std::function<Halves()> make) {
        rows().push_back({key, label, aim, std::move(make)});
    }
};
#define XBN_BENCH_CAT2(a, b) a##b
#define XBN_BENCH_CAT(a, b) XBN_BENCH_CAT2(a, b)
// XBN_ROW("key", "case / baseline", aim, [] { ...; return Halves{repeat(...), repeat(...)}; });
#define XBN_ROW(key, label, aim, ...)                                                    \
    static ::xbn::bench::RowRegistrar XBN_BENCH_CAT(xbn_row_, __LINE__)(key, label, aim, \
                                                                        __VA_ARGS__)

}  // namespace xbn::bench
