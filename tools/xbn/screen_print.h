// The reference host's text screen as lines of a terminal: the characters of a row, and its
// attributes as ANSI colour sequences.
#pragma once

#include <xbnative/reference_host.h>

#include <cstdint>
#include <string>

namespace xbn::shell {

// The SGR sequence that shows a TextAttribute: the 16 colours, intensity as the bright colours,
// blink as blink.
std::string attribute_sgr(uint8_t attribute);

// How a cell's character byte is shown: printable ASCII as itself, NUL as a blank, every other
// byte as '.', so that no byte of the screen reaches the terminal as a control.
char shown_character(uint8_t character);

// One row of the screen, without a line end, trailing blanks trimmed. With colour, each change
// of attribute starts a new SGR sequence and the row ends with a reset; a trailing blank is
// kept while its background is not black, since it shows.
std::string screen_row_text(const Screen& screen, int row, bool colour);

}  // namespace xbn::shell
