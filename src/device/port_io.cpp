// The port_* operations: each reaches the back-end bound on the calling thread, or the empty
// bus when none is bound.
#include <xbnative/port_io.h>

#include <chrono>
#include <cstddef>

namespace {

thread_local const PortBackend* bound = nullptr;

// An operation of the bound back-end, or null: null too when its table ends before it.
#define XBN_OP(b, op) \
    ((b && offsetof(PortBackend, op) + sizeof(b->op) <= b->size) ? b->op : nullptr)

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
    return XBN_OP(b, in) ? b->in(b->self, address) : uint8_t(PORT_NO_DEVICE);
}

void port_out(uint16_t address, uint8_t byte) {
    const PortBackend* b = bound;
    if (XBN_OP(b, out)) b->out(b->self, address, byte);
}

uint64_t port_monotonic_clock(void) {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t port_clock(void) {
    const PortBackend* b = bound;
    return XBN_OP(b, clock) ? b->clock(b->self) : port_monotonic_clock();
}

void port_pause(void) {
    const PortBackend* b = bound;
    if (!XBN_OP(b, sleep)) return;
    const uint32_t pause = XBN_OP(b, pause) ? b->pause(b->self) : uint32_t(PORT_PAUSE_DEFAULT);
    if (pause) b->sleep(b->self, pause);
}

uint32_t port_wait_limit(void) {
    const PortBackend* b = bound;
    if (!b) return 0;
    return XBN_OP(b, wait_limit) ? b->wait_limit(b->self) : uint32_t(PORT_WAIT_LIMIT_DEFAULT);
}

#undef XBN_OP

}  // extern "C"
