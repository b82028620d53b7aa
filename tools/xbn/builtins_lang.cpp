// The built-ins of the language itself: code blocks (EVAL, AEVAL, ASORT), output (QOUT,
// QQOUT) and HB_NTOS.
#include <algorithm>
#include <cmath>

#include "dates.h"
#include "interp.h"
#include "numbers.h"
#include "shell.h"

namespace xbn::shell {

namespace {

ArrayRef array_of(const Args& a, size_t i) {
    const Value& v = a[i].get();
    if (v.kind != Value::Kind::Array)
        a.fail("argument " + std::to_string(i + 1) + " must be an array");
    return v.array;
}

// The part of an array that start and count name (1-based) as a half-open range of
// indexes: a start of 0 is 1 and a negative one names nothing; a count that is absent, 0
// or negative goes to the end.
// A count below 0 runs to the end; one of 0 runs to the end too, or over nothing when
// zero_is_none (AEVAL's count, as the runtime takes it).
std::pair<size_t, size_t> span_of(const Args& a, size_t i, size_t size, bool zero_is_none = false) {
    double start = a.whole(i, 1);
    if (start == 0) start = 1;
    if (start < 0 || start > double(size)) return {size, size};
    const double most = double(size) - start + 1;
    double count = a.whole(i + 1, most);
    if (count == 0 && zero_is_none) return {size, size};
    if (count <= 0) count = most;
    return {size_t(start) - 1, size_t(start) - 1 + size_t(std::min(count, most))};
}

// The order ASORT gives values without a block: texts byte by byte, then logicals, dates and
// numbers, each in their own order, then the values that have none.
int kind_rank(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Character:
            return 0;
        case Value::Kind::Logical:
            return 1;
        case Value::Kind::Date:
            return 2;
        case Value::Kind::Numeric:
            return 3;
        default:
            return 4;
    }
}

bool sorts_before(const Value& a, const Value& b) {
    const int ra = kind_rank(a), rb = kind_rank(b);
    if (ra != rb) return ra < rb;
    switch (a.kind) {
        case Value::Kind::Character:
            return a.text < b.text;
        case Value::Kind::Logical:
            return !a.logical && b.logical;
        case Value::Kind::Date:
            return a.date < b.date;
        case Value::Kind::Numeric:
            return a.number < b.number;
        default:
            return false;
    }
}

// A merge sort: whatever a block answers (even answers that contradict each other), it ends,
// and every element stays in the array.
template <typename Less>
void merge_sort(std::vector<Value>& v, Less less) {
    std::vector<Value> tmp(v.size());
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, v.size()),
                         hi = std::min(lo + 2 * width, v.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) tmp[k++] = less(v[j], v[i]) ? v[j++] : v[i++];
            while (i < mid) tmp[k++] = v[i++];
            while (j < hi) tmp[k++] = v[j++];
        }
        v.swap(tmp);
    }
}

void add(Tables& t) {
    // EVAL(block [, args...]): the value of the block's last expression.
    const Arity eval{1, SIZE_MAX, "takes a code block and its arguments"};
    t.builtin("EVAL", eval, [](Session& s, Args& a) {
        std::vector<Value> args;
        for (size_t i = 1; i < a.size(); ++i) args.push_back(a[i].get());
        if (a[0].get().kind != Value::Kind::Block) a.fail("argument 1 must be a code block");
        return s.interpreter().eval_block(a[0].get(), std::move(args));
    });
    // AEVAL(array, block [, start [, count]]): the block on each element and its index.
    t.builtin("AEVAL", 2, 4, [](Session& s, Args& a) {
        const Value array = a[0].get();
        ArrayRef elements = array_of(a, 0);
        const Value block = a[1].get();
        if (block.kind != Value::Kind::Block) a.fail("argument 2 must be a code block");
        const auto [from, to] = span_of(a, 2, elements->size(), true);
        for (size_t i = from; i < to && i < elements->size(); ++i)
            s.interpreter().eval_block(block, {(*elements)[i], Value::numeric(double(i + 1))});
        return array;
    });
    // ASORT(array [, start [, count [, block]]]): in place; the block says whether its first
    // argument goes before its second.
    t.builtin("ASORT", 1, 4, [](Session& s, Args& a) {
        const Value array = a[0].get();
        ArrayRef elements = array_of(a, 0);
        const auto [from, to] = span_of(a, 1, elements->size());
        std::vector<Value> part(elements->begin() + long(from), elements->begin() + long(to));
        if (a.has(3)) {
            const Value block = a[3].get();
            if (block.kind != Value::Kind::Block) a.fail("argument 4 must be a code block");
            merge_sort(part, [&](const Value& x, const Value& y) {
                return truthy(s.interpreter().eval_block(block, {x, y}), "the ASORT block");
            });
        } else {
            merge_sort(part, sorts_before);
        }
        // The block may have changed the array's size: what is still there takes the order.
        for (size_t i = 0; i < part.size() && from + i < elements->size(); ++i)
            (*elements)[from + i] = std::move(part[i]);
        return array;
    });
    // QOUT(values...) and QQOUT(values...): as ? and ?? print them.
    for (const bool newline : {true, false}) {
        t.builtin(newline ? "QOUT" : "QQOUT", kAnyArity, [newline](Session& s, Args& a) {
            std::string line = newline ? "\n" : "";
            for (size_t i = 0; i < a.size(); ++i) {
                if (i) line += ' ';
                line += printed_text(s, a[i].get());
            }
            s.interpreter().print(line);
            return Value::nil();
        });
    }
    // TYPE(text): the type of the expression the text holds, as a macro sees it.
    t.builtin("TYPE", 1, 1, [](Session& s, Args& a) {
        return Value::character(s.interpreter().type_of(a.text(0)));
    });
    // HB_NTOS(n): STR(n) without its leading blanks.
    t.builtin("HB_NTOS", 1, 1, [](Session&, Args& a) {
        const Value& v = a[0].get();
        if (v.kind != Value::Kind::Numeric) return Value::character("");
        std::string text = str_default(v);
        text.erase(0, text.find_first_not_of(' '));
        return Value::character(std::move(text));
    });
}

}  // namespace

const Module kLanguageModule{"language", add, nullptr, nullptr};

}  // namespace xbn::shell
