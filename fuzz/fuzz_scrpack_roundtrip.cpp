// SCRCOMP then SCRDECOMP on arbitrary cell strings (the input less an odd last byte) at every
// kernel level: the cells come back byte for byte, the packed form is no longer than the bound
// the block was sized by (the cells' bytes and 2 more for each marker cell), and every level packs
// to the same bytes.
#include <xbnative/routines.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_levels.h"
#include "reference_host.h"
#include "screen/screen_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t length = size & ~size_t(1);
    const std::string cells(data, data + length);
    std::string first;  // the packed form at the first level
    xbn::fuzzing::at_each_level([&](xbn::KernelLevel level) {
        xbn::ReferenceHost host;
        xbn::CallResult packed = host.call(SCRCOMP, {xbn::Value::character(cells)});
        if (!packed.defects.empty() || packed.error) std::abort();
        if (packed.value.kind != xbn::Value::Kind::Character) std::abort();
        if (packed.value.text.size() > xbn::packed_cells_bound(data, length)) std::abort();
        size_t marker_cells = 0;
        for (size_t i = 0; i < length; i += 2) marker_cells += data[i] == xbn::kRunMarker;
        if (xbn::packed_cells_bound(data, length) != length + 2 * marker_cells) std::abort();
        if (marker_cells == 0 && packed.value.text.size() > length) std::abort();
        xbn::CallResult back = host.call(SCRDECOMP, {packed.value});
        if (!back.defects.empty() || back.error || back.value.text != cells) std::abort();
        if (level == xbn::KernelLevel::portable)
            first = packed.value.text;
        else if (packed.value.text != first)
            std::abort();
    });
    return 0;
}
