// The C handles of the simulated devices over their C++ models, for the layers that attach
// other devices to them.
#pragma once

#include <xbnative/mouse_device.h>
#include <xbnative/sim.h>

#include "mouse_sim.h"
#include "uart_bus.h"

struct SimMouse {
    SimMouse(int rows, int cols, uint16_t buttons) : sim(rows, cols, buttons) {}
    xbn::MouseSim sim;
};

struct MouseDevice {
    MouseDevice(int rows, int cols, uint16_t buttons) : sim(rows, cols, buttons) {}
    xbn::MouseSim sim;
};

struct UartBus {
    explicit UartBus(xbn::PortBus::Timing timing, unsigned baud) : bus(timing, baud) {}
    xbn::PortBus bus;
};
