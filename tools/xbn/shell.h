// The xbn shell: runs xBase statements against the reference host. This header is what the
// shell's modules share: the session, which holds each module's state, the list of modules,
// and the built-in and option tables they fill.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the help calls the person's screen and a serial device: a console and a COM port on
// Windows, a terminal and a tty device elsewhere.
// The key that ends the input at the prompt: Ctrl-Z then Enter on Windows, Ctrl-D elsewhere.
#ifdef _WIN32
#define XBN_END_KEY "Ctrl-Z, then Enter"
#else
#define XBN_END_KEY "Ctrl-D"
#endif
#ifdef _WIN32
#define XBN_TERMINAL "console"
#define XBN_PORT_HELP "the port PATH (COM1, COM3, \\\\.\\COM12)"
#else
#define XBN_TERMINAL "terminal"
#define XBN_PORT_HELP "the serial port PATH (a tty device)"
#endif

#include "reference_host.h"
#include "text/ascii.h"

namespace xbn::shell {

// An error in a script: the shell prints it with the file and line and stops the script.
struct ScriptError {
    std::string message;
};

class Interpreter;

// The state that a module keeps for one run: the module declares the struct and is the only
// one to see inside it (modules that share it include the module's header). The session holds
// it here, made (default-constructed) the first time it is used and ended with the session.
template <typename T>
class ModuleState {
  public:
    T& operator*() const {
        if (!state_) state_ = {new T(), [](T* t) { delete t; }};
        return *state_;
    }
    T* operator->() const { return &**this; }

  private:
    mutable std::unique_ptr<T, void (*)(T*)> state_{nullptr, nullptr};
};

struct RunSettings;     // the command line's own settings (cli.h)
struct KeyWaits;        // INKEY without a terminal (ext_app.cpp)
struct NumberSettings;  // SET DECIMALS (numbers.h)
struct DateSettings;    // SET DATE, SET EPOCH (dates.h)
struct DisplayState;    // the serial ports (ext_display.h)
struct MouseState;      // the simulated mouse driver (ext_mouse.h)
struct ScreenOptions;   // --show and --colour (ext_screen.cpp)
struct CursorSetting;   // SETCURSOR's shape (ext_screen.h)
struct TtyState;        // terminal mode (ext_tty.cpp)

// The state of one run of the shell.
class Session {
  public:
    Session();
    ~Session();

    ReferenceHost host;
    FILE* out = stdout;     // the script's output
    FILE* err = stderr;     // messages for the person
    FILE* trace = nullptr;  // where --trace lines go; null when tracing is off
    bool interactive = false;
    // Whether the command line gave a script (a file or -e), or the statements come from
    // standard input.
    bool script_given = false;
    // Set (by Ctrl-C at the prompt) to stop what runs at the next statement or key wait; the
    // run clears it when it stops. Null where nothing can interrupt the run.
    volatile std::sig_atomic_t* interrupt = nullptr;
    // Set once the script's statements begin to run: a script that failed to parse has
    // drawn nothing, and --show has no screen to print for it.
    bool started = false;
    // The most statements (and rounds of a loop) a run may execute, 0 for no bound: the fuzz
    // targets stop a script that loops for ever with it.
    size_t step_limit = 0;
    int codepage = 437;  // the screen's code page, as the terminal and --show show it

    // One line of the device trace, in order with the script's output.
    void trace_line(const std::string& line);
    // Whether the script's output (to out) ends inside a line: ? starts its line with the
    // break, as the runtime does, so the last line is open until something closes it.
    bool line_open = false;
    // Ends an open line of the output: before a message, a trace line, the next prompt, and
    // at the end of the run, so that each starts on a line of its own. False when the write
    // failed (errno says why).
    bool end_line();

    // Terminal mode puts these in place: where ? output goes instead of `out`, the keys
    // behind INKEY once the KEYBOARD queue is empty (a key code, or 0 when none came within
    // timeout_ms; a negative timeout waits for ever), and the drawing of the screen.
    std::function<void(const std::string&)> print;
    // A message for the person: a line, without its newline, to err. While hold_messages is
    // set (the screen is the terminal) messages wait, and the run tells them at its very end,
    // after all that the finish hooks print.
    bool hold_messages = false;
    std::vector<std::string> held_messages;
    void tell(const std::string& line);
    void tell_held();
    // Keys put in front of the typed ones (KEYBOARD); INKEY takes them first. An entry with
    // an action stands for something the person did between two keys (a scripted mouse
    // move): INKEY carries it out and reports no key for that call.
    struct QueuedInput {
        int key = 0;
        std::function<void(Session&)> action;
    };
    std::deque<QueuedInput> keyboard;

    // --memory bounds the script's values as it bounds the routines: a character value, an
    // array or a KEYBOARD queue that would pass it is a script error (ScriptError), and so is
    // one that would take all the values the script holds (value_bytes, arrays' texts
    // included) past it.
    size_t memory_limit() const { return host.memory().limit; }
    size_t values_held() const;  // value_bytes since the session began, but the constants
    // The constants of a script just parsed, which are no values of the script's making.
    void leave_out_values(size_t bytes) { values_before_ += bytes; }
    void check_total(size_t more) const;
    void check_text_size(size_t a, size_t b = 0) const;
    void check_array_size(size_t elements) const;
    void check_queue_size(size_t more) const;
    // Every value a built-in gives passes here too, whatever the built-in checked itself.
    void check_value(const Value& v) const;
    // Ends the call with the error that what would pass --memory.
    [[noreturn]] void too_large(const std::string& what) const;
    std::function<int(int timeout_ms)> key_source;
    std::function<void()> refresh;

