// The port_* operations: each reaches the back-end bound on the calling thread, or the empty
// bus when none is bound.
#include <xbnative/port_io.h>

namespace {

thread_local const PortBackend* bound = nullptr;

}  // namespace

extern "C" {

const PortBackend* port_bind(const PortBackend* backend) {
    const PortBackend* before = bound;
    bound = backend;
    return before;
}

const PortBackend* port_bound(void) {
    return bound;
}

uint8_t port_in(uint16_t address) {
    const PortBackend* b = bound;
    return b && b->in ? b->in(b->self, address) : uint8_t(PORT_NO_DEVICE);
}

void port_out(uint16_t address, uint8_t byte) {
    const PortBackend* b = bound;
    if (b && b->out) b->out(b->self, address, byte);
}

uint64_t port_clock(void) {
    const PortBackend* b = bound;
    return b && b->clock ? b->clock(b->self) : 0;
}

void port_pause(void) {
    const PortBackend* b = bound;
    if (b && b->pause && b->sleep) b->sleep(b->self, b->pause);
}

uint32_t port_wait_limit(void) {
    const PortBackend* b = bound;
    return b ? b->wait_limit : 0;
}

}  // extern "C"
