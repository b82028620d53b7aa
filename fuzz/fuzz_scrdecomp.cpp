// SCRDECOMP on arbitrary bytes at every kernel level: the result is exactly the size the walk
// counts, made of the complete elements' cells, with no sanitizer report and no defect of the
// allocator.
#include <xbnative/routines.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_levels.h"
#include "reference_host.h"
#include "screen/screen_pack.h"

namespace {

void check(const uint8_t* data, size_t size) {
    const size_t counted = xbn::packed_cells_size(data, size);
    xbn::ReferenceHost host;
    xbn::CallResult r =
        host.call(SCRDECOMP, {xbn::Value::character(std::string(data, data + size))});
    if (!r.defects.empty() || r.error || r.value.kind != xbn::Value::Kind::Character) std::abort();
    if (r.value.text.size() != counted) std::abort();
    // Element by element, the cells the result must hold.
    size_t out = 0;
    for (size_t at = 0; at + 2 <= size;) {
        if (data[at] != xbn::kRunMarker) {
            if (r.value.text.compare(out, 2, reinterpret_cast<const char*>(data + at), 2) != 0)
                std::abort();
            out += 2;
            at += 2;
            continue;
        }
        if (at + 4 > size) break;
        for (unsigned k = 0; k < data[at + 1]; ++k, out += 2)
            if (r.value.text.compare(out, 2, reinterpret_cast<const char*>(data + at + 2), 2) != 0)
                std::abort();
        at += 4;
    }
    if (out != counted) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xbn::fuzzing::at_each_level([&](xbn::KernelLevel) { check(data, size); });
    return 0;
}
