// The string and array functions of the dialect's standard library that the other modules
// leave out: STUFF, PADC, ISALPHA, ISDIGIT, ISUPPER, ISLOWER, ADEL, AINS, AFILL, ACOPY,
// ACLONE, ATAIL.
#include <algorithm>
#include <cmath>

#include "numbers.h"
#include "shell.h"

namespace xbn::shell {

namespace {

ArrayRef array_param(const Args& a, size_t i) {
    if (i >= a.size() || a[i].get().kind != Value::Kind::Array)
        a.fail("argument " + std::to_string(i + 1) + " must be an array");
    return a[i].get().array;
}

// A position or count argument, truncated, within what any string or array can reach.
long long place_arg(const Args& a, size_t i, long long missing) {
    return (long long)a.whole(i, double(missing), 1e15);
}

// A copy of an array and of the arrays inside it; an array met again (a cycle) is shared.
Value deep_copy(const Value& v, std::vector<std::pair<const void*, Value>>& done, size_t depth) {
    if (v.kind != Value::Kind::Array) return v;
    for (const auto& [from, to] : done)
        if (from == v.array.get()) return to;
    Value copy = Value::make_array({});
    done.emplace_back(v.array.get(), copy);
    copy.array->reserve(v.array->size());
    for (const Value& e : *v.array)
        copy.array->push_back(depth < kMostDimensions ? deep_copy(e, done, depth + 1) : e);
    return copy;
}

// The first character of a text is of a kind; false for an empty text or another value.
template <typename Test>
Value first_is(const Args& a, Test test) {
    const Value& v = a[0].get();
    return Value::boolean(v.kind == Value::Kind::Character && !v.text.empty() &&
                          test(static_cast<unsigned char>(v.text[0])));
}

void add(Tables& t) {
    // STUFF(text, start, delete, insert): a start of 0 is 1, one past the end (or below 0)
    // appends; a delete below 0 takes the rest of the text.
    t.builtin("STUFF", 4, 4, [](Session& s, Args& a) {
        const std::string& text = a.text(0);
        const std::string& insert = a.text(3);
        const auto size = (long long)text.size();
        long long start = place_arg(a, 1, 1);
        if (start == 0) start = 1;
        if (start < 0 || start > size) start = size + 1;
        long long remove = place_arg(a, 2, 0);
        const long long rest = size - start + 1;
        if (remove < 0 || remove > rest) remove = rest;
        s.check_text_size(text.size(), insert.size());
        std::string out = text.substr(0, size_t(start - 1));
        out += insert;
        out.append(text, size_t(start - 1 + remove));
        return Value::character(std::move(out));
    });
    // PADC(value, length [, fill]): centred, the odd blank on the right; cut to length.
    t.builtin("PADC", {2, 3, "takes a value, a length and an optional fill character"},
              [](Session& s, Args& a) {
                  const Value& v = a[0].get();
                  std::string text;
                  if (v.kind == Value::Kind::Character) {
                      text = v.text;
                  } else if (v.kind == Value::Kind::Numeric) {
                      text = str_default(v);
                      text.erase(0, text.find_first_not_of(' '));
                  } else {
                      return Value::character("");
                  }
                  const double n = std::trunc(a.number(1));
                  if (n <= 0) return Value::character("");
                  if (n > double(kMostElements) * 16) a.fail("the length is too large");
                  const size_t length = size_t(n);
                  s.check_text_size(length);
                  const char fill = a.has(2) && !a.text(2).empty() ? a.text(2)[0] : ' ';
                  if (text.size() >= length) return Value::character(text.substr(0, length));
                  const size_t left = (length - text.size()) / 2;
                  std::string out(left, fill);
                  out += text;
                  out.append(length - out.size(), fill);
                  return Value::character(std::move(out));
              });
    t.builtin("ISALPHA", 1, 1, [](Session&, Args& a) {
        return first_is(a, [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
    });
    t.builtin("ISDIGIT", 1, 1, [](Session&, Args& a) {
        return first_is(a, [](unsigned char c) { return c >= '0' && c <= '9'; });
    });
    t.builtin("ISUPPER", 1, 1, [](Session&, Args& a) {
        return first_is(a, [](unsigned char c) { return c >= 'A' && c <= 'Z'; });
    });
    t.builtin("ISLOWER", 1, 1, [](Session&, Args& a) {
        return first_is(a, [](unsigned char c) { return c >= 'a' && c <= 'z'; });
    });
    // ADEL(array, n): the elements after n move up one, the last becomes NIL. AINS(array, n):
    // those from n move down one, the last falls off, n becomes NIL. A place of 0 is 1; one
    // outside the array changes nothing.
    for (const bool remove : {true, false}) {
        t.builtin(remove ? "ADEL" : "AINS", 2, 2, [remove](Session&, Args& a) {
            ArrayRef e = array_param(a, 0);
            long long n = place_arg(a, 1, 0);
            if (n == 0) n = 1;
            if (n >= 1 && n <= (long long)e->size()) {
                const auto at = e->begin() + long(n - 1);
                if (remove)
                    std::rotate(at, at + 1, e->end());
                else
                    std::rotate(at, e->end() - 1, e->end());
                (remove ? e->back() : *at) = Value::nil();
            }
            return a[0].get();
        });
    }
    // AFILL(array, value [, start [, count]]): a start of 0 is 1; no count fills to the end,
    // one of 0 fills nothing, one below 0 fills the whole array from the first element and
    // nothing from a later one, as the runtime does.
    t.builtin("AFILL", 2, 4, [](Session&, Args& a) {
        ArrayRef e = array_param(a, 0);
        const auto size = (long long)e->size();
        long long start = place_arg(a, 2, 1);
        if (start == 0) start = 1;
        long long count = place_arg(a, 3, size);
        if (count < 0) count = start == 1 ? size : 0;
        for (long long i = start; i >= 1 && i <= size && i < start + count; ++i)
            (*e)[size_t(i - 1)] = a[1].get();
        return a[0].get();
    });
    // ACOPY(from, to [, start [, count [, target]]]): as far as either array goes; a count
    // below 0 copies to the end, one of 0 nothing; a target below 0 or past the end is the
    // last element.
    t.builtin("ACOPY", 2, 5, [](Session&, Args& a) {
        ArrayRef from = array_param(a, 0), to = array_param(a, 1);
        const auto size = (long long)to->size();
        long long start = place_arg(a, 2, 1), at = place_arg(a, 4, 1);
        if (start == 0) start = 1;
        if (at == 0) at = 1;
        if (at < 0 || at > size) at = size;
        long long count = place_arg(a, 3, (long long)from->size());
        if (count < 0) count = (long long)from->size();
        for (long long n = 0; n < count && start >= 1 && at >= 1 &&
                              start + n <= (long long)from->size() && at + n <= size;
             ++n)
            (*to)[size_t(at + n - 1)] = (*from)[size_t(start + n - 1)];
        return a[1].get();
    });
    t.builtin("ACLONE", 1, 1, [](Session& s, Args& a) {
        const Value& v = a[0].get();
        if (v.kind != Value::Kind::Array) return Value::nil();
        std::vector<std::pair<const void*, Value>> done;
        Value copy = deep_copy(v, done, 0);
        s.check_value(copy);
        return copy;
    });
    t.builtin("ATAIL", 1, 1, [](Session&, Args& a) {
        ArrayRef e = array_param(a, 0);
        return e->empty() ? Value::nil() : e->back();
    });
}

}  // namespace

const Module kLibraryModule{"library", add, nullptr, nullptr};

}  // namespace xbn::shell
