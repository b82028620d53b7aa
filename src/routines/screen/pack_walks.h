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
// and may give block_masks(p, same, markers): false where the block has neither, else true and
// both masks, the loads and tests shared; copy_if_plain(out, p): the same test, the block
// copied to out where it has neither; and lone_cells(out, p, markers): the block's cells,
// none equal to the next, as their elements at out (a marker cell as a run of 1), storing no
// more than 16 bytes past each 16 bytes of cells.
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

// The walk goes from run to run (two or more equal cells, or a lone marker cell, a run of 1),
// finding them in the masks of a block at a time kept in registers: the mask of the cells equal
// to the next gives where runs start and end. Each run goes out as its element, the lone cells
// since the run before as one unconditional 32-byte store (more for a long stretch of them).
// The masks of the block at p; false, and the masks not set, when both are 0.
template <class Ops, class Mask>
bool block_masks(const Byte* p, Mask& same, Mask& markers) {
    if constexpr (requires { Ops::block_masks(p, same, markers); }) {
        return Ops::block_masks(p, same, markers);
    } else {
        same = Ops::same_as_next(p);
        markers = Ops::marker_chars(p);
        return (same | markers) != 0;
    }
}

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
    // The blocks walked end at limit, with a block and 32 bytes of the image from each: every
    // read and store stays inside the image (and its bound), since out is never more than 2
    // bytes a marker cell ahead of the first cell not written, and no store goes more than 32
    // bytes past a block's cells.
    const size_t limit =
        end >= kBlockBytes + 32 ? ((end - kBlockBytes - 32) / kBlockBytes + 1) * kBlockBytes : 0;
    size_t pos = 0;  // the first byte of the image not written: a stretch's head
    if (limit > 0) {
        size_t block = 0;
        Mask carry = 0, starts = 0, ends = 0;
        // The starts and ends of the block from its masks.
        auto note = [&](Mask same, Mask markers) {
            const Mask in_run = (same | same << 1 | carry) & kAllCells;
            const Mask lone_markers = markers & ~in_run;
            starts = (same & ~(same << 1 | carry)) | lone_markers;
            ends = (in_run & ~same) | lone_markers;
            carry = same >> (kBlock - 1);
        };
        // The bytes [pos, to) of lone cells.
        auto copy_until = [&](size_t to) {
            const Byte* q = source + pos;
            Ops::copy32(out, q);
            for (size_t k = 32; k < to - pos; k += 32) Ops::copy32(out + k, q + k);
            out += to - pos;
        };
        // The next block where no run is open (carry is 0): one with no cell equal to the next
        // has lone cells only, which the kernel level may write at once.
        auto take = [&] {
            const Byte* const p = source + block;
            if constexpr (requires { Ops::copy_if_plain(out, p); }) {
                if (pos == block && Ops::copy_if_plain(out, p)) {  // written at once
                    out += kBlockBytes;
                    pos += kBlockBytes;
                    starts = ends = 0;
                    return;
                }
            }
            Mask same, markers;
            if (!block_masks<Ops>(p, same, markers)) {  // no cell equal to the next, no marker
                starts = ends = 0;
                return;
            }
            if constexpr (requires { Ops::lone_cells(out, p, markers); }) {
                if ((same | same << 1) == 0) {
                    copy_until(block);
                    out = Ops::lone_cells(out, p, markers);
                    pos = block + kBlockBytes;
                    starts = ends = 0;
                    return;
                }
            }
            note(same, markers);
        };
        take();
        for (;;) {
            while (starts == 0) {
                block += kBlockBytes;
                if (block == limit) {
                    copy_until(limit);
                    pos = limit;
                    goto tail;
                }
                take();
            }
            const size_t s = block + 2 * size_t(std::countr_zero(starts));
            starts &= starts - 1;
            copy_until(s);
            while (ends == 0) {  // the run goes on past the block
                block += kBlockBytes;
                if (block == limit) {
                    pos = s;
                    goto tail;
                }
                const Mask same = Ops::same_as_next(source + block);
                if (same != kAllCells) note(same, Ops::marker_chars(source + block));
            }
            const size_t e = block + 2 * size_t(std::countr_zero(ends));
            ends &= ends - 1;
            const size_t n = (e - s) / 2 + 1;
            out = n <= kMaxRunCount ? put_run(out, n, source + s) : put_stretch(out, source + s, n);
            pos = e + 2;
        }
    }
tail:
    // The last cells, stretch by stretch.
    for (size_t at = std::max(limit, pos + 2); at < end; at += 2)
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
