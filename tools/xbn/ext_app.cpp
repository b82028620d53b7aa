// Built-ins an application needs beside the routines: keys, number formatting, padding,
// the screen's size and the output position, and the clock.
#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "ext_mouse.h"
#include "interp.h"
#include "mouse_sim.h"
#include "numbers.h"

namespace xbn::shell {

// INKEY without a terminal: the waits in a row that found no key.
struct KeyWaits {
    int empty = 0;
};

namespace {

// The text PADL and PADR pad: a character value as it is, a number as STR shows it without
// its leading blanks, other values as ? prints them.
std::string pad_source(const Value& v) {
    if (v.kind == Value::Kind::Numeric) {
        const std::string s = str_default(v);
        return s.substr(std::min(s.find_first_not_of(' '), s.size()));
    }
    return v.kind == Value::Kind::Character ? v.text.str() : value_text(v);
}

// VAL: blanks, a sign, digits and a fraction; the rest is ignored. Its width is the text's
// length and its decimals the characters after the first point, as the runtime has them.
Value val_of(const std::string& s) {
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) i = s.size();
    const size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && s[i] == '.') ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    double d = std::strtod(s.substr(start, i - start).c_str(), nullptr);
    if (!std::isfinite(d)) d = 0;
    if (d == 0) d = 0;  // no -0
    const size_t point = s.find('.');
    const int decimals =
        point == std::string::npos ? 0 : int(std::min<size_t>(s.size() - point - 1, kMostDecimals));
    const size_t whole = decimals > 0 ? point : s.size();
    Value v = s.empty() || whole > 10 ? Value::numeric(d, decimals)
                                      : Value::numeric(d, int(whole), decimals);
    // Digits alone (and a sign) within 64 bits: a whole number the runtime keeps exact.
    const std::string number = s.substr(start, i - start);
    if (decimals == 0 && point == std::string::npos && !number.empty() && number != "-" &&
        number != "+") {
        errno = 0;
        char* end = nullptr;
        const long long n = std::strtoll(number.c_str(), &end, 10);
        if (errno == 0 && end && *end == '\0' && n != INT64_MIN) {
            v.exact = true;
            v.whole = n;
        }
    }
    return v;
}

Value pad(Session& session, const Args& a, bool left) {
    std::string s = pad_source(a[0].get());
    double n = std::trunc(a.number(1));
    if (n < 0) n = 0;
    if (n > double(1 << 24)) a.fail("the length is too large");
    char fill = ' ';
    if (a.has(2)) {
        // An empty fill pads with CHR(0), as the runtime does.
        const std::string& f = a.text(2);
        fill = f.empty() ? '\0' : f[0];
    }
    const size_t len = size_t(n);
    session.check_text_size(len);
    if (s.size() >= len) return Value::character(s.substr(0, len));
    const std::string padding(len - s.size(), fill);
    return Value::character(left ? padding + s : s + padding);
}

// Waits in a row with no terminal and nothing queued, before a script counts as stuck.
constexpr int kMostEmptyWaits = 10000;

// One key for INKEY: the KEYBOARD queue first, then the terminal.
int next_key(Session& s, int timeout_ms) {
    if (!s.keyboard.empty()) {
        s.key_waits->empty = 0;
        Session::QueuedInput in = std::move(s.keyboard.front());
        s.keyboard.pop_front();
        if (in.action) {
            in.action(s);
            return 0;
        }
        return in.key;
    }
    if (s.key_source) return s.key_source(timeout_ms);
    // Without a terminal no key can come once the queue is empty: a script that waits for
    // one is stopped rather than left to spin.
    if (timeout_ms < 0)
        throw ScriptError{
            "INKEY(0) would wait for ever: there is no terminal and no key left "
            "(give keys with KEYBOARD, or run with --tty)"};
    if (timeout_ms > 0 && ++s.key_waits->empty > kMostEmptyWaits)
        throw ScriptError{
            "INKEY keeps waiting for keys that cannot come: there is no terminal and no key "
            "left (give keys with KEYBOARD, or run with --tty)"};
    return 0;
}

