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
    static uint32_t even_markers(const Byte* p) {
        const Lanes ff = _mm256_set1_epi8(char(kRunMarker));
        return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load_lanes(p), ff))) & 0x55555555u;
    }
    static uint64_t even_markers64(const Byte* p) {
        return uint64_t(even_markers(p)) | uint64_t(even_markers(p + 32)) << 32;
    }
    // The count bytes of the run elements at the bits of runs: the bits spread to bytes, moved
    // up one byte in their cells, the bytes they pick summed in four 64-bit lanes.
    static Lanes count_sums(const Byte* p, uint32_t runs) {
        const Lanes spread =
            _mm256_shuffle_epi8(_mm256_set1_epi32(int(runs)),
                                _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        const Lanes bit = _mm256_set1_epi64x(int64_t(0x8040201008040201));
        const Lanes starts = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
        const Lanes pick = _mm256_slli_epi16(starts, 8);
        return _mm256_sad_epu8(_mm256_and_si256(load_lanes(p), pick), _mm256_setzero_si256());
    }
    static size_t lane_sum(Lanes sums) {
        const __m128i half =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        return size_t(_mm_cvtsi128_si64(half)) + size_t(_mm_extract_epi64(half, 1));
    }
    static size_t run_counts(const Byte* p, uint32_t runs) { return lane_sum(count_sums(p, runs)); }
    static size_t run_counts64(const Byte* p, uint64_t runs) {
        return lane_sum(_mm256_add_epi64(count_sums(p, uint32_t(runs)),
                                         count_sums(p + 32, uint32_t(runs >> 32))));
    }
    static unsigned bit_count(uint32_t m) { return unsigned(_mm_popcnt_u32(m)); }
    static void copy32(Byte* out, const Byte* p) { store_lanes(out, load_lanes(p)); }
    static void fill32(Byte* out, const Byte* cell) {
        store_lanes(out, _mm256_set1_epi16(int16_t(load_cell(cell))));
    }
    // The four windows at p copied to out (128 bytes), and whether their even bytes hold no run
    // marker.
    static bool copy_plain_span(Byte* out, const Byte* p) {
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
};

}  // namespace

XBN_UNPACK_ENTRIES(Avx2, avx2)

}  // namespace xbn::unpack_kernels

XBN_AVX2_END

#endif
