// SET_ATTRI with arbitrary parameter lists and coordinates on screens of random size.
// No sanitizer report and no allocator defect; characters never change; a false answer leaves
// the screen as it was; a true one gives the on-screen part of the rectangle one attribute and
// leaves every other cell as it was. The kernel level comes from the input.
#include <xbnative/routines.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "kernels/kernel_level.h"
#include "reference_host.h"

using xbn::Arg;
using xbn::Value;

namespace {

using xbn::fuzzing::Reader;

// Mostly small coordinates near the screen, sometimes any 16-bit value or a fraction.
Value any_value(Reader& r) {
    switch (r.byte() % 10) {
        case 0:
            return Value::nil();
        case 1:
            return Value::numeric(double(r.word()));
        case 2:
            return Value::numeric(double(int8_t(r.byte())) * 0.75);
        case 3:
            return Value::boolean(r.byte() & 1);
        case 4:
            return Value::day(r.byte());
        case 5:
            return Value::make_array({Value::numeric(1)});
        case 6:
        case 7:
            return Value::character(r.bytes(r.byte() % 16));
        default:
            return Value::numeric(double(int8_t(r.byte())));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size};
    const int rows = 1 + r.byte() % 64, cols = 1 + r.byte() % 96;
    xbn::ReferenceHost host(rows, cols);
    host.colour_attribute = r.byte();
    // The seeds hold eight colour bytes here; the next one picks the kernel level.
    xbn::force_kernel_level(xbn::KernelLevel(r.byte() % 3));
    for (size_t i = 2; i < 8; ++i) r.byte();
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            host.screen().cell(row, col)[0] = uint8_t(row * 31 + col);
            host.screen().cell(row, col)[1] = uint8_t(row + col * 17);
        }
    const std::vector<uint8_t> before = host.screen().bytes();

    const size_t count = r.byte() % 8;
    std::vector<Value> values;
    for (size_t i = 0; i < count; ++i) values.push_back(any_value(r));
    std::vector<Arg> args;
    for (Value& v : values) args.push_back(Arg{v});
    const xbn::CallResult result = host.call(SET_ATTRI, args);
    if (!result.defects.empty() || result.error) std::abort();
    if (result.value.kind != Value::Kind::Logical) std::abort();

    const std::vector<uint8_t>& after = host.screen().bytes();
    if (!result.value.logical) {
        if (after != before) std::abort();
        return 0;
    }
    // The rectangle as the routine read it: 16-bit coordinates.
    const int top = host_to_int16(values[0].number), left = host_to_int16(values[1].number);
    const int bottom = host_to_int16(values[2].number), right = host_to_int16(values[3].number);
    int painted = -1;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            const size_t at = (size_t(row) * size_t(cols) + size_t(col)) * 2;
            if (after[at] != before[at]) std::abort();
            const bool inside = row >= top && row <= bottom && col >= left && col <= right;
            if (!inside) {
                if (after[at + 1] != before[at + 1]) std::abort();
            } else if (painted < 0) {
                painted = after[at + 1];
            } else if (after[at + 1] != painted) {
                std::abort();
            }
        }
    if (painted < 0) std::abort();  // true, yet no cell on the screen
    if (count == 5 && values[4].kind == Value::Kind::Numeric &&
        painted != (host_to_int16(values[4].number) & 0xFF))
        std::abort();
    return 0;
}
