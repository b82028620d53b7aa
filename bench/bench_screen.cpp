// SET_ATTRI over a whole screen against copying the same rectangle out and back with memcpy.
#include <cstring>

#include "bench_support.h"

using namespace xbn;
using namespace xbn::bench;

namespace {

void BM_SetAttri_WholeScreen(benchmark::State& state) {
    const int rows = int(state.range(0)), cols = int(state.range(1));
    PreparedCall c({Value::numeric(0), Value::numeric(0), Value::numeric(rows - 1),
                    Value::numeric(cols - 1), Value::character("W+/B")});
    c.host.resize(rows, cols);
    for (auto _ : state) benchmark::DoNotOptimize(c.run(SET_ATTRI));
    state.SetBytesProcessed(int64_t(state.iterations()) * rows * cols * 2);
}
BENCHMARK(BM_SetAttri_WholeScreen)->Args({25, 80})->Args({200, 100});

// The fixed cost of a call: one cell, through the host and its checking allocator.
void BM_SetAttri_OneCell(benchmark::State& state) {
    PreparedCall c({Value::numeric(3), Value::numeric(3), Value::numeric(3), Value::numeric(3),
                    Value::character("W+/B")});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(SET_ATTRI));
}
BENCHMARK(BM_SetAttri_OneCell);

// The rectangle copied row by row into a block and back, as a save and a restore do.
void BM_Baseline_MemcpyOutAndBack(benchmark::State& state) {
    const size_t rows = size_t(state.range(0)), cols = size_t(state.range(1));
    std::vector<uint8_t> screen(rows * cols * 2, 0x07), block(rows * cols * 2);
    const size_t run = cols * 2;
    for (auto _ : state) {
        for (size_t r = 0; r < rows; ++r) std::memcpy(&block[r * run], &screen[r * run], run);
        benchmark::DoNotOptimize(block.data());
        for (size_t r = 0; r < rows; ++r) std::memcpy(&screen[r * run], &block[r * run], run);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rows * cols * 2));
}
BENCHMARK(BM_Baseline_MemcpyOutAndBack)->Args({25, 80})->Args({200, 100});

}  // namespace

XBN_RATIO("6a", "SET_ATTRI whole 80 x 25 screen / memcpy of the rectangle out and back",
          "BM_SetAttri_WholeScreen/25/80", "BM_Baseline_MemcpyOutAndBack/25/80", 1.5);
XBN_RATIO("6b", "SET_ATTRI whole 200x100 screen / memcpy of the rectangle out and back",
          "BM_SetAttri_WholeScreen/200/100", "BM_Baseline_MemcpyOutAndBack/200/100", 0);
