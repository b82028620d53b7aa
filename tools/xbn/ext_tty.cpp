// Terminal mode (--tty): the reference host's screen is the real terminal, its keyboard feeds
// INKEY, and the terminal is given back as it was on every way out.
#include <unistd.h>

#ifndef _WIN32
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "codepage.h"
#include "ext_mouse.h"
#include "ext_screen.h"
#include "mouse_sim.h"
#include "screen_print.h"
#include "shell.h"
#include "terminal.h"
#include "tty_mode.h"

namespace xbn::shell {

namespace {

// Writes ? output on the screen as the xBase language does: at the output position in the
// standard colour; a newline goes to the start of the next row, scrolling up at the bottom.
void print_on_screen(Session& s, const std::string& text) {
    Screen& screen = s.host.screen();
    auto scroll = [&] {
        const int rows = screen.rows(), cols = screen.cols();
        for (int r = 1; r < rows; ++r)
            std::memcpy(screen.cell(r - 1, 0), screen.cell(r, 0), size_t(cols) * 2);
        s.host.cursor_row = rows - 1;
        s.host.cursor_col = 0;
        screen_write(s, std::string(size_t(cols), ' '));
        s.host.cursor_col = 0;
    };
    size_t at = 0;
    while (at <= text.size()) {
        const size_t nl = text.find('\n', at);
        const size_t end = nl == std::string::npos ? text.size() : nl;
        if (s.host.cursor_row >= screen.rows()) scroll();
        screen_write(s, text.substr(at, end - at));
        if (nl == std::string::npos) break;
        s.host.cursor_col = 0;
        if (++s.host.cursor_row >= screen.rows()) scroll();
        at = nl + 1;
    }
}

}  // namespace

TtyMode::TtyMode(int codepage, const TerminalCharset& charset)
    : terminal(STDIN_FILENO, STDOUT_FILENO),
      painter(codepage, charset),
      decoder(codepage, charset) {}

#ifndef _WIN32
namespace {

// The name of the locale's character set, without changing the program's own locale. Where
// the locale is not installed, the set its name gives ("hu_HU.ISO-8859-2", "en_US.utf8"): a
// terminal set to that locale takes that set all the same; ASCII when the name gives none.
std::string locale_codeset() {
    if (locale_t loc = newlocale(LC_CTYPE_MASK, "", locale_t(0))) {
        std::string set = nl_langinfo_l(CODESET, loc);
        freelocale(loc);
        return set;
    }
    std::string name;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return "ANSI_X3.4-1968";
    return name.substr(dot + 1, name.find('@', dot) - dot - 1);
}

// The character of each byte from 0xA0 on in the set named, where it is one byte of it.
void fill_high(const std::string& set, TerminalCharset& charset) {
    iconv_t cd = iconv_open("UTF-32LE", set.c_str());
    if (cd == iconv_t(-1)) return;  // unknown to the C library: ASCII alone
    for (int b = 0xA0; b < 0x100; ++b) {
        char in[1] = {char(b)};
        unsigned char out[8] = {};
        char* from = in;
        char* to = reinterpret_cast<char*>(out);
        size_t in_left = 1, out_left = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &from, &in_left, &to, &out_left) == size_t(-1) || in_left != 0 ||
            sizeof out - out_left != 4)
            continue;
        charset.high[size_t(b - 0x80)] =
            char32_t(out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24);
    }
    iconv_close(cd);
}

}  // namespace

TerminalCharset locale_charset() {
    TerminalCharset charset;
    std::string set = locale_codeset();
    for (char& c : set) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (set == "UTF-8" || set == "UTF8") return charset;
    charset.utf8 = false;
    fill_high(set, charset);
    return charset;
}
#else
TerminalCharset locale_charset() {
    return {};
}
#endif

