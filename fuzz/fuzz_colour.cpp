// colour_spec_attribute on arbitrary bytes against an arbitrary current colour.
// No sanitizer report; the text changes only where a slash became a NUL; the attribute is the
// one of the pair the operation leaves, and the one a plain second reading of the text gives.
#include <xbnative/host.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screen/colour_spec.h"

namespace {

// The attribute, read plainly from the text: letters OR'ed into a record, the last flag letter
// winning, the parts split at runs of slashes, I and X built from the current colour.
uint8_t model_attribute(const std::string& text, const unsigned char current[8]) {
    uint8_t pair[8];
    std::memcpy(pair, current, 8);
    size_t at = text.find_first_not_of(" \t\n");
    if (!text.empty()) {
        std::string parts[2];
        size_t found = 0;
        at = at == std::string::npos ? text.size() : at;
        while (found < 2) {
            at = text.find_first_not_of('/', at);
            if (at == std::string::npos) break;
            const size_t end = std::min(text.find('/', at), text.size());
            parts[found++] = text.substr(at, end - at);
            at = end;
        }
        for (size_t p = 0; p < found; ++p) {
            uint8_t* rec = pair + 4 * p;
            std::memset(rec, 0, 4);
            for (char c : parts[p]) {
                switch (c) {
                    case 'R':
                    case 'r':
                        rec[0] = 255;
                        break;
                    case 'G':
                    case 'g':
                        rec[1] = 255;
                        break;
                    case 'B':
                    case 'b':
                        rec[2] = 255;
                        break;
                    case 'W':
                    case 'w':
                        rec[0] = rec[1] = rec[2] = 255;
                        break;
                    case 'U':
                    case 'u':
                        rec[2] = 255;
                        rec[3] = 0x40;
                        break;
                    case '*':
                        rec[3] = 0x80;
                        break;
                    case '+':
                        rec[3] = 0x20;
                        break;
                    default:
                        break;
                }
            }
        }
        const char first = found ? parts[0][0] : 0;
        if (first == 'I' || first == 'i' || first == 'X' || first == 'x') {
            std::memcpy(pair, current, 8);
            for (int k = 0; k < 3; ++k) {
                const uint8_t fore = pair[k];
                pair[k] = pair[4 + k];
                if (first == 'I' || first == 'i') pair[4 + k] = fore;
            }
        }
    }
    const uint8_t flags = pair[3] | pair[7];
    return uint8_t((pair[2] ? 0x01 : 0) | (pair[1] ? 0x02 : 0) | (pair[0] ? 0x04 : 0) |
                   (flags & 0x20 ? 0x08 : 0) | (pair[6] ? 0x10 : 0) | (pair[5] ? 0x20 : 0) |
                   (pair[4] ? 0x40 : 0) | (flags & 0x80 ? 0x80 : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A runtime that keeps its current colour as a pair of records, any bytes at all.
    static unsigned char current[8];
    std::memset(current, 0, 8);
    const size_t colour_bytes = size < 8 ? size : 8;
    std::memcpy(current, data, colour_bytes);
    HostRuntime runtime{};
    runtime.size = sizeof runtime;
    runtime.standard_colour = [](void*, unsigned char pair[8]) { std::memcpy(pair, current, 8); };
    data += colour_bytes;
    size -= colour_bytes;
    // The text exactly as long as the input, closed by a NUL; a NUL inside ends it sooner.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const std::vector<char> before = text;

    const HostRuntime* outer = host_bind(&runtime);
    xbn::ColourPair pair;
    const uint8_t attribute = xbn::colour_spec_attribute(text.data(), &pair);
    host_bind(outer);

    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != before[i] && !(before[i] == '/' && text[i] == '\0')) std::abort();
    if (attribute != xbn::pair_attribute(pair)) std::abort();
    const std::string spec(before.data());  // up to the first NUL
    if (attribute != model_attribute(spec, current)) std::abort();
    return 0;
}
