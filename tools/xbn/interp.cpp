// The shell's evaluator: statements, expressions, and calls of routines through the host.
#include "interp.h"

#include <xbnative/routines.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "cli.h"
#include "console_text.h"
#include "dates.h"
#include "numbers.h"
#include "text/string_ops.h"
#include "thread_stack.h"

namespace xbn::shell {

namespace {

constexpr size_t kMaxDepth = 2000;  // nested script function calls

std::string kind_word(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Nil:
            return "NIL";
        case Value::Kind::Character:
            return "character";
        case Value::Kind::Numeric:
            return "numeric";
        case Value::Kind::Logical:
            return "logical";
        case Value::Kind::Date:
            return "date";
        case Value::Kind::Array:
            return "array";
        case Value::Kind::Block:
            return "code block";
    }
    return "value";
}

[[noreturn]] void mismatch(const std::string& op, const Value& a, const Value& b) {
    throw ScriptError{"type mismatch: " + kind_word(a) + " " + op + " " + kind_word(b)};
}

// Orders two values of one kind: negative, 0 or positive.
int order(const std::string& op, const Value& a, const Value& b) {
    if (a.kind != b.kind) mismatch(op, a, b);
    switch (a.kind) {
        case Value::Kind::Numeric:
            return a.number < b.number ? -1 : a.number > b.number;
        case Value::Kind::Character: {
            // As = compares them (SET EXACT OFF): a longer left text counts only as far as the
            // right one goes, so "abc" >= "ab" and "abc" <= "".
            const int c = b.text.size() < a.text.size() ? a.text.compare(0, b.text.size(), b.text)
                                                        : a.text.compare(b.text);
            return c < 0 ? -1 : c > 0;
        }
        case Value::Kind::Date:
            return a.date < b.date ? -1 : a.date > b.date;
        case Value::Kind::Logical:
            return int(a.logical) - int(b.logical);
        default:
            mismatch(op, a, b);
    }
}

// = : strings compare as far as the right one goes; == is exact.
bool equal(const Value& a, const Value& b, bool exact) {
    if (a.is_nil() || b.is_nil()) return a.is_nil() && b.is_nil();
    if (a.kind == Value::Kind::Character && b.kind == Value::Kind::Character && !exact)
        return a.text.compare(0, b.text.size(), b.text) == 0;
    if (a.kind == Value::Kind::Array && b.kind == Value::Kind::Array) return a.array == b.array;
    if (a.kind == Value::Kind::Block && b.kind == Value::Kind::Block) return a.block == b.block;
    if (a.kind == Value::Kind::Numeric && b.kind == Value::Kind::Numeric)
        return a.exact && b.exact ? a.whole == b.whole
                                  : a.number == b.number;  // a NaN equals nothing, itself too
    if (a.kind == Value::Kind::Character && b.kind == Value::Kind::Character)
        return a.text == b.text;
    return order(exact ? "==" : "=", a, b) == 0;
}

// The numeric orderings as the machine has them, so that a NaN is in no order with anything.
bool ordered(Op op, const Value& a, const Value& b) {
    if (a.exact && b.exact) {
        const int64_t x = a.whole, y = b.whole;
        return op == Op::Lt ? x < y : op == Op::Le ? x <= y : op == Op::Gt ? x > y : x >= y;
    }
    const double x = a.number, y = b.number;
    switch (op) {
        case Op::Lt:
            return x < y;
        case Op::Le:
            return x <= y;
        case Op::Gt:
            return x > y;
        default:
            return x >= y;
    }
}

// What an expression reads without changing any variable: no call, no assignment. The right
// side of x := x + expr may then be worked out before x is taken, so that x grows in place.
bool reads_only(const Expr& e) {
    switch (e.kind) {
        case Expr::Kind::Literal:
        case Expr::Kind::Variable:
            return true;
        case Expr::Kind::Index:
        case Expr::Kind::ArrayLit:
        case Expr::Kind::Unary:
        case Expr::Kind::Binary:
        case Expr::Kind::Iif:
            for (const ExprPtr& op : e.operands)
                if (!reads_only(*op)) return false;
            return true;
        default:
            return false;
    }
}

// Whether two expressions that change nothing read the same: the same names, the same
// constants, the same operators on them.
bool same_reading(const Expr& a, const Expr& b) {
    if (a.kind != b.kind || a.operands.size() != b.operands.size()) return false;
    switch (a.kind) {
        case Expr::Kind::Variable:
            return a.name == b.name;
        case Expr::Kind::Literal:
            return a.value.kind == b.value.kind && a.value.kind != Value::Kind::Array &&
                   a.value.kind != Value::Kind::Block && equal(a.value, b.value, true);
        case Expr::Kind::Index:
        case Expr::Kind::Unary:
        case Expr::Kind::Binary:
            if (a.op != b.op) return false;
            for (size_t i = 0; i < a.operands.size(); ++i)
                if (!same_reading(*a.operands[i], *b.operands[i])) return false;
            return true;
        default:
            return false;
    }
}

// The element a[i] names; the array's elements are shared, so the reference stays valid
// while the array value lives.
Value& element(const Value& base, const Value& index) {
    if (base.kind != Value::Kind::Array)
        throw ScriptError{"only an array can be indexed, not " + kind_word(base)};
    if (index.kind != Value::Kind::Numeric) throw ScriptError{"an array index must be numeric"};
    const double i = std::trunc(index.number);
    if (!(i >= 1 && i <= double(base.array->size())))  // NaN fails this test too
        throw ScriptError{"array index " + value_text(Value::numeric(i)) +
                          " is out of range (1 to " + std::to_string(base.array->size()) + ")"};
    return (*base.array)[size_t(i) - 1];
}

// The $ operator, by the library's own search (linear in the texts' lengths whatever bytes
// they hold). An empty text is found nowhere, as the runtime has it.
bool contains(const std::string& text, const std::string& part) {
    const auto* needle = reinterpret_cast<const unsigned char*>(part.data());
    const auto* haystack = reinterpret_cast<const unsigned char*>(text.data());
    return SubstringSearch(needle, part.size()).find(haystack, text.size()) >= 0;
}

// A date moved by a number of days; the day stays within 0001-01-01 to 9999-12-31.
Value moved_date(int32_t date, double days) {
    static const double kLastDay = double(date_from_ymd(9999, 12, 31));
    const double day = double(date) + std::trunc(days);
    if (!(day >= 1 && day <= kLastDay))
        throw ScriptError{"the date would fall outside 0001-01-01 to 9999-12-31"};
    return Value::day(int32_t(day));
}

}  // namespace

