// SCRCOMP and SCRDECOMP, and their kernels, against memcpy of the same bytes.
#include <cstring>
#include <random>

#include "bench_support.h"
#include "screen/screen_pack.h"

using namespace xbn;
using namespace xbn::bench;

namespace {

// A screen as a saved screen holds it: blank rows in white on black, a title bar, a few lines of
// text in a box, and a status line.
std::string typical_screen(int rows, int cols) {
    std::string s;
    auto cell = [&](char c, char a) { s += c, s += a; };
    const std::string words = random_text(size_t(rows * cols), 3, 26);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (r == 0)
                cell(c < 12 ? "  Stock list"[c] : ' ', '\x1F');
            else if (r == rows - 1)
                cell(c % 10 == 0 ? 'F' : ' ', '\x70');
            else if (r >= 3 && r < rows / 2 && c >= 4 && c < cols / 2)
                cell(c % 7 == 0 ? ' ' : words[size_t(r * cols + c)], '\x07');
            else
                cell(' ', '\x07');
        }
    }
    return s;
}

// 64 KiB of random cells, one in 16 with 0xFF as its character, few equal to the next.
std::string random_cells(size_t bytes) {
    std::mt19937 rng(4);
    std::string s(bytes, '\0');
    for (size_t i = 0; i < bytes; i += 2) {
        s[i] = rng() % 16 == 0 ? '\xFF' : char(rng());
        s[i + 1] = char(rng() % 4 == 0 ? 0x1F : 0x07);
    }
    return s;
}

// 64 KiB of one cell: long runs only.
std::string long_runs(size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += "\x20\x07";
    return s;
}

std::string image(int64_t which) {
    switch (which) {
        case 0:
            return typical_screen(25, 80);
        case 1:
            return typical_screen(60, 200);
        case 2:
            return random_cells(64 * 1024);
        default:
            return long_runs(64 * 1024);
    }
}

const char* image_name(int64_t which) {
    const char* names[] = {"80x25", "200x60", "64K random 0xFF", "64K long runs"};
    return names[which];
}

// range(1): the allocator's debugging fills on (1) or off (0).
void BM_Scrcomp(benchmark::State& state) {
    const std::string cells = image(state.range(0));
    PreparedCall c({Value::character(cells)});
    c.host.memory().fill = state.range(1) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(c.run(SCRCOMP));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
    state.SetLabel(image_name(state.range(0)));
}
BENCHMARK(BM_Scrcomp)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({2, 1});

void BM_Scrdecomp(benchmark::State& state) {
    const std::string cells = image(state.range(0));
    PreparedCall packer({Value::character(cells)});
    PreparedCall c({packer.run(SCRCOMP)});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(SCRDECOMP));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
    state.SetLabel(image_name(state.range(0)));
}
BENCHMARK(BM_Scrdecomp)->DenseRange(0, 3);

// The kernels alone, into a block made once: what the routine costs without the host's copies.
void BM_PackCells(benchmark::State& state) {
    const std::string cells = image(state.range(0));
    const auto* in = reinterpret_cast<const unsigned char*>(cells.data());
    std::vector<unsigned char> out(packed_cells_bound(in, cells.size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(packed_cells_bound(in, cells.size()));
        benchmark::DoNotOptimize(pack_cells(in, out.data(), cells.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
    state.SetLabel(image_name(state.range(0)));
}
BENCHMARK(BM_PackCells)->Arg(2);

void BM_UnpackCells(benchmark::State& state) {
    const std::string cells = image(state.range(0));
    const auto* in = reinterpret_cast<const unsigned char*>(cells.data());
    std::vector<unsigned char> packed(packed_cells_bound(in, cells.size()));
    packed.resize(pack_cells(in, packed.data(), cells.size()));
    std::vector<unsigned char> out(cells.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(packed_cells_size(packed.data(), packed.size()));
        benchmark::DoNotOptimize(
            unpack_cells(packed.data(), out.data(), packed.size(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
    state.SetLabel(image_name(state.range(0)));
}
BENCHMARK(BM_UnpackCells)->Arg(2)->Arg(3);

void BM_Baseline_Memcpy(benchmark::State& state) {
    const size_t n = image(state.range(0)).size();
    // Source and target half a page apart: a target just past a page multiple from its source
    // slows the string-move copy of some processors several times over.
    std::vector<unsigned char> block(2 * n + 8192, 0x20);
    unsigned char* in = block.data();
    unsigned char* out = in + (n + 4095) / 4096 * 4096 + 2048;
    for (auto _ : state) {
        std::memcpy(out, in, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_Baseline_Memcpy)->Arg(0)->Arg(1)->Arg(2);  // the unpacked size is the image's

}  // namespace

XBN_RATIO("4a", "SCRCOMP 80x25 screen / memcpy of the image", "BM_Scrcomp/0/0",
          "BM_Baseline_Memcpy/0", 4);
XBN_RATIO("4b", "SCRCOMP 200x60 screen / memcpy of the image", "BM_Scrcomp/1/0",
          "BM_Baseline_Memcpy/1", 4);
XBN_RATIO("4c", "SCRCOMP 64 KiB random cells with 0xFF characters / memcpy of the image",
          "BM_Scrcomp/2/0", "BM_Baseline_Memcpy/2", 4);
XBN_RATIO("4d", "SCRCOMP 64 KiB random cells, allocator fills on / off", "BM_Scrcomp/2/1",
          "BM_Scrcomp/2/0", 0);
XBN_RATIO("4e", "pack_cells alone, 64 KiB random cells / memcpy", "BM_PackCells/2",
          "BM_Baseline_Memcpy/2", 0);
XBN_RATIO("5a", "SCRDECOMP 80x25 screen / memcpy of the unpacked size", "BM_Scrdecomp/0",
          "BM_Baseline_Memcpy/0", 4);
XBN_RATIO("5b", "SCRDECOMP 200x60 screen / memcpy of the unpacked size", "BM_Scrdecomp/1",
          "BM_Baseline_Memcpy/1", 4);
XBN_RATIO("5c", "SCRDECOMP 64 KiB random cells / memcpy of the unpacked size", "BM_Scrdecomp/2",
          "BM_Baseline_Memcpy/2", 4);
XBN_RATIO("5d", "SCRDECOMP 64 KiB of long runs / memcpy of the unpacked size", "BM_Scrdecomp/3",
          "BM_Baseline_Memcpy/2", 1.5);
XBN_RATIO("5e", "unpack_cells alone, 64 KiB of long runs / memcpy", "BM_UnpackCells/3",
          "BM_Baseline_Memcpy/2", 0);
