// The simulated mouse driver: functions 0, 1, 2, 3, 4, 7 and 8 of the mouse driver interface,
// over a position, limits, a show/hide counter and the buttons held. Bind it with
// mouse_driver_bind(sim.driver()); feed it physical input with move_to and set_buttons.
#pragma once

#include <xbnative/mouse_driver.h>

#include <cstdint>
#include <optional>

namespace xbn {

class MouseSim {
  public:
    static constexpr int kCellPixels = 8;  // pixels per text cell on both axes

    struct Limits {
        int16_t min_x, max_x, min_y, max_y;
    };

    // A driver for a text screen of rows x cols cells (each 1 to 4095), in the state of a reset.
    explicit MouseSim(int rows = 25, int cols = 80, uint16_t buttons = 3);
    ~MouseSim();
    MouseSim(const MouseSim&) = delete;
    MouseSim& operator=(const MouseSim&) = delete;

    // The interrupt handler: one driver call. Other functions leave the registers as they are.
    void interrupt(MouseRegisters& regs);
    // The driver to bind, with the mouse module's state for this mouse; it lives as long as
    // the simulation.
    MouseDriver* driver() const { return binding_; }
    // A handler for a MouseDriver of one's own (one that traces the calls, say).
    static void handler(void* sim, MouseRegisters* regs);

    // Physical input. move_to keeps the cursor within the limits; both end a report override.
    void move_to(int x, int y);
    void set_buttons(uint16_t bits);  // bit 0 left, bit 1 right, bit 2 middle, 1 while held
    // Input from a pointer that may stand outside the limits, as a terminal's does: the cursor
    // follows it as far as the limits let it, and a button pressed while the pointer is outside
    // is not taken, for the cursor is not where the pointer is; it stays up until released and
    // pressed again inside. A release always counts, so no button stays held.
    void pointer_input(int x, int y, uint16_t bits);

    // From now on function 3 reports exactly these values, with no clamping and no cell grid,
    // until function 0, 4, 7 or 8 or physical input moves the cursor.
    void override_status(uint16_t x, uint16_t y, uint16_t buttons);
    bool status_overridden() const { return override_.has_value(); }

    // What the driver holds.
    bool cursor_visible() const { return counter_ == 0; }
    int show_counter() const { return counter_; }  // 0 visible; below 0 hidden, one per hide
    int16_t x() const { return x_; }               // in pixels, within the limits
    int16_t y() const { return y_; }
    uint16_t buttons() const { return buttons_; }
    Limits limits() const { return limits_; }

  private:
    struct Status {
        uint16_t x, y, buttons;
    };
    void reset();
    void clamp();

    MouseDriver* binding_;
    int rows_, cols_;
    uint16_t button_count_;
    int counter_ = -1;
    int16_t x_ = 0, y_ = 0;
    uint16_t buttons_ = 0;
    uint16_t pointer_buttons_ = 0;  // held on the pointer of pointer_input, taken or not
    Limits limits_{};
    std::optional<Status> override_;
};

}  // namespace xbn
