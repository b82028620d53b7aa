// Screen image packing: the kernels over plain bytes behind SCRCOMP and SCRDECOMP.
// A PackedCellBuffer is elements back to back: a cell element (character, attribute) or a run
// element (0xFF, count, character, attribute) standing for count copies of the cell.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xbn {

// First byte of a run element.
inline constexpr unsigned char kRunMarker = 0xFF;
// Most cells one run element stands for.
inline constexpr size_t kMaxRunCount = 255;

// Bytes enough for pack_cells of length bytes of cells: length, plus 2 for every cell whose
// character byte is the run marker (such a cell, when alone, goes out as a run element of 1).
size_t packed_cells_bound(const unsigned char* source, size_t length);

// Packs the whole cells of length bytes from source into target, which holds at least
// packed_cells_bound(source, length) bytes; an odd last byte is no cell and is left out.
// Returns the number of bytes written.
size_t pack_cells(const unsigned char* source, unsigned char* target, size_t length);

// The number of bytes unpacking the length bytes of packed yields. An element cut off by the
// end of the input counts for nothing.
size_t packed_cells_size(const unsigned char* packed, size_t length);

// Unpacks into target, which holds size = packed_cells_size(packed, length) bytes; returns the
// number of bytes written, always that size.
size_t unpack_cells(const unsigned char* packed, unsigned char* target, size_t length, size_t size);

// What packed_cells_size found of the first windows of a value (64 packed bytes each), for
// unpack_cells to take rather than work out again: where each window's run elements begin.
struct UnpackPlan {
    static constexpr size_t kWindows = 1024;  // the first 64 KiB
    uint64_t runs[kWindows];                  // bit j: a run element at the window's byte j
    size_t windows = 0;                       // windows noted
};
// packed_cells_size, noting the windows in plan; unpack_cells, taking them from plan (filled by
// that packed_cells_size for the same bytes).
size_t packed_cells_size(const unsigned char* packed, size_t length, UnpackPlan& plan);
size_t unpack_cells(const unsigned char* packed, unsigned char* target, size_t length, size_t size,
                    const UnpackPlan& plan);

namespace pack_kernels {
// The AVX2 kernels, for the dispatch.
size_t bound_avx2(const unsigned char* source, size_t length);
size_t pack_avx2(const unsigned char* source, unsigned char* target, size_t length);
}  // namespace pack_kernels
namespace unpack_kernels {
size_t size_avx2(const unsigned char* packed, size_t length, UnpackPlan* plan);
size_t unpack_avx2(const unsigned char* packed, unsigned char* target, size_t length, size_t size,
                   const UnpackPlan* plan);
}  // namespace unpack_kernels

}  // namespace xbn
