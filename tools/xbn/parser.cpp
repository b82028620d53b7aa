// The shell's parser: the tokens of each logical line to the program tree.
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "ast.h"
#include "lexer.h"
#include "preprocessor.h"

namespace xbn::shell {

namespace {

// Digits that make a whole number within 64 bits make it exact, as the runtime keeps it.
void set_exact(Value& v, const std::string& digits) {
    // strtoll reports overflow through errno and does not clear it on success, so an old value has
    // to be wiped first. 9223372036854775807 becomes exact; one more gives ERANGE and the value
    // stays as Value::numeric made it.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(digits.c_str(), &end, 10);
    if (errno == 0 && end && *end == '\0' && !digits.empty()) {
        v.exact = true;
        v.whole = n;
    }
}

// A number as written carries its decimals, and places before the point: 10, or as many as
// it has digits (a whole number one more) when that is more.
Value literal_number(const Token& t) {
    const size_t point = t.text.find('.');
    // Without a point, 123 gets a width of 10 and the ten digits of 1234567890 get 11. The cap of
    // 1000 keeps the conversion to int in range for very long literals.
    if (point == std::string::npos) {
        const int digits = int(std::min<size_t>(t.text.size(), 1000));
        Value v = Value::numeric(t.number, digits >= 10 ? digits + 1 : 10, 0);
        set_exact(v, t.text);
        return v;
    }
    // For 123.45 the point is at 3, so there are 6 - 3 - 1 = 2 decimals and the width is 10. In .5
    // the point is at 0 and counts as one place. A literal with a point is not made exact, even
    // when its decimals are zeros.
    const int whole = int(std::min<size_t>(std::max<size_t>(point, 1), 1000));
    const int decimals = int(std::min<size_t>(t.text.size() - point - 1, 1000));
    return Value::numeric(t.number, std::max(whole, 10), decimals);
}

// The statements a line can open or close, and the keywords that begin them.
bool is_block_word(const std::string& w) {
    // The callers test the first word alone, without command_word(), so these words stay reserved
    // at the start of a statement even when := follows.
    return w == "ELSEIF" || w == "ELSE" || w == "ENDIF" || w == "END" || w == "ENDDO" ||
           w == "NEXT" || w == "FUNCTION" || w == "PROCEDURE" || w == "ENDFOR" || w == "CASE" ||
           w == "OTHERWISE" || w == "ENDCASE";
}

// Commands of the language that the shell does not run, each with what to use instead where
// the shell has it. A line that begins with one of them stops the script with its name.
struct Unsupported {
    const char* word;
    // Null where there is nothing to suggest; not_supported() then gives the name without a second
    // half.
    const char* hint;
};
constexpr Unsupported kUnsupported[] = {
    {"ACCEPT", "there is no console input; use INKEY()"},
    {"ANNOUNCE", nullptr},
    {"APPEND", "the shell has no tables"},
    {"AVERAGE", "the shell has no tables"},
    {"BEGIN", "there is no error recovery; the first error stops the script"},
    {"BREAK", "there is no error recovery; the first error stops the script"},
    {"CLOSE", "the shell has no tables or files"},
    {"COMMIT", "the shell has no tables"},
    {"CONTINUE", "the shell has no tables"},
    {"COPY", "the shell has no tables or files"},
    {"COUNT", "the shell has no tables"},
    {"CREATE", "the shell has no tables"},
    {"DECLARE", "use LOCAL name := ARRAY(n)"},
    {"DELETE", "the shell has no tables or files"},
    {"DIR", nullptr},
    {"DISPLAY", "use ? or DISPOUT()"},
    {"EJECT", "there is no printer"},
    {"ENDSEQUENCE", "there is no error recovery; the first error stops the script"},
    {"ERASE", "the shell has no files"},
    {"EXTERNAL", nullptr},
    {"FIELD", "the shell has no tables"},
    {"FIND", "the shell has no tables"},
    {"GO", "the shell has no tables"},
    {"GOTO", "the shell has no tables"},
    {"INDEX", "the shell has no tables"},
    {"INIT", "put the code at the top of the script"},
    {"INPUT", "there is no console input; use INKEY()"},
    {"JOIN", "the shell has no tables"},
    {"LABEL", "there is no printer"},
    {"LIST", "use ? to print values"},
    {"LOCATE", "the shell has no tables"},
    {"MENU", "use INKEY() and DISPOUT()"},
    {"PACK", "the shell has no tables"},
    {"PARAMETERS", "name the parameters in the FUNCTION line"},
    {"READ", "there are no GETs; use INKEY()"},
    {"RECALL", "the shell has no tables"},
    {"RECOVER", "there is no error recovery; the first error stops the script"},
    {"REINDEX", "the shell has no tables"},
    {"RELEASE", nullptr},
    {"RENAME", "the shell has no files"},
    {"REPLACE", "the shell has no tables"},
    {"REPORT", "there is no printer"},
    {"REQUEST", nullptr},
    {"RESTORE", "use RESTSCREEN() for the screen"},
    {"RUN", "the shell runs no programs"},
    {"SAVE", "use SAVESCREEN() for the screen"},
    {"SEEK", "the shell has no tables"},
    {"SELECT", "the shell has no tables"},
    {"SKIP", "the shell has no tables"},
    {"SORT", "the shell has no tables; use ASORT() for an array"},
    {"STORE", "use name := value"},
    {"SUM", "the shell has no tables"},
    {"TEXT", "use ? for each line"},
    {"TOTAL", "the shell has no tables"},
    {"TYPE", "the shell has no files"},
    {"UNLOCK", "the shell has no tables"},
    {"UPDATE", "the shell has no tables"},
    {"USE", "the shell has no tables"},
    {"ZAP", "the shell has no tables"},
};

const Unsupported* unsupported_word(const std::string& w) {
    // The pointer returned leads into the static table, so it stays good after the call. Words
    // arrive upper-cased from the lexer and the table is spelled to match.
    for (const Unsupported& u : kUnsupported)
        if (w == u.word) return &u;
    return nullptr;
}

// The SET commands the shell runs; any other SET is named in an error.
constexpr const char* kSetHint =
    "the shell has SET DECIMALS TO n, SET DATE [TO] style, SET DATE FORMAT [TO] text, SET "
    "CENTURY ON|OFF, SET EPOCH TO year, SET COLOR TO spec and SET CURSOR ON|OFF";

// The styles of SET DATE and the formats they stand for, with two-digit years.
constexpr std::pair<const char*, const char*> kDateStyles[] = {
    {"AMERICAN", "mm/dd/yy"}, {"ANSI", "yy.mm.dd"},   {"BRITISH", "dd/mm/yy"},
    {"FRENCH", "dd/mm/yy"},   {"GERMAN", "dd.mm.yy"}, {"ITALIAN", "dd-mm-yy"},
    {"JAPANESE", "yy/mm/dd"}, {"USA", "mm-dd-yy"},
};

class Parser {
  public:
    // lines_ and place_ are declared before preprocessor_, so they exist by the time they are
    // passed to it. Nothing else in the class fills lines_, so preprocessing has to be complete
    // before run() reads the first line.
    Parser(Program& program, const SourceText& source)
        : program_(program), source_(source), preprocessor_(program_, source_, place_, lines_) {
        preprocessor_.preprocess(logical_lines(*source.text, source.first_line), source.name, 0);
    }

