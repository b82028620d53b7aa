// The library's number conversions against a plain second one: the whole part of the number,
// taken modulo 2^16 or 2^32 into the signed range, with exact long division for any size.
#include <xbnative/host.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// d truncated, modulo 2^bits, as a signed value; NaN and infinities are 0.
int64_t model(double d, int bits) {
    if (!std::isfinite(d)) return 0;
    const double modulus = std::ldexp(1.0, bits);
    double m = std::fmod(std::trunc(d), modulus);  // exact for every double
    if (m < 0) m += modulus;
    if (m >= modulus / 2) m -= modulus;
    return int64_t(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double d = 0;
    if (size >= sizeof d)
        std::memcpy(&d, data, sizeof d);
    else if (size)
        d = double(int8_t(data[0])) * 1.25;
    if (host_to_int16(d) != model(d, 16)) std::abort();
    if (host_to_int32(d) != model(d, 32)) std::abort();
    return 0;
}
