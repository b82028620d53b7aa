// COUNTSTR and PARSESTR through the reference host with arbitrary bytes, lengths and types.
// No crash, no sanitizer report, no defect of the allocator, the host's texts unchanged.
#include <xbnative/routines.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "reference_host.h"

using xbn::Arg;
using xbn::Value;

namespace {

// Reads the input as a small program of parameters.
using xbn::fuzzing::Reader;

Value any_value(Reader& r) {
    switch (r.byte() % 8) {
        case 0:
            return Value::nil();
        case 1:
            return Value::numeric(double(int8_t(r.byte())) * 1.5);
        case 2:
            return Value::numeric(double(r.word()));
        case 3:
            return Value::boolean(r.byte() & 1);
        case 4:
            return Value::make_array({Value::numeric(1)});
        default:
            return Value::character(r.bytes(size_t(r.byte()) * 4 % 1025));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size};
    xbn::ReferenceHost host;
    const bool parse = r.byte() & 1;
    const size_t count = r.byte() % 5;
    std::vector<Value> values;
    for (size_t i = 0; i < count; ++i) values.push_back(any_value(r));
    std::vector<Value> before = values;
    std::vector<Arg> args;
    for (Value& v : values) args.push_back(Arg{Value::nil(), &v});  // by reference
    xbn::CallResult result = host.call(parse ? PARSESTR : COUNTSTR, args);
    if (!result.defects.empty() || result.error) std::abort();
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].text != before[i].text) std::abort();
    return 0;
}
