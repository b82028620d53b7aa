// The Windows console: virtual-terminal output where the console carries the sequences out,
// the console's own calls where it does not; key and mouse records as input; and the way back
// on every exit.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "console_api_windows.h"

namespace xbn {

// Input records as the bytes a terminal would send for them, so that the one input decoder
// serves every console: characters in UTF-8, the keys without a character as their escape
// sequences, the mouse as SGR reports (1006). buttons carries the mouse buttons held from one
// call to the next (bit 0 left, 1 right, 2 middle); top is the first row of the window.
std::string console_input_bytes(const INPUT_RECORD* records, size_t n, int& buttons, int top);

// The console behind a pair of file descriptors: full screen while entered, and always given
// back as it was (modes, code page, cursor), also on Ctrl-C, Ctrl-Break and when the window is
// closed.
class WindowsConsole {
  public:
    WindowsConsole(int in_fd, int out_fd);
    ~WindowsConsole();
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    // The window's size; false when the output is no console.
    bool size(int& rows, int& cols) const;
    // Mouse input, a screen of its own, cursor hidden; false with a reason. The output is
    // virtual-terminal in UTF-8 where the console has that mode, otherwise (or with the
    // environment's XBN_CONSOLE=api) written through the console's calls into a screen buffer
    // of its own the size of the window.
    bool enter(std::string& error);
    bool api() const { return api_; }
    // Everything back as it was; safe to call more than once.
    void leave();
    bool entered() const { return entered_; }

    void write_all(const std::string& bytes);
    // The console's own screen buffer goes away at the end: where the cursor stands does not
    // matter to the way back.
    void cursor_at_line_start(bool) {}
    // The text cursor shown or hidden, through the console's own call.
    void show_cursor(bool show);
    // Waits up to timeout_ms (negative: for ever) for input; returns it as a terminal's bytes,
    // "" on timeout. eof is set when the input has gone away.
    std::string read_input(int timeout_ms, bool& eof);
    // True once after the window changed its size, so that the picture on it must be drawn
    // again whole.
    bool take_redraw();

  private:
    bool opened_in_ = false, opened_out_ = false;  // handles of our own, closed at the end
    HANDLE in_, out_;
    bool entered_ = false;
    bool api_ = false;
    HANDLE screen_ = INVALID_HANDLE_VALUE;  // the screen buffer of its own, in API mode
    std::unique_ptr<ConsoleCells> cells_;
    HANDLE active() const { return api_ ? screen_ : out_; }
    int buttons_ = 0;
    bool resized_ = false;
};

}  // namespace xbn