    void run() {
        Block& main = program_.main;
        // The loop does not advance at_ itself. Each parser it calls must step past the lines it
        // used, through end_of_line() or its own ++at_; a branch that forgot would parse the same
        // line again without end.
        while (at_ < lines_.size()) {
            load(at_);
            if (word(0) == "FUNCTION" || word(0) == "PROCEDURE" ||
                (word(0) == "STATIC" && (word(1) == "FUNCTION" || word(1) == "PROCEDURE"))) {
                // A file whose code begins with a function is a program as the runtime reads
                // it: every line belongs to the function above it.
                if (source_.whole_file && !program_.has_main_code) runtime_form_ = true;
                parse_function();
                continue;
            }
            // One source statement can add several tree statements or none: CLS adds two, MEMVAR
            // none. So everything from the old size on is looked at. LOCAL and STATIC do not count
            // as main code, which lets a file open with declarations and still be read in the
            // runtime's form.
            const size_t before = main.size();
            parse_statement_into(main);
            for (size_t i = before; i < main.size(); ++i)
                if (main[i]->kind != Stmt::Kind::Static && main[i]->kind != Stmt::Kind::Local)
                    program_.has_main_code = true;
        }
    }

  private:
    Program& program_;
    SourceText source_;
    std::vector<LogicalLine> lines_;
    size_t at_ = 0;            // the next logical line
    std::vector<Token> toks_;  // tokens of the loaded line
    // Points into lines_, at the text the token offsets refer to; rest_text() cuts raw text from
    // it.
    const std::string* line_text_ = nullptr;
    // The current token in toks_, set back to 0 by load(). Parsers save and restore it to read the
    // same tokens twice.
    size_t pos_ = 0;
    Place place_;
    Preprocessor preprocessor_;
    int nesting_ = 0;            // the parser's own recursion: parentheses, calls, unary operators
    int blocks_ = 0;             // statements open around the one being parsed
    int loops_ = 0;              // DO WHILE and FOR open around it, for EXIT and LOOP
    bool runtime_form_ = false;  // functions run to the next FUNCTION or PROCEDURE
    // The names the function being parsed declares (parameters, LOCAL, STATIC, PRIVATE),
    // none of which it may declare twice; null outside functions.
    std::vector<std::string>* declared_ = nullptr;
    // Where the parse began on the stack and how far below it the parser may go.
    uintptr_t stack_top_ = source_.stack_top
                               ? source_.stack_top
                               : reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    size_t stack_budget_ = source_.stack_budget ? source_.stack_budget : stack_budget(0);

    // Counts one loop open around the statements parsed while it lives.
    struct InLoop {
        int& loops;
        // The reference is bound to the counter itself after the increment. The destructor also
        // runs when a ParseError passes through, so the count stays balanced, and copying is
        // barred because a copy would count down twice.
        explicit InLoop(int& l) : loops(++l) {}
        ~InLoop() { --loops; }
        InLoop(const InLoop&) = delete;
        InLoop& operator=(const InLoop&) = delete;
    };

    // The error carries the place of the line loaded last. Code that must blame an earlier line,
    // such as an opener that is not closed, throws its own ParseError or sets place_ first.
    [[noreturn]] void fail(const std::string& message) { throw ParseError{place_, message}; }

    // Counts one level of the parser's recursion for as long as it lives.
    struct Nested {
        int& depth;
        Nested(Parser& p, int& d, int most, const char* what) : depth(d) {
            // A constructor that throws gets no destructor call, so the count is taken back by
            // hand before fail(). Expressions and statements use separate counters, each passed in
            // by reference.
            if (++depth > most) {
                --depth;
                p.fail(std::string(what) + " nested more than " + std::to_string(most) + " deep");
            }
            // A small stack ends the recursion before the count does, as it ends the run's.
            const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
            // The stack is taken to grow downwards, so depth is the top minus the present frame.
            // The first comparison keeps the unsigned subtraction from wrapping when the present
            // frame lies above the recorded top.
            if (p.stack_top_ > here && p.stack_top_ - here > p.stack_budget_) {
                --depth;
                p.fail(std::string(what) + " nested too deep for the stack");
            }
        }
        ~Nested() { --depth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
    };

    // Takes the depth of a new node from its operands; a tree too deep is refused here.
    ExprPtr sized(ExprPtr e) {
        // A long chain such as 1 + 1 + 1 is built by a loop, so Nested does not see it grow, yet
        // each operator puts the tree so far one level deeper. This check is what bounds it. Call
        // it after the operands are in place, and none of them may be null.
        int below = 0;
        for (const ExprPtr& op : e->operands) below = std::max(below, op->depth);
        e->depth = below + 1;
        if (e->depth > kMaxExprDepth)
            fail("expression nested more than " + std::to_string(kMaxExprDepth) + " deep");
        return e;
    }

