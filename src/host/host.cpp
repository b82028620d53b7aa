// The host_* operations: each forwards to the runtime bound on the calling thread, with the
// library's own number conversions, its type gate and the defaults of the optional operations.
#include <xbnative/host.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_binding.h"

namespace xbn::host {

XBN_TLS_MODEL thread_local constinit Binding bound;

}  // namespace xbn::host

namespace {

using xbn::host::bound;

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

using xbn::host::Binding;
using xbn::host::kAfresh;
using xbn::host::kAllRead;
using xbn::host::kKept;
using xbn::host::kPerCall;

// A call of an operation of the runtime r, or the neutral value.
#define XBN_HOST_CALL(r, op, neutral, ...) (XBN_OP(r, op) ? r->op(r->self, __VA_ARGS__) : (neutral))

// Within a host_call, through param_read: the count and the kept parameters in one read. Those
// past the count are not kept: they read as NIL without asking the runtime.
void read_kept(Binding& b, HostParamRead read) {
    const HostRuntime* r = b.runtime;
    const int count = read(r->self, 1, kKept, &b.params[1]);
    b.count = count < 0 ? 0 : count;
    b.kept = kPerCall | kAllRead | ((2u << (b.count < kKept ? b.count : kKept)) - 2);
}

// Within a host_call, through a runtime without param_read: parameter n (1 to kKept) read
// whole and kept, its type and then the reads of that type.
[[gnu::noinline]] const HostParam* keep_whole(Binding& b, int n) {
    const HostRuntime* r = b.runtime;
    HostParam& p = b.params[n];
    p.type = XBN_HOST_CALL(r, param_type, 0, n);
    if (p.type & HOST_CHARACTER) {
        p.string = XBN_HOST_CALL(r, param_string, nullptr, n);
        p.size = XBN_HOST_CALL(r, param_string_size, size_t(0), n);
    }
    if (p.type & HOST_NUMERIC) p.number = XBN_HOST_CALL(r, param_number, 0.0, n);
    if (p.type & HOST_LOGICAL) p.logical = XBN_HOST_CALL(r, param_logical, 0, n);
    if (p.type & HOST_ARRAY) p.array_length = XBN_HOST_CALL(r, param_array_length, 0, n);
    b.kept |= 1u << n;
    return &p;
}

// Parameter n read from the runtime, out of line so that the reads of a kept one stay small.
// Within a host_call it is kept (all the kept ones come in one read through param_read); else
// it is read afresh into params[0] through param_read.
[[gnu::noinline]] const HostParam* read_param(Binding& b, int n) {
    const HostRuntime* r = b.runtime;
    const HostParamRead read = XBN_OP(r, param_read);
    HostParam& p = b.params[0];
    p.type = 0;
    if (n < 1) return &p;
    if (b.kept & kPerCall) {
        if (!read) return n <= kKept ? keep_whole(b, n) : nullptr;
        if (b.count < 0) read_kept(b, read);
        if (n > b.count) return &p;  // past the count: NIL
        if (n <= kKept) return &b.params[n];
    }
    if (!read) return nullptr;
    if (read(r->self, n, 1, &p) < n) p.type = 0;
    return &p;
}

// Parameter n as a call keeps it: null when the call keeps nothing of it.
inline const HostParam* kept(const Binding& b, int n) {
    return unsigned(n - 1) < unsigned(kKept) && (b.kept >> n & 1) ? &b.params[n] : nullptr;
}

// For a runtime without param_read, outside what a call keeps: parameter n's type, asked
// afresh before each read of that type (the type gate).
inline bool is_type(const HostRuntime* r, int n, int bits) {
    return (XBN_HOST_CALL(r, param_type, 0, n) & bits) != 0;
}

[[gnu::noinline]] int read_count(Binding& b) {
    const HostRuntime* r = b.runtime;
    const HostParamRead read = XBN_OP(r, param_read);
    if (read && (b.kept & kPerCall)) {
        read_kept(b, read);
        return b.count;
    }
    int count = read                     ? read(r->self, 1, 0, nullptr)
                : XBN_OP(r, param_count) ? r->param_count(r->self)
                                         : 0;
    if (count < 0) count = 0;
    if (b.kept & kPerCall) b.count = count;
    return count;
}

}  // namespace

extern "C" {

long xbnative_version(void) {
    return XBNATIVE_VERSION_NUMBER;
}

int16_t host_to_int16(double d) {
    return static_cast<int16_t>(wrap(d, 16));
}
int32_t host_to_int32(double d) {
    return static_cast<int32_t>(wrap(d, 32));
}

const HostRuntime* host_bind(const HostRuntime* runtime) {
    Binding& b = bound;
    const HostRuntime* before = b.runtime;
    b.runtime = runtime, b.count = -1;
    b.kept = XBN_OP(runtime, param_read) ? 0 : kAfresh;
    return before;
}

const HostRuntime* host_bound(void) {
    return bound.runtime;
}

void host_call(const HostRuntime* runtime, HostRoutine routine) {
    Binding& b = bound;
    const HostRuntime* const before = b.runtime;
    const unsigned before_kept = b.kept & (kPerCall | kAfresh);
    b.runtime = runtime, b.kept = kPerCall, b.count = -1;
    // The one read of the call's parameters, before the routine asks: every routine reads some.
    if (const HostParamRead read = XBN_OP(runtime, param_read)) read_kept(b, read);
    if (routine) routine();
    // A call inside another leaves the outer one nothing kept: it reads afresh.
    b.runtime = before, b.kept = before_kept, b.count = -1;
}

int host_param_count(void) {
    Binding& b = bound;
    if (b.count >= 0) return b.count;
    const HostRuntime* r = b.runtime;
    if (b.kept & kAfresh) return XBN_OP(r, param_count) ? r->param_count(r->self) : 0;
    return read_count(b);
}
// Each read, in line: for a runtime bound with host_bind without param_read, its type and then
// its value asked afresh; what the call keeps. Else, out of line, through param_read, or the
// runtime's reads a part at a time.
#define XBN_READ(name, T, bits, member, op, neutral)                                          \
    [[gnu::noinline]] T name##_slow(Binding& b, int n) {                                      \
        if (const HostParam* p = read_param(b, n))                                            \
            return p->type & (bits) ? p->member : (neutral);                                  \
        const HostRuntime* r = b.runtime;                                                     \
        return is_type(r, n, bits) ? XBN_HOST_CALL(r, op, (neutral), n) : (neutral);          \
    }                                                                                         \
    T name(int n) {                                                                           \
        Binding& b = bound;                                                                   \
        if (b.kept & kAfresh) {                                                               \
            const HostRuntime* r = b.runtime;                                                 \
            return is_type(r, n, bits) ? XBN_HOST_CALL(r, op, (neutral), n) : (neutral);      \
        }                                                                                     \
        if (const HostParam* p = kept(b, n)) return p->type & (bits) ? p->member : (neutral); \
        return name##_slow(b, n);                                                             \
    }
