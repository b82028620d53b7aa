// Colour specifications (W+/B and the like): the colour letters of one part, the split of a
// whole specification against the current colour, and the TextAttribute of a ColourPair.
#pragma once

#include <xbnative/host.h>

#include <cstdint>

namespace xbn {

// Flags byte of a ColourRecord; one value at a time.
inline constexpr uint8_t kColourBlink = HOST_COLOUR_BLINK;
inline constexpr uint8_t kColourUnderline = HOST_COLOUR_UNDERLINE;  // never reaches the attribute
inline constexpr uint8_t kColourIntensity = HOST_COLOUR_INTENSITY;

// One colour: each of red, green, blue is 0 (off) or 255 (on); any non-zero byte counts as on.
struct ColourRecord {
    uint8_t red, green, blue;
    uint8_t flags;  // kColourBlink, kColourUnderline or kColourIntensity
};

// Foreground record (bytes 0-3) and background record (bytes 4-7), as host_standard_colour
// fills them.
struct ColourPair {
    ColourRecord foreground, background;
};
static_assert(sizeof(ColourRecord) == 4 && sizeof(ColourPair) == 8);

// Clears the record, then applies the colour letters of part (up to its NUL) in order.
void read_colour_letters(const char* part, ColourRecord* record);

// The TextAttribute of spec read against the current colour. spec may be null; it is split in
// place (NULs over the slashes that end its parts). pair is left holding the two records the
// attribute was built from.
uint8_t colour_spec_attribute(char* spec, ColourPair* pair);

// The TextAttribute of a pair: colours from each record, intensity and blink from the flags
// of both.
uint8_t pair_attribute(const ColourPair& pair);

}  // namespace xbn
