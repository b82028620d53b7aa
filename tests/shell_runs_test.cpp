// Runs of the shell one after another in one process: each starts from the defaults, whatever
// the run before it set; and runs of hostile scripts, which end in a clear error or the
// documented answer, never in a crash or a hang (under the sanitizers too).
#include <gtest/gtest.h>
#include <unistd.h>
#include <xbnative/mouse_driver.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "run_process.h"
#include "shell.h"

namespace {

struct Outcome {
    std::string out, err;
    int code;
};

// One run of the shell with these arguments after the program's name; its output goes to
// to, when given, instead of into the outcome.
Outcome run(std::vector<std::string> args, FILE* to = nullptr) {
    std::vector<char*> argv{const_cast<char*>("xbn")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    xbn::test::TempStream out, err;
    Outcome r;
    r.code =
        xbn::shell::shell_main(int(argv.size()) - 1, argv.data(), to ? to : out.get(), err.get());
    r.out = out.take();
    r.err = err.take();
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
    EXPECT_EQ(
        first.out,
        "\n         4         39 W+/B          1          7         -1\n\n\n\n\n\n");  // then the 5
                                                                                       // rows of
                                                                                       // --show
    EXPECT_EQ(first.err, "xbn: -e:6: SIM_MOUSE: no mouse driver is installed (--no-mouse)\n");
    EXPECT_EQ(first.code, 1);

    const Outcome second = run({"-e", "? MAXROW(), MAXCOL(), SETCOLOR(), INKEY(1)", "-e",
                                "ADM_MOVE(5, 10)\n? ADM_ROW(), ADM_COLUMN()", "-e", "? foo()"});
    // No driver calls traced, no screen shown.
    EXPECT_EQ(second.out, "\n        24         79 W/N          0\n         5         10\n");
    EXPECT_EQ(second.err, "xbn: -e:3: unknown function FOO()\n");
    EXPECT_EQ(second.code, 1);
    EXPECT_EQ(run({"-e", "? x"}).err, "xbn: -e:1: Error BASE/1003  Variable does not exist: X\n");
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
        EXPECT_EQ(next.out, "\n         1\n") << c.args[0];
        EXPECT_EQ(next.err, "") << c.args[0];
        EXPECT_EQ(next.code, 0) << c.args[0];
    }
}

// Every built-in of the registration table, given too few, too many and wrong arguments: it
// runs, or its error names it (the name comes from where it is registered).
TEST(HostileScripts, ArgumentErrorsNameTheBuiltin) {
    const char* shapes[] = {
        "",
        "NIL",
        "1",
        "\"x\"",
        ".T.",
        "{1}",
        "(-1) ^ 0.5",
        "1, \"x\"",
        "\"x\", \"x\"",
        "{1}, 1",
        "1, 1, 1, 1, 1, 1, 1",
        "\"x\", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1",
    };
    for (const auto& [name, fn] : xbn::shell::tables().builtins) {
        for (const char* shape : shapes) {
            const std::string call = name + "(" + shape + ")";
            // A key queued first, so that the built-ins that wait for one do not stop.
            const Outcome r = run({"--no-mouse", "-e", "KEYBOARD \"k\"", "-e", "x := " + call});
            if (r.code == 0) continue;
            EXPECT_EQ(r.code, 1) << call;
            EXPECT_EQ(r.err.rfind("xbn: -e:2: " + name + ": ", 0), 0u) << call << ": " << r.err;
        }
    }
}

// Every numeric argument of the built-ins and routines, given NaN, infinities and numbers far
// past any count: the documented answer or a script error naming the call, nothing else.
TEST(HostileScripts, NumbersPastAnyRangeInEveryNumericArgument) {
    const char* calls[] = {
        "CHR(X)",
        "REPLICATE(\"ab\", X)",
        "REPLICATE(\"\", X)",
        "SPACE(X)",
        "SUBSTR(\"abc\", X)",
        "SUBSTR(\"abc\", 1, X)",
        "LEFT(\"abc\", X)",
        "RIGHT(\"abc\", X)",
        "INT(X)",
        "ARRAY(X)",
        "ARRAY(2, X)",
        "STR(X)",
        "STR(1.5, X)",
        "STR(1.5, 8, X)",
        "PADL(\"ab\", X)",
        "PADR(\"ab\", X)",
        "PADL(X, 3)",
        "INKEY(X)",
        "HB_KEYPUT(X)",
        "SETPOS(X, 1)",
        "SETPOS(1, X)",
        "SAVESCREEN(X, 0, 1, 1)",
        "RESTSCREEN(0, 0, X, 1, \"abcd\")",
        "SCROLL(X, 0, 5, 5, 1)",
        "SCROLL(0, 0, X, X, X, X)",
        "SETCURSOR(X)",
        "SIM_CLICK(X, 1)",
        "SIM_CLICK(1, 1, X)",
        "SIM_MOUSE(X, 0, 0)",
        "SIM_SENT(X)",
        "{1, 2}[X]",
        "0d20240101 + X",
        "0d20240101 - X",
        "X + 0d20240101",
        "KIJELZO(X, 1)",
        "KIJELZO(1, X)",
        "PARSESTR(X, \",\", \"a,b\")",
        "SET_ATTRI(X, 0, 1, 1)",
        "SET_ATTRI(0, 0, 1, 1, X)",
        "ADM_MOVE(X, X)",
        "ADM_LIMIT(X, 0, X, 10)",
        "STRTRAN(\"a,b,c\", \",\", \";\", X)",
        "STRTRAN(\"a,b,c\", \",\", \";\", 1, X)",
        "ASIZE({1, 2}, X)",
        "ASCAN({1, 2}, 2, X)",
        "ASCAN({1, 2}, 2, 1, X)",
        "ROUND(X, 2)",
        "ROUND(1.5, X)",
        "ABS(X)",
        "MAX(X, 1)",
        "MIN(1, X)",
        "MOD(X, 3)",
        "MOD(3, X)",
        "SET(3, X)",
        "SET(X, 2)",
        "TRANSFORM(X, \"@E 9,999.99\")",
        "EMPTY(X)",
        "DEVPOS(X, 1)",
        "DEVPOS(1, X)",
        "SCROLL(X, 0, 1, 1)",
        "SCROLL(0, 0, 1, 1, X)",
        "SETCURSOR(X)",
        "ASORT({2, 1}, X)",
        "ASORT({2, 1}, 1, X)",
        "HB_NTOS(X)",
        "STUFF(\"abc\", X, 1, \"x\")",
        "STUFF(\"abc\", 1, X, \"x\")",
        "PADC(\"ab\", X)",
        "PADC(X, 3)",
        "STRZERO(X, 5)",
        "STRZERO(1, X)",
        "ADEL({1, 2}, X)",
        "AINS({1, 2}, X)",
        "AFILL({1, 2}, 0, X, X)",
        "ACOPY({1, 2}, {3}, X, X, X)",
        "SET(5, X)",
        "SETMODE(X, 80)",
        "SETMODE(25, X)",
    };
    // Every built-in of the registration table is here, or takes no number at all.
    const std::set<std::string> no_number{
        "LEN",      "ASC",      "UPPER",    "LOWER",   "VALTYPE",      "STRTOHEX",
        "HEXTOSTR", "LTRIM",    "RTRIM",    "TRIM",    "ALLTRIM",      "AT",
        "RAT",      "AADD",     "VAL",      "ROW",     "COL",          "MAXROW",
        "MAXCOL",   "SECONDS",  "SETCOLOR", "DISPOUT", "EVAL",         "AEVAL",
        "QOUT",     "QQOUT",    "DATE",     "TIME",    "__WAIT",       "DEVOUT",
        "ACLONE",   "ATAIL",    "CDOW",     "CMONTH",  "CTOD",         "DAY",
        "DOW",      "DTOC",     "DTOS",     "MONTH",   "YEAR",         "STOD",
        "ISALPHA",  "ISDIGIT",  "ISUPPER",  "ISLOWER", "__SETCENTURY", "__SETDATESTYLE",
        "TYPE",     "SETCANCEL"};
    for (const auto& [name, fn] : xbn::shell::tables().builtins) {
        const bool listed = std::any_of(std::begin(calls), std::end(calls), [&](const char* c) {
            return std::string(c).rfind(name + "(", 0) == 0;
        });
        EXPECT_TRUE(listed || no_number.count(name)) << name << " is not in the table of calls";
    }
    const char* numbers[] = {"(-1)^0.5", "10^400", "-(10^400)", "2^63", "-(2^63)", "10^308"};
    for (const char* call : calls) {
        for (const char* number : numbers) {
            std::string expr = call;
            for (size_t at; (at = expr.find('X')) != std::string::npos;)
                expr.replace(at, 1, number);
            const Outcome r = run({"-e", "x := " + expr, "-e", "? \"done\""});
            if (r.code == 0) {
                EXPECT_EQ(r.out, "\ndone\n") << expr;
            } else {
                EXPECT_EQ(r.code, 1) << expr;
                EXPECT_EQ(r.err.rfind("xbn: -e:1: ", 0), 0u) << expr << ": " << r.err;
            }
        }
    }
    // The documented answers: counts past a string's end take all of it, CHR takes the code
    // modulo 256, an index or a count that is NaN is refused.
    struct Answer {
        const char* expr;
        const char* out;
    } answers[] = {
        {"LEFT(\"abc\", 10^308) + RIGHT(\"abc\", 10^400) + SUBSTR(\"abc\", -(10^400))",
         "abcabcabc"},
        {"ASC(CHR(2^63)), ASC(CHR(10^300)), ASC(CHR(-1))", "         0          0        255"},
    };
    for (const Answer& a : answers)
        EXPECT_EQ(run({"-e", std::string("? ") + a.expr}).out,
                  std::string("\n").append(a.out) + "\n");
    const Outcome nan = run({"-e", "x := {1, 2}", "-e", "x[(-1)^0.5] := \"hello\""});
    EXPECT_EQ(nan.err, "xbn: -e:2: array index NaN is out of range (1 to 2)\n");
    EXPECT_EQ(run({"-e", "? 0d99991231 + 2147483000"}).err,
              "xbn: -e:1: the date would fall outside 0001-01-01 to 9999-12-31\n");
}

// The customer display shows an amount only when the whole part of the number the script
// passed fits: no 32-bit wrap shows a wrong one, no 16-bit wrap picks a port.
TEST(HostileScripts, TheDisplayShowsNoWrongAmount) {
    struct Case {
        const char* call;
        const char* com1;
        const char* com2;
    } cases[] = {
        {"KIJELZO(2^32 + 1234, 2)", "", "FFFFFF55"},
        {"KIJELZO(10^308, 2)", "", "FFFFFF55"},
        {"KIJELZO(10^400, 2)", "", "FFFFFF55"},
        {"KIJELZO((-1)^0.5, 2)", "", "FFFFFF55"},
        {"KIJELZO(1234, 65537)", "", ""},
        {"KIJELZO(1234, (-1)^0.5)", "", ""},
        {"KIJELZO(12.9, 1.5)", "FFFF12B8", ""},
        {"KIJELZO(999999.9, 2)", "", "99999933"},
    };
    for (const Case& c : cases) {
        const Outcome r =
            run({"-e", c.call, "-e", "? STRTOHEX(SIM_SENT(1)) + \"/\" + STRTOHEX(SIM_SENT(2))"});
        EXPECT_EQ(r.out, std::string("\n").append(c.com1) + "/" + c.com2 + "\n") << c.call;
    }
}

// Nesting of every kind, far past the limits: a script error at the line, at a depth the
// sanitizer build also survives.
TEST(HostileScripts, NestingPastTheLimitsIsAScriptError) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string cases[] = {
        "? " + repeat("(", 10000) + "1" + repeat(")", 10000),
        "x := 1" + repeat("+1", 50000),
        repeat("IF .T.\n", 20000) + repeat("ENDIF\n", 20000),
        "? " + repeat("{", 10000) + repeat("}", 10000),
        "x := " + repeat("y := ", 10000) + "1",
        "? " + repeat("LEN(", 10000) + "\"a\"" + repeat(")", 10000),
        "? " + repeat("-", 10000) + "1",
        "? " + repeat(".NOT. ", 10000) + ".T.",
        "x := {1}\n? x" + repeat("[1]", 10000),
        "? F(1)\nFUNCTION F(n)\nRETURN F(n + 1)",
        "? F(1)\nFUNCTION F(n)\nLOCAL i\nFOR i := 1 TO 1\nDO WHILE .T.\nIF .T.\n"
        "RETURN LEN(STR(LEN(STR(F(n + 1)))))\nENDIF\nENDDO\nNEXT",
    };
    for (const std::string& text : cases) {
        const Outcome r = run({"-e", text});
        EXPECT_EQ(r.code, 1) << text.substr(0, 40);
        EXPECT_EQ(r.err.rfind("xbn: -e:1", 0), 0u) << text.substr(0, 40) << ": " << r.err;
        EXPECT_NE(r.err.find("nested"), std::string::npos) << r.err;
    }
}

