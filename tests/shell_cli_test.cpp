// The shell as a person calls it: -e numbering, standard input, usage errors, exit codes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "run_process.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

using Outcome = xbn::test::ProcessResult;

// Runs xbn with the given arguments and standard input.
Outcome xbn(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv{XBN_PATH};
    for (const std::string& a : args) argv.push_back(a);
    return xbn::test::run_process(argv, input);
}

TEST(ShellCli, StatementsFromEInOrderSharingVariables) {
    Outcome r =
        xbn({"-e", "x := 2", "-e", "? COUNTSTR(\"aa\", \"aaaa\"), PARSESTR(x, \",\", \"a,,b,c\")"});
    EXPECT_EQ(r.out, "\n         2 b\n");
    EXPECT_EQ(r.code, 0);
}

TEST(ShellCli, ErrorsNameTheSourceAndLine) {
    struct Case {
        std::vector<std::string> args;
        const char* input;
        const char* err;
        int code;
    } cases[] = {
        {{"-e", "? 1", "-e", "? NOSUCH(1)"}, "", "xbn: -e:2: unknown function NOSUCH()\n", 1},
        {{"-e", "? (1"}, "", "xbn: -e:1: expected ')' at the end of the line\n", 1},
        {{"-e", "? LEFT(1, 2)"}, "", "xbn: -e:1: LEFT: argument 1 must be a character value\n", 1},
        {{}, "? 1\nIF .T.\n? 2\n", "xbn: stdin:2: IF is not closed\n", 1},
        {{}, "? 1\n? 1 +\n", "xbn: stdin:2: expected a value at the end of the line\n", 1},
        {{"--bogus"}, "", "xbn: unknown option --bogus\n(see xbn --help)\n", 2},
        {{"--rows", "0"}, "", "xbn: --rows needs a number from 1 to 1000\n(see xbn --help)\n", 2},
        {{"-e"}, "", "xbn: -e needs a statement\n(see xbn --help)\n", 2},
        // Terminal mode takes the terminal for its screen: it has no prompt to read from.
        {{"--tty"}, "? 1\n", "xbn: --tty needs a script to run (a file or -e STATEMENT)\n", 1},
        {{"/no/such/file.prg"},
         "",
         "xbn: cannot read /no/such/file.prg: No such file or directory\n(see xbn --help)\n",
         2},
#ifndef _WIN32
        {{"/"}, "", "xbn: cannot read /: it is a directory, not a script\n(see xbn --help)\n", 2},
#endif
        {{"--memory", "9223372036854775807M"},
         "",
         "xbn: --memory needs a number of bytes, such as 65536 or 64K\n(see xbn --help)\n",
         2},
        {{"--memory", "18014398509481985K"},
         "",
         "xbn: --memory needs a number of bytes, such as 65536 or 64K\n(see xbn --help)\n",
         2},
    };
    for (const Case& c : cases) {
        Outcome r = xbn(c.args, c.input);
        EXPECT_EQ(r.err, c.err) << c.err;
        EXPECT_EQ(r.code, c.code) << c.err;
    }
}

// Every source is held to --script-size, 4M by default: a larger one is refused, naming the
// bound, before anything runs. The options count wherever they stand.
TEST(ShellCli, ScriptsLargerThanTheBoundAreRefused) {
    const std::string big(5 << 20, '\n');
    const xbn::test::TempFile file(big + "? 1\n"), small("? 'small'\n");
    const std::string bound4m =
        "4M (4194304 bytes), the most a script may have (raise it with "
        "--script-size)\n";
    struct Case {
        std::vector<std::string> args;
        std::string input, out, err;
        int code;
    } cases[] = {
        {{file.path().string()},
         "",
         "",
         "xbn: " + file.path().string() + " is longer than " + bound4m,
         1},
        {{}, big, "", "xbn: the standard input is longer than " + bound4m, 1},
        {{"-e", "? 1", small.path().string(), "--script-size", "9"},
         "",
         "",
         "xbn: " + small.path().string() +
             " is longer than 9 bytes, the most a script may have (raise it with --script-size)\n",
         1},
        {{"--script-size=10", "-e", "? 'eleven.'"},
         "",
         "",
         "xbn: -e:1 is longer than 10 bytes, the most a script may have (raise it with "
         "--script-size)\n",
         1},
        {{"--script-size", "10", "-e", "? 'ten'"}, "", "\nten\n", "", 0},
        {{"--script-size", "8"},
         "? 'just'\n",
         "",
         "xbn: the standard input is longer than 8 bytes, the most a script may have (raise it "
         "with --script-size)\n",
         1},
        {{file.path().string(), "--script-size", "6M"}, "", "\n         1\n", "", 0},
        {{"--script-size", "0"},
         "",
         "",
         "xbn: --script-size needs a number of bytes, such as 65536 or 64M\n(see xbn --help)\n",
         2},
#ifndef _WIN32
        {{"/dev/zero"}, "", "", "xbn: /dev/zero is longer than " + bound4m, 1},
#endif
    };
    for (Case& c : cases) {
        Outcome r = xbn(c.args, c.input);
        EXPECT_EQ(r.out, c.out) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.code, c.code) << c.err;
    }
}

