// The text routines: the token scanner, the search, the editing operations, COUNTSTR, PARSESTR.
#include <cstring>
#include <random>

#include "host_fixture.h"
#include "kernel_levels.h"
#include "text/scan_token.h"
#include "text/string_ops.h"
#include "text/text_kernels.h"

using namespace xbn;
using namespace xbn::testing;

TEST(ScanToken, SplitsInPlaceAndKeepsOneCursor) {
    char text[] = ",,ab,,cd,";
    EXPECT_STREQ(scan_token(text, ","), "ab");
    EXPECT_EQ(std::memcmp(text, ",,ab\0,cd,", 9), 0);  // only the delimiter behind ab
    EXPECT_STREQ(scan_token(nullptr, ","), "cd");
    EXPECT_EQ(text[8], '\0');  // the last delimiter became NUL
    EXPECT_EQ(scan_token(nullptr, ","), nullptr);
    EXPECT_EQ(scan_token(nullptr, ","), nullptr);

    char only[] = ";;;";
    EXPECT_EQ(scan_token(only, ";"), nullptr);
    EXPECT_EQ(scan_cursor, only + 3);  // resting on the NUL
    EXPECT_STREQ(only, ";;;");

    char whole[] = "a b";
    EXPECT_STREQ(scan_token(whole, ""), "a b");  // an empty set: the whole rest
    EXPECT_EQ(scan_token(nullptr, ""), nullptr);

    // A new text during a scan starts over; the old text keeps its NULs.
    char first[] = "x y z", second[] = "p q";
    EXPECT_STREQ(scan_token(first, " "), "x");
    EXPECT_STREQ(scan_token(second, " "), "p");
    EXPECT_STREQ(scan_token(nullptr, " "), "q");
    EXPECT_EQ(std::memcmp(first, "x\0y z", 5), 0);
    // The set is read afresh on every call.
    char mixed[] = "a,b;c";
    EXPECT_STREQ(scan_token(mixed, ","), "a");
    EXPECT_STREQ(scan_token(nullptr, ";"), "b");
}

TEST(ScanToken, WithoutAnyScanGivesNull) {
    scan_cursor = nullptr;
    EXPECT_EQ(scan_token(nullptr, ","), nullptr);
}

// The leftmost occurrence by the obvious method, to check the linear search against.
static ptrdiff_t naive_find(const std::string& needle, const std::string& text) {
    if (needle.empty()) return -1;
    size_t at = text.find(needle);
    return at == std::string::npos ? -1 : ptrdiff_t(at);
}

TEST(FindSubstring, Table) {
    struct Case {
        const char* needle;
        const char* text;
        ptrdiff_t at;
    } cases[] = {
        {"a", "a", 0},       {"ab", "xxab", 2}, {"aab", "aaaab", 2},        {"abc", "ab", -1},
        {"A", "aaa", -1},    {"", "abc", -1},   {"abab", "abaabab", 3},     {"aaa", "aabaaa", 3},
        {"ba", "aaaaa", -1}, {"x", "", -1},     {"abcabd", "abcabcabd", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(find_substring(c.needle, c.text), c.at) << c.needle;
}

TEST(FindSubstring, AgreesWithTheObviousSearch) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        const int alphabet = 1 + int(rng() % 3);
        std::string needle(1 + rng() % 6, 'a'), text(rng() % 40, 'a');
        for (char& c : needle) c = char('a' + rng() % alphabet);
        for (char& c : text) c = char('a' + rng() % alphabet);
        ASSERT_EQ(find_substring(needle.c_str(), text.c_str()), naive_find(needle, text))
            << needle << " in " << text;
    }
}

TEST(ComparePrefix, ComparesUpToTheShorterOfNAndB) {
    EXPECT_EQ(compare_prefix("abc", "abd", 2), 0);
    EXPECT_NE(compare_prefix("abc", "abd", 3), 0);
    EXPECT_EQ(compare_prefix("abc", "ab", 9), 0);  // b is shorter than n
    EXPECT_NE(compare_prefix("a", "ab", 2), 0);    // met at a's NUL
    EXPECT_EQ(compare_prefix("x", "y", 0), 0);
}

