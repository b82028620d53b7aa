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

TEST(InputDecoder, KeysAndMouseReports) {
    struct Case {
        const char* bytes;
        std::vector<int> keys;  // mouse events as 1000 + row * 100 + col, buttons in the thousands
    } cases[] = {
        {"a\r\x7f\t", {'a', 13, 8, 9}},
        {"\x1b[A\x1b[B\x1b[D\x1b[C", {5, 24, 19, 4}},
        {"\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[3~\x1b[2~", {1, 6, 18, 3, 7, 22}},
        {"\x1bOP\x1bOQ\x1b[15~\x1b[21~", {28, -1, -4, -9}},
        {"\x1b[<0;5;3M\x1b[<32;6;3M\x1b[<0;6;3m", {11204, 11205, 10205}},
        {"\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m", {12000, 16000, 14000}},
        {"\x1b[<64;1;1M", {}},
        {"\xc3\xa1", {0xA0}},  // á on code page 437
        {"\x1bx", {27, 'x'}},
        {"\x1b[99~z", {'z'}},  // an unknown sequence is skipped
    };
    for (const Case& c : cases) {
        InputDecoder d;
        d.feed(c.bytes, std::strlen(c.bytes));
        std::vector<int> got;
        TerminalEvent ev;
        while (d.next(ev))
            got.push_back(ev.kind == TerminalEvent::Kind::Key
                              ? ev.key
                              : 10000 + ev.buttons * 1000 + ev.row * 100 + ev.col);
        EXPECT_EQ(got, c.keys) << c.bytes;
        EXPECT_FALSE(d.waiting()) << c.bytes;
    }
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
        for (const char* off : {"\x1b[?1006l", "\x1b[?1002l", "\x1b[?25h", "\x1b[?1049l"})
            EXPECT_NE(seen.find(off, x), std::string::npos) << c.name << ": " << off;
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
    EXPECT_NE(seen.find("\x1b[?1049h"), std::string::npos);  // alternate screen on
    EXPECT_NE(seen.find("\x1b[?1006h"), std::string::npos);  // SGR mouse on
    const std::string tail = seen.substr(seen.rfind('x'));
    for (const char* off : {"\x1b[?1006l", "\x1b[?1002l", "\x1b[?25h", "\x1b[?1049l"})
        EXPECT_NE(tail.find(off), std::string::npos) << off;
    close(master);
    close(slave);
}
#endif
