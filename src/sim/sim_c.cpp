// The C interface of the simulated devices. No exception leaves an entry: one that runs out of
// memory gives what its header says instead.
#include "sim_c.h"

#include <xbnative/sim.h>

extern "C" {

SimMouse* sim_mouse_create(int rows, int cols, unsigned buttons) {
    SimMouse* mouse = nullptr;
    try {
        mouse = new SimMouse(rows, cols, uint16_t(buttons));
    } catch (...) {
        return nullptr;
    }
    if (!mouse->sim.driver()) {  // its driver could not be made
        delete mouse;
        return nullptr;
    }
    return mouse;
}

void sim_mouse_destroy(SimMouse* mouse) {
    delete mouse;
}

MouseDriver* sim_mouse_driver(SimMouse* mouse) {
    return mouse ? mouse->sim.driver() : nullptr;
}

void sim_mouse_interrupt(void* mouse, MouseRegisters* regs) {
    if (mouse && regs) static_cast<SimMouse*>(mouse)->sim.interrupt(*regs);
}

void sim_mouse_move(SimMouse* mouse, int x, int y) {
    if (mouse) mouse->sim.move_to(x, y);
}

void sim_mouse_set_buttons(SimMouse* mouse, unsigned bits) {
    if (mouse) mouse->sim.set_buttons(uint16_t(bits));
}

void sim_mouse_state(const SimMouse* mouse, SimMouseState* state) {
    if (!mouse || !state) return;
    const xbn::MouseSim& m = mouse->sim;
    const xbn::MouseSim::Limits l = m.limits();
    *state = SimMouseState{m.x(),   m.y(),   m.buttons(), m.show_counter(),
                           l.min_x, l.max_x, l.min_y,     l.max_y};
}

UartBus* uart_bus_create(int timing, unsigned baud) {
    const auto t = timing == UART_BUS_SYSTEM_TIME ? xbn::PortBus::Timing::system
                                                  : xbn::PortBus::Timing::simulated;
    try {
        return new UartBus(t, baud);  // a baud of 0 times bytes at the default
    } catch (...) {                   // the bus or one of its UARTs could not be made
        return nullptr;
    }
}

void uart_bus_destroy(UartBus* bus) {
    delete bus;
}

const PortBackend* uart_bus_backend(const UartBus* bus) {
    return bus ? &bus->bus.backend() : nullptr;
}

void uart_bus_set_times(UartBus* bus, uint32_t pause, uint32_t wait_limit) {
    if (!bus) return;
    bus->bus.set_pause(pause);
    bus->bus.set_wait_limit(wait_limit);
}

size_t uart_bus_sent(const UartBus* bus, int com, unsigned char* buffer, size_t capacity) {
    if (!bus || (com != 1 && com != 2)) return 0;
    return bus->bus.copy_sent(com, buffer, buffer ? capacity : 0);
}

}  // extern "C"
