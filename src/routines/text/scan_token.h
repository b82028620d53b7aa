// The token scanner: one cursor, shared by every user of scan_token on a thread (in a
// single-threaded host, the one cursor of the process).
#pragma once

namespace xbn {

// The next byte scan_token examines; null when the thread starts.
extern thread_local constinit char* scan_cursor;

// Begins a scan of text (or goes on with the current one when text is null) and returns the
// next token, closed by a NUL written over the delimiter behind it; null when none is left.
char* scan_token(char* text, const char* delimiters);

}  // namespace xbn
