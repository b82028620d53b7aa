// The host boundary and the reference host: number conversions, the defaults of an unbound or
// partial runtime, the allocator's books, screen clipping, lookup.
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "host_fixture.h"

using namespace xbn;
using namespace xbn::testing;

TEST(HostConversions, TruncateAndWrap) {
    struct Case {
        double in;
        int16_t i16;
        int32_t i32;
    } cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {32767, 32767, 32767},
        {32768, -32768, 32768},
        {65536 + 5, 5, 65541},
        {-32769, 32767, -32769},
        {4294967296.0 + 7, 7, 7},
        {2147483648.0, 0, INT32_MIN},
        {9223372036854777856.0, 2048, 2048},  // 2^63 + 2048: wraps like any other value
        {-9223372036854777856.0, -2048, -2048},
        {1e300, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {std::numeric_limits<double>::infinity(), 0, 0},
        {-std::numeric_limits<double>::infinity(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host_to_int16(c.in), c.i16) << c.in;
        EXPECT_EQ(host_to_int32(c.in), c.i32) << c.in;
    }
}

TEST(HostDates, RoundTrip) {
    for (int32_t d : {1, 59, 60, 365, 366, 730120, 738000, 3652059}) {
        int y, m, dd;
        date_to_ymd(d, y, m, dd);
        EXPECT_EQ(date_from_ymd(y, m, dd), d);
    }
    int y, m, d;
    date_to_ymd(date_from_ymd(2024, 2, 29), y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
}

// A routine that reads every kind of parameter and stores into an array.
static void probe_routine() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d|%d,%d,%d,%d|%d|%d|%zu|%d", host_param_count(),
                  host_param_type(1), host_param_type(2), host_param_type(3), host_param_type(9),
                  host_param_int(2), host_param_array_length(1), host_param_string_size(3),
                  host_param_string(2) == nullptr);
    host_store_int(77, 1, 2);
    host_store_int(99, 1, 5);  // outside the array: nothing
    host_return_string(buf);
}

TEST_F(HostTest, ParametersTypesAndStores) {
    Value arr = A({N(1), N(2), N(3)});
    Value text = S(std::string("a\0b", 3));
    std::vector<Arg> args = {Arg{arr}, Arg{N(-3.7)}, Arg{Value::nil(), &text}};
    CallResult r = host.call(probe_routine, args);
    EXPECT_TRUE(r.defects.empty());
    EXPECT_EQ(r.value.text, "3|512,2,33,0|-3|3|3|1");
    EXPECT_EQ((*arr.array)[1].number, 77);
    EXPECT_EQ(arr.array->size(), 3u);
}

// The array-length read of every kind of parameter, by value and by reference: an array's
// element count, any other parameter's type bits without the by-reference bit.
static void array_length_routine() {
    host_return_long(host_param_array_length(1));
}

TEST_F(HostTest, ArrayLengthOfEveryKind) {
    const struct {
        Value value;
        int length;
    } cases[] = {
        {NIL(), 0},
        {S("abc"), HOST_CHARACTER},
        {N(5), HOST_NUMERIC},
        {L(true), HOST_LOGICAL},
        {Value::day(738000), HOST_DATE},
        {A({}), 0},
        {A({N(1), N(2)}), 2},
    };
    for (const auto& c : cases) {
        Value variable = c.value;
        for (bool by_reference : {false, true}) {
            std::vector<Arg> args = {by_reference ? Arg{Value::nil(), &variable} : Arg{c.value}};
            CallResult r = host.call(array_length_routine, args);
            EXPECT_EQ(r.value.number, c.length) << c.value.type_bits() << " " << by_reference;
        }
    }
}

static void leaky_routine() {
    host_alloc(10);
}
static void double_free_routine() {
    void* p = host_alloc(4);
    host_free(p);
    host_free(p);
}
static void overrun_routine() {
    auto* p = static_cast<char*>(host_alloc(4));
    p[4] = 1;
    host_free(p);
}
static void hungry_routine() {
    host_alloc(50);  // held when the next one ends the call: the host frees it
    host_alloc(1000);
    host_return_logical(1);
}

TEST_F(HostTest, AllocatorReportsDefectsAndExhaustion) {
    EXPECT_EQ(host.call(leaky_routine, std::vector<Value>{}).defects.size(), 1u);
    EXPECT_EQ(host.memory().live_blocks(), 0u);
    EXPECT_EQ(host.call(double_free_routine, std::vector<Value>{}).defects.size(), 1u);
    EXPECT_EQ(host.call(overrun_routine, std::vector<Value>{}).defects.size(), 1u);
    host.memory().limit = 100;
    CallResult r = host.call(hungry_routine, std::vector<Value>{});
    EXPECT_EQ(r.error, HOST_ERROR_MEMORY);
    EXPECT_TRUE(r.value.is_nil());
    EXPECT_EQ(host.memory().live_blocks(), 0u);
}

