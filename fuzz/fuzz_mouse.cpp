// Sequences of ADM_ calls, mouse use switched on and off, and physical input in between,
// against a model of the routines: the driver calls each one makes (function and registers,
// cells as pixels), none while mouse use is off, and the answers taken from what the driver
// gave back.
#include <xbnative/host.h>
#include <xbnative/mouse_driver.h>
#include <xbnative/routines.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "mouse_sim.h"
#include "reference_host.h"

using xbn::Value;

namespace {

using Regs = std::array<uint16_t, 4>;

// Stands between the routines and the simulated mouse. Each driver call adds one entry to in and
// one to out, so the same index in both gives the registers before and after one call. The driver
// gets a pointer to this object, which therefore has to stay in place while the driver is bound.
struct Recorder {
    xbn::MouseSim sim{25, 80};
    std::vector<Regs> in, out;
    static void handler(void* self, MouseRegisters* regs) {
        auto& r = *static_cast<Recorder*>(self);
        // Taken before the simulator runs, because it answers in the same registers and would
        // overwrite the request.
        r.in.push_back({regs->ax, regs->bx, regs->cx, regs->dx});
        xbn::MouseSim::handler(&r.sim, regs);
        r.out.push_back({regs->ax, regs->bx, regs->cx, regs->dx});
    }
};

// Wraps at 16 bits as the registers do: -1 cell becomes 0xFFF8, and 8192 cells become 0.
uint16_t pixels(double cells) {
    return uint16_t(uint16_t(host_to_int16(cells)) * 8u);
}

void expect(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xbn::fuzzing::Reader r{data, size};
    Recorder rec;
    MouseDriver* driver = mouse_driver_create(Recorder::handler, &rec);
    MouseDriver* before = mouse_driver_bind(driver);
    xbn::ReferenceHost host;
    // enabled is more than a flag: adm_init stores the driver's AX in it, so a reset answer of
    // 0xFFFF makes it -1 and an answer of 0 turns mouse use off.
    int16_t found = 0, enabled = 1, shown = 0;  // the model's words, from their load values
    for (int step = 0; step < 64 && r.n; ++step) {
        rec.in.clear();
        rec.out.clear();
        std::vector<Regs> want;
        const uint8_t op = r.byte() % 12;
        auto call = [&](HostRoutine routine, std::vector<Value> args) {
            return host.call(routine, std::move(args)).value;
        };
        // Checks a query: with mouse use off it gives the fixed answer off and makes no driver
        // call, otherwise exactly one function 3 call whose reply yields the answer. Cases that
        // use it leave by continue, since want stays empty and the comparison after the switch
        // would fail.
        auto status = [&](Value got, int16_t off, auto answer) {
            if (!enabled) return expect(got.number == off && rec.in.empty());
            expect(rec.in.size() == 1 && rec.in[0] == Regs{3, 0, 0, 0});
            expect(got.number == answer(rec.out[0]));
        };
        switch (op) {
            case 0:
                call(ADM_SHOW, {});
                // Only a change of state reaches the driver; a second show in a row sends nothing.
                if (enabled && !shown) want.push_back({1, 0, 0, 0}), shown = 1;
                break;
            case 1:
                call(ADM_HIDE, {});
                if (enabled && shown) want.push_back({2, 0, 0, 0}), shown = 0;
                break;
            case 2: {
                const double row = r.word(), col = r.word();
                call(ADM_MOVE, {Value::numeric(row), Value::numeric(col)});
                if (enabled) want.push_back({4, 0, pixels(col), pixels(row)});
                break;
            }
            case 3: {
                const double t = r.word(), l = r.word(), b = r.word(), g = r.word();
                call(ADM_LIMIT,
                     {Value::numeric(t), Value::numeric(l), Value::numeric(b), Value::numeric(g)});
                if (enabled) {
                    // Columns go first, then rows; the order counts because the recorded calls are
                    // compared as a sequence.
                    want.push_back({7, 0, pixels(l), pixels(g)});
                    want.push_back({8, 0, pixels(t), pixels(b)});
                }
                break;
            }
            case 4:
                status(call(ADM_BUTTON, {}), 0, [](const Regs& o) { return int16_t(o[1]); });
                continue;
            case 5:
                status(call(ADM_ROW, {}), -1, [](const Regs& o) { return int16_t(o[3] >> 3); });
                continue;
            case 6:
                status(call(ADM_COLUMN, {}), -1, [](const Regs& o) { return int16_t(o[2] >> 3); });
                continue;
            case 7: {
                // The 99s reveal any write to the array while mouse use is off.
                std::vector<Value> cells(3, Value::numeric(99));
                Value array = Value::make_array(cells);
                const Value got = call(ADM_STATUS, {array});
                status(got, 0, [](const Regs& o) { return int16_t(o[1]); });
                const auto& e = *array.array;
                if (!enabled) {
                    expect(e[0].number == 99 && e[1].number == 99 && e[2].number == 99);
                } else {
                    const Regs& o = rec.out[0];
                    // Here the pixels are signed and divided, while ADM_ROW and ADM_COLUMN shift
                    // them unsigned: 0xFFF8 gives -1 here but 8191 there.
                    expect(e[0].number == int16_t(o[1]) && e[1].number == int16_t(o[3]) / 8 &&
                           e[2].number == int16_t(o[2]) / 8);
                }
                continue;
            }
            case 8: {
                const uint8_t how = r.byte();
                std::vector<Value> args;
                if (how & 1) args.push_back(Value::boolean(how & 2));
                const Value got = call(ADM_ENABLE, std::move(args));
                // The answer is the state before this call, so it is compared before the model
                // changes. Without an argument the call only asks.
                expect(got.kind == Value::Kind::Logical && got.logical == (enabled != 0));
                if (how & 1) enabled = (how & 2) ? 1 : 0;
                break;
            }
            case 9: {
                // adm_init is called directly and not through host.call, so the host's runtime is
                // bound by hand around it.
                const HostRuntime* outer = host_bind(host.runtime());
                const int16_t got = adm_init();
                host_bind(outer);
                int16_t answer = 0;
                if (enabled && found) {
                    answer = enabled;
                } else if (enabled) {
                    // Guards the read of the first reply below, which supplies the value for both
                    // found and enabled.
                    expect(!rec.out.empty());
                    found = enabled = int16_t(rec.out[0][0]);
                    want = {{0, 0, 0, 0}, {4, 0, 0, 0}, {1, 0, 0, 0}};
                    shown = 1;
                    answer = enabled;
                }
                expect(got == answer);
                break;
            }
            case 10:
                rec.sim.move_to(r.word(), r.word());
                break;
            default:
                rec.sim.set_buttons(r.byte() & 7);
                break;
        }
        // Also catches driver calls made when none were due, as in the steps that only move the
        // simulated mouse or press its buttons.
        expect(rec.in == want);
    }
    // Unbind first, so that the driver is no longer the bound one when it is destroyed.
    mouse_driver_bind(before);
    mouse_driver_destroy(driver);
    return 0;
}
