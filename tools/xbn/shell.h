// The xbn shell: runs xBase statements against the reference host. This header is what the
// shell's modules share: the session, the built-in table, the option table and the hooks.
#pragma once

#include "reference_host.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xbn::shell {

// An error in a script: the shell prints it with the file and line and stops the script.
struct ScriptError {
    std::string message;
};

class Interpreter;

// The state of one run of the shell.
class Session {
  public:
    Session();
    ~Session();

    ReferenceHost host;
    FILE* out = stdout;     // the script's output
    FILE* trace = nullptr;  // where --trace lines go; null when tracing is off
    bool interactive = false;
    int codepage = 437;  // the screen's code page, as the terminal and --show show it

    // One line of the device trace, in order with the script's output.
    void trace_line(const std::string& line);

    // Terminal mode puts these in place: where ? output goes instead of `out`, the keys
    // behind INKEY once the KEYBOARD queue is empty (a key code, or 0 when none came within
    // timeout_ms; a negative timeout waits for ever), and the drawing of the screen.
    std::function<void(const std::string&)> print;
    // Where messages for the person go (a line, without its newline); stderr when unset.
    std::function<void(const std::string&)> message;
    void tell(const std::string& line);
    // Keys put in front of the typed ones (KEYBOARD); INKEY takes them first. An entry with
    // an action stands for something the person did between two keys (a scripted mouse
    // move): INKEY carries it out and reports no key for that call.
    struct QueuedInput {
        int key = 0;
        std::function<void(Session&)> action;
    };
    std::deque<QueuedInput> keyboard;
    std::function<int(int timeout_ms)> key_source;
    std::function<void()> refresh;

    // Values that extensions keep for the run (say, a back-end they installed).
    std::map<std::string, std::shared_ptr<void>> extras;

    Interpreter& interpreter() { return *interp_; }

  private:
    std::unique_ptr<Interpreter> interp_;
};

// A built-in function: its arguments evaluated, left to right. Throws ScriptError on wrong
// arguments. Arguments passed with @ arrive with their variable set.
using BuiltinFn = std::function<Value(Session&, std::vector<Arg>& args)>;

// Registers a built-in; names are upper case. A routine of the table wins over a built-in.
void register_builtin(const std::string& name, BuiltinFn fn);
const BuiltinFn* find_builtin(std::string_view name);

// A command-line option of the shell. "name" without the dashes. With takes_value the option
// is given as --name VALUE or --name=VALUE; with optional_value only --name or --name=VALUE.
struct OptionSpec {
    std::string name;
    std::string value_name;  // shown in --help; empty for a flag
    std::string help;
    bool optional_value = false;
    // Applies the option; returns an error message, or "" when it was accepted.
    std::function<std::string(Session&, const std::string& value)> apply;
};
void register_option(OptionSpec spec);
const std::vector<OptionSpec>& options();

// Hooks: at start (after the options, before the script), and at the end of the run
// (after the script, also after a script error). The order of registration is kept.
void register_start(std::function<std::string(Session&)> hook);  // returns an error or ""
void register_finish(std::function<void(Session&)> hook);
void run_start_hooks(Session& s, std::string& error);
void run_finish_hooks(Session& s);

// Registers at static initialisation: XBN_SHELL_INIT { register_builtin(...); }
struct Registrar {
    explicit Registrar(void (*fn)()) { fn(); }
};
#define XBN_SHELL_CAT2(a, b) a##b
#define XBN_SHELL_CAT(a, b) XBN_SHELL_CAT2(a, b)
#define XBN_SHELL_INIT                                                       \
    static void XBN_SHELL_CAT(xbn_shell_init_, __LINE__)();                  \
    static ::xbn::shell::Registrar XBN_SHELL_CAT(                            \
        xbn_shell_reg_, __LINE__)(XBN_SHELL_CAT(xbn_shell_init_, __LINE__)); \
    static void XBN_SHELL_CAT(xbn_shell_init_, __LINE__)()

// Helpers for built-ins.
std::string value_text(const Value& v);                                     // as ? prints it
std::string type_name(const Value& v);                                      // VALTYPE letter
double number_arg(const std::vector<Arg>& args, size_t i, const char* fn);  // ScriptError if not
const std::string& string_arg(const std::vector<Arg>& args, size_t i, const char* fn);
bool has_arg(const std::vector<Arg>& args, size_t i);             // present and not NIL
[[noreturn]] void fail(const char* fn, const std::string& what);  // ScriptError "FN: what"
void arity(const std::vector<Arg>& args, size_t lo, size_t hi, const char* fn);

// Runs a script's text. name is what errors show ("script.prg", "-e:2").
// Returns 0, or 1 after a script error (already printed to stderr).
struct Source {
    std::string name;
    std::string text;
    int first_line = 1;
};
int run_sources(Session& s, const std::vector<Source>& sources);

// The whole program: options, script, hooks. Returns the exit code.
int shell_main(int argc, char** argv);

}  // namespace xbn::shell
