// Numbers as the runtime shows and rounds them, and the built-ins on numbers and pictures:
// ROUND, ABS, MAX, MIN, MOD, TRANSFORM.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dates.h"
#include "numbers.h"

namespace xbn::shell {

namespace {

// The first n significant digits of x > 0, correctly rounded, and the power of ten of the
// first of them.
std::string significant(double x, int n, int& exponent) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", n - 1, x);
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    exponent = *p ? std::atoi(p + 1) : 0;
    return digits;
}

}  // namespace

std::string rounded_digits(double x, int decimals) {
    x = std::fabs(x);
    if (x == 0 || !std::isfinite(x)) return "0";
    int e = 0;
    // A cut past the 16th digit keeps the 16 nearest digits, zeros after them.
    std::string d = significant(x, 16, e);
    long keep = long(e) + 1 + decimals;  // digits before the cut
    if (keep >= 16) return d.append(size_t(keep - 16), '0');
    // Else the digits of the double itself (40 are exact enough), cut half up. When n digits
    // are kept, fewer than 15, a number that lies below the half by less than 0.8 x 10^(n - 16)
    // of a unit in the last of them (0.8 of a unit in the 16th digit) still counts as the
    // half, as the runtime has it: 1.005 (1.00499999999999989...) shows 1.01, while 2.675 - 2
    // (0.67499999999999982...) shows 0.67.
    d = significant(x, 40, e);
    keep = long(e) + 1 + decimals;
    if (keep < 0) return "0";
    std::string rest = d.substr(size_t(keep));
    d.resize(size_t(keep));
    bool up = !rest.empty() && rest[0] >= '5';
    if (!up && keep < 15) {
        // The first 20 digits after the cut, against 1/2 - 0.8 x 10^(keep - 16), both in
        // units of 10^-20.
        rest.resize(20, '0');
        unsigned __int128 after = 0, limit = 5;
        for (const char c : rest) after = after * 10 + unsigned(c - '0');
        for (int i = 0; i < 19; ++i) limit *= 10;
        unsigned __int128 tolerance = 8;
        for (long i = 0; i < keep + 3; ++i) tolerance *= 10;
        up = after > limit - tolerance;
    }
    if (up) {
        size_t i = d.size();
        while (i > 0 && d[i - 1] == '9') d[--i] = '0';
        if (i == 0)
            d.insert(d.begin(), '1');
        else
            ++d[i - 1];
    }
    const size_t first = d.find_first_not_of('0');
    return first == std::string::npos ? "0" : d.substr(first);
}

namespace {

// The floor of (p + 1/2) x (1 + 2^-52), that product rounded to the nearest double first, for
// 0 <= p < 2^52; worked out exactly in integers. This is how the runtime's ROUND decides a
// half: a number a step or two below it, as binary arithmetic leaves 8.325 - 7, still counts
// as the half when it lies within that factor of it, and one further below does not.
uint64_t tolerant_floor(double p) {
    int e = 0;
    const double f = std::frexp(p, &e);  // p = f x 2^e, f from 0.5 up to 1
    const int k = 53 - e;                // p = P / 2^k, P a whole number below 2^53
    if (p == 0 || k > 62) return 0;      // far below a half
    const auto P = uint64_t(std::ldexp(f, 53));
    using Wide = unsigned __int128;
    // (p + 1/2) x (1 + 2^-52) = M / 2^shift, exactly.
    Wide m = (Wide(P) + (Wide(1) << (k - 1))) * ((Wide(1) << 52) + 1);
    int shift = k + 52;
    int bits = 0;
    for (Wide v = m; v; v >>= 1) ++bits;
    if (bits > 53) {  // to 53 significant bits, a tie to the even one
        const int drop = bits - 53;
        const Wide rest = m & ((Wide(1) << drop) - 1), half = Wide(1) << (drop - 1);
        m >>= drop;
        if (rest > half || (rest == half && (m & 1))) ++m;
        shift -= drop;
    }
    return shift <= 0 ? uint64_t(m << -shift) : uint64_t(m >> shift);
}

}  // namespace

std::string fixed_text(double x, int decimals, bool& negative) {
    std::string d = rounded_digits(x, decimals);
    negative = x < 0 && d != "0";
    if (decimals <= 0) return d;
    const size_t dec = size_t(decimals);
    if (d.size() <= dec) d.insert(0, dec + 1 - d.size(), '0');
    d.insert(d.size() - dec, 1, '.');
    return d;
}

