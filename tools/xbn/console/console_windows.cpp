// The Windows console: virtual-terminal output, key and mouse records as input, and the way
// back on every exit.
#include "console_windows.h"

#include <io.h>

#include <cstdlib>

#include "codepage.h"

namespace xbn {

namespace {

// What the control handler needs to give the console back; static so the handler may use it.
struct Saved {
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    DWORD in_mode = 0;
    DWORD out_mode = 0;
    UINT output_cp = 0;
    CONSOLE_CURSOR_INFO cursor{};
    HANDLE screen = INVALID_HANDLE_VALUE;  // API mode: the screen buffer shown instead of out
    volatile LONG active = 0;
};
Saved saved;

// The alternate screen, colours reset, cleared; back: colours reset, the normal screen. The
// cursor is hidden and shown through the console's own call, which every console honours (a
// console that Wine draws on a terminal stops drawing while the escape sequence hides it).
constexpr char kEnter[] = "\x1b[?1049h\x1b[0m\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[?1049l";

void write_bytes(HANDLE out, const char* bytes, size_t n) {
    while (n > 0) {
        DWORD done = 0;
        if (!WriteFile(out, bytes, DWORD(n), &done, nullptr) || done == 0) return;
        bytes += done;
        n -= done;
    }
}

void restore_now() {
    if (InterlockedExchange(&saved.active, 0) == 0) return;
    if (saved.screen != INVALID_HANDLE_VALUE) {
        SetConsoleActiveScreenBuffer(saved.out);
        CloseHandle(saved.screen);
        saved.screen = INVALID_HANDLE_VALUE;
    } else {
        write_bytes(saved.out, kLeave, sizeof kLeave - 1);
    }
    SetConsoleMode(saved.in, saved.in_mode);
    SetConsoleMode(saved.out, saved.out_mode);
    SetConsoleOutputCP(saved.output_cp);
    SetConsoleCursorInfo(saved.out, &saved.cursor);
}

// Ctrl-C, Ctrl-Break, the window closed, the session ended: the console back first, then the
// default handling ends the process.
BOOL WINAPI on_control(DWORD) {
    restore_now();
    return FALSE;
}

void at_exit() {
    restore_now();
}

// The keys without a character, as the sequences a terminal sends for them.
const char* key_sequence(WORD vk) {
    switch (vk) {
        case VK_ESCAPE:
            return "\x1b";
        case VK_RETURN:
            return "\r";
        case VK_BACK:
            return "\b";
        case VK_TAB:
            return "\t";
        case VK_UP:
            return "\x1b[A";
        case VK_DOWN:
            return "\x1b[B";
        case VK_RIGHT:
            return "\x1b[C";
        case VK_LEFT:
            return "\x1b[D";
        case VK_HOME:
            return "\x1b[H";
        case VK_END:
            return "\x1b[F";
        case VK_PRIOR:
            return "\x1b[5~";
        case VK_NEXT:
            return "\x1b[6~";
        case VK_INSERT:
            return "\x1b[2~";
        case VK_DELETE:
            return "\x1b[3~";
        case VK_F1:
            return "\x1bOP";
        case VK_F2:
            return "\x1bOQ";
        case VK_F3:
            return "\x1bOR";
        case VK_F4:
            return "\x1bOS";
        case VK_F5:
            return "\x1b[15~";
        case VK_F6:
            return "\x1b[17~";
        case VK_F7:
            return "\x1b[18~";
        case VK_F8:
            return "\x1b[19~";
        case VK_F9:
            return "\x1b[20~";
        case VK_F10:
            return "\x1b[21~";
        default:
            return nullptr;
    }
}

void append_mouse(std::string& out, int code, int row, int col, bool release) {
    out += "\x1b[<" + std::to_string(code) + ';' + std::to_string(col + 1) + ';' +
           std::to_string(row + 1) + (release ? 'm' : 'M');
}

}  // namespace

std::string console_input_bytes(const INPUT_RECORD* records, size_t n, int& buttons, int top) {
    // The console's button bits in the order of SGR's button numbers (left, middle, right),
    // each with its bit in buttons.
    static const struct {
        DWORD bit;
        int code, held;
    } kButtons[] = {{FROM_LEFT_1ST_BUTTON_PRESSED, 0, 1},
                    {FROM_LEFT_2ND_BUTTON_PRESSED, 1, 4},
                    {RIGHTMOST_BUTTON_PRESSED, 2, 2}};
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType == KEY_EVENT) {
            const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
            if (!k.bKeyDown) continue;
            std::string one;
            const wchar_t c = k.uChar.UnicodeChar;
            if (c == 0x1B || (c == 0 && k.wVirtualKeyCode == VK_ESCAPE)) {
                one = "\x1b[27u";  // the Esc key by its character: never the start of another
            } else if (c != 0) {
                // Alt with a key, as a terminal sends it: Esc before the key. (Right Alt with
                // Ctrl is AltGr, which types a character of its own.)
                const DWORD alt = k.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
                const DWORD ctrl = k.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
                if (alt && !ctrl) one = "\x1b";
                append_utf8(one, char32_t(c));
            } else if (const char* seq = key_sequence(k.wVirtualKeyCode)) {
                one = seq;
            }
            for (WORD rep = 0; rep < (k.wRepeatCount ? k.wRepeatCount : 1); ++rep) out += one;
        } else if (r.EventType == MOUSE_EVENT) {
            const MOUSE_EVENT_RECORD& m = r.Event.MouseEvent;
            if (m.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) continue;
            const int row = m.dwMousePosition.Y - top, col = m.dwMousePosition.X;
            if (row < 0 || col < 0) continue;
            bool changed = false;
            for (const auto& b : kButtons) {
                const bool now = (m.dwButtonState & b.bit) != 0;
                if (now == ((buttons & b.held) != 0)) continue;
                changed = true;
                buttons ^= b.held;
                append_mouse(out, b.code, row, col, !now);
            }
            if (!changed) append_mouse(out, 32 + 3, row, col, false);  // a move
        }
    }
    return out;
}