// A routine that returns its block and does not release it; one that returns a block twice.
static void returns_block_unreleased() {
    auto* p = static_cast<char*>(host_alloc(300));
    std::memset(p, 'a', 300);
    host_return_bytes(p, 300);
}
static void returns_block_then_more() {
    auto* p = static_cast<char*>(host_alloc(300));
    std::memset(p, 'a', 300);
    host_return_bytes(p, 300);
    host_return_bytes(p, 2);
    host_free(p);
}

// The allocator's books of one call of each routine: the blocks it takes and their bytes, and
// whether the host took the returned block over as the result in place of copying it (a short
// result, or one much shorter than its block, is copied). Every call leaves nothing live.
TEST(HostBooks, EachRoutineTakesWhatItNeeds) {
    std::string five_a, cells;
    for (int i = 0; i < 5; ++i) five_a += "A\x07";
    for (int i = 0; i < 200; ++i) cells += {char('A' + i % 26), char(i % 2 ? 0x07 : 0x1F)};
    const std::string long_token(300, 't');
    const struct Case {
        const char* name;
        std::vector<Value> args;
        size_t blocks, bytes;  // blocks taken, the largest of them
        bool adopted;
        std::string result;
    } cases[] = {
        {"COUNTSTR", {S("an"), S("banana")}, 0, 0, false, ""},
        {"PARSESTR", {N(2), S(","), S("a,bc,d")}, 1, 7, false, "bc"},  // L + 1
        {"PARSESTR", {N(1), S(","), S(long_token + ",e")}, 1, 303, true, long_token},
        {"SCRCOMP",
         {S(five_a + "B\x1F")},
         1,
         12,
         false,
         "\xFF\x05"
         "A\x07"
         "B\x1F"},
        {"SCRCOMP", {S("\xFF\x07")}, 1, 4, false, "\xFF\x01\xFF\x07"},  // room for a run of 1
        {"SCRCOMP", {S(cells)}, 1, 400, true, cells},
        {"SCRCOMP", {S(std::string(600, ' '))}, 1, 600, false, "\xFF\xFF  \xFF\x2D  "},
        {"SCRDECOMP",
         {S("\xFF\x05"
            "A\x07"
            "B\x1F")},
         1,
         12,
         false,
         five_a + "B\x1F"},
        {"SCRDECOMP",
         {S("\xFF\x80"
            "A\x07")},
         1,
         256,
         true,
         [] {
             std::string s;
             for (int i = 0; i < 128; ++i) s += "A\x07";
             return s;
         }()},
        {"SET_ATTRI", {N(0), N(0), N(1), N(2), N(0x1F)}, 1, 12, false, ""},
    };
    for (const Case& c : cases) {
        ReferenceHost host;
        const RoutineEntry* e = routine_find(c.name, std::char_traits<char>::length(c.name));
        ASSERT_NE(e, nullptr);
        const CallResult r = host.call(e->routine, c.args);
        EXPECT_TRUE(r.defects.empty()) << c.name;
        EXPECT_EQ(host.memory().live_blocks(), 0u) << c.name;
        EXPECT_EQ(host.memory().total_blocks(), c.blocks) << c.name;
        EXPECT_EQ(host.memory().peak_bytes(), c.bytes) << c.name;
        EXPECT_EQ(host.memory().adopted_blocks(), c.adopted ? 1u : 0u) << c.name;
        if (!c.result.empty()) {
            EXPECT_EQ(r.value.text, c.result) << c.name;
        }
    }
}

// A returned block taken over must still be released by the routine; a block returned twice
// gives the second result, and its release is still one.
TEST(HostBooks, AnAdoptedBlockIsStillTheRoutines) {
    ReferenceHost host;
    const CallResult leak = host.call(returns_block_unreleased, std::vector<Value>{});
    EXPECT_EQ(leak.value.text, std::string(300, 'a'));
    ASSERT_EQ(leak.defects.size(), 1u);
    EXPECT_EQ(host.memory().adopted_blocks(), 1u);
    const CallResult twice = host.call(returns_block_then_more, std::vector<Value>{});
    EXPECT_EQ(twice.value.text, "aa");
    EXPECT_TRUE(twice.defects.empty());
    EXPECT_EQ(host.memory().adopted_blocks(), 2u);
    EXPECT_EQ(host.memory().live_blocks(), 0u);
}