double round_to(double x, int decimals) {
    if (x == 0 || !std::isfinite(x)) return x;
    int e = 0;
    significant(std::fabs(x), 17, e);
    if (long(e) + 1 + decimals >= 17) return x;  // nothing to cut
    // The runtime rounds the double it has, scaled by 10^decimals, as it is.
    const double scale = std::pow(10.0, std::abs(decimals));
    const double p = decimals >= 0 ? std::fabs(x) * scale : std::fabs(x) / scale;
    if (!(p < 0x1p52)) return x;
    const uint64_t whole = tolerant_floor(p);
    if (whole == 0) return 0;
    std::string text = std::to_string(whole);
    text += 'e';
    text += std::to_string(-decimals);
    const double rounded = std::strtod(text.c_str(), nullptr);
    return x < 0 ? -rounded : rounded;
}

std::string str_fixed(double x, int length, int decimals) {
    const std::string stars(size_t(length), '*');
    // A fraction needs at least "0." before its decimals.
    if (!std::isfinite(x) || (decimals > 0 && decimals + 2 > length)) return stars;
    bool negative = false;
    std::string s = fixed_text(x, decimals, negative);
    if (negative) s.insert(0, 1, '-');
    if (s.size() > size_t(length)) return stars;
    return std::string(size_t(length) - s.size(), ' ') + s;
}

int decimals_arg(const Args& a, size_t i) {
    const double d = std::trunc(a.numeric(i));
    if (std::isnan(d)) return 0;
    return int(std::clamp(d, double(-kMostDecimals), double(kMostDecimals)));
}

std::string exact_text(const Value& v) {
    return std::to_string(v.whole);
}

std::string str_default(const Value& v) {
    const int length = v.width + (v.decimals > 0 ? v.decimals + 1 : 0);
    if (!std::isfinite(v.number)) return std::string(size_t(std::max(length, 1)), '*');
    bool negative = false;
    std::string s;
    if (v.exact && v.decimals == 0) {
        s = exact_text(v);
    } else if (v.decimals == 0 && v.number == std::trunc(v.number) &&
               std::fabs(v.number) < 0x1p63) {
        // A whole double without decimals shows all its digits, as a whole number does.
        s = std::to_string(int64_t(v.number));
    } else {
        s = fixed_text(v.number, v.decimals, negative);
        if (negative) s.insert(0, 1, '-');
    }
    // A result of more than 20 digits shows as stars in its 20 places (and its decimals); a
    // narrower number widens to what it needs.
    if (v.width >= 20 && s.size() > size_t(length)) return std::string(size_t(length), '*');
    if (s.size() < size_t(length)) s.insert(0, size_t(length) - s.size(), ' ');
    return s;
}

