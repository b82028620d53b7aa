// Routines called from two threads at once, each thread with its own host, mouse and ports;
// and one mouse shared by two threads. Built and run under ThreadSanitizer by make test.
#include <gtest/gtest.h>
#include <xbnative/mouse_driver.h>
#include <xbnative/port_io.h>
#include <xbnative/routines.h>
#include <xbnative/sim.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mouse_sim.h"
#include "reference_host.h"
#include "uart_bus.h"

using namespace xbn;

namespace {

HostRoutine routine(const char* name) {
    return routine_find(name, std::strlen(name))->routine;
}

Value S(std::string s) {
    return Value::character(std::move(s));
}
Value N(double d) {
    return Value::numeric(d);
}

// Rounds of every routine family per thread: a count of calls, so that a slow machine or a
// sanitizer makes the test longer, never weaker.
constexpr long kRounds = 10000;

// One thread's work: its own host, mouse and ports, every routine family in turn, each
// result checked, kRounds times; it starts once both threads stand at the gate. Returns the
// number of wrong results.
int work(int seed, std::atomic<int>& gate) {
    ReferenceHost host(25, 80);
    MouseSim mouse(25, 80);
    PortBus bus;
    MouseDriver* const outer_mouse = mouse_driver_bind(mouse.driver());
    const PortBackend* const outer_ports = port_bind(&bus.backend());
    int wrong = 0;
    const auto check = [&wrong](bool ok) { wrong += ok ? 0 : 1; };
    const std::string own = "t" + std::to_string(seed);
    std::string sent_before;
    gate.fetch_add(1);
    while (gate.load() < 2) std::this_thread::yield();
    for (long rounds = 0; rounds < kRounds; ++rounds) {
        const int n = int(rounds % 5) + 1;  // PARSESTR takes token n of "t1,t2,..." below
        std::string text;
        for (int i = 1; i <= 5; ++i) text += (i > 1 ? "," : "") + own + "_" + std::to_string(i);
        CallResult r = host.call(routine("PARSESTR"), {N(n), S(","), S(text)});
        check(r.value.text == own + "_" + std::to_string(n) && r.defects.empty());
        r = host.call(routine("COUNTSTR"), {S(own), S(text)});
        check(r.value.number == 5);

        const uint8_t attribute = uint8_t(0x10 + seed);
        r = host.call(routine("SET_ATTRI"), {N(seed), N(0), N(seed), N(9), N(attribute)});
        check(r.value.logical && host.screen().cell(seed, 9)[1] == attribute);
        host.screen().cell(seed, 3)[0] = uint8_t('A' + rounds % 26);
        const std::string cells(reinterpret_cast<const char*>(host.screen().cell(seed, 0)), 160);
        r = host.call(routine("SCRCOMP"), {S(cells)});
        r = host.call(routine("SCRDECOMP"), {r.value});
        check(r.value.text == cells);

        host.call(routine("ADM_MOVE"), {N(seed), N(n)});
        check(host.call(routine("ADM_ROW"), std::vector<Value>{}).value.number == seed &&
              host.call(routine("ADM_COLUMN"), std::vector<Value>{}).value.number == n);

        host.call(routine("KIJELZO"), {N(seed * 100 + n), N(1)});
        // Four bytes more on the record, which keeps the last UART_SENT_KEPT.
        const std::string sent = bus.uart(1).sent();
        const size_t kept = std::min<size_t>(sent_before.size() + 4, UART_SENT_KEPT);
        check(sent.size() == kept &&
              sent.compare(0, kept - 4, sent_before, sent_before.size() - (kept - 4)) == 0);
        sent_before = sent;
    }
    port_bind(outer_ports);
    mouse_driver_bind(outer_mouse);
    return wrong;
}

}  // namespace

