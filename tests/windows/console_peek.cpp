// For the tests of the shell in a console window: runs a program in this console and reads the
// console's own screen while it runs, putting keys and clicks into the console's input as a
// person's would come, by the steps of a script.
//   console-peek SCRIPT OUT PROGRAM [ARGS...]
// The script's lines, in order:
//   wait TEXT       until the screen shows TEXT (20 s at most)
//   gone TEXT       until it no longer does
//   key VK [CHAR]   a key pressed and released: its virtual-key code and character (decimal)
//   text STRING     the characters of STRING typed
//   click ROW COL   the left button pressed and released over that cell (from 0)
//   end             until the program has ended (20 s at most)
// OUT gets the screen each time it is read, replaced whole: its first line the state ("step
// N", "timeout at step N: ...", "exit N"), then the rows in UTF-8, then the rows' attributes
// in hex; OUT.N keeps the screen as step N (a wait, gone or end) found it. Exits 0 once the script
// has run to its end, 1 on a timeout.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

HANDLE conout() {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

std::string utf8(const std::wstring& w) {
    if (w.empty()) return "";
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// The window of the screen buffer shown now: its rows' text and attributes.
struct Screen {
    std::vector<std::string> text, attrs;
    bool has(const std::string& s) const {
        for (const auto& row : text)
            if (row.find(s) != std::string::npos) return true;
        return false;
    }
};

Screen read_screen() {
    Screen screen;
    const HANDLE out = conout();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out == INVALID_HANDLE_VALUE) return screen;
    if (GetConsoleScreenBufferInfo(out, &info)) {
        const SMALL_RECT w = info.srWindow;
        const int cols = w.Right - w.Left + 1;
        std::vector<CHAR_INFO> cells(static_cast<size_t>(cols));
        for (SHORT r = w.Top; r <= w.Bottom; ++r) {
            SMALL_RECT area{w.Left, r, w.Right, r};
            if (!ReadConsoleOutputW(out, cells.data(), COORD{SHORT(cols), 1}, COORD{0, 0}, &area))
                break;
            std::wstring line;
            std::string attrs;
            char hex[3];
            for (const CHAR_INFO& c : cells) {
                line += c.Char.UnicodeChar ? c.Char.UnicodeChar : L' ';
                std::snprintf(hex, sizeof hex, "%02X", unsigned(c.Attributes & 0xFF));
                attrs += hex;
            }
            screen.text.push_back(utf8(line));
            screen.attrs.push_back(attrs);
        }
    }
    CloseHandle(out);
    return screen;
}

void write_out(const std::string& path, const std::string& state, const Screen& screen) {
    std::string all = state + "\n";
    for (const auto& row : screen.text) all += row + "\n";
    for (const auto& row : screen.attrs) all += row + "\n";
    const std::string temp = path + ".new";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    std::fwrite(all.data(), 1, all.size(), f);
    std::fclose(f);
    MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void put_input(const std::vector<INPUT_RECORD>& records) {
    const HANDLE in =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD done = 0;
    WriteConsoleInputW(in, records.data(), DWORD(records.size()), &done);
    CloseHandle(in);
}

INPUT_RECORD key_record(WORD vk, wchar_t c, bool down) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.uChar.UnicodeChar = c;
    return r;
}

INPUT_RECORD mouse_record(int row, int col, DWORD buttons, DWORD flags) {
    INPUT_RECORD r{};
    r.EventType = MOUSE_EVENT;
    r.Event.MouseEvent.dwMousePosition = {SHORT(col), SHORT(row)};
    r.Event.MouseEvent.dwButtonState = buttons;
    r.Event.MouseEvent.dwEventFlags = flags;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: console-peek SCRIPT OUT PROGRAM [ARGS...]\n");
        return 2;
    }
    std::ifstream script_file(argv[1]);
    std::vector<std::string> script;
    for (std::string line; std::getline(script_file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) script.push_back(line);
    }
    const std::string out = argv[2];
    std::string command;
    for (int i = 3; i < argc; ++i) {
        if (i > 3) command += ' ';
        const std::string arg = argv[i];
        command += arg.find(' ') == std::string::npos ? arg : '"' + arg + '"';
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        write_out(out, "cannot start " + command, Screen{});
        return 1;
    }
    size_t step = 0;
    for (; step < script.size(); ++step) {
        std::istringstream line(script[step]);
        std::string verb;
        line >> verb;
        std::string rest;
        std::getline(line, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (verb == "wait" || verb == "gone" || verb == "end") {
            bool done = false;
            Screen screen;
            for (int tries = 0; tries < 400 && !done; ++tries) {
                screen = read_screen();
                if (verb == "end")
                    done = WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
                else
                    done = screen.has(rest) == (verb == "wait");
                if (!done) Sleep(50);
            }
            if (!done) {
                write_out(out, "timeout at step " + std::to_string(step + 1) + ": " + script[step],
                          screen);
                TerminateProcess(pi.hProcess, 1);
                return 1;
            }
            write_out(out, "step " + std::to_string(step + 1), screen);
            write_out(out + "." + std::to_string(step + 1), "step " + std::to_string(step + 1),
                      screen);
        } else if (verb == "key") {
            std::istringstream args(rest);
            int vk = 0, c = 0;
            args >> vk >> c;
            put_input(
                {key_record(WORD(vk), wchar_t(c), true), key_record(WORD(vk), wchar_t(c), false)});
        } else if (verb == "text") {
            for (const char ch : rest)
                put_input({key_record(0, wchar_t(ch), true), key_record(0, wchar_t(ch), false)});
        } else if (verb == "click") {
            std::istringstream args(rest);
            int row = 0, col = 0;
            args >> row >> col;
            put_input({mouse_record(row, col, 0, MOUSE_MOVED),
                       mouse_record(row, col, FROM_LEFT_1ST_BUTTON_PRESSED, 0),
                       mouse_record(row, col, 0, 0)});
        }
    }
    DWORD code = 0;
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(pi.hProcess, &code))
        write_out(out, "exit " + std::to_string(code), read_screen());
    return 0;
}