namespace {

// A picture: the function letters after '@' up to the first space, then the template.
struct Picture {
    bool left = false, blank_zero = false, parens = false, credit = false, debit = false;
    bool european = false, insert = false, upper = false, date = false, parens_right = false;
    size_t scroll = 0;  // @S<n>: at most n characters of a character value
    std::string tmpl;
};

Picture parse_picture(const std::string& text) {
    Picture p;
    if (text.empty() || text[0] != '@') {
        p.tmpl = text;
        return p;
    }
    size_t i = 1;
    for (; i < text.size() && text[i] != ' '; ++i) {
        switch (std::toupper(static_cast<unsigned char>(text[i]))) {
            case 'B':
                p.left = true;
                break;
            case 'Z':
                p.blank_zero = true;
                break;
            case '(':
                p.parens = true;
                break;
            case ')':
                p.parens_right = true;
                break;
            case 'D':
                p.date = true;
                break;
            case 'C':
                p.credit = true;
                break;
            case 'X':
                p.debit = true;
                break;
            case 'E':
                p.european = true;
                break;
            case 'R':
                p.insert = true;
                break;
            case '!':
                p.upper = true;
                break;
            case 'S': {
                size_t n = 0;
                while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
                    n = std::min<size_t>(n * 10 + size_t(text[++i] - '0'), kLongestNumberText);
                p.scroll = n;
                break;
            }
            default:  // the letters of input pictures change nothing in TRANSFORM
                break;
        }
    }
    if (i < text.size()) p.tmpl = text.substr(i + 1);
    return p;
}

bool is_digit_slot(char c) {
    return c == '9' || c == '#' || c == '$' || c == '*';
}

// A number in a template: digit slots 9 # (and $ * that fill the unused places before the
// number with themselves), one '.', ',' between digits, other characters as they are.
// sign: whether a minus takes a place before the digits; european: @E, the point and the
// commas between digits trade places (a comma first in the template, or after all the digits
// of a number without decimals, stays as it is).
std::string number_in_template(double x, const std::string& tmpl, bool sign, bool european) {
    const size_t point = tmpl.find('.');
    size_t int_slots = 0, dec_slots = 0;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        if (point == std::string::npos || i < point)
            int_slots += is_digit_slot(tmpl[i]);
        else
            dec_slots += tmpl[i] == '9' || tmpl[i] == '#';
    }
    bool negative = false;
    const std::string text = fixed_text(x, int(dec_slots), negative);
    const size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole == "0" && int_slots == 0) whole.clear();  // .99 shows 0.5 as .50
    // A minus takes a place of the whole part, as a digit does.
    if (sign && negative) whole.insert(0, 1, '-');
    const bool overflow = !std::isfinite(x) || whole.size() > int_slots;

    std::string out;
    size_t slot = 0, dec = 0;
    size_t minus_at = std::string::npos;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        const char c = tmpl[i];
        const bool in_whole = point == std::string::npos || i < point;
        if (i == point) {
            out += european && (dec_slots > 0 || int_slots == 0) ? ',' : '.';
        } else if (is_digit_slot(c) && in_whole) {
            const size_t lead = int_slots - std::min(int_slots, whole.size());
            if (overflow) {
                out += '*';
            } else if (slot >= lead) {
                if (whole[slot - lead] == '-') minus_at = out.size();
                out += whole[slot - lead];
            } else {
                out += c == '$' || c == '*' ? c : ' ';
            }
            ++slot;
        } else if (!in_whole) {
            // After the point every place of the template takes the next decimal, a
            // character that is no slot (a second point) standing in its place.
            if (c == '9' || c == '#')
                out += dec >= dec_slots    ? ' '
                       : overflow          ? '*'
                       : dec < frac.size() ? frac[dec]
                                           : ' ';
            else
                out += c;
            ++dec;
        } else if (c == ',' && in_whole && !out.empty() && (slot < int_slots || dec_slots > 0)) {
            // Between digits a comma; before them the filling of the place to its left.
            const char prev = out.back();
            out += prev >= '0' && prev <= '9' ? (european ? '.' : ',') : prev;
        } else {
            out += c;
        }
    }
    // A minus with a comma between it and the digits moves onto the comma; its place takes
    // the filling to its left.
    if (minus_at != std::string::npos && minus_at + 1 < out.size() && tmpl[minus_at + 1] == ',') {
        out[minus_at + 1] = '-';
        const char own = tmpl[minus_at];
        out[minus_at] = minus_at > 0 ? out[minus_at - 1] : own == '$' || own == '*' ? own : ' ';
    }
    return out;
}

// Moves the blanks before a number (inside a leading parenthesis) to the end: @B.
std::string left_justify(std::string s) {
    const size_t from = !s.empty() && s[0] == '(' ? 1 : 0;
    const size_t end = s.find_first_not_of(' ', from);
    if (end == std::string::npos || end == from) return s;
    const size_t n = end - from;
    s.erase(from, n);
    return s.append(n, ' ');
}

// The template @D gives a number or a logical (the date picture, month first).
constexpr const char* kDatePicture = "99/99/99";

