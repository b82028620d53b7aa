// The shell's serial ports for the customer display: --com1, --com2 and --baud, the trace of
// port writes, and SIM_SENT.
#include "ext_display.h"

#include <xbnative/port_io.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "serial_port.h"
#include "shell.h"
#include "uart_bus.h"

namespace xbn::shell {

namespace {

// Shared by both port options. The returned string is the error message, empty on success; a
// repeated option replaces the earlier path.
std::string set_path(Session& s, int com, const std::string& value) {
    if (value.empty()) return "--com" + std::to_string(com) + " needs the path of a tty device";
    s.display->path[com - 1] = value;
    return "";
}

std::string start(Session& s) {
    DisplayState& d = *s.display;
    const bool real = !d.path[0].empty() || !d.path[1].empty();
    // One real device puts the whole bus on system timing, even when the other port stays
    // simulated.
    d.bus = std::make_unique<PortBus>(real ? PortBus::Timing::system : PortBus::Timing::simulated,
                                      d.baud);
    for (int com = 1; com <= 2; ++com) {
        if (d.path[com - 1].empty()) continue;
        std::string error;
        if (!attach_serial_port(*d.bus, com, d.path[com - 1], d.baud, error))
            return "--com" + std::to_string(com) + ": " + error;
    }
    if (s.trace) {
        // The hook holds the session by reference, so the session must outlive the bus.
        d.bus->on_out = [&s](uint16_t address, uint8_t byte) {
            char line[16];
            // Four address digits and two byte digits make 11 characters, 12 with the terminator,
            // so the buffer holds them.
            std::snprintf(line, sizeof line, "out %04X %02X", unsigned(address), unsigned(byte));
            s.trace_line(line);
        };
    }
    // Bound last, once the devices are attached and the trace hook is set; the earlier backend is
    // kept for finish to put back.
    d.before = port_bind(&d.bus->backend());
    return "";
}

void finish(Session& s) {
    DisplayState& d = *s.display;
    if (!d.bus) return;
    // The binding points into the bus, so it must be replaced before the bus is destroyed.
    port_bind(d.before);
    d.bus.reset();  // closes the tty devices
}

void add(Tables& t) {
    t.option({"com1", "PATH", "COM1 is " XBN_PORT_HELP ", not simulated", false,
              [](Session& s, const std::string& v) { return set_path(s, 1, v); }});
    t.option({"com2", "PATH", "COM2 is " XBN_PORT_HELP ", not simulated", false,
              [](Session& s, const std::string& v) { return set_path(s, 2, v); }});
    t.option({"baud", "N", "speed of the serial ports, 8N1 (default 9600)", false,
              [](Session& s, const std::string& v) -> std::string {
                  // Digits, with blanks on either side or neither, as XBN_BAUD for Harbour.
                  const size_t first = v.find_first_not_of(" \t");
                  const size_t last = v.find_last_not_of(" \t");
                  // For " 9600 " first is 1 and last is 4, which gives "9600"; a value of blanks
                  // alone becomes empty and is refused below.
                  const std::string digits =
                      first == std::string::npos ? "" : v.substr(first, last - first + 1);
                  // The order matters: std::stoul throws on an empty string, and nine digits at
                  // most (999999999) fit a 32-bit unsigned.
                  if (digits.empty() || digits.size() > 9 ||
                      digits.find_first_not_of("0123456789") != std::string::npos ||
                      !serial_speed_supported(unsigned(std::stoul(digits))))
                      return "--baud: '" + v + "' is not a speed the serial port offers (" +
                             serial_speeds() + ")";
                  s.display->baud = unsigned(std::stoul(digits));
                  return "";
              }});
    t.builtin("SIM_SENT", 1, 1, [](Session& s, Args& a) {
        const double n = a.number(0);
        // Compared before the conversion to int, which would turn 1.5 into port 1.
        if (n != 1 && n != 2) a.fail("the port number must be 1 (COM1) or 2 (COM2)");
        DisplayState& d = *s.display;
        if (!d.bus) return Value::character("");
        return Value::character(d.bus->uart(int(n)).sent());
    });
}

}  // namespace

// Defined here because the header only declares PortBus, and unique_ptr needs the complete type to
// delete it.
DisplayState::DisplayState() = default;
DisplayState::~DisplayState() = default;

const Module kDisplayModule{"display", add, start, finish};

}  // namespace xbn::shell
