// A real serial port behind COM1 or COM2 on Windows: a COM port (a USB-serial adapter, say)
// standing in for the 8250, driven through its handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial_port.h"
#include "uart_bus.h"

namespace xbn {

// The name CreateFile takes for a port: COM3 becomes \\.\COM3 (needed from COM10 on); a name
// with a path in it is taken as it is.
std::string com_device_name(const std::string& name);

// Opens name as a serial port and sets it up: 8N1 at baud, no flow control of either kind, the
// modem lines ignored, a write timeout of one byte time. Returns the handle, or null with error
// naming the port and the reason.
void* open_com_port(const std::string& name, unsigned baud, std::string& error);

// The 8250 of a COM port. The holding register is empty when the port's output queue is empty;
// a line status read waits at most one byte time for that. A write that the port takes none of
// within its timeout is tried twice more, then lost. A port that has gone away (error 21, a handle
// no longer valid) reads as an address with nothing behind it: 0xFF, and what is written to it is
// lost.
class ComUart : public Uart {
  public:
    ComUart(void* handle, unsigned baud);  // takes the handle over
    ~ComUart() override;
    ComUart(const ComUart&) = delete;
    ComUart& operator=(const ComUart&) = delete;

    uint8_t read(unsigned reg, uint64_t now) override;
    void write(unsigned reg, uint8_t byte, uint64_t now) override;

    bool gone() const { return gone_; }
    size_t lost() const { return lost_; }  // bytes written that the port did not take

  private:
    bool queue_empty();
    void* handle_;
    uint32_t byte_time_;  // microseconds
    int wait_ms_;         // one byte time, rounded up to whole milliseconds
    bool gone_ = false;
    size_t lost_ = 0;
};

}  // namespace xbn
