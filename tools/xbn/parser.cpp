// The shell's lexer and parser: logical lines to tokens, tokens to the program tree.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ast.h"
#include "text/ascii.h"

namespace xbn::shell {

namespace {

struct Token {
    enum class Kind { Number, String, Date, Ident, Op, End };
    Kind kind = Kind::End;
    std::string text;  // identifier upper-cased; operator text; string contents
    double number = 0;
    int32_t date = 0;
};

// A number as written carries its decimals, and places before the point: 10, or as many as
// it has digits (a whole number one more) when that is more.
Value literal_number(const Token& t) {
    const size_t point = t.text.find('.');
    if (point == std::string::npos) {
        const int digits = int(std::min<size_t>(t.text.size(), 1000));
        return Value::numeric(t.number, digits >= 10 ? digits + 1 : 10, 0);
    }
    const int whole = int(std::min<size_t>(std::max<size_t>(point, 1), 1000));
    const int decimals = int(std::min<size_t>(t.text.size() - point - 1, 1000));
    return Value::numeric(t.number, std::max(whole, 10), decimals);
}

std::string upper(std::string s) {
    for (char& c : s) c = ascii_upper(c);
    return s;
}

// One statement's worth of source: physical lines joined where a line ends with ';'.
struct LogicalLine {
    std::string text;
    int line;
};

// Cuts a comment off a physical line: // or && outside a string; a leading * or NOTE.
std::string strip_comment(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '*') return "";
    char quote = 0;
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

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::vector<LogicalLine> logical_lines(const std::string& text, int first_line) {
    std::vector<LogicalLine> out;
    std::string pending;
    int pending_line = 0;
    int line_no = first_line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string code = trim(strip_comment(line));
        const bool continued = !code.empty() && code.back() == ';';
        if (continued) code.pop_back();
        if (pending.empty()) pending_line = line_no;
        if (!code.empty()) pending += (pending.empty() ? "" : " ") + code;
        if (!continued) {
            if (!pending.empty()) out.push_back({pending, pending_line});
            pending.clear();
        }
        ++line_no;
        if (end == text.size()) break;
        start = end + 1;
    }
    if (!pending.empty()) out.push_back({pending, pending_line});
    return out;
}

class Lexer {
  public:
    Lexer(const std::string& text, Place place) : s_(text), place_(place) {}

