// The shell's interpreter in linear time: appending to a string in a loop (to a variable, to
// an array's element, through a reference), reading a long string a character at a time,
// passing it to a function, expanding a #define used many times on a line, and defining many
// functions, each against the same work at half the size (twice the work, at most 2.2 times
// the time).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "shell.h"

using namespace xbn::bench;

namespace {

// One run of the shell on a script given with -e, its output thrown away.
void run_script(const std::string& script) {
    static FILE* const sink = std::fopen("/dev/null", "w");
    std::string e = "-e";
    std::string text = script;
    char name[] = "xbn";
    char* argv[] = {name, e.data(), text.data(), nullptr};
    if (xbn::shell::shell_main(3, argv, sink, sink) != 0) std::abort();
}

// x := x + "ab", n times.
std::string appends(long n) {
    return "x := \"\"\nFOR i := 1 TO " + std::to_string(n) +
           "\nx := x + \"ab\"\nNEXT\nIF LEN(x) != " + std::to_string(2 * n) + "\nQUIT\nENDIF";
}

// n functions defined, and one of them called.
std::string definitions(long n) {
    std::string script;
    for (long i = 0; i < n; ++i) script += "FUNCTION f" + std::to_string(i) + "(a)\nRETURN a + 1\n";
    return script + "? f0(1)";
}

// The end of a script that checks what it made: a wrong one stops the run with an error.
std::string expect(const std::string& expr, long n) {
    return "\nIF " + expr + " != " + std::to_string(n) + "\n? 1 + \"a wrong result\"\nENDIF\n";
}
std::string expect_length(const std::string& expr, long n) {
    return expect("LEN(" + expr + ")", n);
}

// a[1] += "x", n times.
std::string element_appends(long n) {
    return "a := {\"\"}\nFOR i := 1 TO " + std::to_string(n) + "\na[1] += \"x\"\nNEXT" +
           expect_length("a[1]", n);
}

// r += "x", n times, r a parameter given as @s.
std::string reference_appends(long n) {
    return "s := \"\"\ngrow(@s)" + expect_length("s", n) +
           "FUNCTION grow(r)\nLOCAL i\nFOR i := 1 TO " + std::to_string(n) +
           "\nr += \"x\"\nNEXT\nRETURN NIL";
}

// Every character of a string of n, one SUBSTR at a time, and its length as often.
std::string reads(long n) {
    return "s := REPLICATE(\"ab\", " + std::to_string(n / 2) + ")\nk := 0\nFOR i := 1 TO " +
           std::to_string(n) + "\nc := SUBSTR(s, i, 1)\nk += LEN(s)\nNEXT" + expect_length("s", n);
}

// A string of n passed to a function 2,000 times: the same number of calls at either size.
std::string passes(long n) {
    return "s := SPACE(" + std::to_string(n) +
           ")\nk := 0\nFOR i := 1 TO 2000\nk += length(s)\nNEXT" + expect("k", 2000 * n) +
           "FUNCTION length(t)\nRETURN LEN(t)";
}

// A #define used n times on one line.
std::string define_uses(long n) {
    std::string script = "#define A 1,\nx := {";
    for (long i = 0; i < n; ++i) script += "A ";
    return script + "0}" + expect_length("x", n + 1);
}

Batch runs(std::string script) {
    return repeat([script = std::move(script)] { run_script(script); });
}

}  // namespace

XBN_ROW("shell-1", "shell: 400,000 string appends / 200,000", 2.2, [] {
    return Halves{runs(appends(400000)), runs(appends(200000))};
});
XBN_ROW("shell-2", "shell: 50,000 functions defined / 25,000", 2.2, [] {
    return Halves{runs(definitions(50000)), runs(definitions(25000))};
});
XBN_ROW("shell-3", "shell: 200,000 appends to an array's element (a[1] += \"x\") / 100,000", 2.2,
        [] {
            return Halves{runs(element_appends(200000)), runs(element_appends(100000))};
        });
XBN_ROW("shell-4", "shell: 160,000 appends through a reference (r += \"x\", @s) / 80,000", 2.2, [] {
    return Halves{runs(reference_appends(160000)), runs(reference_appends(80000))};
});
XBN_ROW("shell-5", "shell: a 400 K string read a character at a time (SUBSTR, LEN) / 200 K", 2.2,
        [] {
            return Halves{runs(reads(400000)), runs(reads(200000))};
        });
XBN_ROW("shell-6", "shell: a 400 K string passed to a function 2,000 times / 200 K", 2.2, [] {
    return Halves{runs(passes(400000)), runs(passes(200000))};
});
XBN_ROW("shell-7", "shell: a #define used 64 K times on one line / 32 K", 2.2, [] {
    return Halves{runs(define_uses(65536)), runs(define_uses(32768))};
});
