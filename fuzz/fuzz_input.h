// Reads a fuzzer's input as a small program: bytes, 16-bit words and counted runs of bytes,
// with zeros once the input is used up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace xbn::fuzzing {

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    int16_t word() {
        const uint8_t hi = byte();
        return int16_t(uint16_t(hi << 8 | byte()));
    }
    // The next len bytes, or as many as are left.
    std::string bytes(size_t len) {
        if (len > n) len = n;
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

}  // namespace xbn::fuzzing
