// The terminal back-end: code pages, the painter's output, the input decoder, and the
// terminal given back as it was.
#include "terminal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "codepage.h"

#ifndef _WIN32  // the POSIX terminal on a pseudo-terminal pair
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "console_posix.h"
#endif

using namespace xbn;

TEST(Codepage, ShowsBoxDrawingAndTheHungarianLetters) {
    std::string s;
    for (uint8_t b : {0xC9, 0xCD, 0xBB, 0xB3, 0x01, 0x41})
        append_utf8(s, codepage_to_unicode(437, b));
    EXPECT_EQ(s, "╔═╗│☺A");
    s.clear();
    for (uint8_t b : {0x8B, 0xFB, 0x8A, 0xEB, 0xA0, 0xB5, 0x94, 0x99})
        append_utf8(s, codepage_to_unicode(852, b));
    EXPECT_EQ(s, "őűŐŰáÁöÖ");
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F) continue;
        for (int cp : {437, 852})
            EXPECT_EQ(codepage_from_unicode(cp, codepage_to_unicode(cp, uint8_t(b))), b);
    }
    EXPECT_EQ(codepage_from_unicode(437, U'ő'), -1);
    EXPECT_FALSE(codepage_supported(850));
}

TEST(AttributeSgr, PcColoursInAnsiOrder) {
    EXPECT_EQ(attribute_sgr(0x07), "\x1b[0;37;40m");
    EXPECT_EQ(attribute_sgr(0x1F), "\x1b[0;97;44m");    // bright white on blue
    EXPECT_EQ(attribute_sgr(0xC4), "\x1b[0;31;41;5m");  // red on red, blinking
    EXPECT_EQ(attribute_sgr(0x36), "\x1b[0;33;46m");    // brown on cyan
}

TEST(ScreenPainter, DrawsEverythingOnceThenOnlyChanges) {
    uint8_t cells[2 * 3 * 2];
    for (int i = 0; i < 6; ++i) {
        cells[i * 2] = 'a' + i;
        cells[i * 2 + 1] = 0x07;
    }
    ScreenPainter p;
    const std::string first = p.paint(cells, 2, 3);
    EXPECT_NE(first.find("abc"), std::string::npos);
    EXPECT_NE(first.find("def"), std::string::npos);
    EXPECT_EQ(p.paint(cells, 2, 3), "");
    cells[4 * 2] = 'X';
    EXPECT_EQ(p.paint(cells, 2, 3), "\x1b[2;2H\x1b[0;37;40mX\x1b[0m");
    // The mouse cursor shows its cell inverted, and the cell comes back when it leaves.
    EXPECT_EQ(p.paint(cells, 2, 3, 0, 0), "\x1b[1;1H\x1b[0;30;47ma\x1b[0m");
    EXPECT_EQ(p.paint(cells, 2, 3), "\x1b[1;1H\x1b[0;37;40ma\x1b[0m");
}

// A terminal of the Latin-1 set (0xA0 to 0xFF as U+00A0 to U+00FF), and one of ASCII alone.
TerminalCharset latin1() {
    TerminalCharset c;
    c.utf8 = false;
    for (int b = 0xA0; b < 0x100; ++b) c.high[size_t(b - 0x80)] = char32_t(b);
    return c;
}
TerminalCharset ascii() {
    TerminalCharset c;
    c.utf8 = false;
    return c;
}

