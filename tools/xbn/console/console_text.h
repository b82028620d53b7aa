// The shell's text output on the system's console: on Windows, a console is written through
// its own calls (UTF-16 text, colours as attributes), so that box lines, accented letters and
// colours show right on every console whatever its code page; elsewhere the bytes go as they
// are.
#pragma once

#include <cstdio>
#include <string_view>

namespace xbn {

// Writes bytes (UTF-8 text with SGR colour sequences) to f when f is a Windows console; false,
// with nothing written, otherwise: the caller then writes the bytes itself.
bool console_write_text(FILE* f, std::string_view bytes);
// The same for the runtime's text, whose bytes are characters of the code page codepage: a
// console shows them as that code page has them, whatever its own.
bool console_write_codepage(FILE* f, std::string_view bytes, int codepage);

}  // namespace xbn
