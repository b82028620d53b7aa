// The shell's command line: options, where the statements come from, and the run.
#include "cli.h"

#include <unistd.h>
#include <xbnative/routines.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <vector>

#include "interp.h"
#include "shell.h"

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <termios.h>
#endif

#include "terminal.h"

#ifdef XBN_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace xbn::shell {

// What the routines and the script's values may hold unless --memory says otherwise.
constexpr size_t kDefaultMemory = size_t(1) << 30;

// The memory limit is set before any option is applied, so --memory simply overwrites it.
Session::Session() : interp_(std::make_unique<Interpreter>(*this)) {
    host.memory().limit = kDefaultMemory;
}
Session::~Session() {
    // The trace is either an alias of out or a file that --trace opened. The session owns only the
    // file, and closing an alias would close the caller's stream.
    if (trace && trace != out && trace != err) std::fclose(trace);
}

int run_sources(Session& s, const std::vector<Source>& sources) {
    return s.interpreter().run(sources);
}

// Reads a decimal whole number with an optional K or M when units is set, so 64K gives 65536. out
// is written only on success, which lets callers pass an uninitialised variable and read it after
// a true result.
bool parse_count(const std::string& text, long long lo, long long hi, long long& out, bool units) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll reports a number too big for long long through errno, which is why errno is zeroed
    // first; an end that did not move means there were no digits.
    if (errno || end == text.c_str()) return false;
    std::string suffix(end);
    long long unit = 1;
    if (units && (suffix == "K" || suffix == "k"))
        unit = 1024;
    else if (units && (suffix == "M" || suffix == "m"))
        unit = 1024 * 1024;
    else if (!suffix.empty())
        return false;
    // With hi at 2^40 and the suffix M the largest v let through is 1048576. The division rounds a
    // small lo down, so with lo 1 the text 0K passes here (1 / 1024 is 0) and is refused by the
    // second test, on the product.
    if (v < lo / unit || v > hi / unit) return false;  // tested before the product can overflow
    v *= unit;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