#ifndef _WIN32
// The shell runs on a stack of its own size: a small `ulimit -s` changes nothing, and a line
// or a call too deep for the stack is an error with its place, never a crash.
TEST(ShellCli, ASmallStackLimitGivesErrorsNotCrashes) {
    const std::string parens = "? " + std::string(256, '(') + "1" + std::string(256, ')') + "\n";
    const std::string calls = "FUNCTION f(n)\nRETURN f(n + 1)\n";
    const xbn::test::TempFile deep(parens), recursive("? f(1)\n" + calls);
    struct Case {
        const char* stack;
        std::string file, out, err;
        int code;
    } cases[] = {
        {"64", "", "\n         1\n", "", 0},
        {"256", deep.path().string(), "",
         "xbn: " + deep.path().string() + ":1: expression nested more than 256 deep\n", 1},
        {"256", recursive.path().string(), "",
         "xbn: " + recursive.path().string() + ":3: calls nested too deep in F()\n", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{
            "/bin/sh", "-c", std::string("ulimit -s ") + c.stack + " && exec \"$0\" \"$@\"",
            XBN_PATH};
        if (c.file.empty())
            argv.insert(argv.end(), {"-e", "? 1"});
        else
            argv.push_back(c.file);
        const Outcome r = xbn::test::run_process(argv, "");
        EXPECT_EQ(r.out, c.out) << c.stack;
        // The error's line; the calls it came through follow it.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << c.stack;
        EXPECT_EQ(r.code, c.code) << c.stack;
    }
}

// An output whose reader has gone is a failed write: exit 1 with the reason, not SIGPIPE,
// both for a write the script makes and for the last one at the end of the run.
TEST(ShellCli, AClosedOutputPipeIsAFailedWrite) {
    const xbn::test::TempFile many("FOR i := 1 TO 100000\n? i\nNEXT\n"), messages;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-e", "? 1"}, "xbn: cannot write the output: Broken pipe\n"},
        {{many.path().string()},
         "xbn: " + many.path().string() + ":2: cannot write the output: Broken pipe\n"},
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]);  // no reader
        const pid_t child = fork();
        if (child == 0) {
            dup2(fds[1], 1);
            const int err = open(messages.path().c_str(), O_WRONLY | O_TRUNC);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(XBN_PATH)};
            for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(XBN_PATH, argv.data());
            _exit(127);
        }
        close(fds[1]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(messages.contents(), c.err);
    }
}

