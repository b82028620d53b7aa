// The simulated 8250 UARTs and the bus of I/O addresses that holds COM1 and COM2.
#include "uart_bus.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace xbn {

namespace {

constexpr uint32_t kBitsPerByte = 10;  // 8N1: start, 8 data, stop

}  // namespace

uint32_t byte_time(unsigned baud) {
    // Zero stands for the default rate, which also keeps the division below from dividing by zero.
    if (baud == 0) baud = UART_DEFAULT_BAUD;
    // Rounded up, so a byte is never timed short: at 9600 baud, 1041.67 becomes 1042. The sum is
    // made in 64 bits because a very large baud would wrap it in 32.
    return uint32_t((uint64_t(kBitsPerByte) * 1000000 + baud - 1) / baud);
}

uint32_t byte_time_ms(unsigned baud) {
    return (byte_time(baud) + 999) / 1000;
}

std::string Uart::sent() const {
    if (!full_) return std::string(kept_, next_);
    // Once the record has wrapped, the oldest bytes run from next_ to the end and the newer ones
    // from the start up to next_.
    std::string bytes(kept_ + next_, kSentKept - next_);
    bytes.append(kept_, next_);
    return bytes;
}

size_t Uart::copy_sent(unsigned char* buffer, size_t capacity) const {
    const size_t size = sent_size();
    const size_t older = full_ ? kSentKept - next_ : 0;  // the part from next_ to the end
    const size_t first = capacity < older ? capacity : older;
    // buffer may be null when capacity is 0, and memcpy must not be given null even for no bytes;
    // hence the tests of the lengths.
    if (first) std::memcpy(buffer, kept_ + next_, first);
    // This cannot go below zero, as first is at most capacity and at most size. With 8 bytes kept,
    // next_ at 3 and a capacity of 6, first is 5 and rest is 1.
    const size_t rest = (capacity < size ? capacity : size) - first;
    if (rest) std::memcpy(buffer + first, kept_, rest);
    return size;
}

uint8_t SimulatedUart::read(unsigned reg, uint64_t now) {
    if (reg != UART_LSR) return registers_[reg % UART_REGISTERS];
    // Both conditions count: the first status read after a write shows busy even when the byte
    // time is long past. Work this out before the flag is cleared below.
    const bool empty = now >= busy_until_ && !busy_unseen_;
    busy_unseen_ = false;
    return empty ? uint8_t(UART_LSR_THRE | UART_LSR_TEMT) : 0;
}

// Bytes queue on the line: at 9600 baud, writes at times 0 and 100 are finished at 1042 and 2084.
void SimulatedUart::write(unsigned reg, uint8_t byte, uint64_t now) {
    if (reg == UART_THR) {
        record(byte);
        // A byte written while one is still on the line follows it.
        busy_until_ = (busy_until_ > now ? busy_until_ : now) + byte_time_;
        busy_unseen_ = true;
        return;
    }
    if (reg == UART_LSR || reg == UART_MSR) return;  // status registers are read-only
    registers_[reg % UART_REGISTERS] = byte;
}

PortBus::PortBus(Timing timing, unsigned baud)
    : timing_(timing),
      com1_(std::make_unique<SimulatedUart>(baud)),
      com2_(std::make_unique<SimulatedUart>(baud)) {
    backend_.size = sizeof backend_;
    // The callbacks get this pointer back as self, so the bus must stay at its address while its
    // back-end is in use.
    backend_.self = this;
    backend_.in = [](void* self, uint16_t a) { return static_cast<PortBus*>(self)->in(a); };
    backend_.out = [](void* self, uint16_t a, uint8_t b) {
        static_cast<PortBus*>(self)->out(a, b);
    };
    backend_.clock = [](void* self) { return static_cast<PortBus*>(self)->clock(); };
    backend_.sleep = [](void* self, uint32_t us) { static_cast<PortBus*>(self)->sleep(us); };
    backend_.pause = [](void* self) { return static_cast<PortBus*>(self)->pause(); };
    backend_.wait_limit = [](void* self) { return static_cast<PortBus*>(self)->wait_limit(); };
}

// The UART replaced is destroyed on return, so a reference taken earlier through uart() must not
// be used afterwards.
void PortBus::attach(int com, std::unique_ptr<Uart> uart) {
    if (!uart || (com != 1 && com != 2)) return;
    std::lock_guard<std::mutex> hold(lock_);
    (com == 1 ? com1_ : com2_).swap(uart);  // the one before goes after the lock
}

size_t PortBus::copy_sent(int com, unsigned char* buffer, size_t capacity) const {
    std::lock_guard<std::mutex> hold(lock_);
    return uart(com).copy_sent(buffer, capacity);
}

// Call it with the lock held, since attach may swap the UARTs. reg is set only when a UART is
// returned.
Uart* PortBus::decode(uint16_t address, unsigned& reg) {
    if (address >= UART_COM1_BASE && address < UART_COM1_BASE + UART_REGISTERS) {
        reg = address - UART_COM1_BASE;
        return com1_.get();
    }
    if (address >= UART_COM2_BASE && address < UART_COM2_BASE + UART_REGISTERS) {
        reg = address - UART_COM2_BASE;
        return com2_.get();
    }
    return nullptr;
}

uint8_t PortBus::in(uint16_t address) {
    std::lock_guard<std::mutex> hold(lock_);
    // The clock moves even for an address with no device. A loop that only polls the line status
    // therefore reaches the end of the byte time without sleeping.
    if (timing_ == Timing::simulated) ++now_;
    unsigned reg = 0;
    Uart* uart = decode(address, reg);
    return uart ? uart->read(reg, clock_held()) : uint8_t(PORT_NO_DEVICE);
}

void PortBus::out(uint16_t address, uint8_t byte) {
    std::lock_guard<std::mutex> hold(lock_);
    if (timing_ == Timing::simulated) ++now_;
    // The hook runs under the lock, which is not recursive, so it must not call in, out, clock or
    // copy_sent on this bus. It sees the byte before the UART does, and sees addresses no UART
    // answers.
    if (on_out) on_out(address, byte);
    unsigned reg = 0;
    if (Uart* uart = decode(address, reg)) uart->write(reg, byte, clock_held());
}

// in and out use this instead of clock(), which would try to take the lock they already hold.
uint64_t PortBus::clock_held() {
    if (timing_ == Timing::simulated) return now_;
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t PortBus::clock() {
    std::lock_guard<std::mutex> hold(lock_);
    return clock_held();
}

void PortBus::sleep(uint32_t microseconds) {
    // timing_ is set in the constructor and not changed after, so it can be read before taking the
    // lock.
    if (timing_ == Timing::simulated) {
        std::lock_guard<std::mutex> hold(lock_);
        now_ += microseconds;
    } else {
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    }
}

}  // namespace xbn
