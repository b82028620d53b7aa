// The customer display: DisplayFrame, KIJELZO over the simulated UARTs, the transmitter's time
// limit, and the tty serial port against a pseudo-terminal pair.
#include <xbnative/port_io.h>
#include <xbnative/routines.h>
#include <xbnative/sim.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/customer_display.h"
#include "host_fixture.h"
#include "shell.h"
#include "uart_bus.h"

#ifndef _WIN32  // the pseudo-terminal pair; Windows' COM port is tested from outside, under Wine
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "serial_posix.h"
#endif

using namespace xbn;
using namespace xbn::testing;

namespace {

std::string hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", c);
        out += b;
    }
    return out;
}

std::string hex(const DisplayFrame& f) {
    return hex(std::string(reinterpret_cast<const char*>(f.bytes), 4));
}

// Every port access and every sleep, passed on to a bus.
struct Access {
    bool write;
    uint16_t address;
    uint8_t byte;  // the byte written, or the value read
};

class Recorder {
  public:
    explicit Recorder(PortBus& bus) : bus_(bus), backend(bus.backend()) {
        backend.self = this;
        backend.in = [](void* self, uint16_t a) {
            auto* r = static_cast<Recorder*>(self);
            const uint8_t v = r->bus_.in(a);
            r->log.push_back({false, a, v});
            return v;
        };
        backend.out = [](void* self, uint16_t a, uint8_t b) {
            auto* r = static_cast<Recorder*>(self);
            r->log.push_back({true, a, b});
            r->bus_.out(a, b);
        };
        backend.clock = [](void* self) { return static_cast<Recorder*>(self)->bus_.clock(); };
        backend.sleep = [](void* self, uint32_t us) {
            auto* r = static_cast<Recorder*>(self);
            r->sleeps.push_back(us);
            r->bus_.sleep(us);
        };
        backend.pause = [](void* self) { return static_cast<Recorder*>(self)->bus_.pause(); };
        backend.wait_limit = [](void* self) {
            return static_cast<Recorder*>(self)->bus_.wait_limit();
        };
    }
    std::vector<Access> log;
    std::vector<uint32_t> sleeps;

  private:
    PortBus& bus_;

  public:
    PortBackend backend;
};

class Display : public HostTest {
  protected:
    PortBus bus;
    Recorder rec{bus};
    ScopedPortBinding binding{rec.backend};

    std::string kijelzo(std::vector<Value> args) {
        rec.log.clear();
        const std::string before[2] = {bus.uart(1).sent(), bus.uart(2).sent()};
        EXPECT_TRUE(call("KIJELZO", std::move(args)).is_nil());
        std::string got;
        for (int com = 1; com <= 2; ++com) {
            const std::string now = bus.uart(com).sent().substr(before[com - 1].size());
            if (!now.empty()) got += "COM" + std::to_string(com) + ": " + hex(now);
        }
        return got;
    }
};

// A UART that takes some bytes and then never empties its holding register again.
class StallingUart : public Uart {
  public:
    explicit StallingUart(size_t takes) : takes_(takes) {}
    uint8_t read(unsigned reg, uint64_t) override {
        return reg == UART_LSR && sent_size() < takes_ ? UART_LSR_THRE : 0;
    }
    void write(unsigned reg, uint8_t byte, uint64_t) override {
        if (reg == UART_THR) record(byte);
    }

  private:
    size_t takes_;
};

}  // namespace

