// The shell's evaluator with its built-ins and the routines: script text in, any output. No
// crash, no sanitizer report, no hang (a bounded number of statements and bytes), and no
// routine ever found at fault by the allocator (exit code 3).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    static FILE* const sink = std::fopen("/dev/null", "w");
    xbn::shell::Session s;
    s.out = sink;
    s.err = sink;
    s.step_limit = 10000;
    s.host.memory().limit = 256 << 10;  // so that no statement takes long on its own
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int code = xbn::shell::run_sources(s, {xbn::shell::Source{"fuzz.prg", text, 1}});
    if (code != 0 && code != 1) std::abort();
    return 0;
}
