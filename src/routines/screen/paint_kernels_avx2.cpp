// The AVX2 kernel under SET_ATTRI, built for that target, run only when kernel_level() found
// AVX2.
#include "kernels/kernel_level.h"
#include "screen/paint_kernels.h"

#if XBN_X86_KERNELS
#include <immintrin.h>

namespace xbn::paint_kernels {

XBN_AVX2_BEGIN
void paint_avx2(uint8_t* cells, size_t size, uint8_t attribute) {
    if (size < 32) return paint_portable(cells, size, attribute);
    const __m256i chars = _mm256_set1_epi16(0x00FF);
    const __m256i odd = _mm256_set1_epi16(int16_t(uint16_t(attribute) << 8));
    auto paint32 = [&](uint8_t* p) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                            _mm256_or_si256(_mm256_and_si256(v, chars), odd));
    };
    const size_t even = size & ~size_t(1);  // an odd last byte is a character byte
    size_t i = 0;
    // Four blocks a step: a step of one is held up by its own loop.
    for (; i + 128 <= even; i += 128) {
        paint32(cells + i), paint32(cells + i + 32);
        paint32(cells + i + 64), paint32(cells + i + 96);
    }
    for (; i + 32 <= even; i += 32) paint32(cells + i);
    if (even % 32) paint32(cells + even - 32);
}
XBN_AVX2_END

}  // namespace xbn::paint_kernels

#endif