    void load(size_t index) {
        // The place is set before the tokens are made, so that an error from the lexer names this
        // line. at_ is not changed, and loading the same line again starts it afresh from its
        // first token.
        const LogicalLine& l = lines_[index];
        place_ = Place{l.source ? l.source : source_.name, l.line};
        line_text_ = &l.text;
        toks_ = line_tokens(l.text, place_);
        preprocessor_.expand_defines(toks_);
        pos_ = 0;
    }

    const Token& peek(size_t ahead = 0) const {
        // Looking past the end gives the last token, which is the End that line_tokens() puts
        // there. Callers can therefore ask for a word or two ahead without checking the length.
        const size_t i = pos_ + ahead < toks_.size() ? pos_ + ahead : toks_.size() - 1;
        return toks_[i];
    }
    std::string word(size_t ahead) const {
        // Anything but an identifier gives an empty string, so a quoted "IF" is not taken for the
        // keyword. Identifier text is upper-cased, and the keywords it is compared with must be
        // too.
        const Token& t = peek(ahead);
        return t.kind == Token::Kind::Ident ? t.text : std::string();
    }
    bool is_op(const char* op, size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == Token::Kind::Op && t.text == op;
    }
    bool at_end(size_t ahead = 0) const { return peek(ahead).kind == Token::Kind::End; }
    bool accept(const char* op) {
        // The position moves only on a match, so a chain of accept() calls can try one operator
        // after another.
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
                return " before a string";
            default:
                return " before '" + t.text + "'";
        }
    }
    void end_of_line() {
        // Only at_ moves on; the tokens of the finished line stay loaded until the next load().
        // parse_at() relies on that to read its row and column again.
        if (peek().kind != Token::Kind::End) fail("expected the end of the statement" + near());
        ++at_;
    }
    std::string ident() {
        const Token& t = peek();
        // The lexer makes .T. and .F. identifiers, so without this test they could be declared or
        // used as loop variables.
        if (t.kind != Token::Kind::Ident || t.text == ".T." || t.text == ".F.")
            fail("expected a name" + near());
        ++pos_;
        return t.text;
    }
    // The rest of the line as written, from the current token on.
    std::string rest_text() const {
        if (at_end()) return "";
        // The text comes from the line and not from the tokens, so case and spacing survive: for
        // SET COLOR TO w+/b, n/w it gives w+/b, n/w. The position is not moved, so callers step
        // at_ themselves where end_of_line() would object.
        return trim(line_text_->substr(std::min(peek().offset, line_text_->size())));
    }
    [[noreturn]] void not_supported(const std::string& what, const char* hint) {
        fail(what + " is not supported" + (hint ? std::string("; ") + hint : std::string()));
    }

    void parse_function() {
        auto fn = std::make_unique<Function>();
        fn->place = place_;
        fn->program = &program_;
        if (word(0) == "STATIC") ++pos_;
        ++pos_;
        fn->name = ident();
        // The parentheses may be left out altogether when there are no parameters.
        if (accept("(")) {
            if (!accept(")")) {
                do fn->params.push_back(parameter(fn->params));
                while (accept(","));
                expect(")");
            }
        }
        end_of_line();
        // The vector holds pointers, so this reference stays good when the vector grows. The body
        // is parsed into a function that the program already owns.
        Function& ref = *fn;
        program_.functions.push_back(std::move(fn));
        // A copy, because declarations add their names to it while the function's parameter list
        // must stay as written. Starting with the parameters makes LOCAL a an error in a function
        // that takes a.
        std::vector<std::string> declared = ref.params;
        struct Declaring {
            std::vector<std::string>*& at;
            // declared_ points at a local vector, so it has to be cleared on every way out, a
            // thrown ParseError included.
            ~Declaring() { at = nullptr; }
        } declaring{declared_ = &declared};
        // A function ends at the next FUNCTION or PROCEDURE, or at the end of the source; in
        // the shell's own form (statements outside functions first, or at the prompt and in
        // -e) also at its own RETURN (one not inside a block), after which main code follows.
        while (at_ < lines_.size()) {
            load(at_);
            if (word(0) == "FUNCTION" || word(0) == "PROCEDURE" ||
                (word(0) == "STATIC" && (word(1) == "FUNCTION" || word(1) == "PROCEDURE")))
                return;
            if (is_block_word(word(0))) fail(word(0) + " without its opening statement");
            parse_statement_into(ref.body);
            // The test looks at the last statement of the function's own body, so a RETURN inside
            // an IF, which sits in the block of that IF, does not end the function.
            if (!runtime_form_ && !ref.body.empty() && ref.body.back()->kind == Stmt::Kind::Return)
                return;
        }
        // At the prompt more lines may still come: the function waits for its RETURN.
        if (source_.more_may_follow)
            throw ParseError{ref.place, "FUNCTION " + ref.name + " has no RETURN yet", true};
    }

    // A parameter's name, which no other parameter of the list may have.
    std::string parameter(const std::vector<std::string>& before) {
        // ident() gives upper-cased names, so a and A are the same parameter. Code blocks and
        // declarations use this check too, each with a list of its own.
        std::string name = ident();
        if (std::find(before.begin(), before.end(), name) != before.end())
            fail("Duplicate variable declaration '" + name + "'");
        return name;
    }

    // Parses statements up to a line that begins with one of the stop words; leaves it loaded.
    std::string parse_block(Block& block, std::initializer_list<const char*> stops,
                            const char* opener, Place opened) {
        while (at_ < lines_.size()) {
            // On return the closing line is loaded but at_ still points to it: the caller reads
            // what it needs from that line and then steps over it. Stop words are tried before the
            // general block words, which turn a wrong closer into an error that names the opener.
            load(at_);
            const std::string w = word(0);
            for (const char* stop : stops)
                if (w == stop) return w;
            if (w == "FUNCTION" || w == "PROCEDURE") break;
            if (is_block_word(w)) fail(w + " does not close " + opener);
            parse_statement_into(block);
        }
        // Reached at the end of the lines or at a FUNCTION or PROCEDURE. The error is placed at
        // the opening line, and its last field is set as it is for a function that still waits for
        // its RETURN.
        throw ParseError{opened, std::string(opener) + " is not closed", true};
    }

