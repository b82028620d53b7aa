// The screen unpacking walks over the window tests of a kernel level (Ops): the unpacked size
// of a PackedCellBuffer and the unpacking itself. Each kernel translation unit includes this
// after its target is set and instantiates the walks with its own Ops, so everything here has
// internal linkage: no two levels share a compiled copy.
//
// Ops gives, for windows of packed bytes with a mask bit j for byte j:
//   even_markers(p)     the run markers at the even bytes of the 32 bytes at p
//   run_counts(p, r)    the sum of the count bytes of the run elements at the bits of r
//   bit_count(m)        the bits set in m
//   copy32(out, p)      32 bytes
//   fill32(out, cell)   16 copies of the cell
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "screen/screen_pack.h"

namespace xbn::unpack_kernels {

namespace {

using Byte = unsigned char;
using Word = uint64_t;  // four cells

constexpr Word kLaneOne = 0x0001000100010001;  // 1 in each 16-bit lane (one cell a lane)
constexpr unsigned kWindow = 32;               // packed bytes the size count marks at once
constexpr size_t kRunBytes = 4;                // bytes of a run element

void store(Byte* p, Word w) {
    std::memcpy(p, &w, sizeof w);
}
uint16_t load_cell(const Byte* p) {
    uint16_t c;
    std::memcpy(&c, p, sizeof c);
    return c;
}

// The markers among those of a window (even_markers) that begin run elements, the window
// beginning at an element. In a chain of markers 2 bytes apart, each run element's character is
// the next marker of the chain, so the first, third, fifth... of a chain begin elements: those
// 0 mod 4 bytes from the window's start in a chain that starts so, the others in the others.
uint32_t element_markers(uint32_t m) {
    const uint32_t starts = m & ~(m << 2);
    const uint64_t chained = m | ((m & (m >> 2)) << 1);  // each chain as a run of ones
    constexpr uint32_t kFour = 0x11111111u, kTwo = 0x44444444u;
    // Adding a chain's start bit carries through the chain: it clears the chains starting 0 mod 4.
    const uint32_t from_four = uint32_t(chained & ~(chained + (starts & kFour))) & m;
    return (from_four & kFour) | (m & ~from_four & kTwo);
}

// Four windows from an element's start whose even bytes hold no run marker: every element in
// them is a cell element, so the even bytes are where they begin. Tried where the windows before
// held no run, kPlainAfter of them in a row: on a screen of short runs the test seldom passes.
constexpr size_t kPlainSpan = 4 * kWindow;
constexpr unsigned kPlainAfter = 4;
template <class Ops>
bool plain_span(const Byte* p) {
    return (Ops::even_markers(p) | Ops::even_markers(p + kWindow) |
            Ops::even_markers(p + 2 * kWindow) | Ops::even_markers(p + 3 * kWindow)) == 0;
}

// element_markers over 64 bytes (bits 0-63), the window beginning at an element.
[[maybe_unused]] uint64_t element_markers64(uint64_t m) {
    const uint64_t starts = m & ~(m << 2);
    const uint64_t chained = m | ((m & (m >> 2)) << 1);  // bit 63 stays clear: no carry out
    constexpr uint64_t kFour = 0x1111111111111111u, kTwo = 0x4444444444444444u;
    const uint64_t from_four = chained & ~(chained + (starts & kFour)) & m;
    return (from_four & kFour) | (m & ~from_four & kTwo);
}

// The size over windows of 64 bytes at fixed places, where the kernel level reads the even
// markers and the run counts of 64 bytes at once (even_markers64, run_counts64). A run element at
// byte 62 has its cell in the next window's first 2 bytes, which then begin no element: that one
// bit is all a window passes to the next, and both of the next window's answers (with and without
// it) are worked out before it is known, so that no window waits on the one before. The bytes of
// the elements before *at count as they are, each run's 4 less and its cells' more; the elements
// from *at on are left to the caller.
template <class Ops>
size_t wide_size(const Byte* packed, size_t length, size_t* at_out) {
    constexpr size_t kWide = 2 * kWindow;
    size_t at = 0, runs_total = 0, counts = 0;
    uint64_t cut = 0;  // 1: the window's first 2 bytes end the run before it
    while (length - at >= kWide + 2) {
        const uint64_t m = Ops::even_markers64(packed + at);
        if (m == 0) {  // cell elements only, and the bytes after a run cut at its cell
            cut = 0;
            at += kWide;
            continue;
        }
        const uint64_t whole = element_markers64(m),
                       after_cut = element_markers64(m & ~uint64_t(1));
        const uint64_t runs = cut ? after_cut : whole;
        cut = runs >> 62;
        runs_total += unsigned(std::popcount(runs));
        counts += Ops::run_counts64(packed + at, runs);
        at += kWide;
    }
    at += 2 * cut;
    *at_out = at;
    return at - kRunBytes * runs_total + 2 * counts;
}

template <class Ops>
size_t unpacked_size(const Byte* packed, size_t length) {
    size_t size = 0, at = 0;
    if constexpr (requires { Ops::even_markers64(packed); })
        size = wide_size<Ops>(packed, length, &at);
    // A window at a time: its bytes count as they are, but for each run element, which counts
    // its cells instead of its 4 bytes. A run element at byte 30 ends 2 bytes past the window;
    // the next window begins after it. The last bytes, element by element.
    unsigned plain = kPlainAfter;  // windows in a row without a run
    while (length - at >= kWindow + 2) {
        // Four windows with no run marker where an element may begin: cell elements only.
        while (plain >= kPlainAfter && length - at >= kPlainSpan + 2 &&
               plain_span<Ops>(packed + at)) {
            size += kPlainSpan;
            at += kPlainSpan;
        }
        if (length - at < kWindow + 2) break;
        const uint32_t runs = element_markers(Ops::even_markers(packed + at));
        plain = runs == 0 ? plain + 1 : 0;
        size += kWindow - kRunBytes * Ops::bit_count(runs) + 2 * Ops::run_counts(packed + at, runs);
        at += kWindow;
        // A branch, not arithmetic, so that the next window's load need not wait for this one.
        if (runs >> 30) {
            size += 2;
            at += 2;
        }
    }
    while (length - at >= 2) {
        if (packed[at] == kRunMarker) {
            if (length - at < 4) break;  // a run element cut off: the tail counts for nothing
            size += 2 * size_t(packed[at + 1]);
            at += 4;
        } else {
            size += 2;
            at += 2;
        }
    }
    return size;
}

// count copies of the cell into out, where at least room bytes may be written: 32 bytes a
// store while there is room, stores past the run's end being written over by what follows.
Byte* fill_cells(Byte* out, const Byte* cell, size_t count, size_t room, auto fill32) {
    const size_t bytes = 2 * count;
    if (room >= (bytes + 31) / 32 * 32) {
        for (size_t k = 0; k < bytes; k += 32) fill32(out + k, cell);
        return out + bytes;
    }
    const Word pattern = Word(load_cell(cell)) * kLaneOne;
    for (; count >= 4; count -= 4, out += 8) store(out, pattern);
    for (; count > 0; --count, out += 2) {
        out[0] = cell[0];
        out[1] = cell[1];
    }
    return out;
}

// A run of bytes (even) bytes of the cell at out, 64 a step of two stores; writes up to 63
// bytes past the run.
template <class Ops>
void fill_run(Byte* out, const Byte* cell, size_t bytes) {
    Byte* const stop = out + bytes;
    do {
        Ops::fill32(out, cell);
        Ops::fill32(out + 32, cell);
        out += 64;
    } while (out < stop);
}

template <class Ops>
size_t unpack(const Byte* packed, Byte* target, size_t length, size_t size) {
    // Windows of 64 bytes where the kernel level reads the even markers of 64 at once, else 32:
    // the wider, the fewer windows for the walk to leave.
    constexpr bool kWide = requires {
        Ops::even_markers64(packed);
    };
    constexpr unsigned kSpan = kWide ? 2 * kWindow : kWindow;  // bytes of a window
    using Mask = std::conditional_t<kWide, uint64_t, uint32_t>;
    const auto window_runs = [](const Byte* p) -> Mask {
        if constexpr (kWide)
            return element_markers64(Ops::even_markers64(p));
        else
            return element_markers(Ops::even_markers(p));
    };
    const auto copy_window = [](Byte* o, const Byte* p) {
        Ops::copy32(o, p);
        if constexpr (kWide) Ops::copy32(o + kWindow, p + kWindow);
    };
    Byte* out = target;
    Byte* const end = target + size;
    size_t at = 0;
    while (length - at >= 2) {
        // A window at a time while there is room: the cell elements between its run elements
        // go out a window's bytes a copy and each run 32 bytes a store, what a store writes past
        // them being written over by what follows. Where room runs short the elements go one by
        // one from the element that did not fit.
        unsigned plain = kPlainAfter;  // windows in a row without a run
        while (length - at >= 2 * kSpan && end - out >= 2 * kSpan) {
            // Cell elements only: copied as they stand, 128 bytes a step. Where the kernel
            // level copies the span while it tests it, a span that fails the test has been
            // stored at out all the same, inside the room, and is written over by what follows.
            while (plain >= kPlainAfter && length - at >= kPlainSpan &&
                   size_t(end - out) >= kPlainSpan) {
                if constexpr (requires { Ops::copy_plain_span(out, packed); }) {
                    if (!Ops::copy_plain_span(out, packed + at)) break;
                } else {
                    if (!plain_span<Ops>(packed + at)) break;
                    for (size_t k = 0; k < kPlainSpan; k += kWindow)
                        Ops::copy32(out + k, packed + at + k);
                }
                out += kPlainSpan;
                at += kPlainSpan;
            }
            if (length - at < 2 * kSpan || end - out < 2 * kSpan) break;
            const Mask runs = window_runs(packed + at);
            plain = runs == 0 ? plain + 1 : 0;
            size_t pos = at;  // the next element
            bool room = true;
            for (Mask r = runs; r != 0; r &= r - 1) {
                const size_t run = at + size_t(std::countr_zero(r));
                const size_t bytes = 2 * size_t(packed[run + 1]);
                if (size_t(end - out) < (run - pos) + bytes + 2 * kSpan) {
                    room = false;
                    break;
                }
                copy_window(out, packed + pos);
                out += run - pos;
                fill_run<Ops>(out, packed + run + 2, bytes);
                out += bytes;
                pos = run + kRunBytes;
            }
            if (room && pos < at + kSpan) {
                if (size_t(end - out) < kSpan)
                    room = false;
                else {
                    copy_window(out, packed + pos);
                    out += at + kSpan - pos;
                    pos = at + kSpan;
                }
            }
            if (!room) {
                at = pos;
                break;
            }
            at += kSpan;  // or 2 bytes more after a run at the window's last 2 bytes; a branch
            if (pos != at) at += 2;
        }
        if (length - at < 2) break;
        if (packed[at] == kRunMarker) {
            if (length - at < 4) break;
            out = fill_cells(out, packed + at + 2, packed[at + 1], size_t(end - out), Ops::fill32);
            at += 4;
        } else {
            out[0] = packed[at];
            out[1] = packed[at + 1];
            out += 2;
            at += 2;
        }
    }
    return size_t(out - target);
}

}  // namespace

}  // namespace xbn::unpack_kernels

// The two entry points of a kernel level, over its Ops.
#define XBN_UNPACK_ENTRIES(Ops, level)                                     \
    size_t size_##level(const Byte* p, size_t n) {                         \
        return unpacked_size<Ops>(p, n);                                   \
    }                                                                      \
    size_t unpack_##level(const Byte* p, Byte* t, size_t n, size_t size) { \
        return unpack<Ops>(p, t, n, size);                                 \
    }
