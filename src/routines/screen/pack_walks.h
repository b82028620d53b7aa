// The screen packing walks over the block tests of a kernel level (Ops). Each kernel translation
// unit includes this after its target is set and instantiates the walks with its own Ops, so
// everything here has internal linkage: no two levels share a compiled copy. The unpacking walks
// are in unpack_walks.h.
//
// Ops gives, for blocks of Ops::kBlock cells (16 or 32) with a mask bit i for cell i, in an
// unsigned integer of kBlock bits at least:
//   same_as_next(p)     the cells equal to the cell after them (reads one cell more)
//   marker_chars(p)     the cells whose character is the run marker
//   count_markers(p, n) the cells with the marker character in n bytes, n a multiple of 32
//   copy32(out, p)      32 bytes
// and may give copy_if_plain(out, p): whether no cell of the block equals the next and none has
// the marker character, the block copied to out if so (its loads shared by the tests and the copy).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "screen/screen_pack.h"

namespace xbn::pack_kernels {

namespace {

using Byte = unsigned char;

uint16_t load_cell(const Byte* p) {
    uint16_t c;
    std::memcpy(&c, p, sizeof c);
    return c;
}

Byte* put_run(Byte* out, size_t count, const Byte* cell) {
    const Byte element[4] = {kRunMarker, Byte(count), cell[0], cell[1]};
    std::memcpy(out, element, sizeof element);
    return out + sizeof element;
}

// A maximal stretch of n >= 1 equal cells: runs of 255, then the rest as a run of 2 or more, or
// as one cell. One cell with the marker as its character goes out as a run of 1, since a cell
// element cannot begin with the marker.
Byte* put_stretch(Byte* out, const Byte* cell, size_t n) {
    for (; n >= kMaxRunCount; n -= kMaxRunCount) out = put_run(out, kMaxRunCount, cell);
    if (n >= 2 || (n == 1 && cell[0] == kRunMarker)) return put_run(out, n, cell);
    if (n == 1) {
        out[0] = cell[0];
        out[1] = cell[1];
        out += 2;
    }
    return out;
}

template <class Ops>
size_t bound(const Byte* source, size_t length) {
    const size_t end = length & ~size_t(1);
    size_t at = end / 32 * 32;
    size_t markers = Ops::count_markers(source, at);
    for (; at < end; at += 2) markers += source[at] == kRunMarker;
    return end + 2 * markers;
}

// The walk goes over run starts only, block by block, from the mask of the cells equal to the
// next: a run (two or more equal cells) goes out when its end is found, and the lone cells
// between runs go out as one unconditional store of a block's cells, advanced by the cells
// taken; a lone marker cell goes out as a run of 1 on the way.
template <class Ops>
size_t pack(const Byte* source, Byte* target, size_t length) {
    constexpr unsigned kBlock = Ops::kBlock;
    constexpr size_t kBlockBytes = 2 * kBlock;
    using Mask = decltype(Ops::same_as_next(source));
    constexpr unsigned kBits = sizeof(Mask) * 8;
    constexpr Mask kAllCells = Mask(~Mask(0) >> (kBits - kBlock));
    const size_t end = length & ~size_t(1);
    if (end == 0) return 0;
    Byte* out = target;
    // The first cell not yet written: the head of a stretch (a run when run_open).
    size_t pos = 0;
    bool run_open = false;
    Mask carry = 0;  // whether the cell before the block equals its first
    // Every store stays inside the bound: out is never more than 2 bytes a marker cell ahead
    // of pos in the image, and no store goes more than 32 bytes past the block's cells, which
    // are in the image while a block and 32 bytes are left (the reads too).
    size_t block = 0;
    for (; end - block >= kBlockBytes + 32; block += kBlockBytes) {
        const Byte* const p = source + block;
        if constexpr (requires { Ops::copy_if_plain(out, p); }) {
            if (!run_open && Ops::copy_if_plain(out, p)) {
                out += kBlockBytes;
                pos += kBlockBytes;
                carry = 0;
                continue;
            }
        }
        const Mask same = Ops::same_as_next(p);
        const Mask in_run = (same | same << 1 | carry) & kAllCells;
        Mask starts = same & ~(same << 1 | carry);
        Mask ends = in_run & ~same;  // the last cell of each run
        carry = same >> (kBlock - 1);
        if (run_open) {
            if (ends == 0) continue;  // the run goes on through the block
            const unsigned e = unsigned(std::countr_zero(ends));
            ends &= ends - 1;
            out = put_stretch(out, source + pos, (block + 2 * e + 2 - pos) / 2);
            pos = block + 2 * e + 2;
            run_open = false;
        }
        const Mask markers = Ops::marker_chars(p);
        Mask lone_markers = markers & ~in_run;
        if (in_run == 0) {  // the block's cells, each alone
            if (lone_markers == 0) {
                for (size_t k = 0; k < kBlockBytes; k += 32) Ops::copy32(out + k, p + k);
                out += kBlockBytes;
                pos += kBlockBytes;
                continue;
            }
            // The marker cells as runs of 1, where the kernel level widens the block so at once.
            if constexpr (requires { Ops::lone_cells(out, source, markers); }) {
                out = Ops::lone_cells(out, p, lone_markers);
                pos += kBlockBytes;
                continue;
            }
        }
        // The lone cells from cell i up to cell s of the block: one store, or one for each
        // stretch of them between marker cells.
        unsigned i = unsigned(pos - block) / 2;
        // n cells from q, 32 bytes a store, the stores past them written over by what follows.
        auto copy_cells = [&](const Byte* q, unsigned n) {
            Ops::copy32(out, q);
            for (unsigned k = 32; k < 2 * n; k += 32) Ops::copy32(out + k, q + k);
            out += 2 * n;
        };
        auto lone_until = [&](unsigned s) {
            const Mask below = s >= kBits ? ~Mask(0) : (Mask(1) << s) - 1;
            if (lone_markers & below) [[unlikely]] {
                for (Mask mk = lone_markers & below; mk != 0; mk &= mk - 1) {
                    const unsigned k = unsigned(std::countr_zero(mk));
                    copy_cells(p + 2 * i, k - i);
                    out = put_run(out, 1, p + 2 * k);
                    i = k + 1;
                }
                lone_markers &= ~below;
            }
            copy_cells(p + 2 * i, s - i);
        };
        while (starts != 0) {
            const unsigned s = unsigned(std::countr_zero(starts));
            starts &= starts - 1;
            lone_until(s);
            if (ends == 0) {  // the run goes on into the next block
                run_open = true;
                i = s;
                break;
            }
            // A run inside the block: fewer cells than a run element's most.
            const unsigned e = unsigned(std::countr_zero(ends));
            ends &= ends - 1;
            out = put_run(out, e - s + 1, p + 2 * s);
            i = e + 1;
        }
        if (!run_open) lone_until(kBlock), i = kBlock;
        pos = block + 2 * i;
    }
    // The last cells, stretch by stretch, pos being a stretch's head.
    for (size_t at = std::max(block, pos + 2); at < end; at += 2)
        if (load_cell(source + at) != load_cell(source + at - 2)) {
            out = put_stretch(out, source + pos, (at - pos) / 2);
            pos = at;
        }
    out = put_stretch(out, source + pos, (end - pos) / 2);
    return size_t(out - target);
}

}  // namespace

}  // namespace xbn::pack_kernels

// The two entry points of a kernel level, over its Ops.
#define XBN_PACK_ENTRIES(Ops, level)                        \
    size_t bound_##level(const Byte* s, size_t n) {         \
        return bound<Ops>(s, n);                            \
    }                                                       \
    size_t pack_##level(const Byte* s, Byte* t, size_t n) { \
        return pack<Ops>(s, t, n);                          \
    }