    std::vector<Token> all() {
        std::vector<Token> out;
        for (;;) {
            Token t = next();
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
        if (i_ >= s_.size()) return t;
        const char c = s_[i_];
        std::string word;
        if (c == '.' && at_dot_word(word)) {
            if (word == "T" || word == "Y" || word == "F" || word == "N") {
                t.kind = Token::Kind::Ident;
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
            size_t j = i_;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
            if (j < s_.size() && s_[j] == '.') {
                ++j;
                while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
            }
            t.kind = Token::Kind::Number;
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
            t.text = upper(s_.substr(i_, j - i_));
            i_ = j;
            return t;
        }
        if (c == '"' || c == '\'') {
            const size_t close = s_.find(c, i_ + 1);
            if (close == std::string::npos) fail("a string is not closed");
            t.kind = Token::Kind::String;
            t.text = s_.substr(i_ + 1, close - i_ - 1);
            i_ = close + 1;
            return t;
        }
        static const char* const kOps[] = {":=", "==", "!=", "<>", "<=", ">=", "**", "??", "+", "-",
                                           "*",  "/",  "%",  "^",  "=",  "<",  ">",  "#",  "$", "(",
                                           ")",  "[",  "]",  "{",  "}",  ",",  "@",  "!",  "?"};
        for (const char* op : kOps) {
            const size_t n = std::char_traits<char>::length(op);
            if (s_.compare(i_, n, op) == 0) {
                t.kind = Token::Kind::Op;
                t.text = op;
                i_ += n;
                return t;
            }
        }
        fail(std::string("unexpected character '") + c + "'");
    }
};

// The statements a line can open or close, and the keywords that begin them.
bool is_block_word(const std::string& w) {
    return w == "ELSEIF" || w == "ELSE" || w == "ENDIF" || w == "END" || w == "ENDDO" ||
           w == "NEXT" || w == "FUNCTION" || w == "PROCEDURE" || w == "ENDFOR" || w == "CASE" ||
           w == "OTHERWISE" || w == "ENDCASE";
}

class Parser {
  public:
    Parser(Program& program, const SourceText& source) : program_(program), source_(source) {
        lines_ = logical_lines(*source.text, source.first_line);
    }

    void run() {
        Block& main = program_.main;
        while (at_ < lines_.size()) {
            load(at_);
            if (word(0) == "FUNCTION" || word(0) == "PROCEDURE" ||
                (word(0) == "STATIC" && (word(1) == "FUNCTION" || word(1) == "PROCEDURE"))) {
                parse_function();
                continue;
            }
            parse_statement_into(main);
        }
    }

  private:
    Program& program_;
    SourceText source_;
    std::vector<LogicalLine> lines_;
    size_t at_ = 0;            // the next logical line
    std::vector<Token> toks_;  // tokens of the loaded line
    size_t pos_ = 0;
    Place place_;
    int nesting_ = 0;  // the parser's own recursion: parentheses, calls, unary operators
    int blocks_ = 0;   // statements open around the one being parsed

    [[noreturn]] void fail(const std::string& message) { throw ParseError{place_, message}; }

    // Counts one level of the parser's recursion for as long as it lives.
    struct Nested {
        int& depth;
        Nested(Parser& p, int& d, int most, const char* what) : depth(d) {
            if (++depth > most) {
                --depth;
                p.fail(std::string(what) + " nested more than " + std::to_string(most) + " deep");
            }
        }
        ~Nested() { --depth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
    };

    // Takes the depth of a new node from its operands; a tree too deep is refused here.
    ExprPtr sized(ExprPtr e) {
        int below = 0;
        for (const ExprPtr& op : e->operands) below = std::max(below, op->depth);
        e->depth = below + 1;
        if (e->depth > kMaxExprDepth)
            fail("expression nested more than " + std::to_string(kMaxExprDepth) + " deep");
        return e;
    }

    void load(size_t index) {
        place_ = Place{source_.name, lines_[index].line};
        toks_ = Lexer(lines_[index].text, place_).all();
        pos_ = 0;
    }

    const Token& peek(size_t ahead = 0) const {
        const size_t i = pos_ + ahead < toks_.size() ? pos_ + ahead : toks_.size() - 1;
        return toks_[i];
    }
    std::string word(size_t ahead) const {
        const Token& t = peek(ahead);
        return t.kind == Token::Kind::Ident ? t.text : std::string();
    }
    bool is_op(const char* op, size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == Token::Kind::Op && t.text == op;
    }
    bool accept(const char* op) {
        if (!is_op(op)) return false;
        ++pos_;
        return true;
    }
    void expect(const char* op) {
        if (!accept(op)) fail(std::string("expected '") + op + "'" + near());
    }
    std::string near() const {
        const Token& t = peek();
        switch (t.kind) {
            case Token::Kind::End:
                return " at the end of the line";
            case Token::Kind::Number:
                return " before a number";
            case Token::Kind::String:
                return " before \"" + t.text + "\"";
            default:
                return " before '" + t.text + "'";
        }
    }
    void end_of_line() {
        if (peek().kind != Token::Kind::End) fail("expected the end of the statement" + near());
        ++at_;
    }
    std::string ident() {
        const Token& t = peek();
        if (t.kind != Token::Kind::Ident || t.text == ".T." || t.text == ".F.")
            fail("expected a name" + near());
        ++pos_;
        return t.text;
    }

    void parse_function() {
        auto fn = std::make_unique<Function>();
        fn->place = place_;
        if (word(0) == "STATIC") ++pos_;
        ++pos_;
        fn->name = ident();
        if (accept("(")) {
            if (!accept(")")) {
                do fn->params.push_back(ident());
                while (accept(","));
                expect(")");
            }
        }
        end_of_line();
        for (const auto& other : program_.functions)
            if (other->name == fn->name) fail("FUNCTION " + fn->name + " is defined twice");
        Function& ref = *fn;
        program_.functions.push_back(std::move(fn));
        // A function ends at its own RETURN (one not inside a block), at the next FUNCTION or
        // PROCEDURE, or at the end of the source; what follows its RETURN is main code again.
        while (at_ < lines_.size()) {
            load(at_);
            if (word(0) == "FUNCTION" || word(0) == "PROCEDURE" || word(0) == "STATIC") return;
            if (is_block_word(word(0))) fail(word(0) + " without its opening statement");
            parse_statement_into(ref.body);
            if (ref.body.back()->kind == Stmt::Kind::Return) return;
        }
        // At the prompt more lines may still come: the function waits for its RETURN.
        if (source_.more_may_follow)
            throw ParseError{ref.place, "FUNCTION " + ref.name + " has no RETURN yet", true};
    }

    // Parses statements up to a line that begins with one of the stop words; leaves it loaded.
    std::string parse_block(Block& block, std::initializer_list<const char*> stops,
                            const char* opener, Place opened) {
        while (at_ < lines_.size()) {
            load(at_);
            const std::string w = word(0);
            for (const char* stop : stops)
                if (w == stop) return w;
            if (w == "FUNCTION" || w == "PROCEDURE") break;
            if (is_block_word(w)) fail(w + " does not close " + opener);
            parse_statement_into(block);
        }
        throw ParseError{opened, std::string(opener) + " is not closed", true};
    }

    void parse_statement_into(Block& block) {
        const Nested level(*this, blocks_, kMaxBlockDepth, "statements");
        auto st = std::make_unique<Stmt>();
        st->place = place_;
        const std::string w = word(0);
        if (is_op("?") || is_op("??")) {
            st->kind = Stmt::Kind::Print;
            st->newline = is_op("?");
            ++pos_;
            if (peek().kind != Token::Kind::End) {
                do st->exprs.push_back(expression());
                while (accept(","));
            }
            end_of_line();
        } else if (w == "IF") {
            parse_if(*st);
        } else if (w == "DO" && word(1) == "CASE") {
            parse_case(*st);
        } else if ((w == "DO" && word(1) == "WHILE") || w == "WHILE") {
            st->kind = Stmt::Kind::While;
            pos_ += w == "DO" ? 2 : 1;
            st->conditions.push_back(expression());
            end_of_line();
            st->blocks.emplace_back();
            parse_block(st->blocks[0], {"ENDDO", "END"}, "DO WHILE", st->place);
            ++at_;
        } else if (w == "FOR") {
            st->kind = Stmt::Kind::For;
            ++pos_;
            st->name = ident();
            if (!accept(":=")) expect("=");
            st->exprs.push_back(expression());
            if (word(0) != "TO") fail("expected TO" + near());
            ++pos_;
            st->exprs.push_back(expression());
            if (word(0) == "STEP") {
                ++pos_;
                st->exprs.push_back(expression());
            }
            end_of_line();
            st->blocks.emplace_back();
            parse_block(st->blocks[0], {"NEXT", "ENDFOR"}, "FOR", st->place);
            ++at_;
        } else if (w == "EXIT" && peek(1).kind == Token::Kind::End) {
            st->kind = Stmt::Kind::Exit;
            ++pos_;
            end_of_line();
        } else if (w == "LOOP" && peek(1).kind == Token::Kind::End) {
            st->kind = Stmt::Kind::Loop;
            ++pos_;
            end_of_line();
        } else if (w == "RETURN") {
            st->kind = Stmt::Kind::Return;
            ++pos_;
            if (peek().kind != Token::Kind::End) st->exprs.push_back(expression());
            end_of_line();
        } else if ((w == "LOCAL" || w == "PRIVATE" || w == "STATIC") &&
                   peek(1).kind == Token::Kind::Ident) {
            st->kind = Stmt::Kind::Local;
            ++pos_;
            do {
                st->names.push_back(ident());
                st->exprs.push_back(accept(":=") ? expression() : nullptr);
            } while (accept(","));
            end_of_line();
        } else if (w == "KEYBOARD" && peek(1).kind != Token::Kind::End && !is_op(":=", 1) &&
                   !is_op("(", 1)) {
            st->kind = Stmt::Kind::Keyboard;
            ++pos_;
            st->exprs.push_back(expression());
            end_of_line();
        } else if (w == "SET" && word(1) == "DECIMALS") {
            // SET DECIMALS TO n is the call SET(3, n), as the runtime's command is.
            st->kind = Stmt::Kind::Eval;
            pos_ += 2;
            if (word(0) != "TO") fail("expected TO" + near());
            ++pos_;
            ExprPtr call = make(Expr::Kind::Call);
            call->name = "SET";
            ExprPtr which = make(Expr::Kind::Literal);
            which->value = Value::numeric(3);
            call->operands.push_back(std::move(which));
            call->operands.push_back(expression());
            call->by_ref.assign(2, false);
            st->exprs.push_back(std::move(call));
            end_of_line();
        } else if (is_block_word(w)) {
            fail(w + " without its opening statement");
        } else {
            st->kind = Stmt::Kind::Eval;
            st->exprs.push_back(expression());
            end_of_line();
        }
        block.push_back(std::move(st));
    }

    void parse_if(Stmt& st) {
        st.kind = Stmt::Kind::If;
        ++pos_;
        st.conditions.push_back(expression());
        end_of_line();
        for (;;) {
            st.blocks.emplace_back();
            const std::string w =
                parse_block(st.blocks.back(), {"ELSEIF", "ELSE", "ENDIF", "END"}, "IF", st.place);
            if (w == "ELSEIF") {
                ++pos_;
                st.conditions.push_back(expression());
                end_of_line();
            } else if (w == "ELSE") {
                if (st.blocks.size() > st.conditions.size()) fail("a second ELSE in one IF");
                ++pos_;
                end_of_line();
            } else {
                ++pos_;
                end_of_line();
                return;
            }
        }
    }

    // DO CASE as an IF: each CASE a condition, OTHERWISE the block without one.
    void parse_case(Stmt& st) {
        st.kind = Stmt::Kind::If;
        st.name = "CASE";
        pos_ += 2;
        end_of_line();
        Block before;
        std::string w =
            parse_block(before, {"CASE", "OTHERWISE", "ENDCASE", "END"}, "DO CASE", st.place);
        if (!before.empty()) {
            place_ = before.front()->place;
            fail("a statement between DO CASE and its first CASE");
        }
        for (;;) {
            if (w == "CASE") {
                if (st.blocks.size() > st.conditions.size()) fail("CASE after OTHERWISE");
                ++pos_;
                st.conditions.push_back(expression());
            } else if (w == "OTHERWISE") {
                if (st.blocks.size() > st.conditions.size()) fail("a second OTHERWISE");
                ++pos_;
            } else {
                ++pos_;
                end_of_line();
                return;
            }
            end_of_line();
            st.blocks.emplace_back();
            w = parse_block(st.blocks.back(), {"CASE", "OTHERWISE", "ENDCASE", "END"}, "DO CASE",
                            st.place);
        }
    }

    ExprPtr make(Expr::Kind kind) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->place = place_;
        return e;
    }

    ExprPtr expression() {
        const Nested level(*this, nesting_, kMaxExprDepth, "expression");
        ExprPtr lhs = or_expr();
        if (is_op(":=")) {
            if (lhs->kind != Expr::Kind::Variable && lhs->kind != Expr::Kind::Index)
                fail("only a variable or an array element can be assigned");
            ++pos_;
            ExprPtr e = make(Expr::Kind::Assign);
            e->operands.push_back(std::move(lhs));
            e->operands.push_back(expression());
            return sized(std::move(e));
        }
        return lhs;
    }

    static Op op_of(const std::string& text) {
        static const struct {
            const char* text;
            Op op;
        } kTable[] = {{"+", Op::Add},      {"-", Op::Sub}, {"*", Op::Mul},      {"/", Op::Div},
                      {"%", Op::Mod},      {"^", Op::Pow}, {"$", Op::Contains}, {"=", Op::Eq},
                      {"==", Op::ExactEq}, {"!=", Op::Ne}, {"<", Op::Lt},       {"<=", Op::Le},
                      {">", Op::Gt},       {">=", Op::Ge}, {".AND.", Op::And},  {".OR.", Op::Or}};
        for (const auto& entry : kTable)
            if (text == entry.text) return entry.op;
        return Op::None;
    }

    ExprPtr binary(const std::string& op, ExprPtr a, ExprPtr b) {
        ExprPtr e = make(Expr::Kind::Binary);
        e->name = op;
        e->op = op_of(op);
        e->operands.push_back(std::move(a));
        e->operands.push_back(std::move(b));
        return sized(std::move(e));
    }

    ExprPtr or_expr() {
        ExprPtr e = and_expr();
        while (accept(".OR.")) e = binary(".OR.", std::move(e), and_expr());
        return e;
    }
    ExprPtr and_expr() {
        ExprPtr e = not_expr();
        while (accept(".AND.")) e = binary(".AND.", std::move(e), not_expr());
        return e;
    }
    ExprPtr not_expr() {
        if (accept(".NOT.") || accept("!")) {
            const Nested level(*this, nesting_, kMaxExprDepth, "expression");
            ExprPtr e = make(Expr::Kind::Unary);
            e->name = ".NOT.";
            e->op = Op::Not;
            e->operands.push_back(not_expr());
            return sized(std::move(e));
        }
        return relation();
    }
    ExprPtr relation() {
        ExprPtr e = additive();
        for (;;) {
            const char* ops[] = {"==", "!=", "<>", "<=", ">=", "=", "<", ">", "#", "$"};
            const char* found = nullptr;
            for (const char* op : ops)
                if (is_op(op)) found = op;
            if (!found) return e;
            ++pos_;
            std::string op = found;
            if (op == "<>" || op == "#") op = "!=";
            e = binary(op, std::move(e), additive());
        }
    }
    ExprPtr additive() {
        ExprPtr e = multiplicative();
        while (is_op("+") || is_op("-")) {
            const std::string op = peek().text;
            ++pos_;
            e = binary(op, std::move(e), multiplicative());
        }
        return e;
    }
    ExprPtr multiplicative() {
        ExprPtr e = power();
        while (is_op("*") || is_op("/") || is_op("%")) {
            const std::string op = peek().text;
            ++pos_;
            e = binary(op, std::move(e), power());
        }
        return e;
    }
    ExprPtr power() {
        ExprPtr e = unary();
        while (is_op("**") || is_op("^")) {
            ++pos_;
            e = binary("^", std::move(e), unary());
        }
        return e;
    }
    ExprPtr unary() {
        if (is_op("-") || is_op("+")) {
            const Nested level(*this, nesting_, kMaxExprDepth, "expression");
            const std::string op = peek().text;
            ++pos_;
            ExprPtr e = make(Expr::Kind::Unary);
            e->name = op;
            e->op = op == "-" ? Op::Neg : Op::Plus;
            e->operands.push_back(unary());
            return sized(std::move(e));
        }
        return postfix();
    }
    ExprPtr postfix() {
        ExprPtr e = primary();
        while (accept("[")) {
            do {
                ExprPtr idx = make(Expr::Kind::Index);
                idx->operands.push_back(std::move(e));
                idx->operands.push_back(expression());
                e = sized(std::move(idx));
            } while (accept(","));
            expect("]");
        }
        return e;
    }
    ExprPtr primary() {
        const Token t = peek();
        switch (t.kind) {
            case Token::Kind::Number: {
                ++pos_;
                ExprPtr e = make(Expr::Kind::Literal);
                e->value = literal_number(t);
                return e;
            }
            case Token::Kind::String: {
                ++pos_;
                ExprPtr e = make(Expr::Kind::Literal);
                e->value = Value::character(t.text);
                return e;
            }
            case Token::Kind::Date: {
                ++pos_;
                ExprPtr e = make(Expr::Kind::Literal);
                e->value = Value::day(t.date);
                return e;
            }
            case Token::Kind::Ident: {
                ++pos_;
                if (t.text == ".T." || t.text == ".F.") {
                    ExprPtr e = make(Expr::Kind::Literal);
                    e->value = Value::boolean(t.text == ".T.");
                    return e;
                }
                if (t.text == "NIL" && !is_op("(")) return make(Expr::Kind::Literal);
                if (accept("(")) return call(t.text);
                ExprPtr e = make(Expr::Kind::Variable);
                e->name = t.text;
                return e;
            }
            case Token::Kind::Op:
                if (accept("(")) {
                    ExprPtr e = expression();
                    expect(")");
                    return e;
                }
                if (accept("{")) {
                    ExprPtr e = make(Expr::Kind::ArrayLit);
                    if (!accept("}")) {
                        do e->operands.push_back(expression());
                        while (accept(","));
                        expect("}");
                    }
                    return sized(std::move(e));
                }
                break;
            case Token::Kind::End:
                break;
        }
        fail("expected a value" + near());
    }
    ExprPtr call(const std::string& name) {
        ExprPtr e = make(Expr::Kind::Call);
        e->name = name;
        if (accept(")")) return e;
        for (;;) {
            if (is_op(",") || is_op(")")) {
                e->operands.push_back(make(Expr::Kind::Literal));  // an empty place is NIL
                e->by_ref.push_back(false);
            } else if (accept("@")) {
                ExprPtr v = make(Expr::Kind::Variable);
                v->name = ident();
                e->operands.push_back(std::move(v));
                e->by_ref.push_back(true);
            } else {
                e->operands.push_back(expression());
                e->by_ref.push_back(false);
            }
            if (accept(")")) return sized(std::move(e));
            expect(",");
        }
    }
};

}  // namespace

void parse_into(Program& program, const SourceText& source) {
    Parser(program, source).run();
}

}  // namespace xbn::shell