// An array inside itself prints as {...} and is freed with the run (LeakSanitizer checks);
// a chain of a million arrays, one in the next, goes without exhausting the stack.
TEST(HostileScripts, CyclicAndDeepArrays) {
    const Outcome cyclic = run({"-e", "a := {1}", "-e", "a[1] := a", "-e", "b := {1, {2}}", "-e",
                                "b[2][1] := b", "-e", "? a, b", "-e", "a := NIL"});
    EXPECT_EQ(cyclic.out, "\n{{...}} {1, {{...}}}\n");
    EXPECT_EQ(cyclic.code, 0);
    const Outcome deep = run({"-e",
                              "a := {}\nFOR i := 1 TO 1000000\na := {a}\nNEXT\n"
                              "? LEN(a)\na := NIL\n? \"freed\""});
    EXPECT_EQ(deep.out, "\n         1\nfreed\n");
    // Shared elements: a thousand levels that would print 2^1000 elements.
    const Outcome shared =
        run({"-e", "a := {1}\nFOR i := 1 TO 1000\na := {a, a}\nNEXT\n? LEN(a)\n? a"});
    EXPECT_EQ(shared.out, "\n         2\n");
    EXPECT_EQ(shared.err, "xbn: -e:1:6: an array too large to print (more than 64 MB of text)\n");
    // ARRAY nests one array in the next for each dimension: 256 of them at the most.
    auto dimensions = [](int n) {
        std::string ones = "1";
        for (int i = 1; i < n; ++i) ones += ", 1";
        return "? LEN(ARRAY(" + ones + "))";
    };
    EXPECT_EQ(run({"-e", dimensions(256)}).out, "\n         1\n");
    const Outcome many = run({"-e", dimensions(200000)});
    EXPECT_EQ(many.err, "xbn: -e:1: ARRAY: takes at most 256 dimensions\n");
    EXPECT_EQ(many.code, 1);
}

