// Every allocation a built-in makes may fail: the call ends with std::bad_alloc (which the run
// turns into a script error), or it finishes, and nothing it took is left behind (under the
// sanitizers LeakSanitizer checks). This binary replaces operator new to fail the Nth
// allocation of the calling thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <xbnative/serial.h>
#include <xbnative/sim.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "../run_process.h"
#include "shell.h"

namespace {

// Allocations the calling thread still has to make until one fails. Setting it to n lets n - 1
// succeed and makes the nth throw: with 3, two pass and the third fails. That failure leaves it at
// 0, so later allocations succeed and the code that handles the error can allocate again. Being
// per thread, it neither counts nor fails what other threads allocate.
thread_local size_t countdown = 0;  // 0: no allocation fails

// The one place every replaced form of new goes through, so all of them share the same count.
void* take(size_t n) {
    if (countdown && --countdown == 0) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory, while new must give a
    // non-null pointer even for size 0; hence at least 1 byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t n) {
    return take(n);
}
void* operator new[](size_t n) {
    return take(n);
}
// The nothrow forms count like the others, but the exception has to end here: leaving a noexcept
// function would terminate the process. The caller sees null instead.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return take(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return take(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// take gets its memory from malloc, so each form of delete has to be replaced as well and give it
// back with free.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The sized forms ignore the size, as free needs only the pointer.
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using xbn::Arg;
using xbn::Value;

Value S(const char* s) {
    return Value::character(s);
}
Value N(double d) {
    return Value::numeric(d);
}

TEST(BuiltinMemory, EveryAllocationOfEveryBuiltinMayFail) {
    const struct Call {
        const char* name;
        std::vector<Value> args;
    } calls[] = {
        {"LEN", {S("abc")}},
        {"CHR", {N(65)}},
        {"ASC", {S("A")}},
        {"REPLICATE", {S("ab"), N(40)}},
        {"SPACE", {N(40)}},
        {"SUBSTR", {S("abcdef"), N(2), N(3)}},
        {"LEFT", {S("abcdef"), N(3)}},
        {"RIGHT", {S("abcdef"), N(3)}},
        {"UPPER", {S("abc def ghi jkl mno pqr")}},
        {"LOWER", {S("ABC DEF GHI JKL MNO PQR")}},
        {"VALTYPE", {N(1)}},
        {"INT", {N(2.5)}},
        {"ARRAY", {N(3), N(4)}},
        {"STRTOHEX", {S("hello, world")}},
        {"HEXTOSTR", {S("68656C6C6F2C20776F726C64")}},
        {"INKEY", {}},
        {"HB_KEYPUT", {N(-1)}},
        {"STR", {N(1234.5), N(12), N(3)}},
        {"VAL", {S("12.5")}},
        {"PADL", {S("ab"), N(30), S("*")}},
        {"PADR", {N(12), N(30)}},
        {"ROW", {}},
        {"MAXCOL", {}},
        {"SECONDS", {}},
        {"SETCOLOR", {S("W+/B, N/W")}},
        {"SAVESCREEN", {N(0), N(0), N(3), N(20)}},
        {"RESTSCREEN",
         {N(0), N(0), N(0), N(1),
          S("a\x07"
            "b\x07")}},
        {"SETPOS", {N(3), N(4)}},
        {"DISPOUT", {S("some text for the screen")}},
        {"SCROLL", {N(1), N(2), N(10), N(30), N(2), N(-1)}},
        {"SETCURSOR", {N(0)}},
        {"SIM_SENT", {N(1)}},
        {"LTRIM", {S("   a text with blanks in front")}},
        {"RTRIM", {S("a text with blanks behind     ")}},
        {"TRIM", {S("a text with blanks behind     ")}},
        {"ALLTRIM", {S("   a text with blanks round it   ")}},
        {"AT", {S("wor"), S("hello, world")}},
        {"RAT", {S("o"), S("hello, world")}},
        {"STRTRAN", {S("a,b,c,d,e,f,g,h"), S(","), S(" and ")}},
        {"EMPTY", {S("  ")}},
        {"AADD", {Value::make_array({N(1), N(2)}), S("three")}},
        {"ASCAN", {Value::make_array({N(1), S("b"), N(3)}), S("b")}},
        {"ASIZE", {Value::make_array({N(1), N(2)}), N(40)}},
        {"TRANSFORM", {N(-1234567.891), S("@( 9,999,999.99")}},
        {"ROUND", {N(1.005), N(2)}},
        {"ABS", {N(-2.5)}},
        {"MAX", {N(1), N(2)}},
        {"MIN", {N(1), N(2)}},
        {"MOD", {N(-7), N(3)}},
        {"SIM_CLICK", {N(3), N(4)}},
        {"SIM_MOUSE", {N(3), N(4)}},
        {"COL", {}},
        {"MAXROW", {}},
        {"SET", {N(3), N(4)}},
        {"DEVPOS", {N(1), N(2)}},
        {"DEVOUT", {N(1234.5), S("W+/B")}},
        {"SCROLL", {N(0), N(0), N(3), N(20)}},
        {"SETCURSOR", {N(0)}},
        {"__WAIT", {S("a prompt before a key that does not come")}},
        {"DATE", {}},
        {"TIME", {}},
        {"QOUT", {S("a line"), N(2)}},
        {"QQOUT", {S("a line"), N(2)}},
        {"HB_NTOS", {N(-1234.5)}},
        {"STUFF", {S("a text to stuff"), N(3), N(2), S("something longer")}},
        {"PADC", {S("ab"), N(30), S("*")}},
        {"ISALPHA", {S("a")}},
        {"ISDIGIT", {S("1")}},
        {"ISUPPER", {S("A")}},
        {"ISLOWER", {S("a")}},
        {"ADEL", {Value::make_array({N(1), S("b"), N(3)}), N(2)}},
        {"AINS", {Value::make_array({N(1), S("b"), N(3)}), N(2)}},
        {"AFILL", {Value::make_array({N(1), N(2), N(3)}), S("filled")}},
        {"ACOPY", {Value::make_array({S("a"), S("b")}), Value::make_array({N(1), N(2), N(3)})}},
        {"ACLONE", {Value::make_array({N(1), Value::make_array({S("b"), N(3)})})}},
        {"ATAIL", {Value::make_array({N(1), S("b")})}},
        {"DTOC", {Value::day(739000)}},
        {"CTOD", {S("01/04/27")}},
        {"DTOS", {Value::day(739000)}},
        {"STOD", {S("20270104")}},
        {"YEAR", {Value::day(739000)}},
        {"MONTH", {Value::day(739000)}},
        {"DAY", {Value::day(739000)}},
        {"DOW", {Value::day(739000)}},
        {"CDOW", {Value::day(739000)}},
        {"CMONTH", {Value::day(739000)}},
        {"STRZERO", {N(-12.5), N(10), N(2)}},
        {"__SETCENTURY", {Value::boolean(true)}},
        {"__SETDATESTYLE", {S("dd.mm.yy")}},
        {"TYPE", {S("UPPER(\"abc\") + \"def\"")}},
        {"SETMODE", {N(25), N(80)}},
        {"SETCANCEL", {Value::boolean(false)}},
    };
    // Every built-in of the registration table is here, but for those that take a code
    // block, which runs script code: its allocations are the evaluator's, not a built-in's.
    const std::set<std::string> blocks{"EVAL", "AEVAL", "ASORT"};
    for (const auto& [name, fn] : xbn::shell::tables().builtins) {
        const bool listed = std::any_of(std::begin(calls), std::end(calls),
                                        [&](const Call& c) { return name == c.name; });
        EXPECT_TRUE(listed || blocks.count(name)) << name << " is not in the table of calls";
    }
    static FILE* const sink = std::tmpfile();
    size_t failures = 0;
    for (const Call& c : calls) {
        const xbn::shell::BuiltinFn* fn = xbn::shell::find_builtin(c.name);
        ASSERT_NE(fn, nullptr) << c.name;
        for (size_t n = 1;; ++n) {
            xbn::shell::Session s;
            s.out = sink;  // QOUT and the like print
            std::vector<Arg> args;
            for (const Value& v : c.args) args.push_back(Arg{v});
            bool failed = false;
            countdown = n;
            try {
                (*fn)(s, args);
            } catch (const std::bad_alloc&) {
                failed = true;
            } catch (const xbn::shell::ScriptError&) {
            }
            countdown = 0;
            if (!failed) break;  // each of the call's allocations has failed once
            ++failures;
            ASSERT_LT(n, 10000u) << c.name;
        }
    }
    EXPECT_GT(failures, 20u);  // short results need no allocation; the others do
}

// Through the shell: an allocation that fails in a built-in is a script error at its line.
TEST(BuiltinMemory, AFailedAllocationIsAScriptError) {
    std::vector<std::string> words{"xbn", "-e", "x := 1", "-e", "? REPLICATE(\"ab\", 100)"};
    size_t fired = 0, in_parse = 0;
    for (size_t n = 1; n < 100000; ++n) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        xbn::test::TempStream out, err;
        countdown = n;
        const int code =
            xbn::shell::shell_main(int(argv.size()) - 1, argv.data(), out.get(), err.get());
        const bool failed = countdown == 0;
        countdown = 0;
        const std::string said = err.take();
        if (!failed) {
            EXPECT_EQ(code, 0);
            break;
        }
        ++fired;
        EXPECT_EQ(code, 1) << n;
        EXPECT_NE(said.find("memory exhausted"), std::string::npos) << n << ": " << said;
        // One while the script is read names the source, not a statement not run yet.
        if (said.find("reading the script") != std::string::npos) {
            ++in_parse;
            EXPECT_EQ(said.find("?:0"), std::string::npos) << said;
        }
    }
    EXPECT_GT(fired, 10u);
    EXPECT_GT(in_parse, 0u);
}