    // A call of a built-in made from a command: name(args...).
    ExprPtr command_call(const char* name, std::vector<ExprPtr> args) {
        ExprPtr call = make(Expr::Kind::Call);
        call->name = name;
        for (ExprPtr& a : args) call->operands.push_back(std::move(a));
        // by_ref runs parallel to operands, one flag for each argument. A command passes values,
        // so all are false.
        call->by_ref.assign(call->operands.size(), false);
        return sized(std::move(call));
    }
    ExprPtr literal(Value v) {
        ExprPtr e = make(Expr::Kind::Literal);
        e->value = std::move(v);
        return e;
    }
    template <typename... E>
    static std::vector<ExprPtr> list(E&&... e) {
        // The nodes have a single owner and cannot be moved out of a braced initializer list, so
        // the vector is filled one by one, in the order given.
        std::vector<ExprPtr> out;
        (out.push_back(std::forward<E>(e)), ...);
        return out;
    }
    void eval_statement(Block& block, ExprPtr e) {
        // The statement goes straight into the block. Callers that use this return without pushing
        // the statement that parse_statement_into() prepared.
        auto st = std::make_unique<Stmt>();
        st->kind = Stmt::Kind::Eval;
        st->place = place_;
        st->exprs.push_back(std::move(e));
        block.push_back(std::move(st));
    }

    // A word that opens a statement only when what follows cannot continue an expression.
    bool command_word() const {
        // Looks at the token after the first word, so pos_ must still be on that word. SET CURSOR
        // ON is a command, while set := 5 and set(3, 2) go on to be parsed as expressions.
        return !(is_op(":=", 1) || is_op("=", 1) || is_op("(", 1) || is_op("[", 1) ||
                 is_op("+=", 1) || is_op("-=", 1) || is_op("*=", 1) || is_op("/=", 1) ||
                 is_op("%=", 1) || is_op("^=", 1) || is_op("++", 1) || is_op("--", 1) ||
                 is_op("==", 1) || is_op(":", 1));
    }

    void parse_set(Block& block) {
        const std::string what = word(1);
        // Now on the setting's name; each branch below steps over it. The branches finish the line
        // before they add a statement, so trailing text is an error that leaves the block without
        // it.
        pos_ += 1;
        if (what == "DECIMALS") {
            // SET DECIMALS TO n is the call SET(3, n), as the runtime's command is.
            ++pos_;
            if (word(0) != "TO") fail("expected TO" + near());
            ++pos_;
            ExprPtr n = expression();
            end_of_line();
            eval_statement(block,
                           command_call("SET", list(literal(Value::numeric(3)), std::move(n))));
            return;
        }
        if (what == "DATE") {
            // SET DATE FORMAT [TO] text is SET(4, text); SET DATE [TO] style is
            // __SETDATESTYLE(format), which keeps the century as SET CENTURY left it.
            ++pos_;
            ExprPtr call;
            if (word(0) == "FORMAT") {
                ++pos_;
                if (word(0) == "TO") ++pos_;
                call = command_call("SET", list(literal(Value::numeric(4)), expression()));
            } else {
                if (word(0) == "TO") ++pos_;
                // Anything but a name gives an empty style, which matches no entry and leaves call
                // null. The position moves on only after that check, so that the error can show
                // the word that was refused.
                const std::string style = word(0);
                for (const auto& [name, f] : kDateStyles)
                    if (style == name)
                        call = command_call("__SETDATESTYLE", list(literal(Value::character(f))));
                if (!call)
                    fail(
                        "SET DATE takes AMERICAN, ANSI, BRITISH, FRENCH, GERMAN, ITALIAN, "
                        "JAPANESE or USA" +
                        near());
                ++pos_;
            }
            end_of_line();
            eval_statement(block, std::move(call));
            return;
        }
        if (what == "CENTURY") {
            ++pos_;
            ExprPtr on;
            // ON and OFF are tried before a parenthesis. A bare variable is refused, so a computed
            // setting has to be written in parentheses.
            if (word(0) == "ON" || word(0) == "OFF") {
                on = literal(Value::boolean(word(0) == "ON"));
                ++pos_;
            } else if (is_op("(")) {
                on = expression();
            } else {
                fail("SET CENTURY takes ON or OFF" + near());
            }
            end_of_line();
            eval_statement(block, command_call("__SETCENTURY", list(std::move(on))));
            return;
        }
        if (what == "EPOCH") {
            ++pos_;
            if (word(0) != "TO") fail("expected TO after SET EPOCH" + near());
            ++pos_;
            ExprPtr year = expression();
            end_of_line();
            // SET EPOCH TO 1950 becomes the call SET(5, 1950).
            eval_statement(block,
                           command_call("SET", list(literal(Value::numeric(5)), std::move(year))));
            return;
        }
        if (what == "COLOR" || what == "COLOUR") {
            // SET COLOR TO colours: the colours as written, or (expr); nothing is the default.
            ++pos_;
            if (word(0) != "TO") fail("expected TO after SET " + what + near());
            ++pos_;
            ExprPtr spec;
            if (is_op("(")) {
                spec = expression();
                end_of_line();
            } else {
                // The raw text is not consumed as tokens, so end_of_line() would fail here and at_
                // is stepped directly. Parsed as an expression, W/N would be a division of two
                // variables.
                spec = literal(Value::character(rest_text()));
                ++at_;
            }
            eval_statement(block, command_call("SETCOLOR", list(std::move(spec))));
            return;
        }
        if (what == "CURSOR") {
            ++pos_;
            ExprPtr on;
            if (word(0) == "ON" || word(0) == "OFF") {
                on = literal(Value::numeric(word(0) == "ON" ? 1 : 0));
                ++pos_;
            } else if (is_op("(")) {
                // SET CURSOR (lOn): a logical, as the runtime's command takes it.
                ExprPtr flag = expression();
                // The node has the shape finish_call() gives an IIF: condition, value when true,
                // value when false. SET CURSOR (x) thus passes 1 or 0, as ON and OFF do.
                ExprPtr e = make(Expr::Kind::Iif);
                e->operands.push_back(std::move(flag));
                e->operands.push_back(literal(Value::numeric(1)));
                e->operands.push_back(literal(Value::numeric(0)));
                on = sized(std::move(e));
            } else {
                fail("SET CURSOR takes ON or OFF" + near());
            }
            end_of_line();
            eval_statement(block, command_call("SETCURSOR", list(std::move(on))));
            return;
        }
        not_supported("SET " + (what.empty() ? std::string("without a setting") : what), kSetHint);
    }