// Routines that write into a block after releasing it: one the host took over as the result,
// and one it did not (a short result is copied). Each is a defect of the call.
static void writes_result_after_release() {
    auto* p = static_cast<char*>(host_alloc(300));
    std::memset(p, 'a', 300);
    host_return_bytes(p, 300);
    host_free(p);
    p[0] = 'X';
}
static void writes_copied_after_release() {
    auto* p = static_cast<char*>(host_alloc(300));
    std::memset(p, 'a', 300);
    host_return_bytes(p, 2);
    host_free(p);
    p[299] = 'X';
}
static void writes_before_release() {
    auto* p = static_cast<char*>(host_alloc(300));
    std::memset(p, 'a', 300);
    host_return_bytes(p, 300);
    p[0] = 'X';  // still the routine's: the result it returned is its own business
    host_free(p);
}

TEST(HostBooks, AWriteAfterReleaseIsADefect) {
    const struct {
        HostRoutine routine;
        bool adopted;
        size_t defects;
    } cases[] = {
        {writes_result_after_release, true, 1},
        {writes_copied_after_release, false, 1},
        {writes_before_release, true, 0},
    };
    for (const auto& c : cases) {
        ReferenceHost host;
        const CallResult r = host.call(c.routine, std::vector<Value>{});
        EXPECT_EQ(host.memory().adopted_blocks(), c.adopted ? 1u : 0u);
        EXPECT_EQ(r.defects.size(), c.defects);
        EXPECT_EQ(host.memory().live_blocks(), 0u);
    }
}

// A call made inside another has a result and defects of its own: the outer call's result and
// the defects it had before the inner call stay as they were.
static ReferenceHost* nesting_host = nullptr;
static CallResult inner_result;
static void leaks_and_returns_seven() {
    host_alloc(10);
    host_return_int(7);
}
static void calls_inside() {
    void* p = host_alloc(4);
    host_free(p);
    host_free(p);
    host_return_bytes("outer", 5);
    inner_result = nesting_host->call(leaks_and_returns_seven, std::vector<Value>{});
}

TEST(HostNesting, AnInnerCallKeepsTheOuterResultAndDefects) {
    ReferenceHost host;
    nesting_host = &host;
    const CallResult outer = host.call(calls_inside, std::vector<Value>{});
    EXPECT_EQ(outer.value.text, "outer");
    ASSERT_EQ(outer.defects.size(), 1u);
    EXPECT_NE(outer.defects[0].find("not live"), std::string::npos) << outer.defects[0];
    EXPECT_EQ(inner_result.value.number, 7);
    ASSERT_EQ(inner_result.defects.size(), 1u);
    EXPECT_NE(inner_result.defects[0].find("not released"), std::string::npos);
    EXPECT_EQ(host.memory().live_blocks(), 0u);
    EXPECT_EQ(host.memory().held_blocks(), 0u);
    inner_result = CallResult{};
}

TEST_F(HostTest, ScreenSaveRestoreClipsToTheScreen) {
    host.resize(3, 4);
    host.screen().cell(0, 0)[0] = 'A';
    host.screen().cell(2, 3)[0] = 'Z';
    // A rectangle reaching past every edge: the buffer is laid out for all of it.
    std::vector<uint8_t> buf(6 * 7 * 2, 0xEE);
    host.screen().save(-1, -1, 4, 5, buf.data());
    EXPECT_EQ(buf[0], 0xEE);                // (-1,-1) is off the screen: untouched
    EXPECT_EQ(buf[(1 * 7 + 1) * 2], 'A');   // (0,0)
    EXPECT_EQ(buf[(3 * 7 + 4) * 2], 'Z');   // (2,3)
    EXPECT_EQ(buf[(3 * 7 + 5) * 2], 0xEE);  // (2,4) is off the screen
    for (auto& b : buf) b = 'x';
    host.screen().restore(-1, -1, 4, 5, buf.data());
    for (uint8_t b : host.screen().bytes()) EXPECT_EQ(b, 'x');
    // Inverted, or wholly off the screen: neither the buffer nor the screen changes.
    for (auto& b : buf) b = 0xEE;
    host.screen().save(2, 2, 1, 1, buf.data());
    host.screen().save(10, 10, 12, 12, buf.data());
    for (uint8_t b : buf) EXPECT_EQ(b, 0xEE);
    host.screen().restore(2, 2, 1, 1, buf.data());
    host.screen().restore(10, 10, 12, 12, buf.data());
    for (uint8_t b : host.screen().bytes()) EXPECT_EQ(b, 'x');
}

