// The port_* operations: each reaches the back-end the host program bound, or the simulated
// UARTs when it bound none.
#include <xbnative/port_io.h>
#include <xbnative/uart_8250.h>

namespace {

const PortBackend* bound = nullptr;

const PortBackend& current() {
    static xbn::PortBus simulated;  // the default: COM1 and COM2 simulated
    return bound ? *bound : simulated.backend();
}

}  // namespace

extern "C" {

const PortBackend* port_bind(const PortBackend* backend) {
    const PortBackend* before = bound;
    bound = backend;
    return before;
}

const PortBackend* port_bound(void) {
    return &current();
}

uint8_t port_in(uint16_t address) {
    const PortBackend& b = current();
    return b.in(b.self, address);
}

void port_out(uint16_t address, uint8_t byte) {
    const PortBackend& b = current();
    b.out(b.self, address, byte);
}

uint64_t port_clock(void) {
    const PortBackend& b = current();
    return b.clock(b.self);
}

void port_pause(void) {
    const PortBackend& b = current();
    if (b.pause) b.sleep(b.self, b.pause);
}

uint32_t port_wait_limit(void) {
    return current().wait_limit;
}

}  // extern "C"
