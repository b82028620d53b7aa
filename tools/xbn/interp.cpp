// The shell's evaluator: statements, expressions, and calls of routines through the host.
#include "interp.h"

#include <xbnative/routines.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "numbers.h"
#include "thread_stack.h"

namespace xbn::shell {

namespace {

constexpr size_t kMaxDepth = 2000;  // nested script function calls

// The most stack the evaluator takes below the start of a run: the thread's stack but 2 MB
// (half of a small one), so that the deepest level still has room for a routine or a
// built-in, and no more than 6 MB.
size_t stack_budget() {
    size_t size = thread_stack_size();
    constexpr size_t kMargin = size_t(2) << 20;
    if (size == 0) size = size_t(1) << 20;
    return std::min(size < 2 * kMargin ? size / 2 : size - kMargin, size_t(6) << 20);
}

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
            const int c = a.text.compare(b.text);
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
    return order(exact ? "==" : "=", a, b) == 0;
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

// The $ operator, by Knuth, Morris and Pratt: time linear in the texts' lengths whatever
// bytes they hold (a plain search can take the product of the two). An empty text is found
// nowhere, as the runtime has it.
bool contains(const std::string& text, const std::string& part) {
    if (part.empty()) return false;
    // border[i]: the length of the longest proper prefix of part[0..i] that also ends it.
    std::vector<size_t> border(part.size(), 0);
    for (size_t i = 1, k = 0; i < part.size(); ++i) {
        while (k > 0 && part[i] != part[k]) k = border[k - 1];
        if (part[i] == part[k]) ++k;
        border[i] = k;
    }
    for (size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != part[k]) k = border[k - 1];
        if (text[i] == part[k] && ++k == part.size()) return true;
    }
    return false;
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

bool truthy(const Value& v, const char* what) {
    if (v.kind != Value::Kind::Logical)
        throw ScriptError{std::string(what) + " needs a logical value, not " + kind_word(v)};
    return v.logical;
}

Interpreter::~Interpreter() {
    for (const auto& holder : holders_)
        if (const auto array = holder.lock()) array->clear();
}

void Interpreter::begin_run() {
    stack_top_ = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    stack_budget_ = stack_budget();
}

void Interpreter::check_stack() const {
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (stack_top_ > here && stack_top_ - here > stack_budget_)
        throw ScriptError{"calls, blocks and expressions nested too deep for the stack"};
}

void Interpreter::step() {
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

void Interpreter::parse(Program& program, const Source& source) {
    // The tree points at the source's name for its messages: keep it where it never moves.
    names_.push_back(std::make_unique<std::string>(source.name));
    SourceText st{names_.back().get(), &source.text, source.first_line};
    parse_into(program, st);
}

void Interpreter::adopt(std::unique_ptr<Program> program) {
    for (const auto& fn : program->functions) functions_[fn->name] = fn.get();
    programs_.push_back(std::move(program));
}

int Interpreter::run(const std::vector<Source>& sources) {
    begin_run();
    // The run's own books (the programs parsed, their functions) may run out of memory as a
    // value may: the same error, caught here, so that nothing leaves the run by an exception.
    try {
        std::vector<std::unique_ptr<Program>> parsed;
        for (const Source& src : sources) {
            auto program = std::make_unique<Program>();
            try {
                parse(*program, src);
            } catch (const ParseError& e) {
                report(e.place, e.message);
                return 1;
            }
            parsed.push_back(std::move(program));
        }
        for (auto& p : parsed) {
            for (const auto& fn : p->functions) {
                if (functions_.count(fn->name)) {
                    report(fn->place, "FUNCTION " + fn->name + " is defined twice");
                    return 1;
                }
                functions_[fn->name] = fn.get();
            }
        }
        for (auto& p : parsed) programs_.push_back(std::move(p));
        const size_t first = programs_.size() - parsed.size();
        for (size_t i = first; i < programs_.size(); ++i) {
            try {
                if (exec_block(programs_[i]->main) == Flow::Return) break;
            } catch (const ScriptError& e) {
                report(place_, e.message);
                return 1;
            } catch (const FatalError& e) {
                report(place_, e.message);
                return e.exit_code;
            } catch (const std::length_error&) {
                report_exhausted();
                return 1;
            }
        }
    } catch (const std::bad_alloc&) {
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
    }
    const Program& p = *program;
    adopt(std::move(program));
    try {
        exec_block(p.main);
    } catch (const ScriptError& e) {
        report(place_, e.message);
    } catch (const FatalError& e) {
        report(place_, e.message);
        exit_code = e.exit_code;
        return false;
    } catch (const std::bad_alloc&) {
        report_exhausted();
    } catch (const std::length_error&) {
        report_exhausted();
    }
    frames_.clear();
    return true;
}

Interpreter::Flow Interpreter::exec_block(const Block& block) {
    for (const StmtPtr& st : block) {
        const Flow f = exec(*st);
        if (f != Flow::Normal) return f;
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
        case Stmt::Kind::If:
            for (size_t i = 0; i < st.blocks.size(); ++i) {
                if (i < st.conditions.size()) {
                    place_ = st.conditions[i]->place;
                    if (!truthy(eval(*st.conditions[i]), st.name.empty() ? "IF" : "CASE")) continue;
                }
                return exec_block(st.blocks[i]);
            }
            return Flow::Normal;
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
        case Stmt::Kind::Local:
        case Stmt::Kind::Keyboard:
            return exec_store(st);
    }
    return Flow::Normal;
}

// The statements with the most locals live apart from exec, which every level of a nested
// script passes through, so that its frame stays small.
Interpreter::Flow Interpreter::exec_print(const Stmt& st) {
    std::string line;
    for (size_t i = 0; i < st.exprs.size(); ++i) {
        if (i) line += ' ';
        line += value_text(eval(*st.exprs[i]));
        place_ = st.place;
    }
    if (st.newline) line += '\n';
    if (s_.print) {
        s_.print(line);
        return Flow::Normal;
    }
    if (std::fwrite(line.data(), 1, line.size(), s_.out) != line.size() ||
        (s_.interactive && std::fflush(s_.out) != 0))
        throw ScriptError{std::string("cannot write the output: ") + std::strerror(errno)};
    return Flow::Normal;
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
            Scope& scope = frames_.empty() ? globals_ : frames_.back();
            scope[st.names[i]] = std::move(v);
        }
        return Flow::Normal;
    }
    const Value v = eval(*st.exprs[0]);
    if (v.kind != Value::Kind::Character) throw ScriptError{"KEYBOARD needs a character value"};
    s_.check_queue_size(v.text.size());
    for (unsigned char c : v.text) s_.keyboard.push_back({c, nullptr});
    return Flow::Normal;
}

Value* Interpreter::slot(const std::string& name, bool create) {
    if (!frames_.empty()) {
        auto it = frames_.back().find(name);
        if (it != frames_.back().end()) return &it->second;
    }
    auto it = globals_.find(name);
    if (it != globals_.end()) return &it->second;
    if (!create) return nullptr;
    return &globals_[name];
}

Value Interpreter::eval(const Expr& e) {
    check_stack();
    switch (e.kind) {
        case Expr::Kind::Literal:
            return e.value;
        case Expr::Kind::Variable: {
            const Value* v = slot(e.name, false);
            return v ? *v : Value::nil();
        }
        case Expr::Kind::Index:
        case Expr::Kind::ArrayLit:
        case Expr::Kind::Assign:
            return eval_store(e);
        case Expr::Kind::Call:
            return eval_call(e);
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

// Arrays and assignments, apart from eval for the same reason as exec_print.
Value Interpreter::eval_store(const Expr& e) {
    if (e.kind == Expr::Kind::Index) return element(eval(*e.operands[0]), eval(*e.operands[1]));
    if (e.kind == Expr::Kind::ArrayLit) {
        std::vector<Value> elements;
        for (const ExprPtr& op : e.operands) elements.push_back(eval(*op));
        return Value::make_array(std::move(elements));
    }
    Value v = eval(*e.operands[1]);
    const Expr& target = *e.operands[0];
    if (target.kind == Expr::Kind::Variable) {
        *slot(target.name, true) = v;
        return v;
    }
    const Value base = eval(*target.operands[0]);
    element(base, eval(*target.operands[1])) = v;
    if (v.kind == Value::Kind::Array) note_holder(base);
    return v;
}

Value Interpreter::binary(const Expr& e, const Value& a, const Value& b) {
    using K = Value::Kind;
    const std::string& op = e.name;
    // Results carry decimals as the runtime derives them: the larger of the two for + and -,
    // their sum for *, the SET DECIMALS setting for / ^ %.
    const int most = std::max(a.decimals, b.decimals), set = s_.numbers.decimals;
    switch (e.op) {
        case Op::Add:
            if (a.kind == K::Numeric && b.kind == K::Numeric)
                return Value::numeric(a.number + b.number, most);
            if (a.kind == K::Character && b.kind == K::Character) {
                s_.check_text_size(a.text.size(), b.text.size());
                return Value::character(a.text + b.text);
            }
            if (a.kind == K::Date && b.kind == K::Numeric) return moved_date(a.date, b.number);
            if (a.kind == K::Numeric && b.kind == K::Date) return moved_date(b.date, a.number);
            mismatch(op, a, b);
        case Op::Sub:
            if (a.kind == K::Numeric && b.kind == K::Numeric)
                return Value::numeric(a.number - b.number, most);
            if (a.kind == K::Date && b.kind == K::Numeric) return moved_date(a.date, -b.number);
            if (a.kind == K::Date && b.kind == K::Date)
                return Value::numeric(double(a.date) - double(b.date));
            mismatch(op, a, b);
        case Op::Mul:
        case Op::Div:
        case Op::Mod:
        case Op::Pow:
            if (a.kind != K::Numeric || b.kind != K::Numeric) mismatch(op, a, b);
            if (e.op == Op::Mul)
                return Value::numeric(a.number * b.number,
                                      std::min(a.decimals + b.decimals, kMostDecimals));
            if (e.op == Op::Pow) return Value::numeric(std::pow(a.number, b.number), set);
            if (b.number == 0) throw ScriptError{"division by zero"};
            if (e.op == Op::Div) return Value::numeric(a.number / b.number, set);
            return Value::numeric(std::fmod(a.number, b.number), set);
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
            return Value::boolean(order(op, a, b) < 0);
        case Op::Le:
            return Value::boolean(order(op, a, b) <= 0);
        case Op::Gt:
            return Value::boolean(order(op, a, b) > 0);
        case Op::Ge:
            return Value::boolean(order(op, a, b) >= 0);
        default:
            break;
    }
    throw ScriptError{"the operator " + op + " is not known"};
}

// IIF evaluates only the branch it takes.
Value Interpreter::eval_iif(const Expr& e) {
    if (e.operands.size() != 3) throw ScriptError{e.name + " takes a condition and two values"};
    return truthy(eval(*e.operands[0]), e.name.c_str()) ? eval(*e.operands[1])
                                                        : eval(*e.operands[2]);
}

std::vector<Arg> Interpreter::eval_args(const Expr& e) {
    std::vector<Arg> args;
    args.reserve(e.operands.size());
    for (size_t i = 0; i < e.operands.size(); ++i) {
        if (e.by_ref[i])
            args.push_back(Arg{Value::nil(), slot(e.operands[i]->name, true)});
        else
            args.push_back(Arg{eval(*e.operands[i])});
    }
    return args;
}

Value Interpreter::eval_call(const Expr& e) {
    if (e.name == "IIF" || e.name == "IF") return eval_iif(e);
    std::vector<Arg> args = eval_args(e);
    place_ = e.place;
    return call(e.name, args);
}

Value Interpreter::call(const std::string& name, std::vector<Arg>& args) {
    if (const RoutineEntry* r = routine_find(name.c_str(), name.size()))
        return call_routine(*r, args);
    auto fn = functions_.find(name);
    if (fn != functions_.end()) return call_function(*fn->second, args);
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

void Interpreter::enter_function(const Function& fn, const std::vector<Arg>& args) {
    if (frames_.size() >= kMaxDepth)
        throw ScriptError{"calls nested too deep in " + fn.name + "()"};
    if (args.size() > fn.params.size())
        throw ScriptError{fn.name + "() takes " + std::to_string(fn.params.size()) +
                          " parameter(s), not " + std::to_string(args.size())};
    Scope frame;
    for (size_t i = 0; i < fn.params.size(); ++i)
        frame[fn.params[i]] = i < args.size() ? args[i].get() : Value::nil();
    frames_.push_back(std::move(frame));
    returned_ = Value::nil();
}

Value Interpreter::leave_function(const Function& fn, std::vector<Arg>& args, Flow f) {
    // Parameters passed with @ take back what the function left in them.
    for (size_t i = 0; i < args.size() && i < fn.params.size(); ++i)
        if (args[i].variable) *args[i].variable = frames_.back()[fn.params[i]];
    frames_.pop_back();
    if (f == Flow::Exit || f == Flow::Loop)
        throw ScriptError{std::string(f == Flow::Exit ? "EXIT" : "LOOP") + " outside a loop in " +
                          fn.name + "()"};
    Value out = std::move(returned_);
    returned_ = Value::nil();
    return out;
}

// Only what the call needs while the body runs lives in this frame, which every level of a
// recursion passes through; the rest is in enter_function and leave_function.
Value Interpreter::call_function(const Function& fn, std::vector<Arg>& args) {
    enter_function(fn, args);
    const Place caller = place_;
    Flow f;
    try {
        f = exec_block(fn.body);
    } catch (...) {
        frames_.pop_back();
        throw;
    }
    place_ = caller;
    return leave_function(fn, args, f);
}

}  // namespace xbn::shell