    // @ r, c SAY expr [COLOR spec] is DEVPOS(r, c) and DEVOUT(expr [, spec]); @ r, c CLEAR
    // [TO r2, c2] is SCROLL(r, c [, r2, c2]) and DEVPOS(r, c), as the runtime's commands are.
    void parse_at(Block& block) {
        ++pos_;
        // Remembers where the row begins, so that CLEAR can come back and parse the coordinates a
        // second time.
        const size_t at = pos_;
        ExprPtr row = expression();
        expect(",");
        ExprPtr col = expression();
        const size_t after = pos_;
        const std::string w = word(0);
        if (w == "SAY") {
            ++pos_;
            ExprPtr value = expression();
            std::vector<ExprPtr> args = list(std::move(value));
            if (word(0) == "COLOR" || word(0) == "COLOUR") {
                ++pos_;
                // A parenthesis or a quoted string makes the colour an expression; anything else
                // is taken as written, so COLOR W/N needs no quotes.
                if (is_op("(") || peek().kind == Token::Kind::String) {
                    args.push_back(expression());
                    end_of_line();
                } else {
                    args.push_back(literal(Value::character(rest_text())));
                    ++at_;
                }
            } else if (word(0) == "PICTURE") {
                not_supported("@ ... SAY ... PICTURE", "use TRANSFORM(value, picture)");
            } else if (word(0) == "GET") {
                not_supported("@ ... SAY ... GET", "there are no GETs; use INKEY()");
            } else {
                end_of_line();
            }
            // The position has to be set before the output, so the two statements go in this
            // order.
            eval_statement(block, command_call("DEVPOS", list(std::move(row), std::move(col))));
            eval_statement(block, command_call("DEVOUT", std::move(args)));
            return;
        }
        if (w == "CLEAR") {
            ++pos_;
            // SCROLL gets two arguments, or four when TO gives the other corner.
            std::vector<ExprPtr> args = list(std::move(row), std::move(col));
            if (word(0) == "TO") {
                ++pos_;
                args.push_back(expression());
                expect(",");
                args.push_back(expression());
            }
            end_of_line();
            eval_statement(block, command_call("SCROLL", std::move(args)));
            // The row and column again, a tree of their own, for the cursor.
            const size_t next = at_;
            // The first row and column trees now belong to the SCROLL call and each node has one
            // owner, so the tokens, still loaded, are parsed again. Afterwards pos_ and at_ are
            // put back as they were.
            pos_ = at;
            ExprPtr row2 = expression();
            expect(",");
            ExprPtr col2 = expression();
            pos_ = after;
            at_ = next;
            eval_statement(block, command_call("DEVPOS", list(std::move(row2), std::move(col2))));
            return;
        }
        if (w == "GET") not_supported("@ ... GET", "there are no GETs; use INKEY()");
        if (w == "BOX" || w == "TO") not_supported("@ ... " + w, "use DISPOUT() for each row");
        if (w == "PROMPT") not_supported("@ ... PROMPT", "use INKEY() and DISPOUT()");
        if (w.empty()) fail("expected SAY or CLEAR after @ row, column" + near());
        not_supported("@ ... " + w, "the shell has @ ... SAY and @ ... CLEAR");
    }

    void parse_declaration(Stmt& st, Stmt::Kind kind) {
        st.kind = kind;
        ++pos_;
        do {
            // Inside a function, LOCAL, STATIC and PRIVATE names are checked against those
            // declared so far. PUBLIC, and declarations outside functions, may repeat a name.
            st.names.push_back(kind == Stmt::Kind::Public || !declared_ ? ident()
                                                                        : parameter(*declared_));
            if (declared_ && kind != Stmt::Kind::Public) declared_->push_back(st.names.back());
            if (is_op("[")) fail(st.names.back() + "[...] is not supported; use ARRAY(n)");
            if (word(0) == "AS") fail("AS in a declaration is not supported");
            // exprs stays parallel to names, with null where there is no initial value: LOCAL a, b
            // := 2 gives the names A and B and the values null and 2.
            st.exprs.push_back(accept(":=") ? expression() : nullptr);
        } while (accept(","));
        end_of_line();
    }

