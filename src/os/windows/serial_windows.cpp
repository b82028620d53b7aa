// The COM port behind COM1 or COM2 on Windows: opening, the DCB and timeouts, and the
// transmitter of the 8250 it stands in for.
#include "serial_windows.h"

#include <windows.h>

#include <new>

namespace xbn {

namespace {

// The speeds a COM port's driver is asked for by name (the CBR_ values).
const unsigned kSpeeds[] = {110,   300,   600,   1200,  2400,   4800,   9600,
                            14400, 19200, 38400, 57600, 115200, 128000, 256000};

// Why a port would not open or be set up, in the shell's words on every system: a path that
// names nothing is no file, a bare name (COM7) no device; a directory says so.
std::string failure(DWORD err, const std::string& name) {
    const bool path = name.find_first_of("\\/:") != std::string::npos;
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_UNIT:
            return path ? "no such file" : "no such device";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: {
            const DWORD attributes = GetFileAttributesA(name.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return "it is a directory";
            return "the device is in use or not permitted";
        }
        case ERROR_NOT_READY:
        case ERROR_DEVICE_NOT_CONNECTED:
            return "the device is not ready";
        case ERROR_INVALID_FUNCTION:
        case ERROR_INVALID_HANDLE:  // a file or another device, with no line settings
        case ERROR_NOT_SUPPORTED:
            return "not a serial port";
        default:
            return "Windows error " + std::to_string(err);
    }
}

}  // namespace

bool serial_speed_supported(unsigned baud) {
    for (unsigned s : kSpeeds)
        if (s == baud) return true;
    return false;
}

std::string serial_speeds() {
    std::string list;
    for (unsigned s : kSpeeds) list += (list.empty() ? "" : ", ") + std::to_string(s);
    return list;
}

std::string com_device_name(const std::string& name) {
    if (name.find_first_of("\\/:") != std::string::npos) return name;
    return "\\\\.\\" + name;
}

void* open_com_port(const std::string& name, unsigned baud, std::string& error) {
    if (!serial_speed_supported(baud)) {
        error = name + ": " + std::to_string(baud) + " is not a speed the serial port offers";
        return nullptr;
    }
    HANDLE h = CreateFileA(com_device_name(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot open " + name + ": " + failure(GetLastError(), name);
        return nullptr;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    COMMTIMEOUTS timeouts{};
    bool ok = GetCommState(h, &dcb) != 0;
    if (ok) {
        dcb.BaudRate = baud;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fOutxCtsFlow = FALSE;  // the modem lines are ignored
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fOutX = FALSE;  // no flow-control byte eaten or sent
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        ok = SetCommState(h, &dcb) != 0;
    }
    if (ok) {
        // Reads return at once; a write gives up after one byte time.
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.WriteTotalTimeoutConstant = byte_time_ms(baud);
        ok = SetCommTimeouts(h, &timeouts) != 0;
    }
    if (!ok) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        error = name + ": cannot set it up: " + failure(err, name);
        return nullptr;
    }
    error.clear();
    return h;
}

std::unique_ptr<Uart> open_serial_uart(const std::string& path, unsigned baud, std::string& error) {
    void* h = open_com_port(path, baud, error);
    if (!h) return nullptr;
    std::unique_ptr<Uart> uart(new (std::nothrow) ComUart(h, baud));
    if (!uart) {
        CloseHandle(h);
        error = "memory exhausted";
    }
    return uart;
}

ComUart::ComUart(void* handle, unsigned baud) : handle_(handle), byte_time_(byte_time(baud)) {
    wait_ms_ = int(byte_time_ms(baud));
    if (!handle_ || handle_ == INVALID_HANDLE_VALUE) gone_ = true;
}

ComUart::~ComUart() {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

// Whether the output queue is empty; a port that no longer answers is marked gone.
bool ComUart::queue_empty() {
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(handle_, &errors, &stat)) {
        gone_ = true;  // error 21 after a hang-up, an invalid handle once unplugged
        return false;
    }
    return stat.cbOutQue == 0;
}

uint8_t ComUart::read(unsigned reg, uint64_t) {
    if (gone_) return PORT_NO_DEVICE;
    if (reg != UART_LSR) return 0;  // nothing is received or reported
    for (int waited = 0;; ++waited) {
        const bool empty = queue_empty();
        if (gone_) return PORT_NO_DEVICE;
        if (empty) return UART_LSR_THRE | UART_LSR_TEMT;
        if (waited >= wait_ms_) return 0;
        Sleep(1);
    }
}

void ComUart::write(unsigned reg, uint8_t byte, uint64_t) {
    if (reg != UART_THR) return;  // the port's set-up is the host program's
    for (int attempt = 0; !gone_ && attempt < 3; ++attempt) {
        DWORD n = 0;
        if (!WriteFile(handle_, &byte, 1, &n, nullptr)) {
            gone_ = true;
            break;
        }
        if (n == 1) {
            record(byte);
            return;
        }
        // Nothing taken within the write timeout: the port is full.
    }
    ++lost_;
}

}  // namespace xbn
