// COUNTSTR and PARSESTR against the library loops a user would write instead, and the cost of a
// call by name through the reference host against a minimal host of one's own.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "bench_support.h"

using namespace xbn;
using namespace xbn::bench;

namespace {

constexpr size_t k64K = 64 * 1024;

// Random text over an alphabet of 4 or 26 letters and a needle of m bytes taken from it, so
// that it occurs.
struct CountCase {
    std::string text, needle;
    CountCase(int64_t alphabet, int64_t m)
        : text(random_text(k64K, 1, int(alphabet))), needle(text.substr(k64K / 2, size_t(m))) {}
};

void BM_Countstr(benchmark::State& state) {
    const CountCase c(state.range(0), state.range(1));
    PreparedCall call({Value::character(c.needle), Value::character(c.text)});
    for (auto _ : state) benchmark::DoNotOptimize(call.run(COUNTSTR));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}

void BM_Baseline_Memmem(benchmark::State& state) {
    const CountCase c(state.range(0), state.range(1));
    for (auto _ : state) {
        size_t count = 0;
        const char* p = c.text.data();
        const char* const end = p + c.text.size();
        while (const void* hit = memmem(p, size_t(end - p), c.needle.data(), c.needle.size())) {
            ++count;
            p = static_cast<const char*>(hit) + c.needle.size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}

void BM_Baseline_Horspool(benchmark::State& state) {
    const CountCase c(state.range(0), state.range(1));
    const std::boyer_moore_horspool_searcher search(c.needle.begin(), c.needle.end());
    for (auto _ : state) {
        size_t count = 0;
        for (auto at = c.text.begin();;) {
            const auto hit = std::search(at, c.text.end(), search);
            if (hit == c.text.end()) break;
            ++count;
            at = hit + std::ptrdiff_t(c.needle.size());
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}

// One pass of memchr over the text, for a byte it does not hold.
void BM_Baseline_MemchrPass(benchmark::State& state) {
    const std::string text = random_text(k64K, 1, 26);
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(text.data(), 0, text.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}
BENCHMARK(BM_Baseline_MemchrPass);

#define XBN_COUNT_CASES(bm) BENCHMARK(bm)->ArgsProduct({{4, 26}, {1, 2, 8, 64}})
XBN_COUNT_CASES(BM_Countstr);
XBN_COUNT_CASES(BM_Baseline_Memmem);
BENCHMARK(BM_Baseline_Horspool)->ArgsProduct({{4, 26}, {8, 64}});

// The worst cases, over texts of n bytes and needles of n/4 bytes: (0) the needle a..ab over
// a's with a b every 64th byte, so that its last byte occurs and each b makes a candidate that
// fails late; (1) a needle whose first, middle and last bytes are a but whose third is not,
// over a's, so that every position is a candidate.
std::string worst_needle(int64_t which, size_t n) {
    std::string needle(n / 4 - (which == 0), 'a');
    if (which == 0)
        needle += 'b';
    else
        needle[needle.size() / 3] = 'b';
    return needle;
}
std::string worst_text(int64_t which, size_t n) {
    std::string text(n, 'a');
    if (which == 0)
        for (size_t i = 63; i < n; i += 64) text[i] = 'b';
    return text;
}

void BM_Countstr_Worst(benchmark::State& state) {
    const size_t n = size_t(state.range(1));
    PreparedCall c({Value::character(worst_needle(state.range(0), n)),
                    Value::character(worst_text(state.range(0), n))});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(COUNTSTR));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_Countstr_Worst)->ArgsProduct({{0, 1}, {16 << 10, 64 << 10, 256 << 10, 1 << 20}});

// PARSESTR's last token of 3,925 in 64 KiB of letters, split at a set of 1 or 16 bytes, every
// byte of the set occurring.
struct ParseCase {
    std::string set, text;
    static constexpr int kTokens = 3925;
    explicit ParseCase(int64_t set_size)
        : set(set_size == 1 ? "," : ",;:|/\\-+=_!?#%&*"), text(random_text(k64K, 2)) {
        for (size_t k = 1; k < kTokens; ++k) text[k * k64K / kTokens] = set[k % set.size()];
    }
};

void BM_Parsestr_Last(benchmark::State& state) {
    const ParseCase p(state.range(0));
    PreparedCall c(
        {Value::numeric(ParseCase::kTokens), Value::character(p.set), Value::character(p.text)});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(PARSESTR));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}
BENCHMARK(BM_Parsestr_Last)->Arg(1)->Arg(16);

// The loops a user would write: a copy, then strtok_r, or strspn and strcspn, to the last token.
void BM_Baseline_Strtok(benchmark::State& state) {
    const ParseCase p(state.range(0));
    std::vector<char> copy(p.text.size() + 1);
    for (auto _ : state) {
        std::memcpy(copy.data(), p.text.c_str(), p.text.size() + 1);
        char* save = nullptr;
        char* last = nullptr;
        for (char* t = strtok_r(copy.data(), p.set.c_str(), &save); t;
             t = strtok_r(nullptr, p.set.c_str(), &save))
            last = t;
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}
BENCHMARK(BM_Baseline_Strtok)->Arg(1)->Arg(16);

void BM_Baseline_Strspn(benchmark::State& state) {
    const ParseCase p(state.range(0));
    std::vector<char> copy(p.text.size() + 1);
    for (auto _ : state) {
        std::memcpy(copy.data(), p.text.c_str(), p.text.size() + 1);
        const char* at = copy.data();
        const char* last = nullptr;
        for (;;) {
            at += std::strspn(at, p.set.c_str());
            if (!*at) break;
            last = at;
            at += std::strcspn(at, p.set.c_str());
        }
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}
BENCHMARK(BM_Baseline_Strspn)->Arg(1)->Arg(16);

// COUNTSTR("a", "abc") found by name and called through the reference host.
void BM_CallByName(benchmark::State& state) {
    PreparedCall c({Value::character("a"), Value::character("abc")});
    for (auto _ : state) {
        const RoutineEntry* e = routine_find("COUNTSTR", 8);
        benchmark::DoNotOptimize(c.run(e->routine));
    }
}
BENCHMARK(BM_CallByName);

// The same call made directly from a minimal host of one's own: two strings in, a number out.
struct MinimalHost {
    const char* strings[2] = {"a", "abc"};
    size_t sizes[2] = {1, 3};
    double result = 0;
    static MinimalHost& h(void* self) { return *static_cast<MinimalHost*>(self); }
    static int count(void*) { return 2; }
    static int type(void*, int n) { return n == 1 || n == 2 ? HOST_CHARACTER : 0; }
    static const char* string(void* self, int n) { return h(self).strings[n - 1]; }
    static size_t size(void* self, int n) { return h(self).sizes[n - 1]; }
    static void number(void* self, double v) { h(self).result = v; }
};

void BM_Baseline_MinimalHost(benchmark::State& state) {
    MinimalHost host;
    HostRuntime runtime{};
    runtime.size = sizeof runtime;
    runtime.self = &host;
    runtime.param_count = MinimalHost::count;
    runtime.param_type = MinimalHost::type;
    runtime.param_string = MinimalHost::string;
    runtime.param_string_size = MinimalHost::size;
    runtime.return_number = MinimalHost::number;
    for (auto _ : state) {
        const HostRuntime* outer = host_bind(&runtime);
        COUNTSTR();
        host_bind(outer);
        benchmark::DoNotOptimize(host.result);
    }
}
BENCHMARK(BM_Baseline_MinimalHost);

}  // namespace

XBN_RATIO("1a", "COUNTSTR 64 KiB, 4 letters, needle of 1 / memmem loop", "BM_Countstr/4/1",
          "BM_Baseline_Memmem/4/1", 1);
XBN_RATIO("1b", "COUNTSTR 64 KiB, 4 letters, needle of 2 / memmem loop", "BM_Countstr/4/2",
          "BM_Baseline_Memmem/4/2", 1);
XBN_RATIO("1c", "COUNTSTR 64 KiB, 4 letters, needle of 8 / memmem loop", "BM_Countstr/4/8",
          "BM_Baseline_Memmem/4/8", 1);
XBN_RATIO("1d", "COUNTSTR 64 KiB, 4 letters, needle of 64 / memmem loop", "BM_Countstr/4/64",
          "BM_Baseline_Memmem/4/64", 1);
XBN_RATIO("1e", "COUNTSTR 64 KiB, 26 letters, needle of 1 / memmem loop", "BM_Countstr/26/1",
          "BM_Baseline_Memmem/26/1", 1);
XBN_RATIO("1f", "COUNTSTR 64 KiB, 26 letters, needle of 2 / memmem loop", "BM_Countstr/26/2",
          "BM_Baseline_Memmem/26/2", 1);
XBN_RATIO("1g", "COUNTSTR 64 KiB, 26 letters, needle of 8 / memmem loop", "BM_Countstr/26/8",
          "BM_Baseline_Memmem/26/8", 1);
XBN_RATIO("1h", "COUNTSTR 64 KiB, 26 letters, needle of 64 / memmem loop", "BM_Countstr/26/64",
          "BM_Baseline_Memmem/26/64", 1);
XBN_RATIO("1i", "COUNTSTR 64 KiB, 26 letters, needle of 8 / one memchr pass", "BM_Countstr/26/8",
          "BM_Baseline_MemchrPass", 3);
XBN_RATIO("1j", "COUNTSTR 64 KiB, 26 letters, needle of 64 / one memchr pass", "BM_Countstr/26/64",
          "BM_Baseline_MemchrPass", 3);
XBN_RATIO("1k", "COUNTSTR 64 KiB, 4 letters, needle of 64 / boyer_moore_horspool loop",
          "BM_Countstr/4/64", "BM_Baseline_Horspool/4/64", 0);
XBN_RATIO("1l", "COUNTSTR 64 KiB, 26 letters, needle of 8 / boyer_moore_horspool loop",
          "BM_Countstr/26/8", "BM_Baseline_Horspool/26/8", 0);
XBN_RATIO("2a", "COUNTSTR worst, a..ab over a's with b's: 64 KiB / 16 KiB (linear: 4)",
          "BM_Countstr_Worst/0/65536", "BM_Countstr_Worst/0/16384", 4.5);
XBN_RATIO("2b", "COUNTSTR worst, a..ab over a's with b's: 1 MiB / 256 KiB (linear: 4)",
          "BM_Countstr_Worst/0/1048576", "BM_Countstr_Worst/0/262144", 4.5);
XBN_RATIO("2c", "COUNTSTR worst, every position a candidate: 64 KiB / 16 KiB (linear: 4)",
          "BM_Countstr_Worst/1/65536", "BM_Countstr_Worst/1/16384", 4.5);
XBN_RATIO("2d", "COUNTSTR worst, every position a candidate: 1 MiB / 256 KiB (linear: 4)",
          "BM_Countstr_Worst/1/1048576", "BM_Countstr_Worst/1/262144", 4.5);
XBN_RATIO("3a", "PARSESTR last of 3,925 tokens in 64 KiB, 1-byte set / strtok_r",
          "BM_Parsestr_Last/1", "BM_Baseline_Strtok/1", 1.0 / 3);
XBN_RATIO("3b", "PARSESTR last of 3,925 tokens in 64 KiB, 16-byte set / strtok_r",
          "BM_Parsestr_Last/16", "BM_Baseline_Strtok/16", 1.0 / 3);
XBN_RATIO("3c", "PARSESTR last of 3,925 tokens in 64 KiB, 16-byte set / strspn+strcspn",
          "BM_Parsestr_Last/16", "BM_Baseline_Strspn/16", 0);
XBN_RATIO("7a", "COUNTSTR(\"a\", \"abc\") by name via the reference host / minimal host, direct",
          "BM_CallByName", "BM_Baseline_MinimalHost", 1.25);