TEST(DisplayFrame, Table) {
    const struct {
        int32_t amount;
        const char* frame;
    } cases[] = {
        {0, "FF FF 00 AA"},
        {5, "FF FF 05 AF"},
        {100, "FF F1 00 A4"},
        {1234, "FF 12 34 73"},
        {99999, "F9 99 99 53"},
        {100005, "10 00 05 BF"},
        {123456, "12 34 56 DA"},
        {999999, "99 99 99 33"},
        {70500, "F7 05 00 58"},
        {1000, "FF 10 00 45"},
        {12, "FF FF 12 B8"},
        {10, "FF FF 10 BA"},
        {9, "FF FF 09 A3"},
        {101010, "10 10 10 BA"},
        {900000, "90 00 00 3A"},
        // out of range: all blank, never a wrong amount
        {-1, "FF FF FF 55"},
        {1000000, "FF FF FF 55"},
        {INT32_MIN, "FF FF FF 55"},
        {INT32_MAX, "FF FF FF 55"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(display_frame(c.amount)), c.frame) << c.amount;
}

TEST_F(Display, ParametersAndPortSelection) {
    const struct {
        std::vector<Value> args;
        const char* sent;
    } cases[] = {
        {{}, "COM2: FF FF 00 AA"},
        {{N(5), N(1)}, "COM1: FF FF 05 AF"},
        {{N(1234), N(2)}, "COM2: FF 12 34 73"},
        {{N(70500)}, "COM2: F7 05 00 58"},
        {{N(1000), N(0)}, "COM2: FF 10 00 45"},
        {{N(12.9), N(1.7)}, "COM1: FF FF 12 B8"},  // both truncated toward zero
        {{N(-0.9), N(1)}, "COM1: FF FF 00 AA"},
        {{S("1234"), N(1)}, "COM1: FF FF 00 AA"},  // a character amount is 0
        {{NIL(), N(1)}, "COM1: FF FF 00 AA"},
        {{N(5), S("1")}, "COM2: FF FF 05 AF"},  // a character selector is 0
        {{N(5), L(true)}, "COM2: FF FF 05 AF"},
        {{N(1234), N(1), N(3)}, "COM1: FF 12 34 73"},  // a third parameter changes nothing
        {{N(-5), N(1)}, "COM1: FF FF FF 55"},
        {{N(1000000), N(2)}, "COM2: FF FF FF 55"},
        // no such port: nothing touched at all
        {{N(5), N(3)}, ""},
        {{N(5), N(255)}, ""},
        {{N(5), N(-1)}, ""},
        {{N(5), N(32767)}, ""},
        {{N(5), N(-32768)}, ""},
        // The whole part of what was passed decides, before any 16- or 32-bit wrap.
        {{N(5), N(65537)}, ""},
        {{N(4294968530.0), N(2)}, "COM2: FF FF FF 55"},  // 2^32 + 1234
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kijelzo(c.args), c.sent) << "case " << (&c - cases);
        if (!*c.sent) {
            EXPECT_TRUE(rec.log.empty()) << "case " << (&c - cases);
        }
    }
}

TEST_F(Display, WaitsForTheHoldingRegisterAndPausesAfterEachByte) {
    EXPECT_EQ(kijelzo({N(123456), N(1)}), "COM1: 12 34 56 DA");
    // Only the line status register is read and only the holding register written; before each
    // write the line status showed it empty, and after each write it was seen busy.
    int writes = 0;
    bool seen_busy = true, last_empty = false;
    for (const Access& a : rec.log) {
        if (a.write) {
            EXPECT_EQ(a.address, UART_COM1_BASE + UART_THR);
            EXPECT_TRUE(last_empty) << "written without the holding register empty";
            EXPECT_TRUE(seen_busy) << "the wait after write " << writes << " never saw it busy";
            ++writes;
            seen_busy = false;
        } else {
            EXPECT_EQ(a.address, UART_COM1_BASE + UART_LSR);
            last_empty = a.byte & UART_LSR_THRE;
            if (!last_empty) seen_busy = true;
        }
    }
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(rec.sleeps, std::vector<uint32_t>(4, PORT_PAUSE_DEFAULT));

    bus.set_pause(0);  // no pause at all: nothing slept, and the wait still holds
    rec.sleeps.clear();
    EXPECT_EQ(kijelzo({N(1), N(2)}), "COM2: FF FF 01 AB");
    EXPECT_TRUE(rec.sleeps.empty());
}

TEST_F(Display, TimeLimitDropsTheRestOfTheFrame) {
    bus.set_pause(0);
    bus.set_wait_limit(10000);
    for (size_t takes : {0, 2}) {
        bus.attach(2, std::make_unique<StallingUart>(takes));
        const uint64_t start = bus.clock();
        EXPECT_EQ(kijelzo({N(1234), N(2)}), takes ? "COM2: FF 12" : "");
        EXPECT_GE(bus.clock() - start, 10000u);  // the simulated clock
        EXPECT_TRUE(bus.uart(1).sent().empty());
    }
    // Each byte gets its own limit: a transmitter slower than the limit for the whole frame
    // but quick enough for one byte still sends it all.
    bus.attach(2, std::make_unique<SimulatedUart>(1200));  // 8334 microseconds a byte
    EXPECT_EQ(kijelzo({N(1234), N(2)}), "COM2: FF 12 34 73");
}