namespace {

void add(Tables& t) {
    t.option({"rows", "N", "screen rows (default 25, 1 to 1000)", false,
              [](Session& s, const std::string& v) -> std::string {
                  long long n;
                  if (!parse_count(v, 1, 1000, n)) return "--rows needs a number from 1 to 1000";
                  s.settings->rows = int(n);
                  return "";
              }});
    t.option({"cols", "N", "screen columns (default 80, 1 to 1000)", false,
              [](Session& s, const std::string& v) -> std::string {
                  long long n;
                  if (!parse_count(v, 1, 1000, n)) return "--cols needs a number from 1 to 1000";
                  s.settings->cols = int(n);
                  return "";
              }});
    t.option({"memory", "BYTES",
              "most bytes the routines may hold at once, and the most the script's values may "
              "hold in all, arrays' strings included (K and M allowed; default 1024M)",
              false, [](Session& s, const std::string& v) -> std::string {
                  long long n;
                  if (!parse_count(v, 0, (1LL << 40), n))
                      return "--memory needs a number of bytes, such as 65536 or 64K";
                  s.host.memory().limit = size_t(n);
                  return "";
              }});
    t.option({"script-size", "SIZE",
              "most bytes of one script with the files it includes: a file, standard input, a "
              "statement at the prompt (K and M allowed; default 4M)",
              false, [](Session& s, const std::string& v) -> std::string {
                  long long n;
                  if (!parse_count(v, 1, (1LL << 40), n))
                      return "--script-size needs a number of bytes, such as 65536 or 64M";
                  s.settings->script_size = size_t(n);
                  return "";
              }});
    t.option({"encoding", "NAME",
              "the scripts' encoding: auto (default; UTF-8 when marked or valid), utf-8, cp1250, "
              "cp852 or cp437",
              false, [](Session& s, const std::string& v) -> std::string {
                  if (!parse_script_encoding(v, s.settings->encoding))
                      return "--encoding: " + v +
                             " is not supported (auto, utf-8, cp1250, cp852 or cp437)";
                  return "";
              }});
    t.option({"trace", "FILE", "print device traffic, one line each, to standard output or to FILE",
              true, [](Session& s, const std::string& v) -> std::string {
                  if (v.empty() || v == "-") {
                      s.trace = s.out;
                      return "";
                  }
                  FILE* f = std::fopen(v.c_str(), "wb");
                  if (!f) return "--trace: cannot write " + v + ": " + std::strerror(errno);
                  s.trace = f;
                  return "";
              }});
}

// Text wrapped to the 80 columns of a terminal: the first line after first, the lines after
// it indented by indent blanks.
void print_wrapped(FILE* out, const std::string& first, const std::string& text, size_t indent) {
    constexpr size_t kWidth = 80;
    std::string line = first;
    size_t from = 0;
    bool empty = true;  // nothing of text on this line yet
    while (from < text.size()) {
        size_t to = text.find(' ', from);
        if (to == std::string::npos) to = text.size();
        const std::string word = text.substr(from, to - from);
        if (!empty && line.size() + 1 + word.size() > kWidth) {
            std::fprintf(out, "%s\n", line.c_str());
            line.assign(indent, ' ');
            empty = true;
        }
        if (!empty) line += ' ';
        line += word;
        empty = false;
        from = to + 1;
    }
    std::fprintf(out, "%s\n", line.c_str());
}

void print_help(FILE* out) {
    std::fputs(
        "usage: xbn [options] [SCRIPT | -e STATEMENT] ...\n"
        "\n"
        "Runs xBase statements against the reference host, calling the native routines by\n"
        "name as the application does. Scripts and -e statements run in the order given,\n"
        "as one program sharing its variables and functions. With neither, statements are\n"
        "read from standard input (with a prompt when it is a " XBN_TERMINAL
        ": Ctrl-C drops the\n"
        "statement being typed or stops the one running, " XBN_END_KEY
        " ends).\n"
        "\n"
        "Statements, one a line (a ';' at the end continues the line):\n"
        "  ? expr, ...          print the values, one space apart, then end the line\n"
        "  ?? expr, ...         print without ending the line\n"
        "  name := expr         assign; also name[i], and += -= *= /= %= ^= ++ --\n"
        "  expr                 evaluate (a call), dropping the value\n"
        "  IF/ELSEIF/ELSE/ENDIF, DO CASE/CASE/OTHERWISE/ENDCASE, DO WHILE/ENDDO,\n"
        "  FOR name := a TO b [STEP c]/NEXT, EXIT, LOOP, RETURN [expr], QUIT\n"
        "  LOCAL, STATIC, PRIVATE, PUBLIC name [:= expr], ...; MEMVAR name, ...\n"
        "  FUNCTION or PROCEDURE name(params) ... RETURN [expr]\n"
        "  @ row, col SAY expr [COLOR spec], @ row, col CLEAR [TO row, col], CLS,\n"
        "  CLEAR SCREEN, SET COLOR TO spec, SET CURSOR ON|OFF, SET DECIMALS TO n,\n"
        "  KEYBOARD text, WAIT [text], #define NAME value, #include \"file\"\n"
        "  comments: // and && to the end of the line, a line starting with *\n"
        "A file that begins with a FUNCTION or PROCEDURE is read as the runtime reads a\n"
        "program: each function runs to the next one, and the first one starts.\n"
        "Otherwise, and always in -e and at the prompt, statements come first and a\n"
        "function ends at its own RETURN (not one inside a block): the statements after\n"
        "it run in their place.\n"
        "Values: 12, 2.5, \"text\" or 'text', .T. .F., NIL, 0dYYYYMMDD, {a, b}, a[i];\n"
        "@name and @a[i] pass a variable or an element by reference. Operators: + - * / %\n"
        "^, = == != <> # < <= > >= $, .AND. .OR. .NOT.\n"
        "\n"
        "Options:\n"
        "  -e STATEMENT         run STATEMENT; repeat to run several in order\n",
        out);
    for (const OptionSpec& o : options()) {
        std::string left = "--" + o.name;
        if (!o.value_name.empty())
            left += o.optional_value ? "[=" + o.value_name + "]" : " " + o.value_name;
        char first[64];
        std::snprintf(first, sizeof first, "  %-20s ", left.c_str());
        print_wrapped(out, first, o.help, 23);
    }
    std::fputs(
        "  --version            show the version\n"
#ifdef _WIN32
        "  --help, -?, /?       show this text\n"
#else
        "  --help, -?           show this text\n"
#endif
        "\n",
        out);
    // The names a script can call, wrapped to the width of the text above.
    const auto list = [out](const char* title, const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
        print_wrapped(out, std::string(title) + " ", text, 4);
    };
    std::vector<std::string> routines, builtins;
    size_t count = 0;
    const RoutineEntry* table = routine_table(&count);
    for (size_t i = 0; i < count; ++i) routines.push_back(table[i].name);
    for (const auto& entry : tables().builtins)
        if (entry.first.rfind("__", 0) != 0) builtins.push_back(entry.first);  // not statements'
    builtins.insert(std::lower_bound(builtins.begin(), builtins.end(), "IIF"), "IIF");
    list("Routines (the native library's, found first):", routines);
    list("Built-ins:", builtins);
    std::fputs(
        "\n"
        "Exit status: 0 done, 1 a script error (printed as xbn: FILE:LINE: message, then\n"
        "the calls it came through) or the host's unrecoverable memory error 5304, 2 a\n"
        "usage error, 3 a defect found in a routine.\n",
        out);
}

int usage_error(Session& s, const std::string& message) {
    std::fprintf(s.err, "xbn: %s\n(see xbn --help)\n", message.c_str());
    return 2;
}

std::string too_long(const std::string& what, size_t bound) {
    return what + " is longer than " + size_text(bound) +
           ", the most a script may have (raise it with --script-size)";
}

// Too long and failed are kept apart because read_file gives them different exit codes, 1 and 2.
enum class ReadOutcome { whole, too_long, failed };

// Reads f to its end into text, unbuffered, taking no more than bound bytes and one to tell
// that there are more: a script that never ends (a FIFO, a device) is refused, not read.
ReadOutcome read_bounded(FILE* f, size_t bound, std::string& text) {
    // setvbuf has to come before any other operation on the stream.
    std::setvbuf(f, nullptr, _IONBF, 0);
    text.clear();
    std::vector<char> chunk(size_t(1) << 16);
    for (;;) {
        // room cannot wrap below zero, since text is never let grow past bound. With a bound of
        // 100000 the first round asks for 65536 bytes and the second for 34465, one more than the
        // 34464 that still fit; getting that one means the script is too long.
        const size_t room = bound - text.size();
        const size_t want = std::min(chunk.size(), room + 1);
        const size_t n = std::fread(chunk.data(), 1, want, f);
        if (n > room) return ReadOutcome::too_long;
        text.append(chunk.data(), n);
        // fread gives less than it was asked for only at the end or on an error, so a short count
        // ends the loop and ferror tells which it was.
        if (n < want) return std::ferror(f) ? ReadOutcome::failed : ReadOutcome::whole;
    }
}

// A source's text in the screen's code page, as --encoding names it; the characters the code
// page has no byte for are told once.
std::string in_codepage(Session& s, const std::string& name, std::string_view text) {
    size_t unmapped = 0;
    std::string out = script_in_codepage(text, s.settings->encoding, s.codepage, unmapped);
    if (unmapped)
        std::fprintf(s.err,
                     "xbn: %s: %zu character(s) have no byte in code page %d; each reads as ?\n",
                     name.c_str(), unmapped, s.codepage);
    return out;
}

// Reads a script; false with the message (its exit code in code) when it cannot be had.
bool read_file(const std::string& path, size_t bound, std::string& text, std::string& error,
               int& code) {
    // Every failure but an oversized script counts as a usage error, so 2 is set up front and
    // changed in that one branch.
    code = 2;
    std::error_code ec;
    // On POSIX systems fopen can open a directory for reading and only the read fails, so it is
    // tested beforehand. With ec the test does not throw; a path that does not exist falls through
    // to fopen, whose errno gives the message.
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot read " + path + ": it is a directory, not a script";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    errno = 0;
    const ReadOutcome got = read_bounded(f, bound, text);
    // Saved before fclose, which may change errno.
    const int err = errno;
    std::fclose(f);
    if (got == ReadOutcome::too_long) {
        code = 1;
        error = too_long(path, bound);
        text.clear();
        return false;
    }
    if (got == ReadOutcome::failed) {
        error = "cannot read " + path + ": " + (err ? std::strerror(err) : "read error");
        return false;
    }
    return true;
}

// Ctrl-C at the prompt: set here, it drops the line being typed (and the block open) or stops
// the statement running, and the session goes on.
volatile std::sig_atomic_t g_interrupted = 0;

#ifndef _WIN32
extern "C" void on_interrupt(int) {
    g_interrupted = 1;
}

// Ctrl-C caught for as long as the prompt runs, without restarting the read it breaks.
class InterruptCatcher {
  public:
    InterruptCatcher() {
        struct sigaction sa {};
        sa.sa_handler = on_interrupt;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        installed_ = sigaction(SIGINT, &sa, &before_) == 0;
    }
    ~InterruptCatcher() {
        if (installed_) sigaction(SIGINT, &before_, nullptr);
    }
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

