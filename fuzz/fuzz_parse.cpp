// The shell's lexer and parser on any text: a program tree or a ParseError with a line of the
// text, and the same answer a second time.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ast.h"

namespace {

// The outcome of one parse: the line of the error, or 0 with the size of the tree's top level.
std::pair<int, size_t> parse(const std::string& text) {
    const std::string name = "fuzz.prg";
    xbn::shell::Program program;
    try {
        xbn::shell::parse_into(program, xbn::shell::SourceText{&name, &text, 1});
    } catch (const xbn::shell::ParseError& e) {
        if (e.place.line < 1 || e.message.empty()) std::abort();
        return {e.place.line, 0};
    }
    return {0, program.main.size() + program.functions.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto first = parse(text);
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (first.first > int(lines)) std::abort();
    if (parse(text) != first) std::abort();
    return 0;
}