// The thread's stack but 2 MB (half of a small one), so that the deepest level still has room
// for a routine or a built-in, and no more than 6 MB. At least 16 KB stay free in any case: the
// first error thrown finds its way out through the loader and the unwinder, which take that
// much; a stack smaller than that has no room for the script at all.
size_t stack_budget(size_t size) {
    constexpr size_t kMargin = size_t(2) << 20, kLeast = size_t(16) << 10;
    if (size == 0) size = size_t(1) << 20;
    if (size <= kLeast) return 0;
    return std::min(
        {size < 2 * kMargin ? size / 2 : size - kMargin, size - kLeast, size_t(6) << 20});
}

bool truthy(const Value& v, const char* what) {
    if (v.kind != Value::Kind::Logical)
        throw ScriptError{std::string(what) + " needs a logical value, not " + kind_word(v)};
    return v.logical;
}

// A code block as the evaluator keeps it: its tree, and the scope it was written in.
struct Interpreter::CodeBlock {
    const Expr* expr;
    std::shared_ptr<Locals> outer;
    const Function* fn;
    const Program* program;
};

Interpreter::~Interpreter() {
    for (const auto& holder : holders_)
        if (const auto array = holder.lock()) array->clear();
    for (const auto& scope : captured_)
        if (const auto locals = scope.lock()) {
            locals->vars.clear();
            locals->refs.clear();
        }
}

void Interpreter::begin_run() {
    // The budget counts from the top of the stack, so that what the program took before the
    // run is counted in it too (all of a small stack).
    if (!stack_budget_) {
        const ThreadStack stack = thread_stack();
        stack_top_ = stack.top;
        stack_budget_ = stack_budget(stack.size);
    }
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (stack_top_ < here) stack_top_ = here;
}

void Interpreter::check_stack() const {
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (stack_top_ > here && stack_top_ - here > stack_budget_)
        throw ScriptError{"calls, blocks and expressions nested too deep for the stack"};
}

void Interpreter::step() {
    if (s_.interrupt && *s_.interrupt) {
        *s_.interrupt = 0;
        throw ScriptError{"interrupted (Ctrl-C)"};
    }
    if (s_.step_limit && ++steps_ > s_.step_limit)
        throw ScriptError{"the script ran more than " + std::to_string(s_.step_limit) +
                          " statements"};
}

void Interpreter::note_holder(const Value& array) {
    if (!holders_.empty() && holders_.back().lock() == array.array) return;
    holders_.push_back(array.array);
    // Forget the arrays gone since the last look, whenever the list has doubled.
    if (holders_.size() > 2 * holders_pruned_ + 64) {
        std::erase_if(holders_, [](const auto& h) { return h.expired(); });
        holders_pruned_ = holders_.size();
    }
}

void Interpreter::report_parse_exhausted(const Source& source) {
    s_.tell("xbn: " + source.name +
            ": memory exhausted: reading the script needs more than the machine gives");
}

void Interpreter::report_exhausted() {
    report(place_, "memory exhausted: the script's values need more than the machine gives");
}

void Interpreter::report(const Place& place, const std::string& message) const {
    const std::string name = place.source ? *place.source : "?";
    // An -e statement is named by its number alone: -e:2; a line only when it has several.
    if (name.rfind("-e:", 0) == 0 && place.line == 1)
        s_.tell("xbn: " + name + ": " + message);
    else
        s_.tell("xbn: " + name + ":" + std::to_string(place.line) + ": " + message);
}

namespace {

// The name the runtime gives the code outside a file's functions: the file's, in capitals,
// without its folder or extension; none for -e statements and the prompt.
std::string main_code_name(const Place& place) {
    if (!place.source || place.source->rfind("-e:", 0) == 0 || *place.source == "stdin") return "";
    std::string name = *place.source;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return upper_ascii(name);
}

// The most calls an error lists after it; a deeper chain ends with how many more there were.
constexpr size_t kMostCallsTold = 32;

}  // namespace

// A script error leaves a function or a block: the first call it leaves is where it happened.
void Interpreter::note_unwound(const std::string& name, const Place& caller) {
    if (called_from_.empty()) error_place_ = place_;
    called_from_.push_back(name + "(" + std::to_string(place_.line) + ")");
    place_ = caller;
}

void Interpreter::report_error(const ScriptError& e) {
    if (called_from_.empty()) {
        report(place_, e.message);
        return;
    }
    report(error_place_, e.message);
    if (from_main_code_) {
        const std::string main = main_code_name(place_);
        if (!main.empty()) called_from_.push_back(main + "(" + std::to_string(place_.line) + ")");
    }
    const size_t told = std::min(called_from_.size(), kMostCallsTold);
    for (size_t i = 0; i < told; ++i) s_.tell("Called from " + called_from_[i]);
    if (told < called_from_.size())
        s_.tell("Called from ... (" + std::to_string(called_from_.size() - told) + " more)");
    called_from_.clear();
}

void Interpreter::parse(Program& program, const Source& source) {
    // The tree points at the source's name for its messages: keep it where it never moves.
    names_.push_back(std::make_unique<std::string>(source.name));
    SourceText st{names_.back().get(), &source.text, source.first_line};
    st.defines = &defines_;
    st.whole_file = !s_.interactive && source.name.rfind("-e:", 0) != 0;
    st.stack_top = stack_top_;
    st.stack_budget = stack_budget_;
    st.most_bytes = s_.settings->script_size;
    const size_t before = value_bytes();
    parse_into(program, st);
    const size_t after = value_bytes();
    if (after > before) s_.leave_out_values(after - before);
}

void Interpreter::adopt(std::unique_ptr<Program> program) {
    for (const auto& fn : program->functions) functions_[fn->name] = fn.get();
    programs_.push_back(std::move(program));
}

