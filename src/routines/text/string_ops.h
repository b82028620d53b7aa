// Substring search and the in-place editing operations on NUL-closed texts.
#pragma once

#include <cstddef>

namespace xbn {

// Offset of the leftmost occurrence of needle in text, both read up to their NUL; -1 when
// there is none or the needle is empty.
ptrdiff_t find_substring(const char* needle, const char* text);

// 0 when the first min(n, length of b) bytes of a and b are equal.
int compare_prefix(const char* a, const char* b, ptrdiff_t n);

// A byte-exact search of one needle over counted byte ranges, linear in the worst case
// (the two-way string matching of Crochemore and Perrin). Set up once, search many times.
class SubstringSearch {
  public:
    SubstringSearch(const unsigned char* needle, size_t length);
    // Offset of the leftmost occurrence in text[0, length), or -1.
    ptrdiff_t find(const unsigned char* text, size_t length) const;

  private:
    const unsigned char* needle_;
    ptrdiff_t m_;
    ptrdiff_t ell_;  // the critical position, less one
    ptrdiff_t period_;
    bool periodic_;
};

char* pad_right(char* buffer, int width);
char* trim_right(char* buffer);
char* prepend_char(char* buffer, char byte);
char* prepend_string(char* buffer, const char* source);
char* drop_prefix(char* buffer, int count);

}  // namespace xbn
