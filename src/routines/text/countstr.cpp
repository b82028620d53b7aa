// COUNTSTR: how often a substring occurs in a text, occurrences not overlapping.
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include "host_binding.h"
#include "text/text_kernels.h"

namespace {

// The routine over its reads: in place within a call that read its parameters in one go, else
// through the host_* operations.
template <class Params>
void countstr(const Params& p) {
    if (p.count() != 2 || !(p.type(1) & HOST_CHARACTER) || !(p.type(2) & HOST_CHARACTER)) {
        p.return_logical(0);
        return;
    }
    const char* sub = p.string(1);
    const size_t advance = p.string_size(1);  // the full length, NULs included
    const char* text = p.string(2);
    const size_t matched = xbn::length_to_nul(sub, advance);  // only the bytes before a NUL match
    if (matched == 0) {  // empty, or NUL first: nothing to look for
        p.return_int(0);
        return;
    }
    const size_t count =
        xbn::count_occurrences(reinterpret_cast<const unsigned char*>(text), p.string_size(2),
                               reinterpret_cast<const unsigned char*>(sub), matched, advance);
    if (count <= 32767)
        p.return_int(int16_t(count));
    else
        p.return_long(count > INT32_MAX ? INT32_MAX : int32_t(count));
}

}  // namespace

extern "C" void COUNTSTR(void) {
    if (const xbn::host::Binding* b = xbn::host::all_read())
        countstr(xbn::host::KeptParams{*b});
    else
        countstr(xbn::host::HostParams{});
}
