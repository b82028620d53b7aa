// SCRCOMP and SCRDECOMP, and their kernels, against memcpy of the same bytes.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "bench_support.h"
#include "screen/screen_pack.h"

using namespace xbn;
using namespace xbn::bench;

namespace {

using Bytes = std::vector<unsigned char>;

// An application's entry screen, 80 x 25: a menu bar, a double frame on blue with labelled
// fields, a table of invoice lines between single rules, and a status bar of keys.
std::string application_screen() {
    constexpr int kRows = 25, kCols = 80;
    // Two bytes a cell, character then attribute, row by row with no gaps: 25 * 80 * 2 = 4,000
    // bytes, and row 2, column 1 starts at (2 * 80 + 1) * 2 = 322.
    std::string s(size_t(kRows * kCols * 2), '\0');
    // Nothing checks the row or column here, so each caller has to keep within 25 x 80.
    auto put = [&](int r, int c, char ch, char attr) {
        s[size_t((r * kCols + c) * 2)] = ch;
        s[size_t((r * kCols + c) * 2 + 1)] = attr;
    };
    auto text = [&](int r, int c, const std::string& t, char attr) {
        for (size_t i = 0; i < t.size(); ++i) put(r, c + int(i), t[i], attr);
    };
    // Every cell gets a value first, and the later steps draw over it, so their order decides what
    // is seen.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) put(r, c, ' ', '\x17');
    text(0, 0, std::string(kCols, ' '), '\x70');
    text(0, 1, " Stock   Invoices   Sales   Lists   Settings", '\x70');
    text(0, 13, "Invoices", '\x0F');
    // The frame.
    const int top = 2, left = 1, bottom = 21, right = 78;
    // The edges stop short of the corners, columns 2 to 77 and rows 3 to 20; the four corner
    // characters are put on their own below.
    for (int c = left + 1; c < right; ++c)
        put(top, c, '\xCD', '\x1E'), put(bottom, c, '\xCD', '\x1E');
    for (int r = top + 1; r < bottom; ++r)
        put(r, left, '\xBA', '\x1E'), put(r, right, '\xBA', '\x1E');
    put(top, left, '\xC9', '\x1E'), put(top, right, '\xBB', '\x1E');
    put(bottom, left, '\xC8', '\x1E'), put(bottom, right, '\xBC', '\x1E');
    // Has to follow the loop that draws the top edge, since it replaces 13 cells of that edge,
    // columns 30 to 42.
    text(top, 30, " New invoice ", '\x1F');
    // Labelled fields, their values in black on cyan, padded to the field's width.
    const char* labels[] = {"Customer:", "Address:", "Invoice no.:", "Date:"};
    const char* values[] = {"Kovacs es Tarsa Kft.", "Budapest, Fo utca 12.", "2026/00417",
                            "1996.03.14"};
    for (int i = 0; i < 4; ++i) {
        text(4 + i, 4, labels[i], '\x1F');
        std::string v = values[i];
        // Pads to 32 cells, columns 18 to 49, so each field is one solid bar however short its
        // value; a value longer than 32 would be cut.
        v.resize(32, ' ');
        text(4 + i, 18, v, '\x30');
    }
    text(4, 54, "Paid:", '\x1F'), text(4, 61, " N ", '\x4F');
    // The table of lines: a heading, rules, eight lines of which five are filled.
    for (int c = left + 1; c < right; ++c) put(9, c, '\xC4', '\x17'), put(19, c, '\xC4', '\x17');
    text(10, 3, "Code    Article                      Qty      Price        Amount", '\x1E');
    const char* lines[] = {"A-1042  Screws 4x40, box of 100        12     450.00      5,400.00",
                           "B-0007  Hinge, brass                    4   1,290.00      5,160.00",
                           "C-3310  Wood glue 0.5 l                 2     890.00      1,780.00",
                           "A-1043  Screws 5x50, box of 100         6     520.00      3,120.00",
                           "D-0120  Sandpaper P120, sheet          25      45.00      1,125.00"};
    // Rows 11 to 15; the third line alone has another attribute, as the selected row of a table
    // would.
    for (int i = 0; i < 5; ++i) text(11 + i, 3, lines[i], i == 2 ? '\x70' : '\x17');
    // Drawn after the text, so these cells replace both character and attribute; on the
    // highlighted row 13 they break its run of equal attributes in two places.
    for (int r = 10; r < 19; ++r) put(r, 10, '\xB3', '\x17'), put(r, 50, '\xB3', '\x17');
    text(20, 50, "Total:", '\x1F'), text(20, 59, "    16,585.00", '\x1E');
    // The status bar.
    text(24, 0, std::string(kCols, ' '), '\x30');
    const char* keys[] = {"F1", "Help", "F2", "Save", "F5", "Line", "F8", "Delete", "Esc", "Quit"};
    // Keys and their descriptions come in pairs, so i moves by two while c starts a new pair every
    // 14 columns: 1, 15, 29, 43 and 57.
    for (int i = 0, c = 1; i < 10; i += 2) {
        text(24, c, keys[i], '\x3F');
        // One cell is left between key and description, still with the bar's own attribute: "F8"
        // at column 43 puts "Delete" at 46.
        text(24, c + int(std::strlen(keys[i])) + 1, keys[i + 1], '\x30');
        c += 14;
    }
    return s;
}

// A screen as a saved screen holds it: blank rows in white on black, a title bar, a few lines of
// text in a box, and a status line; half of it blank.
std::string blank_screen(int rows, int cols) {
    std::string s;
    auto cell = [&](char c, char a) { s += c, s += a; };
    // One letter for each cell of the screen, looked up by the cell's own index; the fixed seed
    // gives the same screen on every call.
    const std::string words = random_text(size_t(rows * cols), 3, 26);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // The first matching branch wins: title row, status row, then the text box. At 25 x 80
            // the box covers rows 3 to 11 and columns 4 to 39, with a blank at every seventh
            // column so that letters stand in groups of six.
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
    // A fixed seed, so that repeated calls give the same cells and runs of the benchmark can be
    // compared.
    std::mt19937 rng(4);
    std::string s(bytes, '\0');
    // Steps by whole cells and writes s[i + 1], so bytes must be even.
    for (size_t i = 0; i < bytes; i += 2) {
        // The other cells take a random byte, which may itself be 0xFF once in 256, so the share
        // of 0xFF is slightly above one in 16.
        s[i] = rng() % 16 == 0 ? '\xFF' : char(rng());
        s[i + 1] = char(rng() % 4 == 0 ? 0x1F : 0x07);
    }
    return s;
}

// Characters and attributes are both random here, unlike random_cells, whose attributes take just
// two values.
std::string random_bytes(size_t bytes) {
    std::mt19937 rng(5);
    std::string s(bytes, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

// The same cell over and over: 64 KiB gives 32,768 equal cells. Growth is by two bytes, so an odd
// size would be exceeded by one.
std::string long_runs(size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += "\x20\x07";
    return s;
}

enum Image { kApp, kBlank80, kWide, kWideMarker, kRandomCells, kRandomBytes, kLongRuns };

// Builds the image anew on each call, and the same one each time. The rows depend on that: they
// take the packed form and the unpacked size from separate calls.
std::string image(Image which) {
    switch (which) {
        case kApp:
            return application_screen();
        case kBlank80:
            return blank_screen(25, 80);
        case kWide:
            return blank_screen(60, 200);
        case kWideMarker: {
            std::string s = blank_screen(60, 200);
            // The character byte of row 30, column 100, at offset 12,200. The text box ends at row
            // 29, so this cell lies in the blank part and interrupts a long run of equal cells.
            s[2 * (30 * 200 + 100)] = '\xFF';
            return s;
        }
        case kRandomCells:
            return random_cells(64 * 1024);
        case kRandomBytes:
            return random_bytes(64 * 1024);
        case kLongRuns:
            return long_runs(64 * 1024);
    }
    // Reached only with a value outside the enumeration, as each enumerator returns above.
    return {};
}

std::string packed_image(Image which) {
    const std::string cells = image(which);
    const auto* in = reinterpret_cast<const unsigned char*>(cells.data());
    // Room for the bound worked out from these very cells; pack_cells then returns the length it
    // used, and the string is cut to that.
    std::string out(packed_cells_bound(in, cells.size()), '\0');
    out.resize(pack_cells(in, reinterpret_cast<unsigned char*>(out.data()), cells.size()));
    return out;
}

// memcpy of n bytes, source and target half a page apart: a target just past a page multiple
// from its source slows the string-move copy of some processors several times over.
Batch memcpy_of(size_t n) {
    auto block = std::make_shared<Bytes>(2 * n + 8192, 0x20);
    unsigned char* in = block->data();
    // Rounds n up to a multiple of 4,096 and adds 2,048: n = 4,000 gives 6,144, so the target ends
    // at 10,144 in a block of 16,192. The target starts at least 2,048 bytes past the source's
    // end, so the two never overlap, and the 8,192 spare bytes cover the rounding for any n.
    unsigned char* out = in + (n + 4095) / 4096 * 4096 + 2048;
    // The block is captured only to keep it alive, since in and out are bare pointers into it.
    return repeat([block, in, out, n] {
        std::memcpy(out, in, n);
        // Makes the compiler treat the copied bytes as read; otherwise it could drop a copy whose
        // result nobody uses.
        benchmark::ClobberMemory();
    });
}

// The argument is built once, outside the timing; each pass is a full call through the reference
// host, including making and dropping its result.
Batch routine_on(HostRoutine routine, std::string value) {
    auto call =
        std::make_shared<PreparedCall>(std::vector<Value>{Value::character(std::move(value))});
    return repeat([call, routine] { benchmark::DoNotOptimize(call->run(routine)); });
}

Halves scrcomp_row(Image which) {
    std::string cells = image(which);
    // The size has to be taken before the string is moved into the call, or the baseline would
    // copy the length of a moved-from string.
    const size_t n = cells.size();
    return {routine_on(SCRCOMP, std::move(cells)), memcpy_of(n)};
}

// The baseline is the size of the unpacked image, not of the packed input, so a SCRDECOMP row is
// measured against the same bytes as the SCRCOMP row of that image.
Halves scrdecomp_row(Image which) {
    const size_t n = image(which).size();
    return {routine_on(SCRDECOMP, packed_image(which)), memcpy_of(n)};
}

// The kernels alone, into a block made once.
Halves pack_kernel_row(Image which) {
    // Held by shared_ptr because a Batch may be copied: each copy then shares one string, and the
    // pointer taken from it stays valid.
    auto cells = std::make_shared<std::string>(image(which));
    const auto* in = reinterpret_cast<const unsigned char*>(cells->data());
    // The bound is worked out here once, so neither that pass nor the allocation counts in the
    // time of pack_cells.
    auto out = std::make_shared<Bytes>(packed_cells_bound(in, cells->size()));
    return {repeat([cells, in, out] {
                benchmark::DoNotOptimize(pack_cells(in, out->data(), cells->size()));
                benchmark::ClobberMemory();
            }),
            memcpy_of(cells->size())};
}

Halves bound_kernel_row(Image which) {
    auto cells = std::make_shared<std::string>(image(which));
    const auto* in = reinterpret_cast<const unsigned char*>(cells->data());
    return {
        repeat([cells, in] { benchmark::DoNotOptimize(packed_cells_bound(in, cells->size())); }),
        memcpy_of(cells->size())};
}

// The size pass as SCRDECOMP runs it, noting its windows for the unpacking.
Halves size_kernel_row(Image which) {
    auto packed = std::make_shared<std::string>(packed_image(which));
    const auto* in = reinterpret_cast<const unsigned char*>(packed->data());
    // One plan serves all passes and is handed to the size pass again each time, so making it is
    // not timed.
    auto plan = std::make_shared<UnpackPlan>();
    return {repeat([packed, in, plan] {
                benchmark::DoNotOptimize(packed_cells_size(in, packed->size(), *plan));
                benchmark::ClobberMemory();
            }),
            memcpy_of(image(which).size())};
}

// The unpacking as SCRDECOMP runs it, from the plan of a size pass made once.
Halves unpack_kernel_row(Image which) {
    auto packed = std::make_shared<std::string>(packed_image(which));
    const auto* in = reinterpret_cast<const unsigned char*>(packed->data());
    auto out = std::make_shared<Bytes>(image(which).size());
    auto plan = std::make_shared<UnpackPlan>();
    // Must run before the Batch does, on the same packed bytes, because unpack_cells is given this
    // plan on every pass. The returned size is not needed: the output block already has the
    // image's size.
    packed_cells_size(in, packed->size(), *plan);
    return {repeat([packed, in, out, plan] {
                benchmark::DoNotOptimize(
                    unpack_cells(in, out->data(), packed->size(), out->size(), *plan));
                benchmark::ClobberMemory();
            }),
            memcpy_of(out->size())};
}

// The host's fixed cost: SCRCOMP of one cell, against the image's memcpy.
Halves fixed_cost_row(Image which) {
    // The literal becomes a string up to its first zero byte, which works as neither byte of this
    // cell is zero.
    return {routine_on(SCRCOMP, "\x20\x07"), memcpy_of(image(which).size())};
}

// SCRCOMP called directly from a minimal host of one's own: one character value in, its bytes
// copied out, malloc for the block.
struct MinimalPackHost {
    std::string value, result;
    HostRuntime runtime{};
    static MinimalPackHost& h(void* self) { return *static_cast<MinimalPackHost*>(self); }
    explicit MinimalPackHost(std::string v) : value(std::move(v)) {
        runtime.size = sizeof runtime;
        runtime.self = this;
        runtime.param_count = [](void*) { return 1; };
        runtime.param_type = [](void*, int n) { return n == 1 ? HOST_CHARACTER : 0; };
        runtime.param_string = [](void* self, int) { return h(self).value.c_str(); };
        runtime.param_string_size = [](void* self, int) { return h(self).value.size(); };
        runtime.return_bytes = [](void* self, const void* bytes, size_t n) {
            h(self).result.assign(static_cast<const char*>(bytes), n);
        };
        runtime.return_logical = [](void*, int) {};
        runtime.alloc = [](void*, size_t size) { return std::malloc(size); };
        runtime.free = [](void*, void* block) { std::free(block); };
    }
};

Batch minimal_on(HostRoutine routine, std::string value) {
    auto host = std::make_shared<MinimalPackHost>(std::move(value));
    return repeat([host, routine] {
        const HostRuntime* outer = host_bind(&host->runtime);
        routine();
        host_bind(outer);
        benchmark::DoNotOptimize(host->result.data());
    });
}

// Both kernels of SCRDECOMP alone: the size pass, then the unpacking from its plan.
Halves unpack_kernels_row(Image which) {
    auto packed = std::make_shared<std::string>(packed_image(which));
    const auto* in = reinterpret_cast<const unsigned char*>(packed->data());
    auto out = std::make_shared<Bytes>(image(which).size());
    auto plan = std::make_shared<UnpackPlan>();
    return {
        repeat([packed, in, out, plan] {
            const size_t size = packed_cells_size(in, packed->size(), *plan);
            benchmark::DoNotOptimize(unpack_cells(in, out->data(), packed->size(), size, *plan));
            benchmark::ClobberMemory();
        }),
        memcpy_of(out->size())};
}

// The host's copy of the packed result, as a memcpy of its bytes, against the image's memcpy.
Halves result_copy_row(Image which) {
    // Both halves are plain copies, so the ratio mostly follows how far the image packs down.
    return {memcpy_of(packed_image(which).size()), memcpy_of(image(which).size())};
}

}  // namespace

// Aim: the independent design measured 9.80 through a minimal host, 8.39 its kernel alone.
XBN_ROW("4a", "SCRCOMP application's 80x25 screen / memcpy of the image", 10,
        [] { return scrcomp_row(kApp); });
XBN_ROW("4b", "SCRCOMP half-blank 80x25 screen / memcpy of the image", 0,
        [] { return scrcomp_row(kBlank80); });
// Aim: the independent design measured 3.10 through a minimal host, 2.99 alone.
XBN_ROW("4c", "SCRCOMP 200x60 screen / memcpy of the image", 3.2,
        [] { return scrcomp_row(kWide); });
XBN_ROW("4d", "SCRCOMP 200x60 screen with one 0xFF character / memcpy of the image", 0,
        [] { return scrcomp_row(kWideMarker); });
// Aim: the independent design measured 3.38 through a minimal host, 3.23 alone.
XBN_ROW("4e", "SCRCOMP 64 KiB of random bytes / memcpy of the image", 3.4,
        [] { return scrcomp_row(kRandomBytes); });
// Aim: the independent design measured 7.19 through a minimal host, 7.01 alone.
XBN_ROW("4f", "SCRCOMP 64 KiB random cells, one in 16 with 0xFF / memcpy of the image", 7.3,
        [] { return scrcomp_row(kRandomCells); });
XBN_ROW("4g", "  split: pack_cells alone, application's 80x25 screen / memcpy", 0,
        [] { return pack_kernel_row(kApp); });
XBN_ROW("4h", "  split: packed_cells_bound alone, application's 80x25 screen / memcpy", 0,
        [] { return bound_kernel_row(kApp); });
XBN_ROW("4i", "  split: SCRCOMP of one cell (the call's fixed cost) / memcpy of 80x25", 0,
        [] { return fixed_cost_row(kApp); });
XBN_ROW("4j", "  split: pack_cells alone, 64 KiB of random bytes / memcpy", 0,
        [] { return pack_kernel_row(kRandomBytes); });
XBN_ROW("4k", "  split: memcpy of the packed result (its copy), application's 80x25 / memcpy", 0,
        [] { return result_copy_row(kApp); });
XBN_ROW("4l", "  split: pack_cells alone, 200x60 screen / memcpy", 0,
        [] { return pack_kernel_row(kWide); });
XBN_ROW("4m", "  split: pack_cells alone, random cells one in 16 with 0xFF / memcpy", 0,
        [] { return pack_kernel_row(kRandomCells); });
// The aim for the application screen is on the kernels alone (5s).
XBN_ROW("5a", "SCRDECOMP application's 80x25 screen / memcpy of the unpacked size", 0,
        [] { return scrdecomp_row(kApp); });
XBN_ROW("5b", "SCRDECOMP half-blank 80x25 screen / memcpy of the unpacked size", 0,
        [] { return scrdecomp_row(kBlank80); });
// Aim: the independent design measured 2.32 through a minimal host, 2.10 alone.
XBN_ROW("5c", "SCRDECOMP 200x60 screen / memcpy of the unpacked size", 2.4,
        [] { return scrdecomp_row(kWide); });
XBN_ROW("5d", "SCRDECOMP 200x60 screen with one 0xFF character / memcpy of the unpacked size", 0,
        [] { return scrdecomp_row(kWideMarker); });
// Aim: the independent design measured 3.40 through a minimal host; this project 2.95.
XBN_ROW("5e", "SCRDECOMP 64 KiB of random bytes / memcpy of the unpacked size", 3.0,
        [] { return scrdecomp_row(kRandomBytes); });
// Aim: from this project's figure; the independent design was not timed on it.
XBN_ROW("5f", "SCRDECOMP 64 KiB random cells, one in 16 with 0xFF / memcpy of the unpacked size",
        8.6, [] { return scrdecomp_row(kRandomCells); });
// Aim: the independent design measured 1.02 through a minimal host, 1.01 alone.
XBN_ROW("5g", "SCRDECOMP 64 KiB of long runs / memcpy of the unpacked size", 1.05,
        [] { return scrdecomp_row(kLongRuns); });
XBN_ROW("5h", "  split: packed_cells_size alone, application's 80x25 screen / memcpy", 0,
        [] { return size_kernel_row(kApp); });
XBN_ROW("5i", "  split: unpack_cells alone, application's 80x25 screen / memcpy", 0,
        [] { return unpack_kernel_row(kApp); });
XBN_ROW("5j", "  split: packed_cells_size alone, 64 KiB of random bytes / memcpy", 0,
        [] { return size_kernel_row(kRandomBytes); });
XBN_ROW("5k", "  split: unpack_cells alone, 64 KiB of random bytes / memcpy", 0,
        [] { return unpack_kernel_row(kRandomBytes); });
XBN_ROW("5l", "  split: unpack_cells alone, 64 KiB of long runs / memcpy", 0,
        [] { return unpack_kernel_row(kLongRuns); });
XBN_ROW("5m", "  split: packed_cells_size alone, random cells one in 16 with 0xFF / memcpy", 0,
        [] { return size_kernel_row(kRandomCells); });
XBN_ROW("5n", "  split: unpack_cells alone, random cells one in 16 with 0xFF / memcpy", 0,
        [] { return unpack_kernel_row(kRandomCells); });
XBN_ROW("5o", "  split: SCRDECOMP of one cell (the call's fixed cost) / memcpy of 80x25", 0, [] {
    return Halves{routine_on(SCRDECOMP, "\x20\x07"), memcpy_of(image(kApp).size())};
});
XBN_ROW("5p", "  split: SCRDECOMP of one cell (the call's fixed cost) / memcpy of 64 KiB", 0, [] {
    return Halves{routine_on(SCRDECOMP, "\x20\x07"), memcpy_of(64 * 1024)};
});
XBN_ROW("5q", "  split: packed_cells_size alone, 200x60 screen / memcpy", 0,
        [] { return size_kernel_row(kWide); });
XBN_ROW("5r", "  split: unpack_cells alone, 200x60 screen / memcpy", 0,
        [] { return unpack_kernel_row(kWide); });
// Aim: no figure of the independent design; a pass over the cells and 1 KiB written.
XBN_ROW("4n", "SCRCOMP 64 KiB of long runs / memcpy of the image", 1.7,
        [] { return scrcomp_row(kLongRuns); });
// Aim: the independent design's one-cell call through a minimal host took about the memcpy of
// the application screen; the reference host then took 1.27-1.31 times that.
XBN_ROW("4o", "SCRCOMP of one cell: the reference host / a minimal host of one's own", 1.1, [] {
    return Halves{routine_on(SCRCOMP, "\x20\x07"), minimal_on(SCRCOMP, "\x20\x07")};
});
XBN_ROW("4p", "  split: pack_cells alone, 64 KiB of long runs / memcpy", 0,
        [] { return pack_kernel_row(kLongRuns); });
// Aim: the independent design measured 7.17 for its kernels alone.
XBN_ROW("5s", "SCRDECOMP kernels alone (size, unpack), application's 80x25 screen / memcpy", 7.5,
        [] { return unpack_kernels_row(kApp); });
