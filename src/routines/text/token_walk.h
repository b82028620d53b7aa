// The token count behind nth_token_start, over the delimiter masks of a kernel level. Each
// kernel translation unit includes it after its target is set and instantiates it with its own
// masks, so everything here has internal linkage: no two levels share a compiled copy.
#pragma once

#include <algorithm>
#include <cstring>

#include "text/scan_token.h"
#include "text/text_kernels.h"

namespace xbn::text_kernels {

namespace {

// The starts of the token rule 32 bytes at a time: masks for a stretch of blocks, then the
// starts counted.
template <DelimiterMasks masks_of, auto count_bits>
size_t token_start(const unsigned char* text, size_t length, const DelimiterSet& set, size_t n) {
    constexpr size_t kStretch = 64;
    uint32_t masks[kStretch];
    uint32_t carry = kTextStart;
    for (size_t at = 0; at < length;) {
        size_t blocks = std::min(kStretch, (length - at) / 32);
        if (blocks > 0) {
            masks_of(text + at, blocks, set, masks);
        } else {  // the last bytes, padded with a delimiter, which starts nothing
            unsigned char tail[32];
            std::memset(tail, set.bytes[0], sizeof tail);
            std::memcpy(tail, text + at, length - at);
            masks_of(tail, 1, set, masks);
            blocks = 1;
        }
        for (size_t b = 0; b < blocks; ++b, at += 32) {
            const uint32_t d = masks[b];
            uint32_t starts = token_starts(d, carry);
            carry = d >> 31;
            const size_t c = size_t(count_bits(starts));
            if (n > c) {
                n -= c;
                continue;
            }
            for (; n > 1; --n) starts &= starts - 1;
            return at + size_t(__builtin_ctz(starts));
        }
    }
    return length;
}

}  // namespace

}  // namespace xbn::text_kernels
