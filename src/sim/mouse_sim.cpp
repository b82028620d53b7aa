// The simulated mouse driver: the driver functions the mouse routines use, kept as a real
// driver keeps them (hidden after reset, nested hides, positions held within the limits).
#include "mouse_sim.h"

#include <algorithm>
#include <climits>

namespace xbn {

namespace {

constexpr int kMaxCells = 4095;  // keeps cells x 8 within a signed 16-bit coordinate
constexpr int16_t kGridMask = ~int16_t(MouseSim::kCellPixels - 1);

int cells(int n) {
    return std::clamp(n, 1, kMaxCells);
}

}  // namespace

void MouseSim::handler(void* sim, MouseRegisters* regs) {
    static_cast<MouseSim*>(sim)->interrupt(*regs);
}

MouseSim::MouseSim(int rows, int cols, uint16_t buttons)
    : binding_(mouse_driver_create(handler, this)),
      rows_(cells(rows)),
      cols_(cells(cols)),
      button_count_(buttons) {
    reset();
}

MouseSim::~MouseSim() {
    mouse_driver_destroy(binding_);
}

void MouseSim::reset() {
    override_.reset();
    counter_ = -1;
    limits_ = {0, int16_t(cols_ * kCellPixels - 1), 0, int16_t(rows_ * kCellPixels - 1)};
    x_ = int16_t(cols_ * kCellPixels / 2);
    y_ = int16_t(rows_ * kCellPixels / 2);
}

void MouseSim::clamp() {
    x_ = std::clamp(x_, limits_.min_x, limits_.max_x);
    y_ = std::clamp(y_, limits_.min_y, limits_.max_y);
}

void MouseSim::interrupt(MouseRegisters& r) {
    // Coordinates are signed 16-bit on the driver's side.
    const auto cx = int16_t(r.cx), dx = int16_t(r.dx);
    switch (r.ax) {
        case MOUSE_RESET:
            reset();
            r.ax = MOUSE_INSTALLED;
            r.bx = button_count_;
            break;
        case MOUSE_SHOW_CURSOR:
            if (counter_ < 0) ++counter_;  // a show while visible is ignored
            break;
        case MOUSE_HIDE_CURSOR:
            if (counter_ > INT_MIN) --counter_;  // hides nest: as many shows to undo them
            break;
        case MOUSE_GET_STATUS:
            if (override_) {
                r.bx = override_->buttons;
                r.cx = override_->x;
                r.dx = override_->y;
            } else {
                r.bx = buttons_;
                r.cx = uint16_t(x_ & kGridMask);  // the first pixel of the cell
                r.dx = uint16_t(y_ & kGridMask);
            }
            break;
        case MOUSE_SET_POSITION:
            override_.reset();
            x_ = cx;
            y_ = dx;
            clamp();
            break;
        case MOUSE_SET_X_LIMITS:
            override_.reset();
            limits_.min_x = std::min(cx, dx);
            limits_.max_x = std::max(cx, dx);
            clamp();
            break;
        case MOUSE_SET_Y_LIMITS:
            override_.reset();
            limits_.min_y = std::min(cx, dx);
            limits_.max_y = std::max(cx, dx);
            clamp();
            break;
        default:  // not a function of this driver
            break;
    }
}

void MouseSim::move_to(int x, int y) {
    override_.reset();
    x_ = int16_t(std::clamp(x, int(limits_.min_x), int(limits_.max_x)));
    y_ = int16_t(std::clamp(y, int(limits_.min_y), int(limits_.max_y)));
}

void MouseSim::set_buttons(uint16_t bits) {
    override_.reset();
    buttons_ = bits;
}

void MouseSim::pointer_input(int x, int y, uint16_t bits) {
    const bool inside =
        x >= limits_.min_x && x <= limits_.max_x && y >= limits_.min_y && y <= limits_.max_y;
    const auto pressed = uint16_t(bits & ~pointer_buttons_);
    pointer_buttons_ = bits;
    move_to(x, y);
    set_buttons(uint16_t((buttons_ & bits) | (inside ? pressed : 0)));
}

void MouseSim::override_status(uint16_t x, uint16_t y, uint16_t buttons) {
    override_ = Status{x, y, buttons};
}

}  // namespace xbn
