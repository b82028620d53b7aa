// The shell's tables: built-ins, options and hooks, filled at start-up by each module.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shell.h"

namespace xbn::shell {

namespace {

std::map<std::string, BuiltinFn, std::less<>>& builtins() {
    static std::map<std::string, BuiltinFn, std::less<>> table;
    return table;
}
std::vector<OptionSpec>& option_table() {
    static std::vector<OptionSpec> table;
    return table;
}
std::vector<std::function<std::string(Session&)>>& start_hooks() {
    static std::vector<std::function<std::string(Session&)>> hooks;
    return hooks;
}
std::vector<std::function<void(Session&)>>& finish_hooks() {
    static std::vector<std::function<void(Session&)>> hooks;
    return hooks;
}

}  // namespace

void register_builtin(const std::string& name, BuiltinFn fn) {
    builtins()[name] = std::move(fn);
}

const BuiltinFn* find_builtin(std::string_view name) {
    auto it = builtins().find(name);
    return it == builtins().end() ? nullptr : &it->second;
}

void register_option(OptionSpec spec) {
    option_table().push_back(std::move(spec));
}
const std::vector<OptionSpec>& options() {
    return option_table();
}

void register_start(std::function<std::string(Session&)> hook) {
    start_hooks().push_back(std::move(hook));
}
void register_finish(std::function<void(Session&)> hook) {
    finish_hooks().push_back(std::move(hook));
}
void run_start_hooks(Session& s, std::string& error) {
    for (auto& hook : start_hooks()) {
        error = hook(s);
        if (!error.empty()) return;
    }
}
void run_finish_hooks(Session& s) {
    for (auto& hook : finish_hooks()) hook(s);
}

void Session::trace_line(const std::string& line) {
    if (!trace) return;
    if (trace == out) std::fflush(out);
    std::fputs(line.c_str(), trace);
    std::fputc('\n', trace);
    std::fflush(trace);
}

void Session::tell(const std::string& line) {
    if (message) {
        message(line);
        return;
    }
    std::fflush(out);
    std::fprintf(stderr, "%s\n", line.c_str());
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
        case Value::Kind::Nil:
            break;
    }
    return "U";
}

namespace {

std::string number_text(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-Inf" : "Inf";
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d == 0 ? 0.0 : d);
        return buf;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    return buf;
}

}  // namespace

std::string value_text(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Nil:
            return "NIL";
        case Value::Kind::Character:
            return v.text;
        case Value::Kind::Numeric:
            return number_text(v.number);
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
            std::string s = "{";
            for (size_t i = 0; i < v.array->size(); ++i) {
                if (i) s += ", ";
                const Value& e = (*v.array)[i];
                s += e.kind == Value::Kind::Character ? "\"" + e.text + "\"" : value_text(e);
            }
            return s + "}";
        }
    }
    return "";
}

void fail(const char* fn, const std::string& what) {
    throw ScriptError{std::string(fn) + ": " + what};
}

void arity(const std::vector<Arg>& args, size_t lo, size_t hi, const char* fn) {
    if (args.size() < lo || args.size() > hi) {
        const std::string want =
            lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
        fail(fn, "takes " + want + " argument(s), not " + std::to_string(args.size()));
    }
}

bool has_arg(const std::vector<Arg>& args, size_t i) {
    return i < args.size() && !args[i].get().is_nil();
}

double number_arg(const std::vector<Arg>& args, size_t i, const char* fn) {
    if (i >= args.size() || args[i].get().kind != Value::Kind::Numeric)
        throw ScriptError{std::string(fn) + ": argument " + std::to_string(i + 1) +
                          " must be numeric"};
    return args[i].get().number;
}

const std::string& string_arg(const std::vector<Arg>& args, size_t i, const char* fn) {
    if (i >= args.size() || args[i].get().kind != Value::Kind::Character)
        throw ScriptError{std::string(fn) + ": argument " + std::to_string(i + 1) +
                          " must be a character value"};
    return args[i].get().text;
}

}  // namespace xbn::shell
