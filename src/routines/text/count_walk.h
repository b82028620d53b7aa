// The occurrence count behind COUNTSTR over the block tests of a kernel level (Ops). Each kernel
// translation unit includes this after its target is set and instantiates the walk with its own
// Ops, so everything here has internal linkage: no two levels share a compiled copy.
//
// An Ops, made once from the filter f, gives for the start positions from p on:
//   kQuiet               the positions quiet tests at once, a multiple of 32
//   quiet(p)             no candidate and no NUL among the kQuiet positions (reads p[0, kQuiet
//                        + f.last_at)); the test may leave out the middle byte
//   masks(p, cand, nul)  for 32 positions, bit i: a candidate by all three bytes of the filter;
//                        byte i a NUL
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_level.h"
#include "text/string_ops.h"
#include "text/text_kernels.h"

namespace xbn::text_kernels {

namespace {

using Byte = unsigned char;

template <class T>
T load_word(const Byte* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether a[0, m) equals b[0, m): two overlapping words at each end, the rest by memcmp.
bool same_bytes(const Byte* a, const Byte* b, size_t m) {
    if (m >= 8) {
        if (load_word<uint64_t>(a) != load_word<uint64_t>(b) ||
            load_word<uint64_t>(a + m - 8) != load_word<uint64_t>(b + m - 8))
            return false;
        return m <= 16 || std::memcmp(a + 8, b + 8, m - 16) == 0;
    }
    if (m >= 4)
        return load_word<uint32_t>(a) == load_word<uint32_t>(b) &&
               load_word<uint32_t>(a + m - 4) == load_word<uint32_t>(b + m - 4);
    if (m >= 2)
        return load_word<uint16_t>(a) == load_word<uint16_t>(b) &&
               load_word<uint16_t>(a + m - 2) == load_word<uint16_t>(b + m - 2);
    return a[0] == b[0];
}

// The count from start position pos on by two-way matching, linear in the worst case.
size_t count_two_way(const Byte* y, size_t pos, size_t length, const Byte* x, size_t m,
                     size_t advance) {
    const SubstringSearch search(x, m);
    size_t count = 0;
    for (;;) {
        const ptrdiff_t k = search.find(y + pos, length - pos);
        if (k < 0) break;
        ++count;
        if (advance > length - pos - size_t(k)) break;  // the advance passes the text's end
        pos += size_t(k) + advance;
    }
    return count;
}

// The portable masks of up to 32 start positions from at.
void position_masks(const Byte* y, size_t at, size_t positions, const Filter& f, uint32_t& cand,
                    uint32_t& nul) {
    cand = nul = 0;
    for (size_t i = 0; i < positions; ++i) {
        const Byte* p = y + at + i;
        cand |= uint32_t(p[0] == f.first && p[f.mid_at] == f.mid && p[f.last_at] == f.last) << i;
        nul |= uint32_t(p[0] == 0) << i;
    }
}

// count_occurrences for a text of at least 64 bytes: start positions ruled out kQuiet at a time,
// and where that fails 32 at a time by the filter's three bytes, each candidate compared in
// place.
template <class Ops>
size_t count_walk(const Byte* y, size_t size, const Byte* x, size_t m, size_t advance) {
    // The first byte and the last, and one between: the middle, or past 32 bytes byte 16, whose
    // load shares the first one's lines.
    const size_t mid_at = std::min<size_t>(m / 2, 16);
    const Filter f{x[0], x[mid_at], x[m - 1], mid_at, m - 1};
    const size_t last_start = size - m;
    // Bytes compared in vain: past a bound linear in the text, two-way takes the rest.
    size_t wasted = 0;
    size_t count = 0, at = 0;  // at: the first start position not yet ruled out
    // Positions before tested_to go 32 at a time: those of a failed quiet test, and more after
    // each failure that follows right on another, where candidates are thick.
    constexpr size_t kQuiet = Ops::kQuiet;
    size_t tested_to = 0, thick = kQuiet;
    const Ops ops(f);
    while (at <= last_start) {
        if (at >= tested_to) {
            const size_t from = at;
            while (at <= last_start && last_start - at >= kQuiet - 1 && ops.quiet(y + at))
                at += kQuiet;
            thick = at == from ? std::min<size_t>(2 * thick, 4096) : kQuiet;
            tested_to = at + thick;
            if (at > last_start) break;
        }
        uint32_t cand, nul;
        const size_t b = at;
        if (last_start - b >= 31)
            ops.masks(y + b, cand, nul);
        else
            position_masks(y, b, last_start - b + 1, f, cand, nul);
        if (nul) cand &= (nul & (0u - nul)) - 1;  // nothing starts at or after the NUL
        if (m == 1 && advance == 1) {             // one byte: every candidate is an occurrence
            count += size_t(std::popcount(cand));
            if (nul) return count;
            at = b + 32;
            continue;
        }
        while (cand) {
            const size_t j = b + size_t(std::countr_zero(cand));
            cand &= cand - 1;
            if (!same_bytes(y + j, x, m)) {
                wasted += m > 16 ? m : 4;
                if (wasted > 8 * j + 4096)
                    return count + count_two_way(y, j + 1, length_to_nul(y, size), x, m, advance);
                continue;
            }
            ++count;
            if (advance > size - j) return count;  // only with an advance past the needle
            at = j + advance;
            if (at - b >= 32) break;
            cand &= ~((1u << (at - b)) - 1);  // overlapping the occurrence: not counted
        }
        if (nul) return count;
        at = std::max(at, b + 32);
    }
    return count;
}

}  // namespace

}  // namespace xbn::text_kernels

// The count entry of a kernel level, over its Ops.
#define XBN_COUNT_ENTRY(Ops, level)                                                             \
    size_t count_##level(const Byte* y, size_t size, const Byte* x, size_t m, size_t advance) { \
        return count_walk<Ops>(y, size, x, m, advance);                                         \
    }
