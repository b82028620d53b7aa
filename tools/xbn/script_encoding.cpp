// Scripts in UTF-8, CP1250, CP852 or CP437, brought into the screen's code page.
#include "script_encoding.h"

#include "codepage.h"

namespace xbn::shell {

namespace {

// CP1250's bytes 0x80 to 0xFF as Unicode; 0 where the code page has no character.
constexpr char16_t kCp1250[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// U+FEFF encoded in UTF-8, the byte-order mark some editors put at the start of a text.
constexpr std::string_view kMark = "\xEF\xBB\xBF";

// The UTF-8 character at text[at], its length in used; false for a byte that starts none (an
// overlong form, a surrogate, past U+10FFFF, or cut off).
bool utf8_at(std::string_view text, size_t at, char32_t& c, size_t& used) {
    // On failure used is left as the caller set it, while c may already hold a partial value, so a
    // caller must supply its own replacement.
    const auto b = static_cast<unsigned char>(text[at]);
    const size_t n = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
    // The length is checked before the loop reads the following bytes; n is 0 for a continuation
    // byte (0x80 to 0xBF) or 0xF8 and above.
    if (n == 0 || at + n > text.size()) return false;
    // The mask keeps the lead byte's payload bits, and each later byte adds six: E2 82 AC gives 2,
    // then 0x82, then 0x20AC.
    c = n == 1 ? b : b & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        const auto t = static_cast<unsigned char>(text[at + i]);
        if ((t & 0xC0) != 0x80) return false;
        c = (c << 6) | (t & 0x3F);
    }
    // The least code point for each length, indexed by n, which rejects overlong forms: C0 80
    // decodes to 0, below the 0x80 that two bytes must reach.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    used = n;
    return true;
}

// False for empty or plain ASCII text too, which costs nothing: such text comes out the same
// whichever encoding is chosen.
bool valid_utf8_past_ascii(std::string_view text) {
    bool past = false;
    for (size_t at = 0; at < text.size();) {
        char32_t c;
        size_t used;
        if (!utf8_at(text, at, c, used)) return false;
        past = past || c > 0x7F;
        at += used;
    }
    return past;
}

}  // namespace

// The match is exact, lower case only, and encoding is left untouched when no name fits.
bool parse_script_encoding(const std::string& name, ScriptEncoding& encoding) {
    static const struct {
        const char* name;
        ScriptEncoding encoding;
    } kNames[] = {{"auto", ScriptEncoding::automatic}, {"utf-8", ScriptEncoding::utf8},
                  {"utf8", ScriptEncoding::utf8},      {"cp1250", ScriptEncoding::cp1250},
                  {"cp852", ScriptEncoding::cp852},    {"cp437", ScriptEncoding::cp437}};
    for (const auto& n : kNames) {
        if (name == n.name) {
            encoding = n.encoding;
            return true;
        }
    }
    return false;
}

std::string script_in_codepage(std::string_view text, ScriptEncoding encoding, int codepage,
                               size_t& unmapped) {
    unmapped = 0;
    // Done before the detection below, so that the mark itself never counts as a character past
    // ASCII.
    if (text.substr(0, kMark.size()) == kMark) {
        text.remove_prefix(kMark.size());
        encoding = ScriptEncoding::utf8;
    }
    if (encoding == ScriptEncoding::automatic)
        encoding = valid_utf8_past_ascii(text) ? ScriptEncoding::utf8 : ScriptEncoding(-1);
    // 0 stands for a source that is not one of the two DOS pages.
    const int source = encoding == ScriptEncoding::cp852   ? 852
                       : encoding == ScriptEncoding::cp437 ? 437
                                                           : 0;
    // The -1 set above means the bytes are already in the screen's page; like a source equal to
    // codepage, they are copied with unmapped still 0.
    if (int(encoding) < 0 || source == codepage) return std::string(text);
    auto put = [&](std::string& out, char32_t c) {
        const int b = c < 0x80 ? int(c) : codepage_from_unicode(codepage, c);
        if (b < 0) ++unmapped;
        out += b < 0 ? '?' : char(b);
    };
    std::string out;
    // Enough for the whole result, as each character takes at least one byte of text and gives
    // exactly one.
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            out += char(b);
            ++at;
        } else if (encoding == ScriptEncoding::utf8) {
            char32_t c = 0;
            // Stays 1 when decoding fails, so the loop moves on a single byte and tries again: a
            // cut-off E2 82 at the end gives two replacements.
            size_t used = 1;
            if (!utf8_at(text, at, c, used)) c = 0xFFFD;  // no character: none to map
            put(out, c);
            at += used;
        } else if (encoding == ScriptEncoding::cp1250) {
            // A hole in the table must not reach put as 0, which would pass there as ASCII and
            // write a NUL byte.
            put(out, kCp1250[b - 0x80] ? char32_t(kCp1250[b - 0x80]) : char32_t(0xFFFD));
            ++at;
        } else {
            put(out, codepage_to_unicode(source, b));
            ++at;
        }
    }
    return out;
}

}  // namespace xbn::shell