TEST(RoutineTable, FindsByNameAsTheLanguageDoes) {
    struct Case {
        const char* name;
        const char* found;
    } cases[] = {
        {"COUNTSTR", "COUNTSTR"}, {"countstr", "COUNTSTR"}, {"ParseStr", "PARSESTR"},
        {"COUNTST", nullptr},     {"COUNTSTRX", nullptr},   {"", nullptr},
    };
    for (const Case& c : cases) {
        const RoutineEntry* e = routine_find(c.name, std::strlen(c.name));
        if (c.found) {
            ASSERT_NE(e, nullptr) << c.name;
            EXPECT_STREQ(e->name, c.found);
        } else {
            EXPECT_EQ(e, nullptr) << c.name;
        }
    }
    size_t n = 0;
    const RoutineEntry* all = routine_table(&n);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_LE(std::strlen(all[i].name), 10u) << all[i].name;
        // Names longer than 10 characters match by their first 10.
        std::string longer = std::string(all[i].name) + std::string(10, 'Q');
        const RoutineEntry* e = routine_find(longer.c_str(), longer.size());
        if (std::strlen(all[i].name) == 10)
            EXPECT_EQ(e, &all[i]);
        else
            EXPECT_EQ(e, nullptr);
    }
}

TEST(HostColour, FromAttributeKeepsIntensityForeAndBlinkBack) {
    struct Case {
        unsigned attribute;
        unsigned char pair[8];
    } cases[] = {
        {0x07, {255, 255, 255, 0, 0, 0, 0, 0}},
        {0x1F, {255, 255, 255, HOST_COLOUR_INTENSITY, 0, 0, 255, 0}},
        {0x97, {255, 255, 255, 0, 0, 0, 255, HOST_COLOUR_BLINK}},
        {0x4C, {255, 0, 0, HOST_COLOUR_INTENSITY, 255, 0, 0, 0}},
        {0x1A2, {0, 255, 0, 0, 0, 255, 0, HOST_COLOUR_BLINK}},  // only the low byte counts
    };
    for (const Case& c : cases) {
        unsigned char pair[8];
        host_colour_from_attribute(c.attribute, pair);
        EXPECT_EQ(std::memcmp(pair, c.pair, 8), 0) << std::hex << c.attribute;
    }
}

TEST(HostUnbound, ReadsAsAnEmptyCall) {
    EXPECT_EQ(host_bound(), nullptr);
    EXPECT_EQ(host_param_count(), 0);
    EXPECT_EQ(host_param_string(1), nullptr);
    EXPECT_EQ(host_param_number(1), 0);
    unsigned char pair[8], white_on_black[8];
    host_standard_colour(pair);
    host_colour_from_attribute(0x07, white_on_black);
    EXPECT_EQ(std::memcmp(pair, white_on_black, 8), 0);
    int rows = -1, cols = -1;
    host_screen_size(&rows, &cols);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);
    void* block = host_alloc(0);  // the default allocator gives a real block
    EXPECT_NE(block, nullptr);
    host_free(block);
    host_free(nullptr);
}

// A runtime with the required operations only, which records what its allocator is asked.
struct MinimalRuntime {
    std::vector<size_t> sizes;
    int frees = 0;
    double result = -1;
    static MinimalRuntime& of(void* self) { return *static_cast<MinimalRuntime*>(self); }
    HostRuntime table() {
        HostRuntime r{};
        r.size = sizeof r;
        r.self = this;
        r.param_count = [](void*) { return 1; };
        r.param_type = [](void*, int n) { return n == 1 ? int(HOST_NUMERIC) : 0; };
        r.param_number = [](void*, int n) { return n == 1 ? 65541.9 : 0.0; };
        r.return_number = [](void* self, double v) { of(self).result = v; };
        return r;
    }
};

TEST(HostPartialRuntime, DefaultsStandInForMissingOperations) {
    MinimalRuntime rt;
    HostRuntime table = rt.table();
    const HostRuntime* outer = host_bind(&table);
    EXPECT_EQ(host_param_int(1), 5);  // the library's own conversion of 65541.9
    EXPECT_EQ(host_param_string(1), nullptr);
    EXPECT_EQ(host_param_string_size(1), 0u);
    host_store_int(1, 1, 1);  // no store_int: nothing happens
    host_return_long(70000);
    EXPECT_EQ(rt.result, 70000);
    void* block = host_alloc(16);
    EXPECT_NE(block, nullptr);
    host_free(block);
    host_bind(outer);
}