namespace {

// The descriptor's handle when it is the console's; otherwise the process's console itself,
// opened by name (a program started with the standard handles of another keeps its console).
HANDLE console_handle(int fd, const wchar_t* name, bool& opened) {
    HANDLE h = HANDLE(_get_osfhandle(fd));
    DWORD mode;
    opened = false;
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) return h;
    h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    opened = h != INVALID_HANDLE_VALUE;
    return h;
}

}  // namespace

WindowsConsole::WindowsConsole(int in_fd, int out_fd)
    : in_(console_handle(in_fd, L"CONIN$", opened_in_)),
      out_(console_handle(out_fd, L"CONOUT$", opened_out_)) {}

WindowsConsole::~WindowsConsole() {
    leave();
    if (opened_in_) CloseHandle(in_);
    if (opened_out_) CloseHandle(out_);
}

bool WindowsConsole::size(int& rows, int& cols) const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(active(), &info)) return false;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    cols = info.srWindow.Right - info.srWindow.Left + 1;
    return rows > 0 && cols > 0;
}

bool WindowsConsole::enter(std::string& error) {
    if (entered_) return true;
    DWORD in_mode = 0, out_mode = 0;
    if (!GetConsoleMode(in_, &in_mode)) {
        error = "the input is no console";
        return false;
    }
    if (!GetConsoleMode(out_, &out_mode)) {
        error = "the output is no console";
        return false;
    }
    saved.in = in_;
    saved.out = out_;
    saved.in_mode = in_mode;
    saved.out_mode = out_mode;
    saved.output_cp = GetConsoleOutputCP();
    GetConsoleCursorInfo(out_, &saved.cursor);
    // Keys and the mouse as records, no line editing or echo; Ctrl-C still reaches the control
    // handler so that the way out gives the console back.
    const DWORD raw_in =
        ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    const DWORD vt_out =
        ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
    if (!SetConsoleMode(in_, raw_in)) {
        error = "cannot set the console to raw input";
        return false;
    }
    int rows = 0, cols = 0;
    const bool sized = size(rows, cols);
    // XBN_CONSOLE=api or =vt chooses; otherwise the console is asked what it does.
    const char* choice_env = std::getenv("XBN_CONSOLE");
    const std::string choice = choice_env ? choice_env : "";
    const bool vt_ok = choice == "vt" || (choice != "api" && console_has_vt());
    api_ = !vt_ok || (!SetConsoleMode(out_, vt_out) &&
                      !SetConsoleMode(out_, vt_out & ~DWORD(DISABLE_NEWLINE_AUTO_RETURN)));
    if (api_) {
        // A screen buffer the size of the window, shown while the shell runs, then dropped.
        if (!sized) {
            SetConsoleMode(in_, in_mode);
            error = "cannot read the console's size";
            return false;
        }
        screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (screen_ == INVALID_HANDLE_VALUE) {
            SetConsoleMode(in_, in_mode);
            error = "cannot make a screen buffer for the console";
            return false;
        }
        const SMALL_RECT window{0, 0, SHORT(cols - 1), SHORT(rows - 1)};
        SetConsoleWindowInfo(screen_, TRUE, &window);
        SetConsoleScreenBufferSize(screen_, COORD{SHORT(cols), SHORT(rows)});
        SetConsoleWindowInfo(screen_, TRUE, &window);
        SetConsoleActiveScreenBuffer(screen_);
        saved.screen = screen_;
        cells_ = std::make_unique<ConsoleCells>(screen_, WORD(0x07));
    } else {
        SetConsoleOutputCP(CP_UTF8);
    }
    static bool hooked = false;
    if (!hooked) {
        std::atexit(at_exit);
        hooked = true;
    }
    SetConsoleCtrlHandler(on_control, TRUE);
    InterlockedExchange(&saved.active, 1);
    entered_ = true;
    buttons_ = 0;
    write_all(kEnter);
    const CONSOLE_CURSOR_INFO hidden{saved.cursor.dwSize ? saved.cursor.dwSize : 1, FALSE};
    SetConsoleCursorInfo(active(), &hidden);
    return true;
}