    // The modules' state for this run, ended in the reverse order.
    ModuleState<RunSettings> settings;
    ModuleState<KeyWaits> key_waits;
    ModuleState<NumberSettings> numbers;
    ModuleState<DateSettings> dates;
    ModuleState<DisplayState> display;
    ModuleState<MouseState> mouse;
    ModuleState<ScreenOptions> screen_options;
    ModuleState<CursorSetting> cursor;
    ModuleState<TtyState> tty;

    Interpreter& interpreter() { return *interp_; }

  private:
    size_t values_before_ = value_bytes();
    std::unique_ptr<Interpreter> interp_;
};

// A built-in function: its arguments evaluated, left to right. Throws ScriptError on wrong
// arguments. Arguments passed with @ arrive with their variable set.
using BuiltinFn = std::function<Value(Session&, std::vector<Arg>& args)>;

// The arguments of one call of a built-in, with the built-in's name, which their checks give
// in their errors ("SUBSTR: argument 2 must be numeric").
class Args {
  public:
    Args(std::vector<Arg>& args, const char* name) : args_(args), name_(name) {}
    const char* name() const { return name_; }
    size_t size() const { return args_.size(); }
    bool empty() const { return args_.empty(); }
    Arg& operator[](size_t i) { return args_[i]; }
    const Arg& operator[](size_t i) const { return args_[i]; }

    bool has(size_t i) const;  // present and not NIL
    // Argument i as a number; a ScriptError when it is missing or not numeric, or NaN.
    double number(size_t i) const;
    // The same, NaN included: for the numeric built-ins, which give a NaN its own answer.
    double numeric(size_t i) const;
    // A whole-number argument, truncated and held within -limit..limit; missing when absent.
    double whole(size_t i, double missing, double limit = 1e9) const;
    const std::string& text(size_t i) const;                // a character value, or a ScriptError
    [[noreturn]] void fail(const std::string& what) const;  // ScriptError "NAME: what"

  private:
    std::vector<Arg>& args_;
    const char* name_;
};

// The body of a built-in, as the modules write it.
using BuiltinBody = std::function<Value(Session&, Args& args)>;

// How many arguments a built-in takes, from lo to hi. A call with more or fewer is an error
// that names the built-in and says, unless usage does, how many it takes; "{n}" in usage
// stands for the number given.
struct Arity {
    size_t lo = 0, hi = SIZE_MAX;
    const char* usage = nullptr;
};
constexpr Arity kAnyArity{};

// A command-line option of the shell. "name" without the dashes. With a value_name the option
// is given as --name VALUE or --name=VALUE; with optional_value only --name or --name=VALUE.
struct OptionSpec {
    std::string name;
    std::string value_name;  // shown in --help; empty for a flag
    std::string help;
    bool optional_value = false;
    // Applies the option; returns an error message, or "" when it was accepted.
    std::function<std::string(Session&, const std::string& value)> apply;
};

// The built-ins and options the modules add. They hold nothing of a run, so the shell fills
// them once, from the list of modules, and every run shares them.
struct Tables {
    // Names of built-ins are upper case. A routine of the table wins over a built-in. The
    // arity is checked before fn runs.
    void builtin(const std::string& name, Arity arity, BuiltinBody fn);
    void builtin(const std::string& name, size_t lo, size_t hi, BuiltinBody fn) {
        builtin(name, Arity{lo, hi}, std::move(fn));
    }
    void option(OptionSpec spec) { options.push_back(std::move(spec)); }
    std::map<std::string, BuiltinFn, std::less<>> builtins;
    std::vector<OptionSpec> options;  // in the order of the modules, as --help lists them
};
const Tables& tables();
const BuiltinFn* find_builtin(std::string_view name);
const std::vector<OptionSpec>& options();

// One module of the shell: what it adds to the tables, and its hooks, any of them null.
// start runs after the options, before the script, and returns an error or ""; finish runs at
// the end of the run, after the script, also after a script error or a failed start.
struct Module {
    const char* name;
    void (*add)(Tables& t);
    std::string (*start)(Session& s);
    void (*finish)(Session& s);
};

// The modules, each defined in its own file.
extern const Module kBuiltinsModule, kTextModule, kCliModule, kAppModule, kDisplayModule,
    kMouseModule, kScreenModule, kTtyModule, kNumberModule, kLanguageModule, kDateModule,
    kLibraryModule;

// All of them, in order: start hooks run in this order, finish hooks in the reverse order.
std::span<const Module* const> modules();
void run_start_hooks(Session& s, std::string& error);
void run_finish_hooks(Session& s);

// Helpers for built-ins.
std::string value_text(const Value& v);  // as messages and printed arrays show it
std::string type_name(const Value& v);   // VALTYPE letter
// An option's whole number from lo to hi, in decimal, with a K or M (1024, 1024 x 1024) behind
// it when units is true; false, out untouched, for anything else.
bool parse_count(const std::string& text, long long lo, long long hi, long long& out,
                 bool units = true);
// a-z as A-Z, every other byte as it is, whatever the locale.
inline char upper_ascii(char c) {
    return ascii_upper(c);
}
std::string upper_ascii(std::string s);
// The most elements an array of the script may have, and the most dimensions ARRAY takes.
constexpr size_t kMostElements = size_t(1) << 24;
constexpr size_t kMostDimensions = 256;

// Runs a script's text. name is what errors show ("script.prg", "-e:2").
// Returns 0, or 1 after a script error (already printed to the session's error stream).
struct Source {
    std::string name;
    std::string text;
    int first_line = 1;
};
int run_sources(Session& s, const std::vector<Source>& sources);

// The whole program: options, script, hooks. Returns the exit code. The script's output and
// --help go to out, messages for the person to err.
int shell_main(int argc, char** argv, FILE* out = stdout, FILE* err = stderr);

}  // namespace xbn::shell
