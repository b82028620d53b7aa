// The token scanner under PARSESTR and the colour specification parser.
#include "text/scan_token.h"

namespace xbn {

thread_local constinit char* scan_cursor = nullptr;

char* scan_token(char* text, const char* delimiters) {
    if (text) scan_cursor = text;
    if (!scan_cursor) return nullptr;  // no scan was ever begun
    const char* set = delimiters ? delimiters : "";
    // A set of one byte (the colour parser's slash) is looked for in place, without the set-up
    // of the C library's spans.
    if (set[0] && !set[1]) return next_token(scan_cursor, OneDelimiter{set[0]});
    return next_token(scan_cursor, DelimiterBytes{set});
}

}  // namespace xbn
