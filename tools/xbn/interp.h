// The shell's evaluator: runs the program tree against the reference host.
#pragma once

#include <xbnative/routines.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ast.h"
#include "shell.h"

namespace xbn::shell {

// Ends the whole run: the host's unrecoverable error, or a defect of a routine.
struct FatalError {
    std::string message;
    int exit_code;
};

class Interpreter {
  public:
    explicit Interpreter(Session& session) : s_(session) {}
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Parses every source, then runs them in order as one program. Errors go to stderr.
    // Returns the exit code: 0, 1 for a script error, or the code of a fatal error.
    int run(const std::vector<Source>& sources);

    // Runs one piece of an interactive session; state and functions carry over.
    // Returns false when the session must end (a fatal error); script errors are printed.
    bool run_interactive(const Source& source, int& exit_code);

    // The place of the statement being run, for messages of built-ins and hooks.
    Place place() const { return place_; }

    // Calls a function by name as a script does: routine table, script functions, built-ins.
    Value call(const std::string& name, std::vector<Arg>& args);

    // Runs a code block with these parameters (EVAL, AEVAL, ASORT, ASCAN); a value that is
    // no block is a script error.
    Value eval_block(const Value& block, std::vector<Value> args);

    // Prints as ? does: to the terminal in terminal mode, else to the output.
    void print(const std::string& text);

    // TYPE(text): the type letter of the expression in the text as the runtime's macro
    // compiler sees it, only PUBLIC and PRIVATE variables among the names: "U" for a name
    // that is none of them or no function (or a value of NIL), "UE" for a text that is no
    // expression or whose value cannot be worked out.
    std::string type_of(const std::string& text);

  private:
    enum class Flow { Normal, Exit, Loop, Return };
    using Scope = std::map<std::string, Value>;
    // A parameter passed with @: the caller's variable itself, for the whole call and for the
    // code blocks that keep the call's scope. It holds what holds the variable (the caller's
    // locals, or the PUBLIC or PRIVATE variable), so that it never outlives it; an array
    // element is found again at each use, as the array may have shrunk.
    struct Ref {
        Value* target = nullptr;
        std::shared_ptr<const void> keep;
        ArrayRef array;
        size_t index = 0;
        bool borrowed = false;  // given by a caller of call(): valid for the call alone
        bool bound() const { return target || array; }
    };
    // The locals of one call, or the parameters of one code block, whose enclosing locals are
    // the ones it was written among (the block's captured scope).
    struct Locals {
        Scope vars;
        std::map<std::string, Ref> refs;  // the parameters passed with @
        std::shared_ptr<Locals> outer;
    };
    using Cell = std::shared_ptr<Value>;
    struct CodeBlock;
    // One call of a function or of a code block.
    struct Frame {
        std::shared_ptr<Locals> locals;
        const Function* fn = nullptr;      // whose STATICs it sees; null at the top level
        const Program* program = nullptr;  // whose file-wide STATICs it sees
        // PRIVATE names made in this call, with what they hid, put back when it ends.
        std::vector<std::pair<std::string, Cell>> hidden;
    };
    struct QuitRun {};  // QUIT: unwinds the run, which ends with exit 0

    Session& s_;
    std::vector<std::unique_ptr<Program>> programs_;
    std::vector<std::unique_ptr<Program>> probes_;  // TYPE's texts that made a code block
    bool in_type_ = false;  // TYPE is working out its text: a division by zero fails it
    std::unordered_map<std::string, const Function*> functions_;
    std::vector<std::unique_ptr<std::string>> names_;           // source names the tree points at
    std::vector<std::pair<std::string, std::string>> defines_;  // #define, for the whole run
    // PUBLIC and PRIVATE variables, and those assigned without declaration, each in a cell of
    // its own that a reference can hold.
    std::map<std::string, Cell> globals_;
    std::map<const void*, Scope> statics_;  // by function, or by program for file-wide ones
    const Program* program_ = nullptr;      // the program whose main code runs
    std::vector<Frame> frames_;
    // Captured scopes, which a block stored in its own scope keeps alive: the end of the run
    // clears them so that they are freed.
    std::vector<std::weak_ptr<Locals>> captured_;
    size_t captured_pruned_ = 0;
    Value returned_;
    Place place_;
    // A script error on its way out: where it happened, and the calls it left, innermost
    // first ("F(6)", "(b)F(4)"), told after it as the runtime tells them.
    Place error_place_;
    std::vector<std::string> called_from_;
    bool from_main_code_ = false;  // the outermost level is code outside the functions
    // The arrays that were given an array as an element: only these can be part of a cycle,
    // which the end of the run breaks so that the arrays are freed.
    std::vector<std::weak_ptr<std::vector<Value>>> holders_;
    size_t holders_pruned_ = 0;
    // The evaluator's stack: where the run began and how far below it the script may go.
    size_t steps_ = 0;  // statements executed, against the session's step_limit
    uintptr_t stack_top_ = 0;
    size_t stack_budget_ = 0;

    void begin_run();
    void check_stack() const;
    void step();
    void note_holder(const Value& array);
    void report_exhausted();
    void report_parse_exhausted(const Source& source);

    void parse(Program& program, const Source& source);
    void adopt(std::unique_ptr<Program> program);
    Flow exec_block(const Block& block);
    Flow exec(const Stmt& st);
    [[gnu::noinline]] Flow exec_print(const Stmt& st);
    [[gnu::noinline]] Flow exec_for(const Stmt& st);
    [[gnu::noinline]] Flow exec_store(const Stmt& st);
    [[gnu::noinline]] Flow exec_declare(const Stmt& st);
    [[gnu::noinline]] Value assign(const Expr& e, bool wanted);
    [[gnu::noinline]] Value incdec(const Expr& e);
    [[gnu::noinline]] Value make_block(const Expr& e);
    Flow exec_if(const Stmt& st, const char* what);
    void pop_frame();
    int run_main(const std::vector<Program*>& programs, const Program* start);
    Value eval(const Expr& e);
    Value* slot(const std::string& name, bool create);
    Value* resolve(Ref& ref) const;
    Ref reference(const Expr& e);
    [[noreturn]] static void no_variable(const std::string& name);
    Value eval_call(const Expr& e);
    [[gnu::noinline]] Value eval_store(const Expr& e);
    [[gnu::noinline]] Value eval_operator(const Expr& e);
    [[gnu::noinline]] Value eval_iif(const Expr& e);
    [[gnu::noinline]] std::vector<Arg> eval_args(const Expr& e, std::vector<Ref>& refs);
    [[noreturn, gnu::noinline]] static void unknown_function(const std::string& name);
    [[gnu::noinline]] Value call_routine(const RoutineEntry& r, std::vector<Arg>& args);
    [[gnu::noinline]] void enter_function(const Function& fn, const std::vector<Arg>& args,
                                          std::vector<Ref>& refs);
    [[gnu::noinline]] Value leave_function(const Function& fn, Flow f);
    Value call_function(const Function& fn, std::vector<Arg>& args, std::vector<Ref>& refs);
    Value run_block(const Value& block, std::vector<Value> args, std::vector<Ref>* refs);
    Value eval_with_refs(std::vector<Arg>& args, std::vector<Ref>& refs);
    Value binary(const Expr& e, const Value& a, const Value& b);
    void report(const Place& place, const std::string& message) const;
    void note_unwound(const std::string& name, const Place& caller);
    void report_error(const ScriptError& e);
};

bool truthy(const Value& v, const char* what);

}  // namespace xbn::shell