int Interpreter::run(const std::vector<Source>& sources) {
    begin_run();
    // The run's own books (the programs parsed, their functions) may run out of memory as a
    // value may: the same error, caught here, so that nothing leaves the run by an exception.
    std::vector<Program*> order;
    const Program* start = nullptr;
    try {
        std::vector<std::unique_ptr<Program>> parsed;
        for (const Source& src : sources) {
            auto program = std::make_unique<Program>();
            try {
                parse(*program, src);
            } catch (const ParseError& e) {
                report(e.place, e.message);
                return 1;
            } catch (const std::bad_alloc&) {
                program.reset();  // the tree so far goes first, so that the message has room
                report_parse_exhausted(src);
                return 1;
            }
            parsed.push_back(std::move(program));
        }
        size_t defined = functions_.size();
        for (const auto& p : parsed) defined += p->functions.size();
        functions_.reserve(defined);  // at its full size at once: growing walks every name
        for (auto& p : parsed) {
            for (const auto& fn : p->functions) {
                if (functions_.count(fn->name)) {
                    report(fn->place, "FUNCTION " + fn->name + " is defined twice");
                    return 1;
                }
                functions_[fn->name] = fn.get();
            }
        }
        for (auto& p : parsed) {
            order.push_back(p.get());
            programs_.push_back(std::move(p));
        }
        // When no file has statements outside its functions, the run starts at the first
        // FUNCTION or PROCEDURE of the first file that has one, as the runtime starts a
        // program; -e statements around it run in their places.
        bool file_code = false;
        for (size_t i = 0; i < order.size(); ++i)
            if (sources[i].name.rfind("-e:", 0) != 0) {
                file_code = file_code || order[i]->has_main_code;
                if (!start && !order[i]->functions.empty()) start = order[i];
            }
        if (file_code) start = nullptr;
    } catch (const std::bad_alloc&) {
        report_exhausted();
        return 1;
    }
    return run_main(order, start);
}

int Interpreter::run_main(const std::vector<Program*>& programs, const Program* start) {
    s_.started = true;
    called_from_.clear();
    try {
        for (const Program* p : programs) {
            program_ = p;
            from_main_code_ = true;
            if (exec_block(p->main) == Flow::Return) break;
            if (p == start) {
                const Function& first = *p->functions.front();
                from_main_code_ = false;
                place_ = first.place;
                std::vector<Arg> none;
                std::vector<Ref> no_refs;
                call_function(first, none, no_refs);
            }
        }
    } catch (const QuitRun&) {
    } catch (const ScriptError& e) {
        report_error(e);
        return 1;
    } catch (const FatalError& e) {
        report(place_, e.message);
        return e.exit_code;
    } catch (const std::bad_alloc&) {
        report_exhausted();
        return 1;
    } catch (const std::length_error&) {
        report_exhausted();
        return 1;
    }
    return 0;
}

bool Interpreter::run_interactive(const Source& source, int& exit_code) {
    begin_run();
    auto program = std::make_unique<Program>();
    try {
        parse(*program, source);
    } catch (const ParseError& e) {
        report(e.place, e.message);
        return true;
    } catch (const std::bad_alloc&) {
        program.reset();
        report_parse_exhausted(source);
        return true;
    }
    // A function defined twice (in this piece, or once before) is refused, as in a file.
    std::unordered_map<std::string_view, const Function*> seen;
    for (const auto& fn : program->functions) {
        if (functions_.count(fn->name) || !seen.emplace(fn->name, fn.get()).second) {
            report(fn->place, "FUNCTION " + fn->name + " is defined twice");
            return true;
        }
    }
    const Program& p = *program;
    adopt(std::move(program));
    program_ = &p;
    s_.started = true;
    bool more = true;
    called_from_.clear();
    from_main_code_ = false;  // the prompt's own code has no name to tell
    try {
        exec_block(p.main);
    } catch (const QuitRun&) {
        more = false;
    } catch (const ScriptError& e) {
        report_error(e);
    } catch (const FatalError& e) {
        report(place_, e.message);
        exit_code = e.exit_code;
        return false;
    } catch (const std::bad_alloc&) {
        report_exhausted();
    } catch (const std::length_error&) {
        report_exhausted();
    }
    while (!frames_.empty()) pop_frame();
    return more;
}

