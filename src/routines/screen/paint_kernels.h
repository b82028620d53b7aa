// The kernels under SET_ATTRI: one attribute into every cell of a CellBuffer, at each kernel
// level.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xbn {

// Writes attribute into the attribute byte (the odd offsets) of every cell of a CellBuffer of
// size bytes; the character bytes stay. The kernel of kernel_level().
void paint_attributes(uint8_t* cells, size_t size, uint8_t attribute);

namespace paint_kernels {

// Eight bytes at a time, then cell by cell.
void paint_portable(uint8_t* cells, size_t size, uint8_t attribute);
// 128 bytes a step, then 32, the last step overlapping the one before; short buffers as above.
void paint_avx2(uint8_t* cells, size_t size, uint8_t attribute);

}  // namespace paint_kernels

}  // namespace xbn
