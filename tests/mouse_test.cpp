// The mouse routines, checked against the driver calls they make and the values they return,
// and the simulated driver's own behaviour.
#include <xbnative/routines.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "host_fixture.h"
#include "mouse_sim.h"

using namespace xbn;
using namespace xbn::testing;

namespace {

using Calls = std::vector<std::string>;

// One driver call as "AX BX CX DX" in decimal, the registers passed in.
std::string call_text(const MouseRegisters& r) {
    char line[48];
    std::snprintf(line, sizeof line, "%u %u %u %u", unsigned(r.ax), unsigned(r.bx), unsigned(r.cx),
                  unsigned(r.dx));
    return line;
}

// The routines over a simulated driver, with every call recorded. Each case has a driver of
// its own, so the module's words start from their load values.
class Mouse : public HostTest {
  protected:
    MouseSim sim{25, 80};
    Calls log;
    bool reset_answers_absent = false;  // the driver answers a reset with AX 0
    static void record(void* self, MouseRegisters* r) {
        auto& t = *static_cast<Mouse*>(self);
        t.log.push_back(call_text(*r));
        const bool reset = r->ax == MOUSE_RESET;
        t.sim.interrupt(*r);
        if (reset && t.reset_answers_absent) r->ax = 0;
    }
    MouseDriver* recorder = mouse_driver_create(record, this);

