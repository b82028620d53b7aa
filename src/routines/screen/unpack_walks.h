// The screen unpacking walks over the window tests of a kernel level (Ops): the unpacked size
// of a PackedCellBuffer and the unpacking itself. Each kernel translation unit includes this
// after its target is set and instantiates the walks with its own Ops, so everything here has
// internal linkage: no two levels share a compiled copy.
//
// Both walks go over windows of 64 packed bytes at fixed places. Every element begins at an even
// byte, so a window's masks have a bit i for its lane i, the 2 bytes from byte 2i. Ops gives:
//   marker_lanes(p)         the lanes of the 64 bytes at p whose first byte is the run marker
//   Sums, no_sums(), add_counts(s, p, r), total(s)
//                           a sum of the count bytes of the run elements at the lanes r, in the
//                           kernel level's own form (a vector) until it is read at the end
//   copy64(out, p)          64 bytes
//   pattern(cell)           16 copies of the cell, for put32(out, pattern) to store
//   plain128(p)             whether the even bytes of the 128 bytes at p hold no run marker
//   copy_plain128(out, p)   copies those 128 bytes, with the same answer
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "screen/screen_pack.h"

namespace xbn::unpack_kernels {

namespace {

using Byte = unsigned char;
using Word = uint64_t;  // four cells

constexpr Word kLaneOne = 0x0001000100010001;  // 1 in each 16-bit lane (one cell a lane)
constexpr size_t kWide = 64;                   // packed bytes of a window
constexpr size_t kRunBytes = 4;                // bytes of a run element

void store(Byte* p, Word w) {
    std::memcpy(p, &w, sizeof w);
}
uint16_t load_cell(const Byte* p) {
    uint16_t c;
    std::memcpy(&c, p, sizeof c);
    return c;
}

// The marker lanes among those of a window (m) that begin run elements, the window beginning at
// an element. In a chain of marker lanes side by side, each run element's character is the next
// marker of the chain, so the first, third, fifth... of a chain begin elements: the even lanes
// in a chain that starts at an even lane, the odd lanes in the others.
uint32_t element_markers(uint32_t m) {
    const uint32_t starts = m & ~(m << 1);
    constexpr uint32_t kEven = 0x55555555u, kOdd = 0xAAAAAAAAu;
    // Adding a chain's start bit carries through the chain: it clears the chains starting at an
    // even lane (a carry out of lane 31 is lost with nothing to clear past it).
    const uint32_t from_even = m & ~(m + (starts & kEven));
    return (from_even & kEven) | (m & ~from_even & kOdd);
}

// The run elements of a window from its marker lanes m. A run element at lane 31 has its cell in
// the next window's lane 0, which then begins no element (cut is 1): then the window's elements
// begin at lane 1, which changes the answer only where lane 0 is a marker, seldom.
uint32_t window_runs(uint32_t m, uint32_t cut) {
    if (cut & m) [[unlikely]]
        return element_markers(m & ~1u);
    return element_markers(m);
}

// The elements from *at (an element's start) while whole windows are left, counted as
// unpacking them yields; *at is left at the first element not counted. The windows go at fixed
// places, each passing to the next only the one bit cut, so that no window waits on the one
// before: a window's bytes count as they are, each run's 4 less and its cells' more.
// Each window's runs go into plan while it has room.
template <class Ops>
size_t window_size(const Byte* packed, size_t length, size_t* at_out, UnpackPlan* plan) {
    size_t at = 0, runs_total = 0;
    uint32_t cut = 0;
    uint32_t last_marker = 0;  // whether the window before ended in a marker lane
    typename Ops::Sums sums = Ops::no_sums();
    uint32_t* const noted = plan ? plan->runs : nullptr;
    const size_t room = plan ? UnpackPlan::kWindows : 0;
    size_t window = 0;
    for (; length - at >= kWide + 2; ++window) {
        const uint32_t m = Ops::marker_lanes(packed + at);
        if (m == 0) {  // cell elements only, and the bytes after a run cut at its cell
            if (window < room) noted[window] = 0;
            cut = 0;
            last_marker = 0;
            at += kWide;
            // Cell elements only so far: two windows a step while they hold no marker lane.
            for (; length - at >= 2 * kWide + 2 && Ops::plain128(packed + at); at += 2 * kWide) {
                if (window + 1 < room) noted[window + 1] = 0;
                if (window + 2 < room) noted[window + 2] = 0;
                window += 2;
            }
            continue;
        }
        // With no marker lane beside another, every marker lane begins a run element (only a run's
        // cell follows its marker lane): no wait on the window before, where that is usual.
        const uint32_t runs = (m & (m << 1 | last_marker)) == 0 ? m : window_runs(m, cut);
        last_marker = m >> 31;
        if (window < room) noted[window] = runs;
        cut = runs >> 31;
        runs_total += unsigned(std::popcount(runs));
        sums = Ops::add_counts(sums, packed + at, runs);
        at += kWide;
    }
    if (plan) plan->windows = std::min(window, room);
    at += 2 * cut;
    *at_out = at;
    return at - kRunBytes * runs_total + 2 * Ops::total(sums);
}

template <class Ops>
size_t unpacked_size(const Byte* packed, size_t length, UnpackPlan* plan) {
    size_t at = 0;
    size_t size = window_size<Ops>(packed, length, &at, plan);
    // The last bytes, element by element.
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
template <class Ops>
Byte* fill_cells(Byte* out, const Byte* cell, size_t count, size_t room) {
    const size_t bytes = 2 * count;
    if (room >= (bytes + 31) / 32 * 32) {
        const auto v = Ops::pattern(cell);
        for (size_t k = 0; k < bytes; k += 32) Ops::put32(out + k, v);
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

// A run of bytes (even) bytes of the cell at out; writes up to 63 bytes past the run. A long run
// goes on in stores at 32-byte boundaries, which split no cache line, the cell's bytes swapped
// where the boundary is an odd distance from out.
template <class Ops>
void fill_run(Byte* out, const Byte* cell, size_t bytes) {
    const auto v = Ops::pattern(cell);
    Ops::put32(out, v);
    if (bytes <= 32) return;
    Ops::put32(out + 32, v);
    if (bytes <= kWide) return;
    Byte* const stop = out + bytes;
    Byte* q = out + 32 + (32 - (reinterpret_cast<uintptr_t>(out) & 31));
    const Byte swapped[2] = {cell[1], cell[0]};
    const auto w = (q - out) & 1 ? Ops::pattern(swapped) : v;
    for (; q < stop; q += kWide) {
        Ops::put32(q, w);
        Ops::put32(q + 32, w);
    }
}

// n bytes (below 128) of cell elements at p to out, 64 a copy where that reads inside the input
// (left bytes from p), exactly the rest otherwise; writes up to 64 bytes past them.
template <class Ops>
void copy_cells(Byte* out, const Byte* p, size_t n, size_t left) {
    if (left < kWide) [[unlikely]] {
        std::memcpy(out, p, n);
        return;
    }
    Ops::copy64(out, p);
    if (n <= kWide) return;
    if (left >= 2 * kWide)
        Ops::copy64(out + kWide, p + kWide);
    else
        std::memcpy(out + kWide, p + kWide, n - kWide);
}

// Unpacks window by window while whole windows are left and there is room for a window's
// stores; the last elements one by one. Within a window, the cell elements between its run
// elements go out a window's bytes a copy and each run 64 bytes a step, what a store writes past
// them being written over by what follows.
template <class Ops>
size_t unpack(const Byte* packed, Byte* target, size_t length, size_t size,
              const UnpackPlan* plan) {
    Byte* out = target;
    Byte* const end = target + size;
    size_t at = 0;     // the window, or after the windows the next element
    uint32_t cut = 0;  // the window's first lane is the cell of the run before it
    const size_t planned = plan ? plan->windows : 0;
    // The runs of the window at a, from the plan where it has them.
    const auto runs_at = [&](size_t a, uint32_t c) -> uint32_t {
        if (a / kWide < planned) return plan->runs[a / kWide];
        const uint32_t m = Ops::marker_lanes(packed + a);
        return m == 0 ? 0 : window_runs(m, c);
    };
    while (length - at >= kWide + 2 && end - out >= std::ptrdiff_t(kWide)) {
        const uint32_t lo = runs_at(at, cut);
        const size_t first = at + 2 * cut;  // the window's first element
        if (lo == 0) {                      // cell elements only
            Ops::copy64(out, packed + first);
            out += at + kWide - first;
            cut = 0;
            at += kWide;
            // Cell elements only so far: tried 128 bytes a step, copied while they are tested.
            // A span that fails the test has been stored at out all the same, inside the room,
            // and is written over by what follows.
            while (length - at >= 2 * kWide + 2 && size_t(end - out) >= 2 * kWide &&
                   Ops::copy_plain128(out, packed + at)) {
                out += 2 * kWide;
                at += 2 * kWide;
            }
            continue;
        }
        // The runs of the window and of the next where there is one, walked in one loop: each
        // loop's end costs the processor a branch it cannot foresee.
        uint32_t hi = 0;
        size_t span = kWide;
        if (length - at >= 2 * kWide + 2) {
            hi = runs_at(at + kWide, lo >> 31);
            span = 2 * kWide;
        }
        const uint32_t last = span == kWide ? lo : hi;  // the runs of the span's last window
        size_t pos = first;                             // the next element
        bool room = true;
        // The lanes of the two windows as one mask.
        for (uint64_t r = lo | uint64_t(hi) << 32; r != 0; r &= r - 1) {
            const size_t run = at + 2 * size_t(std::countr_zero(r));
            const size_t bytes = 2 * size_t(packed[run + 1]);
            if (size_t(end - out) < (run - pos) + bytes + kWide) {
                room = false;
                break;
            }
            copy_cells<Ops>(out, packed + pos, run - pos, length - pos);
            out += run - pos;
            fill_run<Ops>(out, packed + run + 2, bytes);
            out += bytes;
            pos = run + kRunBytes;
        }
        if (room && pos < at + span) {
            if (size_t(end - out) < span) {
                room = false;
            } else {
                copy_cells<Ops>(out, packed + pos, at + span - pos, length - pos);
                out += at + span - pos;
                pos = at + span;
            }
        }
        if (!room) {  // from the element that did not fit, one by one
            at = pos;
            cut = 0;
            break;
        }
        cut = last >> 31;
        at += span;
    }
    at += 2 * cut;
    while (length - at >= 2) {
        if (packed[at] == kRunMarker) {
            if (length - at < 4) break;
            out = fill_cells<Ops>(out, packed + at + 2, packed[at + 1], size_t(end - out));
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
#define XBN_UNPACK_ENTRIES(Ops, level)                                                             \
    size_t size_##level(const Byte* p, size_t n, UnpackPlan* plan) {                               \
        return unpacked_size<Ops>(p, n, plan);                                                     \
    }                                                                                              \
    size_t unpack_##level(const Byte* p, Byte* t, size_t n, size_t size, const UnpackPlan* plan) { \
        return unpack<Ops>(p, t, n, size, plan);                                                   \
    }
