// The colour specification parser: colour letters into ColourRecords, a whole specification
// into the TextAttribute that SET_ATTRI paints with.
#include "screen/colour_spec.h"

#include <xbnative/host.h>

#include "text/ascii.h"
#include "text/scan_token.h"

namespace xbn {

namespace {

constexpr uint8_t kOn = 255;

// The colour letters, upper case (lower case acts alike): the colour bytes each switches on and
// the flags value it writes. Any other byte (N, digits, blanks, I, X...) does nothing.
constexpr int kFlagsKept = -1;
struct ColourLetter {
    char letter;
    bool red, green, blue;
    int flags;
};
constexpr ColourLetter kColourLetters[] = {
    {'R', true, false, false, kFlagsKept},        {'G', false, true, false, kFlagsKept},
    {'B', false, false, true, kFlagsKept},        {'W', true, true, true, kFlagsKept},
    {'U', false, false, true, kColourUnderline},  {'*', false, false, false, kColourBlink},
    {'+', false, false, false, kColourIntensity},
};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

void fill_with_current(ColourPair* pair) {
    host_standard_colour(reinterpret_cast<unsigned char*>(pair));
}

}  // namespace

namespace {

// For every byte, what it does to a record as read_colour_letters reads it: the colour bytes
// it switches on (bit 0 red, 1 green, 2 blue) and the flags it writes, from the letters above.
struct LetterEffect {
    uint8_t colours = 0;
    int flags = kFlagsKept;
};
struct LetterTable {
    LetterEffect of[256];
};
constexpr LetterTable make_letter_table() {
    LetterTable t{};
    for (unsigned b = 0; b < 256; ++b) {
        const char c = ascii_upper(char(b));
        for (const ColourLetter& l : kColourLetters) {
            if (l.letter != c) continue;
            t.of[b].colours |= uint8_t((l.red ? 1 : 0) | (l.green ? 2 : 0) | (l.blue ? 4 : 0));
            if (l.flags != kFlagsKept) t.of[b].flags = l.flags;
        }
    }
    return t;
}
constexpr LetterTable kLetterTable = make_letter_table();

}  // namespace

void read_colour_letters(const char* part, ColourRecord* record) {
    uint8_t colours = 0;
    int flags = 0;
    for (; *part; ++part) {
        const LetterEffect& e = kLetterTable.of[static_cast<unsigned char>(*part)];
        colours |= e.colours;
        if (e.flags != kFlagsKept) flags = e.flags;
    }
    *record = ColourRecord{colours & 1 ? kOn : uint8_t(0), colours & 2 ? kOn : uint8_t(0),
                           colours & 4 ? kOn : uint8_t(0), uint8_t(flags)};
}

uint8_t colour_spec_attribute(char* spec, ColourPair* pair) {
    fill_with_current(pair);
    if (!spec || !*spec) return pair_attribute(*pair);
    while (is_blank(*spec)) ++spec;
    const char* fore = scan_token(spec, "/");
    // Only blanks or slashes: the current colour, as for the empty specification.
    if (!fore) return pair_attribute(*pair);
    read_colour_letters(fore, &pair->foreground);
    if (const char* back = scan_token(nullptr, "/")) read_colour_letters(back, &pair->background);

    if (*fore == 'I' || *fore == 'i') {  // the inverse of the current colour
        fill_with_current(pair);
        ColourRecord& f = pair->foreground;
        ColourRecord& b = pair->background;
        const ColourRecord was = f;
        f.red = b.red, f.green = b.green, f.blue = b.blue;
        b.red = was.red, b.green = was.green, b.blue = was.blue;
    } else if (*fore == 'X' || *fore == 'x') {  // the current background on itself
        fill_with_current(pair);
        ColourRecord& f = pair->foreground;
        const ColourRecord& b = pair->background;
        f.red = b.red, f.green = b.green, f.blue = b.blue;
    }
    return pair_attribute(*pair);
}

uint8_t pair_attribute(const ColourPair& pair) {
    const ColourRecord& f = pair.foreground;
    const ColourRecord& b = pair.background;
    const uint8_t flags = f.flags | b.flags;
    uint8_t a = 0;
    if (f.blue) a |= TEXT_ATTR_FORE_BLUE;
    if (f.green) a |= TEXT_ATTR_FORE_GREEN;
    if (f.red) a |= TEXT_ATTR_FORE_RED;
    if (flags & kColourIntensity) a |= TEXT_ATTR_INTENSITY;
    if (b.blue) a |= TEXT_ATTR_BACK_BLUE;
    if (b.green) a |= TEXT_ATTR_BACK_GREEN;
    if (b.red) a |= TEXT_ATTR_BACK_RED;
    if (flags & kColourBlink) a |= TEXT_ATTR_BLINK;
    return a;
}

}  // namespace xbn
