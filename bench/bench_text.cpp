// COUNTSTR and PARSESTR against the library loops a user would write instead, and the cost of a
// call by name through the reference host against a minimal host of one's own.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "bench_support.h"
#include "text/text_kernels.h"

using namespace xbn;
using namespace xbn::bench;

namespace {

constexpr size_t k64K = 64 * 1024;

// Random text over an alphabet of 4 or 26 letters and a needle of m bytes taken from it, so
// that it occurs.
struct CountCase {
    std::string text, needle;
    CountCase(int alphabet, size_t m)
        : text(random_text(k64K, 1, alphabet)), needle(text.substr(k64K / 2, m)) {}
};

Batch countstr(std::string needle, std::string text) {
    auto call = std::make_shared<PreparedCall>(
        std::vector<Value>{Value::character(std::move(needle)), Value::character(std::move(text))});
    return repeat([call] { benchmark::DoNotOptimize(call->run(COUNTSTR)); });
}

Batch countstr(const CountCase& c) {
    return countstr(c.needle, c.text);
}

Batch memmem_loop(const CountCase& cc) {
    auto c = std::make_shared<CountCase>(cc);
    return repeat([c] {
        size_t count = 0;
        const char* p = c->text.data();
        const char* const end = p + c->text.size();
        while (const void* hit = memmem(p, size_t(end - p), c->needle.data(), c->needle.size())) {
            ++count;
            p = static_cast<const char*>(hit) + c->needle.size();
        }
        benchmark::DoNotOptimize(count);
    });
}

// The plain way with the C library: memchr to each place the needle's first byte stands, then
// memcmp of the rest.
Batch memchr_memcmp_loop(const CountCase& cc) {
    auto c = std::make_shared<CountCase>(cc);
    return repeat([c] {
        size_t count = 0;
        const char* p = c->text.data();
        const size_t m = c->needle.size();
        const char* const last = p + c->text.size() - m;
        while (p <= last) {
            const void* hit = std::memchr(p, c->needle[0], size_t(last - p) + 1);
            if (!hit) break;
            p = static_cast<const char*>(hit);
            if (std::memcmp(p + 1, c->needle.data() + 1, m - 1) == 0) {
                ++count;
                p += m;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(count);
    });
}

Batch horspool_loop(const CountCase& cc) {
    auto c = std::make_shared<CountCase>(cc);
    return repeat([c] {
        const std::boyer_moore_horspool_searcher search(c->needle.begin(), c->needle.end());
        size_t count = 0;
        for (auto at = c->text.cbegin();;) {
            const auto hit = std::search(at, c->text.cend(), search);
            if (hit == c->text.cend()) break;
            ++count;
            at = hit + std::ptrdiff_t(c->needle.size());
        }
        benchmark::DoNotOptimize(count);
    });
}

// One pass of memchr over the text, for a byte it does not hold.
Batch memchr_pass() {
    auto text = std::make_shared<std::string>(random_text(k64K, 1, 26));
    return repeat([text] { benchmark::DoNotOptimize(std::memchr(text->data(), 0, text->size())); });
}

// The count of a CountCase without the host: the kernel's part of COUNTSTR's time.
Batch count_alone(const CountCase& cc) {
    auto c = std::make_shared<CountCase>(cc);
    return repeat([c] {
        benchmark::DoNotOptimize(count_occurrences(
            reinterpret_cast<const unsigned char*>(c->text.data()), c->text.size(),
            reinterpret_cast<const unsigned char*>(c->needle.data()), c->needle.size(),
            c->needle.size()));
    });
}

Halves against_memmem(int alphabet, size_t m) {
    const CountCase c(alphabet, m);
    return {countstr(c), memmem_loop(c)};
}

// The worst cases, over texts of n bytes and needles of n/4 bytes: (0) the needle a..ab over
// a's with a b every 64th byte, so that its last byte occurs and each b makes a candidate that
// fails late; (1) a needle whose first, middle and last bytes are a but whose third is not,
// over a's, so that every position is a candidate.
Batch countstr_worst(int which, size_t n) {
    std::string needle(n / 4 - (which == 0), 'a');
    if (which == 0)
        needle += 'b';
    else
        needle[needle.size() / 3] = 'b';
    std::string text(n, 'a');
    if (which == 0)
        for (size_t i = 63; i < n; i += 64) text[i] = 'b';
    return countstr(std::move(needle), std::move(text));
}

// PARSESTR's last token of 3,925 in 64 KiB of letters, split at a set of 1 or 16 bytes, every
// byte of the set occurring.
struct ParseCase {
    std::string set, text;
    static constexpr int kTokens = 3925;
    explicit ParseCase(int set_size)
        : set(set_size == 1 ? "," : ",;:|/\\-+=_!?#%&*"), text(random_text(k64K, 2)) {
        for (size_t k = 1; k < kTokens; ++k) text[k * k64K / kTokens] = set[k % set.size()];
    }
};

Batch parsestr_last(const ParseCase& p) {
    auto c = std::make_shared<PreparedCall>(std::vector<Value>{
        Value::numeric(ParseCase::kTokens), Value::character(p.set), Value::character(p.text)});
    return repeat([c] { benchmark::DoNotOptimize(c->run(PARSESTR)); });
}

// The loops a user would write: a copy, then strtok_r, or strspn and strcspn, to the last token.
Batch strtok_last(const ParseCase& pc) {
    auto p = std::make_shared<ParseCase>(pc);
    auto copy = std::make_shared<std::vector<char>>(p->text.size() + 1);
    return repeat([p, copy] {
        std::memcpy(copy->data(), p->text.c_str(), p->text.size() + 1);
        char* save = nullptr;
        char* last = nullptr;
        for (char* t = strtok_r(copy->data(), p->set.c_str(), &save); t;
             t = strtok_r(nullptr, p->set.c_str(), &save))
            last = t;
        benchmark::DoNotOptimize(last);
    });
}

Batch strspn_last(const ParseCase& pc) {
    auto p = std::make_shared<ParseCase>(pc);
    auto copy = std::make_shared<std::vector<char>>(p->text.size() + 1);
    return repeat([p, copy] {
        std::memcpy(copy->data(), p->text.c_str(), p->text.size() + 1);
        const char* at = copy->data();
        const char* last = nullptr;
        for (;;) {
            at += std::strspn(at, p->set.c_str());
            if (!*at) break;
            last = at;
            at += std::strcspn(at, p->set.c_str());
        }
        benchmark::DoNotOptimize(last);
    });
}

// COUNTSTR("a", "abc") found by name and called through the reference host.
Batch call_by_name() {
    auto c = std::make_shared<PreparedCall>(
        std::vector<Value>{Value::character("a"), Value::character("abc")});
    return repeat([c] {
        const RoutineEntry* e = routine_find("COUNTSTR", 8);
        benchmark::DoNotOptimize(c->run(e->routine));
    });
}

// The same call made directly from a minimal host of one's own: two strings in, a number out.
struct MinimalHost {
    const char* strings[2] = {"a", "abc"};
    size_t sizes[2] = {1, 3};
    double result = 0;
    HostRuntime runtime{};
    static MinimalHost& h(void* self) { return *static_cast<MinimalHost*>(self); }
    static int count(void*) { return 2; }
    static int type(void*, int n) { return n == 1 || n == 2 ? HOST_CHARACTER : 0; }
    static const char* string(void* self, int n) { return h(self).strings[n - 1]; }
    static size_t size(void* self, int n) { return h(self).sizes[n - 1]; }
    static void number(void* self, double v) { h(self).result = v; }
    MinimalHost() {
        runtime.size = sizeof runtime;
        runtime.self = this;
        runtime.param_count = count;
        runtime.param_type = type;
        runtime.param_string = string;
        runtime.param_string_size = size;
        runtime.return_number = number;
    }
};

Batch minimal_host() {
    auto host = std::make_shared<MinimalHost>();
    return repeat([host] {
        const HostRuntime* outer = host_bind(&host->runtime);
        COUNTSTR();
        host_bind(outer);
        benchmark::DoNotOptimize(host->result);
    });
}

}  // namespace

XBN_ROW("1a", "COUNTSTR 64 KiB, 4 letters, needle of 1 / memmem loop", 1,
        [] { return against_memmem(4, 1); });
XBN_ROW("1b", "COUNTSTR 64 KiB, 4 letters, needle of 2 / memmem loop", 1,
        [] { return against_memmem(4, 2); });
XBN_ROW("1c", "COUNTSTR 64 KiB, 4 letters, needle of 8 / memmem loop", 1,
        [] { return against_memmem(4, 8); });
XBN_ROW("1d", "COUNTSTR 64 KiB, 4 letters, needle of 64 / memmem loop", 1,
        [] { return against_memmem(4, 64); });
XBN_ROW("1e", "COUNTSTR 64 KiB, 26 letters, needle of 1 / memmem loop", 1,
        [] { return against_memmem(26, 1); });
XBN_ROW("1f", "COUNTSTR 64 KiB, 26 letters, needle of 2 / memmem loop", 1,
        [] { return against_memmem(26, 2); });
XBN_ROW("1g", "COUNTSTR 64 KiB, 26 letters, needle of 8 / memmem loop", 1,
        [] { return against_memmem(26, 8); });
XBN_ROW("1h", "COUNTSTR 64 KiB, 26 letters, needle of 64 / memmem loop", 1,
        [] { return against_memmem(26, 64); });
// Aim: the independent design measured 3.03-3.13 (both needles), bound by its loads.
XBN_ROW("1i", "COUNTSTR 64 KiB, 26 letters, needle of 8 / one memchr pass over the text", 3.0, [] {
    return Halves{countstr(CountCase(26, 8)), memchr_pass()};
});
XBN_ROW("1j", "COUNTSTR 64 KiB, 26 letters, needle of 64 / one memchr pass over the text", 3.0, [] {
    return Halves{countstr(CountCase(26, 64)), memchr_pass()};
});
XBN_ROW("1k", "COUNTSTR 64 KiB, 4 letters, needle of 64 / boyer_moore_horspool loop", 0, [] {
    const CountCase c(4, 64);
    return Halves{countstr(c), horspool_loop(c)};
});
XBN_ROW("1l", "COUNTSTR 64 KiB, 26 letters, needle of 8 / boyer_moore_horspool loop", 0, [] {
    const CountCase c(26, 8);
    return Halves{countstr(c), horspool_loop(c)};
});
XBN_ROW("1m", "  split: the count alone of 1i, no host / one memchr pass over the text", 0, [] {
    return Halves{count_alone(CountCase(26, 8)), memchr_pass()};
});
XBN_ROW("1n", "  split: the count alone of 1j, no host / one memchr pass over the text", 0, [] {
    return Halves{count_alone(CountCase(26, 64)), memchr_pass()};
});
XBN_ROW("1o", "COUNTSTR 64 KiB, 26 letters, needle of 8 / memchr and memcmp loop", 0, [] {
    const CountCase c(26, 8);
    return Halves{countstr(c), memchr_memcmp_loop(c)};
});
XBN_ROW("1p", "COUNTSTR 64 KiB, 26 letters, needle of 64 / memchr and memcmp loop", 0, [] {
    const CountCase c(26, 64);
    return Halves{countstr(c), memchr_memcmp_loop(c)};
});
XBN_ROW("2a", "COUNTSTR worst, a..ab over a's with b's: 64 KiB / 16 KiB (linear: 4)", 4.5, [] {
    return Halves{countstr_worst(0, 64 << 10), countstr_worst(0, 16 << 10)};
});
XBN_ROW("2b", "COUNTSTR worst, a..ab over a's with b's: 1 MiB / 256 KiB (linear: 4)", 4.5, [] {
    return Halves{countstr_worst(0, 1 << 20), countstr_worst(0, 256 << 10)};
});
XBN_ROW("2c", "COUNTSTR worst, every position a candidate: 64 KiB / 16 KiB (linear: 4)", 4.5, [] {
    return Halves{countstr_worst(1, 64 << 10), countstr_worst(1, 16 << 10)};
});
XBN_ROW("2d", "COUNTSTR worst, every position a candidate: 1 MiB / 256 KiB (linear: 4)", 4.5, [] {
    return Halves{countstr_worst(1, 1 << 20), countstr_worst(1, 256 << 10)};
});
XBN_ROW("3a", "PARSESTR last of 3,925 tokens in 64 KiB, 1-byte set / strtok_r", 1.0 / 3, [] {
    const ParseCase p(1);
    return Halves{parsestr_last(p), strtok_last(p)};
});
XBN_ROW("3b", "PARSESTR last of 3,925 tokens in 64 KiB, 16-byte set / strtok_r", 1.0 / 3, [] {
    const ParseCase p(16);
    return Halves{parsestr_last(p), strtok_last(p)};
});
XBN_ROW("3c", "PARSESTR last of 3,925 tokens in 64 KiB, 16-byte set / strspn+strcspn", 0, [] {
    const ParseCase p(16);
    return Halves{parsestr_last(p), strspn_last(p)};
});
XBN_ROW("7a", "COUNTSTR(\"a\", \"abc\") by name via the reference host / minimal host, direct",
        1.25, [] {
            return Halves{call_by_name(), minimal_host()};
        });
