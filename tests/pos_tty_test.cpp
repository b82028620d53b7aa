// The point-of-sale demo end to end in a real terminal: tmux runs `xbn --tty` with COM2 on a
// pseudo-terminal; keys and a mouse click go in, the screen and the display's bytes come out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Waits for a condition, up to a few seconds; true when it came.
bool eventually(const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return cond();
}

std::string hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// The four bytes the customer display gets for an amount.
std::string frame(int amount) {
    const int d[6] = {amount / 100000 % 10, amount / 10000 % 10, amount / 1000 % 10,
                      amount / 100 % 10,    amount / 10 % 10,    amount % 10};
    unsigned h = unsigned(d[0] << 12 | d[1] << 8 | d[2] << 4 | d[3]);
    if (h == 0)
        h = 0xFFFF;
    else if (h < 0x10)
        h |= 0xFFF0;
    else if (h < 0x100)
        h |= 0xFF00;
    else if (h < 0x1000)
        h |= 0xF000;
    const unsigned char b1 = h >> 8, b2 = h & 0xFF, b3 = (unsigned char)(d[4] << 4 | d[5]);
    return std::string{char(b1), char(b2), char(b3), char(0xAA ^ b1 ^ b2 ^ b3)};
}

class PosInTmux : public ::testing::Test {
  protected:
    std::string socket;  // a tmux server of its own for each start
    int starts = 0;
    int display = -1;  // the display's side of COM2
    std::string received;

    void SetUp() override {
        if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    }
    // Starts xbn in terminal mode with a script; COM2 goes to the display's pseudo-terminal.
    void start(const std::string& script) {
        int slave = -1;
        char name[128];
        ASSERT_EQ(openpty(&display, &slave, name, nullptr, nullptr), 0);
        close(slave);  // xbn opens it by name
        fcntl(display, F_SETFL, O_NONBLOCK);
        new_session(std::string(XBN_PATH) + " --tty --com2 " + name + " " + script +
                    "; echo XBN-EXIT=$?; sleep 60");
    }
    // Starts xbn in terminal mode from an interactive shell with job control, as a person does;
    // the shell's prompt is "xbnprompt".
    void start_in_shell(const std::string& script, const char* size = "-x 100 -y 30") {
        new_session("PS1=xbnprompt bash --norc --noprofile -i", size);
        run(tmux("send-keys -t pos '" + std::string(XBN_PATH) + " --tty " + script + "' Enter"));
    }
    bool started() const {
        return eventually([&] {
            return screen().find("xbnative point of sale") != std::string::npos &&
                   modes() == "0111";
        });
    }
    // The terminal modes as tmux sees them: alternate screen, SGR mouse, mouse reports (of
    // buttons, or of every move), text cursor shown. The screen is drawn on the terminal's own
    // screen, so that it stays there at the end.
    std::string modes() const {
        const bool mouse = flag("mouse_button_flag") == "1" || flag("mouse_any_flag") == "1";
        return flag("alternate_on") + flag("mouse_sgr_flag") + (mouse ? "1" : "0") +
               flag("cursor_flag");
    }
    void TearDown() override {
        if (!socket.empty()) kill_server();
        if (display >= 0) close(display);
    }

    // A tmux server of the test's own, its one window (100 x 30 unless said) running cmd.
    void new_session(const std::string& cmd, const char* size = "-x 100 -y 30") {
        socket = "xbn-pos-test-" + std::to_string(getpid()) + "-" + std::to_string(++starts);
        run(tmux("new-session -d -s pos " + std::string(size) + " '" + cmd + "'"));
    }
    // The screen's lines, each as characters (the box drawing is UTF-8 in the capture).
    std::vector<std::u32string> lines() const {
        std::vector<std::u32string> out(1);
        const std::string s = screen();
        for (size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t u = n == 1 ? c : char32_t(c & (0x7F >> n));
            for (size_t k = 1; k < n && i + k < s.size(); ++k) u = (u << 6) | (s[i + k] & 0x3F);
            i += n;
            if (u == '\n')
                out.emplace_back();
            else
                out.back() += u;
        }
        return out;
    }
    // The character at a cell, space past the end of its line.
    char32_t at(const std::vector<std::u32string>& l, size_t row, size_t col) const {
        return row < l.size() && col < l[row].size() ? l[row][col] : U' ';
    }
    std::string tmux(const std::string& args) const { return "tmux -L " + socket + " " + args; }
    // Ends the test's tmux server and removes its socket, which tmux leaves behind.
    void kill_server() const {
        run(tmux("kill-server") + " 2>/dev/null; rm -f \"${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/" +
            socket + "\"");
    }
    std::string screen() const { return run(tmux("capture-pane -p -t pos")); }
    bool shows(const std::string& text) const {
        return eventually([&] { return screen().find(text) != std::string::npos; });
    }
    std::string styled() const { return run(tmux("capture-pane -e -p -t pos")); }
    std::string flag(const char* name) const {
        std::string v = run(tmux(std::string("display -p -t pos '#{") + name + "}'"));
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        return v;
    }
    void keys(const std::string& k) const { run(tmux("send-keys -t pos " + k)); }
    void raw(const std::string& bytes) const { run(tmux("send-keys -t pos -l '" + bytes + "'")); }

