// COUNTSTR and PARSESTR against plain library loops, and the cost of a call by name.
#include <cstring>
#include <string_view>

#include "bench_support.h"

using namespace xbn;
using namespace xbn::bench;

namespace {

constexpr size_t k64K = 64 * 1024;

void BM_Countstr_Random64K(benchmark::State& state) {
    PreparedCall c({Value::character("abc"), Value::character(random_text(k64K, 1, 4))});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(COUNTSTR));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}
BENCHMARK(BM_Countstr_Random64K);

void BM_Baseline_StringViewFind64K(benchmark::State& state) {
    const std::string text = random_text(k64K, 1, 4);
    const std::string_view hay(text), needle("abc");
    for (auto _ : state) {
        size_t count = 0;
        for (size_t at = hay.find(needle); at != std::string_view::npos;
             at = hay.find(needle, at + needle.size()))
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}
BENCHMARK(BM_Baseline_StringViewFind64K);

// The worst case of a simple search: "aaa...ab" over a text of a's.
void BM_Countstr_Adversarial(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::string needle(1024, 'a');
    needle.back() = 'b';
    PreparedCall c({Value::character(needle), Value::character(std::string(n, 'a'))});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(COUNTSTR));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_Countstr_Adversarial)->Arg(16 * 1024)->Arg(64 * 1024);

void BM_Parsestr_Last64K(benchmark::State& state) {
    const size_t set_size = size_t(state.range(0));
    std::string set = set_size == 1 ? "," : ",;:|/\\-+=_!?#%&*";
    std::string text = random_text(k64K, 2);
    for (size_t i = 16; i < text.size(); i += 17) text[i] = ',';
    const int tokens = int(text.size() / 17) + 1;
    PreparedCall c({Value::numeric(tokens), Value::character(set), Value::character(text)});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(PARSESTR));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}
BENCHMARK(BM_Parsestr_Last64K)->Arg(1)->Arg(16);

void BM_Baseline_Strtok64K(benchmark::State& state) {
    const size_t set_size = size_t(state.range(0));
    std::string set = set_size == 1 ? "," : ",;:|/\\-+=_!?#%&*";
    std::string text = random_text(k64K, 2);
    for (size_t i = 16; i < text.size(); i += 17) text[i] = ',';
    std::vector<char> copy(text.size() + 1);
    for (auto _ : state) {
        std::memcpy(copy.data(), text.c_str(), text.size() + 1);
        char* save = nullptr;
        char* last = nullptr;
        for (char* t = strtok_r(copy.data(), set.c_str(), &save); t;
             t = strtok_r(nullptr, set.c_str(), &save))
            last = t;
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k64K));
}
BENCHMARK(BM_Baseline_Strtok64K)->Arg(1)->Arg(16);

void BM_CallByName(benchmark::State& state) {
    PreparedCall c({Value::character("a"), Value::character("banana")});
    for (auto _ : state) {
        const RoutineEntry* e = routine_find("COUNTSTR", 8);
        benchmark::DoNotOptimize(c.run(e->routine));
    }
}
BENCHMARK(BM_CallByName);

void BM_Baseline_DirectCall(benchmark::State& state) {
    PreparedCall c({Value::character("a"), Value::character("banana")});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(COUNTSTR));
}
BENCHMARK(BM_Baseline_DirectCall);

}  // namespace

XBN_RATIO("COUNTSTR 64 KiB random text / string_view::find loop", "BM_Countstr_Random64K",
          "BM_Baseline_StringViewFind64K");
XBN_RATIO("COUNTSTR adversarial 64 KiB / 16 KiB (4 or less: linear)",
          "BM_Countstr_Adversarial/65536", "BM_Countstr_Adversarial/16384");
XBN_RATIO("PARSESTR last token 64 KiB, 1-byte set / strtok_r", "BM_Parsestr_Last64K/1",
          "BM_Baseline_Strtok64K/1");
XBN_RATIO("PARSESTR last token 64 KiB, 16-byte set / strtok_r", "BM_Parsestr_Last64K/16",
          "BM_Baseline_Strtok64K/16");
XBN_RATIO("call by name through the host / direct call", "BM_CallByName", "BM_Baseline_DirectCall");
