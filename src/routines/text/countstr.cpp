// COUNTSTR: how often a substring occurs in a text, occurrences not overlapping.
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include "text/text_kernels.h"

extern "C" void COUNTSTR(void) {
    if (host_param_count() != 2 || !(host_param_type(1) & HOST_CHARACTER) ||
        !(host_param_type(2) & HOST_CHARACTER)) {
        host_return_logical(0);
        return;
    }
    const char* sub = host_param_string(1);
    const size_t advance = host_param_string_size(1);  // the full length, NULs included
    const char* text = host_param_string(2);
    const size_t matched = xbn::length_to_nul(sub, advance);  // only the bytes before a NUL match
    if (matched == 0) {  // empty, or NUL first: nothing to look for
        host_return_int(0);
        return;
    }
    const size_t count = xbn::count_occurrences(
        reinterpret_cast<const unsigned char*>(text), host_param_string_size(2),
        reinterpret_cast<const unsigned char*>(sub), matched, advance);
    if (count <= 32767)
        host_return_int(int16_t(count));
    else
        host_return_long(count > INT32_MAX ? INT32_MAX : int32_t(count));
}
