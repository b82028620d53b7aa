// colour_spec_attribute on arbitrary bytes against an arbitrary current colour.
// No sanitizer report; the text changes only where a slash became a NUL; the attribute is the
// one of the pair the operation leaves.
#include <xbnative/host.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "screen/colour_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A runtime that keeps its current colour as a pair of records, any bytes at all.
    static unsigned char current[8];
    std::memset(current, 0, 8);
    const size_t colour_bytes = size < 8 ? size : 8;
    std::memcpy(current, data, colour_bytes);
    HostRuntime runtime{};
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
    return 0;
}