    const std::string& display_bytes() {
        char buf[256];
        ssize_t n;
        while ((n = read(display, buf, sizeof buf)) > 0) received.append(buf, size_t(n));
        return received;
    }
    // The line of the screen that holds text, with its styles (which may cut the text up).
    std::string styled_line(const std::string& text) const {
        const std::string plain = screen(), s = styled();
        const size_t at = plain.find(text);
        if (at == std::string::npos) return "";
        size_t line = 0;
        for (size_t i = 0; i < at; ++i) line += plain[i] == '\n';
        size_t begin = 0;
        for (size_t i = 0; i < line && begin != std::string::npos; ++i) {
            begin = s.find('\n', begin);
            if (begin != std::string::npos) ++begin;
        }
        if (begin == std::string::npos) return "";
        return s.substr(begin, s.find('\n', begin) - begin);
    }
    // The bar is black on white: the item's line in the list ("║ name") shows the white background.
    bool highlighted(const std::string& item) const {
        return styled_line(item).find("47m") != std::string::npos;
    }
};

TEST_F(PosInTmux, KeysAndAClickChangeTheBasketAndTheDisplay) {
    start(XBN_SOURCE_DIR "/examples/pos.prg");
    ASSERT_TRUE(started()) << screen();
    EXPECT_TRUE(eventually([&] { return display_bytes() == frame(0); }));
    EXPECT_TRUE(highlighted("║ Bread (white)"));

    keys("Down");
    EXPECT_TRUE(eventually([&] {
        return highlighted("║ Milk 2.8%") && !highlighted("║ Bread (white)");
    })) << styled();

    keys("Enter");
    EXPECT_TRUE(shows("1 x Milk 2.8%"));
    EXPECT_TRUE(eventually([&] { return display_bytes() == frame(0) + frame(289); }));
    EXPECT_TRUE(shows("The customer sees:  [   289]"));

    // Del on an item that is not in the basket says so.
    keys("Up Delete");
    EXPECT_TRUE(shows("Bread (white) is not in the basket")) << screen();
    keys("Down");
    ASSERT_TRUE(eventually([&] { return highlighted("║ Milk 2.8%"); })) << styled();

    // Clicks outside the item list, to which the mouse is confined (the basket at row 8,
    // column 60; the title bar), add nothing: the pointer is not where the cursor is held.
    const std::string before_clicks = screen();
    raw("\x1b[<0;61;9M");
    raw("\x1b[<0;61;9m");
    raw("\x1b[<0;11;1M");
    raw("\x1b[<0;11;1m");
    // Keys after the clicks, read after them: once the bar has moved down and back, the clicks
    // have been read too.
    keys("Down");
    EXPECT_TRUE(eventually([&] { return highlighted("║ Butter 100g"); })) << styled();
    keys("Up");
    EXPECT_TRUE(eventually([&] { return highlighted("║ Milk 2.8%"); })) << styled();
    EXPECT_EQ(screen(), before_clicks);
    EXPECT_EQ(display_bytes(), frame(0) + frame(289));

    // A left click on the fifth item (screen row 8, column 10: SGR counts from 1).
    raw("\x1b[<0;11;9M");
    raw("\x1b[<0;11;9m");
    EXPECT_TRUE(shows("1 x Apples 1kg")) << screen();
    EXPECT_TRUE(eventually([&] { return highlighted("║ Apples 1kg"); })) << styled();
    EXPECT_TRUE(eventually([&] { return display_bytes() == frame(0) + frame(289) + frame(888); }))
        << hex(received);
    EXPECT_TRUE(shows("Total:                      888 Ft")) << screen();
    EXPECT_TRUE(shows("The customer sees:  [   888]")) << screen();

    // Esc with a full basket asks first; N keeps it, Y closes the till.
    keys("Escape");
    EXPECT_TRUE(shows("drop the 2 item(s) in the basket? Y/N")) << screen();
    keys("n");
    EXPECT_TRUE(shows("The basket stays")) << screen();
    EXPECT_EQ(modes(), "0111");
    keys("Escape");  // Esc and y in one read would be Alt-Y
    EXPECT_TRUE(shows("drop the 2 item(s) in the basket? Y/N")) << screen();
    keys("y");
    ASSERT_TRUE(shows("XBN-EXIT=0")) << screen();
    // The last screen stays on the terminal given back.
    EXPECT_NE(screen().find("Closed. Thank you!"), std::string::npos) << screen();
    EXPECT_EQ(modes(), "0001");
    EXPECT_TRUE(eventually(
        [&] { return display_bytes() == frame(0) + frame(289) + frame(888) + frame(0); }));
}

