// The mouse routines ADM_*: a thin layer over the mouse driver, in text cells towards the
// application and in driver pixels (8 per cell on both axes) towards the driver.
#include <xbnative/host.h>
#include <xbnative/mouse.h>
#include <xbnative/routines.h>

namespace {

constexpr int kCellShift = 3;  // 8 pixels per cell
constexpr int16_t kCellPixels = 1 << kCellShift;

// The module state, with its load values.
int16_t adm_driver_found = 0;  // AX of the last reset: -1 when a driver answered
int16_t adm_enabled = 1;       // nonzero: the routines talk to the driver
int16_t adm_cursor_shown = 0;  // 1 after ADM_SHOW showed the cursor, 0 after ADM_HIDE hid it

// Mouse use is on and a driver stands behind the interrupt. With none installed, use is
// switched off as a reset that finds no driver does, and no call is ever made.
bool mouse_on() {
    if (!adm_enabled) return false;
    if (!mouse_driver_bound()) {
        adm_driver_found = 0;
        adm_enabled = 0;
        return false;
    }
    return true;
}

// A cell number in driver pixels: a 16-bit product that wraps.
uint16_t to_pixels(int16_t cell) {
    return uint16_t(uint16_t(cell) * uint16_t(kCellPixels));
}

MouseRegisters call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
    return adm_driver_call(function, 0, cx, dx);
}

}  // namespace

extern "C" MouseRegisters adm_driver_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    MouseRegisters regs{ax, bx, cx, dx};
    mouse_interrupt(&regs);
    return regs;
}

extern "C" int16_t adm_init(void) {
    if (!mouse_on()) return 0;
    if (adm_driver_found) return adm_enabled;  // an earlier reset found a driver
    adm_driver_found = int16_t(call(MOUSE_RESET).ax);
    adm_enabled = adm_driver_found;
    call(MOUSE_SET_POSITION, 0, 0);
    call(MOUSE_SHOW_CURSOR);
    adm_cursor_shown = 1;  // the cursor shown here can be hidden with ADM_HIDE
    return adm_enabled;
}

extern "C" void adm_reset_for_host(void) {
    adm_driver_found = 0;
    adm_enabled = 1;
    adm_cursor_shown = 0;
}

extern "C" void ADM_SHOW(void) {
    if (mouse_on() && !adm_cursor_shown) {
        adm_cursor_shown = 1;
        call(MOUSE_SHOW_CURSOR);
    }
    host_return_nil();
}

extern "C" void ADM_HIDE(void) {
    if (mouse_on() && adm_cursor_shown) {
        adm_cursor_shown = 0;
        call(MOUSE_HIDE_CURSOR);
    }
    host_return_nil();
}

extern "C" void ADM_MOVE(void) {
    const uint16_t y = to_pixels(host_param_int(1));
    const uint16_t x = to_pixels(host_param_int(2));
    if (mouse_on()) call(MOUSE_SET_POSITION, x, y);
    host_return_nil();
}

extern "C" void ADM_LIMIT(void) {
    const uint16_t top = to_pixels(host_param_int(1));
    const uint16_t left = to_pixels(host_param_int(2));
    const uint16_t bottom = to_pixels(host_param_int(3));
    const uint16_t right = to_pixels(host_param_int(4));
    if (mouse_on()) {
        call(MOUSE_SET_X_LIMITS, left, right);
        call(MOUSE_SET_Y_LIMITS, top, bottom);
    }
    host_return_nil();
}

extern "C" void ADM_BUTTON(void) {
    host_return_int(mouse_on() ? int16_t(call(MOUSE_GET_STATUS).bx) : 0);
}

extern "C" void ADM_ROW(void) {
    host_return_int(mouse_on() ? int16_t(call(MOUSE_GET_STATUS).dx >> kCellShift) : -1);
}

extern "C" void ADM_COLUMN(void) {
    host_return_int(mouse_on() ? int16_t(call(MOUSE_GET_STATUS).cx >> kCellShift) : -1);
}

extern "C" void ADM_STATUS(void) {
    if (!mouse_on()) {
        host_return_int(0);
        return;
    }
    const MouseRegisters r = call(MOUSE_GET_STATUS);
    const auto buttons = int16_t(r.bx);
    if ((host_param_type(1) & HOST_ARRAY) && host_param_array_length(1) >= 3) {
        host_store_int(buttons, 1, 1);
        host_store_int(int16_t(r.dx) / kCellPixels, 1, 2);  // signed, toward zero
        host_store_int(int16_t(r.cx) / kCellPixels, 1, 3);
    }
    host_return_int(buttons);
}

extern "C" void ADM_ENABLE(void) {
    const int16_t before = adm_enabled;
    if (host_param_count() == 1) adm_enabled = host_param_logical(1) ? 1 : 0;
    host_return_logical(before != 0);
}
