// The AVX2 block tests of screen packing, on blocks of 32 cells, built for that target and run
// only when kernel_level() found AVX2.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_level.h"
#include "screen/screen_pack.h"

#if XBN_X86_KERNELS
#include <immintrin.h>

XBN_AVX2_BEGIN

#include "screen/pack_walks.h"

namespace xbn::pack_kernels {

namespace {

using Lanes = __m256i;  // sixteen cells
Lanes load_lanes(const Byte* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Lanes*>(p));
}
void store_lanes(Byte* p, Lanes v) {
    _mm256_storeu_si256(reinterpret_cast<Lanes*>(p), v);
}
Lanes marker_lanes(Lanes v) {
    return _mm256_cmpeq_epi16(_mm256_or_si256(v, _mm256_set1_epi16(int16_t(0xFF00))),
                              _mm256_set1_epi16(-1));
}
// One bit a lane, in cell order, for 32 lanes of ones or zeros: the pack works within each
// 128-bit half, the permutation puts the halves back in order.
uint32_t cell_bits(Lanes low, Lanes high) {
    const Lanes packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(low, high), 0xD8);
    return uint32_t(_mm256_movemask_epi8(packed));
}

// For each mask of marker cells among eight cells, the shuffle that widens the eight into their
// elements (a marker cell into a run of 1) over two 16-byte halves, and the run bytes (0xFF, 1)
// it inserts; the elements take 16 + 2 * (marker cells) bytes.
struct Widen {
    alignas(16) unsigned char shuffle[256][32];
    alignas(16) unsigned char inserts[256][32];
};
constexpr Widen make_widen() {
    Widen w{};
    for (unsigned k = 0; k < 256; ++k) {
        unsigned o = 0;
        for (unsigned j = 0; j < 32; ++j) w.shuffle[k][j] = 0x80;  // zero: written over later
        for (unsigned i = 0; i < 8; ++i) {
            if (k >> i & 1) {
                w.inserts[k][o] = kRunMarker;
                w.inserts[k][o + 1] = 1;
                o += 2;
            }
            w.shuffle[k][o] = (unsigned char)(2 * i);
            w.shuffle[k][o + 1] = (unsigned char)(2 * i + 1);
            o += 2;
        }
    }
    return w;
}
constexpr Widen kWiden = make_widen();

struct Avx2 {
    static constexpr unsigned kBlock = 32;
    static uint32_t same_as_next(const Byte* p) {
        return cell_bits(_mm256_cmpeq_epi16(load_lanes(p), load_lanes(p + 2)),
                         _mm256_cmpeq_epi16(load_lanes(p + 32), load_lanes(p + 34)));
    }
    static uint32_t marker_chars(const Byte* p) {
        return cell_bits(marker_lanes(load_lanes(p)), marker_lanes(load_lanes(p + 32)));
    }
    // Every byte equal to the marker counted in byte counters, attributes too, but only the
    // counters of the character bytes summed: two compares and two subtractions 64 bytes a step,
    // in two counters so that no step waits on the one before.
    static size_t count_markers(const Byte* p, size_t bytes) {
        const Lanes chars = _mm256_set1_epi16(0x00FF), zero = _mm256_setzero_si256();
        const Lanes ff = _mm256_set1_epi8(char(kRunMarker));
        size_t n = 0;
        for (size_t at = 0; at < bytes;) {
            Lanes counts = zero, more = zero;
            const size_t stop = at + std::min<size_t>(bytes - at, 255 * 32);
            for (; stop - at >= 128; at += 128) {
                counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(load_lanes(p + at), ff));
                more = _mm256_sub_epi8(more, _mm256_cmpeq_epi8(load_lanes(p + at + 32), ff));
                counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(load_lanes(p + at + 64), ff));
                more = _mm256_sub_epi8(more, _mm256_cmpeq_epi8(load_lanes(p + at + 96), ff));
            }
            if (stop - at >= 64) {
                counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(load_lanes(p + at), ff));
                more = _mm256_sub_epi8(more, _mm256_cmpeq_epi8(load_lanes(p + at + 32), ff));
                at += 64;
            }
            if (at < stop) {
                counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(load_lanes(p + at), ff));
                at += 32;
            }
            const Lanes sums =
                _mm256_add_epi64(_mm256_sad_epu8(_mm256_and_si256(counts, chars), zero),
                                 _mm256_sad_epu8(_mm256_and_si256(more, chars), zero));
            // Each 64-bit sum is below 2^16: its low 32 bits, on 32-bit x86 too.
            n += size_t(_mm256_extract_epi32(sums, 0)) + size_t(_mm256_extract_epi32(sums, 2)) +
                 size_t(_mm256_extract_epi32(sums, 4)) + size_t(_mm256_extract_epi32(sums, 6));
        }
        return n;
    }
    static void copy32(Byte* out, const Byte* p) { store_lanes(out, load_lanes(p)); }
    static bool copy_if_plain(Byte* out, const Byte* p) {
        const Lanes a = load_lanes(p), b = load_lanes(p + 32);
        const Lanes same = _mm256_or_si256(_mm256_cmpeq_epi16(a, load_lanes(p + 2)),
                                           _mm256_cmpeq_epi16(b, load_lanes(p + 34)));
        const Lanes found =
            _mm256_or_si256(same, _mm256_or_si256(marker_lanes(a), marker_lanes(b)));
        if (!_mm256_testz_si256(found, found)) return false;
        store_lanes(out, a);
        store_lanes(out + 32, b);
        return true;
    }
    static bool block_masks(const Byte* p, uint32_t& same, uint32_t& markers) {
        const Lanes a = load_lanes(p), b = load_lanes(p + 32);
        const Lanes sa = _mm256_cmpeq_epi16(a, load_lanes(p + 2)),
                    sb = _mm256_cmpeq_epi16(b, load_lanes(p + 34));
        const Lanes ma = marker_lanes(a), mb = marker_lanes(b);
        const Lanes found = _mm256_or_si256(_mm256_or_si256(sa, sb), _mm256_or_si256(ma, mb));
        if (_mm256_testz_si256(found, found)) return false;
        same = cell_bits(sa, sb);
        markers = cell_bits(ma, mb);
        return true;
    }
    // The block's cells, none equal to the next, each as its element: eight cells a step, each
    // step's 32-byte store reaching no more than 16 bytes past its cells' place.
    static Byte* lone_cells(Byte* out, const Byte* p, uint32_t markers) {
        for (unsigned g = 0; g < kBlock / 8; ++g, p += 16, markers >>= 8) {
            const unsigned k = markers & 0xFF;
            const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto* shuffle = reinterpret_cast<const __m128i*>(kWiden.shuffle[k]);
            const auto* inserts = reinterpret_cast<const __m128i*>(kWiden.inserts[k]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_or_si128(_mm_shuffle_epi8(cells, _mm_load_si128(shuffle)),
                                          _mm_load_si128(inserts)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                             _mm_or_si128(_mm_shuffle_epi8(cells, _mm_load_si128(shuffle + 1)),
                                          _mm_load_si128(inserts + 1)));
            out += 16 + 2 * _mm_popcnt_u32(k);
        }
        return out;
    }
};

}  // namespace

XBN_PACK_ENTRIES(Avx2, avx2)

}  // namespace xbn::pack_kernels

XBN_AVX2_END

#endif
