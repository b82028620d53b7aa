// The screen routines: colour letters, colour specifications against the current colour,
// SET_ATTRI through the host, and the shell's rendering of screen rows.
#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "kernel_levels.h"
#include "screen/colour_spec.h"
#include "screen_print.h"
#include "shell.h"
#include "text/scan_token.h"

using namespace xbn;
using namespace xbn::testing;

namespace {

constexpr uint8_t kWhiteOnBlack = 0x07;
constexpr uint8_t kBrightWhiteOnBlue = 0x1F;

// A host bound for direct calls of the colour operations, as during a routine call.
class ColourTest : public ::testing::Test {
  protected:
    ReferenceHost host;
    const HostRuntime* outer = nullptr;
    void SetUp() override { outer = host_bind(host.runtime()); }
    void TearDown() override { host_bind(outer); }

    // The attribute of spec, read from a heap copy of exactly its bytes and the NUL, so that
    // a read past the text is caught.
    uint8_t attribute(const std::string& spec, ColourPair* pair_out = nullptr) {
        std::vector<char> copy(spec.begin(), spec.end());
        copy.push_back('\0');
        ColourPair pair;
        const uint8_t a = colour_spec_attribute(copy.data(), &pair);
        if (pair_out) *pair_out = pair;
        return a;
    }
};

}  // namespace

TEST(ReadColourLetters, Table) {
    struct Case {
        const char* part;
        ColourRecord record;
    } cases[] = {
        {"", {0, 0, 0, 0}},
        {"R", {255, 0, 0, 0}},
        {"gr", {255, 255, 0, 0}},
        {"BGB", {0, 255, 255, 0}},
        {"w", {255, 255, 255, 0}},
        {"u", {0, 0, 255, 0x40}},
        {"W+*", {255, 255, 255, 0x80}},  // the last flag letter decides
        {"W*+", {255, 255, 255, 0x20}},
        {"+U", {0, 0, 255, 0x40}},
        {"N n7IiXx \t\x80\xff", {0, 0, 0, 0}},
        {"R G", {255, 255, 0, 0}},  // a blank inside a part is passed over
    };
    for (const Case& c : cases) {
        ColourRecord r{9, 9, 9, 9};  // cleared before reading
        read_colour_letters(c.part, &r);
        EXPECT_EQ(std::memcmp(&r, &c.record, 4), 0) << '"' << c.part << '"';
    }
}

// Each specification against a current colour: one row a case.
TEST_F(ColourTest, WorkedTable) {
    struct Case {
        uint8_t current;
        const char* spec;
        uint8_t attribute;
    } cases[] = {
        {kWhiteOnBlack, "W+/B", 0x1F},
        {kWhiteOnBlack, "GR+/B", 0x1E},
        {kWhiteOnBlack, "w/b", 0x17},
        {kWhiteOnBlack, "N/W", 0x70},
        {kWhiteOnBlack, "RB/W", 0x75},
        {kWhiteOnBlack, "U/N", 0x01},
        {kWhiteOnBlack, "W*/R", 0xC7},
        {kWhiteOnBlack, "W/B+", 0x1F},
        {kWhiteOnBlack, "+*W/N", 0x87},
        {kWhiteOnBlack, "*+W/N", 0x0F},
        {kWhiteOnBlack, "U+", 0x09},
        {kWhiteOnBlack, "+U", 0x01},
        {kWhiteOnBlack, "W", 0x07},
        {kWhiteOnBlack, "/B", 0x01},
        {kWhiteOnBlack, "W//B", 0x17},
        {kWhiteOnBlack, "W/B/R", 0x17},
        {kWhiteOnBlack, "7/1", 0x00},
        {kWhiteOnBlack, "", 0x07},
        {kWhiteOnBlack, "I", 0x70},
        {kWhiteOnBlack, "I/B", 0x70},
        {kWhiteOnBlack, "X", 0x00},
        // Case, blanks, the first byte of the foreground part
        {kWhiteOnBlack, "i", 0x70},
        {kWhiteOnBlack, "x/R", 0x00},
        {kWhiteOnBlack, "W /B", 0x17},
        {kWhiteOnBlack, " \t\nI", 0x70},
        {kWhiteOnBlack, "\rI", 0x00},
        {kWhiteOnBlack, "/I", 0x70},
        {kWhiteOnBlack, "IW", 0x70},
        {kWhiteOnBlack, "WI", 0x07},
        {kWhiteOnBlack, "Ixyz/B/R", 0x70},
        // No foreground part: the current colour
        {kWhiteOnBlack, " ", 0x07},
        {kWhiteOnBlack, "/", 0x07},
        {kWhiteOnBlack, "\t//", 0x07},
        {kWhiteOnBlack, "  /  ", 0x00},  // blanks behind a slash are a part: a black foreground
        // Against bright white on blue
        {kBrightWhiteOnBlue, "", 0x1F},
        {kBrightWhiteOnBlue, "I", 0x79},
        {kBrightWhiteOnBlue, "X", 0x19},
        {kBrightWhiteOnBlue, "R", 0x14},
        {kBrightWhiteOnBlue, "N", 0x10},
        {kBrightWhiteOnBlue, "+", 0x18},
        {kBrightWhiteOnBlue, "i", 0x79},
        {kBrightWhiteOnBlue, "x", 0x19},
        {kBrightWhiteOnBlue, "/", 0x1F},
        {kBrightWhiteOnBlue, "\rI", 0x10},
        {kBrightWhiteOnBlue, "W/R", 0x47},
    };
    for (const Case& c : cases) {
        host.colour_attribute = c.current;
        EXPECT_EQ(attribute(c.spec), c.attribute)
            << '"' << c.spec << "\" on " << std::hex << int(c.current);
    }
}

