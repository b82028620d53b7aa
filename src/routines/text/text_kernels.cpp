// The kernels under COUNTSTR and PARSESTR: a search that filters start positions 32 at a time
// by three bytes of the needle, the text's NUL found in the same pass, with two-way matching
// taking over where the filter lets too much through; a token count from delimiter masks.
// Portable and SSE2 here, AVX2 in text_kernels_avx2.cpp; one table a level, picked by the
// level in use.
#include "text/text_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernels/kernel_level.h"
#include "text/count_walk.h"
#include "text/string_ops.h"
#include "text/token_walk.h"

#if XBN_X86_KERNELS
#include <emmintrin.h>
#endif

namespace xbn {

namespace text_kernels {

namespace {

using Byte = unsigned char;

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

// A position passes unless its bytes are the filter's three, or it is a NUL: the smaller of the
// byte and the three differences ORed is 0 just then.
struct Sse2 {
    static constexpr size_t kQuiet = 128;
    __m128i first, mid, last;
    size_t mid_at, last_at;
    explicit Sse2(const Filter& f)
        : first(_mm_set1_epi8(char(f.first))),
          mid(_mm_set1_epi8(char(f.mid))),
          last(_mm_set1_epi8(char(f.last))),
          mid_at(f.mid_at),
          last_at(f.last_at) {}
    __m128i ends(const Byte* p) const {
        const __m128i a = load16(p);
        const __m128i diff =
            _mm_or_si128(_mm_xor_si128(a, first), _mm_xor_si128(load16(p + mid_at), mid));
        return _mm_min_epu8(a, _mm_or_si128(diff, _mm_xor_si128(load16(p + last_at), last)));
    }
    bool quiet(const Byte* p) const {
        __m128i low = _mm_min_epu8(_mm_min_epu8(ends(p), ends(p + 16)),
                                   _mm_min_epu8(ends(p + 32), ends(p + 48)));
        low = _mm_min_epu8(low, _mm_min_epu8(_mm_min_epu8(ends(p + 64), ends(p + 80)),
                                             _mm_min_epu8(ends(p + 96), ends(p + 112))));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(low, _mm_setzero_si128())) == 0;
    }
    __m128i candidates(const Byte* p) const {
        return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load16(p), first),
                                           _mm_cmpeq_epi8(load16(p + mid_at), mid)),
                             _mm_cmpeq_epi8(load16(p + last_at), last));
    }
    void masks(const Byte* p, uint32_t& cand, uint32_t& nul) const {
        const __m128i zero = _mm_setzero_si128();
        cand = bits(candidates(p), candidates(p + 16));
        nul = bits(_mm_cmpeq_epi8(load16(p), zero), _mm_cmpeq_epi8(load16(p + 16), zero));
    }
};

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

// The needle's byte pairs, hashed, for a search that skips: for each hash, how far the window
// may move on when its last two bytes have it (the least over the pairs with that hash).
struct PairShifts {
    static constexpr unsigned kSize = 1024;
    static unsigned hash(Byte a, Byte b) { return (unsigned(a) << 5 ^ b) & (kSize - 1); }
    uint32_t shift[kSize];
    uint32_t after_last;  // the move on past a window whose last pair is the needle's own
    PairShifts(const Byte* x, size_t m) {
        const uint32_t most = uint32_t(std::min<size_t>(m - 1, UINT32_MAX));
        std::fill(shift, shift + kSize, most);
        for (size_t i = 0; i + 2 < m; ++i) shift[hash(x[i], x[i + 1])] = uint32_t(m - 2 - i);
        const unsigned last = hash(x[m - 2], x[m - 1]);
        after_last = shift[last];
        shift[last] = 0;
    }
};