    void parse_statement_into(Block& block) {
        // Lives until the statement is complete, so an IF inside a FOR counts two levels while its
        // body is parsed through parse_block().
        const Nested level(*this, blocks_, kMaxBlockDepth, "statements");
        // Most branches fill this statement and reach the push at the end. Those that return early
        // have put their own statements into the block, or have none to add, and this one is
        // dropped.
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
        } else if (is_op("@")) {
            parse_at(block);
            return;
        } else if (w == "IF") {
            // No command_word() test here, because IF (a > b) is an ordinary way to write the
            // condition. A line that begins with IF( is therefore a block and not the function.
            parse_if(*st);
        } else if (w == "DO" && word(1) == "CASE") {
            parse_case(*st);
        } else if ((w == "DO" && word(1) == "WHILE") || w == "WHILE") {
            st->kind = Stmt::Kind::While;
            pos_ += w == "DO" ? 2 : 1;
            st->conditions.push_back(expression());
            end_of_line();
            st->blocks.emplace_back();
            // Opened after the condition and closed with this branch, so EXIT and LOOP are
            // accepted in the body and in any IF within it.
            const InLoop loop(loops_);
            parse_block(st->blocks[0], {"ENDDO", "END"}, "DO WHILE", st->place);
            // parse_block() left the closing line loaded. It is stepped over without reading the
            // rest of it.
            ++at_;
        } else if (w == "DO" && command_word()) {
            not_supported("DO " + word(1), "call the procedure as NAME(arguments)");
        } else if (w == "FOR" && command_word()) {
            st->kind = Stmt::Kind::For;
            ++pos_;
            st->name = ident();
            if (!accept(":=")) expect("=");
            // exprs holds the start, the limit and, when STEP is written, the step as a third
            // entry.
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
            const InLoop loop(loops_);
            // A name after NEXT is checked against the loop variable: FOR i closed by NEXT j is an
            // error, while NEXT alone passes. After ENDFOR nothing is compared.
            if (parse_block(st->blocks[0], {"NEXT", "ENDFOR"}, "FOR", st->place) == "NEXT" &&
                peek(1).kind == Token::Kind::Ident && word(1) != st->name)
                fail("NEXT " + word(1) + " does not close FOR " + st->name);
            ++at_;
        } else if ((w == "EXIT" || w == "LOOP") && peek(1).kind == Token::Kind::End) {
            // The counter covers every loop around the line, however many IF or CASE blocks lie
            // between.
            if (loops_ == 0) fail(w + " statement with no loop in sight");
            st->kind = w == "EXIT" ? Stmt::Kind::Exit : Stmt::Kind::Loop;
            ++pos_;
            end_of_line();
        } else if (w == "RETURN") {
            st->kind = Stmt::Kind::Return;
            ++pos_;
            if (peek().kind != Token::Kind::End) st->exprs.push_back(expression());
            end_of_line();
        } else if (w == "QUIT" && at_end(1)) {
            st->kind = Stmt::Kind::Quit;
            ++pos_;
            end_of_line();
        } else if (w == "LOCAL" && peek(1).kind == Token::Kind::Ident) {
            parse_declaration(*st, Stmt::Kind::Local);
        } else if (w == "STATIC" && peek(1).kind == Token::Kind::Ident) {
            parse_declaration(*st, Stmt::Kind::Static);
        } else if (w == "PRIVATE" && peek(1).kind == Token::Kind::Ident) {
            parse_declaration(*st, Stmt::Kind::Private);
        } else if (w == "PUBLIC" && peek(1).kind == Token::Kind::Ident) {
            parse_declaration(*st, Stmt::Kind::Public);
        } else if (w == "MEMVAR" && peek(1).kind == Token::Kind::Ident) {
            // A declaration for the compiler: the names are the shell's variables already.
            ++pos_;
            do ident();
            while (accept(","));
            end_of_line();
            return;
        } else if (w == "KEYBOARD" && peek(1).kind != Token::Kind::End && command_word()) {
            st->kind = Stmt::Kind::Keyboard;
            ++pos_;
            st->exprs.push_back(expression());
            end_of_line();
        } else if (w == "SET" && command_word()) {
            parse_set(block);
            return;
        } else if ((w == "CLS" && at_end(1)) ||
                   (w == "CLEAR" && (at_end(1) || (word(1) == "SCREEN" && at_end(2))))) {
            // CLEAR SCREEN takes two words, CLS and CLEAR one.
            pos_ += w == "CLEAR" && word(1) == "SCREEN" ? 2 : 1;
            end_of_line();
            eval_statement(block, command_call("SCROLL", {}));
            eval_statement(block, command_call("DEVPOS", list(literal(Value::numeric(0)),
                                                              literal(Value::numeric(0)))));
            return;
        } else if (w == "CLEAR" && command_word()) {
            not_supported("CLEAR " + word(1), "the shell has CLS and CLEAR SCREEN");
        } else if (w == "WAIT" && command_word()) {
            ++pos_;
            std::vector<ExprPtr> args;
            // The first test keeps TO from being read as the prompt; the second catches TO both
            // with and without a prompt before it.
            if (!at_end() && word(0) != "TO") args.push_back(expression());
            if (word(0) == "TO") not_supported("WAIT ... TO", "use INKEY(0)");
            end_of_line();
            eval_statement(block, command_call("__WAIT", std::move(args)));
            return;
        } else if (is_block_word(w)) {
            // parse_block() and parse_function() refuse stray closers in their own bodies, so this
            // speaks for a closer in main code outside any block.
            fail(w + " without its opening statement");
        } else if (const Unsupported* u = unsupported_word(w); u && command_word()) {
            // The command_word() test keeps these words usable as names: count := 1 and replace(x)
            // are still expressions, while COUNT TO n stops with the hint.
            not_supported(w, u->hint);
        } else if (is_op("&")) {
            not_supported("the macro operator &", "call functions by name");
        } else {
            parse_expression_statement(*st);
        }
        block.push_back(std::move(st));
    }

    // An expression as a statement: an assignment (`=` assigns here, as the runtime has it),
    // ++ or --, or a call whose value is dropped.
    void parse_expression_statement(Stmt& st) {
        // Two names in a row, or a name and then a literal, cannot begin an expression. Caught
        // here, the message shows the words themselves, which helps with a mistyped command.
        if (peek().kind == Token::Kind::Ident && peek(1).kind != Token::Kind::End &&
            !(peek(1).kind == Token::Kind::Op)) {
            fail("'" + peek().text + " " +
                 (peek(1).kind == Token::Kind::Ident ? peek(1).text : std::string("...")) +
                 "' is not a statement the shell knows");
        }
        const size_t start = pos_;
        if (peek().kind == Token::Kind::Ident) {
            // A trial read of the left side, since = assigns here but compares inside
            // expression(). So x = y = 3 gives x the result of comparing y with 3. Without a
            // following = the position goes back and the whole line is parsed again as an
            // expression.
            ExprPtr target = postfix();
            if ((target->kind == Expr::Kind::Variable || target->kind == Expr::Kind::Index) &&
                accept("=")) {
                ExprPtr e = make(Expr::Kind::Assign);
                e->operands.push_back(std::move(target));
                e->operands.push_back(expression());
                st.kind = Stmt::Kind::Assign;
                st.exprs.push_back(sized(std::move(e)));
                end_of_line();
                return;
            }
            pos_ = start;
        }
        // The range test on the operator below counts on Op listing the comparisons together from
        // Eq to Ge; a reordered enum would change what is refused.
        ExprPtr e = expression();
        // A comparison as a statement would compute a value only to drop it.
        if (e->kind == Expr::Kind::Binary && e->op >= Op::Eq && e->op <= Op::Ge)
            fail("a comparison (" + e->name + ") is no statement; assign with := or print with ?");
        // Assignments and ++ or -- are marked Assign, everything else Eval.
        st.kind = e->kind == Expr::Kind::Assign || e->kind == Expr::Kind::IncDec
                      ? Stmt::Kind::Assign
                      : Stmt::Kind::Eval;
        st.exprs.push_back(std::move(e));
        end_of_line();
    }

