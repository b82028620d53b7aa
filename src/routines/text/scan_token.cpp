// The token scanner under PARSESTR and the colour specification parser.
#include "text/scan_token.h"

#include <cstring>

namespace xbn {

thread_local constinit char* scan_cursor = nullptr;

char* scan_token(char* text, const char* delimiters) {
    if (text) scan_cursor = text;
    if (!scan_cursor) return nullptr;  // no scan was ever begun
    const char* set = delimiters ? delimiters : "";
    // strspn and strcspn stop at the NUL, which is never a delimiter; a set of one byte (the
    // colour parser's slash) is looked for in place, without their set-up.
    const char only = set[0] && !set[1] ? set[0] : '\0';
    char* token = scan_cursor;
    if (only)
        while (*token == only) ++token;
    else
        token += std::strspn(token, set);
    if (!*token) {
        scan_cursor = token;
        return nullptr;
    }
    char* end = token;
    if (only)
        while (*end && *end != only) ++end;
    else
        end += std::strcspn(end, set);
    if (*end) *end++ = '\0';  // the only byte a call writes
    scan_cursor = end;
    return token;
}

}  // namespace xbn
