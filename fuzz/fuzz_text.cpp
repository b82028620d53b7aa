// COUNTSTR and PARSESTR through the reference host with arbitrary bytes, lengths and types, at
// every kernel level. No crash, no sanitizer report, no defect of the allocator, the host's texts
// unchanged, and on a well-formed call the result the routine's steps define, at every level.
#include <xbnative/routines.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_levels.h"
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

// COUNTSTR's count by its steps: the leftmost occurrence of the bytes before the substring's NUL,
// in the text before its NUL, then on by the substring's full length.
Value model_count(const std::string& sub, const std::string& text) {
    const std::string needle = sub.substr(0, sub.find('\0'));
    const std::string hay = text.substr(0, text.find('\0'));
    size_t count = 0;
    for (size_t pos = 0; !needle.empty() && pos <= hay.size();) {
        const size_t at = hay.find(needle, pos);
        if (at == std::string::npos) break;
        ++count;
        pos = at + sub.size();
    }
    return Value::numeric(double(count));
}

// PARSESTR's token by its steps: tokens are the longest runs of bytes that are neither NUL nor
// in the set, in the text before its NUL.
Value model_token(double number, const std::string& set_text, const std::string& text) {
    const int n = host_to_int16(number);
    const std::string set = set_text.substr(0, set_text.find('\0'));
    if (set.empty() || n < 1) return Value::boolean(false);
    const std::string hay = text.substr(0, text.find('\0'));
    int k = 0;
    for (size_t at = 0; at < hay.size();) {
        at = hay.find_first_not_of(set, at);
        if (at == std::string::npos) break;
        const size_t end = std::min(hay.find_first_of(set, at), hay.size());
        if (++k == n) return Value::character(hay.substr(at, end - at));
        at = end;
    }
    return Value::character("");
}

bool same(const Value& a, const Value& b) {
    return a.kind == b.kind && a.text == b.text && a.number == b.number && a.logical == b.logical;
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
    std::optional<Value> model;
    using K = Value::Kind;
    if (!parse && count == 2 && before[0].kind == K::Character && before[1].kind == K::Character)
        model = model_count(before[0].text, before[1].text);
    if (parse && count == 3 && before[0].kind == K::Numeric && before[1].kind == K::Character &&
        before[2].kind == K::Character)
        model = model_token(before[0].number, before[1].text, before[2].text);
    xbn::fuzzing::at_each_level([&](xbn::KernelLevel) {
        xbn::CallResult result = host.call(parse ? PARSESTR : COUNTSTR, args);
        if (!result.defects.empty() || result.error) std::abort();
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].text != before[i].text) std::abort();
        if (model && !same(result.value, *model)) std::abort();
    });
    return 0;
}