// ---- The C interface's entries ----

// Runs entry with its nth allocation failing, for n = 1, 2, ... until a run takes fewer: none
// may throw, and check sees what each run gave. Returns how many runs there were.
template <class Entry, class Check>
size_t fail_each_allocation(Entry entry, Check check) {
    for (size_t n = 1;; ++n) {
        countdown = n;
        bool threw = false;
        try {
            check(entry(), n);
        } catch (...) {
            threw = true;
        }
        const bool all_taken = countdown != 0;  // the nth allocation never came
        countdown = 0;
        EXPECT_FALSE(threw) << "an exception left the entry with allocation " << n << " failing";
        if (all_taken || threw) return n;
    }
}

TEST(CInterfaceMemory, NoEntryThrowsWhenAnAllocationFails) {
    // Each entry that allocates, with each of its allocations failing in turn: null, or -1
    // with a reason, as its header says; or, once none fails, what it gives with memory.
    size_t runs =
        fail_each_allocation([] { return uart_bus_create(UART_BUS_SIMULATED_TIME, 9600); },
                             [](UartBus* bus, size_t) { uart_bus_destroy(bus); });
    EXPECT_GE(runs, 3u);  // the bus and its two UARTs
    runs = fail_each_allocation([] { return sim_mouse_create(25, 80, 3); },
                                [](SimMouse* mouse, size_t) { sim_mouse_destroy(mouse); });
    EXPECT_GE(runs, 2u);

    UartBus* bus = uart_bus_create(UART_BUS_SIMULATED_TIME, 9600);
    ASSERT_NE(bus, nullptr);
#ifndef _WIN32
    const int pty = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(grantpt(pty), 0);
    ASSERT_EQ(unlockpt(pty), 0);
    const std::string device = ptsname(pty);  // a port that opens
#else
    const std::string device = "COM250";  // none: both fail
#endif
    for (const char* path : {device.c_str(), "/nonexistent/tty"}) {
        for (unsigned baud : {9600u, 12345u}) {
#ifndef _WIN32
            const bool opens = path == device && baud == 9600;
#else
            const bool opens = false;
#endif
            char error[128];
            runs = fail_each_allocation(
                [&] {
                    error[0] = '\0';
                    return uart_bus_open_serial(bus, 2, path, baud, error, sizeof error);
                },
                [&](int result, size_t) {
                    if (result != 0) {
                        EXPECT_EQ(result, -1);
                        EXPECT_NE(error[0], '\0') << path << " at " << baud;
                    }
                });
            EXPECT_GE(runs, 2u) << path;
            error[0] = '\0';
            EXPECT_EQ(uart_bus_open_serial(bus, 2, path, baud, error, sizeof error), opens ? 0 : -1)
                << error;
        }
    }
    unsigned char sent[8];
    fail_each_allocation([&] { return uart_bus_sent(bus, 1, sent, sizeof sent); },
                         [](size_t kept, size_t) { EXPECT_EQ(kept, 0u); });
    uart_bus_destroy(bus);
#ifndef _WIN32
    close(pty);
#endif
}

}  // namespace