  private:
    struct sigaction before_ {};
    bool installed_ = false;
};

// A key typed at the prompt's terminal, for WAIT and INKEY: the terminal leaves line mode for
// the wait alone (Ctrl-C still interrupts), and the key is decoded as terminal mode decodes
// it. Bytes are read one at a time, so that what is typed after the key stays for the prompt.
int prompt_key(Session& s, int timeout_ms) {
    termios before{};
    if (tcgetattr(STDIN_FILENO, &before) != 0) return 0;
    termios raw = before;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_iflag &= tcflag_t(~ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    struct Restore {
        const termios& t;
        ~Restore() { tcsetattr(STDIN_FILENO, TCSANOW, &t); }
    } restore{before};
    constexpr int kEscapeWait = 50;  // the rest of a sequence comes at once, or it was Esc
    InputDecoder decoder(s.codepage);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        TerminalEvent ev;
        while (decoder.next(ev))
            if (ev.kind == TerminalEvent::Kind::Key) return ev.key;
        int wait = -1;
        if (decoder.waiting()) {
            wait = kEscapeWait;
        } else if (timeout_ms >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = int(std::max<long long>(left.count(), 0));
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&p, 1, wait);
        if (g_interrupted) {
            g_interrupted = 0;
            throw ScriptError{"interrupted (Ctrl-C)"};
        }
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (decoder.waiting()) {
                if (decoder.flush(ev) && ev.kind == TerminalEvent::Kind::Key) return ev.key;
                continue;
            }
            return 0;  // the time given has passed without a key
        }
        char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 0) throw ScriptError{"the terminal has gone away"};
        if (n > 0) decoder.feed(&c, 1);
    }
}
#endif

