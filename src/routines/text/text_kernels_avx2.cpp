// The AVX2 kernels under COUNTSTR and PARSESTR, built for that target function by function,
// run only when kernel_level() found AVX2.
#include <algorithm>
#include <cstring>

#include "kernels/kernel_level.h"
#include "text/scan_token.h"  // here, so that its inline functions are not built for AVX2
#include "text/text_kernels.h"

#if XBN_X86_KERNELS
#include <immintrin.h>

XBN_AVX2_BEGIN

#include "text/count_walk.h"
#include "text/token_walk.h"

namespace xbn::text_kernels {

namespace {

__m256i load32(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
uint32_t bits(__m256i v) {
    return uint32_t(_mm256_movemask_epi8(v));
}

}  // namespace

namespace {

// Two blocks a test by the first and last bytes and the NUL, with two loads a block: where
// candidates are few, fewer operations go further than the middle byte's rarer candidates. A
// position passes unless its bytes are the two, or it is a NUL: the smaller of the byte and the
// two differences ORed is 0 just then.
struct Avx2 {
    static constexpr size_t kQuiet = 64;
    __m256i first, mid, last;
    size_t mid_at, last_at;
    explicit Avx2(const Filter& f)
        : first(_mm256_set1_epi8(char(f.first))),
          mid(_mm256_set1_epi8(char(f.mid))),
          last(_mm256_set1_epi8(char(f.last))),
          mid_at(f.mid_at),
          last_at(f.last_at) {}
    __m256i ends(const unsigned char* p) const {
        const __m256i a = load32(p);
        const __m256i d = _mm256_or_si256(_mm256_xor_si256(a, first),
                                          _mm256_xor_si256(load32(p + last_at), last));
        return _mm256_min_epu8(a, d);
    }
    bool quiet(const unsigned char* p) const {
        return bits(_mm256_cmpeq_epi8(_mm256_min_epu8(ends(p), ends(p + 32)),
                                      _mm256_setzero_si256())) == 0;
    }
    void masks(const unsigned char* p, uint32_t& cand, uint32_t& nul) const {
        const __m256i a = load32(p);
        nul = bits(_mm256_cmpeq_epi8(a, _mm256_setzero_si256()));
        cand = bits(_mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, first),
                                                      _mm256_cmpeq_epi8(load32(p + mid_at), mid)),
                                     _mm256_cmpeq_epi8(load32(p + last_at), last)));
    }
};

}  // namespace

XBN_COUNT_ENTRY(Avx2, avx2)

// Four blocks a step, then the last bytes by the C library.
void copy_bytes_avx2(unsigned char* target, const unsigned char* source, size_t n) {
    size_t at = 0;
    for (; n - at >= 128; at += 128) {
        const __m256i a = load32(source + at), b = load32(source + at + 32);
        const __m256i c = load32(source + at + 64), d = load32(source + at + 96);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + at), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + at + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + at + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + at + 96), d);
    }
    std::memcpy(target + at, source + at, n - at);
}

// Four blocks a step while none holds a NUL, then a block at a time up to the NUL.
size_t count_byte_avx2(const unsigned char* y, size_t size, unsigned char c) {
    const __m256i byte = _mm256_set1_epi8(char(c)), zero = _mm256_setzero_si256();
    size_t count = 0, at = 0;
    auto hits = [&](__m256i v) { return size_t(_mm_popcnt_u32(bits(_mm256_cmpeq_epi8(v, byte)))); };
    for (; size - at >= 128; at += 128) {
        const __m256i a = load32(y + at), b = load32(y + at + 32);
        const __m256i d = load32(y + at + 64), e = load32(y + at + 96);
        const __m256i low = _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(d, e));
        if (bits(_mm256_cmpeq_epi8(low, zero))) break;
        count += hits(a) + hits(b) + hits(d) + hits(e);
    }
    for (; size - at >= 32; at += 32) {
        const __m256i a = load32(y + at);
        const uint32_t eq = bits(_mm256_cmpeq_epi8(a, byte)),
                       nul = bits(_mm256_cmpeq_epi8(a, zero));
        if (nul) return count + size_t(_mm_popcnt_u32(eq & ((nul & (0u - nul)) - 1)));
        count += size_t(_mm_popcnt_u32(eq));
    }
    for (; at < size && y[at]; ++at) count += y[at] == c;
    return count;
}

namespace {

unsigned popcount_bits(uint32_t m) {
    return unsigned(_mm_popcnt_u32(m));
}

// Any set, by two table look-ups on the low nibble (one row for each half of the high nibbles)
// and the bit of the high nibble within its row.
void delimiter_masks(const unsigned char* text, size_t blocks, const DelimiterSet& set,
                     uint32_t* masks) {
    const __m256i row0 = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(set.low_nibble_rows[0])));
    const __m256i row1 = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(set.low_nibble_rows[1])));
    const __m256i low_bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0,
                                              1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i high_bits =
        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0,
                         0, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i nibble = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
    for (size_t b = 0; b < blocks; ++b, text += 32) {
        const __m256i v = load32(text);
        const __m256i low = _mm256_and_si256(v, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        const __m256i hit = _mm256_or_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(row0, low), _mm256_shuffle_epi8(low_bits, high)),
            _mm256_and_si256(_mm256_shuffle_epi8(row1, low), _mm256_shuffle_epi8(high_bits, high)));
        masks[b] = ~bits(_mm256_cmpeq_epi8(hit, zero));
    }
}

}  // namespace

size_t token_start_avx2(const unsigned char* text, size_t length, const DelimiterSet& set,
                        size_t n) {
    return token_start<delimiter_masks, popcount_bits>(text, length, set, n);
}

}  // namespace xbn::text_kernels

XBN_AVX2_END

#endif
