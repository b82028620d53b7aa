// Terminal mode's state for the run, for the modules that feed it (the mouse) or draw on it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell.h"
#include "terminal.h"

#ifdef _WIN32
#include "console_windows.h"
#else
#include "console_posix.h"
#endif

namespace xbn::shell {

// The system's console back-end: both offer the same few operations.
#ifdef _WIN32
using SystemConsole = WindowsConsole;
#else
using SystemConsole = PosixTerminal;
#endif

struct TtyMode {
    TtyMode(int codepage, const TerminalCharset& charset);
    SystemConsole terminal;
    ScreenPainter painter;
    InputDecoder decoder;
    int buttons = 0;            // the mouse buttons held, as last reported
    bool too_small = false;     // the terminal has shrunk below the screen: a notice stands instead
    bool pointer_seen = false;  // a mouse report has come: the mouse cursor may be drawn

    // What the terminal was last told, -1 when it is not known (after a redraw): the text
    // cursor shown or not and where, and the mouse tracking mode asked for.
    int cursor_shown = -1, cursor_row = -1, cursor_col = -1, mouse_mode = -1;

    // Where a mouse report goes; whether the driver's mouse cursor is visible, and where it
    // stands (row and column stay -1 while it is hidden or no report has come yet).
    std::function<void(const TerminalEvent&)> on_mouse;
    std::function<bool(int& row, int& col)> mouse_cursor;

    void refresh(Session& s);
    // Everything drawn again (after a resize, a continue, or Ctrl-L), or the notice that the
    // terminal is too small for the screen.
    void redraw(Session& s);
    int read_key(Session& s, int timeout_ms);
};

// The characters the terminal takes, from the character set of the locale (LC_ALL, LC_CTYPE,
// LANG); UTF-8 on Windows, whose console mode is set to it.
TerminalCharset locale_charset();

// The run's terminal mode, or null when the shell does not run in a terminal.
TtyMode* tty_mode(Session& s);

}  // namespace xbn::shell
