// Calls routines through a fresh reference host and checks that the call left no defect.
#pragma once

#include <gtest/gtest.h>
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <charconv>
#include <string>
#include <system_error>
#include <vector>

#include "reference_host.h"

namespace xbn::testing {

inline Value S(std::string s) {
    return Value::character(std::move(s));
}
inline Value N(double d) {
    return Value::numeric(d);
}
inline Value L(bool b) {
    return Value::boolean(b);
}
inline Value A(std::vector<Value> v) {
    return Value::make_array(std::move(v));
}
inline Value NIL() {
    return Value::nil();
}

// A number exactly: the shortest text that reads back as the same double (2, 2.5, -0, nan),
// so that a fraction or a wrong sign is never hidden.
inline std::string show_number(double d) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, d);
    return error == std::errc() ? std::string(text, end) : "?";
}

// The printed form of a value; strings quoted, false as .F., numbers exactly.
inline std::string show(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Nil:
            return "NIL";
        case Value::Kind::Character:
            return "\"" + v.text.str() + "\"";
        case Value::Kind::Numeric:
            return show_number(v.number);
        case Value::Kind::Logical:
            return v.logical ? ".T." : ".F.";
        case Value::Kind::Date:
            return "date";
        case Value::Kind::Array:
            return "array";
        case Value::Kind::Block:
            return "block";
    }
    return "?";
}

class HostTest : public ::testing::Test {
  protected:
    ReferenceHost host;
    // Calls by name through the routine table, as the runtime does.
    Value call(const char* name, std::vector<Value> args) {
        const RoutineEntry* e = routine_find(name, std::char_traits<char>::length(name));
        EXPECT_NE(e, nullptr) << name;
        if (!e) return Value::nil();
        CallResult r = host.call(e->routine, std::move(args));
        EXPECT_TRUE(r.defects.empty()) << name << ": " << (r.defects.empty() ? "" : r.defects[0]);
        EXPECT_EQ(r.error, 0) << name;
        return r.value;
    }
    CallResult call_args(const char* name, std::span<const Arg> args) {
        const RoutineEntry* e = routine_find(name, std::char_traits<char>::length(name));
        return host.call(e ? e->routine : nullptr, args);
    }
};

}  // namespace xbn::testing
