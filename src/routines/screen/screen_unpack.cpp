// Screen image unpacking: SCRDECOMP unpacks a PackedCellBuffer into the cell string. The walks
// are in unpack_walks.h; the window tests of each kernel level here (portable, SSE2) and in
// screen_unpack_avx2.cpp.
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_level.h"
#include "screen/screen_pack.h"
#include "screen/unpack_walks.h"

#if XBN_X86_KERNELS
#include <emmintrin.h>
#endif

namespace xbn {

namespace unpack_kernels {

namespace {

// The count bytes of the run elements at the bits of runs.
size_t count_runs(const Byte* p, uint32_t runs) {
    size_t n = 0;
    for (; runs != 0; runs &= runs - 1) n += p[std::countr_zero(runs) + 1];
    return n;
}

// Byte by byte.
struct Portable {
    static uint32_t even_markers(const Byte* p) {
        uint32_t m = 0;
        for (unsigned j = 0; j < kWindow; j += 2) m |= uint32_t(p[j] == kRunMarker) << j;
        return m;
    }
    static size_t run_counts(const Byte* p, uint32_t runs) { return count_runs(p, runs); }
    static unsigned bit_count(uint32_t m) { return count_bits(m); }
    static void copy32(Byte* out, const Byte* p) { std::memcpy(out, p, 32); }
    static void fill32(Byte* out, const Byte* cell) {
        const Word pattern = Word(load_cell(cell)) * kLaneOne;
        for (unsigned k = 0; k < 32; k += 8) store(out + k, pattern);
    }
};

#if XBN_X86_KERNELS
using Lanes = __m128i;
Lanes load_lanes(const Byte* p) {
    return _mm_loadu_si128(reinterpret_cast<const Lanes*>(p));
}
void store_lanes(Byte* p, Lanes v) {
    _mm_storeu_si128(reinterpret_cast<Lanes*>(p), v);
}

// Sixteen bytes a vector.
struct Sse2 {
    static uint32_t even_markers(const Byte* p) {
        const Lanes ff = _mm_set1_epi8(char(kRunMarker));
        const uint32_t low = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(load_lanes(p), ff)));
        const uint32_t high = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(load_lanes(p + 16), ff)));
        return (low | high << 16) & 0x55555555u;
    }
    static size_t run_counts(const Byte* p, uint32_t runs) { return count_runs(p, runs); }
    static unsigned bit_count(uint32_t m) { return count_bits(m); }
    static void copy32(Byte* out, const Byte* p) {
        store_lanes(out, load_lanes(p));
        store_lanes(out + 16, load_lanes(p + 16));
    }
    static void fill32(Byte* out, const Byte* cell) {
        const Lanes c = _mm_set1_epi16(int16_t(load_cell(cell)));
        store_lanes(out, c);
        store_lanes(out + 16, c);
    }
};
#endif

}  // namespace

XBN_UNPACK_ENTRIES(Portable, portable)
#if XBN_X86_KERNELS
XBN_UNPACK_ENTRIES(Sse2, sse2)
#endif

}  // namespace unpack_kernels

#if XBN_X86_KERNELS
#define XBN_UNPACK_DISPATCH(name, ...)                           \
    switch (kernel_level()) {                                    \
        case KernelLevel::avx2:                                  \
            return unpack_kernels::name##_avx2(__VA_ARGS__);     \
        case KernelLevel::sse2:                                  \
            return unpack_kernels::name##_sse2(__VA_ARGS__);     \
        default:                                                 \
            return unpack_kernels::name##_portable(__VA_ARGS__); \
    }
#else
#define XBN_UNPACK_DISPATCH(name, ...) return unpack_kernels::name##_portable(__VA_ARGS__);
#endif

size_t packed_cells_size(const unsigned char* packed, size_t length) {
    XBN_UNPACK_DISPATCH(size, packed, length);
}
size_t unpack_cells(const unsigned char* packed, unsigned char* target, size_t length,
                    size_t size) {
    XBN_UNPACK_DISPATCH(unpack, packed, target, length, size);
}

}  // namespace xbn

extern "C" void SCRDECOMP(void) {
    const size_t kMostPacked = SIZE_MAX / 128;  // 4 packed bytes give at most 510: no wrap below
    if (host_param_count() != 1 || !(host_param_type(1) & HOST_CHARACTER) ||
        host_param_string_size(1) > kMostPacked) {
        host_return_logical(0);
        return;
    }
    const auto* packed = reinterpret_cast<const unsigned char*>(host_param_string(1));
    const size_t length = host_param_string_size(1);
    const size_t size = xbn::packed_cells_size(packed, length);
    auto* block = static_cast<unsigned char*>(host_alloc(size));
    xbn::unpack_cells(packed, block, length, size);
    host_return_bytes(block, size);
    host_free(block);
}
