// The portable kernel under SET_ATTRI, and the choice by kernel level; AVX2 in
// paint_kernels_avx2.cpp.
#include "screen/paint_kernels.h"

#include <bit>
#include <cstring>

#include "kernels/kernel_level.h"

namespace xbn {

namespace paint_kernels {

void paint_portable(uint8_t* cells, size_t size, uint8_t attribute) {
    // Selects the bytes at even offsets in memory, the characters, so the constant depends on the
    // byte order of the load.
    constexpr uint64_t kEvenBytes =
        std::endian::native == std::endian::little ? 0x00FF00FF00FF00FFull : 0xFF00FF00FF00FF00ull;
    // The multiplication repeats the attribute in all eight bytes: 0x1F gives 0x1F1F1F1F1F1F1F1F.
    const uint64_t odd = (~kEvenBytes) & (0x0101010101010101ull * attribute);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, cells + i, 8);
        word = (word & kEvenBytes) | odd;
        std::memcpy(cells + i, &word, 8);
    }
    // From the first odd offset left: with size 11, i is 8, byte 9 is written and byte 10, a
    // character, stays.
    for (i += 1; i < size; i += 2) cells[i] = attribute;
}

}  // namespace paint_kernels

namespace {

// SSE2 has no kernel of its own here: the portable one's words are as fast.
struct PaintOps {
    void (*paint)(uint8_t* cells, size_t size, uint8_t attribute);
};
constexpr PaintOps kPaintOps[] =
    XBN_KERNEL_LEVELS(PaintOps{paint_kernels::paint_portable},
                      PaintOps{paint_kernels::paint_portable}, PaintOps{paint_kernels::paint_avx2});

}  // namespace

void paint_attributes(uint8_t* cells, size_t size, uint8_t attribute) {
    kernels_in_use(kPaintOps).paint(cells, size, attribute);
}

}  // namespace xbn