// A resize below the screen's size shows a notice; back to the old size, and Ctrl-L, the
// screen is drawn again exactly as it was, still in raw mode.
TEST_F(PosInTmux, ResizeAndCtrlLDrawTheScreenAgain) {
    start(XBN_SOURCE_DIR "/examples/pos.prg");
    ASSERT_TRUE(started()) << screen();
    keys("Down");
    ASSERT_TRUE(eventually([&] { return highlighted("║ Milk 2.8%"); })) << styled();
    const std::string before = styled();
    run(tmux("resize-window -t pos -x 60 -y 20"));
    EXPECT_TRUE(shows("The terminal is too small")) << screen();
    EXPECT_NE(screen().find("It needs 80 x 25 (columns x rows); it has 60 x 20."),
              std::string::npos);
    keys("Enter");  // no key acts on a screen nobody sees: the basket stays empty
    keys("C-l");    // (read once the Enter has been)
    EXPECT_TRUE(shows("The terminal is too small")) << screen();
    run(tmux("resize-window -t pos -x 100 -y 30"));
    EXPECT_TRUE(eventually([&] { return styled() == before; })) << screen();
    // Something else writes over the screen (straight to the terminal); Ctrl-L mends it.
    run("printf 'garbage\\033[2J' > " + flag("pane_tty"));
    EXPECT_TRUE(eventually([&] { return screen().find("point of sale") == std::string::npos; }));
    keys("C-l");
    EXPECT_TRUE(eventually([&] { return styled() == before; })) << screen();
    keys("Down");
    EXPECT_TRUE(eventually([&] { return highlighted("║ Butter 100g"); })) << styled();
    EXPECT_EQ(modes(), "0111");
}

// Ctrl-Z gives the terminal back to the shell before the process stops; fg takes it again and
// draws the screen as it was, in raw mode (a Down moves the bar at once, echoing nothing).
TEST_F(PosInTmux, CtrlZThenFgGivesTheTerminalBackAndTakesItAgain) {
    start_in_shell(XBN_SOURCE_DIR "/examples/pos.prg");
    ASSERT_TRUE(started()) << screen();
    const std::string before = styled();
    keys("C-z");
    ASSERT_TRUE(shows("Stopped")) << screen();
    EXPECT_EQ(modes(), "0001");
    keys("fg Enter");
    EXPECT_TRUE(eventually([&] { return styled() == before && modes() == "0111"; })) << screen();
    keys("Down");
    EXPECT_TRUE(eventually([&] { return highlighted("║ Milk 2.8%"); })) << styled();
    EXPECT_EQ(screen().find("^[[B"), std::string::npos);
    keys("Escape");
    EXPECT_TRUE(eventually([&] { return modes() == "0001"; })) << screen();
}

