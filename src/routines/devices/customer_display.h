// The customer display driver: the DisplayFrame of an amount and the sending of one byte.
#pragma once

#include <cstdint>

namespace xbn {

// The four bytes sent to the display: six digits two to a byte, leading zeros blanked, then
// the check byte.
struct DisplayFrame {
    uint8_t bytes[4];
};

// The frame of an amount; one outside 0 to 999,999 gives the all-blank frame FF FF FF 55.
DisplayFrame display_frame(int32_t amount);

// Waits for the transmitter holding register of the UART at base to be empty, writes the byte
// and pauses. False, with nothing written, when the wait ran out of time.
bool send_display_byte(uint16_t base, uint8_t byte);

}  // namespace xbn
