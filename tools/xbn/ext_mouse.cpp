// The shell's mouse: the simulated driver installed behind the mouse routines, --no-mouse,
// --mouse-init, the driver calls in the --trace output, and SIM_MOUSE.
#include "ext_mouse.h"

#include <xbnative/routines.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "mouse_sim.h"
#include "shell.h"

namespace xbn::shell {

// The driver the routines reach: writes the registers passed in to the trace, then calls the
// simulated driver.
struct MouseState::Driver {
    Driver(Session& s, int rows, int cols)
        : session(&s), sim(rows, cols), binding(mouse_driver_create(interrupt, this)) {}
    ~Driver() { mouse_driver_destroy(binding); }
    Driver(const Driver&) = delete;  // the binding points at this object
    Driver& operator=(const Driver&) = delete;

    Session* session;
    MouseSim sim;
    MouseDriver* binding;  // with the mouse module's state for this mouse

    static void interrupt(void* self, MouseRegisters* regs) {
        auto& d = *static_cast<Driver*>(self);
        if (d.session->trace) {
            char line[64];
            std::snprintf(line, sizeof line, "int33 AX=%04X BX=%04X CX=%04X DX=%04X",
                          unsigned(regs->ax), unsigned(regs->bx), unsigned(regs->cx),
                          unsigned(regs->dx));
            d.session->trace_line(line);
        }
        d.sim.interrupt(*regs);
    }
};

MouseState::MouseState() = default;
MouseState::~MouseState() = default;

MouseSim* MouseState::sim() const {
    return driver ? &driver->sim : nullptr;
}

namespace {

// A 16-bit register value: a whole number from -32768 to 65535, negatives as two's complement.
uint16_t register_arg(const Args& a, size_t i) {
    const double d = a.number(i);
    if (d != std::trunc(d) || d < -32768 || d > 65535)
        a.fail("argument " + std::to_string(i + 1) +
               " must be a whole number from -32768 to 65535");
    return uint16_t(int32_t(d));
}

std::string start(Session& s) {
    MouseState& m = *s.mouse;
    if (!m.no_mouse) {
        m.driver =
            std::make_unique<MouseState::Driver>(s, s.host.screen().rows(), s.host.screen().cols());
        // The driver's book-keeping is made without exceptions: none made means no memory.
        if (!m.driver->binding || !m.driver->sim.driver()) {
            m.driver.reset();
            return "the mouse driver cannot be set up: memory exhausted";
        }
        mouse_driver_bind(m.driver->binding);
    }
    if (m.mouse_init) adm_init();
    return "";
}

void finish(Session& s) {
    const MouseState& m = *s.mouse;
    if (m.driver && mouse_driver_bound() == m.driver->binding) mouse_driver_bind(nullptr);
}

void add(Tables& t) {
    t.option({"no-mouse", "", "run with no mouse driver installed", false,
              [](Session& s, const std::string&) -> std::string {
                  s.mouse->no_mouse = true;
                  return "";
              }});
    t.option({"mouse-init", "", "initialise the mouse (reset, top-left, cursor shown) at start",
              false, [](Session& s, const std::string&) -> std::string {
                  s.mouse->mouse_init = true;
                  return "";
              }});
    // A scripted click: the mouse moves to the cell and the left button goes down, then up,
    // each as one step of the KEYBOARD queue (INKEY reports no key for it).
    const Arity click{2, 3, "takes a row, a column and optional buttons, not {n} arguments"};
    t.builtin("SIM_CLICK", click, [](Session& s, Args& a) {
        const double row = std::trunc(a.number(0));
        const double col = std::trunc(a.number(1));
        const double buttons = a.has(2) ? std::trunc(a.number(2)) : 1;
        if (row < 0 || col < 0 || row > 4095 || col > 4095 || buttons < 0 || buttons > 7)
            a.fail("row and column must be 0 to 4095, buttons 0 to 7");
        if (!s.mouse->sim()) a.fail("no mouse driver is installed (--no-mouse)");
        const int x = int(col) * MouseSim::kCellPixels, y = int(row) * MouseSim::kCellPixels;
        const auto held = uint16_t(buttons);
        s.check_queue_size(2);
        s.keyboard.push_back({0, [x, y, held](Session& session) {
                                  MouseSim* sim = session.mouse->sim();
                                  sim->move_to(x, y);
                                  sim->set_buttons(held);
                              }});
        s.keyboard.push_back({0, [](Session& session) { session.mouse->sim()->set_buttons(0); }});
        return Value::nil();
    });
    const Arity registers{3, 3, "takes 3 arguments (x, y, buttons), not {n}"};
    t.builtin("SIM_MOUSE", registers, [](Session& s, Args& a) {
        const uint16_t x = register_arg(a, 0), y = register_arg(a, 1), buttons = register_arg(a, 2);
        MouseSim* sim = s.mouse->sim();
        if (!sim) a.fail("no mouse driver is installed (--no-mouse)");
        sim->override_status(x, y, buttons);
        return Value::nil();
    });
}

}  // namespace

const Module kMouseModule{"mouse", add, start, finish};

}  // namespace xbn::shell
