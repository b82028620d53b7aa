// KIJELZO with any amount and port, as numbers or other values, against a model of the
// frame: the whole part of the amount from 0 to 999,999 shown with its leading zeros blanked,
// any other amount blanked, a port whose whole part is not 0, 1 or 2 sent nothing.
#include <xbnative/port_io.h>
#include <xbnative/routines.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reference_host.h"
#include "uart_bus.h"

using xbn::Value;

namespace {

double number(const uint8_t*& p, size_t& n) {
    double d = 0;
    if (n >= sizeof d) {
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        n -= sizeof d;
    }
    return d;
}

// The frame the display must get, written plainly from its digits.
std::string model_frame(double amount) {
    const double whole = std::trunc(amount);
    std::string digits = "FFFFFF";  // blank nibbles
    if (whole >= 0 && whole <= 999999) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%06.0f", whole + 0.0);  // -0 as 0
        digits = buf;
        for (size_t i = 0; i < 4 && digits[i] == '0'; ++i) digits[i] = 'F';
    }
    std::string frame;
    uint8_t check = 0xAA;
    for (size_t i = 0; i < 6; i += 2) {
        const uint8_t byte = uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16));
        frame += char(byte);
        check ^= byte;
    }
    return frame + char(check);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t shape = data[0];
    const uint8_t* p = data + 1;
    size_t n = size - 1;
    const double amount = number(p, n), port = number(p, n);
    std::vector<Value> args;
    if (shape & 5)  // the amount, or a NIL in its place before a port
        args.push_back(!(shape & 1) ? Value::nil()
                       : shape & 2  ? Value::character("12")
                                    : Value::numeric(amount));
    if (shape & 4) args.push_back(shape & 8 ? Value::nil() : Value::numeric(port));
    const double a = (shape & 1) && !(shape & 2) ? amount : 0;
    const double s = (shape & 4) && !(shape & 8) ? std::trunc(port) : 0;

    xbn::PortBus bus;
    const PortBackend* before = port_bind(&bus.backend());
    xbn::ReferenceHost host;
    const xbn::CallResult r = host.call(KIJELZO, std::move(args));
    port_bind(before);
    if (r.error || !r.defects.empty() || !r.value.is_nil()) std::abort();
    const std::string com1 = bus.uart(1).sent(), com2 = bus.uart(2).sent();
    if (s != 0 && s != 1 && s != 2) {
        if (!com1.empty() || !com2.empty()) std::abort();
        return 0;
    }
    const std::string& got = s == 1 ? com1 : com2;
    const std::string& other = s == 1 ? com2 : com1;
    if (!other.empty() || got != model_frame(a)) std::abort();
    return 0;
}
