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

// The count bytes of the run elements at the lanes runs.
size_t count_runs(const Byte* p, uint32_t runs) {
    // Takes run starts, not raw marker lanes. In the bytes FF 03 FF 07 lanes 0 and 1 both hold the
    // marker, but only lane 0 begins a run; a mask with both bits would add the attribute 7 to the
    // count 3.
    size_t n = 0;
    // Clearing the lowest set bit each turn makes one step a run. Runs at lanes 0 and 2 (mask 5)
    // read bytes 1 and 5.
    for (; runs != 0; runs &= runs - 1) n += p[2 * std::countr_zero(runs) + 1];
    return n;
}

// Byte by byte.
struct Portable {
    static uint32_t marker_lanes(const Byte* p) {
        uint32_t m = 0;
        for (unsigned i = 0; i < kWide / 2; ++i) m |= uint32_t(p[2 * i] == kRunMarker) << i;
        return m;
    }
    using Sums = size_t;
    static Sums no_sums() { return 0; }
    static Sums add_counts(Sums s, const Byte* p, uint32_t runs) { return s + count_runs(p, runs); }
    // The sum is in cells; window_size doubles it to bytes.
    static size_t total(Sums s) { return s; }
    static void copy64(Byte* out, const Byte* p) { std::memcpy(out, p, kWide); }
    static bool plain128(const Byte* p) { return (marker_lanes(p) | marker_lanes(p + kWide)) == 0; }
    static bool copy_plain128(Byte* out, const Byte* p) {
        // The copy comes before the test, so out needs room for 128 bytes even when the answer is
        // false; the caller then leaves its position alone and writes over them.
        std::memcpy(out, p, 2 * kWide);
        return plain128(p);
    }
    // The cell is widened to 64 bits before the multiplication, which then repeats it without
    // carries between lanes: 0x0741 becomes 0x0741074107410741.
    static Word pattern(const Byte* cell) { return Word(load_cell(cell)) * kLaneOne; }
    static void put32(Byte* out, Word w) {
        for (unsigned k = 0; k < 32; k += 8) store(out + k, w);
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
    // A lane is all ones where its first byte is the marker (the second byte's bits set first);
    // the lanes packed to bytes, a bit each.
    static uint32_t marker_lanes(const Byte* p) {
        const Lanes high = _mm_set1_epi16(int16_t(0xFF00)), ones = _mm_set1_epi16(-1);
        const auto lanes = [&](const Byte* q) {
            return _mm_cmpeq_epi16(_mm_or_si128(load_lanes(q), high), ones);
        };
        // The signed pack keeps -1 as 0xFF and 0 as 0, and puts the lanes of its first operand
        // first, so bits 0 to 7 come from p and bits 8 to 15 from p + 16.
        const uint32_t low = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(lanes(p), lanes(p + 16))));
        const uint32_t up =
            uint32_t(_mm_movemask_epi8(_mm_packs_epi16(lanes(p + 32), lanes(p + 48))));
        return low | up << 16;
    }
    using Sums = size_t;
    static Sums no_sums() { return 0; }
    static Sums add_counts(Sums s, const Byte* p, uint32_t runs) { return s + count_runs(p, runs); }
    static size_t total(Sums s) { return s; }
    static void copy64(Byte* out, const Byte* p) {
        const Lanes a = load_lanes(p), b = load_lanes(p + 16), c = load_lanes(p + 32),
                    d = load_lanes(p + 48);
        store_lanes(out, a);
        store_lanes(out + 16, b);
        store_lanes(out + 32, c);
        store_lanes(out + 48, d);
    }
    static bool plain128(const Byte* p) {
        const Lanes ff = _mm_set1_epi8(char(kRunMarker));
        Lanes any = _mm_setzero_si128();
        for (unsigned k = 0; k < 2 * kWide; k += 16)
            any = _mm_or_si128(any, _mm_cmpeq_epi8(load_lanes(p + k), ff));
        // The compare is by byte, so attributes of 0xFF match too; 0x5555 keeps only the even
        // bytes, the characters. Which vector matched is lost in the OR, but only a yes or no is
        // wanted.
        return (_mm_movemask_epi8(any) & 0x5555) == 0;
    }
    static bool copy_plain128(Byte* out, const Byte* p) {
        const Lanes ff = _mm_set1_epi8(char(kRunMarker));
        Lanes any = _mm_setzero_si128();
        for (unsigned k = 0; k < 2 * kWide; k += 16) {
            const Lanes v = load_lanes(p + k);
            store_lanes(out + k, v);
            any = _mm_or_si128(any, _mm_cmpeq_epi8(v, ff));
        }
        return (_mm_movemask_epi8(any) & 0x5555) == 0;
    }
    static Lanes pattern(const Byte* cell) { return _mm_set1_epi16(int16_t(load_cell(cell))); }
    static void put32(Byte* out, Lanes v) {
        store_lanes(out, v);
        store_lanes(out + 16, v);
    }
};
#endif

}  // namespace

