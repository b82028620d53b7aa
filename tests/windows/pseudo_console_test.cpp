// xbn --tty on a pseudo-console, as on the Windows console: keys typed into it and a mouse
// record written into its input reach the script, and the back-end gives the console back.
#define NTDDI_VERSION 0x0A000006  // CreatePseudoConsole
#define _WIN32_WINNT 0x0A00
#include <windows.h>
// (windows.h first, for the version macros)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "console_windows.h"
#include "devices/customer_display.h"
#include "run_process.h"

namespace {

// The trace lines of a frame sent to COM2.
std::string frame_trace(int32_t amount) {
    const xbn::DisplayFrame f = xbn::display_frame(amount);
    std::string lines;
    char line[32];
    for (uint8_t b : f.bytes) {
        std::snprintf(line, sizeof line, "out 02F8 %02X\n", unsigned(b));
        lines += line;
    }
    return lines;
}

class PseudoConsole : public ::testing::Test {
  protected:
    HPCON console = nullptr;
    HANDLE typing = INVALID_HANDLE_VALUE, screen = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process{};
    std::thread reader;
    std::mutex lock;
    std::string shown;  // what the pseudo-console drew
    xbn::test::TempFile script, trace;

    // Starts xbn with the script on an 80 x 25 pseudo-console, in terminal mode unless options
    // say otherwise.
    void start(const std::string& text, const std::string& options = "--tty") {
        std::ofstream(script.path(), std::ios::binary) << text;
        HANDLE in_read, out_write;
        ASSERT_TRUE(CreatePipe(&in_read, &typing, nullptr, 0));
        ASSERT_TRUE(CreatePipe(&screen, &out_write, nullptr, 0));
        ASSERT_EQ(CreatePseudoConsole({80, 25}, in_read, out_write, 0, &console), S_OK);
        CloseHandle(in_read);
        CloseHandle(out_write);
        reader = std::thread([this] {
            char buf[4096];
            DWORD n;
            while (ReadFile(screen, buf, sizeof buf, &n, nullptr) && n > 0) {
                std::lock_guard<std::mutex> g(lock);
                shown.append(buf, n);
            }
        });
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::string attributes(size, '\0');
        STARTUPINFOEXA si{};
        si.StartupInfo.cb = sizeof si;
        si.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
        ASSERT_TRUE(InitializeProcThreadAttributeList(si.lpAttributeList, 1, 0, &size));
        ASSERT_TRUE(UpdateProcThreadAttribute(si.lpAttributeList, 0,
                                              PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                              sizeof console, nullptr, nullptr));
        std::string line = xbn::test::quote_argument(XBN_PATH) + " " + options +
                           " --trace=" + xbn::test::quote_argument(trace.path().string()) + " " +
                           xbn::test::quote_argument(script.path().string());
        // Without standard handles of ours to pass on, the shell's are the pseudo-console's.
        const DWORD kStd[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        HANDLE ours[3];
        for (int i = 0; i < 3; ++i) {
            ours[i] = GetStdHandle(kStd[i]);
            SetStdHandle(kStd[i], nullptr);
        }
        const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                                            EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                            &si.StartupInfo, &process);
        for (int i = 0; i < 3; ++i) SetStdHandle(kStd[i], ours[i]);
        ASSERT_TRUE(started);
        DeleteProcThreadAttributeList(si.lpAttributeList);
    }
    // The test joins the shell's console (and leaves it with FreeConsole).
    bool attach() {
        FreeConsole();
        return AttachConsole(process.dwProcessId);
    }
    void type(const std::string& bytes) {
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(typing, bytes.data(), DWORD(bytes.size()), &n, nullptr));
    }
    // Waits until the trace holds want (or ten seconds pass); returns it.
    std::string trace_when(const std::string& want) {
        std::string got;
        for (int i = 0; i < 200; ++i) {
            got = trace.contents();
            if (got.find(want) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return got;
    }
    // The exit code once the shell has ended by itself; -1 when it had to be stopped.
    int finish() {
        int code = -1;
        if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) {
            DWORD c = 0;
            GetExitCodeProcess(process.hProcess, &c);
            code = int(c);
        } else {
            TerminateProcess(process.hProcess, 99);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        process = {};
        return code;
    }
    void TearDown() override {
        if (process.hProcess) finish();
        if (console) ClosePseudoConsole(console);
        if (typing != INVALID_HANDLE_VALUE) CloseHandle(typing);
        if (reader.joinable()) reader.join();
        if (HasFailure()) std::printf("the pseudo-console showed: %s\n", shown.c_str());
        if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
    }
};

TEST_F(PseudoConsole, KeysTypedReachInkey) {
    // Keys are typed once the script runs: before that the console may still be in line mode,
    // which would hold them back.
    start("KIJELZO(1, 2)\nKIJELZO(INKEY(0), 2)\nKIJELZO(INKEY(0), 2)\nKIJELZO(INKEY(0), 2)\n");
    ASSERT_NE(trace_when(frame_trace(1)).find(frame_trace(1)), std::string::npos);
    type("x");
    EXPECT_EQ(trace_when(frame_trace(1) + frame_trace(120)), frame_trace(1) + frame_trace(120));
    type("\x1b[A");  // the Up key, as a terminal sends it
    type("\r");
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(trace.contents(),
              frame_trace(1) + frame_trace(120) + frame_trace(5) + frame_trace(13));
}

TEST_F(PseudoConsole, AMouseRecordMovesTheDriversMouse) {
    start(
        "KIJELZO(1, 2)\n"
        "DO WHILE ADM_BUTTON() == 0\n  INKEY(0.1)\nENDDO\n"
        "KIJELZO(ADM_ROW() * 100 + ADM_COLUMN(), 2)\n",
        "--tty --mouse-init");
    ASSERT_NE(trace_when(frame_trace(1)).find(frame_trace(1)), std::string::npos);
    // The record goes into the shell's console input, as the console writes it for a click.
    ASSERT_TRUE(attach());
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD r{};
    r.EventType = MOUSE_EVENT;
    r.Event.MouseEvent.dwMousePosition = {10, 3};
    r.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
    DWORD n = 0;
    EXPECT_TRUE(WriteConsoleInputW(in, &r, 1, &n));
    CloseHandle(in);
    FreeConsole();
    EXPECT_EQ(finish(), 0);
    const std::string got = trace.contents();
    EXPECT_NE(got.find(frame_trace(310)), std::string::npos) << got;
}

// The back-end itself on the console of a shell that reads no input: set up, reading records
// written into the input, and everything given back.
TEST_F(PseudoConsole, TheBackEndSetsUpReadsAndGivesTheConsoleBack) {
    start("KIJELZO(1, 2)\nt := SECONDS()\nDO WHILE SECONDS() < t + 3\nENDDO\n", "");
    ASSERT_NE(trace_when(frame_trace(1)).find(frame_trace(1)), std::string::npos);
    ASSERT_TRUE(attach());
    const int in_fd = _open_osfhandle(intptr_t(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                           nullptr, OPEN_EXISTING, 0, nullptr)),
                                      _O_RDONLY);
    const int out_fd =
        _open_osfhandle(intptr_t(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr)),
                        _O_WRONLY);
    const HANDLE in = HANDLE(_get_osfhandle(in_fd)), out = HANDLE(_get_osfhandle(out_fd));
    DWORD in_before = 0, out_before = 0;
    ASSERT_TRUE(GetConsoleMode(in, &in_before));
    ASSERT_TRUE(GetConsoleMode(out, &out_before));
    const UINT cp_before = GetConsoleOutputCP();
    CONSOLE_CURSOR_INFO cursor_before{};
    GetConsoleCursorInfo(out, &cursor_before);
    {
        xbn::WindowsConsole c(in_fd, out_fd);
        int rows = 0, cols = 0;
        EXPECT_TRUE(c.size(rows, cols));
        EXPECT_EQ(rows, 25);
        EXPECT_EQ(cols, 80);
        std::string error;
        ASSERT_TRUE(c.enter(error)) << error;
        // The screen shown is a buffer of its own: with virtual-terminal output where the
        // console carries the sequences out, otherwise one the size of the window written
        // through the console's calls (Wine's console takes the mode and shows the sequences
        // as text).
        HANDLE shown_now =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        GetConsoleMode(shown_now, &mode);
        if (c.api()) {
            CONSOLE_SCREEN_BUFFER_INFO info{};
            EXPECT_TRUE(GetConsoleScreenBufferInfo(shown_now, &info));
            EXPECT_EQ(info.dwSize.X, 80);
            EXPECT_EQ(info.dwSize.Y, 25);
            EXPECT_EQ(GetConsoleOutputCP(), cp_before);
            c.write_all("\x1b[0m\x1b[2J\x1b[2;3H\x1b[0;97;44m\xe2\x95\x90\xc3\xa9");
            CHAR_INFO cells[2]{};
            SMALL_RECT area{2, 1, 3, 1};
            ASSERT_TRUE(ReadConsoleOutputW(shown_now, cells, COORD{2, 1}, COORD{0, 0}, &area));
            EXPECT_EQ(cells[0].Char.UnicodeChar,
                      L'\x2550');  // a double line, whatever the code page
            EXPECT_EQ(cells[1].Char.UnicodeChar, L'\xe9');
            EXPECT_EQ(cells[0].Attributes & 0xFF, 0x1F);
        } else {
            EXPECT_TRUE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
            EXPECT_EQ(GetConsoleOutputCP(), UINT(CP_UTF8));
        }
        CloseHandle(shown_now);
        GetConsoleMode(in, &mode);
        EXPECT_TRUE(mode & ENABLE_MOUSE_INPUT);
        EXPECT_FALSE(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));

        bool eof = false;
        EXPECT_EQ(c.read_input(50, eof), "");  // nothing typed: the wait ends
        EXPECT_FALSE(eof);
        INPUT_RECORD typed[2]{};
        typed[0].EventType = KEY_EVENT;
        typed[0].Event.KeyEvent = {TRUE, 1, VK_F1, 0, {0}, 0};
        typed[1].EventType = MOUSE_EVENT;
        typed[1].Event.MouseEvent.dwMousePosition = {2, 1};
        typed[1].Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputW(in, typed, 2, &written));
        std::string got;
        for (int i = 0; i < 10 && got.size() < 12; ++i) got += c.read_input(1000, eof);
        EXPECT_EQ(got, "\x1bOP\x1b[<0;3;2M");
    }  // leaves in its destructor
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    EXPECT_EQ(mode, in_before);
    GetConsoleMode(out, &mode);
    EXPECT_EQ(mode, out_before);
    EXPECT_EQ(GetConsoleOutputCP(), cp_before);
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(out, &cursor);
    EXPECT_EQ(cursor.bVisible, cursor_before.bVisible);
    _close(in_fd);
    _close(out_fd);
    FreeConsole();
    EXPECT_EQ(finish(), 0);
}

}  // namespace
