// The mouse driver call: forwards "interrupt 33h" to the driver bound on the calling thread,
// one call at a time on each driver.
#include <xbnative/mouse_driver.h>

#include <mutex>
#include <new>

#include "mouse_state.h"

struct MouseDriver {
    MouseInterrupt interrupt;
    void* self;
    // Held by a mouse routine for its whole work and by each interrupt, so that the words and
    // the driver calls they decide on stay together when two threads share one mouse.
    std::recursive_mutex lock;
    xbn::MouseWords words;
};

namespace {

thread_local MouseDriver* bound = nullptr;
thread_local xbn::MouseWords no_driver_words;  // the words while no driver is bound

}  // namespace

extern "C" {

MouseDriver* mouse_driver_create(MouseInterrupt interrupt, void* self) {
    return new (std::nothrow) MouseDriver{interrupt, self, {}, {}};
}

void mouse_driver_destroy(MouseDriver* driver) {
    delete driver;
}

MouseDriver* mouse_driver_bind(MouseDriver* driver) {
    MouseDriver* before = bound;
    bound = driver;
    return before;
}

MouseDriver* mouse_driver_bound(void) {
    return bound;
}

void mouse_interrupt(MouseRegisters* regs) {
    MouseDriver* d = bound;
    if (!regs || !d || !d->interrupt) return;
    std::lock_guard<std::recursive_mutex> hold(d->lock);
    d->interrupt(d->self, regs);
}

}  // extern "C"

namespace xbn {

HeldMouse::HeldMouse() : driver_(bound), words_(driver_ ? &driver_->words : &no_driver_words) {
    if (driver_) driver_->lock.lock();
}

HeldMouse::~HeldMouse() {
    if (driver_) driver_->lock.unlock();
}

bool HeldMouse::present() const {
    return driver_ && driver_->interrupt;
}

}  // namespace xbn
