// The AVX2 window tests of screen unpacking, on 32 bytes a vector, built for that target and run
// only when kernel_level() found AVX2.
#include <bit>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_level.h"
#include "screen/screen_pack.h"

#if XBN_X86_KERNELS
#include <immintrin.h>

XBN_AVX2_BEGIN

#include "screen/unpack_walks.h"

namespace xbn::unpack_kernels {

namespace {

using Lanes = __m256i;
Lanes load_lanes(const Byte* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Lanes*>(p));
}
void store_lanes(Byte* p, Lanes v) {
    _mm256_storeu_si256(reinterpret_cast<Lanes*>(p), v);
}

struct Avx2 {
    static uint64_t even_markers64(const Byte* p) {
        const Lanes ff = _mm256_set1_epi8(char(kRunMarker));
        const uint32_t low = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load_lanes(p), ff)));
        const uint32_t high =
            uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load_lanes(p + 32), ff)));
        return (uint64_t(low) | uint64_t(high) << 32) & 0x5555555555555555u;
    }
    // The count bytes of the run elements at the bits of runs (64 bytes): the bits spread to
    // bytes, moved up one byte in their cells, the bytes they pick summed in four 64-bit lanes.
    using Sums = Lanes;
    static Sums no_sums() { return _mm256_setzero_si256(); }
    static Sums add_counts(Sums sums, const Byte* p, uint64_t runs) {
        const Lanes all = _mm256_set1_epi64x(int64_t(runs));
        const Lanes bit = _mm256_set1_epi64x(int64_t(0x8040201008040201));
        const auto pick = [&](Lanes index, const Byte* q) {
            const Lanes spread = _mm256_shuffle_epi8(all, index);
            const Lanes starts = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
            return _mm256_and_si256(load_lanes(q), _mm256_slli_epi16(starts, 8));
        };
        const Lanes low = pick(_mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3),
                               p);
        const Lanes high = pick(_mm256_setr_epi8(4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6,
                                                 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7),
                                p + 32);
        // The counts picked sit at odd bytes: the second half's moved to the even bytes, one sum.
        const Lanes both = _mm256_or_si256(low, _mm256_srli_epi16(high, 8));
        return _mm256_add_epi64(sums, _mm256_sad_epu8(both, _mm256_setzero_si256()));
    }
    static size_t total(Sums sums) {
        const __m128i half =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        return size_t(_mm_cvtsi128_si64(half)) + size_t(_mm_extract_epi64(half, 1));
    }
    static void copy64(Byte* out, const Byte* p) {
        const Lanes a = load_lanes(p), b = load_lanes(p + 32);
        store_lanes(out, a);
        store_lanes(out + 32, b);
    }
    static bool copy_plain128(Byte* out, const Byte* p) {
        const Lanes a = load_lanes(p), b = load_lanes(p + 32), c = load_lanes(p + 64),
                    d = load_lanes(p + 96);
        store_lanes(out, a);
        store_lanes(out + 32, b);
        store_lanes(out + 64, c);
        store_lanes(out + 96, d);
        const Lanes ff = _mm256_set1_epi8(char(kRunMarker));
        const Lanes any =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, ff), _mm256_cmpeq_epi8(b, ff)),
                            _mm256_or_si256(_mm256_cmpeq_epi8(c, ff), _mm256_cmpeq_epi8(d, ff)));
        return (uint32_t(_mm256_movemask_epi8(any)) & 0x55555555u) == 0;
    }
    static Lanes pattern(const Byte* cell) { return _mm256_set1_epi16(int16_t(load_cell(cell))); }
    static void put32(Byte* out, Lanes v) { store_lanes(out, v); }
};

}  // namespace

XBN_UNPACK_ENTRIES(Avx2, avx2)

}  // namespace xbn::unpack_kernels

XBN_AVX2_END

#endif
