// The Windows console's input records as the bytes the shared decoder reads.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "console_windows.h"
#include "terminal.h"

using namespace xbn;

namespace {

INPUT_RECORD key(wchar_t c, WORD vk = 0, WORD repeat = 1, bool down = true, DWORD state = 0) {
    INPUT_RECORD r{};
    r.Event.KeyEvent.dwControlKeyState = state;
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
    EXPECT_EQ(events({key(27)}), V{"27"});                           // Esc alone
    // Keys whose record carries no character, as Wine's console on a terminal sends them.
    EXPECT_EQ(events({key(0, VK_RETURN), key(0, VK_BACK), key(0, VK_TAB)}), (V{"13", "8", "9"}));
    EXPECT_EQ(events({key(0, VK_ESCAPE)}), V{"27"});
    // Esc and a key in one batch stay two keys; Alt with a key is its Alt code, AltGr is not.
    EXPECT_EQ(events({key(27), key(L'y')}), (V{"27", "121"}));
    EXPECT_EQ(events({key(0, VK_ESCAPE), key(0, VK_UP)}), (V{"27", "5"}));
    EXPECT_EQ(events({key(L'x', 0, 1, true, LEFT_ALT_PRESSED)}), V{"301"});
    EXPECT_EQ(events({key(L'@', 0, 1, true, RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)}), V{"64"});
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

}  // namespace
