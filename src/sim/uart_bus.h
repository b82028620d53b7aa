// The serial ports as the routines see them: an 8250-compatible UART at COM1 (0x3F8) and at
// COM2 (0x2F8) on a bus of I/O addresses, each UART simulated or standing for a real port.
#pragma once

#include <xbnative/port_io.h>
#include <xbnative/sim.h>
#include <xbnative/uart.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace xbn {

// Microseconds one character takes on the line at 8N1: a start bit, 8 data bits, a stop bit.
uint32_t byte_time(unsigned baud);
// The same in whole milliseconds, rounded up.
uint32_t byte_time_ms(unsigned baud);

// One UART: its registers by offset from the base, read and written at a time on the bus's clock.
class Uart {
  public:
    virtual ~Uart() = default;
    virtual uint8_t read(unsigned reg, uint64_t now) = 0;
    virtual void write(unsigned reg, uint8_t byte, uint64_t now) = 0;
    // The last kSentKept bytes the transmitter has taken, in order.
    std::string sent() const;
    size_t sent_size() const { return full_ ? kSentKept : next_; }
    // The same bytes, at most capacity of them, into buffer with no allocation; returns
    // sent_size().
    size_t copy_sent(unsigned char* buffer, size_t capacity) const;

  protected:
    // A byte the transmitter took: the record keeps the last kSentKept.
    void record(uint8_t byte) {
        kept_[next_] = char(byte);
        if (++next_ == kSentKept) next_ = 0, full_ = true;
    }

  private:
    static constexpr size_t kSentKept = UART_SENT_KEPT;
    char kept_[kSentKept];
    size_t next_ = 0;    // where the next byte goes
    bool full_ = false;  // the record has wrapped: the oldest byte is at next_
};

// A simulated 8250. The holding register records what is sent; the line status shows the
// holding register busy from a write until the byte time has passed and the busy state has
// been read at least once, so that a driver's wait is always exercised. The other registers
// keep what is written to them and do nothing.
class SimulatedUart : public Uart {
  public:
    explicit SimulatedUart(unsigned baud = UART_DEFAULT_BAUD) : byte_time_(byte_time(baud)) {}
    uint8_t read(unsigned reg, uint64_t now) override;
    void write(unsigned reg, uint8_t byte, uint64_t now) override;

  private:
    uint32_t byte_time_;
    uint64_t busy_until_ = 0;   // when the last byte has left the line
    bool busy_unseen_ = false;  // written to, and the busy state not read yet
    uint8_t registers_[UART_REGISTERS] = {0, 0, 0x01, 0, 0, 0, 0, 0};  // IIR: none pending
};

// The I/O addresses of COM1 and COM2, with a clock and a sleep. With simulated timing the
// clock is the bus's own: it moves 1 microsecond per port access and by what is slept, so a
// run never waits; with system timing it is the steady clock and sleeping really sleeps.
// Threads may share a bus: each access, the clock, a simulated sleep, attach and sent_to hold
// the bus's lock (a real sleep does not), so each byte is whole; the bytes of two threads'
// frames may interleave unless their host keeps the bus for a whole call.
class PortBus {
  public:
    enum class Timing { simulated, system };
    explicit PortBus(Timing timing = Timing::simulated, unsigned baud = UART_DEFAULT_BAUD);
    PortBus(const PortBus&) = delete;
    PortBus& operator=(const PortBus&) = delete;

    // COM1 or COM2 (com 1 or 2); a simulated UART unless another is attached.
    void attach(int com, std::unique_ptr<Uart> uart);
    // What COM com has taken, as Uart::copy_sent, under the bus's lock.
    size_t copy_sent(int com, unsigned char* buffer, size_t capacity) const;
    Uart& uart(int com) { return com == 1 ? *com1_ : *com2_; }
    const Uart& uart(int com) const { return com == 1 ? *com1_ : *com2_; }

    // For port_bind.
    const PortBackend& backend() const { return backend_; }
    // The back-end's two times, in microseconds: the pause after each byte sent to the
    // display, and how long the wait for a transmitter may last. Safe while a routine runs.
    void set_pause(uint32_t microseconds) { pause_ = microseconds; }
    void set_wait_limit(uint32_t microseconds) { wait_limit_ = microseconds; }
    uint32_t pause() const { return pause_; }
    uint32_t wait_limit() const { return wait_limit_; }

    // Sees every byte written to an I/O address (the device trace).
    std::function<void(uint16_t address, uint8_t byte)> on_out;

    uint8_t in(uint16_t address);
    void out(uint16_t address, uint8_t byte);
    uint64_t clock();
    void sleep(uint32_t microseconds);

  private:
    Uart* decode(uint16_t address, unsigned& reg);
    uint64_t clock_held();  // clock(), the lock held
    mutable std::mutex lock_;
    Timing timing_;
    uint64_t now_ = 0;  // the simulated clock
    std::unique_ptr<Uart> com1_, com2_;
    PortBackend backend_{};
    std::atomic<uint32_t> pause_{PORT_PAUSE_DEFAULT}, wait_limit_{PORT_WAIT_LIMIT_DEFAULT};
};

// Binds a back-end for a scope and restores the one before.
class ScopedPortBinding {
  public:
    explicit ScopedPortBinding(const PortBackend& backend) : before_(port_bind(&backend)) {}
    ~ScopedPortBinding() { port_bind(before_); }
    ScopedPortBinding(const ScopedPortBinding&) = delete;
    ScopedPortBinding& operator=(const ScopedPortBinding&) = delete;

  private:
    const PortBackend* before_;
};

}  // namespace xbn
