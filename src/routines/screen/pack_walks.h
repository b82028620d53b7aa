// The screen packing walks over the block tests of a kernel level (Ops). Each kernel translation
// unit includes this after its target is set and instantiates the walks with its own Ops, so
// everything here has internal linkage: no two levels share a compiled copy. The unpacking walks
// are in unpack_walks.h.
//
// Ops gives, for blocks of Ops::kBlock cells (16 or 32) with a mask bit i for cell i:
//   same_as_next(p)     the cells equal to the cell after them (reads one cell more)
//   marker_chars(p)     the cells whose character is the run marker
//   count_markers(p, n) the cells with the marker character in n bytes, n a multiple of 32
//   copy_block(out, p)  kBlock cells
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "screen/screen_pack.h"

namespace xbn::pack_kernels {

namespace {

using Byte = unsigned char;

constexpr size_t kRunBytes = 4;  // bytes of a run element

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

// A stretch of n equal cells (1 to 255) as its element, stored as 4 bytes whatever its length:
// where it is a cell element, the 2 bytes past it are written over by what follows.
Byte* put_short_stretch(Byte* out, const Byte* cell, size_t n) {
    const uint32_t c = load_cell(cell);
    const bool run = n >= 2 || cell[0] == kRunMarker;
    const uint32_t element = run ? kRunMarker | uint32_t(n) << 8 | c << 16 : c;
    std::memcpy(out, &element, sizeof element);
    return out + (run ? kRunBytes : 2);
}

// Each stretch of equal cells goes out when the cell after it (the next stretch's head) is
// found: block by block, the heads from the mask of the cells equal to the next, so that the
// walk within a block is a loop over the heads alone, where each stretch of plain cells (cells
// alone, none with the marker) goes out as one store.
template <class Ops>
size_t pack(const Byte* source, Byte* target, size_t length) {
    constexpr unsigned kBlock = Ops::kBlock;
    constexpr size_t kBlockBytes = 2 * kBlock;
    constexpr uint32_t kAllCells = uint32_t(~uint64_t(0) >> (64 - kBlock));
    constexpr bool kLittle = std::endian::native == std::endian::little;
    const size_t end = length & ~size_t(1);
    if (end == 0) return 0;
    Byte* out = target;
    size_t pending = 0;  // the head of the stretch not yet written
    // Whether the cell before the block equals its first (the first cell is a head: pending).
    uint32_t carry = 1;
    auto put = [&](size_t next) {  // the pending stretch ends before next
        const size_t n = (next - pending) / 2;
        if (n == 0) return;
        out = kLittle && n <= kMaxRunCount ? put_short_stretch(out, source + pending, n)
                                           : put_stretch(out, source + pending, n);
        pending = next;
    };
    // Every store stays inside the bound: a stretch stored as 4 bytes is followed by at least
    // one more element, and a plain stretch's store (kBlockBytes at out, out no more than 2
    // bytes a marker cell ahead of the image) ends inside the image's bound while two blocks
    // are left.
    size_t block = 0;
    for (; end - block >= 2 * kBlockBytes; block += kBlockBytes) {
        const uint32_t same = Ops::same_as_next(source + block);
        uint32_t heads = ~(same << 1 | carry) & kAllCells;
        carry = same >> (kBlock - 1);
        if (heads == 0) continue;  // the pending stretch goes on through the block
        const uint32_t markers = Ops::marker_chars(source + block);
        const uint32_t lone = heads & ~same;          // stretches of one cell
        if (lone == kAllCells && pending == block) {  // the block's cells, each alone
            if (markers == 0) {
                Ops::copy_block(out, source + block);
                out += kBlockBytes;
                pending += kBlockBytes;
                continue;
            }
            // A marker cell as a run of 1, where the kernel level widens the block so at once.
            if constexpr (requires { Ops::lone_cells(out, source, markers); }) {
                out = Ops::lone_cells(out, source + block, markers);
                pending += kBlockBytes;
                continue;
            }
        }
        const uint32_t plain = lone & ~markers;
        while (heads != 0) {
            const unsigned h = unsigned(std::countr_zero(heads));
            put(block + 2 * h);
            if (!(plain >> h & 1)) {
                heads &= heads - 1;
                continue;
            }
            const unsigned cells = unsigned(std::countr_one(plain >> h));
            Ops::copy_block(out, source + block + 2 * h);
            out += 2 * cells;
            pending = block + 2 * (h + cells);  // a head: taken off the mask
            heads &= uint32_t(~((uint64_t(2) << (h + cells)) - 1));
        }
    }
    for (size_t at = block; at < end; at += 2)
        if (at > pending && load_cell(source + at) != load_cell(source + at - 2)) put(at);
    // The last stretch, with no store past it.
    out = put_stretch(out, source + pending, (end - pending) / 2);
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
