// Code pages 437 (the PC's own) and 852 (Central European, with the Hungarian letters).
#include "codepage.h"

namespace xbn {

namespace {

// Bytes 0x00 to 0x1F and 0x7F as the PC screen draws them.
constexpr char16_t kControlGlyphs[32] = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};
constexpr char16_t kHouse = u'\u2302';  // 0x7F

// Bytes 0x80 to 0xFF.
constexpr char16_t kHigh437[128] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç',     u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä',
    u'Å', u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û',     u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥',
    u'₧', u'ƒ', u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ',     u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼',
    u'¡', u'«', u'»', u'░', u'▒', u'▓', u'│', u'┤',     u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗',
    u'╝', u'╜', u'╛', u'┐', u'└', u'┴', u'┬', u'├',     u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩',
    u'╦', u'╠', u'═', u'╬', u'╧', u'╨', u'╤', u'╥',     u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘',
    u'┌', u'█', u'▄', u'▌', u'▐', u'▀', u'α', u'ß',     u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ',
    u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩', u'≡',     u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈',
    u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0'};

// Bytes 0x80 to 0xFF of code page 852, in byte order: the index is the byte less 0x80, so Ő at
// index 10 is byte 0x8A. An entry moved or left out shifts the bytes after it.
constexpr char16_t kHigh852[128] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'ů', u'ć', u'ç',      u'ł', u'ë', u'Ő', u'ő', u'î', u'Ź', u'Ä',
    u'Ć', u'É', u'Ĺ', u'ĺ', u'ô', u'ö', u'Ľ', u'ľ',      u'Ś', u'ś', u'Ö', u'Ü', u'Ť', u'ť', u'Ł',
    u'×', u'č', u'á', u'í', u'ó', u'ú', u'Ą', u'ą',      u'Ž', u'ž', u'Ę', u'ę', u'¬', u'ź', u'Č',
    u'ş', u'«', u'»', u'░', u'▒', u'▓', u'│', u'┤',      u'Á', u'Â', u'Ě', u'Ş', u'╣', u'║', u'╗',
    u'╝', u'Ż', u'ż', u'┐', u'└', u'┴', u'┬', u'├',      u'─', u'┼', u'Ă', u'ă', u'╚', u'╔', u'╩',
    u'╦', u'╠', u'═', u'╬', u'¤', u'đ', u'Đ', u'Ď',      u'Ë', u'ď', u'Ň', u'Í', u'Î', u'ě', u'┘',
    u'┌', u'█', u'▄', u'Ţ', u'Ů', u'▀', u'Ó', u'ß',      u'Ô', u'Ń', u'ń', u'ň', u'Š', u'š', u'Ŕ',
    u'Ú', u'ŕ', u'Ű', u'ý', u'Ý', u'ţ', u'´', u'\u00AD', u'˝', u'˛', u'ˇ', u'˘', u'§', u'÷', u'¸',
    u'°', u'¨', u'˙', u'ű', u'Ř', u'ř', u'■', u'\u00A0'};

// The one place that ties a code page number to its table. Support and both conversions go through
// it, so a page added here is known to all three.
const char16_t* high_half(int codepage) {
    switch (codepage) {
        case 437:
            return kHigh437;
        case 852:
            return kHigh852;
        default:
            return nullptr;
    }
}

}  // namespace

bool codepage_supported(int codepage) {
    return high_half(codepage) != nullptr;
}

// The lower 128 bytes are the same whatever the code page, so an unknown page still gives ASCII
// and the control glyphs; only its high bytes turn into a question mark.
char32_t codepage_to_unicode(int codepage, uint8_t byte) {
    if (byte < 0x20) return kControlGlyphs[byte];
    if (byte == 0x7F) return kHouse;
    if (byte < 0x80) return byte;
    const char16_t* high = high_half(codepage);
    return high ? high[byte - 0x80] : char32_t(u'?');
}

int codepage_from_unicode(int codepage, char32_t c) {
    // ASCII is answered before the page is looked up, so it works for an unknown page too. 0x7F is
    // left out because that byte shows the house.
    if (c >= 0x20 && c < 0x7F) return int(c);
    const char16_t* high = high_half(codepage);
    if (!high) return -1;
    // Only the high half is searched. The glyphs of the control range have no way back: U+263A,
    // shown for byte 1, gives -1, while é at index 2 gives 0x82.
    for (int i = 0; i < 128; ++i)
        if (high[i] == c) return 0x80 + i;
    return -1;
}

bool is_line_drawing(char32_t c) {
    // The solid and half blocks, U+2580 to U+2590, are outside both ranges. ScreenPainter
    // therefore looks for them in the terminal's own character set, where it skips that search for
    // lines and shades.
    return (c >= 0x2500 && c <= 0x257F) || (c >= 0x2591 && c <= 0x2593);
}

char line_drawing_char(char32_t c) {
    // The lines by the arms they have, single and double alike.
    static constexpr char32_t kHorizontal[] = {0x2500, 0x2550}, kVertical[] = {0x2502, 0x2551};
    for (char32_t h : kHorizontal)
        if (c == h) return 'q';
    for (char32_t v : kVertical)
        if (c == v) return 'x';
    // Each corner, tee and cross: its single form, then its three forms of U+2552 to U+256C.
    static constexpr struct {
        char32_t single;
        char32_t doubles;  // the first of the three with double lines
        char dec;
    } kJoints[] = {
        {0x250C, 0x2552, 'l'}, {0x2510, 0x2555, 'k'}, {0x2514, 0x2558, 'm'},
        {0x2518, 0x255B, 'j'}, {0x251C, 0x255E, 't'}, {0x2524, 0x2561, 'u'},
        {0x252C, 0x2564, 'w'}, {0x2534, 0x2567, 'v'}, {0x253C, 0x256A, 'n'},
    };
    // The three forms with double lines are consecutive, so one range test covers them: U+2554
    // lies in U+2552 to U+2554 and gives 'l', the same as the single corner U+250C.
    for (const auto& j : kJoints)
        if (c == j.single || (c >= j.doubles && c < j.doubles + 3)) return j.dec;
    // What remains has no pattern and is matched one by one. The three shades share one character,
    // so their difference in density is lost.
    switch (c) {
        case 0x2591:  // the shades
        case 0x2592:
        case 0x2593:
            return 'a';
        case 0x25C6:  // the diamonds
        case 0x2666:
            return '`';
        case 0x00B0:
            return 'f';
        case 0x00B1:
            return 'g';
        case 0x2264:
            return 'y';
        case 0x2265:
            return 'z';
        case 0x03C0:
            return '{';
        case 0x2260:
            return '|';
        case 0x00A3:
            return '}';
        case 0x00B7:
        case 0x2219:
            return '~';
        default:
            // No character above maps to 0, so a caller can test the result as true or false.
            return 0;
    }
}

// c should be a valid Unicode character, as its range is not checked here. Those from
// codepage_to_unicode are below 0x10000 and take three bytes at most.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // The lead byte holds the top bits and each byte after it six more: é, U+00E9, becomes C3
        // A9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+2554 becomes E2 95 94: 2 from the top four bits, then 0x15 and 0x14.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        // U+1F600 becomes F0 9F 98 80; its top bits are 0, so the lead byte is the bare marker.
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace xbn
