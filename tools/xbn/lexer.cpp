// The shell's lexer: comments cut, lines joined and split into statements, and the tokens of
// each.
#include "lexer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "text/ascii.h"

namespace xbn::shell {

namespace {

// Cuts a comment off a physical line: // or && outside a string; a leading * or NOTE.
std::string strip_comment(const std::string& line) {
    // Leading blanks are skipped so that an indented star still makes the whole line a comment.
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '*') return "";
    char quote = 0;
    // While quote holds an opening mark, // and && are plain text: in x := "a//b" // c the cut
    // falls at the second pair. Each call starts with no open quote, so a quote left open on one
    // physical line does not hide a comment on the next.
    for (size_t j = i; j < line.size(); ++j) {
        const char c = line[j];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if ((c == '/' || c == '&') && j + 1 < line.size() && line[j + 1] == c) {
            return line.substr(0, j);
        }
    }
    return line;
}

// A ';' inside a line (outside strings) separates two statements on it.
void split_statements(const std::string& code, int line, std::vector<LogicalLine>& out) {
    char quote = 0;
    size_t from = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            // In x := 1; y := 2 the semicolon is at index 6, so the first part is the six
            // characters before it and from becomes 7. Blank parts are dropped, so ;; adds no
            // empty statement.
            std::string part = trim(code.substr(from, i - from));
            if (!part.empty()) out.push_back({std::move(part), line});
            from = i + 1;
        }
    }
    // A semicolon at index i sets from to i + 1, so zero means that none was found and the text
    // goes out whole.
    if (from == 0) {
        out.push_back({code, line});
        return;
    }
    std::string part = trim(code.substr(from));
    if (!part.empty()) out.push_back({std::move(part), line});
}

// A byte as an error shows it: itself in quotes when printable, else \xNN.
std::string shown_byte(char c) {
    // The unsigned copy keeps the shift and the mask within 0 to 15 for bytes above 0x7F: 0xE9
    // gives the digits at 14 and 9, shown as \xE9.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) return std::string("'") + c + "'";
    static const char digits[] = "0123456789ABCDEF";
    return std::string("\\x") + digits[b >> 4] + digits[b & 15];
}

class Lexer {
  public:
    // The text is held by reference and must outlive the lexer; line_tokens() uses it up within
    // one expression.
    Lexer(const std::string& text, Place place) : s_(text), place_(place) {}

    std::vector<Token> all() {
        std::vector<Token> out;
        for (;;) {
            Token t = next();
            // The kind is read before the token is moved into the vector. The End goes in as well,
            // because the parser's peek() falls back on the last token.
            const bool end = t.kind == Token::Kind::End;
            out.push_back(std::move(t));
            if (end) return out;
        }
    }

  private:
    const std::string& s_;
    Place place_;
    size_t i_ = 0;

    [[noreturn]] void fail(const std::string& message) { throw ParseError{place_, message}; }

    bool at_dot_word(std::string& word) {
        size_t j = i_ + 1;
        while (j < s_.size() && std::isalpha(static_cast<unsigned char>(s_[j]))) ++j;
        if (j == i_ + 1 || j >= s_.size() || s_[j] != '.') return false;
        // Any letter case is accepted. Both word and i_ are left alone unless the whole .WORD.
        // matches, so next() can still try the dot as the start of a number such as .5.
        std::string w = upper(s_.substr(i_ + 1, j - i_ - 1));
        if (w != "T" && w != "F" && w != "Y" && w != "N" && w != "AND" && w != "OR" && w != "NOT")
            return false;
        word = w;
        i_ = j + 1;
        return true;
    }