#ifdef XBN_HAVE_LIBEDIT
// The prompt's bytes, one at a time: Ctrl-C ends the line being edited where it came, as if
// Enter had been pressed there, so that the keys typed after it go to the next line.
extern "C" int prompt_getc(FILE*) {
    for (;;) {
        if (g_interrupted) return '\n';
        unsigned char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n == 0 || errno != EINTR) return EOF;
    }
}
#endif

// One line typed at the prompt, without its newline; false at the end of the input. With
// libedit the line can be edited, and Up and Down go through the lines typed before.
bool read_line(Session& s, const char* prompt, std::string& line) {
#ifdef XBN_HAVE_LIBEDIT
    rl_instream = stdin;
    rl_outstream = s.err;
    rl_catch_signals = 0;  // Ctrl-C is the prompt's own (InterruptCatcher)
    rl_getc_function = prompt_getc;
    char* typed = readline(prompt);
    if (!typed) return false;
    line = typed;
    if (!line.empty()) add_history(typed);
    std::free(typed);
    return true;
#else
    std::fputs(prompt, s.err);
    std::fflush(s.err);
    if (std::getline(std::cin, line)) return true;
    std::cin.clear();
    return false;
#endif
}

// A stream the run wrote to: a write that failed turns a run that went well into exit 1. (A
// run that failed already has said so.)
int check_written(Session& s, FILE* f, const char* what, int code, int failed = 0) {
    if (!f || code != 0) return code;
    errno = 0;
    if (std::fflush(f) == 0 && !std::ferror(f)) return code;
    if (errno) failed = errno;
    const std::string reason = failed ? std::string(": ") + std::strerror(failed) : "";
    std::fprintf(s.err, "xbn: cannot write %s%s\n", what, reason.c_str());
    std::clearerr(f);
    return 1;
}