// What a script's values may hold is bounded by --memory, as the routines are.
TEST(HostileScripts, MemoryIsBoundedForValuesAndRoutines) {
    struct Case {
        const char* script;
        const char* err;
    } cases[] = {
        // s and s + s at once: 96 K of values.
        {"s := \"ab\"\nDO WHILE .T.\ns := s + s\nENDDO",
         "xbn: -e:1:3: the script's values, 32808 bytes with 65536 more, would pass the memory "
         "limit of 65536 bytes (--memory)\n"},
        // The values in all, however small each one: texts in an array, arrays in an array.
        {"a := {}\nFOR i := 1 TO 100\nAADD(a, SPACE(4096))\nNEXT",
         "xbn: -e:1:3: the script's values, "},
        {"a := {}\nFOR i := 1 TO 1000\nAADD(a, ARRAY(10))\nNEXT",
         "xbn: -e:1:3: the script's values, "},
        {"KEYBOARD REPLICATE(\"a\", 60000)", "KEYBOARD queue of 60000 keys would pass"},
        {"x := ARRAY(100000)", "ARRAY: the array would pass the memory limit"},
        {"x := SPACE(2^40)", "SPACE: argument 1 is too large"},
        {"p := REPLICATE(HEXTOSTR(\"FFFF4142\"), 2000)\n? LEN(SCRDECOMP(p))",
         "unrecoverable error 5304: memory exhausted in SCRDECOMP"},
    };
    for (const Case& c : cases) {
        const Outcome r = run({"--memory", "64K", "-e", c.script});
        EXPECT_EQ(r.code, 1) << c.script;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.script << ": " << r.err;
    }
}