// Defines size_portable and unpack_portable, the two walks instantiated over Portable.
XBN_UNPACK_ENTRIES(Portable, portable)
#if XBN_X86_KERNELS
XBN_UNPACK_ENTRIES(Sse2, sse2)
#endif

}  // namespace unpack_kernels

namespace {

// Both walks of one kernel level. A null plan is allowed in either: size then records nothing, and
// unpack finds each window's runs from the marker lanes itself.
struct UnpackOps {
    size_t (*size)(const unsigned char* packed, size_t length, UnpackPlan* plan);
    size_t (*unpack)(const unsigned char* packed, unsigned char* target, size_t length, size_t size,
                     const UnpackPlan* plan);
};
constexpr UnpackOps kUnpackOps[] =
    XBN_KERNEL_LEVELS((UnpackOps{unpack_kernels::size_portable, unpack_kernels::unpack_portable}),
                      (UnpackOps{unpack_kernels::size_sse2, unpack_kernels::unpack_sse2}),
                      (UnpackOps{unpack_kernels::size_avx2, unpack_kernels::unpack_avx2}));

}  // namespace

size_t packed_cells_size(const unsigned char* packed, size_t length) {
    return kernels_in_use(kUnpackOps).size(packed, length, nullptr);
}
size_t unpack_cells(const unsigned char* packed, unsigned char* target, size_t length,
                    size_t size) {
    return kernels_in_use(kUnpackOps).unpack(packed, target, length, size, nullptr);
}
size_t packed_cells_size(const unsigned char* packed, size_t length, UnpackPlan& plan) {
    return kernels_in_use(kUnpackOps).size(packed, length, &plan);
}
// The plan must come from the size pass over the same packed bytes and length, because its run
// masks are used without testing the windows again. The size must be that pass's result too: the
// closing element loop stores single cells without comparing against it.
size_t unpack_cells(const unsigned char* packed, unsigned char* target, size_t length, size_t size,
                    const UnpackPlan& plan) {
    return kernels_in_use(kUnpackOps).unpack(packed, target, length, size, &plan);
}

}  // namespace xbn

extern "C" void SCRDECOMP(void) {
    const size_t kMostPacked = SIZE_MAX / 128;  // 4 packed bytes give at most 510: no wrap below
    if (host_param_count() != 1 || !(host_param_type(1) & HOST_CHARACTER)) {
        host_return_logical(0);
        return;
    }
    const size_t length = host_param_string_size(1);
    // Tested ahead of the size pass, since a wrapped total would allocate a block smaller than the
    // cells written into it.
    if (length > kMostPacked) {
        host_return_logical(0);
        return;
    }
    const auto* packed = reinterpret_cast<const unsigned char*>(host_param_string(1));
    xbn::UnpackPlan plan;  // what the size pass finds of the windows, for the unpacking
    // For example, the four bytes FF 05 41 07 give 10, five cells of two bytes. An empty string
    // gives 0, and a run element cut off at the end adds nothing here and is not written by the
    // unpacking either.
    const size_t size = xbn::packed_cells_size(packed, length, plan);
    auto* block = static_cast<unsigned char*>(host_alloc(size));
    xbn::unpack_cells(packed, block, length, size, plan);
    host_return_bytes(block, size);
    host_free(block);
}
