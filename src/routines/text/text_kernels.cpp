// The kernels under COUNTSTR and PARSESTR: a search that filters start positions 32 at a time
// by three bytes of the needle, the text's NUL found in the same pass, with two-way matching
// taking over where the filter lets too much through; a token count from delimiter masks.
// Portable and SSE2 here, AVX2 in text_kernels_avx2.cpp; kernel_level() picks.
#include "text/text_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernels/kernel_level.h"
#include "text/string_ops.h"
#include "text/token_walk.h"

#if XBN_X86_KERNELS
#include <emmintrin.h>
#endif

namespace xbn {

namespace text_kernels {

namespace {

using Byte = unsigned char;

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

size_t scan_blocks_portable(const Byte* y, size_t at, size_t stop, const Filter& f, uint32_t& cand,
                            uint32_t& nul) {
    for (; at <= stop; at += 32) {
        position_masks(y, at, 32, f, cand, nul);
        if (cand | nul) break;
    }
    return at;
}

void delimiter_masks_portable(const Byte* text, size_t blocks, const DelimiterSet& set,
                              uint32_t* masks) {
    for (size_t b = 0; b < blocks; ++b, text += 32) {
        uint32_t m = 0;
        for (unsigned i = 0; i < 32; ++i) m |= uint32_t(set.member[text[i]]) << i;
        masks[b] = m;
    }
}

#if XBN_X86_KERNELS
__m128i load16(const Byte* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
uint32_t bits(__m128i low, __m128i high) {
    return uint32_t(_mm_movemask_epi8(low)) | uint32_t(_mm_movemask_epi8(high)) << 16;
}

size_t scan_blocks_sse2(const Byte* y, size_t at, size_t stop, const Filter& f, uint32_t& cand,
                        uint32_t& nul) {
    const __m128i first = _mm_set1_epi8(char(f.first)), mid = _mm_set1_epi8(char(f.mid));
    const __m128i last = _mm_set1_epi8(char(f.last)), zero = _mm_setzero_si128();
    for (; at <= stop; at += 32) {
        const Byte* p = y + at;
        const __m128i a = load16(p), b = load16(p + 16);
        const __m128i ca = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(load16(p + f.mid_at), mid)),
            _mm_cmpeq_epi8(load16(p + f.last_at), last));
        const __m128i cb = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(b, first), _mm_cmpeq_epi8(load16(p + f.mid_at + 16), mid)),
            _mm_cmpeq_epi8(load16(p + f.last_at + 16), last));
        const __m128i na = _mm_cmpeq_epi8(a, zero), nb = _mm_cmpeq_epi8(b, zero);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ca, cb), _mm_or_si128(na, nb)))) {
            cand = bits(ca, cb);
            nul = bits(na, nb);
            break;
        }
    }
    return at;
}

// Sets of a few bytes, one comparison per byte; larger sets take the portable table.
constexpr unsigned kSse2SetBytes = 4;

void delimiter_masks_sse2(const Byte* text, size_t blocks, const DelimiterSet& set,
                          uint32_t* masks) {
    if (set.count > kSse2SetBytes) return delimiter_masks_portable(text, blocks, set, masks);
    __m128i members[kSse2SetBytes];
    for (unsigned k = 0; k < kSse2SetBytes; ++k)
        members[k] = _mm_set1_epi8(char(set.bytes[k < set.count ? k : 0]));
    for (size_t b = 0; b < blocks; ++b, text += 32) {
        const __m128i lo = load16(text), hi = load16(text + 16);
        __m128i ml = _mm_setzero_si128(), mh = ml;
        for (unsigned k = 0; k < kSse2SetBytes; ++k) {
            ml = _mm_or_si128(ml, _mm_cmpeq_epi8(lo, members[k]));
            mh = _mm_or_si128(mh, _mm_cmpeq_epi8(hi, members[k]));
        }
        masks[b] = bits(ml, mh);
    }
}
#endif

ScanBlocks scan_blocks() {
    switch (kernel_level()) {
#if XBN_X86_KERNELS
        case KernelLevel::avx2:
            return scan_blocks_avx2;
        case KernelLevel::sse2:
            return scan_blocks_sse2;
#endif
        default:
            return scan_blocks_portable;
    }
}

size_t token_start_portable(const Byte* text, size_t length, const DelimiterSet& set, size_t n) {
    return token_start<delimiter_masks_portable, count_bits>(text, length, set, n);
}
#if XBN_X86_KERNELS
size_t token_start_sse2(const Byte* text, size_t length, const DelimiterSet& set, size_t n) {
    return token_start<delimiter_masks_sse2, count_bits>(text, length, set, n);
}
#endif

}  // namespace