TEST(EditingOperations, InPlace) {
    char buf[32];
    std::strcpy(buf, "ab");
    EXPECT_STREQ(pad_right(buf, 5), "ab   ");
    EXPECT_STREQ(pad_right(buf, 2), "ab   ");  // never shortens
    EXPECT_STREQ(pad_right(buf, -1), "ab   ");
    EXPECT_STREQ(trim_right(buf), "ab");
    std::strcpy(buf, "a\t ");
    EXPECT_STREQ(trim_right(buf), "a\t");  // only spaces go
    std::strcpy(buf, "   ");
    EXPECT_STREQ(trim_right(buf), "");
    std::strcpy(buf, "bc");
    EXPECT_STREQ(prepend_char(buf, 'a'), "abc");
    EXPECT_STREQ(prepend_string(buf, "xy"), "xyabc");
    EXPECT_STREQ(prepend_string(buf, ""), "xyabc");
    EXPECT_STREQ(drop_prefix(buf, 0), "xyabc");
    EXPECT_STREQ(drop_prefix(buf, 2), "abc");
    EXPECT_STREQ(drop_prefix(buf, 3), "");
    std::strcpy(buf, "ab");
    EXPECT_STREQ(drop_prefix(buf, 9), "");
}

using TextRoutines = HostTest;

TEST_F(TextRoutines, Countstr) {
    const std::string nul_text("ab\0ab", 5);
    struct Case {
        std::vector<Value> args;
        std::string expect;
    } cases[] = {
        {{S("aa"), S("aaaa")}, "2"},
        {{S("aa"), S("aaa")}, "1"},
        {{S("A"), S("aAa")}, "1"},
        {{S("abc"), S("ab")}, "0"},
        {{S("a"), S("")}, "0"},
        {{S("ab"), S(nul_text)}, "1"},  // only before the NUL
        {{S(""), S("abc")}, "0"},       // an empty substring
        {{S(std::string("\0a", 2)), S("a")}, "0"},
        {{S(std::string("a\0z", 3)), S("abcab")}, "2"},    // matched by "a", advanced by 3
        {{S(std::string("a\0zzzz", 6)), S("abca")}, "1"},  // the advance passes the end
        {{S("aa")}, ".F."},
        {{S("a"), S("a"), S("a")}, ".F."},
        {{N(1), S("a")}, ".F."},
        {{S("a"), NIL()}, ".F."},
        {{S("a"), A({})}, ".F."},
    };
    for (auto& c : cases) EXPECT_EQ(show(call("COUNTSTR", c.args)), c.expect);
}

TEST_F(TextRoutines, CountstrIsExactPast16Bits) {
    EXPECT_EQ(show(call("COUNTSTR", {S("a"), S(std::string(40000, 'a'))})), "40000");
    std::string text(70000, 'x');
    text += "needle";
    EXPECT_EQ(show(call("COUNTSTR", {S("needle"), S(text)})), "1");
}

TEST_F(TextRoutines, Parsestr) {
    struct Case {
        std::vector<Value> args;
        std::string expect;
    } cases[] = {
        {{N(2), S(","), S("a,,b,c")}, "\"b\""},
        {{N(1), S(","), S(",,a")}, "\"a\""},
        {{N(2), S(",;"), S("a;b,c")}, "\"b\""},
        {{N(3), S(","), S("a,b")}, "\"\""},
        {{N(300), S(","), S("a,b")}, "\"\""},
        {{N(1), S(","), S("")}, "\"\""},
        {{N(0), S(","), S("a")}, ".F."},
        {{N(-1), S(","), S("a")}, ".F."},
        {{N(1), S(""), S("")}, ".F."},
        {{N(2.9), S(","), S("a,b,c")}, "\"b\""},
        {{N(0.5), S(","), S("a")}, ".F."},
        {{N(2), S(","), S(std::string("a,b\0,c", 6))}, "\"b\""},
        {{N(3), S(","), S(std::string("a,b\0,c", 6))}, "\"\""},
        {{S("1"), S(","), S("a")}, ".F."},
        {{N(1), S(",")}, ".F."},
        {{N(1), S(","), S("a"), S("b")}, ".F."},
    };
    for (auto& c : cases) EXPECT_EQ(show(call("PARSESTR", c.args)), c.expect);
}

