// The Windows console back-end: input records as the bytes the shared decoder reads, and the
// console set up and given back as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <vector>

#include "console_windows.h"
#include "terminal.h"

using namespace xbn;

namespace {

INPUT_RECORD key(wchar_t c, WORD vk = 0, WORD repeat = 1, bool down = true) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = repeat;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.uChar.UnicodeChar = c;
    return r;
}

INPUT_RECORD mouse(short col, short row, DWORD buttons, DWORD flags = 0) {
    INPUT_RECORD r{};
    r.EventType = MOUSE_EVENT;
    r.Event.MouseEvent.dwMousePosition = {col, row};
    r.Event.MouseEvent.dwButtonState = buttons;
    r.Event.MouseEvent.dwEventFlags = flags;
    return r;
}

// What the decoder makes of the records: key codes, and mouse events as "row,col:buttons".
std::vector<std::string> events(const std::vector<INPUT_RECORD>& records, int codepage = 437,
                                int top = 0) {
    int buttons = 0;
    const std::string bytes = console_input_bytes(records.data(), records.size(), buttons, top);
    InputDecoder d(codepage);
    d.feed(bytes.data(), bytes.size());
    std::vector<std::string> out;
    TerminalEvent ev;
    while (d.next(ev))
        out.push_back(ev.kind == TerminalEvent::Kind::Key
                          ? std::to_string(ev.key)
                          : std::to_string(ev.row) + "," + std::to_string(ev.col) + ":" +
                                std::to_string(ev.buttons));
    if (d.flush(ev)) out.push_back(std::to_string(ev.key));
    return out;
}

using V = std::vector<std::string>;

TEST(ConsoleInput, KeysBecomeXbaseKeyCodes) {
    EXPECT_EQ(events({key(L'a'), key(L'b', 0, 1, false), key(L'\r'), key(8), key(9)}),
              (V{"97", "13", "8", "9"}));
    EXPECT_EQ(events({key(L'x', 0, 3)}), (V{"120", "120", "120"}));  // a held key repeats
    EXPECT_EQ(events({key(0, VK_UP), key(0, VK_DOWN), key(0, VK_LEFT), key(0, VK_RIGHT),
                      key(0, VK_HOME), key(0, VK_END), key(0, VK_PRIOR), key(0, VK_NEXT),
                      key(0, VK_INSERT), key(0, VK_DELETE)}),
              (V{"5", "24", "19", "4", "1", "6", "18", "3", "22", "7"}));
    EXPECT_EQ(events({key(0, VK_F1), key(0, VK_F2), key(0, VK_F5), key(0, VK_F10)}),
              (V{"28", "-1", "-4", "-9"}));
    EXPECT_EQ(events({key(0, VK_SHIFT), key(0, VK_CONTROL)}), V{});  // no key of their own
    EXPECT_EQ(events({key(27)}), V{"27"});                            // Esc alone
    // Characters of the code page: the Hungarian letters on 852, box drawing on 437.
    EXPECT_EQ(events({key(L'\u0151'), key(L'\u00e1')}, 852), (V{"139", "160"}));
    EXPECT_EQ(events({key(L'\u2554')}, 437), V{"201"});
}

TEST(ConsoleInput, MouseRecordsBecomeDriverButtonsInCells) {
    // Left press, a move with it held, release; then right and middle together.
    EXPECT_EQ(events({mouse(10, 3, FROM_LEFT_1ST_BUTTON_PRESSED),
                      mouse(11, 4, FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_MOVED), mouse(11, 4, 0),
                      mouse(0, 0, RIGHTMOST_BUTTON_PRESSED | FROM_LEFT_2ND_BUTTON_PRESSED)}),
              (V{"3,10:1", "4,11:1", "4,11:0", "0,0:4", "0,0:6"}));
    // The wheel is no button; rows count from the top of the window.
    EXPECT_EQ(events({mouse(5, 7, 0, MOUSE_WHEELED), mouse(5, 107, 0, MOUSE_MOVED)}, 437, 100),
              V{"7,5:0"});
}

// A console of the test's own, when Wine or Windows gives one.
class RealConsole : public ::testing::Test {
  protected:
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
    int in_fd = -1, out_fd = -1;
    void SetUp() override {
        AllocConsole();
        in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
        out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD mode;
        if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode))
            GTEST_SKIP() << "no console to test with";
        in_fd = _open_osfhandle(intptr_t(in), _O_RDONLY);
        out_fd = _open_osfhandle(intptr_t(out), _O_WRONLY);
    }
    void TearDown() override {
        if (in_fd >= 0) _close(in_fd);
        if (out_fd >= 0) _close(out_fd);
    }
};

TEST_F(RealConsole, EntersReadsInjectedRecordsAndGivesTheConsoleBack) {
    DWORD in_before = 0, out_before = 0;
    GetConsoleMode(in, &in_before);
    GetConsoleMode(out, &out_before);
    const UINT cp_before = GetConsoleOutputCP();
    {
        WindowsConsole c(in_fd, out_fd);
        int rows = 0, cols = 0;
        EXPECT_TRUE(c.size(rows, cols));
        EXPECT_GT(rows, 0);
        std::string error;
        ASSERT_TRUE(c.enter(error)) << error;
        DWORD mode = 0;
        GetConsoleMode(out, &mode);
        EXPECT_TRUE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        GetConsoleMode(in, &mode);
        EXPECT_TRUE(mode & ENABLE_MOUSE_INPUT);
        EXPECT_FALSE(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
        EXPECT_EQ(GetConsoleOutputCP(), UINT(CP_UTF8));

        bool eof = false;
        EXPECT_EQ(c.read_input(50, eof), "");  // nothing typed: the wait ends
        EXPECT_FALSE(eof);
        const INPUT_RECORD typed[] = {key(L'k'), key(0, VK_F1),
                                      mouse(2, 1, FROM_LEFT_1ST_BUTTON_PRESSED)};
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputW(in, typed, 3, &written));
        std::string got;
        for (int i = 0; i < 10 && got.size() < 13; ++i) got += c.read_input(1000, eof);
        EXPECT_EQ(got, "k\x1bOP\x1b[<0;3;2M");
    }  // leaves in its destructor
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    EXPECT_EQ(mode, in_before);
    GetConsoleMode(out, &mode);
    EXPECT_EQ(mode, out_before);
    EXPECT_EQ(GetConsoleOutputCP(), cp_before);
}

}  // namespace
