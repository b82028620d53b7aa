// Dates as the runtime writes and reads them (DTOC, CTOD, DTOS, YEAR, MONTH, DAY, DOW, CDOW,
// CMONTH), SET CENTURY, and STRZERO.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "dates.h"
#include "interp.h"
#include "numbers.h"

namespace xbn::shell {

namespace {

constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

bool valid_ymd(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kLength[m - 1] + (m == 2 && leap);
}

// The fields of a format in their order: 'd', 'm', 'y', each once.
std::string field_order(const std::string& format) {
    std::string order;
    for (const char c : format) {
        const char l = char(std::tolower(static_cast<unsigned char>(c)));
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
    }
    return order;
}

// Day 1 is a Monday (0001-01-01): 0 for Sunday.
int weekday(int32_t date) {
    return int(date % 7);
}

}  // namespace

std::string date_text(const std::string& f, int32_t date) {
    int y = 0, m = 0, d = 0;
    if (date != 0) date_to_ymd(date, y, m, d);
    std::string out;
    for (size_t i = 0; i < f.size();) {
        const char l = char(std::tolower(static_cast<unsigned char>(f[i])));
        size_t n = 1;
        while (i + n < f.size() && std::tolower(static_cast<unsigned char>(f[i + n])) == l) ++n;
        if (l != 'd' && l != 'm' && l != 'y') {
            out += f[i++];
            continue;
        }
        // A run of the letter stands for its field, as many digits as letters.
        int value = l == 'd' ? d : l == 'm' ? m : y;
        std::string digits(n, '0');
        for (size_t k = n; k-- > 0; value /= 10) digits[k] = char('0' + value % 10);
        out += date == 0 ? std::string(n, ' ') : digits;
        i += n;
    }
    return out;
}

std::string printed_text(const Session& s, const Value& v) {
    if (v.kind == Value::Kind::Numeric) return str_default(v);
    if (v.kind == Value::Kind::Date) return date_text(s, v.date);
    return value_text(v);
}

Value date_setting(Session& s, Args& a, int which) {
    DateSettings& d = *s.dates;
    if (which == 4) {
        const Value before = Value::character(d.format);
        if (a.has(1)) d.format = a.text(1);
        return before;
    }
    const Value before = Value::numeric(d.epoch);
    if (a.has(1)) d.epoch = int(std::clamp(a.whole(1, 1900), 0.0, 9999.0));
    return before;
}

namespace {

// CTOD: the digits of the text in the order of the format's fields; a year of up to two digits
// (none: 0) in the hundred years from the epoch. Anything that is no date gives the empty date.
int32_t read_date(const Session& s, const std::string& text) {
    const std::string order = field_order(s.dates->format);
    int values[3] = {0, 0, 0};
    int lengths[3] = {0, 0, 0};
    size_t field = 0, i = 0;
    while (field < 3 && field < order.size()) {
        while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        int n = 0, len = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && len < 9)
            n = n * 10 + (text[i++] - '0'), ++len;
        values[field] = n;
        lengths[field++] = len;
    }
    if (order.size() < 3) return 0;  // (a field missing from the text counts as 0)
    int y = 0, m = 0, d = 0, ylen = 0;
    for (size_t k = 0; k < 3; ++k) {
        if (order[k] == 'd') d = values[k];
        if (order[k] == 'm') m = values[k];
        if (order[k] == 'y') y = values[k], ylen = lengths[k];
    }
    if (ylen <= 2) {
        const int epoch = s.dates->epoch;
        y += epoch / 100 * 100;
        if (y < epoch) y += 100;
    }
    return valid_ymd(y, m, d) ? date_from_ymd(y, m, d) : 0;
}

bool century(const Session& s) {
    return upper_ascii(s.dates->format).find("YYYY") != std::string::npos;
}

// SET CENTURY that changes the century gives the format in capitals, as the runtime does.
void set_century(Session& s, bool on) {
    if (century(s) == on) return;
    std::string& f = s.dates->format;
    f = upper_ascii(f);
    const size_t y = f.find('Y');
    if (y == std::string::npos) return;
    size_t n = 0;
    while (y + n < f.size() && f[y + n] == 'Y') ++n;
    f.replace(y, n, on ? "YYYY" : "YY");
}

int32_t date_arg(const Args& a, size_t i) {
    if (i >= a.size() || a[i].get().kind != Value::Kind::Date)
        a.fail("argument " + std::to_string(i + 1) + " must be a date");
    return a[i].get().date;
}

// One field of a date (0 for the empty date) as a number of the width the runtime gives it.
Value date_field(const Args& a, int which, int width) {
    const int32_t date = date_arg(a, 0);
    int y = 0, m = 0, d = 0;
    if (date != 0) date_to_ymd(date, y, m, d);
    return Value::numeric(which == 0 ? y : which == 1 ? m : d, width, 0);
}

void add(Tables& t) {
    t.builtin("DTOC", 1, 1,
              [](Session& s, Args& a) { return Value::character(date_text(s, date_arg(a, 0))); });
    t.builtin("CTOD", 1, 1,
              [](Session& s, Args& a) { return Value::day(read_date(s, a.text(0))); });
    t.builtin("DTOS", 1, 1, [](Session&, Args& a) {
        const int32_t date = date_arg(a, 0);
        if (date == 0) return Value::character(std::string(8, ' '));
        int y, m, d;
        date_to_ymd(date, y, m, d);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        return Value::character(buf);
    });
    t.builtin("STOD", 1, 1, [](Session&, Args& a) {
        const std::string& s = a.text(0);
        if (s.size() < 8 || !std::all_of(s.begin(), s.begin() + 8, [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return Value::day(0);
        const int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(4, 2)),
                  d = std::stoi(s.substr(6, 2));
        return Value::day(valid_ymd(y, m, d) ? date_from_ymd(y, m, d) : 0);
    });
    t.builtin("YEAR", 1, 1, [](Session&, Args& a) { return date_field(a, 0, 5); });
    t.builtin("MONTH", 1, 1, [](Session&, Args& a) { return date_field(a, 1, 3); });
    t.builtin("DAY", 1, 1, [](Session&, Args& a) { return date_field(a, 2, 3); });
    t.builtin("DOW", 1, 1, [](Session&, Args& a) {
        const int32_t date = date_arg(a, 0);
        return Value::numeric(date == 0 ? 0 : weekday(date) + 1, 3, 0);
    });
    t.builtin("CDOW", 1, 1, [](Session&, Args& a) {
        const int32_t date = date_arg(a, 0);
        return Value::character(date == 0 ? "" : kDays[weekday(date)]);
    });
    t.builtin("CMONTH", 1, 1, [](Session&, Args& a) {
        const int32_t date = date_arg(a, 0);
        if (date == 0) return Value::character("");
        int y, m, d;
        date_to_ymd(date, y, m, d);
        return Value::character(kMonths[m - 1]);
    });
    // __SETCENTURY([lOn]): SET CENTURY ON|OFF, the year of the format in four digits or two.
    t.builtin("__SETCENTURY", 0, 1, [](Session& s, Args& a) {
        const bool before = century(s);
        if (a.has(0)) {
            if (a[0].get().kind != Value::Kind::Logical) a.fail("argument 1 must be a logical");
            set_century(s, a[0].get().logical);
        }
        return Value::boolean(before);
    });
    // __SETDATESTYLE(format): SET DATE style, in the century SET CENTURY set.
    t.builtin("__SETDATESTYLE", 1, 1, [](Session& s, Args& a) {
        const bool on = century(s);
        std::string f = a.text(0);
        const size_t y = f.find("yy");
        if (on && y != std::string::npos && f.find("yyyy") == std::string::npos) f.insert(y, "yy");
        s.dates->format = std::move(f);
        return Value::nil();
    });
    // STRZERO(n [, length [, decimals]]): STR's text with zeros for its leading blanks, a
    // minus first.
    t.builtin("STRZERO", 1, 3, [](Session& s, Args& a) {
        std::vector<Arg> args(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            if (i > 0 && !a.has(i)) continue;
            a.numeric(i);
            args[i].value = a[i].get();
        }
        std::string text;
        try {
            text = s.interpreter().call("STR", args).text;
        } catch (const ScriptError& e) {
            a.fail(e.message.substr(e.message.find(':') + 2));  // STR's reason, in our name
        }
        const size_t minus = text.find('-');
        for (char& c : text)
            if (c == ' ' || c == '-') c = '0';
        if (minus != std::string::npos && !text.empty()) text[0] = '-';
        return Value::character(std::move(text));
    });
}

}  // namespace

const Module kDateModule{"dates", add, nullptr, nullptr};

}  // namespace xbn::shell
