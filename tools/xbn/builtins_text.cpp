// Built-ins that ordinary application code leans on: trimming, searching and replacing in
// text, growing and searching arrays, and EMPTY, with the xBase runtime's usual meaning.
#include <cmath>
#include <string>
#include <string_view>

#include "interp.h"
#include "shell.h"
#include "text/string_ops.h"

namespace xbn::shell {

namespace {

// LTRIM drops the blanks the runtime skips in front (space, tab, line feed, carriage return);
// RTRIM only trailing spaces.
std::string_view left_trimmed(std::string_view s) {
    const size_t at = s.find_first_not_of(" \t\n\r");
    return at == std::string_view::npos ? std::string_view() : s.substr(at);
}

std::string_view right_trimmed(std::string_view s) {
    const size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

Value trim(const Args& a, bool left, bool right) {
    std::string_view s = a.text(0);
    if (left) s = left_trimmed(s);
    if (right) s = right_trimmed(s);
    return Value::character(std::string(s));
}

const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The offset of the first occurrence of search's needle in text from at on, -1 when none: by
// the library's search, linear whatever bytes the two hold.
ptrdiff_t found(const SubstringSearch& search, const std::string& text, size_t at) {
    const ptrdiff_t k = search.find(bytes(text) + at, text.size() - at);
    return k < 0 ? -1 : ptrdiff_t(at) + k;
}

// The position from 1 of sub in text, the first or the last; 0 when absent or sub is empty.
Value position(const Args& a, bool last) {
    const std::string& sub = a.text(0);
    const std::string& text = a.text(1);
    if (sub.empty()) return Value::numeric(0);
    if (last) {
        const size_t at = text.rfind(sub);
        return Value::numeric(at == std::string::npos ? 0 : double(at + 1));
    }
    return Value::numeric(double(found(SubstringSearch(bytes(sub), sub.size()), text, 0) + 1));
}

ArrayRef array_arg(const Args& a, size_t i) {
    if (i >= a.size() || a[i].get().kind != Value::Kind::Array)
        a.fail("argument " + std::to_string(i + 1) + " must be an array");
    return a[i].get().array;
}

// How ASCAN compares: as = does, so a string matches every element it begins; values of
// other kinds never match.
bool scan_match(const Value& element, const Value& wanted) {
    if (element.kind != wanted.kind) return false;
    switch (element.kind) {
        case Value::Kind::Nil:
            return true;
        case Value::Kind::Character:
            return element.text.compare(0, wanted.text.size(), wanted.text) == 0;
        case Value::Kind::Numeric:
            return element.number == wanted.number;
        case Value::Kind::Logical:
            return element.logical == wanted.logical;
        case Value::Kind::Date:
            return element.date == wanted.date;
        case Value::Kind::Array:
            return element.array == wanted.array;
        case Value::Kind::Block:
            return element.block == wanted.block;
    }
    return false;
}

constexpr size_t kLongestText = size_t(1) << 28;

void add(Tables& t) {
    t.builtin("LTRIM", 1, 1, [](Session&, Args& a) { return trim(a, true, false); });
    t.builtin("RTRIM", 1, 1, [](Session&, Args& a) { return trim(a, false, true); });
    t.builtin("TRIM", 1, 1, [](Session&, Args& a) { return trim(a, false, true); });
    t.builtin("ALLTRIM", 1, 1, [](Session&, Args& a) { return trim(a, true, true); });
    t.builtin("AT", 2, 2, [](Session&, Args& a) { return position(a, false); });
    t.builtin("RAT", 2, 2, [](Session&, Args& a) { return position(a, true); });

    // STRTRAN(text, search [, replace [, first [, count]]]): the occurrences from the first-th
    // on, count of them (all when missing or negative), replaced; a first or a count of 0
    // gives "", a negative first changes nothing, as the runtime does.
    t.builtin("STRTRAN", 2, 5, [](Session& session, Args& a) {
        const std::string& text = a.text(0);
        const std::string& search = a.text(1);
        const Value& with = a.has(2) ? a[2].get() : Value::nil();
        const std::string replace = with.kind == Value::Kind::Character ? with.text : "";
        const double first = a.whole(3, 1);
        const double count = a.whole(4, -1);
        if (first == 0 || count == 0) return Value::character("");
        if (first < 0 || search.empty()) return Value::character(text);
        std::string out;
        double seen = 0, done = 0;
        size_t at = 0;
        const SubstringSearch occurrence(bytes(search), search.size());
        for (;;) {
            const ptrdiff_t k = found(occurrence, text, at);
            if (k < 0 || (count > 0 && done >= count)) break;
            const size_t hit = size_t(k);
            out.append(text, at, hit - at);
            if (++seen >= first) {
                out += replace;
                ++done;
            } else {
                out += search;
            }
            if (out.size() > kLongestText) a.fail("the result would be too long");
            session.check_text_size(out.size());
            at = hit + search.size();
        }
        session.check_text_size(out.size(), text.size() - at);
        out.append(text, at, std::string::npos);
        return Value::character(std::move(out));
    });

    t.builtin("AADD", 2, 2, [](Session& session, Args& a) {
        ArrayRef array = array_arg(a, 0);
        if (array->size() >= kMostElements) a.fail("the array would be too large");
        session.check_array_size(array->size() + 1);
        array->push_back(a[1].get());
        settle_array(array);
        return a[1].get();
    });
    // ASIZE(array, n): shortened, or grown with NILs; the same array back.
    t.builtin("ASIZE", 2, 2, [](Session& session, Args& a) {
        ArrayRef array = array_arg(a, 0);
        const double n = a.whole(1, 0);
        if (n > double(kMostElements)) a.fail("the array would be too large");
        if (n > 0) session.check_array_size(size_t(n));
        array->resize(n < 0 ? 0 : size_t(n));
        settle_array(array);
        return a[0].get();
    });
    // ASCAN(array, value [, start [, count]]): the position of the first match, or 0.
    // With a block for the value, the first element for which the block gives .T.
    t.builtin("ASCAN", 2, 4, [](Session& s, Args& a) {
        ArrayRef array = array_arg(a, 0);
        const Value wanted = a[1].get();
        const bool by_block = wanted.kind == Value::Kind::Block;
        double start = a.whole(2, 1);
        if (start == 0) start = 1;
        // A count below 0 scans to the end, one of 0 scans nothing.
        double count = a.whole(3, double(array->size()));
        if (count < 0) count = double(array->size());
        if (start < 0) return Value::numeric(0);
        for (double i = start, n = 0; i <= double(array->size()) && n < count; ++i, ++n)
            if (size_t(i) > array->size())
                break;  // a block may shorten the array
            else if (by_block ? truthy(s.interpreter().eval_block(
                                           wanted, {(*array)[size_t(i) - 1], Value::numeric(i)}),
                                       "the ASCAN block")
                              : scan_match((*array)[size_t(i) - 1], wanted))
                return Value::numeric(i);
        return Value::numeric(0);
    });

    // EMPTY: NIL, .F., 0, the empty date, an array without elements, a text of blanks.
    t.builtin("EMPTY", 1, 1, [](Session&, Args& a) {
        const Value& v = a[0].get();
        switch (v.kind) {
            case Value::Kind::Nil:
                return Value::boolean(true);
            case Value::Kind::Character:
                return Value::boolean(v.text.find_first_not_of(" \t\n\r") == std::string::npos);
            case Value::Kind::Numeric:
                return Value::boolean(v.number == 0);
            case Value::Kind::Logical:
                return Value::boolean(!v.logical);
            case Value::Kind::Date:
                return Value::boolean(v.date == 0);
            case Value::Kind::Array:
                return Value::boolean(v.array->empty());
            case Value::Kind::Block:
                break;
        }
        return Value::boolean(false);
    });
}

}  // namespace

const Module kTextModule{"text", add, nullptr, nullptr};

}  // namespace xbn::shell