XBN_READ(host_param_string, const char*, HOST_CHARACTER, string, param_string, nullptr)
XBN_READ(host_param_string_size, size_t, HOST_CHARACTER, size, param_string_size, size_t(0))
XBN_READ(host_param_number, double, HOST_NUMERIC, number, param_number, 0.0)
XBN_READ(host_param_logical, int, HOST_LOGICAL, logical, param_logical, 0)
#undef XBN_READ

[[gnu::noinline]] int host_param_type_slow(Binding& b, int n) {
    const HostParam* p = read_param(b, n);
    return p ? p->type : XBN_HOST_CALL(b.runtime, param_type, 0, n);
}
int host_param_type(int n) {
    Binding& b = bound;
    if (b.kept & kAfresh) return XBN_HOST_CALL(b.runtime, param_type, 0, n);
    if (const HostParam* p = kept(b, n)) return p->type;
    return host_param_type_slow(b, n);
}

int16_t host_param_int(int n) {
    return host_to_int16(host_param_number(n));
}
int32_t host_param_long(int n) {
    return host_to_int32(host_param_number(n));
}

// The element count of array parameter n, or -1 when it is not one, with its type bits without
// HOST_BYREF in type.
[[gnu::noinline]] int array_length(Binding& b, int n, int& type) {
    const HostParam* p = kept(b, n);
    if (!p && !(b.kept & kAfresh)) p = read_param(b, n);
    const HostRuntime* r = b.runtime;
    type = p ? p->type : XBN_HOST_CALL(r, param_type, 0, n);
    if (!(type & HOST_ARRAY)) return type &= ~HOST_BYREF, -1;
    return p ? p->array_length : XBN_HOST_CALL(r, param_array_length, 0, n);
}
int host_param_array_length(int n) {
    int type;
    const int length = array_length(bound, n, type);
    return length < 0 ? type : length;
}

void host_store_int(int value, int n, int i) {
    Binding& b = bound;
    const HostRuntime* r = b.runtime;
    if (!XBN_OP(r, store_int) || i < 1) return;
    int type;
    if (i > array_length(b, n, type)) return;  // also for a parameter that is not an array
    r->store_int(r->self, value, n, i);
}
void host_return_logical(int flag) {
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, return_logical)) r->return_logical(r->self, flag != 0);
}
void host_return_int(int16_t v) {
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, return_number)) r->return_number(r->self, v);
}
void host_return_long(int32_t v) {
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, return_number)) r->return_number(r->self, v);
}
void host_return_string(const char* text) {
    if (!text) text = "";
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, return_bytes)) r->return_bytes(r->self, text, std::strlen(text));
}
void host_return_bytes(const void* bytes, size_t length) {
    if (!bytes) bytes = "", length = 0;
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, return_bytes)) r->return_bytes(r->self, bytes, length);
}
void host_return_nil(void) {
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, return_nil)) r->return_nil(r->self);
}

void* host_alloc(size_t size) {
    if (size == 0) size = 1;
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, alloc)) return r->alloc(r->self, size);
    return default_alloc(size);
}
void host_free(void* block) {
    if (!block) return;
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, free))
        r->free(r->self, block);
    else
        std::free(block);
}

void host_screen_save(int top, int left, int bottom, int right, void* buffer) {
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, screen_save)) r->screen_save(r->self, top, left, bottom, right, buffer);
}
void host_screen_restore(int top, int left, int bottom, int right, const void* buffer) {
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, screen_restore)) r->screen_restore(r->self, top, left, bottom, right, buffer);
}
void host_screen_size(int* rows, int* cols) {
    const HostRuntime* r = bound.runtime;
    int height = 0, width = 0;
    if (XBN_OP(r, screen_size)) r->screen_size(r->self, &height, &width);
    const auto within = [](int n) {
        return n < 0 ? 0 : n > HOST_SCREEN_MOST ? HOST_SCREEN_MOST : n;
    };
    if (rows) *rows = within(height);
    if (cols) *cols = within(width);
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
    const HostRuntime* r = bound.runtime;
    if (XBN_OP(r, standard_colour)) {
        r->standard_colour(r->self, pair);
        return;
    }
    host_colour_from_attribute(0x07, pair);
}

#undef XBN_HOST_CALL

}  // extern "C"
