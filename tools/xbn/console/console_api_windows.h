// The Windows console without escape sequences: what the screen painter and the shell write
// (text in UTF-8, colours and cursor moves as escape sequences) carried out through the
// console's own calls, the text as UTF-16, so that box lines and accented letters show right
// whatever the console's code page, on every console (also those before Windows 10, and
// Wine's).
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace xbn {

// The console attribute after the SGR parameters params ("0;97;44", "" as "0") on current;
// normal is the attribute that 0 stands for. The console's attribute bits are the PC text
// attribute's: blink shows as the bright background.
WORD console_sgr(std::string_view params, WORD current, WORD normal);

// A full-screen picture in a console screen buffer: the painter's output written into cells at
// the positions its cursor moves name (WriteConsoleOutputW), its colours as attributes, "clear"
// as a fill; other sequences (modes, mouse tracking) change nothing here.
class ConsoleCells {
  public:
    ConsoleCells(HANDLE out, WORD normal) : out_(out), attr_(normal), normal_(normal) {}
    void write(std::string_view bytes);

  private:
    HANDLE out_;
    WORD attr_, normal_;
    int row_ = 0, col_ = 0;
    std::string pending_;         // an escape sequence or a character cut off at the end
    std::vector<CHAR_INFO> run_;  // cells to write from run_row_, run_col_
    int run_row_ = 0, run_col_ = 0;
    void flush();
    void sequence(std::string_view params, char final);
};

// Writes bytes to f as text with colours when f is a console: UTF-8 as UTF-16 (WriteConsoleW),
// SGR sequences as the console's text attribute, the attribute of the console's start for
// "0"; other sequences are left out. False, with nothing written, when f is no console.
bool console_stream_write(FILE* f, std::string_view bytes);

// Whether the console's screen buffer carries out escape sequences: false on a console that
// has no virtual-terminal mode, or one that takes the mode and still shows the sequences as
// text (Wine's). Asked of a screen buffer of its own, which nobody sees.
bool console_has_vt();

}  // namespace xbn
