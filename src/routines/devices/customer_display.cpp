// KIJELZO: shows an amount on the customer display at COM1 or COM2 as a four-byte DisplayFrame.
#include "devices/customer_display.h"

#include <xbnative/host.h>
#include <xbnative/port_io.h>
#include <xbnative/routines.h>
#include <xbnative/uart.h>

#include <cmath>

namespace xbn {

constexpr int32_t kLargestAmount = 999999;

namespace {

constexpr uint8_t kCheckStart = 0xAA;  // the check byte before the frame's bytes are XORed in
constexpr uint8_t kBlankNibble = 0xF;  // a digit position that shows nothing
constexpr int kDigits = 6;
constexpr int kBlankable = 4;  // the tens and units are always shown

}  // namespace

DisplayFrame display_frame(int32_t amount) {
    uint8_t nibble[kDigits];
    if (amount < 0 || amount > kLargestAmount) {  // does not fit: show nothing rather than wrong
        for (uint8_t& n : nibble) n = kBlankNibble;
    } else {
        for (int i = kDigits - 1; i >= 0; --i) {
            nibble[i] = uint8_t(amount % 10);
            amount /= 10;
        }
        for (int i = 0; i < kBlankable && nibble[i] == 0; ++i) nibble[i] = kBlankNibble;
    }
    DisplayFrame f{};
    f.bytes[3] = kCheckStart;
    for (int i = 0; i < 3; ++i) {
        f.bytes[i] = uint8_t(nibble[2 * i] << 4 | nibble[2 * i + 1]);
        f.bytes[3] ^= f.bytes[i];
    }
    return f;
}

namespace {

// The end of a wait of limit microseconds on the port's clock; on the library's own once the
// port's has read the same through PORT_STILL_POLLS polls.
class WaitLimit {
  public:
    explicit WaitLimit(uint32_t limit) : limit_(limit), start_(port_clock()), last_(start_) {}
    bool over() {
        const uint64_t now = own_ ? port_monotonic_clock() : port_clock();
        if (!own_ && now == last_ && ++still_ >= PORT_STILL_POLLS) {
            own_ = true;  // a clock that stands still: the rest of the wait on the library's
            start_ = port_monotonic_clock();
            return false;
        }
        if (now != last_) last_ = now, still_ = 0;
        return now - start_ >= limit_;
    }

  private:
    uint32_t limit_;
    uint64_t start_, last_;
    unsigned still_ = 0;
    bool own_ = false;
};

}  // namespace

bool send_display_byte(uint16_t base, uint8_t byte) {
    WaitLimit wait(port_wait_limit());
    while (!(port_in(uint16_t(base + UART_LSR)) & UART_LSR_THRE)) {
        if (wait.over()) return false;  // a stuck or vanished port
    }
    port_out(uint16_t(base + UART_THR), byte);
    port_pause();
    return true;
}

}  // namespace xbn

extern "C" void KIJELZO(void) {
    const int count = host_param_count();
    // The whole parts of the numbers passed, before any 16- or 32-bit wrap could make a
    // wrong amount or port of them; a fraction is dropped.
    double amount = 0, selector = 0;
    if (count >= 1 && (host_param_type(1) & HOST_NUMERIC))
        amount = std::trunc(host_param_number(1));
    if (count >= 2 && (host_param_type(2) & HOST_NUMERIC))
        selector = std::trunc(host_param_number(2));
    host_return_nil();
    if (selector != 0 && selector != 1 && selector != 2) return;  // no such port: nothing is sent
    // An amount the frame cannot show (NaN included) blanks the display.
    const int32_t shown = amount >= 0 && amount <= xbn::kLargestAmount ? int32_t(amount) : -1;
    const xbn::DisplayFrame frame = xbn::display_frame(shown);
    const uint16_t base = selector == 1 ? UART_COM1_BASE : UART_COM2_BASE;
    for (uint8_t byte : frame.bytes) {
        if (!xbn::send_display_byte(base, byte)) return;  // the rest of the frame is dropped
    }
}