// The till as a shop assistant meets it, at 80 x 25 from a shell: the text cursor where the
// program left it and no mouse cursor before the pointer has moved; Alt-X and an OSC string
// change nothing; the help stands inside its frame and a click anywhere closes it; 100 of an
// item; a click in the X10 encoding; Esc and Y leave the last screen with the shell's prompt
// on the line below. Then, at that prompt, INKEY gives Alt-X as 301.
TEST_F(PosInTmux, TheTillAsItsUserSeesIt) {
    start_in_shell(XBN_SOURCE_DIR "/examples/pos.prg", "-x 80 -y 25");
    ASSERT_TRUE(started()) << screen();
    EXPECT_EQ(flag("cursor_x") + "," + flag("cursor_y"), "71,19");
    EXPECT_FALSE(highlighted("║ Salami 100g")) << styled();
    EXPECT_EQ(flag("mouse_any_flag"), "1");  // the mouse cursor is shown: every move reported
    raw("\x1b[<35;31;8M");                   // the pointer moves onto the eggs' row
    EXPECT_TRUE(eventually([&] { return highlighted("║ Eggs x10"); })) << styled();

    const std::string before = screen();
    keys("M-x");
    raw("\x1b]0;title\x07");
    keys("Down");  // once the bar has moved, what came before has been read
    EXPECT_TRUE(eventually([&] { return highlighted("║ Milk 2.8%"); })) << styled();
    EXPECT_EQ(screen(), before);

    keys("F1");
    ASSERT_TRUE(shows("closes this help")) << screen();
    const auto help = lines();
    for (size_t row = 8; row <= 16; ++row) {
        EXPECT_EQ(at(help, row, 18), U'║') << screen();
        EXPECT_EQ(at(help, row, 61), U'║') << screen();
    }
    EXPECT_NE(screen().find("║ Enter or a click     add one to the sale ║"), std::string::npos);
    EXPECT_NE(screen().find("║ Up, Down, Home, End  choose an item      ║"), std::string::npos);
    raw("\x1b[<0;11;7M");  // a click on the item list, outside the help
    raw("\x1b[<0;11;7m");
    EXPECT_TRUE(eventually([&] { return screen().find("closes this help") == std::string::npos; }))
        << screen();

    std::string enters = "Up";
    for (int i = 0; i < 100; ++i) enters += " Enter";
    keys(enters);
    EXPECT_TRUE(shows("100 x Bread (white)     35 000 Ft")) << screen();

    raw("\x1b[M +*");  // X10: left press at column 10, row 9 (the coffee), then the release
    raw("\x1b[M#+*");
    EXPECT_TRUE(shows("   1 x Coffee 250g        1 890 Ft")) << screen();
    EXPECT_TRUE(shows("Added Coffee 250g by a click")) << screen();

    keys("Escape");
    ASSERT_TRUE(shows("Y/N")) << screen();
    keys("y");
    ASSERT_TRUE(eventually([&] {
        const auto l = lines();
        for (size_t i = 0; i + 1 < l.size(); ++i)
            if (l[i] == U" Closed. Thank you!" && l[i + 1].rfind(U"xbnprompt", 0) == 0) return true;
        return false;
    })) << screen();
    EXPECT_EQ(modes(), "0001");

    keys("'" + std::string(XBN_PATH) + " --tty -e \"? INKEY(0)\"' Enter");
    ASSERT_TRUE(eventually([&] { return modes() == "0111"; })) << screen();
    keys("M-x");
    EXPECT_TRUE(eventually([&] {
        const auto l = lines();
        for (size_t i = 0; i + 1 < l.size(); ++i)
            if (l[i] == U"301" && l[i + 1].rfind(U"xbnprompt", 0) == 0) return true;
        return false;
    })) << screen();
}

TEST_F(PosInTmux, EveryWayOutGivesTheTerminalBack) {
    struct Case {
        const char* how;
        const char* script;
        const char* exit;
    } cases[] = {
        {"TERM", XBN_SOURCE_DIR "/examples/pos.prg", "XBN-EXIT=143"},
        {"HUP", XBN_SOURCE_DIR "/examples/pos.prg", "XBN-EXIT=129"},
        {"error", XBN_SOURCE_DIR "/tests/scripts/tty_error.prg", "XBN-EXIT=1"},
    };
    for (const Case& c : cases) {
        start(c.script);
        ASSERT_TRUE(eventually([&] { return modes() == "0111"; })) << c.how << ": " << modes();
        if (std::string(c.how) != "error") {
            const std::string pane = flag("pane_pid");
            run("kill -" + std::string(c.how) + " $(pgrep -P " + pane + " xbn)");
        } else {
            keys("x");
        }
        ASSERT_TRUE(shows(c.exit)) << c.how << ":\n" << screen();
        EXPECT_EQ(modes(), "0001") << c.how;
        if (std::string(c.how) == "error") {  // the message waits until the terminal is back
            EXPECT_NE(screen().find("tty_error.prg:3: type mismatch"), std::string::npos)
                << screen();
        }
        kill_server();
        close(display);
        display = -1;
    }
}

}  // namespace

namespace {

// The shell's prompt in a terminal, as an xBase programmer meets it.
class PromptInTmux : public PosInTmux {
  protected:
    void start_prompt() { new_session(XBN_PATH); }
};

TEST_F(PromptInTmux, AFunctionWaitsForItsReturnAndLinesCanBeEdited) {
    start_prompt();
    ASSERT_TRUE(shows("xbn>")) << screen();
    keys("'FUNCTION g(n)' Enter");
    EXPECT_TRUE(shows("...>")) << screen();
    keys("'RETURN n + 1' Enter '? g(41)' Enter");
    EXPECT_TRUE(shows("\n42\n")) << screen();
#ifdef XBN_HAVE_LIBEDIT
    // Up brings the last line back; it is edited in place before Enter.
    keys("Up BSpace BSpace BSpace '2)' Enter");
    EXPECT_TRUE(shows("\n3\n")) << screen();
    keys("'? 1 + 1' Left Left Left Left BSpace '3' Enter");
    EXPECT_TRUE(shows("\n4\n")) << screen();
    EXPECT_EQ(screen().find("^[["), std::string::npos) << screen();
#endif
}

}  // namespace
