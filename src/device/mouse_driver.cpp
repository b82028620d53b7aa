// The mouse driver call: forwards "interrupt 33h" to the driver bound on the calling thread,
// one call at a time on each driver.
#include <xbnative/mouse_driver.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "mouse_state.h"

namespace {

// The hold on one driver: taken again by the thread that has it (a routine's hold, then each
// interrupt under it), waited for by others. It knows its holder, so that a hold left by a jump
// out of the handler can be let go when that thread binds again.
class DriverHold {
  public:
    void take() {
        std::unique_lock<std::mutex> guard(lock_);
        const auto me = std::this_thread::get_id();
        if (holder_ == me) {
            ++depth_;
            return;
        }
        free_.wait(guard, [this] { return depth_ == 0; });
        holder_ = me;
        depth_ = 1;
    }
    // A thread that no longer has the hold (it was let go after a jump) gives nothing back.
    void give() {
        std::lock_guard<std::mutex> guard(lock_);
        if (holder_ != std::this_thread::get_id() || depth_ == 0) return;
        if (--depth_ == 0) release();
    }
    // Lets go of every hold of the calling thread.
    void let_go() {
        std::lock_guard<std::mutex> guard(lock_);
        if (holder_ == std::this_thread::get_id()) release();
    }

  private:
    void release() {
        depth_ = 0;
        holder_ = std::thread::id();
        free_.notify_all();
    }
    std::mutex lock_;
    std::condition_variable free_;
    std::thread::id holder_;
    int depth_ = 0;
};

}  // namespace

struct MouseDriver {
    MouseInterrupt interrupt;
    void* self;
    // Held by a mouse routine for its whole work and by each interrupt, so that the words and
    // the driver calls they decide on stay together when two threads share one mouse.
    DriverHold hold;
    xbn::MouseWords words;
};

namespace {

thread_local MouseDriver* bound = nullptr;
thread_local xbn::MouseWords no_driver_words;  // the words while no driver is bound
// The driver whose handler runs on this thread: set for the handler's call, still set after
// a jump out of it.
thread_local MouseDriver* in_handler = nullptr;

}  // namespace

extern "C" {

MouseDriver* mouse_driver_create(MouseInterrupt interrupt, void* self) {
    return new (std::nothrow) MouseDriver{interrupt, self, {}, {}};
}

void mouse_driver_destroy(MouseDriver* driver) {
    delete driver;
}

MouseDriver* mouse_driver_bind(MouseDriver* driver) {
    // A handler that never returned was left by a jump: its thread binds again before it uses
    // the routines, and the hold that call had goes.
    if (MouseDriver* left = in_handler) {
        in_handler = nullptr;
        left->hold.let_go();
    }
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
    d->hold.take();
    MouseDriver* const outer = in_handler;
    in_handler = d;
    d->interrupt(d->self, regs);
    in_handler = outer;
    d->hold.give();
}

}  // extern "C"

namespace xbn {

HeldMouse::HeldMouse() : driver_(bound), words_(driver_ ? &driver_->words : &no_driver_words) {
    if (driver_) driver_->hold.take();
}

HeldMouse::~HeldMouse() {
    if (driver_) driver_->hold.give();
}

bool HeldMouse::present() const {
    return driver_ && driver_->interrupt;
}

}  // namespace xbn
