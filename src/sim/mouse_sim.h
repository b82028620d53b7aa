// The library's mouse driver: functions 0, 1, 2, 3, 4, 7 and 8 of the mouse driver interface,
// over a position, limits, a show/hide counter, the buttons held and the button changes not yet
// read. Bind it with mouse_driver_bind(sim.driver()); feed it with pointer_input (an event
// source: the terminal, a GT, a console), or set its state with move_to and set_buttons (a
// test). The rules for clicks between calls are those of xbnative/mouse_device.h. Safe from
// several threads: a lock of its own, held only inside its functions.
#pragma once

#include <xbnative/mouse_driver.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace xbn {

class MouseSim {
  public:
    static constexpr int kCellPixels = 8;  // pixels per text cell on both axes
    static constexpr size_t kKept = 32;    // button changes waiting to be read, at most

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

    // The state set directly, as a test sets it: move_to keeps the cursor within the limits;
    // both end a report override. Neither makes a change to be read.
    void move_to(int x, int y);
    void set_buttons(uint16_t bits);  // bit 0 left, bit 1 right, bit 2 middle, 1 while held
    // One event of an event source's pointer, which may stand outside the limits: the cursor
    // follows it as far as the limits let it, and a button pressed while the pointer is outside
    // is not taken, for the cursor is not where the pointer is; it stays up until released and
    // pressed again inside. A release always counts, so no button stays held. A change of the
    // buttons held waits to be read; returns its number, or 0 when there was none.
    uint64_t pointer_input(int x, int y, uint16_t bits, uint64_t time_us = 0);
    // An event reader read change `number`: it and those before it are read.
    void read(uint64_t number);
    bool unread(uint64_t number) const;
    // A key read by a wait with no time limit that took no mouse events: the changes not yet
    // read are dropped.
    void keys_read();
    // The screen's size: the next reset spans it; limits that spanned the old screen span it.
    void resize(int rows, int cols);

    // From now on function 3 reports exactly these values, with no clamping and no cell grid,
    // until function 0, 4, 7 or 8 or physical input moves the cursor.
    void override_status(uint16_t x, uint16_t y, uint16_t buttons);
    bool status_overridden() const;

    // What the driver holds.
    bool cursor_visible() const { return show_counter() == 0; }
    int show_counter() const;  // 0 visible; below 0 hidden, one per hide
    int16_t x() const;         // in pixels, within the limits
    int16_t y() const;
    uint16_t buttons() const;
    Limits limits() const;
    uint64_t positions_set() const;  // count of positions set by function 0 or 4
    size_t changes_waiting() const;
    // All of the above but the changes waiting, read together, as one moment of the driver.
    struct Snapshot {
        int show_counter;
        int16_t x, y;
        uint16_t buttons;
        Limits limits;
        uint64_t positions_set;
    };
    Snapshot snapshot() const;

  private:
    struct Status {
        uint16_t x, y, buttons;
    };
    struct Change {
        uint64_t number;
        int16_t x, y;
        uint16_t buttons;
        uint64_t time_us;
    };
    void reset();
    void clamp();
    void place(int x, int y);
    Limits whole_screen() const;

    mutable std::mutex lock_;
    MouseDriver* binding_;
    int rows_, cols_;
    uint16_t button_count_;
    int counter_ = -1;
    int16_t x_ = 0, y_ = 0;
    uint16_t buttons_ = 0;
    uint16_t pointer_buttons_ = 0;  // held on the pointer of pointer_input, taken or not
    Limits limits_{};
    std::optional<Status> override_;
    // Button changes not yet read, oldest first: a ring of kKept, so that the driver takes no
    // memory after it is made.
    std::array<Change, kKept> waiting_{};
    size_t first_ = 0, waiting_count_ = 0;
    const Change& oldest() const { return waiting_[first_]; }
    void drop_oldest();
    uint64_t changes_ = 0;  // changes made so far
    uint64_t last_time_ = 0;
    uint64_t positions_set_ = 0;
};

}  // namespace xbn
