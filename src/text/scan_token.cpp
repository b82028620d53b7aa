// The token scanner under PARSESTR and the colour specification parser.
#include "text/scan_token.h"

#include <cstdint>

namespace xbn {

char* scan_cursor = nullptr;

namespace {

// Membership of each byte value in a delimiter set; the NUL is never a member.
struct ByteSet {
    uint64_t bits[4] = {0, 0, 0, 0};
    explicit ByteSet(const char* set) {
        for (auto* p = reinterpret_cast<const unsigned char*>(set); *p; ++p)
            bits[*p >> 6] |= uint64_t(1) << (*p & 63);
    }
    bool has(unsigned char c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

}  // namespace

char* scan_token(char* text, const char* delimiters) {
    if (text) scan_cursor = text;
    if (!scan_cursor) return nullptr;  // no scan was ever begun
    const ByteSet set(delimiters ? delimiters : "");
    auto* p = reinterpret_cast<unsigned char*>(scan_cursor);
    while (*p && set.has(*p)) ++p;
    if (!*p) {
        scan_cursor = reinterpret_cast<char*>(p);
        return nullptr;
    }
    char* token = reinterpret_cast<char*>(p);
    while (*p && !set.has(*p)) ++p;
    if (*p) *p++ = '\0';  // the only byte a call writes
    scan_cursor = reinterpret_cast<char*>(p);
    return token;
}

}  // namespace xbn
