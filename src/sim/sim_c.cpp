// The C interface of the simulated devices. No exception leaves an entry: one that runs out of
// memory gives what its header says instead.
#include "sim_c.h"

#include <xbnative/mouse_device.h>
#include <xbnative/sim.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// A simulated mouse of either kind, or null when it or its driver could not be made.
template <class Mouse>
Mouse* mouse_made(int rows, int cols, unsigned buttons) {
    Mouse* mouse = nullptr;
    try {
        // Both kinds of mouse fit the template by having this constructor and a member named sim;
        // only the low 16 bits of buttons are passed on.
        mouse = new Mouse(rows, cols, uint16_t(buttons));
    } catch (...) {
        // Nothing is left to delete here: when a constructor throws, the new expression frees the
        // storage itself.
        return nullptr;
    }
    // The object can be built and still hold no driver. Both failures end as null, so a caller has
    // one case to test.
    if (!mouse->sim.driver()) {
        delete mouse;
        return nullptr;
    }
    return mouse;
}

}  // namespace

extern "C" {

SimMouse* sim_mouse_create(int rows, int cols, unsigned buttons) {
    return mouse_made<SimMouse>(rows, cols, buttons);
}

void sim_mouse_destroy(SimMouse* mouse) {
    delete mouse;
}

MouseDriver* sim_mouse_driver(SimMouse* mouse) {
    return mouse ? mouse->sim.driver() : nullptr;
}

void sim_mouse_interrupt(void* mouse, MouseRegisters* regs) {
    // The cast is unchecked: mouse must be the SimMouse that sim_mouse_create returned, never a
    // MouseDevice. regs is dereferenced here, so null is turned away first.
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
    // The fields are copied from one snapshot, not asked for one by one, so they all come from the
    // same call.
    const xbn::MouseSim::Snapshot m = mouse->sim.snapshot();
    const xbn::MouseSim::Limits& l = m.limits;
    *state = SimMouseState{m.x, m.y, m.buttons, m.show_counter, l.min_x, l.max_x, l.min_y, l.max_y};
}

MouseDevice* mouse_device_create(int rows, int cols, unsigned buttons) {
    return mouse_made<MouseDevice>(rows, cols, buttons);
}

void mouse_device_destroy(MouseDevice* device) {
    delete device;
}

MouseDriver* mouse_device_driver(MouseDevice* device) {
    return device ? device->sim.driver() : nullptr;
}

uint64_t mouse_device_feed(MouseDevice* device, const MouseEvent* event) {
    // The caller's size says how much of the struct may be read. It must reach at least to
    // time_us, the one field that may be left out.
    if (!device || !event || event->size < offsetof(MouseEvent, time_us)) return 0;
    const uint64_t time = event->size >= sizeof(MouseEvent) ? event->time_us : 0;
    // Positions are held to the signed 16-bit range, so 40000 becomes 32767 and -40000 becomes
    // -32768.
    const auto clip = [](int32_t v) { return int(std::clamp<int32_t>(v, -32768, 32767)); };
    return device->sim.pointer_input(clip(event->x), clip(event->y), uint16_t(event->buttons & 7),
                                     time);
}

void mouse_device_read(MouseDevice* device, uint64_t change) {
    if (device) device->sim.read(change);
}

int mouse_device_unread(const MouseDevice* device, uint64_t change) {
    // A change of 0 is answered with 0 without asking the simulation.
    return device && change && device->sim.unread(change) ? 1 : 0;
}

void mouse_device_keys_read(MouseDevice* device) {
    if (device) device->sim.keys_read();
}

void mouse_device_resize(MouseDevice* device, int rows, int cols) {
    if (device) device->sim.resize(rows, cols);
}

void mouse_device_view(const MouseDevice* device, MouseDeviceView* view) {
    if (!device || !view || view->size == 0) return;
    const xbn::MouseSim::Snapshot m = device->sim.snapshot();
    const xbn::MouseSim::Limits& l = m.limits;
    MouseDeviceView v{};
    // The copy below overwrites the caller's size field too, so it has to carry the same value
    // back.
    v.size = view->size;
    v.visible = m.show_counter == 0 ? 1 : 0;
    v.x = m.x;
    v.y = m.y;
    v.min_x = l.min_x, v.max_x = l.max_x, v.min_y = l.min_y, v.max_y = l.max_y;
    v.buttons = m.buttons;
    v.positions_set = m.positions_set;
    // The shorter size wins: a caller with a smaller struct gets its leading fields and no write
    // past its end, and one with a larger struct keeps its tail as it was.
    std::memcpy(view, &v, std::min(view->size, sizeof v));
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
    // The back-end is a member of the bus, so the pointer is good only until uart_bus_destroy;
    // undo any binding to it first.
    return bus ? &bus->bus.backend() : nullptr;
}

void uart_bus_set_times(UartBus* bus, uint32_t pause, uint32_t wait_limit) {
    if (!bus) return;
    bus->bus.set_pause(pause);
    bus->bus.set_wait_limit(wait_limit);
}

size_t uart_bus_sent(const UartBus* bus, int com, unsigned char* buffer, size_t capacity) {
    // PortBus::uart takes every number but 1 as COM2, so com 3 would give COM2's bytes without
    // this test.
    if (!bus || (com != 1 && com != 2)) return 0;
    // A null buffer counts as capacity 0: nothing is copied and the result still tells how many
    // bytes are kept.
    return bus->bus.copy_sent(com, buffer, buffer ? capacity : 0);
}

}  // extern "C"