// Not UTF-8: box lines from the terminal's line-drawing set, each frame back in its own set;
// other characters as the set's byte, the line-drawing set's where the set lacks them, '?'
// where both do.
TEST(ScreenPainter, ATerminalThatIsNotUtf8) {
    const struct {
        uint8_t byte;  // of code page 437
        const char* latin1;
        const char* ascii;
    } cases[] = {
        {0xC9, "\x1b(0l", "\x1b(0l"},  // ╔, double lines as single ones
        {0xC4, "\x1b(0q", "\x1b(0q"},  // ─
        {0xBA, "\x1b(0x", "\x1b(0x"},  // ║
        {0xCE, "\x1b(0n", "\x1b(0n"},  // ╬
        {0xB1, "\x1b(0a", "\x1b(0a"},  // ▒
        {0x82, "\xE9", "?"},           // é
        {0xF8, "\xB0", "\x1b(0f"},     // °: the set's own where it has it
        {0xE0, "?", "?"},              // α
        {0x41, "A", "A"},
    };
    for (const auto& c : cases) {
        for (const bool l1 : {true, false}) {
            ScreenPainter p(437, l1 ? latin1() : ascii());
            const uint8_t cells[2] = {c.byte, 0x07};
            p.paint(cells, 1, 1);
            const uint8_t changed[2] = {'.', 0x07};
            p.paint(changed, 1, 1);
            std::string want = std::string("\x1b[1;1H\x1b[0;37;40m") + (l1 ? c.latin1 : c.ascii);
            if (want.find("\x1b(0") != std::string::npos) want += "\x1b(B";
            EXPECT_EQ(p.paint(cells, 1, 1), want + "\x1b[0m") << int(c.byte) << " latin1 " << l1;
        }
    }
    // A row of a frame switches once each way.
    const uint8_t row[8] = {0xC9, 0x07, 0xCD, 0x07, ' ', 0x07, 0xBB, 0x07};
    ScreenPainter p(437, ascii());
    const std::string out = p.paint(row, 1, 4);
    EXPECT_NE(out.find("\x1b(0lq\x1b(B \x1b(0k\x1b(B"), std::string::npos) << out;
}

// Keys typed on such a terminal: a byte of its set is that character's key in the code page,
// with Esc before it too; a byte the set does not have is no key.
TEST(InputDecoder, ATerminalThatIsNotUtf8) {
    const auto keys = [](const TerminalCharset& c, const std::string& bytes) {
        InputDecoder d(852, c);
        d.feed(bytes.data(), bytes.size());
        std::string got;
        TerminalEvent ev;
        for (bool more = d.next(ev) || d.flush(ev); more; more = d.next(ev) || d.flush(ev))
            got += std::to_string(ev.key) + " ";
        return got;
    };
    EXPECT_EQ(keys(latin1(), "\xE1x\x1b\xE1\xF5"), "160 120 160 ");  // á (0xA0 in 852); õ none
    EXPECT_EQ(keys(ascii(), "\xE1x\x1b\xE1"), "120 ");
    EXPECT_EQ(keys(ascii(),
                   "\x1b"
                   "a\x03"),
              "286 3 ");  // Alt-A, Ctrl-C as a key
}

// Every event the decoder makes of the bytes, the wait for more given up at the end: keys as
// their code, mouse reports as "buttons@row,col".
std::vector<std::string> decoded(const std::string& bytes) {
    InputDecoder d;
    d.feed(bytes.data(), bytes.size());
    std::vector<std::string> got;
    TerminalEvent ev;
    for (bool more = d.next(ev) || d.flush(ev); more; more = d.next(ev) || d.flush(ev))
        got.push_back(ev.kind == TerminalEvent::Kind::Key
                          ? std::to_string(ev.key)
                          : std::to_string(ev.buttons) + "@" + std::to_string(ev.row) + "," +
                                std::to_string(ev.col));
    EXPECT_FALSE(d.waiting());
    return got;
}

using Events = std::vector<std::string>;