namespace {

constexpr int kCtrlL = 12;

// How long the rest of an escape sequence may take to come before what came is read as it
// stands: a lone Esc as the Esc key, Esc and a key as Alt with it.
constexpr int kEscapeWait = 50;

// A clear notice in the middle of a terminal too small for the screen, cut to its width.
std::string too_small_notice(int rows, int cols, int want_rows, int want_cols) {
    const std::string lines[] = {
        "The terminal is too small for this screen.",
        "It needs " + std::to_string(want_cols) + " x " + std::to_string(want_rows) +
            " (columns x rows); it has " + std::to_string(cols) + " x " + std::to_string(rows) +
            ".",
        "Enlarge it, and the screen comes back.",
    };
    std::string out = "\x1b[0m\x1b[2J";
    const int top = rows > 3 ? (rows - 3) / 2 : 0;
    for (int i = 0; i < 3 && top + i < rows; ++i) {
        const std::string line = lines[i].substr(0, size_t(cols));
        const int left = (cols - int(line.size())) / 2;
        out += "\x1b[" + std::to_string(top + i + 1) + ';' + std::to_string(left + 1) + 'H' + line;
    }
    return out;
}

}  // namespace

void TtyMode::redraw(Session& s) {
    painter.invalidate();
    cursor_shown = cursor_row = cursor_col = mouse_mode = -1;
    const Screen& screen = s.host.screen();
    int rows = 0, cols = 0;
    too_small = terminal.size(rows, cols) && (rows < screen.rows() || cols < screen.cols());
    if (too_small) {
        terminal.write_all(too_small_notice(rows, cols, screen.rows(), screen.cols()));
        return;
    }
    refresh(s);
}

void TtyMode::refresh(Session& s) {
    if (terminal.take_redraw()) return redraw(s);
    if (too_small) return;  // the notice stays until the terminal is large enough again
    const Screen& screen = s.host.screen();
    int mouse_row = -1, mouse_col = -1;
    const bool mouse_shown = mouse_cursor && mouse_cursor(mouse_row, mouse_col);
    std::string out =
        painter.paint(screen.bytes().data(), screen.rows(), screen.cols(), mouse_row, mouse_col);
    // The text cursor is hidden while the frame is drawn, then stands where the program's
    // output left it (on the last cell when that was past the end), shown unless SETCURSOR
    // hid it.
    const bool show = s.cursor->shape != 0;
    if (!out.empty() && cursor_shown != 0) {
        terminal.show_cursor(false);
        cursor_shown = 0;
    }
    const int row = std::clamp(s.host.cursor_row, 0, screen.rows() - 1);
    const int col = std::clamp(s.host.cursor_col, 0, screen.cols() - 1);
    if (!out.empty() || row != cursor_row || col != cursor_col) {
        out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(col + 1) + 'H';
        cursor_row = row;
        cursor_col = col;
        terminal.cursor_at_line_start(col == 0);
    }
    // Reports of every move while the mouse cursor is visible, so that it follows the pointer;
    // otherwise only while a button is held.
    const int mode = mouse_shown ? 1003 : 1002;
    if (mode != mouse_mode) {
        out += mode == 1003 ? "\x1b[?1003h" : "\x1b[?1003l\x1b[?1002h";
        mouse_mode = mode;
    }
    if (!out.empty()) terminal.write_all(out);
    if (int(show) != cursor_shown) {
        terminal.show_cursor(show);
        cursor_shown = show;
    }
}

int TtyMode::read_key(Session& s, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    bool expired = false;  // the wait for the rest of an escape sequence is over
    for (;;) {
        if (terminal.take_redraw()) redraw(s);
        TerminalEvent ev;
        bool got = decoder.next(ev) || (expired && decoder.flush(ev));
        expired = false;
        for (; got; got = decoder.next(ev)) {
            if (ev.kind == TerminalEvent::Kind::Key) {
                if (ev.key == kCtrlL) {
                    redraw(s);  // the terminal's own Ctrl-L, not a key of the script's
                    continue;
                }
                if (too_small) continue;  // no key acts on a screen nobody sees
                return ev.key;
            }
            if (too_small) continue;  // the pointer is over the notice, not the screen
            pointer_seen = true;
            if (on_mouse) on_mouse(ev);
            refresh(s);
            // A press or a release ends a wait that has a time limit, so that a script that
            // polls the buttons between keys sees each change, even of a click whose press
            // and release came in together.
            const bool changed = ev.buttons != buttons;
            buttons = ev.buttons;
            if (changed && timeout_ms >= 0) return 0;
        }
        int wait = -1;
        if (decoder.waiting()) {
            wait = kEscapeWait;  // the rest of a sequence comes at once, or it was the Esc key
        } else if (timeout_ms >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0) return 0;
            wait = int(left);
        }
        bool eof = false;
        const std::string bytes = terminal.read_input(wait, eof);
        if (eof) throw ScriptError{"the terminal has gone away"};
        if (bytes.empty() && terminal.take_redraw()) {
            redraw(s);
            continue;
        }
        if (bytes.empty() && decoder.waiting()) expired = true;
        decoder.feed(bytes.data(), bytes.size());
    }
}

