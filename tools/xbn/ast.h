// The shell's program tree: expressions and statements, each with the place it came from.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "reference_host.h"

namespace xbn::shell {

struct Place {
    const std::string* source = nullptr;  // the file name, or -e:N
    int line = 0;
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// Operators, resolved when the line is parsed.
enum class Op {
    None,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Pow,
    Contains,
    Eq,
    ExactEq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    Not,
    Neg,
    Plus
};

struct Expr {
    enum class Kind {
        Literal,    // value
        Variable,   // name
        Index,      // a[i]: operands[0] indexed by operands[1]
        Call,       // name(operands...), by_ref marks @name arguments
        ArrayLit,   // {operands...}
        Unary,      // op operands[0]
        Binary,     // operands[0] op operands[1]
        Assign,     // operands[0] (a variable or an index) := operands[1]; op for += and so on
        IncDec,     // ++ or -- (op Add or Sub) on operands[0]; prefix when `prefix` is set
        Iif,        // IIF(operands[0], operands[1], operands[2]): only the branch taken is run
        CodeBlock,  // {|params| operands...}: the value of the last operand
    };
    Kind kind;
    Place place;
    Value value;
    std::string name;     // variable or function name, upper case; operator text for Unary/Binary
    Op op = Op::None;     // Unary and Binary
    int depth = 1;        // the levels of the tree below and including this node
    bool prefix = false;  // IncDec
    std::vector<ExprPtr> operands;
    std::vector<bool> by_ref;
    std::vector<std::string> params;  // CodeBlock
    // Call: what the name stands for, found at the first call and kept (routine table,
    // script function, built-in, in that order).
    mutable const void* target = nullptr;
    mutable int target_kind = 0;
    mutable size_t target_functions = 0;  // how many script functions there were then
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct Stmt {
    enum class Kind {
        Print,  // ? exprs (newline) or ?? exprs (no newline)
        Eval,   // an expression, its value dropped (a call or an assignment)
        If,     // conditions[i] then blocks[i]; a last block without condition is ELSE
        Case,   // DO CASE: the same shape as If, OTHERWISE as the last block
        While,  // DO WHILE conditions[0]: blocks[0]
        For,    // FOR name := exprs[0] TO exprs[1] [STEP exprs[2]]: blocks[0]
        Exit,
        Loop,
        Return,    // exprs[0] optional
        Local,     // LOCAL names[i] [:= exprs[i] (null when none)]
        Static,    // STATIC names[i] [:= exprs[i]]: set once, kept between calls
        Private,   // PRIVATE names[i] [:= exprs[i]]: hides the caller's until the function ends
        Public,    // PUBLIC names[i] [:= exprs[i]]: .F. until assigned
        Keyboard,  // KEYBOARD exprs[0]
        Assign,    // exprs[0], an assignment whose value is not wanted
        Quit,
    };
    Kind kind;
    Place place;
    bool newline = true;
    std::string name;
    std::vector<std::string> names;
    std::vector<ExprPtr> exprs;
    std::vector<ExprPtr> conditions;
    std::vector<Block> blocks;
};

// A FUNCTION or PROCEDURE of the script.
struct Program;
struct Function {
    std::string name;
    const Program* program = nullptr;  // the source it was defined in, for file-wide STATICs
    std::vector<std::string> params;
    Block body;
    Place place;
};

struct Program {
    Block main;
    std::vector<std::unique_ptr<Function>> functions;
    bool has_main_code = false;              // statements outside functions (declarations aside)
    std::deque<std::string> included_names;  // #include'd files, which places point at
};

// The deepest a tree may nest: expressions (parentheses, calls, operators in a chain) and
// blocks of statements. Past these a line is refused, so that neither the parser nor the
// evaluator can run out of stack on them.
constexpr int kMaxExprDepth = 256;
constexpr int kMaxBlockDepth = 64;
// The most of a thread's stack of this size (0 when unknown) that the parser and the evaluator
// take: on a small stack a line or a call nested too deep for it is refused before the stack
// runs out.
size_t stack_budget(size_t stack_size);

// Parses sources into one program; throws ParseError with the place of the fault.
struct ParseError {
    Place place;
    std::string message;
    bool incomplete = false;  // a block not closed yet: more lines may complete it
};

struct SourceText {
    const std::string* name;
    const std::string* text;
    int first_line;
    bool more_may_follow = false;  // at the prompt: a function without its RETURN is not done
    // A file or standard input read whole, not -e or the prompt: when its code begins with a
    // FUNCTION or PROCEDURE it is read as the runtime reads a program.
    bool whole_file = false;
    // #define constants, carried from one source to the next of a run.
    std::vector<std::pair<std::string, std::string>>* defines = nullptr;
    // Where the run began on the stack and how far below it the parser may go (stack_budget);
    // when 0, from where the parse begins.
    uintptr_t stack_top = 0;
    size_t stack_budget = 0;
    // The most bytes the source may have with every file it includes, each counted as often as
    // it is included (--script-size); 0 for the bound of one included file alone.
    size_t most_bytes = 0;
};
// A bound of --script-size as the messages give it: "4M (4194304 bytes)".
std::string size_text(size_t bytes);
void parse_into(Program& program, const SourceText& source);

}  // namespace xbn::shell
