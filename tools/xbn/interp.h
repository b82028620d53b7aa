// The shell's evaluator: runs the program tree against the reference host.
#pragma once

#include <xbnative/routines.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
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

  private:
    enum class Flow { Normal, Exit, Loop, Return };
    using Scope = std::map<std::string, Value>;

    Session& s_;
    std::vector<std::unique_ptr<Program>> programs_;
    std::map<std::string, const Function*> functions_;
    std::vector<std::unique_ptr<std::string>> names_;  // source names the tree points at
    Scope globals_;
    std::vector<Scope> frames_;
    Value returned_;
    Place place_;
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

    void parse(Program& program, const Source& source);
    void adopt(std::unique_ptr<Program> program);
    Flow exec_block(const Block& block);
    Flow exec(const Stmt& st);
    [[gnu::noinline]] Flow exec_print(const Stmt& st);
    [[gnu::noinline]] Flow exec_for(const Stmt& st);
    [[gnu::noinline]] Flow exec_store(const Stmt& st);
    Value eval(const Expr& e);
    Value* slot(const std::string& name, bool create);
    Value eval_call(const Expr& e);
    [[gnu::noinline]] Value eval_store(const Expr& e);
    [[gnu::noinline]] Value eval_operator(const Expr& e);
    [[gnu::noinline]] Value eval_iif(const Expr& e);
    [[gnu::noinline]] std::vector<Arg> eval_args(const Expr& e);
    [[noreturn, gnu::noinline]] static void unknown_function(const std::string& name);
    [[gnu::noinline]] Value call_routine(const RoutineEntry& r, std::vector<Arg>& args);
    [[gnu::noinline]] void enter_function(const Function& fn, const std::vector<Arg>& args);
    [[gnu::noinline]] Value leave_function(const Function& fn, std::vector<Arg>& args, Flow f);
    Value call_function(const Function& fn, std::vector<Arg>& args);
    Value binary(const Expr& e, const Value& a, const Value& b);
    void report(const Place& place, const std::string& message) const;
};

bool truthy(const Value& v, const char* what);

}  // namespace xbn::shell