// A script that never ends: the shell stops reading at the bound and says so, and the writer
// finds the FIFO closed, having got no more than the bound and the pipe's buffer into it.
TEST(ShellCli, AFifoThatNeverEndsIsReadOnlyToTheBound) {
    const xbn::test::TempFile place;
    const std::string fifo = place.path().string() + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    size_t written = 0;
    long pipe_size = 0;
    std::thread writer([&] {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        const int fd = open(fifo.c_str(), O_WRONLY);  // waits for the shell to open it
        if (fd < 0) return;
        pipe_size = fcntl(fd, F_GETPIPE_SZ);
        const std::string line = "? 'never ending'\n";
        for (;;) {
            const ssize_t n = write(fd, line.data(), line.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // EPIPE: the shell has closed it
            written += size_t(n);
        }
        close(fd);
        const timespec now{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &now);  // the SIGPIPE the write raised
    });
    Outcome r = xbn({"--script-size", "64K", fifo});
    // Should the shell not have opened the FIFO at all, a reader of our own lets the writer go.
    const int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    writer.join();
    unlink(fifo.c_str());
    EXPECT_EQ(r.err, "xbn: " + fifo +
                         " is longer than 64K (65536 bytes), the most a script may have (raise "
                         "it with --script-size)\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_GT(written, size_t(65536));
    EXPECT_LE(written, size_t(65536) + 1 + size_t(pipe_size));
}
#endif

// A speed is digits, with blanks on either side or neither.
TEST(ShellCli, BaudTakesDigitsWithBlanksAround) {
    for (const char* speed : {"9600", " 19200 ", "9600\t", "  1200"})
        EXPECT_EQ(xbn({"--baud", speed, "-e", "? 1"}).code, 0) << speed;
    for (const char* speed :
         {"+9600", "96 00", "9600x", " ", "-9600", "", "99999999999999999999"}) {
        const Outcome r = xbn({"--baud=" + std::string(speed), "-e", "? 1"});
        EXPECT_EQ(r.code, 2) << speed;
        EXPECT_EQ(r.err.rfind("xbn: --baud: '" + std::string(speed) + "' is not a speed", 0), 0u)
            << r.err;
    }
}

TEST(ShellCli, ReadsStandardInputWhenGivenNoStatements) {
    Outcome r = xbn({}, "a := 'x'\n? a + 'y'\n");
    EXPECT_EQ(r.out, "\nxy\n");
    EXPECT_EQ(r.code, 0);
}

TEST(ShellCli, ByReferenceArgumentsCarryTheFlag) {
    // A by-reference character passes the routines' type tests like a value.
    Outcome r =
        xbn({"-e", "s := \"a,b\"", "-e", "? PARSESTR(2, \",\", @s), s, COUNTSTR(\"a\", @s)"});
    EXPECT_EQ(r.out, "\nb a,b          1\n");
}

TEST(ShellCli, OutputAndTraceFileEndLinesWithLineFeedAlone) {
    xbn::test::TempFile trace;
    Outcome r = xbn({"--trace=" + trace.path().string(), "-e", "KIJELZO(1234, 2)", "-e", "? 1, 2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "\n         1          2\n");
    EXPECT_EQ(trace.contents(), "out 02F8 FF\nout 02F8 12\nout 02F8 34\nout 02F8 73\n");
}

TEST(ShellCli, HelpListsTheOptionsAndStatementsIn80Columns) {
    Outcome r = xbn({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"-e STATEMENT", "--rows N", "--cols N", "--memory BYTES", "--trace",
                             "@ row, col SAY", "CLS", "SET COLOR", "STATIC", "PRIVATE", "PUBLIC",
                             "MEMVAR", "WAIT", "KEYBOARD", "QUIT", "#define", "#include"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    for (size_t from = 0, to; (to = r.out.find('\n', from)) != std::string::npos; from = to + 1)
        EXPECT_LE(to - from, 80u) << r.out.substr(from, to - from);
    // -? as well, and /? on Windows, where the help speaks of a console.
    EXPECT_EQ(xbn({"-?"}).out, r.out);
#ifdef _WIN32
    EXPECT_EQ(xbn({"/?"}).out, r.out);
    EXPECT_NE(r.out.find("this console"), std::string::npos);
#endif
}

}  // namespace

namespace {

// A file (or a pipe) that begins with a function is read as the runtime reads a program: each
// line belongs to the function above it, and the first function runs. In -e (and at the
// prompt, see PromptInTmux) a function ends at its own RETURN, and what follows is main code.
TEST(ShellCli, AFunctionEndsWhereTheFormOfItsSourceSays) {
    const std::string script =
        "PROCEDURE Main\n? sq(7), sq(-2)\nRETURN\nx := 1\nFUNCTION sq(n)\nIF n < 0\nRETURN 0\n"
        "ENDIF\nRETURN n * n\n? 'never'\n";
    const xbn::test::TempFile file(script);
    EXPECT_EQ(xbn({file.path().string()}).out, "\n        49          0\n");
    EXPECT_EQ(xbn({}, script).out, "\n        49          0\n");
    EXPECT_EQ(xbn({"-e", "FUNCTION sq(n)\nRETURN n * n\n? sq(7)"}).out, "\n        49\n");
    EXPECT_NE(xbn({"--version"}).out.find("xbn "), std::string::npos);
    const std::string help = xbn({"--help"}).out;
    for (const char* name : {"COUNTSTR", "KIJELZO", "ALLTRIM", "STRTRAN", "IIF", "SETCOLOR"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
