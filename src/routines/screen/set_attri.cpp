// SET_ATTRI: recolours a rectangle of the text screen, leaving its characters as they are.
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_level.h"
#include "screen/colour_spec.h"

#if XBN_X86_KERNELS
#include <immintrin.h>
#endif

namespace {

constexpr size_t kSpecBytes = 9;  // of a colour specification that count

// The on-screen part of the rectangle; false when it is inverted or holds no screen cell.
bool clip_to_screen(int& top, int& left, int& bottom, int& right) {
    if (bottom < top || right < left) return false;
    int rows = 0, cols = 0;
    host_screen_size(&rows, &cols);
    if (top < 0) top = 0;
    if (left < 0) left = 0;
    if (bottom > rows - 1) bottom = rows - 1;
    if (right > cols - 1) right = cols - 1;
    return top <= bottom && left <= right;
}

void refuse() {
    host_return_logical(0);
}

// Writes attribute into the attribute byte (the odd offsets) of every cell of a CellBuffer of
// size bytes; the character bytes stay. Eight bytes at a time, then cell by cell.
void paint_portable(uint8_t* cells, size_t size, uint8_t attribute) {
    constexpr uint64_t kEvenBytes =
        std::endian::native == std::endian::little ? 0x00FF00FF00FF00FFull : 0xFF00FF00FF00FF00ull;
    const uint64_t odd = (~kEvenBytes) & (0x0101010101010101ull * attribute);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, cells + i, 8);
        word = (word & kEvenBytes) | odd;
        std::memcpy(cells + i, &word, 8);
    }
    for (i += 1; i < size; i += 2) cells[i] = attribute;
}

#if XBN_X86_KERNELS
// 32 bytes a step, the last step overlapping the one before; short buffers as above.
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
    for (size_t i = 0; i + 32 <= even; i += 32) paint32(cells + i);
    if (even % 32) paint32(cells + even - 32);
}
XBN_AVX2_END
#endif

void paint_attributes(uint8_t* cells, size_t size, uint8_t attribute) {
#if XBN_X86_KERNELS
    if (xbn::kernel_level() == xbn::KernelLevel::avx2) return paint_avx2(cells, size, attribute);
#endif
    paint_portable(cells, size, attribute);
}

}  // namespace

extern "C" void SET_ATTRI(void) {
    const int count = host_param_count();
    if (count < 4) return refuse();
    for (int n = 1; n <= 4; ++n)
        if (!(host_param_type(n) & HOST_NUMERIC)) return refuse();
    int top = host_param_int(1), left = host_param_int(2);
    int bottom = host_param_int(3), right = host_param_int(4);

    // The colour is settled before any memory is taken or the screen is touched.
    xbn::ColourPair pair;
    uint8_t attribute;
    if (count == 5) {
        const int type = host_param_type(5);
        if (type & HOST_NUMERIC) {
            attribute = uint8_t(host_param_int(5) & 0xFF);
        } else if (type & HOST_CHARACTER) {
            char spec[kSpecBytes + 1] = {};
            const char* text = host_param_string(5);
            for (size_t i = 0; text && i < kSpecBytes && text[i]; ++i) spec[i] = text[i];
            for (char* p = spec; *p; ++p) {
                if (*p == ',') {  // a list of pairs: the first one counts
                    *p = '\0';
                    break;
                }
            }
            attribute = xbn::colour_spec_attribute(spec, &pair);
        } else {
            return refuse();
        }
    } else {
        char inverse[] = "I";
        attribute = xbn::colour_spec_attribute(inverse, &pair);
    }

    if (!clip_to_screen(top, left, bottom, right)) return refuse();
    const size_t size = size_t(bottom - top + 1) * size_t(right - left + 1) * 2;
    auto* cells = static_cast<uint8_t*>(host_alloc(size));
    host_screen_save(top, left, bottom, right, cells);
    paint_attributes(cells, size, attribute);
    host_screen_restore(top, left, bottom, right, cells);
    host_free(cells);
    host_return_logical(1);
}