    void parse_if(Stmt& st) {
        st.kind = Stmt::Kind::If;
        ++pos_;
        st.conditions.push_back(expression());
        end_of_line();
        for (;;) {
            // Blocks and conditions are kept in step: IF gives one of each, and each ELSEIF adds
            // one of each. ELSE adds a block alone, so more blocks than conditions means that an
            // ELSE has been seen, and the checks below use that. The last block without a
            // condition is the ELSE part.
            st.blocks.emplace_back();
            const std::string w =
                parse_block(st.blocks.back(), {"ELSEIF", "ELSE", "ENDIF", "END"}, "IF", st.place);
            if (w == "ELSEIF") {
                if (st.blocks.size() > st.conditions.size()) fail("ELSEIF after ELSE");
                ++pos_;
                st.conditions.push_back(expression());
                end_of_line();
            } else if (w == "ELSE") {
                if (st.blocks.size() > st.conditions.size()) fail("a second ELSE in one IF");
                ++pos_;
                end_of_line();
            } else {
                ++at_;  // what follows ENDIF on its line is a comment, as in the runtime
                return;
            }
        }
    }

    // DO CASE: each CASE a condition, OTHERWISE the block without one.
    void parse_case(Stmt& st) {
        st.kind = Stmt::Kind::Case;
        // Steps over both words, DO and CASE.
        pos_ += 2;
        end_of_line();
        // Collects whatever stands before the first CASE, so that the error can point at the first
        // such statement and not at the CASE line.
        Block before;
        std::string w =
            parse_block(before, {"CASE", "OTHERWISE", "ENDCASE", "END"}, "DO CASE", st.place);
        if (!before.empty()) {
            place_ = before.front()->place;
            fail("a statement between DO CASE and its first CASE");
        }
        for (;;) {
            if (w == "CASE") {
                // As in parse_if(), more blocks than conditions means that the block without a
                // condition, here OTHERWISE, has been taken.
                if (st.blocks.size() > st.conditions.size()) fail("CASE after OTHERWISE");
                ++pos_;
                st.conditions.push_back(expression());
            } else if (w == "OTHERWISE") {
                if (st.blocks.size() > st.conditions.size()) fail("a second OTHERWISE");
                ++pos_;
            } else {
                ++at_;  // what follows ENDCASE on its line is a comment, as in the runtime
                return;
            }
            end_of_line();
            // The block is added after the condition is parsed, so a body always goes to the last
            // block. DO CASE followed at once by ENDCASE leaves none and is accepted.
            st.blocks.emplace_back();
            w = parse_block(st.blocks.back(), {"CASE", "OTHERWISE", "ENDCASE", "END"}, "DO CASE",
                            st.place);
        }
    }

    ExprPtr make(Expr::Kind kind) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        // Nodes get the place of the loaded line, so a node must be made before another line is
        // loaded.
        e->place = place_;
        return e;
    }

    static bool assignable(const Expr& e) {
        return e.kind == Expr::Kind::Variable || e.kind == Expr::Kind::Index;
    }

