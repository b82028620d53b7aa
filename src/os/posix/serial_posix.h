// A real serial port behind COM1 or COM2: a tty device (a USB-serial adapter, say) standing in
// for the 8250, driven through its file descriptor, so tests can use a pseudo-terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial_port.h"
#include "uart_bus.h"

namespace xbn {

// Sets an open tty raw, at baud 8N1, no flow control of either kind, the modem lines ignored
// and the receiver on, so that every byte leaves unaltered. Returns "" or the reason it failed.
std::string configure_serial_port(int fd, unsigned baud);

// Opens path as a serial port (never the controlling terminal, never blocking) and configures
// it. Returns the descriptor, or -1 with error naming the path and the reason.
int open_serial_port(const std::string& path, unsigned baud, std::string& error);

// The 8250 of a tty. The holding register is empty when the device can take a byte and its
// output queue is empty or the last byte's time on the line has passed; a line status read
// waits at most one byte time for that. A write goes out with write(), given one byte time
// more when the device is full. A device that has gone away (hung up, unplugged) reads as an
// address with nothing behind it: 0xFF, and what is written to it is lost.
class TtyUart : public Uart {
  public:
    TtyUart(int fd, unsigned baud, bool owns_fd);
    ~TtyUart() override;
    TtyUart(const TtyUart&) = delete;
    TtyUart& operator=(const TtyUart&) = delete;

    uint8_t read(unsigned reg, uint64_t now) override;
    void write(unsigned reg, uint8_t byte, uint64_t now) override;

    bool gone() const { return gone_; }
    size_t lost() const { return lost_; }  // bytes written that the device did not take

  private:
    bool writable(int timeout_ms);
    int fd_;
    bool owns_fd_;
    uint32_t byte_time_;  // microseconds
    int wait_ms_;         // one byte time, rounded up to whole milliseconds
    uint64_t last_write_ = 0;
    bool written_ = false;
    bool gone_ = false;
    size_t lost_ = 0;
};

}  // namespace xbn
