// The reference host's text screen as lines of text: the characters of a row as the code
// page shows them, and its attributes in the terminal painter's ANSI colours.
#pragma once

#include <string>

#include "reference_host.h"
#include "shell.h"

namespace xbn::shell {

// One row of the screen as UTF-8, without a line end, trailing blanks (space or NUL) trimmed.
// Every byte is shown as its code-page character, so none reaches the terminal as a control.
// With colour, each change of attribute starts a new SGR sequence (attribute_sgr) and the row
// ends with a reset; a trailing blank is kept while its background is not black, since it shows.
std::string screen_row_text(const Screen& screen, int row, bool colour, int codepage = 437);

// Writes text at the output position in the standard colour and moves the position on;
// text beyond the right edge is dropped and the position stops there.
void screen_write(Session& s, const std::string& text);

}  // namespace xbn::shell