TEST_F(TextRoutines, ParsestrLeavesTheTextUnchangedAlsoByReference) {
    Value text = S("a,b,c");
    std::vector<Arg> args = {Arg{N(2)}, Arg{S(",")}, Arg{Value::nil(), &text}};
    CallResult r = call_args("PARSESTR", args);
    EXPECT_EQ(r.value.text, "b");
    EXPECT_EQ(text.text, "a,b,c");
    EXPECT_TRUE(r.defects.empty());
}

namespace {

// COUNTSTR's count as its steps define it: the leftmost occurrence before the NUL, then on by
// the full advance.
size_t model_count(const std::string& needle, size_t advance, const std::string& text) {
    const std::string hay = text.substr(0, text.find('\0'));
    size_t count = 0;
    for (size_t pos = 0; pos <= hay.size();) {
        const size_t at = hay.find(needle, pos);
        if (at == std::string::npos) break;
        ++count;
        pos = at + advance;
    }
    return count;
}

// PARSESTR's token by the scanner, n calls over a copy.
std::string model_token(const std::string& set, size_t n, const std::string& text) {
    std::string copy = text.substr(0, text.find('\0'));
    char* token = scan_token(copy.data(), set.c_str());
    for (size_t i = 1; i < n && token; ++i) token = scan_token(nullptr, set.c_str());
    return token ? token : "";
}

}  // namespace

// Texts long enough for whole blocks and their tails, from small alphabets so that filters
// pass often, with NULs, needles with a NUL inside, and periodic texts.
TEST(TextKernels, CountAgreesWithTheModelAtEveryLevel) {
    at_every_kernel_level([] {
        std::mt19937 rng(3);
        for (int round = 0; round < 4000; ++round) {
            const int alphabet = 1 + int(rng() % 4);
            std::string text(rng() % 200, 'a'), needle(1 + rng() % (round % 5 == 0 ? 70 : 9), 'a');
            for (char& c : text) c = char('a' + rng() % unsigned(alphabet));
            for (char& c : needle) c = char('a' + rng() % unsigned(alphabet));
            if (rng() % 8 == 0 && !text.empty()) text[rng() % text.size()] = '\0';
            if (rng() % 4 == 0) text = needle + text + needle;
            size_t advance = needle.size();
            if (rng() % 6 == 0) advance += 1 + rng() % 5;  // the needle's NUL and bytes after it
            const auto* y = reinterpret_cast<const unsigned char*>(text.data());
            const auto* x = reinterpret_cast<const unsigned char*>(needle.data());
            ASSERT_EQ(count_occurrences(y, text.size(), x, needle.size(), advance),
                      model_count(needle, advance, text))
                << needle << " +" << advance << " in " << text;
        }
    });
}

// Long texts where the wide tests mostly pass, so that a failing one is the exception: letters,
// with bytes made of some of the needle's first byte's bits (which pass a test that folds the
// NUL into that byte's part), the needle planted a few times, and now and then a NUL between
// occurrences.
TEST(TextKernels, CountOverLongQuietStretches) {
    at_every_kernel_level([] {
        std::mt19937 rng(11);
        for (int round = 0; round < 600; ++round) {
            std::string needle(1 + rng() % (round % 3 == 0 ? 80 : 12), 'a');
            for (char& c : needle) c = char('a' + rng() % 26);
            const unsigned first = static_cast<unsigned char>(needle[0]);
            std::string within;  // the bytes whose bits are all among the first byte's
            for (unsigned b = 1; b < 256; ++b)
                if ((b & ~first) == 0) within += char(b);
            std::string text(200 + rng() % 3000, 'a');
            for (char& c : text)
                c = rng() % 4 == 0 ? within[rng() % within.size()] : char('a' + rng() % 26);
            for (int k = int(rng() % 4); k > 0; --k)
                text.replace(rng() % (text.size() - needle.size()), needle.size(), needle);
            if (rng() % 3 == 0) text[rng() % text.size()] = '\0';
            const auto* y = reinterpret_cast<const unsigned char*>(text.data());
            const auto* x = reinterpret_cast<const unsigned char*>(needle.data());
            ASSERT_EQ(count_occurrences(y, text.size(), x, needle.size(), needle.size()),
                      model_count(needle, needle.size(), text))
                << needle << " in a text of " << text.size();
        }
    });
}