// Every built-in that can make a value larger than its arguments is held to --memory: each
// row makes one just past 1000 bytes, and the same call a size smaller passes (with room for
// the other values held at the same time).
TEST(HostileScripts, EveryBuiltinThatMakesALargeValueIsBounded) {
    struct Case {
        const char* refused;
        const char* taken;  // the same built-in within the bound
        const char* err;
    } cases[] = {
        {"SAVESCREEN(0, 0, 24, 79)", "SAVESCREEN(0, 0, 4, 79)", "character value of 4000 bytes"},
        {"STRTRAN(SPACE(900), \" \", \"ab\")", "STRTRAN(SPACE(400), \" \", \"ab\")",
         "the script's values,"},
        {"STRTRAN(REPLICATE(\"a \", 300) + SPACE(450), \"a\", \"bb\")",
         "STRTRAN(REPLICATE(\"a \", 300), \"a\", \"bb\")", "the script's values,"},
        {"STR(1, 5000)", "STR(1, 1000)", "character value of 5000 bytes"},
        {"REPLICATE(\"ab\", 501)", "REPLICATE(\"ab\", 500)", "character value of 1002 bytes"},
        {"SPACE(1001)", "SPACE(1000)", "character value of 1001 bytes"},
        {"PADL(\"a\", 2000)", "PADL(\"a\", 1000)", "character value of 2000 bytes"},
        {"PADR(\"a\", 1001, \"*\")", "PADR(\"a\", 1000, \"*\")", "character value of 1001 bytes"},
        {"STRTOHEX(SPACE(501))", "STRTOHEX(SPACE(500))", "character value of 1002 bytes"},
        {"SPACE(600) + SPACE(401)", "SPACE(600) + SPACE(400)", "the script's values,"},
        {"ARRAY(100)", "ARRAY(2)", "ARRAY: the array would pass"},
        {"ASIZE({}, 100)", "ASIZE({}, 2)", "an array of 100 elements"},
        {"Grow(100)", "Grow(2)", "the script's values,"},
        {"SCRCOMP(REPLICATE(CHR(255) + CHR(7), 300))", "SCRCOMP(REPLICATE(CHR(255) + CHR(7), 100))",
         "unrecoverable error 5304: memory exhausted in SCRCOMP"},
        {"SCRDECOMP(REPLICATE(HEXTOSTR(\"FF FF 41 07\"), 2))",
         "SCRDECOMP(HEXTOSTR(\"FF FA 41 07\"))",
         "unrecoverable error 5304: memory exhausted in SCRDECOMP"},
    };
    const std::string grow =
        "FUNCTION Grow(n)\nLOCAL a := {}, i\nFOR i := 1 TO n\nAADD(a, i)\n"
        "NEXT\nRETURN a\n";
    for (const Case& c : cases) {
        const Outcome refused = run({"--memory", "1000", "-e", grow + "? LEN(" + c.refused + ")"});
        EXPECT_EQ(refused.code, 1) << c.refused;
        EXPECT_EQ(refused.out, "") << c.refused;
        EXPECT_NE(refused.err.find(c.err), std::string::npos) << c.refused << ": " << refused.err;
        if (refused.err.find("5304") == std::string::npos) {
            EXPECT_NE(refused.err.find("the memory limit of 1000 bytes (--memory)"),
                      std::string::npos)
                << refused.err;
        }
        // The bound is on all the values at once: room for the arguments and the script's own
        // besides the value.
        const Outcome taken = run({"--memory", "4000", "-e", grow + "? LEN(" + c.taken + ")"});
        EXPECT_EQ(taken.code, 0) << c.taken << ": " << taken.err;
    }
}

// Output that is lost is an error, not a success.
TEST(HostileScripts, AFullDeviceIsAnError) {
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"-e", "? \"hello\""}, "xbn: cannot write the output: No space left on device\n"},
        {{"--show", "-e", "x := 1"}, "xbn: cannot write the output\n"},
        {{"-e", "DO WHILE .T.\n? REPLICATE(\"x\", 100)\nENDDO"},
         "xbn: -e:1:2: cannot write the output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        const Outcome r = run(c.args, full);
        std::fclose(full);
        EXPECT_EQ(r.code, 1) << c.args.back();
        EXPECT_EQ(r.err, c.err) << c.args.back();
    }
    const Outcome trace = run({"--trace=/dev/full", "--mouse-init", "-e", "ADM_SHOW()"});
    EXPECT_EQ(trace.err, "xbn: cannot write the trace\n");
    EXPECT_EQ(trace.code, 1);
}

}  // namespace
