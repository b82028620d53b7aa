// Substring search for COUNTSTR, and the in-place editing operations on NUL-closed texts.
#include "text/string_ops.h"

#include <algorithm>
#include <cstring>

namespace xbn {

namespace {

// The maximal suffix of x[0, m) under the byte order (or its reverse) and its period.
// Returns the position before the suffix starts.
ptrdiff_t maximal_suffix(const unsigned char* x, ptrdiff_t m, bool reverse, ptrdiff_t& period) {
    ptrdiff_t ms = -1, j = 0, k = 1;
    period = 1;
    while (j + k < m) {
        const unsigned char a = x[j + k], b = x[ms + k];
        if (reverse ? a > b : a < b) {
            j += k;
            k = 1;
            period = j - ms;
        } else if (a == b) {
            if (k != period) {
                ++k;
            } else {
                j += period;
                k = 1;
            }
        } else {
            ms = j;
            j = ms + 1;
            k = period = 1;
        }
    }
    return ms;
}

}  // namespace

SubstringSearch::SubstringSearch(const unsigned char* needle, size_t length)
    : needle_(needle), m_(ptrdiff_t(length)), ell_(-1), period_(1), periodic_(true) {
    if (m_ == 0) return;
    ptrdiff_t p = 1, q = 1;
    const ptrdiff_t i = maximal_suffix(needle_, m_, false, p);
    const ptrdiff_t j = maximal_suffix(needle_, m_, true, q);
    if (i > j) {
        ell_ = i;
        period_ = p;
    } else {
        ell_ = j;
        period_ = q;
    }
    periodic_ = std::memcmp(needle_, needle_ + period_, size_t(ell_ + 1)) == 0;
    if (!periodic_) period_ = std::max(ell_ + 1, m_ - ell_ - 1) + 1;
}

ptrdiff_t SubstringSearch::find(const unsigned char* y, size_t length) const {
    const ptrdiff_t n = ptrdiff_t(length), m = m_;
    if (m == 0 || m > n) return -1;
    const unsigned char* x = needle_;
    const ptrdiff_t first = ell_ + 1;  // where each attempt starts comparing
    const unsigned char key = x[first];
    ptrdiff_t j = 0, memory = -1;
    while (j <= n - m) {
        ptrdiff_t i = std::max(ell_, memory) + 1;
        if (i == first && y[i + j] != key) {
            // Nothing can match until the key byte comes under its place in the needle.
            const void* hit = std::memchr(y + j + first + 1, key, size_t(n - m - j));
            if (!hit) return -1;
            j = static_cast<const unsigned char*>(hit) - y - first;
            memory = -1;
        }
        while (i < m && x[i] == y[i + j]) ++i;
        if (i < m) {
            j += i - ell_;
            memory = -1;
            continue;
        }
        i = ell_;
        const ptrdiff_t floor = periodic_ ? memory : -1;
        while (i > floor && x[i] == y[i + j]) --i;
        if (i <= floor) return j;
        j += period_;
        if (periodic_) memory = m - period_ - 1;
    }
    return -1;
}

ptrdiff_t find_substring(const char* needle, const char* text) {
    if (!needle || !text) return -1;
    const auto* x = reinterpret_cast<const unsigned char*>(needle);
    const auto* y = reinterpret_cast<const unsigned char*>(text);
    return SubstringSearch(x, std::strlen(needle)).find(y, std::strlen(text));
}

int compare_prefix(const char* a, const char* b, ptrdiff_t n) {
    if (n <= 0) return 0;
    // b holds no NUL among its first m bytes, so strncmp meets a difference at or before
    // the NUL of a and never reads a past its end.
    const size_t m = strnlen(b, size_t(n));
    return m == 0 ? 0 : std::strncmp(a, b, m);
}

char* pad_right(char* buffer, int width) {
    const size_t length = std::strlen(buffer);
    if (width > 0 && length < size_t(width)) {
        std::memset(buffer + length, ' ', size_t(width) - length);
        buffer[width] = '\0';
    }
    return buffer;
}

char* trim_right(char* buffer) {
    size_t length = std::strlen(buffer);
    while (length > 0 && buffer[length - 1] == ' ') --length;
    buffer[length] = '\0';
    return buffer;
}

char* prepend_char(char* buffer, char byte) {
    std::memmove(buffer + 1, buffer, std::strlen(buffer) + 1);
    buffer[0] = byte;
    return buffer;
}

char* prepend_string(char* buffer, const char* source) {
    const size_t k = std::strlen(source);
    if (k == 0) return buffer;
    std::memmove(buffer + k, buffer, std::strlen(buffer) + 1);
    std::memcpy(buffer, source, k);
    return buffer;
}

char* drop_prefix(char* buffer, int count) {
    if (count <= 0) return buffer;
    const size_t length = std::strlen(buffer);
    if (size_t(count) >= length) {
        buffer[0] = '\0';
    } else {
        std::memmove(buffer, buffer + count, length - size_t(count) + 1);
    }
    return buffer;
}

}  // namespace xbn
