// The thread's binding as the host_* operations keep it, for the library's own routines: within
// a host_call whose runtime gave the call's parameters in one read before the routine, a routine
// reads them where they lie, with no call per read. Everything else goes through the host_*
// operations, as for a routine of anyone's.
#pragma once

#include <xbnative/host.h>

#include <cstddef>

namespace xbn::host {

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
// With kPerCall: the count and every parameter up to kKept within it came in the one read of
// the call (param_read), so a read needs no look at its own bit.
constexpr unsigned kAllRead = 1u << 30;
// In kept, with no bit else: bound by host_bind, to a runtime without param_read.
constexpr unsigned kAfresh = 1u << 31;

#if defined(__ELF__)
// The static archive ends up in a program, or a library loaded with it: its TLS is the
// program's own, reached without a call.
#define XBN_TLS_MODEL [[gnu::tls_model("initial-exec")]]
#else
#define XBN_TLS_MODEL
#endif
XBN_TLS_MODEL extern thread_local constinit Binding bound;

// An operation of the runtime r, or null: null too when r's table ends before it.
#define XBN_OP(r, op) \
    ((r && offsetof(HostRuntime, op) + sizeof(r->op) <= r->size) ? r->op : nullptr)

// The call in progress, when its parameters came in one read before the routine; else null.
inline const Binding* all_read() {
    const Binding& b = bound;
    return b.kept & kAllRead ? &b : nullptr;
}

// A routine's reads and return within a call that all_read gives, each in line. N is a position
// from 1 to kKept; the type gate is that of the host_* operations.
struct KeptParams {
    const Binding& b;
    int count() const { return b.count; }
    int type(int n) const { return n <= b.count ? b.params[n].type : 0; }
    const char* string(int n) const {
        return type(n) & HOST_CHARACTER ? b.params[n].string : nullptr;
    }
    size_t string_size(int n) const { return type(n) & HOST_CHARACTER ? b.params[n].size : 0; }
    void return_number(double v) const {
        const HostRuntime* r = b.runtime;
        if (XBN_OP(r, return_number)) r->return_number(r->self, v);
    }
    void return_int(int16_t v) const { return_number(v); }
    void return_long(int32_t v) const { return_number(v); }
    void return_logical(int flag) const {
        const HostRuntime* r = b.runtime;
        if (XBN_OP(r, return_logical)) r->return_logical(r->self, flag != 0);
    }
};

// The same reads and return through the host_* operations: for any other call.
struct HostParams {
    int count() const { return host_param_count(); }
    int type(int n) const { return host_param_type(n); }
    const char* string(int n) const { return host_param_string(n); }
    size_t string_size(int n) const { return host_param_string_size(n); }
    void return_int(int16_t v) const { host_return_int(v); }
    void return_long(int32_t v) const { host_return_long(v); }
    void return_logical(int flag) const { host_return_logical(flag); }
};

}  // namespace xbn::host