std::string transform_number(const Value& v, Picture p) {
    const double x = v.number;
    if (p.date && p.tmpl.empty()) p.tmpl = kDatePicture;
    if (p.blank_zero && x == 0) {
        const std::string shown =
            p.tmpl.empty() ? str_default(v) : number_in_template(x, p.tmpl, true, p.european);
        return std::string(shown.size(), ' ');
    }
    // With @( and @X a negative number shows without its minus.
    const bool unsigned_negative = x < 0 && (p.parens || p.debit);
    std::string s;
    if (p.tmpl.empty()) {
        Value shown = v;
        if (unsigned_negative) shown.number = -x, shown.whole = -shown.whole;
        s = str_default(shown);
    } else {
        s = number_in_template(unsigned_negative ? -x : x, p.tmpl, !unsigned_negative, p.european);
    }
    // The parenthesis takes the first place of a template: a number that fills it has no
    // room.
    const auto in_parentheses = [&p](std::string t) {
        if (!p.tmpl.empty() && !t.empty() && std::isdigit(static_cast<unsigned char>(t[0])) &&
            !(t[0] == '0' && (t.size() == 1 || !std::isdigit(static_cast<unsigned char>(t[1])))))
            for (char& c : t)
                if (std::isdigit(static_cast<unsigned char>(c))) c = '*';
        if (t.empty()) return std::string("()");
        t.front() = '(';
        return t + ')';
    };
    if (p.parens && x < 0) s = in_parentheses(s);
    if (p.parens_right && x < 0 && !p.parens) {
        // @): the parenthesis takes the minus's own place, next to the digits. A number
        // that shows no minus (it rounds to 0, or it has no room) has it as @( has it, or
        // without a template in the blank before its digits.
        const size_t minus = s.find('-');
        if (minus != std::string::npos) {
            s[minus] = '(';
            s += ')';
        } else if (!p.tmpl.empty()) {
            s = in_parentheses(number_in_template(-x, p.tmpl, false, p.european));
        } else {
            const size_t first = s.find_first_not_of(' ');
            if (first == 0 || first == std::string::npos)
                s.insert(0, 1, '(');
            else
                s[first - 1] = '(';
            s += ')';
        }
    }
    if (p.credit && x > 0) s += " CR";
    if (p.debit && x < 0) s += " DB";
    if (p.european && p.tmpl.empty())
        for (char& c : s) c = c == '.' ? ',' : c;
    if (p.left) s = left_justify(s);
    if (p.scroll > 0 && s.size() > p.scroll) s.resize(p.scroll);
    return s;
}

// A logical: one place, T or F (Y or N for a template's Y), or the template's first
// character itself when that is no logical slot; with @R the template's other characters
// stand around it (and the value goes at the end when the template has no slot for it).
std::string transform_logical(bool b, Picture p) {
    if ((p.date || p.european) && p.tmpl.empty()) p.tmpl = kDatePicture;
    if (p.blank_zero) return " ";
    const auto slot = [](char c) {
        const char u = upper_ascii(c);
        return u == 'L' || u == 'Y' || u == '#';
    };
    const auto shown = [b](char c) {
        return upper_ascii(c) == 'Y' ? (b ? 'Y' : 'N') : (b ? 'T' : 'F');
    };
    if (p.tmpl.empty()) return std::string(1, b ? 'T' : 'F');
    if (!p.insert) return std::string(1, slot(p.tmpl[0]) ? shown(p.tmpl[0]) : p.tmpl[0]);
    std::string out;
    bool placed = false;
    for (const char c : p.tmpl) {
        if (!slot(c))
            out += c;
        else if (placed)
            out += ' ';
        else
            out += shown(c), placed = true;
    }
    if (!placed) out += b ? 'T' : 'F';
    return out;
}

bool is_letter_slot(char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'A':
        case 'N':
        case 'X':
        case '9':
        case '#':
        case '!':
        case 'L':
        case 'Y':
            return true;
        default:
            return false;
    }
}

// A character value in a template: each slot takes the next character (! in upper case);
// other template characters take a character's place, or with @R are put in between.
std::string transform_text(const std::string& text, const Picture& p) {
    std::string s;
    if (p.date || p.european) {
        // A text under @D or @E takes the date picture, whatever template follows: slashes
        // in the third and sixth places, at most 8 characters; @E puts the day (the fourth
        // and fifth) first.
        s = text.substr(0, std::min<size_t>(text.size(), 8));
        if (p.european && s.size() >= 5) s = s.substr(3, 2) + "/" + s.substr(0, 2) + s.substr(5);
        for (const size_t slash : {size_t(2), size_t(5)})
            if (slash < s.size()) s[slash] = '/';
    } else if (p.tmpl.empty()) {
        s = text;
    } else {
        size_t next = 0;
        for (const char c : p.tmpl) {
            if (next >= text.size() && !p.insert) break;
            if (is_letter_slot(c)) {
                const char ch = next < text.size() ? text[next++] : ' ';
                if (c == 'Y' || c == 'y')  // Y for a Y or a T, N for anything else
                    s += upper_ascii(ch) == 'Y' || upper_ascii(ch) == 'T' ? 'Y' : 'N';
                else
                    s += c == '!' ? upper_ascii(ch) : ch;
            } else {
                s += c;
                if (!p.insert) ++next;
            }
        }
    }
    if (p.upper) s = upper_ascii(std::move(s));
    if (p.scroll > 0 && s.size() > p.scroll) s.resize(p.scroll);
    if (p.blank_zero) s.assign(s.size(), ' ');
    if (p.left) {
        const size_t lead = std::min(s.find_first_not_of(' '), s.size());
        s = s.substr(lead) + std::string(lead, ' ');
    }
    return s;
}

