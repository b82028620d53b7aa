// The kernels under COUNTSTR and PARSESTR, at each kernel level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/kernel_level.h"

namespace xbn {

// The bytes before the first NUL of text, or size when there is none.
inline size_t length_to_nul(const void* text, size_t size) {
    if (size <= 16) {  // a needle, mostly: byte by byte rather than a call
        const auto* p = static_cast<const unsigned char*>(text);
        size_t n = 0;
        while (n < size && p[n]) ++n;
        return n;
    }
    const void* nul = std::memchr(text, 0, size);
    return nul ? size_t(static_cast<const char*>(nul) - static_cast<const char*>(text)) : size;
}

// The occurrences COUNTSTR counts: needle[0, matched) (1 or more bytes, no NUL among them) is
// looked for in text, read up to its first NUL and never past size bytes; each search resumes
// advance (at least matched) bytes after the start of the occurrence it found.
size_t count_occurrences(const unsigned char* text, size_t size, const unsigned char* needle,
                         size_t matched, size_t advance);

// The offset of the first byte of the n-th token (n >= 1) of text[0, length), which holds no
// NUL, split at the bytes of the NUL-closed set; length when there are fewer tokens.
size_t nth_token_start(const unsigned char* text, size_t length, const unsigned char* set,
                       size_t n);

// Copies n bytes from source to target (apart), by vector moves where the kernel level has
// them: the C library's string move is several times slower for some distances between the two.
void copy_bytes(unsigned char* target, const unsigned char* source, size_t n);

namespace text_kernels {

// The bytes an occurrence must have where the filter looks: its first, middle and last.
struct Filter {
    unsigned char first, mid, last;
    size_t mid_at, last_at;
};

// count_occurrences of a text of 64 bytes or more, at each kernel level.
using CountWalk = size_t (*)(const unsigned char* text, size_t size, const unsigned char* needle,
                             size_t matched, size_t advance);

// A delimiter set in the forms the kernels read it.
struct DelimiterSet {
    bool member[256];
    unsigned char bytes[256];  // each delimiter once
    unsigned count;
    alignas(
        16) unsigned char low_nibble_rows[2][16];  // bit h of row r, entry l: byte 16(8r + h) + l
};

// The delimiter masks of blocks consecutive 32-byte blocks at text: bit i of masks[b] when byte
// 32b + i is in the set.
using DelimiterMasks = void (*)(const unsigned char* text, size_t blocks, const DelimiterSet& set,
                                uint32_t* masks);

// nth_token_start at a kernel level.
using TokenStart = size_t (*)(const unsigned char* text, size_t length, const DelimiterSet& set,
                              size_t n);

#if XBN_X86_KERNELS
size_t count_avx2(const unsigned char* text, size_t size, const unsigned char* needle,
                  size_t matched, size_t advance);
void copy_bytes_avx2(unsigned char* target, const unsigned char* source, size_t n);

// The bytes equal to c in text[0, size) before its first NUL.
size_t count_byte_avx2(const unsigned char* text, size_t size, unsigned char c);
size_t token_start_avx2(const unsigned char* text, size_t length, const DelimiterSet& set,
                        size_t n);
#endif

}  // namespace text_kernels

}  // namespace xbn
