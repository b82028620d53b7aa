// The token scanner: one process-wide cursor, shared by every user of scan_token.
#pragma once

namespace xbn {

// The next byte scan_token examines; null when the process starts.
extern char* scan_cursor;

// Begins a scan of text (or goes on with the current one when text is null) and returns the
// next token, closed by a NUL written over the delimiter behind it; null when none is left.
char* scan_token(char* text, const char* delimiters);

}  // namespace xbn
