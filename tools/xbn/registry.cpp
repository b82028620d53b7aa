// The shell's modules in one list, and the built-in and option tables they fill.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shell.h"

namespace xbn::shell {

namespace {

// The order is the one the modules always had. Options are listed by --help in this order and
// start hooks run in it: the serial ports first, so that a port that cannot be opened stops
// the run before the mouse is set up, and terminal mode last, as it draws the mouse cursor
// on its first picture. Finish hooks run the other way round; the one of
// terminal mode gives the terminal back before --show prints the screen, and the messages it
// held wait for the very end of the run (Session::tell_held), so that they still come after
// the screen.
const Module* const kModules[] = {
    &kBuiltinsModule, &kTextModule,     &kCliModule,    &kAppModule,
    &kDisplayModule,  &kMouseModule,    &kScreenModule, &kTtyModule,
    &kNumberModule,   &kLanguageModule, &kDateModule,   &kLibraryModule,
};

}  // namespace

std::span<const Module* const> modules() {
    return kModules;
}

void Tables::builtin(const std::string& name, Arity arity, BuiltinBody fn) {
    builtins[name] = [name, arity, fn = std::move(fn)](Session& s, std::vector<Arg>& given) {
        Args a(given, name.c_str());
        if (given.size() < arity.lo || given.size() > arity.hi) {
            const std::string n = std::to_string(given.size());
            if (!arity.usage) {
                const std::string want = arity.lo == arity.hi ? std::to_string(arity.lo)
                                                              : std::to_string(arity.lo) + " to " +
                                                                    std::to_string(arity.hi);
                a.fail("takes " + want + " argument(s), not " + n);
            }
            std::string usage = arity.usage;
            if (const size_t at = usage.find("{n}"); at != std::string::npos)
                usage.replace(at, 3, n);
            a.fail(usage);
        }
        return fn(s, a);
    };
}

const Tables& tables() {
    static const Tables filled = [] {
        Tables t;
        for (const Module* m : modules())
            if (m->add) m->add(t);
        return t;
    }();
    return filled;
}

const BuiltinFn* find_builtin(std::string_view name) {
    const auto& table = tables().builtins;
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

const std::vector<OptionSpec>& options() {
    return tables().options;
}

void run_start_hooks(Session& s, std::string& error) {
    for (const Module* m : modules()) {
        if (!m->start) continue;
        error = m->start(s);
        if (!error.empty()) return;
    }
}

void run_finish_hooks(Session& s) {
    const auto list = modules();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->finish) (*it)->finish(s);
}

bool Session::end_line() {
    if (!line_open) return true;
    line_open = false;
    return std::fputc('\n', out) != EOF;
}

void Session::trace_line(const std::string& line) {
    if (!trace) return;
    if (trace == out) end_line();
    if (trace == out) std::fflush(out);
    std::fputs(line.c_str(), trace);
    std::fputc('\n', trace);
    std::fflush(trace);
}

void Session::too_large(const std::string& what) const {
    throw ScriptError{what + " would pass the memory limit of " + std::to_string(memory_limit()) +
                      " bytes (--memory)"};
}

size_t Session::values_held() const {
    const size_t now = value_bytes();
    return now > values_before_ ? now - values_before_ : 0;
}

void Session::check_total(size_t more) const {
    const size_t held = values_held(), limit = memory_limit();
    if (held > limit || more > limit - held)
        too_large("the script's values, " + std::to_string(held) + " bytes with " +
                  std::to_string(more) + " more,");
}

void Session::check_text_size(size_t a, size_t b) const {
    const size_t limit = std::min(memory_limit(), std::string().max_size());
    if (a > limit || b > limit - a)
        too_large("a character value of " + std::to_string(b > SIZE_MAX - a ? SIZE_MAX : a + b) +
                  " bytes");
    check_total(a + b);
}

void Session::check_array_size(size_t elements) const {
    if (elements > memory_limit() / sizeof(Value))
        too_large("an array of " + std::to_string(elements) + " elements");
    check_total(elements * sizeof(Value));
}

// The value is made already: it counts among the values held.
void Session::check_value(const Value& v) const {
    if (v.kind == Value::Kind::Character) {
        if (v.text.size() > memory_limit())
            too_large("a character value of " + std::to_string(v.text.size()) + " bytes");
    } else if (v.kind == Value::Kind::Array) {
        settle_array(v.array);
        if (v.array->size() > memory_limit() / sizeof(Value))
            too_large("an array of " + std::to_string(v.array->size()) + " elements");
    } else {
        return;
    }
    check_total(0);
}

void Session::check_queue_size(size_t more) const {
    const size_t most = memory_limit() / sizeof(QueuedInput);
    if (more > most || keyboard.size() > most - more)
        too_large("the KEYBOARD queue of " + std::to_string(keyboard.size() + more) + " keys");
}

void Session::tell(const std::string& line) {
    if (hold_messages) {
        held_messages.push_back(line);
        return;
    }
    end_line();
    std::fflush(out);
    // Written as bytes, a NUL of a script's text shown as \x00 rather than ending the line;
    // and without printf, whose copy for an unbuffered stream is more than a small stack holds.
    std::string shown;
    shown.reserve(line.size() + 1);
    for (const char c : line) {
        if (c == '\0')
            shown += "\\x00";
        else
            shown += c;
    }
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), err);
}