TEST(InputDecoder, Keys) {
    const struct {
        std::string bytes;
        Events events;
    } cases[] = {
        {"a\r\x7f\t", {"97", "13", "8", "9"}},
        {"\x1b[A\x1b[B\x1b[D\x1b[C\x1bOA", {"5", "24", "19", "4", "5"}},
        {"\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[3~\x1b[2~", {"1", "6", "18", "3", "7", "22"}},
        {"\x1bOP\x1bOQ\x1b[15~\x1b[21~\x1b[23~\x1b[24~\x1b[[B",
         {"28", "-1", "-4", "-9", "-40", "-41", "-1"}},
        {"\xc3\xa1", {"160"}},                     // á on code page 437
        {"\xc5\x91", {}},                          // ő is not on code page 437
        {"\x1b[99~z\x1b[?1;2cz", {"122", "122"}},  // unknown sequences are skipped
        {"\x1b[Z", {"271"}},                       // Shift-Tab
        // Cursor and function keys with Shift, Ctrl or Alt (the terminal's modifier number).
        {"\x1b[1;2A\x1b[1;5A\x1b[1;3A\x1b[1;3B\x1b[1;5D\x1b[1;5C",
         {"5", "397", "408", "416", "26", "2"}},
        {"\x1b[1;3H\x1b[1;5F\x1b[5;3~\x1b[6;5~\x1b[2;5~\x1b[3;3~",
         {"407", "23", "409", "30", "402", "419"}},
        {"\x1b[1;2P\x1b[1;5P\x1b[1;3P\x1b[15;3~\x1b[24;5~\x1bO5P",
         {"-10", "-20", "-30", "-34", "-45", "-20"}},
        // Esc before a key's own sequence is Alt with it.
        {"\x1b\x1b[A\x1b\x1bOP\x1b\x1b[6~", {"408", "-30", "417"}},
        // Keys by their character (CSI u, xterm's modifyOtherKeys).
        {"\x1b[27u\x1b[120;3u\x1b[27;3;120~\x1b[97;5u", {"27", "301", "301", "1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.bytes), c.events) << c.bytes;
}

// Esc and a key is Alt with that key, numbered as the runtime does; a lone Esc after the wait,
// and each of two quick ones, is the Esc key.
TEST(InputDecoder, AltKeys) {
    const struct {
        std::string bytes;
        int key;
    } cases[] = {
        {"\x1bx", 301},
        {"\x1bX", 301},
        {"\x1b"
         "a",
         286},
        {"\x1bq", 272},
        {"\x1bz", 300},
        {"\x1bm", 306},
        {"\x1bl", 294},
        {"\x1b"
         "1",
         376},
        {"\x1b"
         "9",
         384},
        {"\x1b"
         "0",
         385},
        {"\x1b!", 376},
        {"\x1b-", 386},
        {"\x1b=", 387},
        {"\x1b+", 387},
        {"\x1b[", 282},
        {"\x1b]", 283},
        {"\x1b{", 282},
        {"\x1b;", 295},
        {"\x1b'", 296},
        {"\x1b`", 297},
        {"\x1b\\", 299},
        {"\x1b,", 307},
        {"\x1b.", 308},
        {"\x1b/", 309},
        {"\x1b?", 309},
        {"\x1b\r", 284},
        {"\x1b\x7f", 270},
        {"\x1b\t", 421},
        {"\x1bO", 280},
        {"\x1bP", 281},
        {"\x1b_", 386},
        {"\x1b^", 381},
        {"\x1b ", 32},
        {"\x1b\xc3\xa1", 160},  // no Alt code
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(c.bytes), Events{std::to_string(c.key)}) << c.bytes;
    EXPECT_EQ(alt_key('x'), K_ALT_X);
    EXPECT_EQ(decoded("\x1b"), Events{"27"});
    EXPECT_EQ(decoded("\x1b\x1b"), (Events{"27", "27"}));
    EXPECT_EQ(decoded("\x1b\x1by"), (Events{"27", "277"}));
}

// OSC, DCS, APC and PM strings are dropped up to their terminator, whichever it is; one that
// does not end within the bound is dropped up to the bound.
TEST(InputDecoder, StringsAreDropped) {
    const struct {
        std::string bytes;
        Events events;
    } cases[] = {
        {"\x1b]0;t\x07z", {"122"}},
        {"\x1b]11;rgb:0000/0000/0000\x1b\\z", {"122"}},
        {"\x1bP1$r0m\x1b\\z", {"122"}},
        {"\x1b_Gi=1;OK\x1b\\z", {"122"}},
        {"\x1b^private\x1b\\z", {"122"}},
        {"\x1b]0;t\xc2\x9cz", {"122"}},     // ST as a C1 control in UTF-8
        {"\x1b]0;t\x18z", {"122"}},         // CAN cuts it off
        {"\x1b]0;t\x1b[Az", {"5", "122"}},  // so does an Esc that begins a key
        {"\x1b]0;t", {}},                   // cut short: dropped after the wait
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.bytes), c.events) << c.bytes;
    const Events rest = decoded("\x1b]" + std::string(5000, 'a'));
    EXPECT_EQ(rest.size(), 5002u - 4096u);
}

// Mouse reports in every encoding a terminal chooses go to the mouse, never to the keys.
TEST(InputDecoder, MouseReportsInEveryEncoding) {
    const struct {
        std::string bytes;
        Events events;
    } cases[] = {
        // SGR (1006): press, move with it held, release; right and middle; the wheel is none.
        {"\x1b[<0;5;3M\x1b[<32;6;3M\x1b[<0;6;3m", {"1@2,4", "1@2,5", "0@2,5"}},
        {"\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m\x1b[<64;1;1M", {"2@0,0", "6@0,0", "4@0,0"}},
        {"\x1b[<35;7;3M", {"0@2,6"}},  // a move with no button (any-event tracking)
        // X10: Esc [ M, then button, column and row, each 32 more (positions from 1).
        {"\x1b[M *%\x1b[M#*%", {"1@4,9", "0@4,9"}},
        {"\x1b[M\"!!\x1b[M !!\x1b[M#!!", {"2@0,0", "3@0,0", "0@0,0"}},
        {"\x1b[MC+&\x1b[M`!!", {"0@5,10"}},                            // a move; the wheel
        {std::string("\x1b[M \xff!", 6), {"1@0,222"}},                 // the last a byte can hold
        {"\x1b[M \xc4\x9b!\x1b[M#\xc4\x9b!", {"1@0,250", "0@0,250"}},  // past 223 in UTF-8 (1005)
        {std::string("\x1b[M \0!", 6), {"1@0,65534"}},                 // past 223 as xterm sends it
        // urxvt (1015): Esc [ b ; x ; y M in decimal, the button 32 more.
        {"\x1b[32;300;40M\x1b[35;300;40M", {"1@39,299", "0@39,299"}},
    };
    for (const auto& c : cases) EXPECT_EQ(decoded(c.bytes), c.events) << c.bytes;
}

// A mouse report with NUL bytes for digits is no report, and a sequence that goes on far longer
// than any a terminal sends is not held: its bytes come as keys, and nothing waits.
TEST(InputDecoder, HoldsNoMalformedOrEndlessSequence) {
    const std::string cases[] = {
        std::string("\x1b[<") + std::string(10, '\0') + "M",
        std::string("\x1b[<") + std::string(1600000, '1'),  // 1.6 MB of digits
        std::string("\x1b[<1;2;3") + std::string(100, ';'),
        std::string("\x1b[") + std::string(100000, '0'),
    };
    for (const std::string& bytes : cases) {
        InputDecoder d;
        d.feed(bytes.data(), bytes.size());
        TerminalEvent ev;
        size_t keys = 0;
        while (d.next(ev)) {
            EXPECT_EQ(ev.kind, TerminalEvent::Kind::Key) << bytes.substr(0, 12);
            ++keys;
        }
        EXPECT_GT(keys, 0u) << bytes.substr(0, 12);
        EXPECT_FALSE(d.waiting()) << bytes.substr(0, 12);
    }
}

// A mouse report's number past any screen's size counts as the largest there is; no sum of
// digits overflows.
TEST(InputDecoder, AMouseNumberPastAnyScreenIsTheLargest) {
    InputDecoder d;
    const std::string bytes = "\x1b[<0;99999999999999999999;7M";
    d.feed(bytes.data(), bytes.size());
    TerminalEvent ev;
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev.kind, TerminalEvent::Kind::Mouse);
    EXPECT_EQ(ev.col, 65534);
    EXPECT_EQ(ev.row, 6);
}

TEST(InputDecoder, AloneEscWaitsThenIsTheEscKey) {
    InputDecoder d;
    d.feed("\x1b", 1);
    TerminalEvent ev;
    EXPECT_FALSE(d.next(ev));
    EXPECT_TRUE(d.waiting());
    d.feed("[", 1);
    EXPECT_FALSE(d.next(ev));  // could still be a cursor key
    d.feed("A", 1);
    ASSERT_TRUE(d.next(ev));
    EXPECT_EQ(ev.key, 5);
    d.feed("\x1b", 1);
    ASSERT_TRUE(d.flush(ev));
    EXPECT_EQ(ev.key, 27);
}

#ifndef _WIN32
// Everything the pseudo-terminal's other end has seen so far.
std::string drain(int master) {
    std::string seen;
    char buf[512];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, size_t(n));
    }
    return seen;
}

