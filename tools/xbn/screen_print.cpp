// Rows of the reference host's screen as text lines, plain or in ANSI colour.
#include "screen_print.h"

#include "codepage.h"
#include "screen/colour_spec.h"
#include "terminal.h"

namespace xbn::shell {

std::string screen_row_text(const Screen& screen, int row, bool colour, int codepage) {
    std::string out;
    if (row < 0 || row >= screen.rows()) return out;
    // In colour every cell is painted, blanks of a black background as black: a terminal's
    // own background (white on many) is no PC colour. Plain text drops the trailing blanks.
    int end = screen.cols();
    while (!colour && end > 0 &&
           (screen.cell(row, end - 1)[0] == ' ' || !screen.cell(row, end - 1)[0]))
        --end;
    int shown_attribute = -1;
    for (int col = 0; col < end; ++col) {
        const uint8_t* cell = screen.cell(row, col);
        if (colour && cell[1] != shown_attribute) {
            shown_attribute = cell[1];
            out += attribute_sgr(cell[1]);
        }
        append_utf8(out, codepage_to_unicode(codepage, cell[0]));
    }
    if (shown_attribute >= 0) out += "\x1b[0m";
    return out;
}

void screen_write(Session& s, const std::string& text) {
    ReferenceHost& host = s.host;
    Screen& screen = host.screen();
    const uint8_t attribute = host.colour_attribute;
    for (char c : text) {
        if (host.cursor_row < 0 || host.cursor_row >= screen.rows() || host.cursor_col < 0 ||
            host.cursor_col >= screen.cols())
            break;
        uint8_t* cell = screen.cell(host.cursor_row, host.cursor_col++);
        cell[0] = uint8_t(c);
        cell[1] = attribute;
    }
}

}  // namespace xbn::shell
