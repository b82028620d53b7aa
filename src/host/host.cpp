// The host_* operations: each forwards to the runtime bound on the calling thread, with the
// library's own number conversions, its type gate and the defaults of the optional operations.
// Every call reads its parameters through one frame: within a host_call the parameters read for
// the call, by one param_read where the runtime has it, else a part at a time; outside one
// (host_bind) the frame holds none, and each read asks the runtime afresh.
#include <xbnative/host.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Parameters a frame holds: every routine reads fewer.
constexpr int kHeld = 8;

// The parameters of the thread's call, as the host_* operations read them.
struct Frame {
    const HostRuntime* runtime = nullptr;
    int held = 0;    // parameters 1 to held are in params[0] to params[held - 1]
    int count = -1;  // the call's parameter count; -1 outside a host_call: asked at each read
    const void* call_mark = nullptr;   // the stack frame of the host_call in progress, or null
    HostParam params[kHeld + 1] = {};  // params[kHeld]: the one read afresh, for its read
};

#if defined(__ELF__)
// The static archive ends up in a program, or a library loaded with it: its TLS is the
// program's own, reached without a call.
[[gnu::tls_model("initial-exec")]]
#endif
thread_local constinit Frame frame;

// An operation of the runtime r, or null: null too when r's table ends before it.
#define XBN_OP(r, op) \
    ((r && offsetof(HostRuntime, op) + sizeof(r->op) <= r->size) ? r->op : nullptr)

// A call of an operation of the runtime r, or the neutral value.
#define XBN_HOST_CALL(r, op, neutral, ...) \
    (XBN_OP(r, op) ? r->op(r->self __VA_OPT__(, ) __VA_ARGS__) : (neutral))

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

// Parameter n of the runtime r into p a part at a time, every member of its type: its type,
// then the reads of that type alone (the type gate). A null string reads as "".
void read_parts(const HostRuntime* r, int n, HostParam& p) {
    p.type = XBN_HOST_CALL(r, param_type, 0, n);
    if (p.type & HOST_CHARACTER) {
        p.string = XBN_HOST_CALL(r, param_string, nullptr, n);
        p.size = p.string ? XBN_HOST_CALL(r, param_string_size, size_t(0), n) : 0;
        if (!p.string) p.string = "";
    }
    if (p.type & HOST_NUMERIC) p.number = XBN_HOST_CALL(r, param_number, 0.0, n);
    if (p.type & HOST_LOGICAL) p.logical = XBN_HOST_CALL(r, param_logical, 0, n);
    if (p.type & HOST_ARRAY) p.array_length = XBN_HOST_CALL(r, param_array_length, 0, n);
}

// Parameter n where the frame holds it, else null.
inline const HostParam* held(const Frame& f, int n) {
    return unsigned(n - 1) < unsigned(f.held) ? &f.params[n - 1] : nullptr;
}

// Past the count of the host_call in progress: NIL without asking the runtime.
inline bool past_count(const Frame& f, int n) {
    return f.count >= 0 && n > f.count;
}

// Parameter n read afresh through param_read into the frame's last slot: NIL when the call
// has no such parameter.
const HostParam* read_one(Frame& f, HostParamRead read, int n) {
    HostParam& p = f.params[kHeld];
    p.type = 0;
    if (n >= 1 && !past_count(f, n) && read(f.runtime->self, n, 1, &p) < n) p.type = 0;
    return &p;
}

// A character parameter's bytes and size: a null string, whatever size it claims, reads as "".
inline const char* bytes_of(const HostParam* p) {
    return !(p->type & HOST_CHARACTER) ? nullptr : p->string ? p->string : "";
}
inline size_t size_of(const HostParam* p) {
    return (p->type & HOST_CHARACTER) && p->string ? p->size : 0;
}

// Parameter n read afresh through param_read, out of the way of the reads a part at a time.
[[gnu::noinline]] const HostParam* read_whole(Frame& f, int n) {
    return read_one(f, XBN_OP(f.runtime, param_read), n);
}