void add(Tables& t) {
    t.builtin("ROUND", 2, 2, [](Session&, Args& a) {
        const double x = a.numeric(0);
        const int decimals = decimals_arg(a, 1);
        return Value::numeric(round_to(x, decimals), std::max(decimals, 0));
    });
    t.builtin("ABS", 1, 1, [](Session&, Args& a) {
        const double x = a.numeric(0);
        // A whole number at or above 0 is given back as it is; any other gets the default
        // width.
        const Value& v = a[0].get();
        if (v.exact && v.whole != INT64_MIN) return v.whole >= 0 ? v : Value::integer(-v.whole);
        if (v.decimals > 0) return Value::numeric(std::fabs(x), v.decimals);
        return x >= 0 ? v : Value::numeric(-x, 0);
    });
    // MAX and MIN give one of their arguments as it is, the first when they are equal.
    for (const bool most : {true, false}) {
        t.builtin(most ? "MAX" : "MIN", 2, 2, [most](Session&, Args& a) {
            const Value &x = a[0].get(), &y = a[1].get();
            if (x.kind == Value::Kind::Date && y.kind == Value::Kind::Date)
                return (most ? x.date >= y.date : x.date <= y.date) ? x : y;
            const double m = a.numeric(0), n = a.numeric(1);
            return (most ? m >= n : m <= n) ? x : y;
        });
    }
    t.builtin("MOD", 2, 2, [](Session& s, Args& a) {
        const double x = a.numeric(0), y = a.numeric(1);
        if (y == 0) return a[0].get();
        // The remainder takes the sign of the divisor.
        double r = std::fmod(x, y);
        if (r != 0 && (r < 0) != (y < 0)) r += y;
        return Value::numeric(r + 0.0, s.numbers->decimals);  // never -0
    });
    // SET(n [, value]): the settings the shell keeps, 3 the decimals (SET DECIMALS TO n), 4
    // the date format (SET DATE) and 5 the epoch (SET EPOCH TO year).
    t.builtin("SET", 1, 2, [](Session& s, Args& a) {
        const double which = a.number(0);
        if (which == 4 || which == 5) return date_setting(s, a, int(which));
        if (which != 3) a.fail("the shell keeps settings 3, 4 and 5 (decimals, date, epoch)");
        const Value before = Value::numeric(s.numbers->decimals);
        if (a.has(1)) s.numbers->decimals = std::max(decimals_arg(a, 1), 0);
        return before;
    });
    t.builtin("TRANSFORM", 2, 2, [](Session& s, Args& a) {
        const std::string& picture = a.text(1);
        if (picture.size() > size_t(kLongestNumberText)) a.fail("the picture is too long");
        const Picture p = parse_picture(picture);
        const Value& v = a[0].get();
        switch (v.kind) {
            case Value::Kind::Numeric:
                return Value::character(transform_number(v, p));
            case Value::Kind::Character:
                return Value::character(transform_text(v.text, p));
            case Value::Kind::Logical:
                return Value::character(transform_logical(v.logical, p));
            case Value::Kind::Date: {
                // A date in the session's format; @E in the day-first one of its century.
                if (!p.european) return Value::character(date_text(s, v.date));
                const bool century = upper_ascii(s.dates->format).find("YYYY") != std::string::npos;
                return Value::character(date_text(century ? "dd/mm/yyyy" : "dd/mm/yy", v.date));
            }
            default:
                a.fail("argument 1 must be a number, a character value, a logical or a date");
        }
    });
}

}  // namespace

const Module kNumberModule{"numbers", add, nullptr, nullptr};

}  // namespace xbn::shell
