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

// The character of a terminal's line-drawing set (DEC special graphics, chosen with Esc ( 0)
// that draws c, or 0 when the set has none. The code pages' single, double and mixed box lines
// are all its single lines; the three shades are its checkerboard.
char line_drawing_char(char32_t c);

// True for the box lines and shades, which a terminal that is not UTF-8 draws from its
// line-drawing set whatever its own character set holds.
bool is_line_drawing(char32_t c);

// Appends c to out as UTF-8.
void append_utf8(std::string& out, char32_t c);

}  // namespace xbn