// The machine's local time now, as DATE and TIME read it.
std::tm local_now() {
    const time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

void add(Tables& t) {
    const Arity inkey{0, 1, "takes at most one argument, the seconds to wait"};
    t.builtin("INKEY", inkey, [](Session& s, Args& a) {
        int timeout_ms = 0;  // INKEY(): no wait
        if (a.has(0)) {
            const double secs = a.number(0);
            timeout_ms = secs <= 0 ? -1 : int(std::fmin(secs, 86400.0) * 1000.0);
        }
        if (s.refresh) s.refresh();
        const int key = next_key(s, timeout_ms);
        // A key that ended a wait with no time limit: the clicks made meanwhile were made
        // while nobody read the mouse, and are not read after it.
        if (key != 0 && timeout_ms < 0)
            if (MouseSim* sim = s.mouse->sim()) sim->keys_read();
        return Value::numeric(key);
    });
    // A key by its code after the keys queued, as KEYBOARD queues characters: the function
    // and cursor keys too (F2 is -1).
    t.builtin("HB_KEYPUT", {1, 1, "takes one key code"}, [](Session& s, Args& a) {
        const double key = a.whole(0, 0, double(INT32_MAX));
        s.check_queue_size(1);
        s.keyboard.push_back({int(key), nullptr});
        return Value::nil();
    });
    t.builtin("STR", {1, 3, "takes a number, a length and decimals"}, [](Session& s, Args& a) {
        const double n = a.numeric(0);
        if (!a.has(1)) return Value::character(str_default(a[0].get()));
        // A length below 1 (or NaN) is the default 10; with a length the decimals are 0
        // unless given.
        const double l = std::trunc(a.numeric(1));
        if (l > kLongestNumberText)
            a.fail("the length must be at most " + std::to_string(kLongestNumberText));
        const int length = l >= 1 ? int(l) : 10;
        s.check_text_size(size_t(length));
        // A length of 1 has no room for decimals: they are dropped, not shown as a star.
        const int decimals = a.has(2) && length > 1 ? std::max(decimals_arg(a, 2), 0) : 0;
        if (a[0].get().exact && decimals == 0) {
            const std::string digits = exact_text(a[0].get());
            if (digits.size() > size_t(length))
                return Value::character(std::string(size_t(length), '*'));
            return Value::character(std::string(size_t(length) - digits.size(), ' ') + digits);
        }
        return Value::character(str_fixed(n, length, decimals));
    });
    t.builtin("VAL", {1, 1, "takes one character value"},
              [](Session&, Args& a) { return val_of(a.text(0)); });
    for (const bool left : {true, false})
        t.builtin(left ? "PADL" : "PADR",
                  {2, 3, "takes a value, a length and an optional fill character"},
                  [left](Session& s, Args& a) { return pad(s, a, left); });
    // The screen's size and the output position; like the runtime, they pay no heed to
    // arguments.
    t.builtin("ROW", kAnyArity,
              [](Session& s, Args&) { return Value::numeric(s.host.cursor_row); });
    t.builtin("COL", kAnyArity,
              [](Session& s, Args&) { return Value::numeric(s.host.cursor_col); });
    t.builtin("MAXROW", kAnyArity,
              [](Session& s, Args&) { return Value::numeric(s.host.screen().rows() - 1); });
    t.builtin("MAXCOL", kAnyArity,
              [](Session& s, Args&) { return Value::numeric(s.host.screen().cols() - 1); });
    // SETMODE(rows, cols): the screen's size is the run's (--rows, --cols) and does not
    // change, so it answers whether the screen already has that size.
    const Arity mode{2, 2, "takes 2 arguments (rows, columns), not {n}"};
    t.builtin("SETMODE", mode, [](Session& s, Args& a) {
        return Value::boolean(a.number(0) == s.host.screen().rows() &&
                              a.number(1) == s.host.screen().cols());
    });
    // SETCANCEL([lOn]): the shell has no cancel key, Alt-C reaches the program as a key (302),
    // Ctrl-C as 3, so the setting is off and stays off; turning it on is refused by name.
    t.builtin("SETCANCEL", 0, 1, [](Session&, Args& a) {
        if (a.has(0)) {
            if (a[0].get().kind != Value::Kind::Logical) a.fail("argument 1 must be a logical");
            if (a[0].get().logical)
                a.fail("on is not supported: the shell has no cancel key (Alt-C is a key, 302)");
        }
        return Value::boolean(false);
    });
    // WAIT [text]: the text (a default one without it), a key, the key shown when it is a
    // printable one, and the end of the line.
    t.builtin("__WAIT", 0, 1, [](Session& s, Args& a) {
        std::string line = a.has(0) ? value_text(a[0].get()) : "Press any key to continue...";
        s.interpreter().print(line);
        if (s.refresh) s.refresh();
        const int key = next_key(s, -1);
        line = key >= 32 && key < 256 ? std::string(1, char(key)) : std::string();
        s.interpreter().print(line + "\n");
        return Value::numeric(key);
    });
    t.builtin("DATE", 0, 0, [](Session&, Args&) {
        const std::tm local = local_now();
        return Value::day(date_from_ymd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    });
    t.builtin("TIME", 0, 0, [](Session&, Args&) {
        const std::tm local = local_now();
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
        return Value::character(buf);
    });
    t.builtin("SECONDS", kAnyArity, [](Session&, Args&) {
        // Seconds since midnight, local time, to the hundredth.
        timeval tv{};
        gettimeofday(&tv, nullptr);
        std::tm local{};
        const time_t now = tv.tv_sec;
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        const double secs = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                            std::floor(tv.tv_usec / 10000.0) / 100.0;
        return Value::numeric(secs, 2);
    });
}

}  // namespace

const Module kAppModule{"app", add, nullptr, nullptr};

}  // namespace xbn::shell
