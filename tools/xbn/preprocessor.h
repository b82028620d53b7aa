// The shell's preprocessor: #define of a constant and #include of a file, line by line, and
// the names #define gave a value replaced in each line the parser reads.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ast.h"
#include "lexer.h"

namespace xbn::shell {

class Preprocessor {
  public:
    // Errors are reported at place, which the parser and the preprocessor share; the lines that
    // are code go to lines.
    Preprocessor(Program& program, const SourceText& source, Place& place,
                 std::vector<LogicalLine>& lines)
        : program_(program),
          place_(place),
          lines_(lines),
          defines_(source.defines ? source.defines : &own_defines_),
          most_bytes_(source.most_bytes),
          read_bytes_(source.text->size()) {}

    // The directives of lines (of the file name, included depth files deep) done, in order.
    void preprocess(std::vector<LogicalLine> lines, const std::string* name, int depth);

    // Replaces the names #define gave a value by the value's tokens, and the names in those
    // by theirs, in one pass over the line: each value is read into tokens once, and a name
    // met again while its own value is being expanded is a #define that refers to itself.
    void expand_defines(std::vector<Token>& tokens);

  private:
    Program& program_;
    Place& place_;
    std::vector<LogicalLine>& lines_;
    std::vector<std::pair<std::string, std::string>> own_defines_;
    std::vector<std::pair<std::string, std::string>>* defines_;
    size_t most_bytes_;  // as SourceText has it
    size_t read_bytes_;  // the source's bytes and those of every file it included so far
    // The defines by name (their place in the list), and each value read into tokens once.
    std::unordered_map<std::string, size_t> define_index_;
    std::unordered_map<size_t, std::vector<Token>> define_tokens_;

    [[noreturn]] void fail(const std::string& message) { throw ParseError{place_, message}; }
    void define(const std::string& rest);
    // The index of the defines by name, made again when the list has changed without it (the
    // defines an earlier source of the run left).
    void index_defines();
    void include(const std::string& rest, int depth);
    template <class Open>
    bool expand_one(const Token& t, size_t offset, std::vector<Open>& open,
                    std::unordered_set<std::string_view>& expanding);
};

}  // namespace xbn::shell
