// SCRCOMP and SCRDECOMP, and their kernels, against memcpy of the same bytes.
#include <cstring>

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

// 64 KiB of cells where no cell equals the next.
std::string no_runs(size_t bytes) {
    std::string s = random_text(bytes, 4, 26);
    for (size_t i = 0; i < s.size(); i += 2) s[i + 1] = char(i / 2 % 2 ? 0x07 : 0x1F);
    return s;
}

std::string image(int64_t which) {
    switch (which) {
        case 0:
            return typical_screen(25, 80);
        case 1:
            return typical_screen(60, 200);
        default:
            return no_runs(64 * 1024);
    }
}

const char* image_name(int64_t which) {
    return which == 0 ? "80x25" : which == 1 ? "200x60" : "64K no runs";
}

void BM_Scrcomp(benchmark::State& state) {
    const std::string cells = image(state.range(0));
    PreparedCall c({Value::character(cells)});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(SCRCOMP));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
    state.SetLabel(image_name(state.range(0)));
}
BENCHMARK(BM_Scrcomp)->Arg(0)->Arg(1)->Arg(2);

void BM_Scrdecomp(benchmark::State& state) {
    const std::string cells = image(state.range(0));
    PreparedCall packer({Value::character(cells)});
    PreparedCall c({packer.run(SCRCOMP)});
    for (auto _ : state) benchmark::DoNotOptimize(c.run(SCRDECOMP));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
    state.SetLabel(image_name(state.range(0)));
}
BENCHMARK(BM_Scrdecomp)->Arg(0)->Arg(1)->Arg(2);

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
BENCHMARK(BM_PackCells)->Arg(0)->Arg(1)->Arg(2);

void BM_UnpackCells(benchmark::State& state) {
    const std::string cells = image(state.range(0));
    const auto* in = reinterpret_cast<const unsigned char*>(cells.data());
    std::vector<unsigned char> packed(packed_cells_bound(in, cells.size()));
    packed.resize(pack_cells(in, packed.data(), cells.size()));
    std::vector<unsigned char> out(cells.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(packed_cells_size(packed.data(), packed.size()));
        benchmark::DoNotOptimize(unpack_cells(packed.data(), out.data(), packed.size(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
    state.SetLabel(image_name(state.range(0)));
}
BENCHMARK(BM_UnpackCells)->Arg(0)->Arg(1)->Arg(2);

// Long runs only: 64 KiB of one cell, 129 run elements.
void BM_UnpackCells_LongRuns(benchmark::State& state) {
    std::string cells;
    for (size_t i = 0; i < 32 * 1024; ++i) cells += "\x20\x07";
    const auto* in = reinterpret_cast<const unsigned char*>(cells.data());
    std::vector<unsigned char> packed(packed_cells_bound(in, cells.size()));
    packed.resize(pack_cells(in, packed.data(), cells.size()));
    std::vector<unsigned char> out(cells.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(packed_cells_size(packed.data(), packed.size()));
        benchmark::DoNotOptimize(unpack_cells(packed.data(), out.data(), packed.size(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
}
BENCHMARK(BM_UnpackCells_LongRuns);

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
BENCHMARK(BM_Baseline_Memcpy)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

XBN_RATIO("pack_cells 80x25 screen / memcpy", "BM_PackCells/0", "BM_Baseline_Memcpy/0");
XBN_RATIO("pack_cells 200x60 screen / memcpy", "BM_PackCells/1", "BM_Baseline_Memcpy/1");
XBN_RATIO("pack_cells 64 KiB no runs / memcpy", "BM_PackCells/2", "BM_Baseline_Memcpy/2");
XBN_RATIO("unpack_cells 80x25 screen / memcpy", "BM_UnpackCells/0", "BM_Baseline_Memcpy/0");
XBN_RATIO("unpack_cells 200x60 screen / memcpy", "BM_UnpackCells/1", "BM_Baseline_Memcpy/1");
XBN_RATIO("unpack_cells 64 KiB no runs / memcpy", "BM_UnpackCells/2", "BM_Baseline_Memcpy/2");
XBN_RATIO("unpack_cells 64 KiB long runs / memcpy", "BM_UnpackCells_LongRuns",
          "BM_Baseline_Memcpy/2");
XBN_RATIO("SCRCOMP 80x25 screen / memcpy", "BM_Scrcomp/0", "BM_Baseline_Memcpy/0");
XBN_RATIO("SCRCOMP 200x60 screen / memcpy", "BM_Scrcomp/1", "BM_Baseline_Memcpy/1");
XBN_RATIO("SCRCOMP 64 KiB no runs / memcpy", "BM_Scrcomp/2", "BM_Baseline_Memcpy/2");
XBN_RATIO("SCRDECOMP 80x25 screen / memcpy", "BM_Scrdecomp/0", "BM_Baseline_Memcpy/0");
XBN_RATIO("SCRDECOMP 200x60 screen / memcpy", "BM_Scrdecomp/1", "BM_Baseline_Memcpy/1");
XBN_RATIO("SCRDECOMP 64 KiB no runs / memcpy", "BM_Scrdecomp/2", "BM_Baseline_Memcpy/2");