// Each read of a parameter the frame does not hold: through param_read, or from a runtime
// without it a part at a time, its type first (the type gate) and only then the value.
[[gnu::always_inline]] inline int type_afresh(Frame& f, int n) {
    const HostRuntime* r = f.runtime;
    if (XBN_OP(r, param_read)) return read_whole(f, n)->type;
    if (past_count(f, n)) return 0;
    return XBN_HOST_CALL(r, param_type, 0, n);
}
// Whether parameter n of a runtime without param_read has the type bits.
inline bool is_type(const Frame& f, const HostRuntime* r, int n, int bits) {
    return !past_count(f, n) && (XBN_HOST_CALL(r, param_type, 0, n) & bits);
}
[[gnu::always_inline]] inline const char* string_afresh(Frame& f, int n) {
    const HostRuntime* r = f.runtime;
    if (XBN_OP(r, param_read)) return bytes_of(read_whole(f, n));
    if (!is_type(f, r, n, HOST_CHARACTER)) return nullptr;
    const char* string = XBN_HOST_CALL(r, param_string, nullptr, n);
    return string ? string : "";
}
[[gnu::always_inline]] inline size_t size_afresh(Frame& f, int n) {
    const HostRuntime* r = f.runtime;
    if (XBN_OP(r, param_read)) return size_of(read_whole(f, n));
    // The size means nothing without the bytes: a null string's is 0.
    if (!is_type(f, r, n, HOST_CHARACTER)) return 0;
    const char* string = XBN_HOST_CALL(r, param_string, nullptr, n);
    return string ? XBN_HOST_CALL(r, param_string_size, size_t(0), n) : 0;
}
// The other reads, whose values need no second look.
#define XBN_AFRESH(name, T, bits, member, op)               \
    [[gnu::always_inline]] inline T name(Frame& f, int n) { \
        const HostRuntime* r = f.runtime;                   \
        if (XBN_OP(r, param_read)) {                        \
            const HostParam* p = read_whole(f, n);          \
            return p->type & (bits) ? p->member : T();      \
        }                                                   \
        if (!is_type(f, r, n, bits)) return T();            \
        return XBN_HOST_CALL(r, op, T(), n);                \
    }
XBN_AFRESH(number_afresh, double, HOST_NUMERIC, number, param_number)
XBN_AFRESH(logical_afresh, int, HOST_LOGICAL, logical, param_logical)
#undef XBN_AFRESH
// The element count of an array parameter, or -1 with its type bits in type.
[[gnu::always_inline]] inline int array_afresh(Frame& f, int n, int& type) {
    const HostRuntime* r = f.runtime;
    if (XBN_OP(r, param_read)) {
        const HostParam* p = read_whole(f, n);
        type = p->type;
        return p->type & HOST_ARRAY ? p->array_length : -1;
    }
    type = past_count(f, n) ? 0 : XBN_HOST_CALL(r, param_type, 0, n);
    return type & HOST_ARRAY ? XBN_HOST_CALL(r, param_array_length, 0, n) : -1;
}
// The same for any parameter, held or not.
inline int array_length(int n, int& type) {
    Frame& f = frame;
    if (const HostParam* p = held(f, n)) {
        type = p->type;
        return p->type & HOST_ARRAY ? p->array_length : -1;
    }
    return array_afresh(f, n, type);
}

// The count of the runtime's call, asked afresh.
[[gnu::noinline]] int count_afresh(const HostRuntime* r) {
    const HostParamRead read = XBN_OP(r, param_read);
    const int count = read ? read(r->self, 1, 0, nullptr) : XBN_HOST_CALL(r, param_count, 0);
    return count < 0 ? 0 : count;
}

// The frame of a call: its count and the parameters it holds, read from its runtime.
void fill(Frame& f) {
    const HostRuntime* r = f.runtime;
    int count;
    if (const HostParamRead read = XBN_OP(r, param_read)) {
        count = read(r->self, 1, kHeld, f.params);
        if (count < 0) count = 0;
    } else {
        count = XBN_HOST_CALL(r, param_count, 0);
        if (count < 0) count = 0;
        for (int n = 1; n <= count && n <= kHeld; ++n) read_parts(r, n, f.params[n - 1]);
    }
    f.count = count;
    f.held = count < kHeld ? count : kHeld;
}

// A host_call made while another runs on the thread (from its routine or from inside its
// runtime's param_read): the outer call's frame is kept aside and comes back after.
[[gnu::noinline]] void nested_call(Frame& f, const HostRuntime* runtime, HostRoutine routine) {
    const Frame outer = f;
    f.call_mark = nullptr;
    host_call(runtime, routine);
    f = outer;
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
    Frame& f = frame;
    const HostRuntime* before = f.runtime;
    f.runtime = runtime, f.held = 0, f.count = -1, f.call_mark = nullptr;
    return before;
}

