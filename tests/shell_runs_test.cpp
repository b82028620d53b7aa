// Runs of the shell one after another in one process: each starts from the defaults, whatever
// the run before it set.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xbnative/mouse_driver.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell.h"

namespace {

struct Outcome {
    std::string out, err;
    int code;
};

std::string contents(FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

// One run of the shell with these arguments after the program's name.
Outcome run(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("xbn")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    Outcome r;
    r.code = xbn::shell::shell_main(int(argv.size()) - 1, argv.data(), out, err);
    r.out = contents(out);
    r.err = contents(err);
    return r;
}

TEST(ShellRuns, NothingOfARunCarriesOverToTheNext) {
    // Options the run keeps, and a script that leaves a colour, a variable, a function and the
    // INKEY waits without keys at their limit.
    const Outcome first = run({"--rows",
                               "5",
                               "--cols",
                               "40",
                               "--no-mouse",
                               "--show",
                               "--colour=never",
                               "--trace",
                               "-e",
                               "SETCOLOR(\"W+/B\")",
                               "-e",
                               "x := 1",
                               "-e",
                               "FUNCTION foo()\nRETURN 7",
                               "-e",
                               "FOR i := 1 TO 10000\nINKEY(1)\nNEXT",
                               "-e",
                               "? MAXROW(), MAXCOL(), SETCOLOR(), x, foo(), ADM_ROW()",
                               "-e",
                               "SIM_MOUSE(0, 0, 0)"});
    EXPECT_EQ(first.out, "4 39 W+/B 1 7 -1\n\n\n\n\n\n");  // then the 5 rows of --show
    EXPECT_EQ(first.err, "xbn: -e:6: SIM_MOUSE: no mouse driver is installed (--no-mouse)\n");
    EXPECT_EQ(first.code, 1);

    const Outcome second =
        run({"-e", "? MAXROW(), MAXCOL(), SETCOLOR(), VALTYPE(x), INKEY(1)", "-e",
             "ADM_MOVE(5, 10)\n? ADM_ROW(), ADM_COLUMN()", "-e", "? foo()"});
    EXPECT_EQ(second.out, "24 79 W/N U 0\n5 10\n");  // no driver calls traced, no screen shown
    EXPECT_EQ(second.err, "xbn: -e:3: unknown function FOO()\n");
    EXPECT_EQ(second.code, 1);
    EXPECT_EQ(mouse_driver_bound(), nullptr);  // the run's driver went with it
}

TEST(ShellRuns, AFailedStartLeavesNothingBehind) {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
        GTEST_SKIP() << "--tty would take over this terminal";
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--tty"}, "xbn: --tty needs a terminal on standard input and output\n"},
        {{"--com1", "/nonexistent/tty"}, "xbn: --com1: "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-e", "? 1"});
        const Outcome failed = run(args);
        EXPECT_EQ(failed.out, "") << c.args[0];
        EXPECT_EQ(failed.err.rfind(c.err, 0), 0u) << failed.err;
        EXPECT_EQ(failed.code, 1) << c.args[0];

        const Outcome next = run({"-e", "? 1"});
        EXPECT_EQ(next.out, "1\n") << c.args[0];
        EXPECT_EQ(next.err, "") << c.args[0];
        EXPECT_EQ(next.code, 0) << c.args[0];
    }
}

}  // namespace
