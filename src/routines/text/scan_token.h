// The token scanner: the one rule of what a token is, the step that scans one, and scan_token
// with its cursor, shared by every user on a thread (in a single-threaded host, the one
// cursor of the process). PARSESTR, the token walk and the colour parser all scan by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace xbn {

// A token: a run of bytes before the text's NUL, none of them a delimiter, with a delimiter
// or the text's start in front of it. The NUL is never a delimiter.

// Bit i of the result: byte i starts a token, where bit i of delimiters says byte i is one and
// before is the bit of the byte in front of byte 0 (kTextStart for the text's first byte).
inline constexpr uint32_t kTextStart = 1;  // the text's start stands as a delimiter would
constexpr uint32_t token_starts(uint32_t delimiters, uint32_t before) {
    return ~delimiters & (delimiters << 1 | before);
}

// Delimiter sets the scan reads: one byte, tested in place; any bytes of a NUL-closed set, by
// the C library's spans (which stop at the NUL).
struct OneDelimiter {
    char byte;  // not NUL
};
struct DelimiterBytes {
    const char* set;
};

namespace token_scan {

inline size_t delimiters_at(const char* p, OneDelimiter d) {
    size_t n = 0;
    while (p[n] == d.byte) ++n;
    return n;
}
inline size_t delimiters_at(const char* p, DelimiterBytes d) {
    return std::strspn(p, d.set);
}
// The length of the token at p (p[0] is its first byte), each byte handed to read on the way.
template <class Read>
size_t token_length(const char* p, OneDelimiter d, Read& read) {
    size_t n = 0;
    do read(p[n++]);
    while (p[n] && p[n] != d.byte);
    return n;
}
struct NoRead {
    void operator()(char) const {}
};
inline size_t token_length(const char* p, DelimiterBytes d, NoRead&) {
    return std::strcspn(p, d.set);
}

}  // namespace token_scan

// One scan from at: the delimiters skipped, the token's bytes handed to read, a NUL written over
// the delimiter behind it (the only byte a scan writes), at moved past that delimiter. Returns
// the token, or null when none is left (at then rests on the NUL).
template <class Delimiters, class Read = token_scan::NoRead>
char* next_token(char*& at, Delimiters delimiters, Read&& read = {}) {
    char* token = at + token_scan::delimiters_at(at, delimiters);
    if (!*token) {
        at = token;
        return nullptr;
    }
    char* end = token + token_scan::token_length(token, delimiters, read);
    if (*end) *end++ = '\0';
    at = end;
    return token;
}

// The next byte scan_token examines; null when the thread starts.
extern thread_local constinit char* scan_cursor;

// Begins a scan of text (or goes on with the current one when text is null) and returns the
// next token, closed by a NUL written over the delimiter behind it; null when none is left.
char* scan_token(char* text, const char* delimiters);

}  // namespace xbn
