// The shell's interpreter in linear time: appending to a string in a loop, and defining many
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