// Where the filter passes at every position but the needle fails late: the count goes over
// to two-way matching and stays right.
TEST(TextKernels, CountWhereTheFilterFails) {
    at_every_kernel_level([] {
        for (size_t m : {17u, 64u, 300u}) {
            std::string needle(m, 'a');
            needle[m / 3] = 'b';
            for (const std::string& text :
                 {std::string(20000, 'a'), std::string(20000, 'a') + needle,
                  needle + std::string(9000, 'a') + needle + "a" + needle}) {
                const auto* y = reinterpret_cast<const unsigned char*>(text.data());
                const auto* x = reinterpret_cast<const unsigned char*>(needle.data());
                ASSERT_EQ(count_occurrences(y, text.size(), x, m, m), model_count(needle, m, text));
            }
        }
    });
}

// Texts with no candidate, of every length around the wide test's steps: the scan ends at the
// text's end and reads nothing past it (the sanitizers see each text in a block of its own),
// and an occurrence in the last positions is still found.
TEST(TextKernels, CountReadsNothingPastTheText) {
    at_every_kernel_level([] {
        for (size_t m : {1u, 3u, 40u})
            for (size_t n = 64; n < 64 + 3 * 128 + 2; ++n) {
                const std::string needle(m, 'x');
                for (const bool last : {false, true}) {
                    std::string text(n, 'a');
                    if (last) text.replace(n - m, m, needle);
                    const std::vector<unsigned char> y(text.begin(), text.end());
                    const auto* x = reinterpret_cast<const unsigned char*>(needle.data());
                    ASSERT_EQ(count_occurrences(y.data(), y.size(), x, m, m), last ? 1u : 0u)
                        << m << " " << n;
                }
            }
    });
}

TEST(TextKernels, TokenStartAgreesWithTheScanAtEveryLevel) {
    at_every_kernel_level([] {
        std::mt19937 rng(9);
        const std::string sets[] = {",",         ",;",         "ab",
                                    "\x80\xff ", "abcdefghij", ",;:|/\\-+=_!?#%&*"};
        for (int round = 0; round < 3000; ++round) {
            const std::string& set = sets[size_t(round) % std::size(sets)];
            std::string text(rng() % 300, 'x');
            for (char& c : text)
                c = rng() % 3 == 0 ? set[rng() % set.size()] : char(rng() % 4 == 0 ? rng() : 'x');
            const size_t length =
                text.find('\0') == std::string::npos ? text.size() : text.find('\0');
            text.resize(length);
            const size_t n = 1 + rng() % 40;
            const size_t start =
                nth_token_start(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                reinterpret_cast<const unsigned char*>(set.c_str()), n);
            std::string copy = text;
            char* token = scan_token(copy.data() + start, set.c_str());
            ASSERT_EQ(token ? std::string(token) : "", model_token(set, n, text))
                << n << " " << text;
        }
    });
}

// PARSESTR whole, copy included, on texts of every length to past a few vector steps.
TEST_F(TextRoutines, ParsestrAgreesWithTheScanAtEveryLevel) {
    at_every_kernel_level([&] {
        std::mt19937 rng(12);
        for (size_t length = 0; length < 400; length += 1 + length / 16) {
            std::string text(length, 'x');
            for (char& c : text) c = rng() % 5 == 0 ? ';' : char('a' + rng() % 3);
            for (const int n : {1, 2, int(length / 6), int(length / 3) + 1}) {
                if (n < 1) continue;
                EXPECT_EQ(call("PARSESTR", {N(n), S(";,"), S(text)}).text,
                          model_token(";,", size_t(n), text))
                    << n << " " << text;
            }
        }
    });
}