volatile bool never = false;  // keeps the compiler from seeing an endless recursion

// A crash in terminal mode, a stack overflow among them, still gives the terminal back, and
// the process still dies of its signal.
TEST(PosixTerminal, GivesTheTerminalBackWhenTheProcessCrashes) {
    struct Crash {
        const char* name;
        void (*fault)();
    } crashes[] = {
        {"bad address",
         [] {
             void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile int*>(page) = 1;
         }},
        {"stack overflow",
         [] {
             struct Deep {
                 static int down(int n) {
                     volatile char pad[4096];
                     pad[0] = char(n);
                     if (never) return n;
                     return down(n + 1) + pad[0];
                 }
             };
             Deep::down(0);
         }},
        {"raised", [] { raise(SIGFPE); }},
#if defined(__SANITIZE_ADDRESS__)
        // A sanitizer's report ends the process without a signal.
        {"address sanitizer",
         [] {
             volatile char* p = new char[4];
             delete[] p;
             p[0] = 1;
         }},
        {"undefined behaviour sanitizer",
         [] {
             volatile int most = INT_MAX;
             most = most + 1;
         }},
#endif
    };
    for (const Crash& c : crashes) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        const pid_t child = fork();
        if (child == 0) {
            PosixTerminal t(slave, slave);
            std::string error;
            if (!t.enter(error)) _exit(99);
            t.write_all("x");
            c.fault();
            _exit(0);
        }
        int status = 0;
        std::string seen = drain(master);
        waitpid(child, &status, 0);
        seen += drain(master);  // what came after a slow sanitizer report
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        const size_t x = seen.rfind('x');
        ASSERT_NE(x, std::string::npos) << c.name;
        for (const char* off : {"\x1b[?1006l", "\x1b[?1002l", "\x1b[?25h", "\r\n"})
            EXPECT_NE(seen.find(off, x), std::string::npos) << c.name << ": " << off;
        close(master);
        close(slave);
    }
}

