// The operating system's serial port behind COM1 or COM2, as every back-end offers it.
#pragma once

#include <memory>
#include <string>

#include "uart_bus.h"

namespace xbn {

// Whether the serial port offers this speed.
bool serial_speed_supported(unsigned baud);
// The speeds offered, for messages ("110, 300, ..., 115200").
std::string serial_speeds();

// Opens the port named path raw at baud 8N1 without flow control, as the UART that takes a
// simulated one's place on the bus. Null with the reason, naming the path, in error.
std::unique_ptr<Uart> open_serial_uart(const std::string& path, unsigned baud, std::string& error);

// The one way a system port joins a bus, for the C interface and the shell alike: checks com
// (1 or 2) and the speed (0 for UART_DEFAULT_BAUD), opens path and attaches it as COM com.
// False with the reason, naming the path or the speed, in error.
bool attach_serial_port(PortBus& bus, int com, const std::string& path, unsigned baud,
                        std::string& error);

}  // namespace xbn
