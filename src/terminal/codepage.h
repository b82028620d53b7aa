// The screen's code pages: each byte of a ScreenCell's character as the Unicode character
// a modern terminal shows for it, and back.
#pragma once

#include <cstdint>
#include <string>

namespace xbn {

// The code pages a screen can use; 437 is the default.
bool codepage_supported(int codepage);

// The Unicode character shown for a byte (the control range as its graphic symbols).
char32_t codepage_to_unicode(int codepage, uint8_t byte);

// The byte for a Unicode character, or -1 when the code page has none.
int codepage_from_unicode(int codepage, char32_t c);

// Appends c to out as UTF-8.
void append_utf8(std::string& out, char32_t c);

}  // namespace xbn