// A signal that ends the process gives the terminal back first (raw input off, mouse
// reporting off), and the process dies of it; one the process ignored before (SIGPIPE, which
// the shell ignores, or nohup's SIGHUP) stays ignored.
TEST(PosixTerminal, GivesTheTerminalBackOnEverySignalThatEnds) {
    const struct {
        int sig;
        bool ignored;
    } cases[] = {{SIGTERM, false},   {SIGUSR1, false}, {SIGUSR2, false}, {SIGALRM, false},
                 {SIGVTALRM, false}, {SIGPIPE, true},  {SIGHUP, true}};
    for (const auto& c : cases) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios before{};
        tcgetattr(slave, &before);
        const pid_t child = fork();
        if (child == 0) {
            if (c.ignored) signal(c.sig, SIG_IGN);
            PosixTerminal t(slave, slave);
            std::string error;
            if (!t.enter(error)) _exit(99);
            t.write_all("x");
            raise(c.sig);
            t.write_all("y");
            t.leave();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // All the child wrote is there once it has ended: what can be read without waiting.
        std::string seen;
        char buf[512];
        for (pollfd p{master, POLLIN, 0}; poll(&p, 1, 0) > 0 && (p.revents & POLLIN);) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, size_t(n));
        }
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.sig;
            EXPECT_NE(seen.find('y'), std::string::npos) << c.sig;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.sig;
        }
        const size_t x = seen.rfind('x');
        ASSERT_NE(x, std::string::npos) << c.sig;
        for (const char* off : {"\x1b[?1006l", "\x1b[?1002l", "\x1b[?25h"})
            EXPECT_NE(seen.find(off, x), std::string::npos) << c.sig << ": " << off;
        termios after{};
        tcgetattr(slave, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << c.sig;
        close(master);
        close(slave);
    }
}

TEST(PosixTerminal, GivesTheTerminalBackAsItWas) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    tcgetattr(slave, &before);
    {
        PosixTerminal t(slave, slave);
        std::string error;
        ASSERT_TRUE(t.enter(error)) << error;
        termios raw{};
        tcgetattr(slave, &raw);
        EXPECT_FALSE(raw.c_lflag & ICANON);
        EXPECT_FALSE(raw.c_lflag & ECHO);
        t.write_all("x");
        ASSERT_EQ(write(master, "k", 1), 1);
        bool eof = false;
        EXPECT_EQ(t.read_input(1000, eof), "k");
    }  // leaves in its destructor
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    const std::string seen = drain(master);
    ASSERT_NE(seen.find('x'), std::string::npos);
    // The terminal's own screen, not the alternate one: what was drawn stays when it is given
    // back, with the prompt on a new line.
    EXPECT_EQ(seen.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(seen.find("\x1b[?1006h"), std::string::npos);  // SGR mouse on
    EXPECT_NE(seen.find("\x1b[?1036h"), std::string::npos);  // Alt as Esc before the key
    const std::string tail = seen.substr(seen.rfind('x'));
    for (const char* off : {"\x1b[?1006l", "\x1b[?1002l", "\x1b[?1036r", "\x1b[?25h", "\r\n"})
        EXPECT_NE(tail.find(off), std::string::npos) << off;
    close(master);
    close(slave);
}
#endif
