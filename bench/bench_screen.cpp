// SET_ATTRI over a whole screen against copying the same rectangle out and back with memcpy.
#include <cstdlib>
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
    // Done once and before any call, so that coordinates beyond 25 x 80, such as row 199 in 6b,
    // lie on the screen.
    c->host.resize(rows, cols);
    return repeat([c] { benchmark::DoNotOptimize(c->run(SET_ATTRI)); });
}

// The rectangle copied row by row into a block and back, as a save and a restore do.
Batch memcpy_out_and_back(size_t rows, size_t cols) {
    auto screen = std::make_shared<std::vector<uint8_t>>(rows * cols * 2, 0x07);
    auto block = std::make_shared<std::vector<uint8_t>>(rows * cols * 2);
    // Bytes in one row of the rectangle, two for each cell: 160 for 80 columns.
    const size_t run = cols * 2;
    return repeat([screen, block, rows, run] {
        uint8_t* s = screen->data();
        uint8_t* b = block->data();
        for (size_t r = 0; r < rows; ++r) std::memcpy(b + r * run, s + r * run, run);
        // Forces the first copy to be finished in memory. Without it the compiler could see that
        // the second loop only puts back what is already there.
        benchmark::DoNotOptimize(b);
        for (size_t r = 0; r < rows; ++r) std::memcpy(s + r * run, b + r * run, run);
        benchmark::ClobberMemory();
    });
}

// SET_ATTRI called directly from a minimal host of one's own: the coordinates and the colour as
// numbers, one screen of 25 x 80 cells, malloc for the block.
struct MinimalScreenHost {
    // In the order of SET_ATTRI's parameters; the host counts parameters from 1, so number n is
    // found at n - 1.
    double numbers[5];
    uint8_t screen[25 * 80 * 2] = {};
    HostRuntime runtime{};
    static MinimalScreenHost& h(void* self) { return *static_cast<MinimalScreenHost*>(self); }
    // The address of a cell by row and column: row 3, column 3 is (3 * 80 + 3) * 2 = 486 bytes in.
    // The 80 has to agree with the array's size and with what screen_size reports.
    static uint8_t* row(void* self, int r, int left) {
        return h(self).screen + (r * 80 + left) * 2;
    }
    MinimalScreenHost(int top, int left, int bottom, int right, int colour)
        : numbers{double(top), double(left), double(bottom), double(right), double(colour)} {
        runtime.size = sizeof runtime;
        // The callbacks capture nothing and reach the host through this pointer alone, so the
        // object must not be copied or moved once built; make_shared constructs it in place.
        runtime.self = this;
        runtime.param_count = [](void*) { return 5; };
        runtime.param_type = [](void*, int n) { return n >= 1 && n <= 5 ? HOST_NUMERIC : 0; };
        runtime.param_number = [](void* self, int n) { return h(self).numbers[n - 1]; };
        runtime.return_logical = [](void*, int) {};
        runtime.alloc = [](void*, size_t size) { return std::malloc(size); };
        runtime.free = [](void*, void* block) { std::free(block); };
        // The corners are inclusive, hence the + 1: the one-cell rectangle 3, 3, 3, 3 is a single
        // run of 2 bytes. Rows are packed in the buffer without gaps, row y at (y - t) * run.
        runtime.screen_save = [](void* self, int t, int l, int b, int r, void* buffer) {
            const size_t run = size_t(r - l + 1) * 2;
            for (int y = t; y <= b; ++y)
                std::memcpy(static_cast<uint8_t*>(buffer) + size_t(y - t) * run, row(self, y, l),
                            run);
        };
        // Has to read the same gapless layout that screen_save writes, or rows would come back
        // shifted.
        runtime.screen_restore = [](void* self, int t, int l, int b, int r, const void* buffer) {
            const size_t run = size_t(r - l + 1) * 2;
            for (int y = t; y <= b; ++y)
                std::memcpy(row(self, y, l),
                            static_cast<const uint8_t*>(buffer) + size_t(y - t) * run, run);
        };
        runtime.screen_size = [](void*, int* rows, int* cols) { *rows = 25, *cols = 80; };
    }
};

Batch set_attri_minimal(int top, int left, int bottom, int right, int colour) {
    auto host = std::make_shared<MinimalScreenHost>(top, left, bottom, right, colour);
    return repeat([host] {
        // Binding and putting back the earlier host are part of every timed pass, as they are of a
        // real direct call.
        const HostRuntime* outer = host_bind(&host->runtime);
        SET_ATTRI();
        host_bind(outer);
        benchmark::DoNotOptimize(host->screen[1]);
    });
}

}  // namespace

XBN_ROW("6a", "SET_ATTRI whole 80 x 25 screen, \"W+/B\" / memcpy of the rectangle out and back",
        1.5, [] {
            return Halves{set_attri(0, 0, 24, 79, Value::character("W+/B")),
                          memcpy_out_and_back(25, 80)};
        });
// 200 rows by 100 columns, 40,000 bytes; the corner 199, 99 is the last cell, counted from 0.
XBN_ROW("6b", "SET_ATTRI whole 200x100 screen / memcpy of the rectangle out and back", 0, [] {
    return Halves{set_attri(0, 0, 199, 99, Value::character("W+/B"), 200, 100),
                  memcpy_out_and_back(200, 100)};
});
// Both halves change one cell and differ only in how the colour is given, so the ratio shows what
// a colour passed as text costs over a number.
XBN_ROW("6c", "  split: SET_ATTRI of one cell, \"W+/B\" / of one cell, attribute 31", 0, [] {
    return Halves{set_attri(3, 3, 3, 3, Value::character("W+/B")),
                  set_attri(3, 3, 3, 3, Value::numeric(31))};
});
XBN_ROW("6d", "  split: SET_ATTRI of one cell, attribute 31 / memcpy 80 x 25 out and back", 0, [] {
    return Halves{set_attri(3, 3, 3, 3, Value::numeric(31)), memcpy_out_and_back(25, 80)};
});
// The same call on both sides with only the host changed, so the ratio tells how much of a small
// call's time belongs to the reference host.
XBN_ROW(
    "6e", "  split: SET_ATTRI of one cell, attribute 31: minimal host / the reference host", 0, [] {
        return Halves{set_attri_minimal(3, 3, 3, 3, 31), set_attri(3, 3, 3, 3, Value::numeric(31))};
    });
