// COUNTSTR and PARSESTR through the reference host with arbitrary bytes, lengths and types.
// No crash, no sanitizer report, no defect of the allocator, the host's texts unchanged, and
// the answer of a plain second implementation of each.
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <algorithm>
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

// A text as the routines read it: up to its first NUL.
std::string c_text(const Value& v) {
    return v.text.substr(0, v.text.find('\0'));
}

// What the routine must answer, by plain searching; NIL where the model has no answer (a
// substring that is empty or holds a NUL).
Value model(bool parse, const std::vector<Value>& v) {
    using K = Value::Kind;
    if (!parse) {
        if (v.size() != 2 || v[0].kind != K::Character || v[1].kind != K::Character)
            return Value::boolean(false);
        const std::string sub = v[0].text, text = c_text(v[1]);
        if (sub.empty() || sub.find('\0') != std::string::npos) return Value::nil();
        size_t count = 0;
        for (size_t at = text.find(sub); at != std::string::npos; at = text.find(sub, at))
            ++count, at += sub.size();
        return Value::numeric(double(count));
    }
    if (v.size() != 3 || v[0].kind != K::Numeric || v[1].kind != K::Character ||
        v[2].kind != K::Character)
        return Value::boolean(false);
    const int n = host_to_int16(v[0].number);
    const std::string set = c_text(v[1]), text = c_text(v[2]);
    if (set.empty() || n < 1) return Value::boolean(false);
    int seen = 0;
    for (size_t at = text.find_first_not_of(set); at != std::string::npos;) {
        const size_t end = std::min(text.find_first_of(set, at), text.size());
        if (++seen == n) return Value::character(text.substr(at, end - at));
        at = text.find_first_not_of(set, end);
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
    xbn::CallResult result = host.call(parse ? PARSESTR : COUNTSTR, args);
    if (!result.defects.empty() || result.error) std::abort();
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].text != before[i].text) std::abort();
    const Value want = model(parse, before);
    if (!want.is_nil() && !same(result.value, want)) std::abort();
    return 0;
}