// Terminal mode: asked for with --tty, then in place while the script runs.
struct TtyState {
    bool enabled = false;
    std::unique_ptr<TtyMode> mode;
};

TtyMode* tty_mode(Session& s) {
    return s.tty->mode.get();
}

namespace {

void add(Tables& t) {
    t.option({"tty", "",
              XBN_TERMINAL " mode: the screen is this " XBN_TERMINAL
                           ", with its keyboard and mouse",
              false, [](Session& s, const std::string&) -> std::string {
                  s.tty->enabled = true;
                  return "";
              }});
    t.option({"codepage", "N",
              "the screen's code page, on the " XBN_TERMINAL
              " and for --show: 437 (default) or 852",
              false, [](Session& s, const std::string& v) -> std::string {
                  const int cp = std::atoi(v.c_str());
                  if (!codepage_supported(cp) || std::to_string(cp) != v)
                      return "--codepage: " + v + " is not supported (437 or 852)";
                  s.codepage = cp;
                  return "";
              }});
}

std::string start(Session& s) {
    if (!s.tty->enabled) return "";
    // The screen is the terminal, so there is no prompt to type statements at.
    if (!s.script_given) return "--tty needs a script to run (a file or -e STATEMENT)";
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return "--tty needs a terminal on standard input and output";
    auto mode = std::make_unique<TtyMode>(s.codepage, locale_charset());
    int rows = 0, cols = 0;
    if (!mode->terminal.size(rows, cols)) return "--tty: cannot read the terminal's size";
    const int want_rows = s.host.screen().rows(), want_cols = s.host.screen().cols();
    if (want_rows > rows || want_cols > cols)
        return "--tty: the screen is " + std::to_string(want_cols) + " x " +
               std::to_string(want_rows) + " (columns x rows) but the terminal has only " +
               std::to_string(cols) + " x " + std::to_string(rows) +
               "; enlarge the terminal (--rows and --cols are for scripts drawn for a smaller "
               "screen)";
    std::string error;
    if (!mode->terminal.enter(error)) return "--tty: " + error;
    TtyMode* m = mode.get();
    s.tty->mode = std::move(mode);
    s.print = [&s](const std::string& text) { print_on_screen(s, text); };
    s.key_source = [&s, m](int timeout_ms) { return m->read_key(s, timeout_ms); };
    s.refresh = [&s, m] { m->refresh(s); };
    // Messages wait until the terminal is back, or they would vanish with the full screen.
    s.hold_messages = true;
    // The terminal's mouse moves the simulated driver's mouse, within its limits (a press
    // outside them is no press of the cursor held at their edge), and the driver's visible
    // cursor is drawn as the text-mode mouse cursor.
    m->on_mouse = [&s](const TerminalEvent& ev) {
        if (MouseSim* sim = s.mouse->sim()) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            sim->pointer_input(
                ev.col * MouseSim::kCellPixels, ev.row * MouseSim::kCellPixels,
                uint16_t(ev.buttons),
                uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
        }
    };
    // Until the terminal has said where its pointer is, the cursor is drawn nowhere: the
    // driver's own start position is no place the person put it.
    m->mouse_cursor = [&s, m](int& row, int& col) {
        MouseSim* sim = s.mouse->sim();
        if (!sim || !sim->cursor_visible()) return false;
        if (m->pointer_seen) {
            row = sim->y() / MouseSim::kCellPixels;
            col = sim->x() / MouseSim::kCellPixels;
        }
        return true;
    };
    m->refresh(s);
    return "";
}

// The terminal is given back; the messages held stay held until the run's very end, so that
// they come after a screen printed by --show.
void finish(Session& s) {
    TtyMode* m = tty_mode(s);
    if (!m) return;
    // The last screen stays on the terminal, as the runtime leaves it: drawn once more, then
    // the shell's prompt goes to the line below the cursor.
    m->refresh(s);
    m->terminal.leave();
    s.print = nullptr;
    s.key_source = nullptr;
    s.refresh = nullptr;
}

}  // namespace

const Module kTtyModule{"tty", add, start, finish};

}  // namespace xbn::shell
