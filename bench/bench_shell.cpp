// The shell's interpreter in linear time: appending to a string in a loop, and defining many
// functions, each against the same work at half the size (twice the work, at most 2.2 times
// the time).
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "shell.h"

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

void BM_ShellAppend(benchmark::State& state) {
    const std::string script =
        "x := \"\"\nFOR i := 1 TO " + std::to_string(state.range(0)) +
        "\nx := x + \"ab\"\nNEXT\nIF LEN(x) != " + std::to_string(2 * state.range(0)) +
        "\nQUIT\nENDIF";
    for (auto _ : state) run_script(script);
}
BENCHMARK(BM_ShellAppend)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_ShellDefineFunctions(benchmark::State& state) {
    std::string script;
    for (int64_t i = 0; i < state.range(0); ++i)
        script += "FUNCTION f" + std::to_string(i) + "(a)\nRETURN a + 1\n";
    script += "? f0(1)";
    for (auto _ : state) run_script(script);
}
BENCHMARK(BM_ShellDefineFunctions)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

XBN_RATIO("shell-1", "shell: 400,000 string appends against 200,000", "BM_ShellAppend/400000",
          "BM_ShellAppend/200000", 2.2);
XBN_RATIO("shell-2", "shell: 50,000 functions defined against 25,000",
          "BM_ShellDefineFunctions/50000", "BM_ShellDefineFunctions/25000", 2.2);