int run_interactive(Session& s) {
    s.interactive = true;
    Interpreter& in = s.interpreter();
    std::string chunk, line;
    int line_no = 1, chunk_line = 1, exit_code = 0;
    std::fprintf(s.err,
                 "xbn: the reference host, %d x %d screen (columns x rows). Ctrl-C drops the "
                 "statement, " XBN_END_KEY " ends.\n",
                 s.host.screen().cols(), s.host.screen().rows());
#ifndef _WIN32
    const InterruptCatcher catcher;
    g_interrupted = 0;
    s.interrupt = &g_interrupted;
    if (!s.key_source) s.key_source = [&s](int timeout_ms) { return prompt_key(s, timeout_ms); };
#endif
    for (;;) {
        const bool got = read_line(s, chunk.empty() ? "xbn> " : "...> ", line);
        if (g_interrupted) {
            // Ctrl-C while typing: the line, and the block it belongs to, are dropped.
            g_interrupted = 0;
            if (!chunk.empty() || !got) std::fputs(chunk.empty() ? "\n" : "\n(dropped)\n", s.err);
            chunk.clear();
            continue;
        }
        if (!got) break;
        if (chunk.empty()) chunk_line = line_no;
        chunk += in_codepage(s, "stdin:" + std::to_string(line_no), line) + "\n";
        ++line_no;
        if (chunk.size() > s.settings->script_size) {
            std::fprintf(s.err, "xbn: stdin:%d: %s; dropped\n", chunk_line,
                         too_long("the statement", s.settings->script_size).c_str());
            chunk.clear();
            continue;
        }
        std::string trimmed = line;
        while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
            trimmed.pop_back();
        if (!trimmed.empty() && trimmed.back() == ';') continue;
        // A block not closed yet waits for more lines.
        Program probe;
        const std::string name = "stdin";
        try {
            parse_into(probe, SourceText{&name, &chunk, chunk_line, true});
        } catch (const ParseError& e) {
            if (e.incomplete) continue;
        }
        const bool more = in.run_interactive(Source{"stdin", chunk, chunk_line}, exit_code);
        s.end_line();  // the next prompt on a line of its own
        if (!more) return exit_code;
        g_interrupted = 0;  // a Ctrl-C that came as the statement ended
        chunk.clear();
    }
    std::fputc('\n', s.err);
    if (!chunk.empty() && !in.run_interactive(Source{"stdin", chunk, chunk_line}, exit_code))
        return exit_code;
    return 0;
}

// The end of every run that got as far as the start hooks.
void finish(Session& s) {
    run_finish_hooks(s);
    s.tell_held();
}

}  // namespace

const Module kCliModule{"cli", add, nullptr, nullptr};

