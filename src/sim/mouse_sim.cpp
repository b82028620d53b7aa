// The library's mouse driver: the driver functions the mouse routines use, kept as a real
// driver keeps them (hidden after reset, nested hides, positions held within the limits), and
// each button change an event source feeds read once, in its place.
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

using Hold = std::lock_guard<std::mutex>;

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

MouseSim::Limits MouseSim::whole_screen() const {
    return {0, int16_t(cols_ * kCellPixels - 1), 0, int16_t(rows_ * kCellPixels - 1)};
}

void MouseSim::reset() {
    override_.reset();
    waiting_count_ = 0;
    counter_ = -1;
    limits_ = whole_screen();
    x_ = int16_t(cols_ * kCellPixels / 2);
    y_ = int16_t(rows_ * kCellPixels / 2);
    ++positions_set_;
}

void MouseSim::clamp() {
    x_ = std::clamp(x_, limits_.min_x, limits_.max_x);
    y_ = std::clamp(y_, limits_.min_y, limits_.max_y);
}

void MouseSim::place(int x, int y) {
    override_.reset();
    x_ = int16_t(std::clamp(x, int(limits_.min_x), int(limits_.max_x)));
    y_ = int16_t(std::clamp(y, int(limits_.min_y), int(limits_.max_y)));
}

void MouseSim::interrupt(MouseRegisters& r) {
    Hold hold(lock_);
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
            } else if (waiting_count_) {  // the oldest change not yet read, where it was
                const Change c = oldest();
                drop_oldest();
                r.bx = c.buttons;
                r.cx = uint16_t(c.x & kGridMask);
                r.dx = uint16_t(c.y & kGridMask);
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
            ++positions_set_;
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
    Hold hold(lock_);
    place(x, y);
}

void MouseSim::set_buttons(uint16_t bits) {
    Hold hold(lock_);
    override_.reset();
    buttons_ = bits;
}

uint64_t MouseSim::pointer_input(int x, int y, uint16_t bits, uint64_t time_us) {
    Hold hold(lock_);
    const bool inside =
        x >= limits_.min_x && x <= limits_.max_x && y >= limits_.min_y && y <= limits_.max_y;
    const auto pressed = uint16_t(bits & ~pointer_buttons_);
    pointer_buttons_ = bits;
    place(x, y);
    const auto held = uint16_t((buttons_ & bits) | (inside ? pressed : 0));
    // Times never go back: a source's clock read late keeps the order the events came in.
    last_time_ = std::max(last_time_, time_us);
    if (held == buttons_) return 0;
    buttons_ = held;
    if (waiting_count_ == kKept) drop_oldest();
    waiting_[(first_ + waiting_count_++) % kKept] = {++changes_, x_, y_, held, last_time_};
    return changes_;
}

void MouseSim::drop_oldest() {
    first_ = (first_ + 1) % kKept;
    --waiting_count_;
}

void MouseSim::read(uint64_t number) {
    Hold hold(lock_);
    while (waiting_count_ && oldest().number <= number) drop_oldest();
}

bool MouseSim::unread(uint64_t number) const {
    Hold hold(lock_);
    // The changes waiting are numbered in order, from the oldest's on.
    return waiting_count_ && number >= oldest().number && number < oldest().number + waiting_count_;
}

void MouseSim::keys_read() {
    Hold hold(lock_);
    waiting_count_ = 0;
}

void MouseSim::resize(int rows, int cols) {
    Hold hold(lock_);
    const Limits before = whole_screen();
    rows_ = cells(rows);
    cols_ = cells(cols);
    if (limits_.min_x == before.min_x && limits_.max_x == before.max_x &&
        limits_.min_y == before.min_y && limits_.max_y == before.max_y) {
        limits_ = whole_screen();
        clamp();
    }
}

void MouseSim::override_status(uint16_t x, uint16_t y, uint16_t buttons) {
    Hold hold(lock_);
    override_ = Status{x, y, buttons};
}

bool MouseSim::status_overridden() const {
    Hold hold(lock_);
    return override_.has_value();
}

int MouseSim::show_counter() const {
    Hold hold(lock_);
    return counter_;
}

int16_t MouseSim::x() const {
    Hold hold(lock_);
    return x_;
}

int16_t MouseSim::y() const {
    Hold hold(lock_);
    return y_;
}

uint16_t MouseSim::buttons() const {
    Hold hold(lock_);
    return buttons_;
}

MouseSim::Limits MouseSim::limits() const {
    Hold hold(lock_);
    return limits_;
}

uint64_t MouseSim::positions_set() const {
    Hold hold(lock_);
    return positions_set_;
}

MouseSim::Snapshot MouseSim::snapshot() const {
    Hold hold(lock_);
    return {counter_, x_, y_, buttons_, limits_, positions_set_};
}

size_t MouseSim::changes_waiting() const {
    Hold hold(lock_);
    return waiting_count_;
}

}  // namespace xbn