TEST_F(ColourTest, MissingBackgroundKeepsTheCurrentRecordWithItsFlags) {
    host.colour_attribute = 0x97;  // W*/B: blink goes with the background record
    EXPECT_EQ(attribute("W"), 0x97);
    EXPECT_EQ(attribute("W+"), 0x9F);
    EXPECT_EQ(attribute("I"), 0xF1);  // with I the current blink stays
}

TEST_F(ColourTest, LeavesThePairItBuiltFrom) {
    host.colour_attribute = kWhiteOnBlack;
    ColourPair p;
    attribute("W+/B", &p);
    const uint8_t bright_on_blue[8] = {255, 255, 255, 0x20, 0, 0, 255, 0};
    EXPECT_EQ(std::memcmp(&p, bright_on_blue, 8), 0);
    attribute("I/R", &p);
    const uint8_t inverse[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    EXPECT_EQ(std::memcmp(&p, inverse, 8), 0);
}

TEST_F(ColourTest, SplitsInPlaceOverTheSlashesOnly) {
    char three[] = " W/B/R";
    ColourPair p;
    colour_spec_attribute(three, &p);
    EXPECT_EQ(std::memcmp(three, " W\0B\0R", 7), 0);
    char run[] = "W//B/";
    colour_spec_attribute(run, &p);
    EXPECT_EQ(std::memcmp(run, "W\0/B\0", 6), 0);
    EXPECT_EQ(colour_spec_attribute(nullptr, &p), 0x07);  // null: the current colour
}

// The parts found in one pass, as the two scans of scan_token with the set "/" find them: the
// same bytes written, and the cursor left where the scans leave it.
TEST_F(ColourTest, SplitsAndLeavesTheCursorAsTwoScansDo) {
    for (const std::string spec :
         {"W+/B", " W/B/R", "W//B/", "//W", "/", "  ", "W", "W/", "I/B//", "\tx/r", "W+/B,N/W"}) {
        std::vector<char> ours(spec.begin(), spec.end()), theirs = ours;
        ours.push_back('\0'), theirs.push_back('\0');
        ColourPair pair;
        colour_spec_attribute(ours.data(), &pair);
        const ptrdiff_t cursor = scan_cursor - ours.data();
        char* at = theirs.data();
        while (*at == ' ' || *at == '\t' || *at == '\n') ++at;
        if (scan_token(at, "/")) scan_token(nullptr, "/");
        EXPECT_EQ(cursor, scan_cursor - theirs.data()) << spec;
        EXPECT_EQ(ours, theirs) << spec;
    }
}

TEST(PairAttribute, AnyNonZeroByteIsOnAndFlagsCombine) {
    const ColourPair p{{1, 0, 0x80, 0x20 | 0x40}, {0, 7, 0, 0x80}};
    EXPECT_EQ(pair_attribute(p), 0x04 | 0x01 | 0x08 | 0x20 | 0x80);
    EXPECT_EQ(pair_attribute(ColourPair{{0, 0, 0, 0x1F}, {0, 0, 0, 0x5F}}), 0x00);
}

// ---- SET_ATTRI ----

namespace {

class SetAttriTest : public HostTest {
  protected:
    std::vector<uint8_t> before;

    // Every cell a different character and attribute, so any stray write shows.
    void SetUp() override { pattern(25, 80); }
    void pattern(int rows, int cols) {
        host.resize(rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                host.screen().cell(r, c)[0] = uint8_t(r * 7 + c);
                host.screen().cell(r, c)[1] = uint8_t(r * 13 + c * 3 + 1);
            }
        before = host.screen().bytes();
    }
    // The screen equals the pattern with the attribute of the cells in the rectangle replaced.
    void expect_painted(int top, int left, int bottom, int right, uint8_t attribute) {
        const Screen& s = host.screen();
        size_t wrong = 0;
        for (int r = 0; r < s.rows(); ++r)
            for (int c = 0; c < s.cols(); ++c) {
                const size_t at = (size_t(r) * s.cols() + c) * 2;
                const bool inside = r >= top && r <= bottom && c >= left && c <= right;
                wrong += s.bytes()[at] != before[at];
                wrong += s.bytes()[at + 1] != (inside ? attribute : before[at + 1]);
            }
        EXPECT_EQ(wrong, 0u) << top << "," << left << "," << bottom << "," << right;
    }
    void expect_unchanged() { EXPECT_TRUE(host.screen().bytes() == before); }
};

}  // namespace

TEST_F(SetAttriTest, PaintsOnlyTheAttributesOfTheRectangle) {
    EXPECT_TRUE(call("SET_ATTRI", {N(3), N(10), N(5), N(40), S("W+/B")}).logical);
    expect_painted(3, 10, 5, 40, 0x1F);
    EXPECT_EQ(host.memory().total_blocks(), 1u);
    EXPECT_EQ(host.memory().peak_bytes(), 186u);
}

TEST_F(SetAttriTest, Colours) {
    host.colour_attribute = kWhiteOnBlack;
    struct Case {
        std::vector<Value> colour;  // what follows the four coordinates
        uint8_t attribute;
    } cases[] = {
        {{}, 0x70},                // no colour: the inverse of the current colour
        {{S("W/B"), N(1)}, 0x70},  // six parameters: likewise
        {{S("W/B"), NIL(), L(true)}, 0x70},
        {{N(511)}, 0xFF},  // an attribute number, modulo 256
        {{N(-1)}, 0xFF},
        {{N(0)}, 0x00},
        {{N(31.9)}, 0x1F},          // truncated
        {{S("W/B,N/W")}, 0x17},     // the first pair of a list
        {{S("       W/R")}, 0x07},  // nine bytes count: the blanks and "W/"
        {{S("")}, 0x07},            // empty: the current colour
        {{S(",W/B")}, 0x07},
        {{S(" ")}, 0x07},  // no foreground part: the current colour
        {{S("/")}, 0x07},
        {{S(std::string("W/\0B", 4))}, 0x07},  // the text ends at its NUL
        {{S("gr+/b")}, 0x1E},
    };
    for (Case& c : cases) {
        std::vector<Value> args{N(2), N(2), N(3), N(4)};
        for (Value& v : c.colour) args.push_back(v);
        EXPECT_TRUE(call("SET_ATTRI", args).logical) << args.size();
        expect_painted(2, 2, 3, 4, c.attribute);
    }
}

TEST_F(SetAttriTest, BadCallsPaintNothingAndAllocateNothing) {
    const Value d = Value::day(738000);
    const std::vector<Value> calls[] = {
        {},
        {N(1), N(1), N(2)},
        {S("1"), N(1), N(2), N(2)},
        {N(1), N(1), N(2), NIL()},
        {N(1), L(true), N(2), N(2), S("W/B")},
        {N(1), N(1), N(2), N(2), NIL()},
        {N(1), N(1), N(2), N(2), L(true)},
        {N(1), N(1), N(2), N(2), d},
        {N(1), N(1), N(2), N(2), A({N(31)})},
        // Inverted, or no cell on the screen
        {N(5), N(1), N(4), N(2)},
        {N(1), N(5), N(2), N(4), N(31)},
        {N(25), N(0), N(30), N(79)},
        {N(0), N(80), N(24), N(200)},
        {N(-10), N(-10), N(-1), N(5)},
        {N(-32768), N(-32768), N(-32767), N(-32767)},
    };
    for (const std::vector<Value>& args : calls) {
        Value r = call("SET_ATTRI", args);
        EXPECT_EQ(r.kind, Value::Kind::Logical);
        EXPECT_FALSE(r.logical) << args.size();
    }
    expect_unchanged();
    EXPECT_EQ(host.memory().total_blocks(), 0u);
}

TEST_F(SetAttriTest, Rectangles) {
    struct Case {
        double top, left, bottom, right;
        int ptop, pleft, pbottom, pright;  // the cells painted
    } cases[] = {
        {7, 9, 7, 9, 7, 9, 7, 9},           // one cell
        {0, 0, 24, 79, 0, 0, 24, 79},       // the whole screen
        {20, 70, 40, 100, 20, 70, 24, 79},  // partly off: the on-screen part
        {-3, -4, 1, 2, 0, 0, 1, 2},
        {-32768, -32768, 32767, 32767, 0, 0, 24, 79},
        {2.9, 3.5, 4.99, 5.1, 2, 3, 4, 5},         // truncated
        {65536 + 1, 1, 65536 + 2, 2, 1, 1, 2, 2},  // wrapped to 16 bits as the host reads them
    };
    for (const Case& c : cases) {
        SetUp();
        host.memory() = Allocator();
        EXPECT_TRUE(
            call("SET_ATTRI", {N(c.top), N(c.left), N(c.bottom), N(c.right), N(0x4E)}).logical);
        expect_painted(c.ptop, c.pleft, c.pbottom, c.pright, 0x4E);
        // The block is sized to the painted part only.
        EXPECT_EQ(host.memory().peak_bytes(),
                  size_t(c.pbottom - c.ptop + 1) * size_t(c.pright - c.pleft + 1) * 2);
    }
}

// Rectangles of every width from one cell to the whole row, at every kernel level: the
// painting's vector steps, its overlapping last step and its short path.
TEST_F(SetAttriTest, EveryWidthAtEveryKernelLevel) {
    at_every_kernel_level([&] {
        for (int width = 1; width <= 80; ++width) {
            pattern(25, 80);
            const int left = (width * 7) % (81 - width), bottom = width % 3;
            EXPECT_TRUE(call("SET_ATTRI", {N(0), N(left), N(bottom), N(left + width - 1), N(width)})
                            .logical);
            expect_painted(0, left, bottom, left + width - 1, uint8_t(width));
        }
    });
}

TEST_F(SetAttriTest, LargeScreenBeyondSixteenBitCounts) {
    pattern(300, 400);  // 120,000 cells
    EXPECT_TRUE(call("SET_ATTRI", {N(0), N(0), N(299), N(399), S("N/W")}).logical);
    expect_painted(0, 0, 299, 399, 0x70);
    host.memory() = Allocator();
    EXPECT_TRUE(call("SET_ATTRI", {N(100), N(0), N(299), N(399), S("W+/B")}).logical);
    // The block covers 200 x 400 cells, more than a 16-bit byte count holds.
    EXPECT_EQ(host.memory().peak_bytes(), size_t(200) * 400 * 2);
}

TEST_F(SetAttriTest, ByReferenceCoordinatesAndColour) {
    Value top = N(1), left = N(1), bottom = N(1), right = N(3), colour = S("B/W");
    const Arg args[] = {
        {NIL(), &top}, {NIL(), &left}, {NIL(), &bottom}, {NIL(), &right}, {NIL(), &colour}};
    CallResult r = call_args("SET_ATTRI", args);
    EXPECT_TRUE(r.value.logical);
    expect_painted(1, 1, 1, 3, 0x71);
    EXPECT_EQ(colour.text, "B/W");  // the caller's text is not split
}

TEST_F(SetAttriTest, MemoryExhaustedLeavesTheScreen) {
    host.memory().limit = 100;
    const Arg args[] = {{N(0)}, {N(0)}, {N(24)}, {N(79)}, {N(0x1F)}};
    CallResult r = call_args("SET_ATTRI", args);
    EXPECT_EQ(r.error, HOST_ERROR_MEMORY);
    expect_unchanged();
}

// ---- Screen rows in the shell ----

// Plain rows lose their trailing blanks; in colour every cell is painted, a black blank as
// black, so that no terminal's own background shows through.
TEST(ScreenPrint, RowsTrimmedAndControlBytesShownAsGlyphs) {
    Screen s(2, 8, 0x07);
    const char text[] = {'a', '\x1b', 'b', '\0', 'c', ' ', ' ', ' '};
    for (int c = 0; c < 8; ++c) s.cell(0, c)[0] = uint8_t(text[c]);
    EXPECT_EQ(shell::screen_row_text(s, 0, false), "a\u2190b c");  // Esc as its glyph
    EXPECT_EQ(shell::screen_row_text(s, 1, false), "");
    s.cell(0, 6)[1] = 0x10;  // a blank on blue shows in colour, not in plain text
    EXPECT_EQ(shell::screen_row_text(s, 0, false), "a\u2190b c");
    EXPECT_EQ(shell::screen_row_text(s, 0, true),
              "\x1b[0;37;40ma\u2190b c \x1b[0;30;44m \x1b[0;37;40m \x1b[0m");
    EXPECT_EQ(shell::screen_row_text(s, 1, true), "\x1b[0;37;40m        \x1b[0m");
    s.cell(1, 0)[0] = 0x82;  // e acute in both code pages
    EXPECT_EQ(shell::screen_row_text(s, 1, false, 852), "\u00e9");
    EXPECT_EQ(shell::screen_row_text(s, 5, true), "");
}

TEST(ScreenBuiltins, WrongArgumentsNameTheProblem) {
    shell::Session s;
    s.host.resize(25, 80);
    struct Case {
        const char* fn;
        std::vector<Value> args;
        const char* message;
    } cases[] = {
        {"SETPOS", {N(25), N(0)}, "SETPOS: row 25, column 0 is off the 80 x 25 screen"},
        {"SETPOS", {N(0), N(-1)}, "SETPOS: row 0, column -1 is off the 80 x 25 screen"},
        {"SAVESCREEN", {N(5), N(0), N(4), N(0)}, "SAVESCREEN: bottom row 4 is above top row 5"},
        {"SAVESCREEN",
         {N(0), N(9), N(0), N(8)},
         "SAVESCREEN: right column 8 is left of left column 9"},
        {"SAVESCREEN",
         {N(30), N(0), N(40), N(0)},
         "SAVESCREEN: the rectangle lies wholly off the 80 x 25 screen"},
        {"SAVESCREEN", {S("0")}, "SAVESCREEN: argument 1 must be numeric"},
        {"RESTSCREEN",
         {N(0), N(0), N(0), N(0), N(1)},
         "RESTSCREEN: argument 5 must be a character value"},
        {"SETCOLOR", {N(7)}, "SETCOLOR: argument 1 must be a character value"},
        {"DISPOUT", {}, "DISPOUT: takes 1 argument(s), not 0"},
    };
    const std::vector<uint8_t> screen = s.host.screen().bytes();
    for (const Case& c : cases) {
        const shell::BuiltinFn* fn = shell::find_builtin(c.fn);
        ASSERT_NE(fn, nullptr) << c.fn;
        std::vector<Arg> args;
        for (const Value& v : c.args) args.push_back(Arg{v});
        try {
            (*fn)(s, args);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const shell::ScriptError& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
    EXPECT_TRUE(s.host.screen().bytes() == screen);
    EXPECT_EQ(s.host.colour_setting, "W/N");
}

// SETCOLOR reads a setting as the xBase runtime does (these attributes were measured on one),
// not by the routines' letter rule: SET_ATTRI gives 0x97 for W+*/B and 0x01 for /B.
TEST(ScreenBuiltins, SetcolorReadsTheSettingAsTheRuntimeDoes) {
    struct Case {
        const char* setting;
        int attribute;
    } cases[] = {
        {"W+*/B", 0x9F},   {"+U/N", 0x09}, {"GR+/B", 0x1E}, {"N/W", 0x70},   {"W/N*", 0x87},
        {"/B", 0x10},      {"w/b", 0x17},  {"W/B+", 0x1F},  {"B+/W+", 0x79}, {"*+W/N", 0x8F},
        {"14/1", 0x1E},    {"1/14", 0xE1}, {"07/01", 0x17}, {"16/1", 0x10},  {"W9/B", 0x19},
        {"9W", 0x0F},      {"1 2", 0x02},  {"WN", 0x00},    {"9N", 0x08},    {"WU/B", 0x11},
        {"I", 0x70},       {"I/B", 0x17},  {"B/I", 0x70},   {"I*", 0xF0},    {"X/B", 0x10},
        {"B/X", 0x00},     {"XB", 0x01},   {"W//B", 0x10},  {"W/B/R", 0x41}, {"W?/B", 0x17},
        {"W/B,N/W", 0x17}, {"/", 0x00},    {"", 0x07},      {"Z", 0x24},     {" ", 0x24},
        {",W/B", 0x24},  // nothing the runtime reads: the colour stays red on green
    };
    for (const Case& c : cases) {
        shell::Session s;
        s.host.colour_attribute = 0x24;
        std::vector<Arg> args{Arg{S(c.setting)}};
        (*shell::find_builtin("SETCOLOR"))(s, args);
        EXPECT_EQ(s.host.colour_attribute, c.attribute) << '"' << c.setting << '"';
    }
}
