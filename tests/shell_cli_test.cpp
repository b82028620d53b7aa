// The shell as a person calls it: -e numbering, standard input, usage errors, exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_process.h"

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
    EXPECT_EQ(r.out, "2 b\n");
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

TEST(ShellCli, ReadsStandardInputWhenGivenNoStatements) {
    Outcome r = xbn({}, "a := 'x'\n? a + 'y'\n");
    EXPECT_EQ(r.out, "xy\n");
    EXPECT_EQ(r.code, 0);
}

TEST(ShellCli, ByReferenceArgumentsCarryTheFlag) {
    // A by-reference character passes the routines' type tests like a value.
    Outcome r =
        xbn({"-e", "s := \"a,b\"", "-e", "? PARSESTR(2, \",\", @s), s, COUNTSTR(\"a\", @s)"});
    EXPECT_EQ(r.out, "b a,b 1\n");
}

TEST(ShellCli, OutputAndTraceFileEndLinesWithLineFeedAlone) {
    xbn::test::TempFile trace;
    Outcome r = xbn({"--trace=" + trace.path().string(), "-e", "KIJELZO(1234, 2)", "-e", "? 1, 2"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "1 2\n");
    EXPECT_EQ(trace.contents(), "out 02F8 FF\nout 02F8 12\nout 02F8 34\nout 02F8 73\n");
}

TEST(ShellCli, HelpListsTheOptions) {
    Outcome r = xbn({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"-e STATEMENT", "--rows N", "--cols N", "--memory BYTES", "--trace"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace

namespace {

// A function ends at its own RETURN, the same from a file and a pipe (and at the prompt, see
// PromptInTmux): what follows is main code again.
TEST(ShellCli, AFunctionEndsAtItsReturnFromEverySource) {
    const std::string script =
        "FUNCTION sq(n)\nIF n < 0\nRETURN 0\nENDIF\nRETURN n * n\n? sq(7), sq(-2)\n"
        "PROCEDURE p\n? 'in p'\n";
    const xbn::test::TempFile file(script);
    EXPECT_EQ(xbn({file.path().string()}).out, "49 0\n");
    EXPECT_EQ(xbn({}, script).out, "49 0\n");
    EXPECT_NE(xbn({"--version"}).out.find("xbn "), std::string::npos);
    const std::string help = xbn({"--help"}).out;
    for (const char* name : {"COUNTSTR", "KIJELZO", "ALLTRIM", "STRTRAN", "IIF", "SETCOLOR"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
