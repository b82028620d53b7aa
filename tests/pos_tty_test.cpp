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

// The frame that shows nothing: the till's display while the basket is empty.
const std::string kBlank = "\xFF\xFF\xFF\x55";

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
    // The till is up: its screen drawn, the terminal in its modes, the text cursor hidden
    // while it waits for keys.
    bool started() const {
        return eventually([&] {
            return screen().find("xbnative point of sale") != std::string::npos &&
                   modes() == "0110";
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
    // The server, and so every pane, in a UTF-8 locale, whatever the caller's is.
    std::string tmux(const std::string& args) const {
        return "LC_ALL=C.UTF-8 tmux -L " + socket + " " + args;
    }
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
    EXPECT_TRUE(eventually([&] { return display_bytes() == kBlank; }));
    EXPECT_TRUE(highlighted("║ Bread (white)"));

    keys("Down");
    EXPECT_TRUE(eventually([&] {
        return highlighted("║ Milk 2.8%") && !highlighted("║ Bread (white)");
    })) << styled();

    keys("Enter");
    EXPECT_TRUE(shows("1 x Milk 2.8%"));
    EXPECT_TRUE(eventually([&] { return display_bytes() == kBlank + frame(289); }));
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
    EXPECT_EQ(display_bytes(), kBlank + frame(289));

    // A left click on the fifth item (screen row 8, column 10: SGR counts from 1).
    raw("\x1b[<0;11;9M");
    raw("\x1b[<0;11;9m");
    EXPECT_TRUE(shows("1 x Apples 1kg")) << screen();
    EXPECT_TRUE(eventually([&] { return highlighted("║ Apples 1kg"); })) << styled();
    EXPECT_TRUE(eventually([&] { return display_bytes() == kBlank + frame(289) + frame(888); }))
        << hex(received);
    EXPECT_TRUE(shows("Total:                      888 Ft")) << screen();
    EXPECT_TRUE(shows("The customer sees:  [   888]")) << screen();

    // Esc with a full basket asks first, the key bar giving the answers; N keeps it, Y drops
    // the sale and closes the till.
    const char* question = "Drop this sale of 2 pieces, 888 Ft, and close the till? Y/N";
    keys("Escape");
    EXPECT_TRUE(shows(question)) << screen();
    EXPECT_TRUE(shows(" Y  yes: drop the sale and close the till      N  no: keep the sale"));
    keys("n");
    EXPECT_TRUE(shows("The basket stays")) << screen();
    EXPECT_TRUE(shows(" 0-9 quantity  Enter/click add")) << screen();
    EXPECT_EQ(modes(), "0110");
    keys("Escape");  // Esc and y in one read would be Alt-Y
    EXPECT_TRUE(shows(question)) << screen();
    keys("y");
    ASSERT_TRUE(shows("XBN-EXIT=0")) << screen();
    // The last screen stays on the terminal given back, agreeing with the display: blank.
    const std::string last = screen();
    EXPECT_NE(last.find("Closed. Thank you!"), std::string::npos) << last;
    EXPECT_NE(last.find("Dropped the sale of 2 pieces, 888 Ft"), std::string::npos) << last;
    EXPECT_NE(last.find("Total:                        0 Ft"), std::string::npos) << last;
    EXPECT_NE(last.find("The customer sees:  [      ]"), std::string::npos) << last;
    EXPECT_EQ(last.find(" x "), std::string::npos) << last;
    EXPECT_EQ(modes(), "0001");
    EXPECT_TRUE(
        eventually([&] { return display_bytes() == kBlank + frame(289) + frame(888) + kBlank; }));
}

// A sale from start to end: three items, F2 ends the sale (the basket empty, the total 0 Ft,
// the display blank for the next customer); a quantity typed before Enter, corrected with
// Backspace, held to what the display can total, cleared by Esc; a message goes when the bar
// moves; Ctrl-C asks as Esc does.
TEST_F(PosInTmux, ASaleEndsAndAQuantityGoesIn) {
    start(XBN_SOURCE_DIR "/examples/pos.prg");
    ASSERT_TRUE(started()) << screen();
    const auto basket_empty = [&] {
        const auto l = lines();
        for (size_t row = 4; row <= 13; ++row)
            for (size_t col = 43; col <= 76; ++col)
                if (at(l, row, col) != U' ') return false;
        return true;
    };
    EXPECT_TRUE(basket_empty()) << screen();
    keys("Enter Down Enter Down Enter");
    EXPECT_TRUE(shows("Added Butter 100g")) << screen();
    EXPECT_TRUE(shows("Total:                    1 288 Ft")) << screen();
    keys("Up");
    EXPECT_TRUE(eventually([&] { return screen().find("Added Butter") == std::string::npos; }))
        << screen();

    keys("F2");
    EXPECT_TRUE(shows("Sale ended: 3 pieces, 1 288 Ft. Next customer, please")) << screen();
    EXPECT_TRUE(basket_empty()) << screen();
    EXPECT_TRUE(shows("Total:                        0 Ft")) << screen();
    EXPECT_TRUE(shows("The customer sees:  [      ]")) << screen();
    EXPECT_TRUE(eventually([&] {
        return display_bytes() == kBlank + frame(350) + frame(639) + frame(1288) + kBlank;
    })) << hex(received);

    // 3, then 5, Backspace: 3 of the milk with Enter, and the quantity is 1 again.
    keys("3");
    EXPECT_TRUE(shows("Quantity: 3   Backspace corrects")) << screen();
    keys("5 BSpace");
    EXPECT_TRUE(shows("Quantity: 3   Backspace corrects")) << screen();
    keys("Enter");
    EXPECT_TRUE(shows("   3 x Milk 2.8%            867 Ft")) << screen();
    EXPECT_TRUE(shows("Added 3 x Milk 2.8%")) << screen();
    EXPECT_TRUE(shows("Quantity: 1 ")) << screen();
    const std::string sold = kBlank + frame(350) + frame(639) + frame(1288) + kBlank;
    EXPECT_TRUE(eventually([&] { return display_bytes() == sold + frame(867); })) << hex(received);

    // No more than the display can total: 6000 of the cheapest would pass 999 999 Ft.
    keys("6 0 0 0");
    EXPECT_TRUE(shows("the quantity is at most 5 286")) << screen();
    EXPECT_TRUE(shows("Quantity: 600 ")) << screen();
    keys("Down Down Down Down Enter");  // 600 of the coffee would not fit either
    EXPECT_TRUE(shows("600 x Coffee 250g not added")) << screen();
    keys("Escape");  // Esc takes the quantity back, and asks nothing
    EXPECT_TRUE(shows("Quantity: 1 ")) << screen();
    EXPECT_EQ(screen().find("Y/N"), std::string::npos) << screen();

    keys("C-c");
    EXPECT_TRUE(shows("Drop this sale of 3 pieces, 867 Ft, and close the till? Y/N")) << screen();
    keys("C-c");
    EXPECT_TRUE(shows("The basket stays")) << screen();
    keys("C-c");
    EXPECT_TRUE(shows("Y/N")) << screen();
    keys("y");
    ASSERT_TRUE(shows("XBN-EXIT=0")) << screen();
    EXPECT_TRUE(basket_empty()) << screen();
}

// In a locale that is not UTF-8 (C: ASCII) the frames come from the terminal's line-drawing
// set (tmux marks its cells with SO and SI in a styled capture), whole; the help leaves
// nothing behind when it closes.
TEST_F(PosInTmux, FramesAreLinesInTheCLocale) {
    new_session("LC_ALL=C " + std::string(XBN_PATH) +
                " --tty " XBN_SOURCE_DIR "/examples/pos.prg; echo XBN-EXIT=$?; sleep 60");
    ASSERT_TRUE(started()) << screen();
    const auto l = lines();
    EXPECT_EQ(l[3], U" lq Items " + std::u32string(28, U'q') + U"k  lq Basket " +
                        std::u32string(27, U'q') + U"k")
        << screen();
    EXPECT_EQ(at(l, 13, 1), U'x');
    EXPECT_EQ(l[14], U" m" + std::u32string(36, U'q') + U"j  m" + std::u32string(36, U'q') + U"j");
    EXPECT_NE(styled_line("Items").find("\x0elq\x0f Items \x0eqqq"), std::string::npos)
        << styled_line("Items");
    const std::string before = styled();
    keys("F1");
    ASSERT_TRUE(shows("closes this help")) << screen();
    keys("Space");
    EXPECT_TRUE(eventually([&] { return styled() == before; })) << screen();
    keys("Escape");
    EXPECT_TRUE(shows("XBN-EXIT=0")) << screen();
}

// In a locale of a one-byte set the screen goes out in that set, as the terminal's own bytes
// show (tmux's copy of them): with code page 852, ő as ISO-8859-2's 0xF5, ■, which the set
// lacks, as '?', ╔ from the line-drawing set. The locale need not be installed: its name
// gives the set.
TEST_F(PosInTmux, CharactersGoOutInTheLocalesSet) {
    const std::string base = ::testing::TempDir() + "xbn-charset-" + std::to_string(getpid());
    const std::string script = base + ".prg", bytes = base + ".out";
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("DISPOUT(CHR(139) + CHR(254) + CHR(201))\nINKEY(0)\n", f);
    std::fclose(f);
    new_session("read go; LC_ALL=hu_HU.ISO-8859-2 " + std::string(XBN_PATH) +
                " --tty --codepage 852 " + script + "; echo XBN-EXIT=$?; sleep 60");
    run(tmux("pipe-pane -o -t pos 'cat > " + bytes + "'"));
    keys("Enter");
    const auto sent = [&] {
        std::string all;
        if (std::FILE* in = std::fopen(bytes.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) all.append(buf, n);
            std::fclose(in);
        }
        return all;
    };
    EXPECT_TRUE(eventually([&] { return sent().find("\xF5?\x1b(0l\x1b(B") != std::string::npos; }))
        << hex(sent());
    keys("x");
    EXPECT_TRUE(shows("XBN-EXIT=0")) << screen();
    std::remove(script.c_str());
    std::remove(bytes.c_str());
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
    EXPECT_EQ(modes(), "0110");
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
    EXPECT_TRUE(eventually([&] { return styled() == before && modes() == "0110"; })) << screen();
    keys("Down");
    EXPECT_TRUE(eventually([&] { return highlighted("║ Milk 2.8%"); })) << styled();
    EXPECT_EQ(screen().find("^[[B"), std::string::npos);
    keys("Escape");
    EXPECT_TRUE(eventually([&] { return modes() == "0001"; })) << screen();
}

// The till as a shop assistant meets it, at 80 x 25 from a shell: no text cursor and no mouse
// cursor before the pointer has moved; Alt-X and an OSC string change nothing; the help stands
// inside its frame, over the basket (the list, the total and the display it speaks of stay
// in sight), and a click anywhere closes it; 100 of an item; a click in the X10 encoding; Esc
// and Y leave the last screen with the shell's prompt on the line below. Then, at that
// prompt, INKEY gives Alt-X as 301.
TEST_F(PosInTmux, TheTillAsItsUserSeesIt) {
    start_in_shell(XBN_SOURCE_DIR "/examples/pos.prg", "-x 80 -y 25");
    ASSERT_TRUE(started()) << screen();
    EXPECT_EQ(flag("cursor_flag"), "0");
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
    for (size_t row = 4; row <= 13; ++row) {
        EXPECT_EQ(at(help, row, 40), U'║') << screen();
        EXPECT_EQ(at(help, row, 79), U'║') << screen();
    }
    const std::string shown = screen();
    EXPECT_NE(shown.find("║ Enter or a click  add the quantity   ║"), std::string::npos) << shown;
    EXPECT_NE(shown.find("║ F2                end the sale       ║"), std::string::npos) << shown;
    for (const char* named : {"║ Mineral water", "Quantity: 1", "Total:", "The customer sees:"})
        EXPECT_NE(shown.find(named), std::string::npos) << named << " is covered:\n" << shown;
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

    keys(std::string("'") + XBN_PATH + " --tty -e \"? INKEY(0)\"' Enter");
    ASSERT_TRUE(eventually([&] { return modes() == "0111"; })) << screen();
    keys("M-x");
    EXPECT_TRUE(eventually([&] {
        const auto l = lines();
        for (size_t i = 0; i + 1 < l.size(); ++i)
            if (l[i] == U"       301" && l[i + 1].rfind(U"xbnprompt", 0) == 0) return true;
        return false;
    })) << screen();
}

TEST_F(PosInTmux, EveryWayOutGivesTheTerminalBack) {
    struct Case {
        const char* how;
        const char* script;
        const char* exit;
        const char* modes;  // while it runs (the till hides the text cursor)
    } cases[] = {
        {"TERM", XBN_SOURCE_DIR "/examples/pos.prg", "XBN-EXIT=143", "0110"},
        {"HUP", XBN_SOURCE_DIR "/examples/pos.prg", "XBN-EXIT=129", "0110"},
        // Ctrl-C is a key in terminal mode; SIGINT from elsewhere still ends the shell.
        {"INT", XBN_SOURCE_DIR "/examples/pos.prg", "XBN-EXIT=130", "0110"},
        {"error", XBN_SOURCE_DIR "/tests/scripts/tty_error.prg", "XBN-EXIT=1", "0111"},
    };
    for (const Case& c : cases) {
        start(c.script);
        ASSERT_TRUE(eventually([&] { return modes() == c.modes; })) << c.how << ": " << modes();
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
    EXPECT_TRUE(shows("\n        42\n")) << screen();
#ifdef XBN_HAVE_LIBEDIT
    // Up brings the last line back; it is edited in place before Enter.
    keys("Up BSpace BSpace BSpace '2)' Enter");
    EXPECT_TRUE(shows("\n         3\n")) << screen();
    keys("'? 1 + 1' Left Left Left Left BSpace '3' Enter");
    EXPECT_TRUE(shows("\n         4\n")) << screen();
    EXPECT_EQ(screen().find("^[["), std::string::npos) << screen();
#endif
    // What ?? leaves open is ended before the next prompt.
    keys("'?? \"zz\"' Enter");
    EXPECT_TRUE(shows("\nzz\nxbn>")) << screen();
}

// Ctrl-C drops the line being typed, a block left open and a statement that runs for ever;
// the session goes on with its variables. WAIT takes a key from the prompt's terminal.
TEST_F(PromptInTmux, CtrlCDropsTheStatementAndWaitReadsAKey) {
    start_prompt();
    ASSERT_TRUE(shows("xbn>")) << screen();
    keys("'x := 41' Enter 'IF .T.' Enter '? 99' Enter");
    ASSERT_TRUE(shows("...> ? 99")) << screen();
    keys("C-c");
    ASSERT_TRUE(shows("(dropped)")) << screen();
    keys("'? 1' Enter");
    EXPECT_TRUE(shows("\n         1\n")) << screen();
    keys("'? 7'");
    ASSERT_TRUE(shows("xbn> ? 7")) << screen();
    keys("C-c");
    ASSERT_TRUE(shows("xbn> ? 7\nxbn>")) << screen();
    keys("'? x + 1' Enter");
    EXPECT_TRUE(shows("\n        42\n")) << screen();
    keys("'DO WHILE .T.' Enter 'ENDDO' Enter");
    ASSERT_TRUE(shows("...> ENDDO")) << screen();
    keys("C-c");
    EXPECT_TRUE(shows("interrupted (Ctrl-C)")) << screen();
    keys("'WAIT \"key? \"' Enter");
    ASSERT_TRUE(shows("key? ")) << screen();
    keys("'k' '? \"after \" + STR(x, 2)' Enter");
    EXPECT_TRUE(shows("key? k\n")) << screen();
    EXPECT_TRUE(shows("\nafter 41\n")) << screen();
    EXPECT_EQ(screen().find("\n        99\n"), std::string::npos) << screen();
}

}  // namespace
