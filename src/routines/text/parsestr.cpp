// PARSESTR: the n-th token of a text split at a set of delimiter bytes.
#include <xbnative/host.h>
#include <xbnative/routines.h>

#include <cstring>

#include "text/scan_token.h"
#include "text/text_kernels.h"

extern "C" void PARSESTR(void) {
    if (host_param_count() != 3 || !(host_param_type(1) & HOST_NUMERIC) ||
        !(host_param_type(2) & HOST_CHARACTER) || !(host_param_type(3) & HOST_CHARACTER)) {
        host_return_logical(0);
        return;
    }
    const int n = host_param_int(1);
    const char* set = host_param_string(2);
    const char* text = host_param_string(3);
    const size_t size = host_param_string_size(3);
    if (set[0] == '\0' || n < 1) {
        host_return_logical(0);
        return;
    }
    // The scan writes NULs, so it runs over a copy of the text up to its first NUL (the one
    // behind the last byte when it holds none), sized by that NUL, not by the size claimed.
    const void* nul = std::memchr(text, '\0', size);
    const size_t length = nul ? size_t(static_cast<const char*>(nul) - text) : size;
    auto* copy = static_cast<char*>(host_alloc(length + 1));
    xbn::copy_bytes(reinterpret_cast<unsigned char*>(copy),
                    reinterpret_cast<const unsigned char*>(text), length);
    copy[length] = '\0';
    // The n-th token's start in one pass; the scan from there closes it and leaves the cursor
    // where n scans from the copy's start would have.
    const size_t start =
        xbn::nth_token_start(reinterpret_cast<const unsigned char*>(copy), length,
                             reinterpret_cast<const unsigned char*>(set), size_t(n));
    char* token = xbn::scan_token(copy + start, set);
    host_return_string(token ? token : "");
    host_free(copy);
}
