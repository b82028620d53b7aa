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
    // A lane is all ones where its first byte is the marker (the second byte's bits set first);
    // the lanes packed to bytes, which the pack leaves in the order 0-7, 16-23, 8-15, 24-31 of
    // the 64-bit quarters, put back in order.
    static uint32_t marker_lanes(const Byte* p) {
        const Lanes high = _mm256_set1_epi16(int16_t(0xFF00)), ones = _mm256_set1_epi16(-1);
        const Lanes low_lanes = _mm256_cmpeq_epi16(_mm256_or_si256(load_lanes(p), high), ones);
        const Lanes up_lanes = _mm256_cmpeq_epi16(_mm256_or_si256(load_lanes(p + 32), high), ones);
        const Lanes packed =
            _mm256_permute4x64_epi64(_mm256_packs_epi16(low_lanes, up_lanes), 0xD8);
        return uint32_t(_mm256_movemask_epi8(packed));
    }
    // The count bytes of the run elements at the lanes runs (64 bytes): each lane's bit spread
    // to its count byte (the second), the bytes it picks summed in four 64-bit lanes.
    using Sums = Lanes;
    static Sums no_sums() { return _mm256_setzero_si256(); }
    static Sums add_counts(Sums sums, const Byte* p, uint32_t runs) {
        const Lanes all = _mm256_set1_epi32(int(runs));
        // The count byte of lane i takes bit i % 8 of mask byte i / 8; the character bytes take
        // a zero byte (index 0x80) and a bit, so that they pick nothing.
        constexpr char z = char(0x80);
        const Lanes bits = _mm256_setr_epi8(1, 1, 1, 2, 1, 4, 1, 8, 1, 16, 1, 32, 1, 64, 1, -128, 1,
                                            1, 1, 2, 1, 4, 1, 8, 1, 16, 1, 32, 1, 64, 1, -128);
        const auto pick = [&](Lanes index, const Byte* q) {
            const Lanes spread = _mm256_shuffle_epi8(all, index);
            const Lanes starts = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits);
            return _mm256_and_si256(load_lanes(q), starts);
        };
        const Lanes low = pick(_mm256_setr_epi8(z, 0, z, 0, z, 0, z, 0, z, 0, z, 0, z, 0, z, 0, z,
                                                1, z, 1, z, 1, z, 1, z, 1, z, 1, z, 1, z, 1),
                               p);
        const Lanes high = pick(_mm256_setr_epi8(z, 2, z, 2, z, 2, z, 2, z, 2, z, 2, z, 2, z, 2, z,
                                                 3, z, 3, z, 3, z, 3, z, 3, z, 3, z, 3, z, 3),
                                p + 32);
        // The counts picked sit at odd bytes: the second half's moved to the even bytes, one sum.
        const Lanes both = _mm256_or_si256(low, _mm256_srli_epi16(high, 8));
        return _mm256_add_epi64(sums, _mm256_sad_epu8(both, _mm256_setzero_si256()));
    }
    static size_t total(Sums sums) {
        const __m128i half =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
#if defined(__x86_64__)
        return size_t(_mm_cvtsi128_si64(half)) + size_t(_mm_extract_epi64(half, 1));
#else
        uint64_t lanes[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), half);
        return size_t(lanes[0] + lanes[1]);
#endif
    }
    static void copy64(Byte* out, const Byte* p) {
        const Lanes a = load_lanes(p), b = load_lanes(p + 32);
        store_lanes(out, a);
        store_lanes(out + 32, b);
    }
    static bool plain128(const Byte* p) {
        const Lanes ff = _mm256_set1_epi8(char(kRunMarker));
        const Lanes any =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(load_lanes(p), ff),
                                            _mm256_cmpeq_epi8(load_lanes(p + 32), ff)),
                            _mm256_or_si256(_mm256_cmpeq_epi8(load_lanes(p + 64), ff),
                                            _mm256_cmpeq_epi8(load_lanes(p + 96), ff)));
        return (uint32_t(_mm256_movemask_epi8(any)) & 0x55555555u) == 0;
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
