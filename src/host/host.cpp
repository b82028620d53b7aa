// The host_* operations: each forwards to the runtime bound on the calling thread, with the
// library's own number conversions, its type gate and the defaults of the optional operations.
#include <xbnative/host.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

thread_local const HostRuntime* bound = nullptr;

// Truncates toward zero and wraps modulo 2^bits into the signed range, bits at most 32.
// Doubles of magnitude 2^53 and more are whole and multiples of 2^(exponent - 52), so their
// low bits come from an exact fmod.
int64_t wrap(double d, int bits) {
    if (!std::isfinite(d)) return 0;
    const uint64_t modulus = uint64_t(1) << bits;
    uint64_t u;
    if (std::fabs(d) < 9.0e18) {  // the common case: the cast truncates toward zero, exactly
        u = static_cast<uint64_t>(static_cast<int64_t>(d)) & (modulus - 1);
    } else {
        double m = std::fmod(d, double(modulus));
        if (m < 0) m += double(modulus);
        u = static_cast<uint64_t>(m) & (modulus - 1);
    }
    return u >= modulus / 2 ? static_cast<int64_t>(u) - static_cast<int64_t>(modulus)
                            : static_cast<int64_t>(u);
}

void* default_alloc(size_t size) {
    void* block = std::malloc(size);
    if (!block) {
        std::fprintf(stderr, "unrecoverable error %d: memory exhausted\n", HOST_ERROR_MEMORY);
        std::abort();
    }
    return block;
}

}  // namespace

extern "C" {

long xbnative_version(void) {
    return XBNATIVE_VERSION_NUMBER;
}

const HostRuntime* host_bind(const HostRuntime* runtime) {
    const HostRuntime* before = bound;
    bound = runtime;
    return before;
}

const HostRuntime* host_bound(void) {
    return bound;
}

int16_t host_to_int16(double d) {
    return static_cast<int16_t>(wrap(d, 16));
}
int32_t host_to_int32(double d) {
    return static_cast<int32_t>(wrap(d, 32));
}

}  // extern "C"

namespace {

// An operation of the bound runtime, or null: null too when the runtime's table ends before it.
#define XBN_OP(op) \
    ((bound && offsetof(HostRuntime, op) + sizeof(bound->op) <= bound->size) ? bound->op : nullptr)

// A call of an operation of the bound runtime, or the neutral value.
#define XBN_HOST_CALL(op, neutral, ...) \
    (XBN_OP(op) ? bound->op(bound->self, __VA_ARGS__) : (neutral))

// The parameter is of the type: the one gate every typed read goes through.
bool is_type(int n, int bits) {
    return (XBN_HOST_CALL(param_type, 0, n) & bits) != 0;
}

}  // namespace

extern "C" {

int host_param_count(void) {
    return XBN_OP(param_count) ? bound->param_count(bound->self) : 0;
}
int host_param_type(int n) {
    return XBN_HOST_CALL(param_type, 0, n);
}
const char* host_param_string(int n) {
    return is_type(n, HOST_CHARACTER) ? XBN_HOST_CALL(param_string, nullptr, n) : nullptr;
}
size_t host_param_string_size(int n) {
    return is_type(n, HOST_CHARACTER) ? XBN_HOST_CALL(param_string_size, size_t(0), n) : 0;
}
double host_param_number(int n) {
    return is_type(n, HOST_NUMERIC) ? XBN_HOST_CALL(param_number, 0.0, n) : 0.0;
}
int16_t host_param_int(int n) {
    return host_to_int16(host_param_number(n));
}
int32_t host_param_long(int n) {
    return host_to_int32(host_param_number(n));
}
int host_param_logical(int n) {
    return is_type(n, HOST_LOGICAL) ? XBN_HOST_CALL(param_logical, 0, n) : 0;
}
int host_param_array_length(int n) {
    const int type = host_param_type(n);
    if (!(type & HOST_ARRAY)) return type & ~HOST_BYREF;
    return XBN_HOST_CALL(param_array_length, 0, n);
}

void host_store_int(int value, int n, int i) {
    if (!XBN_OP(store_int) || i < 1 || !is_type(n, HOST_ARRAY)) return;
    if (i > XBN_HOST_CALL(param_array_length, 0, n)) return;
    bound->store_int(bound->self, value, n, i);
}
void host_return_logical(int flag) {
    if (XBN_OP(return_logical)) bound->return_logical(bound->self, flag != 0);
}
void host_return_int(int16_t v) {
    if (XBN_OP(return_number)) bound->return_number(bound->self, v);
}
void host_return_long(int32_t v) {
    if (XBN_OP(return_number)) bound->return_number(bound->self, v);
}
void host_return_string(const char* text) {
    if (!text) text = "";
    if (XBN_OP(return_bytes)) bound->return_bytes(bound->self, text, std::strlen(text));
}
void host_return_bytes(const void* bytes, size_t length) {
    if (!bytes) bytes = "", length = 0;
    if (XBN_OP(return_bytes)) bound->return_bytes(bound->self, bytes, length);
}
void host_return_nil(void) {
    if (XBN_OP(return_nil)) bound->return_nil(bound->self);
}

void* host_alloc(size_t size) {
    if (size == 0) size = 1;
    if (XBN_OP(alloc)) return bound->alloc(bound->self, size);
    return default_alloc(size);
}
void host_free(void* block) {
    if (!block) return;
    if (XBN_OP(free))
        bound->free(bound->self, block);
    else
        std::free(block);
}

void host_screen_save(int top, int left, int bottom, int right, void* buffer) {
    if (XBN_OP(screen_save)) bound->screen_save(bound->self, top, left, bottom, right, buffer);
}
void host_screen_restore(int top, int left, int bottom, int right, const void* buffer) {
    if (XBN_OP(screen_restore))
        bound->screen_restore(bound->self, top, left, bottom, right, buffer);
}
void host_screen_size(int* rows, int* cols) {
    int r = 0, c = 0;
    if (XBN_OP(screen_size)) bound->screen_size(bound->self, &r, &c);
    const auto within = [](int n) {
        return n < 0 ? 0 : n > HOST_SCREEN_MOST ? HOST_SCREEN_MOST : n;
    };
    if (rows) *rows = within(r);
    if (cols) *cols = within(c);
}

void host_colour_from_attribute(unsigned attribute, unsigned char pair[8]) {
    const auto on = [attribute](unsigned bit) -> unsigned char {
        return attribute & bit ? 255 : 0;
    };
    pair[0] = on(TEXT_ATTR_FORE_RED), pair[1] = on(TEXT_ATTR_FORE_GREEN);
    pair[2] = on(TEXT_ATTR_FORE_BLUE);
    pair[3] = (attribute & TEXT_ATTR_INTENSITY) ? HOST_COLOUR_INTENSITY : 0;
    pair[4] = on(TEXT_ATTR_BACK_RED), pair[5] = on(TEXT_ATTR_BACK_GREEN);
    pair[6] = on(TEXT_ATTR_BACK_BLUE);
    pair[7] = (attribute & TEXT_ATTR_BLINK) ? HOST_COLOUR_BLINK : 0;
}

void host_standard_colour(unsigned char pair[8]) {
    if (XBN_OP(standard_colour)) {
        bound->standard_colour(bound->self, pair);
        return;
    }
    host_colour_from_attribute(0x07, pair);
}

#undef XBN_HOST_CALL
#undef XBN_OP

}  // extern "C"