void WindowsConsole::leave() {
    if (!entered_) return;
    entered_ = false;
    restore_now();
    SetConsoleCtrlHandler(on_control, FALSE);
    screen_ = INVALID_HANDLE_VALUE;  // closed by restore_now
    cells_.reset();
    api_ = false;
}

void WindowsConsole::write_all(const std::string& bytes) {
    if (cells_) {
        cells_->write(bytes);
    } else {
        write_bytes(out_, bytes.data(), bytes.size());
    }
}

std::string WindowsConsole::read_input(int timeout_ms, bool& eof) {
    eof = false;
    const DWORD r = WaitForSingleObject(in_, timeout_ms < 0 ? INFINITE : DWORD(timeout_ms));
    if (r == WAIT_TIMEOUT) return "";
    if (r != WAIT_OBJECT_0) {
        eof = true;
        return "";
    }
    INPUT_RECORD records[64];
    DWORD n = 0;
    if (!ReadConsoleInputW(in_, records, 64, &n)) {
        eof = true;
        return "";
    }
    for (DWORD i = 0; i < n; ++i)
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized_ = true;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const int top = GetConsoleScreenBufferInfo(active(), &info) ? info.srWindow.Top : 0;
    return console_input_bytes(records, n, buttons_, top);
}

void WindowsConsole::show_cursor(bool show) {
    const CONSOLE_CURSOR_INFO info{saved.cursor.dwSize ? saved.cursor.dwSize : 1, show};
    SetConsoleCursorInfo(active(), &info);
}

bool WindowsConsole::take_redraw() {
    const bool resized = resized_;
    resized_ = false;
    return resized;
}

}  // namespace xbn
