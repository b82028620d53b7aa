// The mouse's module: the options, then the simulated driver installed behind the mouse
// routines.
#pragma once

#include <memory>

#include "shell.h"

namespace xbn {
class MouseSim;
}  // namespace xbn

namespace xbn::shell {

struct MouseState {
    MouseState();
    ~MouseState();
    bool no_mouse = false;    // --no-mouse: no driver installed
    bool mouse_init = false;  // --mouse-init: adm_init at start
    struct Driver;            // the simulated driver and the traced binding around it
    std::unique_ptr<Driver> driver;
    // The run's simulated driver, for the modules that feed it physical input or draw its
    // cursor; null when none is installed.
    MouseSim* sim() const;
};

}  // namespace xbn::shell