// A runtime's screen size outside 0 to HOST_SCREEN_MOST is taken as the nearer end, and
// SET_ATTRI works on what it is taken as.
TEST(HostPartialRuntime, ScreenSizesOutsideTheRangeAreClamped) {
    struct Case {
        int rows, cols, want_rows, want_cols;
        bool painted;  // SET_ATTRI(0, 0, 0, 0, 7) on such a screen
    } cases[] = {
        {25, 80, 25, 80, true},
        {INT_MIN, INT_MIN, 0, 0, false},
        {INT_MIN, 80, 0, 80, false},
        {-1, 80, 0, 80, false},
        {INT_MAX, INT_MAX, HOST_SCREEN_MOST, HOST_SCREEN_MOST, true},
        {HOST_SCREEN_MOST + 1, 1, HOST_SCREEN_MOST, 1, true},
        {0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        static thread_local const Case* now;
        static thread_local bool returned;
        now = &c;
        HostRuntime table{};
        table.size = sizeof table;
        table.param_count = [](void*) { return 5; };
        table.param_type = [](void*, int n) { return n <= 5 ? int(HOST_NUMERIC) : 0; };
        table.param_number = [](void*, int n) { return n == 5 ? 7.0 : 0.0; };
        table.return_logical = [](void*, int flag) { returned = flag != 0; };
        table.screen_size = [](void*, int* rows, int* cols) {
            *rows = now->rows, *cols = now->cols;
        };
        const HostRuntime* outer = host_bind(&table);
        int rows = -1, cols = -1;
        host_screen_size(&rows, &cols);
        EXPECT_EQ(rows, c.want_rows) << c.rows;
        EXPECT_EQ(cols, c.want_cols) << c.cols;
        returned = !c.painted;
        routine_find("SET_ATTRI", 9)->routine();
        EXPECT_EQ(returned, c.painted) << c.rows << " x " << c.cols;
        host_bind(outer);
    }
}

TEST(HostAllocator, NeverAsksTheRuntimeForZeroOrFreesNull) {
    MinimalRuntime rt;
    HostRuntime table = rt.table();
    static char arena[4];
    table.alloc = [](void* self, size_t size) -> void* {
        MinimalRuntime::of(self).sizes.push_back(size);
        return arena;
    };
    table.free = [](void* self, void*) { ++MinimalRuntime::of(self).frees; };
    const HostRuntime* outer = host_bind(&table);
    host_free(host_alloc(0));
    host_free(nullptr);
    host_bind(outer);
    EXPECT_EQ(rt.sizes, std::vector<size_t>{1});
    EXPECT_EQ(rt.frees, 1);
}

// Each allocation of each routine fails in turn, the host's copy of the result included: the
// call ends cleanly with the memory error, or finishes, and holds no block afterwards.
TEST_F(HostTest, EveryAllocationOfEveryRoutineMayFail) {
    const std::string cells = std::string(400, 'a') + "\xff\x07" + std::string(40, 'b');
    struct Case {
        const char* name;
        std::vector<Value> args;
    } cases[] = {
        {"COUNTSTR", {S("a"), S("banana")}},
        {"PARSESTR", {N(2), S(","), S("a,b,c")}},
        {"SCRCOMP", {S(cells)}},
        {"SCRDECOMP",
         {S("\xff\x40\x41\x07"
            "ab")}},
        {"SET_ATTRI", {N(0), N(0), N(3), N(10), S("W+/B")}},
        {"SET_ATTRI", {N(0), N(0), N(3), N(10)}},
        {"KIJELZO", {N(1234), N(2)}},
        {"ADM_STATUS", {A({N(0), N(0), N(0)})}},
    };
    for (const Case& c : cases) {
        const RoutineEntry* e = routine_find(c.name, std::char_traits<char>::length(c.name));
        ASSERT_NE(e, nullptr) << c.name;
        for (size_t n = 1;; ++n) {
            host.memory().fail_nth = n;
            const CallResult r = host.call(e->routine, c.args);
            const bool failed = host.memory().fail_nth == 0;
            host.memory().fail_nth = 0;
            EXPECT_TRUE(r.defects.empty()) << c.name << " " << n;
            EXPECT_EQ(host.memory().live_blocks(), 0u) << c.name << " " << n;
            EXPECT_EQ(r.error, failed ? HOST_ERROR_MEMORY : 0) << c.name << " " << n;
            if (!failed) break;  // every allocation of the call has failed once
        }
    }
}