    Token next() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
        Token t;
        // Taken after the blanks, so the offset points at the token's first character, which
        // rest_text() in the parser cuts from.
        t.offset = i_;
        if (i_ >= s_.size()) return t;
        const char c = s_[i_];
        std::string word;
        if (c == '.' && at_dot_word(word)) {
            if (word == "T" || word == "Y" || word == "F" || word == "N") {
                t.kind = Token::Kind::Ident;
                // .Y. and .N. become .T. and .F. here, so the parser has two logical spellings to
                // know. They are identifiers by kind, which is why ident() has to refuse them as
                // names.
                t.text = (word == "T" || word == "Y") ? ".T." : ".F.";
            } else {
                t.kind = Token::Kind::Op;
                t.text = "." + word + ".";
            }
            return t;
        }
        if (c == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'd' || s_[i_ + 1] == 'D')) {
            size_t j = i_ + 2;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
            const std::string digits = s_.substr(i_ + 2, j - i_ - 2);
            if (digits.size() != 8) fail("a date literal is written 0dYYYYMMDD");
            const int y = std::atoi(digits.substr(0, 4).c_str());
            const int m = std::atoi(digits.substr(4, 2).c_str());
            const int d = std::atoi(digits.substr(6, 2).c_str());
            // The day number is turned back into a date and compared with what was written; a day
            // that does not exist, as in 0d20230230, cannot match a real date and is refused.
            const int32_t days = date_from_ymd(y, m, d);
            int yy, mm, dd;
            date_to_ymd(days, yy, mm, dd);
            if (y < 1 || yy != y || mm != m || dd != d) fail("no such date: 0d" + digits);
            t.kind = Token::Kind::Date;
            t.date = days;
            i_ = j;
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i_ + 1 < s_.size() &&
             std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            // For .5 the first loop takes nothing, then the point and the 5 are taken.
            size_t j = i_;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
            if (j < s_.size() && s_[j] == '.') {
                ++j;
                while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
            }
            t.kind = Token::Kind::Number;
            // The spelling is kept beside the value because the parser counts its digits and
            // decimals: 1.50 has two decimals, 1.5 has one.
            t.text = s_.substr(i_, j - i_);
            t.number = std::strtod(t.text.c_str(), nullptr);
            i_ = j;
            return t;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i_;
            while (j < s_.size() &&
                   (std::isalnum(static_cast<unsigned char>(s_[j])) || s_[j] == '_'))
                ++j;
            t.kind = Token::Kind::Ident;
            t.raw = s_.substr(i_, j - i_);
            t.text = upper(t.raw);
            i_ = j;
            return t;
        }
        if (c == '"' || c == '\'') {
            // The next mark of the same kind closes the string. There are no escapes, but the
            // other kind of quote may stand inside.
            const size_t close = s_.find(c, i_ + 1);
            if (close == std::string::npos) fail("a string is not closed");
            t.kind = Token::Kind::String;
            t.text = s_.substr(i_ + 1, close - i_ - 1);
            i_ = close + 1;
            return t;
        }
        static const char* const kOps[] = {
            ":=", "==", "!=", "<>", "<=", ">=", "+=", "-=", "*=", "/=", "%=", "^=", "++", "--",
            "->", "**", "??", "+",  "-",  "*",  "/",  "%",  "^",  "=",  "<",  ">",  "#",  "$",
            "(",  ")",  "[",  "]",  "{",  "}",  ",",  "@",  "!",  "?",  "|",  "&",  ":"};
        // Two-character operators come before their one-character beginnings, since the first
        // match wins: with : ahead of := an assignment would split in two. A new operator has to
        // keep this order.
        for (const char* op : kOps) {
            const size_t n = std::char_traits<char>::length(op);
            if (s_.compare(i_, n, op) == 0) {
                t.kind = Token::Kind::Op;
                t.text = op;
                i_ += n;
                return t;
            }
        }
        fail("unexpected character " + shown_byte(c));
    }
};

}  // namespace

std::string upper(std::string s) {
    for (char& c : s) c = ascii_upper(c);
    return s;
}

std::string trim(const std::string& s) {
    // The bound b > a stops the second loop on an all-blank string, where a has already reached
    // the end, and the result is empty.
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::vector<LogicalLine> logical_lines(const std::string& text, int first_line) {
    std::vector<LogicalLine> out;
    // One allocation for all the lines: a vector that doubles as a long source goes through
    // makes the allocator sweep its freed small blocks each time.
    out.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    std::string pending;
    int pending_line = 0;
    int line_no = first_line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The comment goes first, then the blanks, and the last character is looked at after both.
        // So x + ; // note still continues, while a semicolon inside the comment does not count.
        std::string code = trim(strip_comment(line));
        const bool continued = !code.empty() && code.back() == ';';
        if (continued) code.pop_back();
        if (pending.empty()) pending_line = line_no;
        if (!code.empty()) pending += (pending.empty() ? "" : " ") + code;
        if (!continued) {
            if (!pending.empty()) split_statements(pending, pending_line, out);
            pending.clear();
        }
        ++line_no;
        if (end == text.size()) break;
        start = end + 1;
    }
    // Reached with text when the last physical line ended in a semicolon and nothing followed; the
    // statement is still handed out.
    if (!pending.empty()) split_statements(pending, pending_line, out);
    return out;
}

std::vector<Token> line_tokens(const std::string& text, Place place) {
    return Lexer(text, place).all();
}

}  // namespace xbn::shell
