// The shell's lexer: a script's text into logical lines, a logical line into tokens.
#pragma once

#include <string>
#include <vector>

#include "ast.h"

namespace xbn::shell {

struct Token {
    enum class Kind { Number, String, Date, Ident, Op, End };
    Kind kind = Kind::End;
    std::string text;  // identifier upper-cased; operator text; string contents
    double number = 0;
    int32_t date = 0;
    size_t offset = 0;  // where it begins in the line, for statements that take raw text
    std::string raw;    // an identifier as written, for #define's case-sensitive names
};

// One statement's worth of source: physical lines joined where a line ends with ';'.
struct LogicalLine {
    std::string text;
    int line;
    const std::string* source = nullptr;  // an #include'd file's name; null for the source's
};

std::vector<LogicalLine> logical_lines(const std::string& text, int first_line);

// The tokens of one logical line, the last of them an End; an unexpected byte is a ParseError
// at place.
std::vector<Token> line_tokens(const std::string& text, Place place);

std::string upper(std::string s);
std::string trim(const std::string& s);

}  // namespace xbn::shell