namespace {

int run_shell(int argc, char** argv, FILE* out, FILE* err) {
    Session s;
    s.out = out;
    s.err = err;
    std::vector<Source> sources;
    std::vector<size_t> scripts;  // the sources that are files, read after the options
    int e_count = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // -? too, and /? on Windows, as its own programs take it.
        bool help = arg == "--help" || arg == "-h" || arg == "-?";
#ifdef _WIN32
        help = help || arg == "/?";
#endif
        if (help) {
            print_help(s.out);
            return 0;
        }
        if (arg == "--version") {
            std::fprintf(s.out, "xbn %s\n", XBN_VERSION);
            return 0;
        }
        if (arg == "-e") {
            if (i + 1 >= argc) return usage_error(s, "-e needs a statement");
            sources.push_back({"-e:" + std::to_string(++e_count), argv[++i], 1});
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            std::string name = arg.substr(2), value;
            const size_t eq = name.find('=');
            const bool has_value = eq != std::string::npos;
            if (has_value) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            const OptionSpec* spec = nullptr;
            for (const OptionSpec& o : options())
                if (o.name == name) spec = &o;
            if (!spec) return usage_error(s, "unknown option --" + name);
            if (spec->value_name.empty() && has_value)
                return usage_error(s, "--" + name + " takes no value");
            if (!spec->value_name.empty() && !spec->optional_value && !has_value) {
                if (i + 1 >= argc)
                    return usage_error(s, "--" + name + " needs " + spec->value_name);
                value = argv[++i];
            }
            const std::string error = spec->apply(s, value);
            if (!error.empty()) return usage_error(s, error);
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') return usage_error(s, "unknown option " + arg);
        sources.push_back({arg, "", 1});
        scripts.push_back(sources.size() - 1);
    }
    s.script_given = !sources.empty();
    // The scripts are read once every option is known, --script-size among them.
    const size_t bound = s.settings->script_size;
    for (Source& source : sources) {
        if (source.text.size() <= bound) continue;
        std::fprintf(s.err, "xbn: %s\n", too_long(source.name, bound).c_str());
        return 1;
    }
    for (size_t at : scripts) {
        std::string error;
        int code;
        if (read_file(sources[at].name, bound, sources[at].text, error, code)) continue;
        if (code == 2) return usage_error(s, error);
        std::fprintf(s.err, "xbn: %s\n", error.c_str());
        return code;
    }
    for (Source& source : sources) source.text = in_codepage(s, source.name, source.text);
    s.host.resize(s.settings->rows, s.settings->cols);
    std::string error;
    try {
        run_start_hooks(s, error);
    } catch (const std::bad_alloc&) {
        error = "memory exhausted";  // what started is let go by the finish hooks below
    }
    if (!error.empty()) {
        std::fprintf(s.err, "xbn: %s\n", error.c_str());
        finish(s);
        return 1;
    }
    // From here the devices are set up: a run that runs out of memory outside the script's
    // own handling still ends through the finish hooks, which unbind them.
    int code = 1;
    bool exhausted = false;
    try {
        if (!sources.empty()) {
            code = run_sources(s, sources);
        } else if (isatty(STDIN_FILENO)) {
            code = run_interactive(s);
        } else {
            std::string text;
            errno = 0;
            const ReadOutcome got = read_bounded(stdin, s.settings->script_size, text);
            if (got == ReadOutcome::whole) {
                code = run_sources(s, {Source{"stdin", in_codepage(s, "stdin", text), 1}});
            } else {
                const std::string why =
                    got == ReadOutcome::too_long
                        ? too_long("the standard input", s.settings->script_size)
                        : "cannot read the standard input: " +
                              std::string(errno ? std::strerror(errno) : "error");
                std::fprintf(s.err, "xbn: %s\n", why.c_str());
                code = 1;
            }
        }
    } catch (const std::bad_alloc&) {
        exhausted = true;
        code = 1;
    }
    // The output ends with a line break, whatever the last ?? left open (a write that fails
    // there may leave the stream's error alone for the flush to find, without its reason).
    errno = 0;
    int out_failed = s.end_line() ? 0 : errno;
    errno = 0;
    if (std::fflush(s.out) != 0 && errno) out_failed = errno;
    finish(s);
    if (exhausted) std::fprintf(s.err, "xbn: memory exhausted\n");
    code = check_written(s, s.out, "the output", code, out_failed);
    if (s.trace != s.out) code = check_written(s, s.trace, "the trace", code);
    std::fflush(s.err);
    return code;
}

}  // namespace

int shell_main(int argc, char** argv, FILE* out, FILE* err) {
    // The run catches what a script's memory needs can cause; this is for the rest (options,
    // the reading and parsing of scripts), before any device is set up.
    try {
        return run_shell(argc, argv, out, err);
    } catch (const std::bad_alloc&) {
        // By now unwinding has destroyed the session, which closed a trace file if one was open;
        // err belongs to the caller and can still be written.
        std::fprintf(err, "xbn: memory exhausted\n");
        return 1;
    }
}

// The bound of --script-size as the messages give it: "4M (4194304 bytes)".
std::string size_text(size_t bytes) {
    // Only an exact multiple gets a unit: 1572864 is no whole number of M and shows as 1536K
    // (1572864 bytes), while 1500 shows as plain bytes.
    std::string text = std::to_string(bytes) + " bytes";
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + "M (" + text + ")";
    if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + "K (" + text + ")";
    return text;
}

}  // namespace xbn::shell
