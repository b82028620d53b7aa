// The mouse module's state, kept with the driver it describes, and the hold a mouse routine
// takes on the bound driver for the length of its work.
#pragma once

#include <xbnative/mouse_driver.h>

#include <cstdint>

namespace xbn {

// The module's three words, with their load values.
struct MouseWords {
    int16_t adm_driver_found = 0;  // AX of the last reset: -1 when a driver answered
    int16_t adm_enabled = 1;       // nonzero: the routines talk to the driver
    int16_t adm_cursor_shown = 0;  // 1 after ADM_SHOW showed the cursor, 0 after ADM_HIDE hid it
};

// The calling thread's bound driver, held against calls from other threads while this lives.
// With no driver bound the words are the thread's own, those of "no mouse installed".
class HeldMouse {
  public:
    HeldMouse();
    ~HeldMouse();
    HeldMouse(const HeldMouse&) = delete;
    HeldMouse& operator=(const HeldMouse&) = delete;

    MouseWords& words() { return *words_; }
    // A handler stands behind the interrupt.
    bool present() const;

  private:
    MouseDriver* driver_;
    MouseWords* words_;
};

}  // namespace xbn
