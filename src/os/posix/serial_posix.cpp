// The tty serial port behind COM1 or COM2 on a POSIX system: opening, raw set-up, and the
// transmitter of the 8250 it stands in for.
#include "serial_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace xbn {

namespace {

struct Speed {
    unsigned baud;
    speed_t code;
};

const Speed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},   {134, B134},     {150, B150},
    {200, B200},       {300, B300},       {600, B600},   {1200, B1200},   {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600},   {115200, B115200},
#ifdef B230400
    {230400, B230400},
#endif
};

const Speed* find_speed(unsigned baud) {
    for (const Speed& s : kSpeeds)
        if (s.baud == baud) return &s;
    return nullptr;
}

// Why a device would not open, in the shell's words on every system: a path that names
// nothing, a device file with no device behind it, a directory, a file not ours to open.
std::string open_failure(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return "no such file";
        case ENXIO:
        case ENODEV:
            return "no such device";
        case EISDIR:
            return "it is a directory";
        case EACCES:
        case EPERM:
        case EROFS:
            return "no permission to open it";
        case EBUSY:
            return "the device is in use";
        default:
            return std::strerror(err);
    }
}

constexpr short kHungUp = POLLERR | POLLHUP | POLLNVAL;

}  // namespace

bool serial_speed_supported(unsigned baud) {
    return find_speed(baud) != nullptr;
}

std::string serial_speeds() {
    std::string list;
    for (const Speed& s : kSpeeds) list += (list.empty() ? "" : ", ") + std::to_string(s.baud);
    return list;
}

std::string configure_serial_port(int fd, unsigned baud) {
    const Speed* speed = find_speed(baud);
    if (!speed) return std::to_string(baud) + " is not a speed the serial port offers";
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return errno == ENOTTY ? std::string("not a terminal, so no serial port")
                               : std::string("not a serial port: ") + std::strerror(errno);
    cfmakeraw(&t);  // no CR/LF translation, no echo, no special characters, 8 bits, no parity
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);  // no flow-control byte eaten or sent
    t.c_cflag &= ~tcflag_t(CSTOPB);
#ifdef CRTSCTS
    t.c_cflag &= ~tcflag_t(CRTSCTS);
#endif
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed->code) != 0 || cfsetospeed(&t, speed->code) != 0 ||
        tcsetattr(fd, TCSANOW, &t) != 0)
        return std::string("cannot set it up: ") + std::strerror(errno);
    return "";
}

int open_serial_port(const std::string& path, unsigned baud, std::string& error) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = "cannot open " + path + ": " + open_failure(errno);
        return -1;
    }
    // Closed again on every way out but success, a failed allocation for a message included.
    struct Closing {
        int fd;
        ~Closing() {
            if (fd >= 0) ::close(fd);
        }
    } opened{fd};
    const std::string why = configure_serial_port(fd, baud);
    if (!why.empty()) {
        error = path + ": " + why;
        return -1;
    }
    error.clear();
    opened.fd = -1;
    return fd;
}

std::unique_ptr<Uart> open_serial_uart(const std::string& path, unsigned baud, std::string& error) {
    const int fd = open_serial_port(path, baud, error);
    if (fd < 0) return nullptr;
    std::unique_ptr<Uart> uart(new (std::nothrow) TtyUart(fd, baud, true));
    if (!uart) {
        ::close(fd);
        error.assign("memory exhausted");  // may itself fail: the caller's catch says the same
    }
    return uart;
}

TtyUart::TtyUart(int fd, unsigned baud, bool owns_fd)
    : fd_(fd), owns_fd_(owns_fd), byte_time_(byte_time(baud)) {
    wait_ms_ = int(byte_time_ms(baud));
    if (fd_ < 0) gone_ = true;
}

TtyUart::~TtyUart() {
    if (owns_fd_ && fd_ >= 0) ::close(fd_);
}

// Whether the device takes a byte now, waiting at most timeout_ms; a hang-up marks it gone.
bool TtyUart::writable(int timeout_ms) {
    pollfd p{fd_, POLLOUT, 0};
    const int r = ::poll(&p, 1, timeout_ms);
    if (r < 0) {
        if (errno != EINTR && errno != EAGAIN) gone_ = true;
        return false;
    }
    if (p.revents & kHungUp) {
        gone_ = true;
        return false;
    }
    return r > 0 && (p.revents & POLLOUT);
}

uint8_t TtyUart::read(unsigned reg, uint64_t now) {
    if (gone_) return PORT_NO_DEVICE;
    if (reg != UART_LSR) return 0;  // nothing is received or reported
    if (!writable(wait_ms_)) return gone_ ? PORT_NO_DEVICE : 0;
    int queued = 0;
    const bool queue_known = ::ioctl(fd_, TIOCOUTQ, &queued) == 0;
    const bool empty = !written_ || (queue_known && queued == 0) || now - last_write_ >= byte_time_;
    return empty ? uint8_t(UART_LSR_THRE | UART_LSR_TEMT) : 0;
}

void TtyUart::write(unsigned reg, uint8_t byte, uint64_t now) {
    if (reg != UART_THR) return;  // the port's set-up is the host program's
    for (int attempt = 0; !gone_ && attempt < 3; ++attempt) {
        const ssize_t n = ::write(fd_, &byte, 1);
        if (n == 1) {
            record(byte);
            last_write_ = now;
            written_ = true;
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            gone_ = true;  // EIO after a hang-up, ENXIO or ENODEV when unplugged
            break;
        }
        if (!writable(wait_ms_)) break;  // still full after one byte time
    }
    ++lost_;
}

}  // namespace xbn