    ExprPtr expression() {
        const Nested level(*this, nesting_, kMaxExprDepth, "expression");
        // The chain below goes from the loosest binding to the tightest: .OR., .AND., .NOT.,
        // comparisons, + and -, then * / %, powers, signs, and last indexes and postfix ++. Each
        // level asks the next tighter one for its operands.
        ExprPtr lhs = or_expr();
        static const struct {
            const char* text;
            Op op;
        } kAssign[] = {{":=", Op::None}, {"+=", Op::Add}, {"-=", Op::Sub}, {"*=", Op::Mul},
                       {"/=", Op::Div},  {"%=", Op::Mod}, {"^=", Op::Pow}};
        for (const auto& a : kAssign) {
            if (!is_op(a.text)) continue;
            // The left side was parsed as a whole expression, so a + b := 3 arrives here as a
            // Binary node and is refused.
            if (!assignable(*lhs)) fail("only a variable or an array element can be assigned");
            ++pos_;
            ExprPtr e = make(Expr::Kind::Assign);
            // None marks a plain assignment; for += and its kind this is the operation to apply.
            e->op = a.op;
            e->name = a.text;
            e->operands.push_back(std::move(lhs));
            // The right side is a full expression again, so assignments group from the right: a :=
            // b := 3 is a := (b := 3).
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
        // Spellings with two forms have to be brought to one before this lookup: relation() turns
        // <> and # into !=, and power() turns ** into ^. An operator missing from the table would
        // get None without an error.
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
        // Repeated .OR. is joined in a loop, so a .OR. b .OR. c groups as (a .OR. b) .OR. c; .AND.
        // works the same way one level down.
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
            // .NOT. calls itself without passing through expression(), so it counts its own level.
            // Its operand reaches down to a comparison, so .NOT. a = b is .NOT. (a = b).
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
            // is_op() compares the whole token, so at most one entry matches and the order of the
            // list does not matter.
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
            // The text is copied before the position moves, because peek() would then give the
            // next token. The loop groups from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5.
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
        // Powers group from the left, and a sign binds tighter: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64, and
        // -2 ^ 2 is (-2) ^ 2 = 4.
        ExprPtr e = unary();
        while (is_op("**") || is_op("^")) {
            ++pos_;
            e = binary("^", std::move(e), unary());
        }
        return e;
    }
    ExprPtr incdec(ExprPtr target, bool increment, bool prefix) {
        if (!assignable(*target)) fail("++ and -- need a variable or an array element");
        ExprPtr e = make(Expr::Kind::IncDec);
        // Add and Sub say which way to step; prefix tells ++x from x++.
        e->op = increment ? Op::Add : Op::Sub;
        e->name = increment ? "++" : "--";
        e->prefix = prefix;
        e->operands.push_back(std::move(target));
        return sized(std::move(e));
    }
    ExprPtr unary() {
        if (is_op("++") || is_op("--")) {
            const Nested level(*this, nesting_, kMaxExprDepth, "expression");
            const bool inc = is_op("++");
            ++pos_;
            // The operand is parsed first and then checked by incdec(), so ++5 and ++(a + b) are
            // errors. The lexer reads -- as one token, so two minus signs need a space between
            // them to be a double negation.
            return incdec(unary(), inc, true);
        }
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
        for (;;) {
            if (accept("[")) {
                // A comma inside the brackets opens a further dimension: a[1, 2] gives the same
                // nested Index nodes as a[1][2]. Each round wraps the tree so far.
                do {
                    ExprPtr idx = make(Expr::Kind::Index);
                    idx->operands.push_back(std::move(e));
                    idx->operands.push_back(expression());
                    e = sized(std::move(idx));
                } while (accept(","));
                expect("]");
            } else if (is_op("++") || is_op("--")) {
                const bool inc = is_op("++");
                ++pos_;
                // The loop goes on with an IncDec node, which is not assignable, so a second ++
                // after x++ is refused.
                e = incdec(std::move(e), inc, false);
            } else if (is_op(":")) {
                not_supported("sending a message with ':'", "the shell has no objects");
            } else if (is_op("->")) {
                not_supported("the alias operator ->", "the shell has no tables");
            } else {
                return e;
            }
        }
    }
    ExprPtr code_block() {
        ExprPtr e = make(Expr::Kind::CodeBlock);
        // The { and the first | are already taken. The lexer has no || operator, so {|| x} arrives
        // as two bars, and the second one here means that there are no parameters.
        if (!accept("|")) {
            do e->params.push_back(parameter(e->params));
            while (accept(","));
            expect("|");
        }
        // At least one expression is needed; several, separated by commas, become the operands in
        // order.
        do e->operands.push_back(expression());
        while (accept(","));
        expect("}");
        return sized(std::move(e));
    }
    ExprPtr primary() {
        const Token t = peek();
        switch (t.kind) {
            case Token::Kind::Number: {
                ++pos_;
                return literal(literal_number(t));
            }
            case Token::Kind::String: {
                ++pos_;
                return literal(Value::character(t.text));
            }
            case Token::Kind::Date: {
                ++pos_;
                return literal(Value::day(t.date));
            }
            case Token::Kind::Ident: {
                ++pos_;
                if (t.text == ".T." || t.text == ".F.")
                    return literal(Value::boolean(t.text == ".T."));
                // A Literal node whose value is left as the node was made stands for NIL. Followed
                // by a parenthesis, the word is a function name instead.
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
                    // Parentheses leave no node behind; the grouping lives in the shape of the
                    // tree.
                    return e;
                }
                if (accept("{")) {
                    // A bar right after the brace makes a code block; otherwise it is an array
                    // literal, and {} is an empty one.
                    if (accept("|")) return code_block();
                    ExprPtr e = make(Expr::Kind::ArrayLit);
                    if (!accept("}")) {
                        do e->operands.push_back(expression());
                        while (accept(","));
                        expect("}");
                    }
                    return sized(std::move(e));
                }
                if (is_op("&")) not_supported("the macro operator &", "call functions by name");
                break;
            case Token::Kind::End:
                break;
        }
        fail("expected a value" + near());
    }
    ExprPtr call(const std::string& name) {
        ExprPtr e = make(Expr::Kind::Call);
        e->name = name;
        // Decided before the loop, because inside it a missing argument counts as NIL: f() has no
        // arguments, while f(,) has two.
        if (accept(")")) return finish_call(std::move(e));
        for (;;) {
            if (is_op(",") || is_op(")")) {
                e->operands.push_back(make(Expr::Kind::Literal));  // an empty place is NIL
                e->by_ref.push_back(false);
            } else if (accept("@")) {
                // @name or @name[i]...: the variable or the array element itself.
                const bool named = peek().kind == Token::Kind::Ident;
                // Parsed as a postfix expression, so @a[i] is taken whole and an operator after it
                // ends the argument. The check on the first token also refuses @(a), which would
                // otherwise come back as a plain variable.
                ExprPtr v = postfix();
                if (!named || (v->kind != Expr::Kind::Variable && v->kind != Expr::Kind::Index))
                    fail("@ passes a variable or an array element, not a value");
                e->operands.push_back(std::move(v));
                e->by_ref.push_back(true);
            } else {
                e->operands.push_back(expression());
                e->by_ref.push_back(false);
            }
            if (accept(")")) return finish_call(std::move(e));
            expect(",");
        }
    }
    // IIF (and IF as a function) is a node of its own: only the branch taken is evaluated.
    ExprPtr finish_call(ExprPtr e) {
        // Every call passes through here once its arguments are complete. Names are upper-cased by
        // then, so any spelling of iif matches.
        if (e->name != "IIF" && e->name != "IF") return sized(std::move(e));
        if (e->operands.size() != 3) fail(e->name + " takes a condition and two values");
        for (bool r : e->by_ref)
            if (r) fail(e->name + " takes no @ arguments");
        // The node is changed in place. Its three operands are the condition, the value when true
        // and the value when false, and it keeps no by_ref flags.
        e->kind = Expr::Kind::Iif;
        e->by_ref.clear();
        return sized(std::move(e));
    }
};

}  // namespace

void parse_into(Program& program, const SourceText& source) {
    // The constructor preprocesses the source and run() parses it. A ParseError goes through to
    // the caller, and what was parsed before it has already been added to the program.
    Parser(program, source).run();
}

}  // namespace xbn::shell