    void SetUp() override { mouse_driver_bind(recorder); }
    void TearDown() override {
        mouse_driver_bind(nullptr);
        mouse_driver_destroy(recorder);
    }
    // A new driver for the same mouse: the words back at their load values.
    void fresh_driver() {
        mouse_driver_bind(nullptr);
        mouse_driver_destroy(recorder);
        recorder = mouse_driver_create(record, this);
        mouse_driver_bind(recorder);
    }
    // The calls made since the last look.
    Calls take() {
        Calls out;
        out.swap(log);
        return out;
    }
};

const Calls kNone{};
const std::string kShow = "1 0 0 0", kHide = "2 0 0 0", kStatus = "3 0 0 0";

TEST_F(Mouse, ShowAndHideReachTheDriverOnlyOnAChange) {
    EXPECT_TRUE(call("ADM_HIDE", {}).is_nil());
    EXPECT_EQ(take(), kNone);  // at load the cursor counts as hidden
    EXPECT_TRUE(call("ADM_SHOW", {}).is_nil());
    call("ADM_SHOW", {});
    EXPECT_EQ(take(), Calls{kShow});
    EXPECT_TRUE(sim.cursor_visible());
    call("ADM_HIDE", {});
    call("ADM_HIDE", {});
    EXPECT_EQ(take(), Calls{kHide});
    EXPECT_EQ(sim.show_counter(), -1);
}

TEST_F(Mouse, EnableChangesStateOnlyWithExactlyOneParameter) {
    EXPECT_EQ(show(call("ADM_ENABLE", {})), ".T.");  // right after load
    EXPECT_EQ(show(call("ADM_ENABLE", {L(false), L(false)})), ".T.");
    EXPECT_EQ(show(call("ADM_ENABLE", {L(false)})), ".T.");
    EXPECT_EQ(show(call("ADM_ENABLE", {})), ".F.");
    EXPECT_EQ(show(call("ADM_ENABLE", {L(true), N(1)})), ".F.");
    EXPECT_EQ(show(call("ADM_ENABLE", {L(true)})), ".F.");
    EXPECT_EQ(show(call("ADM_ENABLE", {N(1)})), ".T.");  // not a logical: reads as false
    EXPECT_EQ(show(call("ADM_ENABLE", {})), ".F.");
    EXPECT_EQ(take(), kNone);
}

TEST_F(Mouse, SwitchedOffKeepsTheCursorFlag) {
    call("ADM_SHOW", {});
    take();
    EXPECT_EQ(show(call("ADM_ENABLE", {L(false)})), ".T.");
    EXPECT_TRUE(sim.cursor_visible());  // switching off does not hide
    call("ADM_HIDE", {});
    EXPECT_EQ(show(call("ADM_ROW", {})), "-1");
    EXPECT_EQ(take(), kNone);
    EXPECT_EQ(show(call("ADM_ENABLE", {L(true)})), ".F.");
    EXPECT_EQ(take(), kNone);  // switching on makes no call either
    call("ADM_HIDE", {});
    EXPECT_EQ(take(), Calls{kHide});
}

TEST_F(Mouse, NeutralValuesWhileOff) {
    call("ADM_ENABLE", {L(false)});
    Value status = A({N(7), N(7), N(7)});
    EXPECT_EQ(show(call("ADM_SHOW", {})), "NIL");
    EXPECT_EQ(show(call("ADM_MOVE", {N(1), N(1)})), "NIL");
    EXPECT_EQ(show(call("ADM_LIMIT", {N(1), N(1), N(2), N(2)})), "NIL");
    EXPECT_EQ(show(call("ADM_BUTTON", {})), "0");
    EXPECT_EQ(show(call("ADM_ROW", {})), "-1");
    EXPECT_EQ(show(call("ADM_COLUMN", {})), "-1");
    EXPECT_EQ(show(call("ADM_STATUS", {status})), "0");
    EXPECT_EQ(status.array->at(0).number, 7);
    EXPECT_EQ(take(), kNone);
    EXPECT_FALSE(sim.cursor_visible());
}

TEST_F(Mouse, CellsBecomePixelsAsWrappingProducts) {
    struct Case {
        std::vector<Value> args;
        Calls calls;
    } moves[] = {
        {{N(5), N(10)}, {"4 0 80 40"}},         // column in CX, row in DX
        {{}, {"4 0 0 0"}},                      // missing parameters count as 0
        {{S("5"), L(true)}, {"4 0 0 0"}},       // so do non-numeric ones
        {{N(8192), N(-1)}, {"4 0 65528 0"}},    // 8192 x 8 wraps to 0; -1 x 8 is 0xFFF8
        {{N(24.9), N(79.9)}, {"4 0 632 192"}},  // fractions truncated
    };
    for (auto& c : moves) {
        call("ADM_MOVE", c.args);
        EXPECT_EQ(take(), c.calls) << show(c.args.empty() ? NIL() : c.args[0]);
    }
    call("ADM_LIMIT", {N(2), N(10), N(20), N(69)});
    EXPECT_EQ(take(), (Calls{"7 0 80 552", "8 0 16 160"}));
    EXPECT_EQ(sim.limits().max_x, 552);
    call("ADM_LIMIT", {});
    EXPECT_EQ(take(), (Calls{"7 0 0 0", "8 0 0 0"}));  // the top-left cell
    call("ADM_LIMIT", {N(20), N(69), N(2), N(10)});    // inverted: passed on as given
    EXPECT_EQ(take(), (Calls{"7 0 552 80", "8 0 160 16"}));
}

TEST_F(Mouse, PositionInCells) {
    sim.override_status(637, 199, 1);
    EXPECT_EQ(show(call("ADM_COLUMN", {})), "79");
    EXPECT_EQ(show(call("ADM_ROW", {})), "24");
    EXPECT_EQ(show(call("ADM_BUTTON", {})), "1");
    Value status = A({NIL(), NIL(), NIL()});
    EXPECT_EQ(show(call("ADM_STATUS", {status})), "1");
    EXPECT_EQ(show(status.array->at(0)), "1");
    EXPECT_EQ(show(status.array->at(1)), "24");  // the row before the column
    EXPECT_EQ(show(status.array->at(2)), "79");
    EXPECT_EQ(take(), Calls(4, kStatus));
}

TEST_F(Mouse, RowAndColumnDivideUnsignedStatusDividesSigned) {
    sim.override_status(0xFFF4, 0xFFF4, 0xFFFF);
    EXPECT_EQ(show(call("ADM_ROW", {})), "8190");
    EXPECT_EQ(show(call("ADM_COLUMN", {})), "8190");
    EXPECT_EQ(show(call("ADM_BUTTON", {})), "-1");  // the button word as it came
    struct Case {
        uint16_t x, y;
        const char* row;
        const char* column;
    } cases[] = {
        {0xFFF4, 0xFFF4, "-1", "-1"},  // -12 / 8 toward zero
        {0x8000, 0xFFF8, "-1", "-4096"},
    };
    for (const Case& c : cases) {
        sim.override_status(c.x, c.y, 0);
        Value status = A({N(0), N(0), N(0)});
        call("ADM_STATUS", {status});
        EXPECT_EQ(show(status.array->at(1)), c.row) << c.y;
        EXPECT_EQ(show(status.array->at(2)), c.column) << c.x;
    }
}

TEST_F(Mouse, StatusFillsOnlyAnArrayOfAtLeastThree) {
    sim.override_status(80, 40, 2);
    Value two = A({N(9), N(9)});
    EXPECT_EQ(show(call("ADM_STATUS", {two})), "2");
    EXPECT_EQ(show(two.array->at(0)), "9");
    Value five = A({N(9), N(9), N(9), S("keep"), N(9)});
    EXPECT_EQ(show(call("ADM_STATUS", {five})), "2");
    const char* want[] = {"2", "5", "10", "\"keep\"", "9"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(show(five.array->at(i)), want[i]) << i;
    // Other values, passed by reference, stay as they are.
    for (Value v : {L(true), Value::day(700000), N(3), S("abc"), NIL()}) {
        Value variable = v;
        Arg arg{Value::nil(), &variable};
        CallResult r = call_args("ADM_STATUS", std::span<const Arg>(&arg, 1));
        EXPECT_EQ(show(r.value), "2");
        EXPECT_EQ(show(variable), show(v));
    }
    EXPECT_EQ(take(), Calls(7, kStatus));
}

TEST_F(Mouse, InitResetsOnceAndShowsTheCursor) {
    EXPECT_EQ(adm_init(), -1);
    EXPECT_EQ(take(), (Calls{"0 0 0 0", "4 0 0 0", kShow}));
    EXPECT_TRUE(sim.cursor_visible());
    EXPECT_EQ(sim.x(), 0);
    EXPECT_EQ(adm_init(), -1);  // a driver was found: no second reset
    EXPECT_EQ(take(), kNone);
    call("ADM_HIDE", {});  // the cursor adm_init showed can be hidden
    EXPECT_EQ(take(), Calls{kHide});
    EXPECT_FALSE(sim.cursor_visible());
}

TEST_F(Mouse, InitAnswersFromTheWordsWithoutACall) {
    struct Case {
        bool reset_before;  // an adm_init that found a driver came first
        bool enable;        // then ADM_ENABLE with this
        int16_t init;
    } cases[] = {
        {false, false, 0},  // switched off from load: no reset
        {true, false, 0},   // switched off after the driver was found
        {true, true, 1},    // on again: the value ADM_ENABLE set
    };
    for (const Case& c : cases) {
        fresh_driver();
        if (c.reset_before) adm_init();
        call("ADM_ENABLE", {L(c.enable)});
        take();
        EXPECT_EQ(adm_init(), c.init) << c.reset_before << c.enable;
        EXPECT_EQ(take(), kNone);
    }
}

TEST_F(Mouse, ResetThatFindsNoDriverSwitchesOffUntilEnabledAgain) {
    reset_answers_absent = true;
    EXPECT_EQ(adm_init(), 0);
    EXPECT_EQ(take(), (Calls{"0 0 0 0", "4 0 0 0", kShow}));  // steps after the reset still run
    EXPECT_EQ(show(call("ADM_COLUMN", {})), "-1");
    EXPECT_EQ(adm_init(), 0);
    EXPECT_EQ(take(), kNone);
    call("ADM_ENABLE", {L(true)});
    reset_answers_absent = false;
    EXPECT_EQ(adm_init(), -1);  // resets once more
    EXPECT_EQ(take(), (Calls{"0 0 0 0", "4 0 0 0", kShow}));
}

TEST_F(Mouse, NoDriverInstalledMeansNoCallAndMouseUseOff) {
    // A thread of its own: with no driver bound the words are the thread's, at load values.
    std::thread([this] {
        ReferenceHost own;
        auto run = [&own](const char* name, std::vector<Value> args) {
            return show(
                own.call(routine_find(name, std::strlen(name))->routine, std::move(args)).value);
        };
        EXPECT_EQ(run("ADM_ENABLE", {}), ".T.");  // nothing has tried the driver yet
        EXPECT_EQ(run("ADM_ROW", {}), "-1");
        EXPECT_EQ(run("ADM_ENABLE", {}), ".F.");  // the first try switched use off
        run("ADM_ENABLE", {L(true)});
        run("ADM_SHOW", {});
        EXPECT_EQ(run("ADM_STATUS", {A({N(1), N(1), N(1)})}), "0");
        EXPECT_EQ(adm_init(), 0);
        run("ADM_ENABLE", {L(true)});
        EXPECT_EQ(adm_init(), 0);
        MouseRegisters r{0, 1, 2, 3};
        mouse_interrupt(&r);  // no handler: registers unchanged
        EXPECT_EQ(call_text(r), "0 1 2 3");

        // Installed later: one reset, and the flag adm_init set holds off ADM_SHOW.
        mouse_driver_bind(recorder);
        EXPECT_EQ(adm_init(), -1);
        run("ADM_SHOW", {});
        mouse_driver_bind(nullptr);
    }).join();
    EXPECT_EQ(take(), (Calls{"0 0 0 0", "4 0 0 0", kShow}));
}

TEST_F(Mouse, DriverWithoutAHandlerIsNoMouse) {
    MouseDriver* empty = mouse_driver_create(nullptr, nullptr);
    mouse_driver_bind(empty);
    EXPECT_EQ(show(call("ADM_BUTTON", {})), "0");
    EXPECT_EQ(show(call("ADM_ENABLE", {})), ".F.");
    EXPECT_EQ(adm_init(), 0);
    mouse_driver_bind(recorder);  // the words stay with each driver
    EXPECT_EQ(show(call("ADM_ENABLE", {})), ".T.");
    mouse_driver_destroy(empty);
    EXPECT_EQ(take(), kNone);
}

// The simulated driver on its own.
MouseRegisters int33(MouseSim& sim, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    MouseRegisters r{ax, 0, cx, dx};
    sim.interrupt(r);
    return r;
}

TEST(MouseSim, ResetAnswersAndTakesTheWholeScreen) {
    MouseSim sim(50, 132, 2);
    int33(sim, MOUSE_SHOW_CURSOR);
    int33(sim, MOUSE_SET_X_LIMITS, 8, 16);
    int33(sim, MOUSE_SET_POSITION, 9, 9);
    const MouseRegisters r = int33(sim, MOUSE_RESET);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    EXPECT_FALSE(sim.cursor_visible());
    EXPECT_EQ(sim.show_counter(), -1);
    EXPECT_EQ(sim.x(), 528);
    EXPECT_EQ(sim.y(), 200);
    const MouseSim::Limits l = sim.limits();
    EXPECT_EQ(l.min_x, 0);
    EXPECT_EQ(l.max_x, 1055);
    EXPECT_EQ(l.min_y, 0);
    EXPECT_EQ(l.max_y, 399);
}

TEST(MouseSim, ShowHideCounter) {
    MouseSim sim;
    int33(sim, MOUSE_SHOW_CURSOR);
    EXPECT_TRUE(sim.cursor_visible());
    int33(sim, MOUSE_SHOW_CURSOR);  // ignored while visible
    int33(sim, MOUSE_HIDE_CURSOR);
    EXPECT_FALSE(sim.cursor_visible());
    int33(sim, MOUSE_HIDE_CURSOR);  // hides nest
    EXPECT_EQ(sim.show_counter(), -2);
    int33(sim, MOUSE_SHOW_CURSOR);
    EXPECT_FALSE(sim.cursor_visible());
    int33(sim, MOUSE_SHOW_CURSOR);
    EXPECT_TRUE(sim.cursor_visible());
}

TEST(MouseSim, PositionsHeldWithinLimitsAndReportedOnTheCellGrid) {
    MouseSim sim;
    struct Case {
        uint16_t cx, dx;
        int16_t x, y;
        uint16_t report_x, report_y;
    } cases[] = {
        {637, 199, 637, 199, 632, 192}, {700, 300, 639, 199, 632, 192}, {0xFFF0, 5, 0, 5, 0, 0},
        {80, 40, 80, 40, 80, 40},       {7, 15, 7, 15, 0, 8},
    };
    for (const Case& c : cases) {
        int33(sim, MOUSE_SET_POSITION, c.cx, c.dx);
        EXPECT_EQ(sim.x(), c.x) << c.cx;
        EXPECT_EQ(sim.y(), c.y) << c.dx;
        const MouseRegisters r = int33(sim, MOUSE_GET_STATUS);
        EXPECT_EQ(r.cx, c.report_x) << c.cx;
        EXPECT_EQ(r.dx, c.report_y) << c.dx;
    }
    sim.set_buttons(5);
    EXPECT_EQ(int33(sim, MOUSE_GET_STATUS).bx, 5);
    sim.move_to(-100, 100000);
    EXPECT_EQ(sim.x(), 0);
    EXPECT_EQ(sim.y(), 199);
}

// A terminal's pointer outside the limits moves the cursor to their edge but presses nothing
// there; a button pressed inside and released outside is released.
TEST(MouseSim, PointerPressesOnlyWithinTheLimits) {
    MouseSim sim;
    int33(sim, MOUSE_SET_X_LIMITS, 16, 296);  // columns 2 to 37
    int33(sim, MOUSE_SET_Y_LIMITS, 32, 104);  // rows 4 to 13
    struct Step {
        int col, row;
        uint16_t held;     // on the pointer
        uint16_t buttons;  // the driver's
        int16_t x, y;
    } steps[] = {
        {60, 8, 1, 0, 296, 64},  // a press on the basket: the cursor at the edge, no button
        {10, 8, 1, 0, 80, 64},   // dragged into the list: still no press
        {10, 8, 0, 0, 80, 64},  {10, 8, 1, 1, 80, 64},  // a press inside
        {60, 0, 1, 1, 296, 32},                         // dragged out: still held
        {60, 0, 0, 0, 296, 32},                         // released outside
        {10, 0, 3, 0, 80, 32},  {10, 5, 3, 0, 80, 40},
        {10, 5, 1, 0, 80, 40},  {10, 5, 3, 2, 80, 40},  // only the button pressed inside counts
    };
    for (const Step& st : steps) {
        sim.pointer_input(st.col * 8, st.row * 8, st.held);
        EXPECT_EQ(sim.buttons(), st.buttons) << st.col << "," << st.row << " " << st.held;
        EXPECT_EQ(sim.x(), st.x);
        EXPECT_EQ(sim.y(), st.y);
    }
}

TEST(MouseSim, SwappedLimitsAndTheCursorClampedAgain) {
    MouseSim sim;
    int33(sim, MOUSE_SET_POSITION, 637, 199);
    int33(sim, MOUSE_SET_X_LIMITS, 552, 80);  // minimum above maximum
    int33(sim, MOUSE_SET_Y_LIMITS, 160, 16);
    MouseSim::Limits l = sim.limits();
    EXPECT_EQ(l.min_x, 80);
    EXPECT_EQ(l.max_x, 552);
    EXPECT_EQ(l.min_y, 16);
    EXPECT_EQ(l.max_y, 160);
    EXPECT_EQ(sim.x(), 552);
    EXPECT_EQ(sim.y(), 160);
    int33(sim, MOUSE_SET_X_LIMITS, 600, 600);
    EXPECT_EQ(sim.x(), 600);
    int33(sim, MOUSE_SET_Y_LIMITS, 0xFFF0, 0xFFF8);  // signed: -16 to -8
    EXPECT_EQ(sim.y(), -8);
    EXPECT_EQ(int33(sim, MOUSE_GET_STATUS).dx, 0xFFF8);
}

TEST(MouseSim, StatusOverrideLastsUntilTheCursorMoves) {
    for (uint16_t ends :
         {MOUSE_RESET, MOUSE_SET_POSITION, MOUSE_SET_X_LIMITS, MOUSE_SET_Y_LIMITS}) {
        MouseSim sim;
        sim.override_status(637, 0xFFF4, 1);
        for (uint16_t keeps : {MOUSE_SHOW_CURSOR, MOUSE_HIDE_CURSOR, MOUSE_GET_STATUS}) {
            int33(sim, keeps);
            EXPECT_TRUE(sim.status_overridden()) << keeps;
        }
        const MouseRegisters r = int33(sim, MOUSE_GET_STATUS);
        EXPECT_EQ(call_text(r), "3 1 637 65524");
        int33(sim, ends, 0, 639);
        EXPECT_FALSE(sim.status_overridden()) << ends;
        EXPECT_EQ(int33(sim, MOUSE_GET_STATUS).bx, 0) << ends;
    }
    MouseSim sim;
    sim.override_status(1, 2, 3);
    sim.move_to(10, 10);
    EXPECT_FALSE(sim.status_overridden());
}

TEST(MouseSim, OtherFunctionsLeaveTheRegisters) {
    MouseSim sim;
    MouseRegisters r{5, 1, 2, 3};
    sim.interrupt(r);
    EXPECT_EQ(call_text(r), "5 1 2 3");
}

}  // namespace

// The events of an event source between status calls: each button change read once, in
// order, where it happened. Steps: 'f' feeds (col, row, held), 's' is a status call expecting
// (buttons, col, row), 'k' a key read by a wait with no time limit, 'r' a reader reading the
// change number given in held.
TEST(MouseSim, EachButtonChangeIsReadOnceInItsPlace) {
    struct Step {
        char what;
        int col, row;
        uint16_t held;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a press and its release in one read: the press, then the release",
         {{'f', 10, 5, 1}, {'f', 10, 5, 0}, {'s', 10, 5, 1}, {'s', 10, 5, 0}, {'s', 10, 5, 0}}},
        {"two quick clicks: two presses",
         {{'f', 7, 7, 1}, {'f', 7, 7, 0}, {'f', 7, 7, 1}, {'f', 7, 7, 0}, {'s', 7, 7, 1},
          {'s', 7, 7, 0}, {'s', 7, 7, 1}, {'s', 7, 7, 0}}},
        {"a change is reported where it happened, then the cursor where it is",
         {{'f', 3, 4, 1}, {'f', 30, 20, 1}, {'s', 3, 4, 1}, {'s', 30, 20, 1}}},
        {"a click during a wait for a key with no time limit is dropped",
         {{'f', 10, 5, 1}, {'f', 10, 5, 0}, {'k', 0, 0, 0}, {'s', 10, 5, 0}}},
        {"a button held through it stays held",
         {{'f', 10, 5, 1}, {'k', 0, 0, 0}, {'s', 10, 5, 1}}},
        {"a reader that read the press leaves the release",
         {{'f', 10, 5, 1}, {'f', 10, 5, 0}, {'r', 0, 0, 1}, {'s', 10, 5, 0}}},
        {"moves alone make no change to read",
         {{'f', 1, 1, 0}, {'f', 2, 2, 0}, {'s', 2, 2, 0}}},
    };
    for (const Case& c : cases) {
        MouseSim sim(25, 80);
        for (const Step& st : c.steps) {
            if (st.what == 'f') {
                sim.pointer_input(st.col * 8, st.row * 8, st.held);
            } else if (st.what == 'k') {
                sim.keys_read();
            } else if (st.what == 'r') {
                EXPECT_TRUE(sim.unread(st.held)) << c.name;
                sim.read(st.held);
                EXPECT_FALSE(sim.unread(st.held)) << c.name;
            } else {
                const MouseRegisters r = int33(sim, MOUSE_GET_STATUS);
                EXPECT_EQ(r.bx, st.held) << c.name;
                EXPECT_EQ(r.cx, st.col * 8) << c.name;
                EXPECT_EQ(r.dx, st.row * 8) << c.name;
            }
        }
    }
}

TEST(MouseSim, ChangesKeptAreBoundedAndAResetDropsThem) {
    MouseSim sim(25, 80);
    for (int i = 0; i < 100; ++i) sim.pointer_input(8, 8, uint16_t(i % 2 == 0 ? 1 : 0));
    EXPECT_EQ(sim.changes_waiting(), MouseSim::kKept);
    int33(sim, MOUSE_RESET);
    EXPECT_EQ(sim.changes_waiting(), 0u);
}

// A driver made for one screen follows it: limits that spanned the screen span the new one;
// limits an application set stay.
TEST(MouseSim, ResizeKeepsLimitsThatWereSet) {
    MouseSim sim(150, 80);
    sim.resize(25, 80);
    EXPECT_EQ(sim.limits().max_y, 199);
    EXPECT_LE(sim.y(), 199);
    int33(sim, MOUSE_SET_Y_LIMITS, 16, 80);
    sim.resize(50, 80);
    EXPECT_EQ(sim.limits().max_y, 80);
    EXPECT_EQ(int33(sim, MOUSE_RESET).ax, MOUSE_INSTALLED);
    EXPECT_EQ(sim.limits().max_y, 399);
}