const HostRuntime* host_bound(void) {
    return frame.runtime;
}

void host_call(const HostRuntime* runtime, HostRoutine routine) {
    Frame& f = frame;
    const void* const mark = __builtin_frame_address(0);
    // A call in progress further up this stack: this one is inside it. (A call the runtime
    // ended by a jump left its mark, but from a frame this one is not below.)
    if (f.call_mark && mark < f.call_mark) return nested_call(f, runtime, routine);
    const HostRuntime* const before = f.runtime;
    f.runtime = runtime, f.call_mark = mark;
    fill(f);
    if (routine) routine();
    f.runtime = before, f.held = 0, f.count = -1, f.call_mark = nullptr;
}

int host_param_count(void) {
    const Frame& f = frame;
    return f.count >= 0 ? f.count : count_afresh(f.runtime);
}
int host_param_type(int n) {
    Frame& f = frame;
    if (const HostParam* p = held(f, n)) return p->type;
    return type_afresh(f, n);
}
const char* host_param_string(int n) {
    Frame& f = frame;
    if (const HostParam* p = held(f, n)) return bytes_of(p);
    return string_afresh(f, n);
}
size_t host_param_string_size(int n) {
    Frame& f = frame;
    if (const HostParam* p = held(f, n)) return size_of(p);
    return size_afresh(f, n);
}
double host_param_number(int n) {
    Frame& f = frame;
    if (const HostParam* p = held(f, n)) return p->type & HOST_NUMERIC ? p->number : 0.0;
    return number_afresh(f, n);
}
int host_param_logical(int n) {
    Frame& f = frame;
    if (const HostParam* p = held(f, n)) return p->type & HOST_LOGICAL ? p->logical : 0;
    return logical_afresh(f, n);
}
int16_t host_param_int(int n) {
    return host_to_int16(host_param_number(n));
}
int32_t host_param_long(int n) {
    return host_to_int32(host_param_number(n));
}
int host_param_array_length(int n) {
    int type;
    const int length = array_length(n, type);
    return length >= 0 ? length : type & ~HOST_BYREF;
}

void host_store_int(int value, int n, int i) {
    const HostRuntime* r = frame.runtime;
    if (!XBN_OP(r, store_int) || i < 1) return;
    int type;
    if (i > array_length(n, type)) return;  // also for a parameter that is not an array
    r->store_int(r->self, value, n, i);
}
void host_return_logical(int flag) {
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, return_logical)) r->return_logical(r->self, flag != 0);
}
void host_return_int(int16_t v) {
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, return_number)) r->return_number(r->self, v);
}
void host_return_long(int32_t v) {
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, return_number)) r->return_number(r->self, v);
}
void host_return_string(const char* text) {
    if (!text) text = "";
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, return_bytes)) r->return_bytes(r->self, text, std::strlen(text));
}
void host_return_bytes(const void* bytes, size_t length) {
    if (!bytes) bytes = "", length = 0;
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, return_bytes)) r->return_bytes(r->self, bytes, length);
}
void host_return_nil(void) {
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, return_nil)) r->return_nil(r->self);
}

void* host_alloc(size_t size) {
    if (size == 0) size = 1;
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, alloc)) return r->alloc(r->self, size);
    return default_alloc(size);
}
void host_free(void* block) {
    if (!block) return;
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, free))
        r->free(r->self, block);
    else
        std::free(block);
}

void host_screen_save(int top, int left, int bottom, int right, void* buffer) {
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, screen_save)) r->screen_save(r->self, top, left, bottom, right, buffer);
}
void host_screen_restore(int top, int left, int bottom, int right, const void* buffer) {
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, screen_restore)) r->screen_restore(r->self, top, left, bottom, right, buffer);
}
void host_screen_size(int* rows, int* cols) {
    const HostRuntime* r = frame.runtime;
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
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, standard_colour)) {
        r->standard_colour(r->self, pair);
        return;
    }
    host_colour_from_attribute(0x07, pair);
}

#undef XBN_HOST_CALL
#undef XBN_OP

}  // extern "C"
