// SET_ATTRI over a whole screen against copying the same rectangle out and back with memcpy.
#include <cstring>
#include <memory>

#include "bench_support.h"

using namespace xbn;
using namespace xbn::bench;

namespace {

Batch set_attri(int top, int left, int bottom, int right, Value colour, int rows = 25,
                int cols = 80) {
    auto c = std::make_shared<PreparedCall>(
        std::vector<Value>{Value::numeric(top), Value::numeric(left), Value::numeric(bottom),
                           Value::numeric(right), std::move(colour)});
    c->host.resize(rows, cols);
    return repeat([c] { benchmark::DoNotOptimize(c->run(SET_ATTRI)); });
}

// The rectangle copied row by row into a block and back, as a save and a restore do.
Batch memcpy_out_and_back(size_t rows, size_t cols) {
    auto screen = std::make_shared<std::vector<uint8_t>>(rows * cols * 2, 0x07);
    auto block = std::make_shared<std::vector<uint8_t>>(rows * cols * 2);
    const size_t run = cols * 2;
    return repeat([screen, block, rows, run] {
        uint8_t* s = screen->data();
        uint8_t* b = block->data();
        for (size_t r = 0; r < rows; ++r) std::memcpy(b + r * run, s + r * run, run);
        benchmark::DoNotOptimize(b);
        for (size_t r = 0; r < rows; ++r) std::memcpy(s + r * run, b + r * run, run);
        benchmark::ClobberMemory();
    });
}

}  // namespace

XBN_ROW("6a", "SET_ATTRI whole 80 x 25 screen, \"W+/B\" / memcpy of the rectangle out and back",
        1.5, [] {
            return Halves{set_attri(0, 0, 24, 79, Value::character("W+/B")),
                          memcpy_out_and_back(25, 80)};
        });
XBN_ROW("6b", "SET_ATTRI whole 200x100 screen / memcpy of the rectangle out and back", 0, [] {
    return Halves{set_attri(0, 0, 199, 99, Value::character("W+/B"), 200, 100),
                  memcpy_out_and_back(200, 100)};
});
XBN_ROW("6c", "  split: SET_ATTRI of one cell, \"W+/B\" / of one cell, attribute 31", 0, [] {
    return Halves{set_attri(3, 3, 3, 3, Value::character("W+/B")),
                  set_attri(3, 3, 3, 3, Value::numeric(31))};
});
XBN_ROW("6d", "  split: SET_ATTRI of one cell, attribute 31 / memcpy 80 x 25 out and back", 0, [] {
    return Halves{set_attri(3, 3, 3, 3, Value::numeric(31)), memcpy_out_and_back(25, 80)};
});