TEST(Threads, TwoHostsCallRoutinesAtTheSameTime) {
    std::atomic<int> gate{0};
    int wrong[2] = {0, 0};
    std::thread a([&] { wrong[0] = work(1, gate); });
    std::thread b([&] { wrong[1] = work(2, gate); });
    a.join();
    b.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

// One mouse, two threads each with its own host: the words go with the driver, so the driver
// never receives two shows or two hides in a row, whoever calls.
TEST(Threads, OneMouseSharedByTwoThreads) {
    MouseSim sim(25, 80);
    struct Log {
        std::mutex lock;
        std::vector<uint16_t> calls;
        MouseSim* sim;
    } log;
    log.sim = &sim;
    MouseDriver* driver = mouse_driver_create(
        [](void* self, MouseRegisters* regs) {
            auto& l = *static_cast<Log*>(self);
            {
                std::lock_guard<std::mutex> hold(l.lock);
                l.calls.push_back(regs->ax);
            }
            l.sim->interrupt(*regs);
        },
        &log);
    const auto toggle = [driver](const char* first, const char* second) {
        ReferenceHost host;
        mouse_driver_bind(driver);
        for (int i = 0; i < 2000; ++i) {
            host.call(routine(first), std::vector<Value>{});
            host.call(routine(second), std::vector<Value>{});
        }
        mouse_driver_bind(nullptr);
    };
    std::thread a(toggle, "ADM_SHOW", "ADM_HIDE");
    std::thread b(toggle, "ADM_HIDE", "ADM_SHOW");
    a.join();
    b.join();
    mouse_driver_destroy(driver);
    ASSERT_FALSE(log.calls.empty());
    int repeats = 0;
    for (size_t i = 1; i < log.calls.size(); ++i) repeats += log.calls[i] == log.calls[i - 1];
    EXPECT_EQ(repeats, 0);
    EXPECT_GE(sim.show_counter(), -1);  // never hidden twice
}

// A handler that ends by a jump (a runtime's longjmp out of its own driver) leaves the driver's
// hold behind; its thread binds again, as after any jump out of a call, and then another
// thread's calls on that driver go on, and so do its own.
TEST(Threads, AJumpOutOfTheHandlerLeavesNoDriverHeld) {
    struct Jumper {
        MouseSim sim;
        std::atomic<bool> jump{false};
        std::jmp_buf* out = nullptr;
    } j;
    MouseDriver* driver = mouse_driver_create(
        [](void* self, MouseRegisters* regs) {
            auto& jumper = *static_cast<Jumper*>(self);
            if (jumper.jump.exchange(false)) std::longjmp(*jumper.out, 1);
            jumper.sim.interrupt(*regs);
        },
        &j);
    MouseDriver* const outer = mouse_driver_bind(driver);
    std::jmp_buf here;
    j.out = &here;
    j.jump = true;
    if (setjmp(here) == 0) {
        ADM_BUTTON();  // no host bound: the call's result goes nowhere
        ADD_FAILURE() << "the handler did not jump";
    }
    mouse_driver_bind(driver);  // bound again after the jump
    std::thread other([driver] {
        mouse_driver_bind(driver);
        ADM_SHOW();
        ADM_BUTTON();
        mouse_driver_bind(nullptr);
    });
    other.join();
    EXPECT_TRUE(j.sim.cursor_visible());
    ADM_HIDE();
    EXPECT_FALSE(j.sim.cursor_visible());
    mouse_driver_bind(outer);
    mouse_driver_destroy(driver);
}

// Eight threads on one mouse: four feed it as event sources do (with the keys and readers that
// drop and read changes), four call the routines. Built under ThreadSanitizer by make test, so
// a race in the driver shows there; here the cursor stays within the limits the routines set.
TEST(Threads, EightThreadsShareOneMouse) {
    MouseSim sim(25, 80);
    MouseRegisters limits[] = {{MOUSE_SET_X_LIMITS, 0, 24, 160}, {MOUSE_SET_Y_LIMITS, 0, 16, 80}};
    for (MouseRegisters& r : limits) sim.interrupt(r);  // as ADM_LIMIT(2, 3, 10, 20) sets them
    std::atomic<int> gate{0};
    std::atomic<int> outside{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&sim, &gate, t] {
            gate.fetch_add(1);
            while (gate.load() < 8) std::this_thread::yield();
            for (int i = 0; i < 2000; ++i) {
                const uint64_t change =
                    sim.pointer_input((i * 7 + t) % 700, (i * 3) % 220, uint16_t(i % 2));
                if (i % 5 == 0) sim.keys_read();
                if (change && i % 3 == 0 && sim.unread(change)) sim.read(change);
                if (i % 100 == 0) sim.resize(25, 80);
            }
        });
    }
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&sim, &gate, &outside, t] {
            ReferenceHost host;
            mouse_driver_bind(sim.driver());
            gate.fetch_add(1);
            while (gate.load() < 8) std::this_thread::yield();
            for (int i = 0; i < 500; ++i) {
                host.call(routine("ADM_LIMIT"), {N(2), N(3), N(10), N(20)});
                host.call(routine(i % 2 ? "ADM_SHOW" : "ADM_HIDE"), std::vector<Value>{});
                host.call(routine("ADM_MOVE"), {N(t * 4), N(i % 80)});
                const double row = host.call(routine("ADM_ROW"), std::vector<Value>{}).value.number;
                if (row < 2 || row > 10) outside.fetch_add(1);
            }
            mouse_driver_bind(nullptr);
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(outside.load(), 0);
}

// One simulated bus shared by eight threads, each with its own host, while another thread reads
// what COM1 has taken: every byte arrives (the frames of two threads may interleave).
TEST(Threads, OneBusSharedByEightThreads) {
    constexpr int kThreads = 8, kFrames = 100;  // 3,200 bytes: within what a port keeps
    // 115200 baud: a byte's wait takes some 90 polls of the simulated clock, not 1,000.
    UartBus* bus = uart_bus_create(UART_BUS_SIMULATED_TIME, 115200);
    ASSERT_NE(bus, nullptr);
    uart_bus_set_times(bus, 0, UINT32_MAX);  // no pause; a wait never runs out
    std::atomic<int> gate{0}, done{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            ReferenceHost host;
            const PortBackend* outer = port_bind(uart_bus_backend(bus));
            gate.fetch_add(1);
            while (gate.load() < kThreads) std::this_thread::yield();
            for (int j = 0; j < kFrames; ++j)
                host.call(routine("KIJELZO"), {N(t * 1000 + j), N(1)});
            port_bind(outer);
            done.fetch_add(1);
        });
    }
    std::thread reader([&] {
        unsigned char some[16];
        while (done.load() < kThreads) {
            uart_bus_sent(bus, 1, some, sizeof some);
            std::this_thread::yield();
        }
    });
    for (std::thread& s : senders) s.join();
    reader.join();
    EXPECT_EQ(uart_bus_sent(bus, 1, nullptr, 0), size_t(kThreads * kFrames * 4));
    EXPECT_EQ(uart_bus_sent(bus, 2, nullptr, 0), 0u);
    uart_bus_destroy(bus);
}
