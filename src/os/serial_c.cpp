// The C interface of the serial ports: the system's serial port as COM1 or COM2 of a bus. No
// exception leaves it: memory that runs out is a reason like any other.
#include <xbnative/serial.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "serial_port.h"
#include "sim_c.h"

namespace {

// The reason, cut to error_size bytes with its NUL; -1. It allocates nothing.
int refuse(std::string_view reason, char* error, size_t error_size) {
    if (error && error_size > 0) {
        const size_t n = std::min(reason.size(), error_size - 1);
        std::memcpy(error, reason.data(), n);
        error[n] = '\0';
    }
    return -1;
}

}  // namespace

namespace xbn {

bool attach_serial_port(PortBus& bus, int com, const std::string& path, unsigned baud,
                        std::string& error) {
    if (com != 1 && com != 2) {
        error = "COM" + std::to_string(com) + " is no port";
        return false;
    }
    // Replaced before the check, because 0 is in no speed table and would be refused.
    if (baud == 0) baud = UART_DEFAULT_BAUD;
    if (!serial_speed_supported(baud)) {
        error = std::to_string(baud) + " baud is not offered; choose one of " + serial_speeds();
        return false;
    }
    std::unique_ptr<Uart> uart = open_serial_uart(path, baud, error);
    if (!uart) return false;
    // The bus is changed only here, so a refused call leaves its ports as they were.
    bus.attach(com, std::move(uart));
    return true;
}

}  // namespace xbn

extern "C" int uart_bus_open_serial(UartBus* bus, int com, const char* path, unsigned baud,
                                    char* error, size_t error_size) {
    if (!bus) return refuse("no bus to attach the port to", error, error_size);
    if (!path) return refuse("no device named", error, error_size);
    try {
        std::string reason;
        if (!xbn::attach_serial_port(bus->bus, com, path, baud, reason))
            return refuse(reason, error, error_size);
        return 0;
    } catch (...) {
        return refuse("memory exhausted", error, error_size);
    }
}
