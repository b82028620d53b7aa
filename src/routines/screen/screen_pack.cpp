// Screen image packing: SCRCOMP packs a cell string into a PackedCellBuffer (SCRDECOMP, which
// unpacks it, is in screen_unpack.cpp). The walks are in pack_walks.h; the block tests of each
// kernel level here (portable, SSE2) and in screen_pack_avx2.cpp.
#include "screen/screen_pack.h"

#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_level.h"
#include "screen/pack_walks.h"

#if XBN_X86_KERNELS
#include <emmintrin.h>
#endif

namespace xbn {

namespace pack_kernels {

namespace {

// Blocks of 16 cells, cell by cell.
struct Portable {
    static constexpr unsigned kBlock = 16;
    static uint32_t same_as_next(const Byte* p) {
        uint32_t m = 0;
        for (unsigned i = 0; i < kBlock; ++i)
            m |= uint32_t(load_cell(p + 2 * i) == load_cell(p + 2 * i + 2)) << i;
        return m;
    }
    static uint32_t marker_chars(const Byte* p) {
        uint32_t m = 0;
        for (unsigned i = 0; i < kBlock; ++i) m |= uint32_t(p[2 * i] == kRunMarker) << i;
        return m;
    }
    static size_t count_markers(const Byte* p, size_t bytes) {
        size_t n = 0;
        for (size_t at = 0; at < bytes; at += 2) n += p[at] == kRunMarker;
        return n;
    }
    static void copy32(Byte* out, const Byte* p) { std::memcpy(out, p, 32); }
};

#if XBN_X86_KERNELS
using Lanes = __m128i;  // eight cells
Lanes load_lanes(const Byte* p) {
    return _mm_loadu_si128(reinterpret_cast<const Lanes*>(p));
}
void store_lanes(Byte* p, Lanes v) {
    _mm_storeu_si128(reinterpret_cast<Lanes*>(p), v);
}
// Each cell whose character is the marker as a lane of ones: with the attribute byte set, the
// lane is all ones just when the character byte is.
Lanes marker_lanes(Lanes v) {
    return _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(int16_t(0xFF00))), _mm_set1_epi16(-1));
}
// One bit a lane for sixteen lanes of ones or zeros.
uint32_t cell_bits(Lanes low, Lanes high) {
    return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// Blocks of 16 cells, eight cells a vector.
struct Sse2 {
    static constexpr unsigned kBlock = 16;
    static uint32_t same_as_next(const Byte* p) {
        return cell_bits(_mm_cmpeq_epi16(load_lanes(p), load_lanes(p + 2)),
                         _mm_cmpeq_epi16(load_lanes(p + 16), load_lanes(p + 18)));
    }
    static uint32_t marker_chars(const Byte* p) {
        return cell_bits(marker_lanes(load_lanes(p)), marker_lanes(load_lanes(p + 16)));
    }
    // Byte counters of the bytes equal to the marker, summed before any can pass 255: those of
    // the character bytes only.
    static size_t count_markers(const Byte* p, size_t bytes) {
        const Lanes chars = _mm_set1_epi16(0x00FF), zero = _mm_setzero_si128();
        const Lanes ff = _mm_set1_epi8(char(kRunMarker));
        size_t n = 0;
        for (size_t at = 0; at < bytes;) {
            Lanes counts = zero;
            for (const size_t stop = at + std::min<size_t>(bytes - at, 127 * 32); at < stop;
                 at += 32) {
                counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(load_lanes(p + at), ff));
                counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(load_lanes(p + at + 16), ff));
            }
            const Lanes sums = _mm_sad_epu8(_mm_and_si128(counts, chars), zero);
            // Each half's sum is below 2^16: its low 32 bits, on 32-bit x86 too.
            n += size_t(_mm_cvtsi128_si32(sums)) +
                 size_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
        }
        return n;
    }
    static void copy32(Byte* out, const Byte* p) {
        store_lanes(out, load_lanes(p));
        store_lanes(out + 16, load_lanes(p + 16));
    }
    static bool copy_if_plain(Byte* out, const Byte* p) {
        const Lanes a = load_lanes(p), b = load_lanes(p + 16);
        const Lanes same = _mm_or_si128(_mm_cmpeq_epi16(a, load_lanes(p + 2)),
                                        _mm_cmpeq_epi16(b, load_lanes(p + 18)));
        const Lanes found = _mm_or_si128(same, _mm_or_si128(marker_lanes(a), marker_lanes(b)));
        if (_mm_movemask_epi8(found) != 0) return false;
        store_lanes(out, a);
        store_lanes(out + 16, b);
        return true;
    }
    static bool block_masks(const Byte* p, uint32_t& same, uint32_t& markers) {
        const Lanes a = load_lanes(p), b = load_lanes(p + 16);
        const Lanes sa = _mm_cmpeq_epi16(a, load_lanes(p + 2)),
                    sb = _mm_cmpeq_epi16(b, load_lanes(p + 18));
        const Lanes ma = marker_lanes(a), mb = marker_lanes(b);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(sa, sb), _mm_or_si128(ma, mb))) == 0)
            return false;
        same = cell_bits(sa, sb);
        markers = cell_bits(ma, mb);
        return true;
    }
};
#endif

}  // namespace

XBN_PACK_ENTRIES(Portable, portable)
#if XBN_X86_KERNELS
XBN_PACK_ENTRIES(Sse2, sse2)
#endif

}  // namespace pack_kernels

namespace {

struct PackOps {
    size_t (*bound)(const unsigned char* source, size_t length);
    size_t (*pack)(const unsigned char* source, unsigned char* target, size_t length);
};
constexpr PackOps kPackOps[] =
    XBN_KERNEL_LEVELS((PackOps{pack_kernels::bound_portable, pack_kernels::pack_portable}),
                      (PackOps{pack_kernels::bound_sse2, pack_kernels::pack_sse2}),
                      (PackOps{pack_kernels::bound_avx2, pack_kernels::pack_avx2}));

}  // namespace

size_t packed_cells_bound(const unsigned char* source, size_t length) {
    return kernels_in_use(kPackOps).bound(source, length);
}
size_t pack_cells(const unsigned char* source, unsigned char* target, size_t length) {
    return kernels_in_use(kPackOps).pack(source, target, length);
}

}  // namespace xbn

namespace {

// Exactly one parameter, a character value (by reference too).
bool one_character_value() {
    return host_param_count() == 1 && (host_param_type(1) & HOST_CHARACTER);
}

const unsigned char* param_bytes() {
    return reinterpret_cast<const unsigned char*>(host_param_string(1));
}

}  // namespace

extern "C" void SCRCOMP(void) {
    if (!one_character_value()) {
        host_return_logical(0);
        return;
    }
    const unsigned char* cells = param_bytes();
    const size_t length = host_param_string_size(1);
    if (length % 2 != 0) {  // no cell string
        host_return_logical(0);
        return;
    }
    auto* block = static_cast<unsigned char*>(host_alloc(xbn::packed_cells_bound(cells, length)));
    const size_t n = xbn::pack_cells(cells, block, length);
    host_return_bytes(block, n);
    host_free(block);
}
