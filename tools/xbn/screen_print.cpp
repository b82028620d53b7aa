// Rows of the reference host's screen as terminal lines, plain or in ANSI colour.
#include "screen_print.h"

#include <xbnative/colour.h>

namespace xbn::shell {

namespace {

constexpr uint8_t kBackground = kAttrBackRed | kAttrBackGreen | kAttrBackBlue;

// ANSI numbers its colours red 1, green 2, blue 4; the attribute has blue in the low bit.
int ansi_colour(uint8_t rgb) {
    return (rgb & 1 ? 4 : 0) | (rgb & 2) | (rgb & 4 ? 1 : 0);
}

bool trimmed_blank(const uint8_t* cell, bool colour) {
    if (shown_character(cell[0]) != ' ') return false;
    return !colour || (cell[1] & kBackground) == 0;
}

}  // namespace

std::string attribute_sgr(uint8_t attribute) {
    const int fore = ansi_colour(attribute & 7) + (attribute & kAttrIntensity ? 90 : 30);
    const int back = ansi_colour((attribute >> 4) & 7) + 40;
    std::string s = "\x1b[0;";
    if (attribute & kAttrBlink) s += "5;";
    return s + std::to_string(fore) + ";" + std::to_string(back) + "m";
}

char shown_character(uint8_t character) {
    if (character == 0) return ' ';
    if (character < 0x20 || character > 0x7E) return '.';
    return char(character);
}

std::string screen_row_text(const Screen& screen, int row, bool colour) {
    std::string out;
    if (row < 0 || row >= screen.rows()) return out;
    int end = screen.cols();
    while (end > 0 && trimmed_blank(screen.cell(row, end - 1), colour)) --end;
    int shown_attribute = -1;
    for (int col = 0; col < end; ++col) {
        const uint8_t* cell = screen.cell(row, col);
        if (colour && cell[1] != shown_attribute) {
            shown_attribute = cell[1];
            out += attribute_sgr(cell[1]);
        }
        out += shown_character(cell[0]);
    }
    if (shown_attribute >= 0) out += "\x1b[0m";
    return out;
}

}  // namespace xbn::shell
