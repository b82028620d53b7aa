// The frame of the thread's call as the host_* operations keep it, for the library's own
// routines: a read of a parameter the frame holds is made in line, with no call; every other
// read goes through the host_* operations, as for a routine of anyone's.
#pragma once

#include <xbnative/host.h>

#include <cstddef>

namespace xbn::host {

// Parameters a frame holds: every routine reads fewer.
constexpr int kHeld = 8;

// The parameters of the thread's call, as the host_* operations read them.
struct Frame {
    const HostRuntime* runtime = nullptr;
    // Bound by host_bind to a runtime without param_read: each read asks its parts afresh.
    bool parts = true;
    // The call's parameter count; -1 outside a host_call: asked at each read. Parameters 1 to
    // count, and at most kHeld, are in params[0] onwards.
    int count = -1;
    const void* call_mark = nullptr;   // the stack frame of the host_call in progress, or null
    HostParam params[kHeld + 1] = {};  // params[kHeld]: the one read afresh, for its read
};

#if defined(__ELF__)
// The static archive ends up in a program, or a library loaded with it: its TLS is the
// program's own, reached without a call.
#define XBN_TLS_MODEL [[gnu::tls_model("initial-exec")]]
#else
#define XBN_TLS_MODEL
#endif
XBN_TLS_MODEL extern thread_local constinit Frame frame;

// An operation of the runtime r, or null: null too when r's table ends before it.
#define XBN_OP(r, op) \
    ((r && offsetof(HostRuntime, op) + sizeof(r->op) <= r->size) ? r->op : nullptr)

// Parameter n where the frame holds it, else null. In terms of the count, so that a routine
// that has checked the count has each of its reads in line with no test of its own.
inline const HostParam* held(const Frame& f, int n) {
    return unsigned(n - 1) < unsigned(kHeld) && n <= f.count ? &f.params[n - 1] : nullptr;
}

// A character parameter's bytes and size: a null string, whatever size it claims, reads as "".
inline const char* bytes_of(const HostParam* p) {
    return !(p->type & HOST_CHARACTER) ? nullptr : p->string ? p->string : "";
}
inline size_t size_of(const HostParam* p) {
    return (p->type & HOST_CHARACTER) && p->string ? p->size : 0;
}

// A character parameter's bytes and their size, NULs included: null and 0 for any other.
struct Bytes {
    const char* data;
    size_t size;
};

// host_param_string and host_param_string_size of a parameter the frame does not hold, in one
// read.
Bytes bytes_afresh(int n);

// The reads of the host_* operations of the same names, in line where the frame holds the
// parameter.
inline int param_count() {
    const Frame& f = frame;
    return f.count >= 0 ? f.count : host_param_count();
}
inline int param_type(int n) {
    if (const HostParam* p = held(frame, n)) return p->type;
    return host_param_type(n);
}
// host_param_string and host_param_string_size together.
inline Bytes param_bytes(int n) {
    if (const HostParam* p = held(frame, n)) return {bytes_of(p), size_of(p)};
    return bytes_afresh(n);
}
// The same for a parameter the routine has found character.
inline Bytes character_bytes(int n) {
    if (const HostParam* p = held(frame, n)) {
        const char* string = p->string;
        return string ? Bytes{string, p->size} : Bytes{"", 0};
    }
    return bytes_afresh(n);
}

// The returns of the host_* operations of the same names, in line.
inline void return_number(double v) {
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, return_number)) r->return_number(r->self, v);
}
inline void return_int(int16_t v) {
    return_number(v);
}
inline void return_long(int32_t v) {
    return_number(v);
}
inline void return_logical(int flag) {
    const HostRuntime* r = frame.runtime;
    if (XBN_OP(r, return_logical)) r->return_logical(r->self, flag != 0);
}

}  // namespace xbn::host