// The count at the portable level, the text ending at its NUL. A needle of 16 bytes or more: the
// window moves on by the shift of its last two bytes' pair until it has the needle's own, then
// is compared in place (each move waits on the one before: for shorter needles, whose moves are
// short, the C library's byte search is faster). A shorter one: that search finds each place its
// first byte stands. Past a bound linear in the text of bytes compared in vain, two-way takes
// the rest.
size_t count_portable(const Byte* y, size_t size, const Byte* x, size_t m, size_t advance) {
    size = length_to_nul(y, size);
    if (size < m) return 0;
    const size_t last_start = size - m;
    size_t count = 0, wasted = 0;
    if (m >= 16) {
        const PairShifts pairs(x, m);
        for (size_t j = 0; j <= last_start;) {
            const uint32_t s = pairs.shift[PairShifts::hash(y[j + m - 2], y[j + m - 1])];
            if (s != 0) {
                j += s;
                continue;
            }
            if (!same_bytes(y + j, x, m)) {
                wasted += m > 16 ? m : 4;
                if (wasted > 8 * j + 4096)
                    return count + count_two_way(y, j + 1, size, x, m, advance);
                j += pairs.after_last;
                continue;
            }
            ++count;
            if (advance > size - j) break;
            j += advance;
        }
        return count;
    }
    for (size_t j = 0; j <= last_start;) {
        const void* hit = std::memchr(y + j, x[0], last_start - j + 1);
        if (hit == nullptr) break;
        j = size_t(static_cast<const Byte*>(hit) - y);
        if (!same_bytes(y + j, x, m)) {
            wasted += 4;  // a needle under 16 bytes
            if (wasted > 8 * j + 4096) return count + count_two_way(y, j + 1, size, x, m, advance);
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
XBN_COUNT_ENTRY(Sse2, sse2)
#endif

size_t token_start_portable(const Byte* text, size_t length, const DelimiterSet& set, size_t n) {
    return token_start<delimiter_masks_portable, count_bits>(text, length, set, n);
}
#if XBN_X86_KERNELS
size_t token_start_sse2(const Byte* text, size_t length, const DelimiterSet& set, size_t n) {
    return token_start<delimiter_masks_sse2, count_bits>(text, length, set, n);
}
#endif

void copy_portable(Byte* target, const Byte* source, size_t n) {
    std::memcpy(target, source, n);
}
#if XBN_X86_KERNELS
// One byte counted alone, past the walk's filter.
size_t count_avx2_entry(const Byte* y, size_t size, const Byte* x, size_t m, size_t advance) {
    if (m == 1 && advance == 1) return count_byte_avx2(y, size, x[0]);
    return count_avx2(y, size, x, m, advance);
}
#endif

// SSE2 copies as the portable level does: the C library's copy is as fast.
struct TextOps {
    CountWalk count;
    TokenStart token_start;
    void (*copy)(Byte* target, const Byte* source, size_t n);
};
constexpr TextOps kTextOps[] =
    XBN_KERNEL_LEVELS((TextOps{count_portable, token_start_portable, copy_portable}),
                      (TextOps{count_sse2, token_start_sse2, copy_portable}),
                      (TextOps{count_avx2_entry, token_start_avx2, copy_bytes_avx2}));

}  // namespace

}  // namespace text_kernels

using Byte = unsigned char;

size_t count_occurrences(const Byte* y, size_t size, const Byte* x, size_t m, size_t advance) {
    // An advance longer than the needle can pass the text's NUL: know where it is first.
    if (advance > m) size = length_to_nul(y, size);
    if (m == 0 || size < m) return 0;
    if (size < 64) {  // a short text: byte by byte, without the set-up of the filter
        size_t count = 0;
        for (size_t j = 0; j <= size - m && y[j];) {
            if (y[j] != x[0] || !text_kernels::same_bytes(y + j, x, m)) {
                ++j;
                continue;
            }
            ++count;
            if (advance > size - j) break;
            j += advance;
        }
        return count;
    }
    return kernels_in_use(text_kernels::kTextOps).count(y, size, x, m, advance);
}

void copy_bytes(Byte* target, const Byte* source, size_t n) {
    kernels_in_use(text_kernels::kTextOps).copy(target, source, n);
}

size_t nth_token_start(const Byte* text, size_t length, const Byte* set_bytes, size_t n) {
    text_kernels::DelimiterSet set{};
    for (const Byte* p = set_bytes; *p; ++p) {
        if (set.member[*p]) continue;
        set.member[*p] = true;
        set.bytes[set.count++] = *p;
        set.low_nibble_rows[*p >> 7][*p & 15] |= Byte(1u << (*p >> 4 & 7));
    }
    return kernels_in_use(text_kernels::kTextOps).token_start(text, length, set, n);
}

}  // namespace xbn