TEST(SimulatedUart, HoldingRegisterBusyForTheByteTime) {
    SimulatedUart uart(9600);  // 1042 microseconds a byte
    auto empty = [&](uint64_t t) { return bool(uart.read(UART_LSR, t) & UART_LSR_THRE); };
    EXPECT_TRUE(empty(0));
    uart.write(UART_THR, 0x41, 100);
    EXPECT_FALSE(empty(100));
    EXPECT_FALSE(empty(1141));
    EXPECT_TRUE(empty(1142));
    uart.write(UART_THR, 0x0A, 5000);
    EXPECT_FALSE(empty(90000));  // long gone, but the first read after a write shows it busy
    EXPECT_TRUE(empty(90001));
    EXPECT_EQ(uart.sent(), "A\n");
    uart.write(3, 0x83, 0);  // line control: kept and inert
    EXPECT_EQ(uart.read(3, 0), 0x83);
    EXPECT_EQ(uart.read(2, 0), 0x01);  // no interrupt pending
    EXPECT_EQ(uart.sent(), "A\n");
    PortBus bus;
    EXPECT_EQ(bus.in(0x3F0), 0xFF);  // nothing behind other addresses
    bus.out(0x2F0, 1);
    EXPECT_TRUE(bus.uart(2).sent().empty());
}

// A port that sends all day keeps only the last UART_SENT_KEPT bytes, oldest first, through
// the C interface as well; its memory stays what it was.
TEST(SimulatedUart, KeepsTheLastBytesSent) {
    UartBus* bus = uart_bus_create(UART_BUS_SIMULATED_TIME, 0);
    ASSERT_NE(bus, nullptr);
    const PortBackend* ports = uart_bus_backend(bus);
    std::string all;
    for (size_t n : {size_t(1), size_t(UART_SENT_KEPT) - 1, size_t(1), size_t(1),
                     size_t(UART_SENT_KEPT) * 3 + 5}) {
        for (size_t i = 0; i < n; ++i) {
            const char byte = char((all.size() * 7 + all.size() / 251) & 0xFF);
            ports->out(ports->self, UART_COM2_BASE + UART_THR, uint8_t(byte));
            all += byte;
        }
        const std::string want =
            all.substr(all.size() - std::min(all.size(), size_t(UART_SENT_KEPT)));
        std::string got(UART_SENT_KEPT + 1, '\0');
        const size_t kept =
            uart_bus_sent(bus, 2, reinterpret_cast<unsigned char*>(got.data()), got.size());
        got.resize(std::min(kept, got.size()));
        EXPECT_EQ(kept, want.size()) << all.size() << " bytes sent";
        EXPECT_TRUE(got == want) << all.size() << " bytes sent";
        EXPECT_EQ(uart_bus_sent(bus, 1, nullptr, 0), 0u);
    }
    uart_bus_destroy(bus);
}

#ifndef _WIN32
// A folder of its own with a plain file and a file no one may open.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char name[] = "/tmp/xbn-serial-XXXXXX";
        path = mkdtemp(name) ? name : "/tmp";
        for (const char* file : {"/plain", "/locked"}) {
            const int fd = ::open((path + file).c_str(), O_CREAT | O_WRONLY, 0600);
            if (fd >= 0) ::close(fd);
        }
        ::chmod((path + "/locked").c_str(), 0);
    }
    ~ScratchDir() {
        for (const char* file : {"/plain", "/locked"}) ::unlink((path + file).c_str());
        ::rmdir(path.c_str());
    }
};

// The tty serial port against a pseudo-terminal: the test reads the master, the UART drives
// the slave, opened by its path as a serial port is.
class Pty : public ::testing::Test {
  protected:
    int master = -1;
    std::string path;
    PortBus bus{PortBus::Timing::system};
    TtyUart* uart = nullptr;
    std::unique_ptr<ScopedPortBinding> binding;

    void SetUp() override {
        int slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        path = ttyname(slave);
        std::string error;
        const int fd = open_serial_port(path, 9600, error);
        ::close(slave);
        ASSERT_GE(fd, 0) << error;
        auto u = std::make_unique<TtyUart>(fd, 9600, true);
        uart = u.get();
        bus.attach(2, std::move(u));
        bus.set_pause(0);
        binding = std::make_unique<ScopedPortBinding>(bus.backend());
    }
    void TearDown() override {
        binding.reset();
        if (master >= 0) ::close(master);
    }
    void kijelzo(int32_t amount) {
        ReferenceHost h;
        CallResult r = h.call(KIJELZO, {N(amount), N(2)});
        EXPECT_TRUE(r.value.is_nil());
    }
    // Reads the master until want bytes have come, or nothing more comes within the bound.
    std::string receive(size_t want) {
        std::string got;
        char buf[4096];
        while (got.size() < want) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;  // a safety bound, never reached when it works
            const ssize_t n = ::read(master, buf, std::min(sizeof buf, want - got.size()));
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }
};