TokenStart token_start_walk() {
    switch (kernel_level()) {
#if XBN_X86_KERNELS
        case KernelLevel::avx2:
            return token_start_avx2;
        case KernelLevel::sse2:
            return token_start_sse2;
#endif
        default:
            return token_start_portable;
    }
}

}  // namespace text_kernels

namespace {

using Byte = unsigned char;
using text_kernels::Filter;

template <class T>
T load(const Byte* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether a[0, m) equals b[0, m): two overlapping words at each end, the rest by memcmp.
bool same_bytes(const Byte* a, const Byte* b, size_t m) {
    if (m >= 8) {
        if (load<uint64_t>(a) != load<uint64_t>(b) ||
            load<uint64_t>(a + m - 8) != load<uint64_t>(b + m - 8))
            return false;
        return m <= 16 || std::memcmp(a + 8, b + 8, m - 16) == 0;
    }
    if (m >= 4)
        return load<uint32_t>(a) == load<uint32_t>(b) &&
               load<uint32_t>(a + m - 4) == load<uint32_t>(b + m - 4);
    if (m >= 2)
        return load<uint16_t>(a) == load<uint16_t>(b) &&
               load<uint16_t>(a + m - 2) == load<uint16_t>(b + m - 2);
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

}  // namespace

size_t count_occurrences(const Byte* y, size_t size, const Byte* x, size_t m, size_t advance) {
    // An advance longer than the needle can pass the text's NUL: know where it is first.
    if (advance > m) size = length_to_nul(y, size);
    if (m == 0 || size < m) return 0;
    if (size < 64) {  // a short text: byte by byte, without the set-up of the filter
        size_t count = 0;
        for (size_t j = 0; j <= size - m && y[j];) {
            if (y[j] != x[0] || !same_bytes(y + j, x, m)) {
                ++j;
                continue;
            }
            ++count;
            if (advance > size - j) break;
            j += advance;
        }
        return count;
    }
#if XBN_X86_KERNELS
    if (m == 1 && advance == 1 && kernel_level() == KernelLevel::avx2)
        return text_kernels::count_byte_avx2(y, size, x[0]);
#endif
    // The first byte and the last, and one in the middle; past 32 bytes the byte 32 on stands for
    // the last in the first test, as the vector scan loads it with the next block anyway.
    const Filter f = m > 32 ? Filter{x[0], x[m - 1], x[32], m - 1, 32}
                            : Filter{x[0], x[m / 2], x[m - 1], m / 2, m - 1};
    const text_kernels::ScanBlocks scan = text_kernels::scan_blocks();
    const size_t last_start = size - m;
    const bool blocks = last_start >= 31;
    const size_t stop = blocks ? last_start - 31 : 0;  // the last block's start
    // Bytes compared in vain: past a bound linear in the text, two-way takes the rest.
    size_t wasted = 0;
    size_t count = 0, at = 0;  // at: the first start position not yet ruled out
    while (at <= last_start) {
        uint32_t cand, nul;
        size_t b = at;
        if (blocks && at <= stop) {
            b = scan(y, at, stop, f, cand, nul);
            if (b > stop) {
                at = b;
                continue;
            }
        } else {
            text_kernels::position_masks(y, b, std::min<size_t>(32, last_start - b + 1), f, cand,
                                         nul);
        }
        if (nul) cand &= (nul & (0u - nul)) - 1;  // nothing starts at or after the NUL
        if (m == 1 && advance == 1) {             // one byte: every candidate is an occurrence
            count += count_bits(cand);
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

void copy_bytes(Byte* target, const Byte* source, size_t n) {
#if XBN_X86_KERNELS
    if (kernel_level() == KernelLevel::avx2)
        return text_kernels::copy_bytes_avx2(target, source, n);
#endif
    std::memcpy(target, source, n);
}

size_t nth_token_start(const Byte* text, size_t length, const Byte* set_bytes, size_t n) {
    text_kernels::DelimiterSet set{};
    for (const Byte* p = set_bytes; *p; ++p) {
        if (set.member[*p]) continue;
        set.member[*p] = true;
        set.bytes[set.count++] = *p;
        set.low_nibble_rows[*p >> 7][*p & 15] |= Byte(1u << (*p >> 4 & 7));
    }
    return text_kernels::token_start_walk()(text, length, set, n);
}

}  // namespace xbn
