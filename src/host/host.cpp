// The host_* operations: each forwards to the runtime bound on the calling thread, with the
// library's own number conversions, its type gate and the defaults of the optional operations.
#include <xbnative/host.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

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

// Parameters kept per call: every routine reads fewer.
constexpr int kKept = 8;

// What the host_* operations of a thread reach: the runtime bound, and within a host_call the
// parameters read so far in that call, each read from the runtime once.
struct Binding {
    const HostRuntime* runtime = nullptr;
    // Bit 0: within a host_call, which keeps what it reads; bit n: params[n] holds parameter n.
    unsigned kept = 0;
    int count = -1;  // the parameter count, once read within a host_call
    // params[0] holds a parameter read afresh, for the one operation that asked for it.
    HostParam params[kKept + 1] = {};
};
constexpr unsigned kPerCall = 1;

#if defined(__ELF__)
// The static archive ends up in a program, or a library loaded with it: its TLS is the
// program's own, reached without a call.
[[gnu::tls_model("initial-exec")]]
#endif
thread_local Binding bound;

// An operation of the runtime r, or null: null too when r's table ends before it.
#define XBN_OP(r, op) \
    ((r && offsetof(HostRuntime, op) + sizeof(r->op) <= r->size) ? r->op : nullptr)

// A call of an operation of the runtime r, or the neutral value.
#define XBN_HOST_CALL(r, op, neutral, ...) (XBN_OP(r, op) ? r->op(r->self, __VA_ARGS__) : (neutral))

// What a read takes of a parameter besides its type.
enum class Part { type, string, size, number, logical, length };

// The type a part belongs to.
int part_type(Part part) {
    switch (part) {
        case Part::string:
        case Part::size:
            return HOST_CHARACTER;
        case Part::number:
            return HOST_NUMERIC;
        case Part::logical:
            return HOST_LOGICAL;
        case Part::length:
            return HOST_ARRAY;
        case Part::type:
            break;
    }
    return 0;
}

// Through the operations of a runtime without param_read: the part of parameter n.
void read_part(const HostRuntime* r, int n, Part part, HostParam& p) {
    switch (part) {
        case Part::string:
            p.string = XBN_HOST_CALL(r, param_string, nullptr, n);
            break;
        case Part::size:
            p.size = XBN_HOST_CALL(r, param_string_size, size_t(0), n);
            break;
        case Part::number:
            p.number = XBN_HOST_CALL(r, param_number, 0.0, n);
            break;
        case Part::logical:
            p.logical = XBN_HOST_CALL(r, param_logical, 0, n);
            break;
        case Part::length:
            p.array_length = XBN_HOST_CALL(r, param_array_length, 0, n);
            break;
        case Part::type:
            break;
    }
}

// Within a host_call, through param_read: the count and the kept parameters in one read. Those
// past the count are not kept: they read as NIL without asking the runtime.
void read_kept(Binding& b, HostParamRead read) {
    const HostRuntime* r = b.runtime;
    const int count = read(r->self, 1, kKept, &b.params[1]);
    b.count = count < 0 ? 0 : count;
    b.kept = kPerCall | ((2u << (b.count < kKept ? b.count : kKept)) - 2);
}

// Parameter n read from the runtime, out of line so that the reads of a kept one stay small.
// Within a host_call it is kept: with param_read all the kept ones come in one read; without,
// its type and then the reads of that type. Else it is read afresh into params[0], as far as a
// read of part needs it: through param_read, or its type and then the part when the type is
// the part's own. Only what is of the parameter's type is ever asked for: the type gate.
[[gnu::noinline]] const HostParam* read_param(Binding& b, int n, Part part) {
    const HostRuntime* r = b.runtime;
    const HostParamRead read = XBN_OP(r, param_read);
    HostParam& p = b.params[0];
    p.type = 0;
    if (n < 1) return &p;
    if ((b.kept & kPerCall) && read) {
        if (b.count < 0) read_kept(b, read);
        if (n > b.count) return &p;  // past the count: NIL
        if (n <= kKept) return &b.params[n];
    } else if ((b.kept & kPerCall) && n <= kKept) {
        HostParam& q = b.params[n];  // the first read of n in the call
        q.type = XBN_HOST_CALL(r, param_type, 0, n);
        if (q.type & HOST_CHARACTER)
            read_part(r, n, Part::string, q), read_part(r, n, Part::size, q);
        if (q.type & HOST_NUMERIC) read_part(r, n, Part::number, q);
        if (q.type & HOST_LOGICAL) read_part(r, n, Part::logical, q);
        if (q.type & HOST_ARRAY) read_part(r, n, Part::length, q);
        b.kept |= 1u << n;
        return &q;
    }
    if (read) {
        if (read(r->self, n, 1, &p) < n) p.type = 0;
        return &p;
    }
    p.type = XBN_HOST_CALL(r, param_type, 0, n);
    if (p.type & part_type(part)) read_part(r, n, part, p);
    return &p;
}

// Parameter n as far as a read of part needs it.
inline const HostParam* param(int n, Part part) {
    Binding& b = bound;
    if (unsigned(n - 1) < unsigned(kKept) && (b.kept >> n & 1)) return &b.params[n];
    return read_param(b, n, part);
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
    b.runtime = runtime, b.kept = 0, b.count = -1;
    return before;
}

const HostRuntime* host_bound(void) {
    return bound.runtime;
}

void host_call(const HostRuntime* runtime, HostRoutine routine) {
    Binding& b = bound;
    const HostRuntime* const before = b.runtime;
    const unsigned before_kept = b.kept & kPerCall;
    b.runtime = runtime, b.kept = kPerCall, b.count = -1;
    // The one read of the call's parameters, before the routine asks: every routine reads some.
    if (const HostParamRead read = XBN_OP(runtime, param_read)) read_kept(b, read);
    if (routine) routine();
    // A call inside another leaves the outer one nothing kept: it reads afresh.
    b.runtime = before, b.kept = before_kept, b.count = -1;
}

int host_param_count(void) {
    Binding& b = bound;
    return b.count >= 0 ? b.count : read_count(b);
}
int host_param_type(int n) {
    return param(n, Part::type)->type;
}
const char* host_param_string(int n) {
    const HostParam* p = param(n, Part::string);
    return p->type & HOST_CHARACTER ? p->string : nullptr;
}
size_t host_param_string_size(int n) {
    const HostParam* p = param(n, Part::size);
    return p->type & HOST_CHARACTER ? p->size : 0;
}
double host_param_number(int n) {
    const HostParam* p = param(n, Part::number);
    return p->type & HOST_NUMERIC ? p->number : 0.0;
}
int16_t host_param_int(int n) {
    return host_to_int16(host_param_number(n));
}
int32_t host_param_long(int n) {
    return host_to_int32(host_param_number(n));
}
int host_param_logical(int n) {
    const HostParam* p = param(n, Part::logical);
    return p->type & HOST_LOGICAL ? p->logical : 0;
}
int host_param_array_length(int n) {
    const HostParam* p = param(n, Part::length);
    return p->type & HOST_ARRAY ? p->array_length : p->type & ~HOST_BYREF;
}

void host_store_int(int value, int n, int i) {
    const HostRuntime* r = bound.runtime;
    if (!XBN_OP(r, store_int) || i < 1) return;
    const HostParam* p = param(n, Part::length);
    if (!(p->type & HOST_ARRAY) || i > p->array_length) return;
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
#undef XBN_OP

}  // extern "C"
