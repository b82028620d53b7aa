// The serial ports' module: the options, then the bus bound while the script runs.
#pragma once

#include <xbnative/port_io.h>
#include <xbnative/uart.h>

#include <memory>
#include <string>

#include "shell.h"

namespace xbn {
class PortBus;
}  // namespace xbn

namespace xbn::shell {

struct DisplayState {
    DisplayState();
    ~DisplayState();
    std::string path[2];  // COM1, COM2: a tty device, or empty for a simulated UART
    unsigned baud = UART_DEFAULT_BAUD;
    std::unique_ptr<PortBus> bus;
    const PortBackend* before = nullptr;
};

}  // namespace xbn::shell
