// The mouse driver call: forwards "interrupt 33h" to the driver the host program installed.
#include <xbnative/mouse_driver.h>

namespace {

const MouseDriver* installed = nullptr;

}  // namespace

extern "C" const MouseDriver* mouse_driver_bind(const MouseDriver* driver) {
    const MouseDriver* before = installed;
    installed = driver;
    return before;
}

extern "C" const MouseDriver* mouse_driver_bound(void) {
    return installed;
}

extern "C" void mouse_interrupt(MouseRegisters* regs) {
    if (!regs || !installed || !installed->interrupt) return;
    installed->interrupt(installed->self, regs);
}