Interpreter::Flow Interpreter::exec_block(const Block& block) {
    for (const StmtPtr& st : block) {
        const Flow f = exec(*st);
        if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::exec_if(const Stmt& st, const char* what) {
    for (size_t i = 0; i < st.blocks.size(); ++i) {
        if (i < st.conditions.size()) {
            place_ = st.conditions[i]->place;
            if (!truthy(eval(*st.conditions[i]), what)) continue;
        }
        return exec_block(st.blocks[i]);
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::exec(const Stmt& st) {
    check_stack();
    step();
    place_ = st.place;
    switch (st.kind) {
        case Stmt::Kind::Print:
            return exec_print(st);
        case Stmt::Kind::Eval:
            eval(*st.exprs[0]);
            return Flow::Normal;
        case Stmt::Kind::Assign:
            if (st.exprs[0]->kind == Expr::Kind::IncDec)
                incdec(*st.exprs[0]);
            else
                assign(*st.exprs[0], false);
            return Flow::Normal;
        case Stmt::Kind::If:
            return exec_if(st, "IF");
        case Stmt::Kind::Case:
            return exec_if(st, "CASE");
        case Stmt::Kind::While:
            for (;;) {
                step();  // an empty loop counts too
                place_ = st.place;
                if (!truthy(eval(*st.conditions[0]), "DO WHILE")) return Flow::Normal;
                const Flow f = exec_block(st.blocks[0]);
                if (f == Flow::Exit) return Flow::Normal;
                if (f == Flow::Return) return f;
            }
        case Stmt::Kind::For:
            return exec_for(st);
        case Stmt::Kind::Exit:
            return Flow::Exit;
        case Stmt::Kind::Loop:
            return Flow::Loop;
        case Stmt::Kind::Return:
            returned_ = st.exprs.empty() ? Value::nil() : eval(*st.exprs[0]);
            return Flow::Return;
        case Stmt::Kind::Quit:
            throw QuitRun{};
        case Stmt::Kind::Local:
        case Stmt::Kind::Keyboard:
            return exec_store(st);
        case Stmt::Kind::Static:
        case Stmt::Kind::Private:
        case Stmt::Kind::Public:
            return exec_declare(st);
    }
    return Flow::Normal;
}

// The statements with the most locals live apart from exec, which every level of a nested
// script passes through, so that its frame stays small.
Interpreter::Flow Interpreter::exec_print(const Stmt& st) {
    // ? begins a new line before its values, ?? goes on where the output stands.
    std::string line = st.newline ? "\n" : "";
    for (size_t i = 0; i < st.exprs.size(); ++i) {
        if (i) line += ' ';
        line += printed_text(s_, eval(*st.exprs[i]));
        place_ = st.place;
    }
    print(line);
    return Flow::Normal;
}

void Interpreter::print(const std::string& text) {
    if (s_.print) {
        s_.print(text);
        return;
    }
    if (text.empty()) return;
    s_.line_open = text.back() != '\n';
    if (console_write_codepage(s_.out, text, s_.codepage)) return;
    if (std::fwrite(text.data(), 1, text.size(), s_.out) != text.size() ||
        (s_.interactive && std::fflush(s_.out) != 0))
        throw ScriptError{std::string("cannot write the output: ") + std::strerror(errno)};
}

Interpreter::Flow Interpreter::exec_for(const Stmt& st) {
    Value start = eval(*st.exprs[0]);
    if (start.kind != Value::Kind::Numeric) throw ScriptError{"FOR needs a numeric start"};
    *slot(st.name, true) = start;
    for (;;) {
        step();  // an empty loop counts too
        place_ = st.place;
        const Value limit = eval(*st.exprs[1]);
        const Value step = st.exprs.size() > 2 ? eval(*st.exprs[2]) : Value::numeric(1);
        if (limit.kind != Value::Kind::Numeric || step.kind != Value::Kind::Numeric)
            throw ScriptError{"FOR needs numeric TO and STEP values"};
        const Value& counter = *slot(st.name, true);
        if (counter.kind != Value::Kind::Numeric)
            throw ScriptError{"the FOR counter " + st.name + " is no longer numeric"};
        if (step.number >= 0 ? counter.number > limit.number : counter.number < limit.number)
            return Flow::Normal;
        const Flow f = exec_block(st.blocks[0]);
        if (f == Flow::Exit) return Flow::Normal;
        if (f == Flow::Return) return f;
        place_ = st.place;
        Value* c = slot(st.name, true);
        if (c->kind != Value::Kind::Numeric)
            throw ScriptError{"the FOR counter " + st.name + " is no longer numeric"};
        *c = Value::numeric(c->number + step.number, std::max(c->decimals, step.decimals));
    }
}

Interpreter::Flow Interpreter::exec_store(const Stmt& st) {
    if (st.kind == Stmt::Kind::Local) {
        for (size_t i = 0; i < st.names.size(); ++i) {
            Value v = st.exprs[i] ? eval(*st.exprs[i]) : Value::nil();
            if (frames_.empty()) {
                Cell& cell = globals_[st.names[i]];
                if (!cell) cell = std::make_shared<Value>();
                *cell = std::move(v);
                continue;
            }
            Locals& locals = *frames_.back().locals;
            locals.refs.erase(st.names[i]);  // a LOCAL of a parameter's name is a new variable
            locals.vars[st.names[i]] = std::move(v);
        }
        return Flow::Normal;
    }
    const Value v = eval(*st.exprs[0]);
    if (v.kind != Value::Kind::Character) throw ScriptError{"KEYBOARD needs a character value"};
    s_.check_queue_size(v.text.size());
    for (unsigned char c : v.text) s_.keyboard.push_back({c, nullptr});
    return Flow::Normal;
}

// STATIC: set the first time its statement runs and kept from then on, in the function (or,
// outside functions, for the whole file). PRIVATE: a fresh variable that the functions this
// call makes see, the one it hides coming back when the call ends. PUBLIC: .F. until
// assigned, seen everywhere.
Interpreter::Flow Interpreter::exec_declare(const Stmt& st) {
    for (size_t i = 0; i < st.names.size(); ++i) {
        const std::string& name = st.names[i];
        const Expr* init = st.exprs[i].get();
        if (st.kind == Stmt::Kind::Static) {
            const void* owner = !frames_.empty() && frames_.back().fn
                                    ? static_cast<const void*>(frames_.back().fn)
                                    : static_cast<const void*>(program_);
            Scope& scope = statics_[owner];
            if (scope.count(name)) continue;
            Value v = init ? eval(*init) : Value::nil();
            statics_[owner][name] = std::move(v);
        } else if (st.kind == Stmt::Kind::Private) {
            Value v = init ? eval(*init) : Value::nil();
            if (!frames_.empty()) {
                auto& hidden = frames_.back().hidden;
                const bool again = std::any_of(hidden.begin(), hidden.end(),
                                               [&](const auto& h) { return h.first == name; });
                if (!again) {
                    auto it = globals_.find(name);
                    hidden.emplace_back(name, it == globals_.end() ? nullptr : it->second);
                }
            }
            // A fresh cell: a reference to the variable it hides keeps naming that one.
            globals_[name] = std::make_shared<Value>(std::move(v));
        } else {
            Value v = init ? eval(*init) : Value::boolean(false);
            auto it = globals_.find(name);
            if (it == globals_.end())
                globals_.emplace(name, std::make_shared<Value>(std::move(v)));
            else if (init)
                *it->second = std::move(v);
        }
    }
    return Flow::Normal;
}

// A name is the current call's local (or a code block's parameter, then the locals it was
// written among), then a STATIC of the function and of its file, then a PUBLIC or PRIVATE
// variable (or one assigned without a declaration). A name not found is made among the last.
Value* Interpreter::slot(const std::string& name, bool create) {
    const Function* fn = nullptr;
    const Program* program = program_;
    if (!frames_.empty()) {
        const Frame& f = frames_.back();
        for (Locals* l = f.locals.get(); l; l = l->outer.get()) {
            auto it = l->vars.find(name);
            if (it != l->vars.end()) return &it->second;
            if (l->refs.empty()) continue;
            auto r = l->refs.find(name);
            if (r != l->refs.end()) return resolve(r->second);
        }
        fn = f.fn;
        program = f.program;
    }
    if (fn) {
        auto s = statics_.find(fn);
        if (s != statics_.end()) {
            auto it = s->second.find(name);
            if (it != s->second.end()) return &it->second;
        }
    }
    if (program) {
        auto s = statics_.find(program);
        if (s != statics_.end()) {
            auto it = s->second.find(name);
            if (it != s->second.end()) return &it->second;
        }
    }
    auto it = globals_.find(name);
    if (it != globals_.end()) return it->second.get();
    if (!create) return nullptr;
    Cell& cell = globals_[name];
    cell = std::make_shared<Value>();
    return cell.get();
}

Value* Interpreter::resolve(Ref& ref) const {
    if (!ref.array) return ref.target;
    if (ref.index >= ref.array->size())
        throw ScriptError{"array index " + std::to_string(ref.index + 1) +
                          " passed with @ is out of range (1 to " +
                          std::to_string(ref.array->size()) + ")"};
    return &(*ref.array)[ref.index];
}

void Interpreter::no_variable(const std::string& name) {
    throw ScriptError{"Error BASE/1003  Variable does not exist: " + name};
}

// What @ names: the variable where slot finds it, with what holds it, or an array element.
Interpreter::Ref Interpreter::reference(const Expr& e) {
    if (e.kind == Expr::Kind::Index) {
        const Value base = eval(*e.operands[0]);
        const Value index = eval(*e.operands[1]);
        element(base, index);  // the same errors as a[i] has
        Ref r;
        r.array = base.array;
        r.index = size_t(std::trunc(index.number)) - 1;
        return r;
    }
    const std::string& name = e.name;
    const Function* fn = nullptr;
    const Program* program = program_;
    if (!frames_.empty()) {
        const Frame& f = frames_.back();
        for (const std::shared_ptr<Locals>* l = &f.locals; *l; l = &(*l)->outer) {
            auto it = (*l)->vars.find(name);
            if (it != (*l)->vars.end()) return Ref{&it->second, *l, nullptr, 0, false};
            auto r = (*l)->refs.find(name);
            if (r != (*l)->refs.end()) return r->second;
        }
        fn = f.fn;
        program = f.program;
    }
    for (const void* owner : {static_cast<const void*>(fn), static_cast<const void*>(program)}) {
        if (!owner) continue;
        auto s = statics_.find(owner);
        if (s == statics_.end()) continue;
        auto it = s->second.find(name);
        if (it != s->second.end()) return Ref{&it->second, nullptr, nullptr, 0, false};
    }
    auto it = globals_.find(name);
    if (it == globals_.end()) no_variable(name);
    return Ref{it->second.get(), it->second, nullptr, 0, false};
}

Value Interpreter::eval(const Expr& e) {
    check_stack();
    switch (e.kind) {
        case Expr::Kind::Literal:
            return e.value;
        case Expr::Kind::Variable: {
            const Value* v = slot(e.name, false);
            if (!v) no_variable(e.name);
            return *v;
        }
        case Expr::Kind::Index:
        case Expr::Kind::ArrayLit:
            return eval_store(e);
        case Expr::Kind::Assign:
            return assign(e, true);
        case Expr::Kind::IncDec:
            return incdec(e);
        case Expr::Kind::Call:
            return eval_call(e);
        case Expr::Kind::Iif:
            return eval_iif(e);
        case Expr::Kind::CodeBlock:
            return make_block(e);
        case Expr::Kind::Unary:
        case Expr::Kind::Binary:
            return eval_operator(e);
    }
    return Value::nil();
}

// Operators, apart from eval for the same reason as exec_print.
Value Interpreter::eval_operator(const Expr& e) {
    if (e.kind == Expr::Kind::Unary) {
        const Value v = eval(*e.operands[0]);
        if (e.op == Op::Not) return Value::boolean(!truthy(v, ".NOT."));
        if (v.kind != Value::Kind::Numeric)
            throw ScriptError{"unary " + e.name + " needs a number, not " + kind_word(v)};
        if (e.op != Op::Neg) return v;
        if (v.exact && v.whole != INT64_MIN) return Value::integer(-v.whole);
        return Value::numeric(-v.number, v.decimals);
    }
    if (e.op == Op::And || e.op == Op::Or) {
        const bool a = truthy(eval(*e.operands[0]), e.name.c_str());
        if (e.op == Op::And ? !a : a) return Value::boolean(a);
        return Value::boolean(truthy(eval(*e.operands[1]), e.name.c_str()));
    }
    const Value a = eval(*e.operands[0]);
    const Value b = eval(*e.operands[1]);
    return binary(e, a, b);
}

// Arrays, apart from eval for the same reason as exec_print.
Value Interpreter::eval_store(const Expr& e) {
    if (e.kind == Expr::Kind::Index) return element(eval(*e.operands[0]), eval(*e.operands[1]));
    std::vector<Value> elements;
    for (const ExprPtr& op : e.operands) elements.push_back(eval(*op));
    return Value::make_array(std::move(elements));
}

// := and the compound assignments. `x := x + expr` and `x += expr` append to x's text in
// place when expr changes no variable, so that a loop of appends takes linear time; the
// value is copied out only when the assignment is part of an expression.
Value Interpreter::assign(const Expr& e, bool wanted) {
    const Expr& target = *e.operands[0];
    const Expr& rhs = *e.operands[1];
    if (target.kind == Expr::Kind::Variable) {
        const Expr* added = nullptr;  // what is appended to the variable itself
        if (e.op == Op::Add)
            added = &rhs;
        else if (e.op == Op::None && rhs.kind == Expr::Kind::Binary && rhs.op == Op::Add &&
                 rhs.operands[0]->kind == Expr::Kind::Variable &&
                 rhs.operands[0]->name == target.name)
            added = rhs.operands[1].get();
        if (added && reads_only(*added)) {
            if (!slot(target.name, false)) no_variable(target.name);
            Value b = eval(*added);
            Value* v = slot(target.name, true);
            if (v->kind == Value::Kind::Character && b.kind == Value::Kind::Character) {
                s_.check_text_size(v->text.size(), b.text.size());
                v->text += b.text;
            } else {
                *v = binary(e.op == Op::Add ? e : rhs, *v, b);
            }
            return wanted ? *v : Value::nil();
        }
        Value v;
        if (e.op == Op::None) {
            v = eval(rhs);
        } else {
            const Value* now = slot(target.name, false);
            if (!now) no_variable(target.name);
            const Value a = *now;
            v = binary(e, a, eval(rhs));
        }
        Value* to = slot(target.name, true);
        if (!wanted) {
            *to = std::move(v);
            return Value::nil();
        }
        *to = v;
        return v;
    }
    const Value base = eval(*target.operands[0]);
    const Value index = eval(*target.operands[1]);
    Value v;
    // What is appended to the element itself: a[i] += expr, or a[i] := a[i] + expr.
    const Expr* added = nullptr;
    if (e.op == Op::Add)
        added = &rhs;
    else if (e.op == Op::None && rhs.kind == Expr::Kind::Binary && rhs.op == Op::Add &&
             reads_only(target) && same_reading(*rhs.operands[0], target))
        added = rhs.operands[1].get();
    if (added && reads_only(*added)) {
        // The element's own text grows in place, as a variable's does.
        Value b = eval(*added);
        Value& now = element(base, index);
        if (now.kind == Value::Kind::Character && b.kind == Value::Kind::Character) {
            s_.check_text_size(now.text.size(), b.text.size());
            now.text += b.text;
            return wanted ? now : Value::nil();
        }
        v = binary(e.op == Op::Add ? e : rhs, now, b);
    } else if (e.op == Op::None) {
        v = eval(rhs);
    } else {
        const Value a = element(base, index);
        v = binary(e, a, eval(rhs));
    }
    element(base, index) = v;
    if (v.kind == Value::Kind::Array) note_holder(base);
    return v;
}

// ++ and --: a number (or a date) one more or less; the value before for x++, after for ++x.
Value Interpreter::incdec(const Expr& e) {
    const Expr& target = *e.operands[0];
    static const Value one = Value::integer(1);
    if (target.kind == Expr::Kind::Variable) {
        Value* v = slot(target.name, false);
        if (!v) no_variable(target.name);
        const Value before = *v;
        Value after = binary(e, before, one);
        *slot(target.name, true) = after;
        return e.prefix ? after : before;
    }
    const Value base = eval(*target.operands[0]);
    const Value index = eval(*target.operands[1]);
    const Value before = element(base, index);
    Value after = binary(e, before, one);
    element(base, index) = after;
    return e.prefix ? after : before;
}

Value Interpreter::make_block(const Expr& e) {
    auto block = std::make_shared<CodeBlock>();
    block->expr = &e;
    if (!frames_.empty()) {
        const Frame& f = frames_.back();
        block->outer = f.locals;
        block->fn = f.fn;
        block->program = f.program;
        if (captured_.empty() || captured_.back().lock() != f.locals) {
            captured_.push_back(f.locals);
            if (captured_.size() > 2 * captured_pruned_ + 64) {
                std::erase_if(captured_, [](const auto& c) { return c.expired(); });
                captured_pruned_ = captured_.size();
            }
        }
    } else {
        block->fn = nullptr;
        block->program = program_;
    }
    Value v;
    v.kind = Value::Kind::Block;
    v.block = std::move(block);
    return v;
}

Value Interpreter::eval_block(const Value& value, std::vector<Value> args) {
    return run_block(value, std::move(args), nullptr);
}

// EVAL with arguments passed with @: each of those parameters of the block is the variable.
Value Interpreter::eval_with_refs(std::vector<Arg>& args, std::vector<Ref>& refs) {
    if (args.empty() || args[0].get().kind != Value::Kind::Block)
        throw ScriptError{"EVAL: argument 1 must be a code block"};
    std::vector<Value> values;
    std::vector<Ref> params;
    for (size_t i = 1; i < args.size(); ++i) {
        values.push_back(args[i].get());
        params.push_back(i < refs.size() ? std::move(refs[i]) : Ref{});
    }
    return run_block(args[0].get(), std::move(values), &params);
}

Value Interpreter::run_block(const Value& value, std::vector<Value> args, std::vector<Ref>* refs) {
    if (value.kind != Value::Kind::Block)
        throw ScriptError{"a code block is needed here, not " + kind_word(value)};
    const auto* block = static_cast<const CodeBlock*>(value.block.get());
    const std::shared_ptr<const void> keep = value.block;  // the block may be reassigned
    if (frames_.size() >= kMaxDepth) throw ScriptError{"code blocks nested too deep"};
    const Expr& e = *block->expr;
    auto locals = std::make_shared<Locals>();
    locals->outer = block->outer;
    for (size_t i = 0; i < e.params.size(); ++i) {
        if (refs && i < refs->size() && (*refs)[i].bound())
            locals->refs.emplace(e.params[i], std::move((*refs)[i]));
        else
            locals->vars[e.params[i]] = i < args.size() ? std::move(args[i]) : Value::nil();
    }
    frames_.push_back(Frame{std::move(locals), block->fn, block->program, {}});
    const Place caller = place_;
    Value out;
    try {
        for (const ExprPtr& op : e.operands) out = eval(*op);
    } catch (const ScriptError&) {
        pop_frame();
        place_ = e.place;  // a block's line is where it was written, as the runtime tells it
        note_unwound("(b)" + (block->fn ? block->fn->name : main_code_name(e.place)), caller);
        throw;
    } catch (...) {
        pop_frame();
        throw;
    }
    pop_frame();
    place_ = caller;
    return out;
}

void Interpreter::pop_frame() {
    Frame& f = frames_.back();
    // PRIVATE variables give back what they hid, the last made first.
    for (auto it = f.hidden.rbegin(); it != f.hidden.rend(); ++it) {
        if (it->second)
            globals_[it->first] = std::move(it->second);
        else
            globals_.erase(it->first);
    }
    // A variable lent by a caller of call() is the call's alone: a block that keeps this
    // scope keeps its value.
    for (auto r = f.locals->refs.begin(); r != f.locals->refs.end();) {
        if (!r->second.borrowed) {
            ++r;
            continue;
        }
        f.locals->vars[r->first] = *r->second.target;
        r = f.locals->refs.erase(r);
    }
    frames_.pop_back();
}

Value Interpreter::binary(const Expr& e, const Value& a, const Value& b) {
    using K = Value::Kind;
    const std::string& op = e.name;
    // Results carry decimals as the runtime derives them: the larger of the two for + and -,
    // their sum for *, the SET DECIMALS setting for / ^ %.
    const int most = std::max(a.decimals, b.decimals), set = s_.numbers->decimals;
    // Exact whole numbers add and subtract exactly while the result stays within 64 bits, as
    // the runtime's do; they multiply exactly when both are within 32 bits, and as doubles
    // otherwise.
    const auto small = [](const Value& v) { return v.whole >= INT32_MIN && v.whole <= INT32_MAX; };
    if (a.exact && b.exact &&
        (e.op == Op::Add || e.op == Op::Sub || (e.op == Op::Mul && small(a) && small(b)))) {
        int64_t r;
        const bool overflow = e.op == Op::Add   ? __builtin_add_overflow(a.whole, b.whole, &r)
                              : e.op == Op::Sub ? __builtin_sub_overflow(a.whole, b.whole, &r)
                                                : __builtin_mul_overflow(a.whole, b.whole, &r);
        if (!overflow) return Value::integer(r);
    }
    switch (e.op) {
        case Op::Add:
            if (a.kind == K::Numeric && b.kind == K::Numeric)
                return Value::numeric(a.number + b.number, most);
            if (a.kind == K::Character && b.kind == K::Character) {
                s_.check_text_size(a.text.size(), b.text.size());
                std::string out;
                out.reserve(a.text.size() + b.text.size());
                out += a.text;
                out += b.text;
                return Value::character(std::move(out));
            }
            if (a.kind == K::Date && b.kind == K::Numeric) return moved_date(a.date, b.number);
            if (a.kind == K::Numeric && b.kind == K::Date) return moved_date(b.date, a.number);
            mismatch(op, a, b);
        case Op::Sub:
            if (a.kind == K::Numeric && b.kind == K::Numeric)
                return Value::numeric(a.number - b.number, most);
            if (a.kind == K::Character && b.kind == K::Character) {
                // The left text's trailing blanks move to the end of the result.
                s_.check_text_size(a.text.size(), b.text.size());
                const size_t kept = a.text.find_last_not_of(' ') + 1;
                std::string out = a.text.substr(0, kept);
                out += b.text;
                out.append(a.text.size() - kept, ' ');
                return Value::character(std::move(out));
            }
            if (a.kind == K::Date && b.kind == K::Numeric) return moved_date(a.date, -b.number);
            if (a.kind == K::Date && b.kind == K::Date)
                return Value::numeric(double(a.date) - double(b.date));
            mismatch(op, a, b);
        case Op::Mul:
        case Op::Div:
        case Op::Mod:
        case Op::Pow:
            if (a.kind != K::Numeric || b.kind != K::Numeric) mismatch(op, a, b);
            if (e.op == Op::Mul) {
                // Whole numbers multiply exactly up to 2^63; a product past it is a number
                // of the SET DECIMALS kind, as in the runtime.
                const double product = a.number * b.number;
                const bool whole = a.decimals == 0 && b.decimals == 0 &&
                                   std::fabs(a.number) < 0x1p63 && std::fabs(b.number) < 0x1p63;
                if (whole && std::fabs(product) >= 0x1p63) return Value::numeric(product, set);
                return Value::numeric(product, std::min(a.decimals + b.decimals, kMostDecimals));
            }
            if (e.op == Op::Pow) return Value::numeric(std::pow(a.number, b.number), set);
            // Division by zero: the runtime's standard error handler answers 0 and the
            // program goes on (inside TYPE the error makes the text's type "UE").
            if (b.number == 0) {
                if (in_type_) throw ScriptError{"division by zero"};
                return Value::numeric(0);
            }
            if (e.op == Op::Div) return Value::numeric(a.number / b.number, set);
            // A remainder of 0 is never -0 (which a power of -1 would tell from 0).
            return Value::numeric(std::fmod(a.number, b.number) + 0.0, set);
        case Op::Contains:
            if (a.kind != K::Character || b.kind != K::Character) mismatch(op, a, b);
            return Value::boolean(contains(b.text, a.text));
        case Op::Eq:
            return Value::boolean(equal(a, b, false));
        case Op::ExactEq:
            return Value::boolean(equal(a, b, true));
        case Op::Ne:
            return Value::boolean(!equal(a, b, false));
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge: {
            if (a.kind == K::Numeric && b.kind == K::Numeric)
                return Value::boolean(ordered(e.op, a, b));
            const int c = order(op, a, b);
            return Value::boolean(e.op == Op::Lt   ? c < 0
                                  : e.op == Op::Le ? c <= 0
                                  : e.op == Op::Gt ? c > 0
                                                   : c >= 0);
        }
        default:
            break;
    }
    throw ScriptError{"the operator " + op + " is not known"};
}

// IIF evaluates only the branch it takes.
Value Interpreter::eval_iif(const Expr& e) {
    return truthy(eval(*e.operands[0]), e.name.c_str()) ? eval(*e.operands[1])
                                                        : eval(*e.operands[2]);
}

// An argument passed with @ comes with its reference, which a script function binds its
// parameter to; a routine or a built-in reads it through the Arg (an array element as a copy
// of its own, as a routine's call may change the array).
std::vector<Arg> Interpreter::eval_args(const Expr& e, std::vector<Ref>& refs) {
    std::vector<Arg> args;
    args.reserve(e.operands.size());
    for (size_t i = 0; i < e.operands.size(); ++i) {
        if (!e.by_ref[i]) {
            args.push_back(Arg{eval(*e.operands[i])});
            continue;
        }
        if (refs.size() < i) refs.resize(i);
        refs.push_back(reference(*e.operands[i]));
        if (refs.back().array)
            args.push_back(Arg{*resolve(refs.back())});
        else
            args.push_back(Arg{Value::nil(), refs.back().target});
    }
    for (size_t i = 0; i < refs.size(); ++i)
        if (refs[i].array) args[i].variable = &args[i].value;
    return args;
}

enum TargetKind { kUnresolved, kRoutine, kFunction, kBuiltin };

// A call finds what its name stands for once, at its first run, and keeps it: the routine
// table, then the script's functions, then the built-ins.
Value Interpreter::eval_call(const Expr& e) {
    std::vector<Ref> refs;
    std::vector<Arg> args = eval_args(e, refs);
    place_ = e.place;
    // A built-in found before a script function of its name was defined (at the prompt) is
    // looked for again, as script functions come first.
    if (e.target_kind == kBuiltin && e.target_functions != functions_.size())
        e.target_kind = kUnresolved;
    if (e.target_kind == kUnresolved) {
        e.target_functions = functions_.size();
        if (const RoutineEntry* r = routine_find(e.name.c_str(), e.name.size())) {
            e.target = r;
            e.target_kind = kRoutine;
        } else if (auto fn = functions_.find(e.name); fn != functions_.end()) {
            e.target = fn->second;
            e.target_kind = kFunction;
        } else if (const BuiltinFn* b = find_builtin(e.name)) {
            e.target = b;
            e.target_kind = kBuiltin;
        } else {
            unknown_function(e.name);
        }
    }
    switch (e.target_kind) {
        case kRoutine:
            return call_routine(*static_cast<const RoutineEntry*>(e.target), args);
        case kFunction:
            return call_function(*static_cast<const Function*>(e.target), args, refs);
        default: {
            // EVAL's own parameters passed with @ are the variables, as a function's are.
            if (!refs.empty() && e.name == "EVAL") return eval_with_refs(args, refs);
            Value v;
            try {
                v = (*static_cast<const BuiltinFn*>(e.target))(s_, args);
            } catch (const ScriptError&) {
                // A built-in that ran a block the error came from is one of the calls, as the
                // runtime lists them (ASORT(0)); EVAL is not, as the runtime runs it in place.
                if (!called_from_.empty() && e.name != "EVAL")
                    called_from_.push_back(e.name + "(0)");
                throw;
            }
            s_.check_value(v);  // --memory holds every value a built-in gives
            return v;
        }
    }
}

std::string Interpreter::type_of(const std::string& text) {
    if (text.find_first_of("\n\r;") != std::string::npos) return "UE";
    static const std::string kName = "TYPE";
    const std::string source = "? (" + text + ")";
    auto probe = std::make_unique<Program>();
    try {
        parse_into(*probe, SourceText{&kName, &source, 1});
    } catch (const ParseError&) {
        return "UE";
    }
    if (probe->main.size() != 1 || !probe->functions.empty() ||
        probe->main[0]->kind != Stmt::Kind::Print || probe->main[0]->exprs.size() != 1)
        return "UE";
    const Expr& e = *probe->main[0]->exprs[0];
    if (e.kind == Expr::Kind::CodeBlock) return "B";
    // The names a macro sees; a code block's body is its own.
    bool unknown = false, block = false;
    const std::function<void(const Expr&)> walk = [&](const Expr& x) {
        if (x.kind == Expr::Kind::CodeBlock) {
            block = true;
            return;
        }
        if (x.kind == Expr::Kind::Variable && !globals_.count(x.name)) unknown = true;
        if (x.kind == Expr::Kind::Call && !routine_find(x.name.c_str(), x.name.size()) &&
            !functions_.count(x.name) && !find_builtin(x.name))
            unknown = true;
        for (const ExprPtr& o : x.operands)
            if (o) walk(*o);
    };
    walk(e);
    if (unknown) return "U";
    const Place at = place_;
    const bool outer = in_type_;
    in_type_ = true;
    std::string letter;
    try {
        const Value v = eval(e);
        letter = v.is_nil() ? "U" : type_name(v);
    } catch (const ScriptError&) {
        letter = "UE";
    } catch (...) {
        in_type_ = outer;
        throw;
    }
    in_type_ = outer;
    place_ = at;
    // A block made on the way may outlive the call: the tree it runs stays.
    if (block) probes_.push_back(std::move(probe));
    return letter;
}

Value Interpreter::call(const std::string& name, std::vector<Arg>& args) {
    if (const RoutineEntry* r = routine_find(name.c_str(), name.size()))
        return call_routine(*r, args);
    auto fn = functions_.find(name);
    if (fn != functions_.end()) {
        std::vector<Ref> refs;
        return call_function(*fn->second, args, refs);
    }
    if (const BuiltinFn* b = find_builtin(name)) {
        Value v = (*b)(s_, args);
        s_.check_value(v);
        return v;
    }
    unknown_function(name);
}

void Interpreter::unknown_function(const std::string& name) {
    throw ScriptError{"unknown function " + name + "()"};
}

Value Interpreter::call_routine(const RoutineEntry& r, std::vector<Arg>& args) {
    CallResult result = s_.host.call(r.routine, std::span<const Arg>(args));
    if (result.error == HOST_ERROR_MEMORY)
        throw FatalError{"unrecoverable error 5304: memory exhausted in " + std::string(r.name) +
                             " (the limit is " + std::to_string(s_.host.memory().limit) + " bytes)",
                         1};
    if (!result.defects.empty())
        throw FatalError{"defect in the routine " + std::string(r.name) + ": " + result.defects[0],
                         3};
    return std::move(result.value);
}

void Interpreter::enter_function(const Function& fn, const std::vector<Arg>& args,
                                 std::vector<Ref>& refs) {
    if (frames_.size() >= kMaxDepth)
        throw ScriptError{"calls nested too deep in " + fn.name + "()"};
    if (args.size() > fn.params.size())
        throw ScriptError{fn.name + "() takes " + std::to_string(fn.params.size()) +
                          " parameter(s), not " + std::to_string(args.size())};
    auto locals = std::make_shared<Locals>();
    // A parameter passed with @ is the caller's variable, not a copy of it.
    for (size_t i = 0; i < fn.params.size(); ++i) {
        if (i < refs.size() && refs[i].bound())
            locals->refs.emplace(fn.params[i], std::move(refs[i]));
        else if (i < args.size() && args[i].variable)
            locals->refs.emplace(fn.params[i], Ref{args[i].variable, nullptr, nullptr, 0, true});
        else
            locals->vars[fn.params[i]] = i < args.size() ? args[i].get() : Value::nil();
    }
    frames_.push_back(Frame{std::move(locals), &fn, fn.program, {}});
    returned_ = Value::nil();
}

Value Interpreter::leave_function(const Function& fn, Flow f) {
    pop_frame();
    if (f == Flow::Exit || f == Flow::Loop)
        throw ScriptError{std::string(f == Flow::Exit ? "EXIT" : "LOOP") + " outside a loop in " +
                          fn.name + "()"};
    Value out = std::move(returned_);
    returned_ = Value::nil();
    return out;
}

// Only what the call needs while the body runs lives in this frame, which every level of a
// recursion passes through; the rest is in enter_function and leave_function.
Value Interpreter::call_function(const Function& fn, std::vector<Arg>& args,
                                 std::vector<Ref>& refs) {
    enter_function(fn, args, refs);
    const Place caller = place_;
    Flow f;
    try {
        f = exec_block(fn.body);
    } catch (const ScriptError&) {
        pop_frame();
        note_unwound(fn.name, caller);
        throw;
    } catch (...) {
        pop_frame();
        throw;
    }
    place_ = caller;
    return leave_function(fn, f);
}

}  // namespace xbn::shell
