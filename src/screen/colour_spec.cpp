// The colour specification parser: colour letters into ColourRecords, a whole specification
// into the TextAttribute that SET_ATTRI paints with.
#include <xbnative/colour.h>
#include <xbnative/host.h>

#include "text/scan_token.h"

namespace xbn {

namespace {

constexpr uint8_t kOn = 255;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void fill_with_current(ColourPair* pair) {
    host_standard_colour(reinterpret_cast<unsigned char*>(pair));
}

}  // namespace

void read_colour_letters(const char* part, ColourRecord* record) {
    *record = ColourRecord{0, 0, 0, 0};
    for (; *part; ++part) {
        switch (*part) {
            case 'R': case 'r': record->red = kOn; break;
            case 'G': case 'g': record->green = kOn; break;
            case 'B': case 'b': record->blue = kOn; break;
            case 'W': case 'w': record->red = record->green = record->blue = kOn; break;
            case 'U': case 'u':
                record->blue = kOn;
                record->flags = kColourUnderline;
                break;
            case '*': record->flags = kColourBlink; break;
            case '+': record->flags = kColourIntensity; break;
            default: break;  // N, digits, blanks, I, X and the rest: no colour
        }
    }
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
    if (f.blue) a |= kAttrForeBlue;
    if (f.green) a |= kAttrForeGreen;
    if (f.red) a |= kAttrForeRed;
    if (flags & kColourIntensity) a |= kAttrIntensity;
    if (b.blue) a |= kAttrBackBlue;
    if (b.green) a |= kAttrBackGreen;
    if (b.red) a |= kAttrBackRed;
    if (flags & kColourBlink) a |= kAttrBlink;
    return a;
}

}  // namespace xbn
