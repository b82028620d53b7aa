// The shell's mouse: the simulated driver installed behind the mouse routines, --no-mouse,
// --mouse-init, the driver calls in the --trace output, and SIM_MOUSE.
#include <xbnative/routines.h>
#include "mouse_sim.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "shell.h"

namespace xbn::shell {

namespace {

struct MouseSettings {
    bool no_mouse = false;    // --no-mouse: no driver installed
    bool mouse_init = false;  // --mouse-init: adm_init at start
};
MouseSettings settings;

// The key of the run's simulated driver in Session::extras, a std::shared_ptr<xbn::MouseSim>,
// for extensions that feed it physical input or draw its cursor.
const char* const kSimKey = "mouse_sim";
const char* const kBindingKey = "mouse_binding";

// The driver the routines reach: writes the registers passed in to the trace, then calls the
// simulated driver.
struct TracedDriver {
    TracedDriver(Session& s, std::shared_ptr<MouseSim> driver)
        : session(&s), sim(std::move(driver)), binding(mouse_driver_create(interrupt, this)) {}
    ~TracedDriver() { mouse_driver_destroy(binding); }
    TracedDriver(const TracedDriver&) = delete;  // the binding points at this object
    TracedDriver& operator=(const TracedDriver&) = delete;

    Session* session;
    std::shared_ptr<MouseSim> sim;
    MouseDriver* binding;  // with the mouse module's state for this mouse

    static void interrupt(void* self, MouseRegisters* regs) {
        auto& d = *static_cast<TracedDriver*>(self);
        if (d.session->trace) {
            char line[64];
            std::snprintf(line, sizeof line, "int33 AX=%04X BX=%04X CX=%04X DX=%04X",
                          unsigned(regs->ax), unsigned(regs->bx), unsigned(regs->cx),
                          unsigned(regs->dx));
            d.session->trace_line(line);
        }
        d.sim->interrupt(*regs);
    }
};

// A 16-bit register value: a whole number from -32768 to 65535, negatives as two's complement.
uint16_t register_arg(const std::vector<Arg>& args, size_t i) {
    const double d = number_arg(args, i, "SIM_MOUSE");
    if (d != std::trunc(d) || d < -32768 || d > 65535)
        throw ScriptError{"SIM_MOUSE: argument " + std::to_string(i + 1) +
                          " must be a whole number from -32768 to 65535"};
    return uint16_t(int32_t(d));
}

}  // namespace

XBN_SHELL_INIT {
    register_option({"no-mouse", "", "run with no mouse driver installed", false,
                     [](Session&, const std::string&) -> std::string {
                         settings.no_mouse = true;
                         return "";
                     }});
    register_option({"mouse-init", "",
                     "initialise the mouse (reset, top-left, cursor shown) at start", false,
                     [](Session&, const std::string&) -> std::string {
                         settings.mouse_init = true;
                         return "";
                     }});
    register_start([](Session& s) -> std::string {
        if (!settings.no_mouse) {
            auto sim = std::make_shared<MouseSim>(s.host.screen().rows(), s.host.screen().cols());
            auto traced = std::make_shared<TracedDriver>(s, sim);
            mouse_driver_bind(traced->binding);
            s.extras[kSimKey] = sim;
            s.extras[kBindingKey] = traced;
        }
        if (settings.mouse_init) adm_init();
        return "";
    });
    register_finish([](Session& s) {
        auto it = s.extras.find(kBindingKey);
        if (it != s.extras.end() &&
            mouse_driver_bound() == static_cast<TracedDriver*>(it->second.get())->binding)
            mouse_driver_bind(nullptr);
    });
    // A scripted click: the mouse moves to the cell and the left button goes down, then up,
    // each as one step of the KEYBOARD queue (INKEY reports no key for it).
    register_builtin("SIM_CLICK", [](Session& s, std::vector<Arg>& a) {
        if (a.size() < 2 || a.size() > 3)
            throw ScriptError{"SIM_CLICK: takes a row, a column and optional buttons, not " +
                              std::to_string(a.size()) + " arguments"};
        const double row = std::trunc(number_arg(a, 0, "SIM_CLICK"));
        const double col = std::trunc(number_arg(a, 1, "SIM_CLICK"));
        const double buttons = has_arg(a, 2) ? std::trunc(number_arg(a, 2, "SIM_CLICK")) : 1;
        if (row < 0 || col < 0 || row > 4095 || col > 4095 || buttons < 0 || buttons > 7)
            throw ScriptError{"SIM_CLICK: row and column must be 0 to 4095, buttons 0 to 7"};
        if (s.extras.find(kSimKey) == s.extras.end())
            throw ScriptError{"SIM_CLICK: no mouse driver is installed (--no-mouse)"};
        const int x = int(col) * MouseSim::kCellPixels, y = int(row) * MouseSim::kCellPixels;
        const auto held = uint16_t(buttons);
        s.keyboard.push_back({0, [x, y, held](Session& session) {
                                  auto* sim = static_cast<MouseSim*>(session.extras[kSimKey].get());
                                  sim->move_to(x, y);
                                  sim->set_buttons(held);
                              }});
        s.keyboard.push_back(
            {0, [](Session& session) {
                 static_cast<MouseSim*>(session.extras[kSimKey].get())->set_buttons(0);
             }});
        return Value::nil();
    });
    register_builtin("SIM_MOUSE", [](Session& s, std::vector<Arg>& a) {
        if (a.size() != 3)
            throw ScriptError{"SIM_MOUSE: takes 3 arguments (x, y, buttons), not " +
                              std::to_string(a.size())};
        const uint16_t x = register_arg(a, 0), y = register_arg(a, 1), buttons = register_arg(a, 2);
        auto it = s.extras.find(kSimKey);
        if (it == s.extras.end())
            throw ScriptError{"SIM_MOUSE: no mouse driver is installed (--no-mouse)"};
        static_cast<MouseSim*>(it->second.get())->override_status(x, y, buttons);
        return Value::nil();
    });
}

}  // namespace xbn::shell
