// COUNTSTR: how often a substring occurs in a text, occurrences not overlapping.
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include "host_frame.h"
#include "text/text_kernels.h"

// The reads and returns of the host_* operations, in line where the call's frame holds them.
using namespace xbn::host;

extern "C" void COUNTSTR(void) {
    if (param_count() != 2 || !(param_type(1) & HOST_CHARACTER) ||
        !(param_type(2) & HOST_CHARACTER)) {
        return_logical(0);
        return;
    }
    // The bytes of each and their full lengths, NULs included.
    const Bytes sub = character_bytes(1), text = character_bytes(2);
    const size_t advance = sub.size;
    // Only the bytes before a NUL match.
    const size_t matched = xbn::length_to_nul(sub.data, advance);
    if (matched == 0) {  // empty, or NUL first: nothing to look for
        return_int(0);
        return;
    }
    const size_t count =
        xbn::count_occurrences(reinterpret_cast<const unsigned char*>(text.data), text.size,
                               reinterpret_cast<const unsigned char*>(sub.data), matched, advance);
    if (count <= 32767)
        return_int(int16_t(count));
    else
        return_long(count > INT32_MAX ? INT32_MAX : int32_t(count));
}
