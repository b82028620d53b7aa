// The colour specification parser: colour letters into ColourRecords, a whole specification
// into the TextAttribute that SET_ATTRI paints with.
#include "screen/colour_spec.h"

#include <xbnative/host.h>

#include <cstddef>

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
// it switches on (bit 0 red, 1 green, 2 blue) and the flags it writes (0: none, as no letter
// writes 0), from the letters above.
struct LetterEffect {
    uint8_t colours = 0;
    uint8_t flags = 0;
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
            if (l.flags != kFlagsKept) t.of[b].flags = uint8_t(l.flags);
        }
    }
    return t;
}
constexpr LetterTable kLetterTable = make_letter_table();
static_assert(kColourBlink != 0 && kColourUnderline != 0 && kColourIntensity != 0);

uint8_t on(unsigned bit) {
    return uint8_t(0u - (bit & 1)) & kOn;
}

// The colour letters read byte by byte into one record, from a cleared one.
struct LetterReader {
    unsigned colours = 0, flags = 0;
    void operator()(char c) {
        const LetterEffect e = kLetterTable.of[static_cast<unsigned char>(c)];
        colours |= e.colours;
        flags = e.flags ? e.flags : flags;
    }
    ColourRecord record() const {
        return ColourRecord{on(colours), on(colours >> 1), on(colours >> 2), uint8_t(flags)};
    }
};

// The next part of a specification as scan_token gives it for the set "/", its letters read
// into record on the way; null when only slashes are left.
char* next_part(char*& at, ColourRecord* record) {
    LetterReader letters;
    char* part = next_token(at, OneDelimiter{'/'}, letters);
    if (part) *record = letters.record();
    return part;
}

}  // namespace

void read_colour_letters(const char* part, ColourRecord* record) {
    LetterReader letters;
    for (; *part; ++part) letters(*part);
    *record = letters.record();
}

uint8_t colour_spec_attribute(char* spec, ColourPair* pair) {
    fill_with_current(pair);
    if (!spec || !*spec) return pair_attribute(*pair);
    while (is_blank(*spec)) ++spec;
    // The two scans of scan_token with the set "/" in one pass, each part read as it is
    // found; the cursor is left where the scans leave it.
    char* at = spec;
    const char* fore = next_part(at, &pair->foreground);
    if (fore) {
        ColourRecord back;
        if (next_part(at, &back)) pair->background = back;
    }
    scan_cursor = at;
    // Only blanks or slashes: the current colour, as for the empty specification.
    if (!fore) return pair_attribute(*pair);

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
    const unsigned flags = f.flags | b.flags;
    const auto bit = [](uint8_t byte, unsigned value) { return byte ? value : 0u; };
    return uint8_t(bit(f.blue, TEXT_ATTR_FORE_BLUE) | bit(f.green, TEXT_ATTR_FORE_GREEN) |
                   bit(f.red, TEXT_ATTR_FORE_RED) |
                   (flags & kColourIntensity ? TEXT_ATTR_INTENSITY : 0) |
                   bit(b.blue, TEXT_ATTR_BACK_BLUE) | bit(b.green, TEXT_ATTR_BACK_GREEN) |
                   bit(b.red, TEXT_ATTR_BACK_RED) | (flags & kColourBlink ? TEXT_ATTR_BLINK : 0));
}

}  // namespace xbn