void Session::tell_held() {
    hold_messages = false;
    for (const std::string& line : held_messages) tell(line);
    held_messages.clear();
}

std::string type_name(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Character:
            return "C";
        case Value::Kind::Numeric:
            return "N";
        case Value::Kind::Logical:
            return "L";
        case Value::Kind::Date:
            return "D";
        case Value::Kind::Array:
            return "A";
        case Value::Kind::Block:
            return "B";
        case Value::Kind::Nil:
            break;
    }
    return "U";
}

namespace {

std::string number_text(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-Inf" : "Inf";
    // Whole numbers print in full up to 2^63, past which the runtime too gives up on them.
    if (d == std::trunc(d) && std::fabs(d) < 9223372036854775808.0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d == 0 ? 0.0 : d);
        return buf;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    return buf;
}

// An array printed inside itself, or nested deeper than this, prints as {...}. Arrays that
// share elements could print as text growing exponentially with their depth: past this size
// the printing stops with an error.
constexpr size_t kMostPrintedLevels = 64;
constexpr size_t kMostArrayText = size_t(64) << 20;

void append_text(std::string& out, const Value& v, std::vector<const void*>& open) {
    if (v.kind != Value::Kind::Array) {
        out += value_text(v);
        return;
    }
    const auto* elements = v.array.get();
    if (open.size() >= kMostPrintedLevels ||
        std::find(open.begin(), open.end(), elements) != open.end()) {
        out += "{...}";
        return;
    }
    open.push_back(elements);
    out += '{';
    for (size_t i = 0; i < elements->size(); ++i) {
        if (out.size() > kMostArrayText)
            throw ScriptError{"an array too large to print (more than " +
                              std::to_string(kMostArrayText >> 20) + " MB of text)"};
        if (i) out += ", ";
        const Value& e = (*elements)[i];
        if (e.kind == Value::Kind::Character)
            out.append("\"").append(e.text).append("\"");
        else
            append_text(out, e, open);
    }
    out += '}';
    open.pop_back();
}

}  // namespace

std::string value_text(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Nil:
            return "NIL";
        case Value::Kind::Character:
            return v.text;
        case Value::Kind::Numeric:
            return v.exact ? std::to_string(v.whole) : number_text(v.number);
        case Value::Kind::Logical:
            return v.logical ? ".T." : ".F.";
        case Value::Kind::Date: {
            if (v.date == 0) return "    -  -  ";
            int y, m, d;
            date_to_ymd(v.date, y, m, d);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
            return buf;
        }
        case Value::Kind::Array: {
            std::string s;
            std::vector<const void*> open;
            append_text(s, v, open);
            return s;
        }
        case Value::Kind::Block:
            return "{||...}";
    }
    return "";
}

void Args::fail(const std::string& what) const {
    throw ScriptError{std::string(name_) + ": " + what};
}

bool Args::has(size_t i) const {
    return i < args_.size() && !args_[i].get().is_nil();
}

double Args::numeric(size_t i) const {
    if (i >= args_.size() || args_[i].get().kind != Value::Kind::Numeric)
        fail("argument " + std::to_string(i + 1) + " must be numeric");
    return args_[i].get().number;
}

double Args::number(size_t i) const {
    const double d = numeric(i);
    if (std::isnan(d)) fail("argument " + std::to_string(i + 1) + " is not a number (NaN)");
    return d;
}

double Args::whole(size_t i, double missing, double limit) const {
    if (!has(i)) return missing;
    return std::fmax(-limit, std::fmin(limit, std::trunc(number(i))));
}

const std::string& Args::text(size_t i) const {
    if (i >= args_.size() || args_[i].get().kind != Value::Kind::Character)
        fail("argument " + std::to_string(i + 1) + " must be a character value");
    return args_[i].get().text;
}

std::string upper_ascii(std::string s) {
    for (char& c : s) c = upper_ascii(c);
    return s;
}

}  // namespace xbn::shell