TEST_F(Pty, TheOtherSideReceivesExactlyTheFrames) {
    // Check bytes LF, CR, NUL, DEL, EOT, and XON or XOFF among the bytes: all pass unaltered.
    const int32_t amounts[] = {1649, 1048, 1045, 1339, 1041, 1155, 1157, 131100, 0, 999999, -1};
    std::string want;
    for (int32_t a : amounts) {
        kijelzo(a);
        const DisplayFrame f = display_frame(a);
        want.append(reinterpret_cast<const char*>(f.bytes), 4);
    }
    EXPECT_EQ(hex(want.substr(0, 8)), "FF 16 49 0A FF 10 48 0D");
    EXPECT_EQ(hex(receive(want.size())), hex(want));
    EXPECT_EQ(uart->sent(), want);
    EXPECT_EQ(uart->lost(), 0u);

    termios t{};
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | CSIZE | PARENB | CSTOPB),
              tcflag_t(CLOCAL | CREAD | CS8));
    ::close(fd);
}

TEST_F(Pty, TimeLimitWhenNobodyReads) {
    // Fill the pseudo-terminal until it takes nothing more, even after a while.
    const int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    const std::string chunk(512, 'x');
    size_t filled = 0;
    for (;;) {
        ssize_t n;
        while ((n = ::write(slave, chunk.data(), chunk.size())) > 0) filled += size_t(n);
        while ((n = ::write(slave, "x", 1)) > 0) filled += size_t(n);
        pollfd p{slave, POLLOUT, 0};
        if (::poll(&p, 1, 200) == 0) break;
    }
    ::close(slave);
    bus.set_wait_limit(20000);
    kijelzo(1234);  // returns, having sent nothing
    EXPECT_EQ(uart->sent(), "");
    EXPECT_FALSE(uart->gone());
    EXPECT_EQ(uart->lost(), 0u);  // the wait gave up: nothing was written into the full device
    // Once the other side reads, the port works again and the dropped frame stays dropped.
    std::string got = receive(filled);
    EXPECT_EQ(got, std::string(filled, 'x'));
    bus.set_wait_limit(PORT_WAIT_LIMIT_DEFAULT);
    kijelzo(1234);
    EXPECT_EQ(hex(receive(4)), "FF 12 34 73");
}

TEST_F(Pty, HangUp) {
    kijelzo(5);
    EXPECT_EQ(hex(receive(4)), "FF FF 05 AF");
    ::close(master);  // the other side goes away
    master = -1;
    kijelzo(1234);
    kijelzo(1234);
    EXPECT_TRUE(uart->gone());
    EXPECT_EQ(uart->lost(), 8u);
    EXPECT_EQ(hex(uart->sent()), "FF FF 05 AF");
    EXPECT_EQ(uart->read(UART_LSR, 0), 0xFF);  // reads as nothing behind the address
}

// A device that cannot be the serial port says why, in words that match the cause.
TEST(SerialPort, TheReasonMatchesTheCause) {
    const ScratchDir dir;
    struct Case {
        std::string path, why;
    } cases[] = {
        {"/nonexistent/ttyS9", "cannot open /nonexistent/ttyS9: no such file"},
        {dir.path + "/none", "cannot open " + dir.path + "/none: no such file"},
        {dir.path, "cannot open " + dir.path + ": it is a directory"},
        {dir.path + "/plain", dir.path + "/plain: not a terminal, so no serial port"},
        {"/dev/null", "/dev/null: not a terminal, so no serial port"},
        {dir.path + "/locked", "cannot open " + dir.path + "/locked: no permission to open it"},
    };
    for (const Case& c : cases) {
        // Nothing is locked to the superuser: that row needs an ordinary user.
        if (c.path.ends_with("/locked") && geteuid() == 0) continue;
        std::string error;
        EXPECT_EQ(open_serial_port(c.path, 9600, error), -1) << c.path;
        EXPECT_EQ(error, c.why);
    }
}

TEST_F(Pty, ShellMapsComToTheDevice) {
    binding.reset();
    std::string com2 = path;
    const char* argv[] = {"xbn",   "--com2", com2.c_str(),    "--baud",
                          "19200", "-e",     "KIJELZO(1234)", nullptr};
    EXPECT_EQ(shell::shell_main(7, const_cast<char**>(argv)), 0);
    EXPECT_EQ(hex(receive(4)), "FF 12 34 73");
    EXPECT_EQ(uart->sent(), "");  // the shell's own port, not the fixture's
}
#endif
