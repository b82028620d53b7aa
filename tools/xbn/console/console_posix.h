// The POSIX terminal: raw mode, full screen, mouse reporting, and the way back on every exit.
#pragma once

#include <string>

namespace xbn {

// The terminal on a pair of file descriptors: full screen while entered, and always given
// back as it was, also when the process is ended by a signal.
class PosixTerminal {
  public:
    PosixTerminal(int in_fd, int out_fd) : in_(in_fd), out_(out_fd) {}
    ~PosixTerminal() { leave(); }
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    // The terminal's size; false when the descriptor is no terminal.
    bool size(int& rows, int& cols) const;
    // Raw input, alternate screen, cursor hidden, mouse reporting on; false with a reason.
    bool enter(std::string& error);
    // Everything back as it was; safe to call more than once.
    void leave();
    bool entered() const { return entered_; }

    void write_all(const std::string& bytes);
    // Where the cursor stands, for the way back: the prompt that comes after goes on a new
    // line unless the cursor is at the start of one.
    void cursor_at_line_start(bool yes);
    // The text cursor shown or hidden.
    void show_cursor(bool show) { write_all(show ? "\x1b[?25h" : "\x1b[?25l"); }
    // Waits up to timeout_ms (negative: for ever) for input; returns the bytes read, "" on
    // timeout. eof is set when the input has gone away. A change of the terminal's size and a
    // continue after a stop end the wait early, with "".
    std::string read_input(int timeout_ms, bool& eof);

    // True once after the terminal changed its size or the process was continued, so that
    // the picture on it must be drawn again whole. While entered, Ctrl-Z (SIGTSTP) gives the
    // terminal back before the process stops, and SIGCONT takes it again.
    bool take_redraw();

  private:
    int in_, out_;
    bool entered_ = false;
};

}  // namespace xbn
