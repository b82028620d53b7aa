// The shell's built-in functions, with their usual xBase meaning.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shell.h"

namespace xbn::shell {

namespace {

// A count argument: numeric, truncated, at least 0 and at most limit.
size_t count_arg(const Args& a, size_t i, double limit = 1e9) {
    // Cutting off the fraction comes before the sign test, so -0.5 counts as 0. A negative count
    // is taken as 0 and not refused, while one above limit fails the call. The message counts
    // arguments from 1, though i counts from 0.
    const double d = std::trunc(a.number(i));
    if (d < 0) return 0;
    if (d > limit) a.fail("argument " + std::to_string(i + 1) + " is too large");
    return size_t(d);
}

// A length that a string caps: numeric, truncated, from 0 to most.
size_t length_arg(const Args& a, size_t i, size_t most) {
    // Too large a length is no error here: LEFT("abc", 1e20) gives all 3 bytes. The comparison is
    // made in double, before the cast, because converting a double beyond the range of size_t is
    // undefined.
    const double d = std::trunc(a.number(i));
    if (d <= 0) return 0;
    return d >= double(most) ? most : size_t(d);
}

// Each element gets a recursive call of its own, so the rows are separate arrays and a change to
// one leaves the others alone. With dims {2, 3} the outer call makes 2 elements and fills each
// with an array of 3 default values. A dimension of 0 ends the recursion there with an empty
// array.
Value make_array(const std::vector<size_t>& dims, size_t at) {
    std::vector<Value> elements(dims[at]);
    if (at + 1 < dims.size())
        for (Value& e : elements) e = make_array(dims, at + 1);
    return Value::make_array(std::move(elements));
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Texts measured, made, cut and cased.
void add_text(Tables& t) {
    t.builtin("LEN", 1, 1, [](Session&, Args& a) {
        const Value& v = a[0].get();
        if (v.kind == Value::Kind::Character) return Value::numeric(double(v.text.size()));
        if (v.kind == Value::Kind::Array) return Value::numeric(double(v.array->size()));
        a.fail("needs a character value or an array");
    });
    t.builtin("CHR", 1, 1, [](Session&, Args& a) {
        // The code modulo 256, for any size of number.
        const double code = std::fmod(std::trunc(a.number(0)), 256.0);
        if (std::isnan(code)) a.fail("the code must be a finite number");
        return Value::character(std::string(1, char(int(code < 0 ? code + 256 : code))));
    });
    t.builtin("ASC", 1, 1, [](Session&, Args& a) {
        const std::string& s = a.text(0);
        return Value::numeric(s.empty() ? 0 : double(static_cast<unsigned char>(s[0])));
    });
    t.builtin("REPLICATE", 2, 2, [](Session& session, Args& a) {
        const std::string& s = a.text(0);
        const size_t n = count_arg(a, 1);
        if (s.empty()) return Value::character("");
        if (n > SIZE_MAX / s.size()) a.fail("the result would be too long");
        session.check_text_size(s.size() * n);
        std::string out;
        out.reserve(s.size() * n);
        for (size_t i = 0; i < n; ++i) out += s;
        return Value::character(std::move(out));
    });
    t.builtin("SPACE", 1, 1, [](Session& session, Args& a) {
        const size_t n = count_arg(a, 0);
        session.check_text_size(n);
        return Value::character(std::string(n, ' '));
    });
    t.builtin("SUBSTR", 2, 3, [](Session&, Args& a) {
        const std::string& s = a.text(0);
        double start = std::trunc(a.number(1));
        const double n = double(s.size());
        if (start < 0) start = n + start + 1;  // counted from the right
        if (start < 1) start = 1;
        if (start > n) return Value::character("");
        double len = a.has(2) ? std::trunc(a.number(2)) : n;
        if (len <= 0) return Value::character("");
        return Value::character(s.substr(size_t(start) - 1, size_t(std::fmin(len, n))));
    });
    t.builtin("LEFT", 2, 2, [](Session&, Args& a) {
        const std::string& s = a.text(0);
        return Value::character(s.substr(0, length_arg(a, 1, s.size())));
    });
    t.builtin("RIGHT", 2, 2, [](Session&, Args& a) {
        const std::string& s = a.text(0);
        const size_t n = length_arg(a, 1, s.size());
        return Value::character(s.substr(s.size() - n));
    });
    t.builtin("UPPER", 1, 1,
              [](Session&, Args& a) { return Value::character(upper_ascii(a.text(0))); });
    t.builtin("LOWER", 1, 1, [](Session&, Args& a) {
        std::string s = a.text(0);
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return Value::character(std::move(s));
    });
}

// A value's type, a number's whole part, a new array.
void add_values(Tables& t) {
    t.builtin("VALTYPE", 1, 1,
              [](Session&, Args& a) { return Value::character(type_name(a[0].get())); });
    t.builtin("INT", 1, 1, [](Session&, Args& a) {
        // The whole part keeps the places the number had before its point. It is taken from
        // the size grown by a factor of 1 + 2^-52 (to the nearest double), as the runtime
        // does: 2.9999999999999996 (a 3 that binary arithmetic made inexact) is 3, and a
        // product past 2^53 may come out a step larger.
        if (a[0].get().exact) return a[0].get();
        double x = a.numeric(0);
        if (std::isfinite(x)) x = std::copysign(std::floor(std::fabs(x) * (1 + 0x1p-52)), x);
        // Within 64 bits the whole part is an exact whole number, as the runtime's is.
        Value v = Value::numeric(x == 0 ? 0.0 : x, a[0].get().width, 0);
        if (std::fabs(v.number) < 0x1p63) {
            v.exact = true;
            v.whole = int64_t(v.number);
        }
        return v;
    });
    // ARRAY counts its dimensions itself, with errors that say so.
    t.builtin("ARRAY", kAnyArity, [](Session& session, Args& a) {
        if (a.empty()) a.fail("takes at least one dimension");
        if (a.size() > kMostDimensions)
            a.fail("takes at most " + std::to_string(kMostDimensions) + " dimensions");
        std::vector<size_t> dims;
        double cells = 1;
        for (size_t i = 0; i < a.size(); ++i) {
            dims.push_back(count_arg(a, i, 4096 * 1024));
            cells *= double(dims.back() ? dims.back() : 1);
            if (cells > double(kMostElements)) a.fail("the array would be too large");
        }
        if (cells * double(sizeof(Value)) > double(session.memory_limit()))
            session.too_large("ARRAY: the array");
        return make_array(dims, 0);
    });
}

// Bytes to hex digits and back.
void add_hex(Tables& t) {
    t.builtin("STRTOHEX", 1, 1, [](Session& session, Args& a) {
        static const char digits[] = "0123456789ABCDEF";
        const std::string& s = a.text(0);
        session.check_text_size(s.size(), s.size());
        std::string out;
        out.reserve(s.size() * 2);
        for (unsigned char c : s) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return Value::character(std::move(out));
    });
    t.builtin("HEXTOSTR", 1, 1, [](Session&, Args& a) {
        const std::string& s = a.text(0);
        std::string hex;
        for (char c : s)
            if (!std::isspace(static_cast<unsigned char>(c))) hex += c;
        if (hex.size() % 2) a.fail("needs an even number of hex digits");
        std::string out;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
            if (hi < 0 || lo < 0) {
                std::string bad = "'";
                bad.append(hex, i, 2);
                a.fail(bad.append("' is not a hex byte"));
            }
            out += char(hi << 4 | lo);
        }
        return Value::character(std::move(out));
    });
}

void add(Tables& t) {
    add_text(t);
    add_values(t);
    add_hex(t);
}

}  // namespace

const Module kBuiltinsModule{"builtins", add, nullptr, nullptr};

}  // namespace xbn::shell
