// Calls routines through a fresh reference host and checks that the call left no defect.
#pragma once

#include <gtest/gtest.h>
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <string>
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

// The printed form of a value, as the shell shows it; strings quoted, false as .F.
inline std::string show(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Nil:
            return "NIL";
        case Value::Kind::Character:
            return "\"" + v.text + "\"";
        case Value::Kind::Numeric:
            return std::to_string(static_cast<long long>(v.number));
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
