// The mouse routines ADM_*: a thin layer over the mouse driver, in text cells towards the
// application and in driver pixels (8 per cell on both axes) towards the driver. The module's
// words live with the bound driver; each routine holds the driver while it decides and calls,
// and sets its result after letting go.
#include <xbnative/host.h>
#include <xbnative/mouse_driver.h>
#include <xbnative/routines.h>

#include "mouse_state.h"

namespace {

using xbn::HeldMouse;
using xbn::MouseWords;

constexpr int kCellShift = 3;  // 8 pixels per cell
constexpr int16_t kCellPixels = 1 << kCellShift;

// Mouse use is on and a driver stands behind the interrupt. With none installed, use is
// switched off as a reset that finds no driver does, and no call is ever made.
bool mouse_on(HeldMouse& mouse) {
    MouseWords& w = mouse.words();
    if (!w.adm_enabled) return false;
    if (!mouse.present()) {
        w.adm_driver_found = 0;
        w.adm_enabled = 0;
        return false;
    }
    return true;
}

// A cell number in driver pixels: a 16-bit product that wraps.
uint16_t to_pixels(int16_t cell) {
    return uint16_t(uint16_t(cell) * uint16_t(kCellPixels));
}

// The one driver call: loads AX with the function, BX with 0 (as every call the module makes
// has it), CX and DX, raises interrupt 33h and gives back the registers as the driver left
// them.
MouseRegisters call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
    MouseRegisters regs{function, 0, cx, dx};
    mouse_interrupt(&regs);
    return regs;
}

// Function 3 while mouse use is on; false, with no call, while it is off.
bool status(MouseRegisters& regs) {
    HeldMouse mouse;
    if (!mouse_on(mouse)) return false;
    regs = call(MOUSE_GET_STATUS);
    return true;
}

}  // namespace

extern "C" int16_t adm_init(void) {
    HeldMouse mouse;
    MouseWords& w = mouse.words();
    if (!mouse_on(mouse)) return 0;
    if (w.adm_driver_found) return w.adm_enabled;  // an earlier reset found a driver
    w.adm_driver_found = int16_t(call(MOUSE_RESET).ax);
    w.adm_enabled = w.adm_driver_found;
    call(MOUSE_SET_POSITION, 0, 0);
    call(MOUSE_SHOW_CURSOR);
    w.adm_cursor_shown = 1;  // the cursor shown here can be hidden with ADM_HIDE
    return w.adm_enabled;
}

extern "C" void ADM_SHOW(void) {
    {
        HeldMouse mouse;
        if (mouse_on(mouse) && !mouse.words().adm_cursor_shown) {
            mouse.words().adm_cursor_shown = 1;
            call(MOUSE_SHOW_CURSOR);
        }
    }
    host_return_nil();
}

extern "C" void ADM_HIDE(void) {
    {
        HeldMouse mouse;
        if (mouse_on(mouse) && mouse.words().adm_cursor_shown) {
            mouse.words().adm_cursor_shown = 0;
            call(MOUSE_HIDE_CURSOR);
        }
    }
    host_return_nil();
}

extern "C" void ADM_MOVE(void) {
    const uint16_t y = to_pixels(host_param_int(1));
    const uint16_t x = to_pixels(host_param_int(2));
    {
        HeldMouse mouse;
        if (mouse_on(mouse)) call(MOUSE_SET_POSITION, x, y);
    }
    host_return_nil();
}

extern "C" void ADM_LIMIT(void) {
    const uint16_t top = to_pixels(host_param_int(1));
    const uint16_t left = to_pixels(host_param_int(2));
    const uint16_t bottom = to_pixels(host_param_int(3));
    const uint16_t right = to_pixels(host_param_int(4));
    {
        HeldMouse mouse;
        if (mouse_on(mouse)) {
            call(MOUSE_SET_X_LIMITS, left, right);
            call(MOUSE_SET_Y_LIMITS, top, bottom);
        }
    }
    host_return_nil();
}

extern "C" void ADM_BUTTON(void) {
    MouseRegisters r{};
    host_return_int(status(r) ? int16_t(r.bx) : 0);
}

extern "C" void ADM_ROW(void) {
    MouseRegisters r{};
    host_return_int(status(r) ? int16_t(r.dx >> kCellShift) : -1);
}

extern "C" void ADM_COLUMN(void) {
    MouseRegisters r{};
    host_return_int(status(r) ? int16_t(r.cx >> kCellShift) : -1);
}

extern "C" void ADM_STATUS(void) {
    MouseRegisters r{};
    if (!status(r)) {
        host_return_int(0);
        return;
    }
    const auto buttons = int16_t(r.bx);
    if ((host_param_type(1) & HOST_ARRAY) && host_param_array_length(1) >= 3) {
        host_store_int(buttons, 1, 1);
        host_store_int(int16_t(r.dx) / kCellPixels, 1, 2);  // signed, toward zero
        host_store_int(int16_t(r.cx) / kCellPixels, 1, 3);
    }
    host_return_int(buttons);
}

extern "C" void ADM_ENABLE(void) {
    const bool set = host_param_count() == 1;
    const int16_t value = set && host_param_logical(1) ? 1 : 0;
    int16_t before;
    {
        HeldMouse mouse;
        before = mouse.words().adm_enabled;
        if (set) mouse.words().adm_enabled = value;
    }
    host_return_logical(before != 0);
}
