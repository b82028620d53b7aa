// The screen painter and the input decoder of the terminal back-end (no system calls here).
#include "terminal.h"

#include <xbnative/attribute.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "codepage.h"

namespace xbn {

namespace {

// PC colour number (bit 0 blue, 1 green, 2 red) to the ANSI colour number.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kIntensity = TEXT_ATTR_INTENSITY;
constexpr uint8_t kBlink = TEXT_ATTR_BLINK;

// The cursor cell's attribute: foreground and background exchanged, flags kept.
uint8_t inverted(uint8_t a) {
    return uint8_t((a & (kIntensity | kBlink)) | ((a & TEXT_ATTR_FORE) << TEXT_ATTR_BACK_SHIFT) |
                   ((a >> TEXT_ATTR_BACK_SHIFT) & TEXT_ATTR_FORE));
}

}  // namespace

std::string attribute_sgr(uint8_t a) {
    const int fg = kAnsiColour[a & 0x07], bg = kAnsiColour[(a >> 4) & 0x07];
    std::string s = "\x1b[0;";
    s += std::to_string((a & kIntensity) ? 90 + fg : 30 + fg);
    s += ';';
    s += std::to_string(40 + bg);
    if (a & kBlink) s += ";5";
    s += 'm';
    return s;
}

ScreenPainter::ScreenPainter(int codepage, const TerminalCharset& charset)
    : codepage_(codepage), utf8_(charset.utf8) {
    if (utf8_) return;
    const auto byte_of = [&](char32_t u) -> int {
        if (u >= 0x20 && u < 0x7F) return int(u);
        for (size_t i = 0; i < charset.high.size(); ++i)
            if (charset.high[i] == u && i >= 0x20) return int(0x80 + i);  // no C1 control
        return -1;
    };
    for (int b = 0; b < 256; ++b) {
        const char32_t u = codepage_to_unicode(codepage_, uint8_t(b));
        const char line = line_drawing_char(u);
        const int own = is_line_drawing(u) ? -1 : byte_of(u);
        if (own >= 0)
            glyphs_[size_t(b)] = {char(own), false};
        else if (line)
            glyphs_[size_t(b)] = {line, true};
        else
            glyphs_[size_t(b)] = {'?', false};
    }
}

std::string ScreenPainter::paint(const uint8_t* cells, int rows, int cols, int mouse_row,
                                 int mouse_col) {
    std::string out;
    const size_t count = size_t(rows) * size_t(cols) * 2;
    const bool full = rows != rows_ || cols != cols_ || shown_.size() != count;
    if (full) {
        rows_ = rows;
        cols_ = cols;
        shown_.assign(count, 0);
        out += "\x1b[0m\x1b[2J";
    }
    int last_attr = -1, at_row = -1, at_col = -1;
    // In the line-drawing set (not UTF-8): each frame starts and ends outside it, so that
    // nothing else the terminal is sent is drawn with it.
    bool lines = false;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const size_t i = (size_t(r) * size_t(cols) + size_t(c)) * 2;
            uint8_t ch = cells[i], attr = cells[i + 1];
            if (r == mouse_row && c == mouse_col) attr = inverted(attr);
            if (!full && shown_[i] == ch && shown_[i + 1] == attr) continue;
            shown_[i] = ch;
            shown_[i + 1] = attr;
            if (r != at_row || c != at_col) {
                out += "\x1b[" + std::to_string(r + 1) + ';' + std::to_string(c + 1) + 'H';
            }
            if (attr != last_attr) {
                out += attribute_sgr(attr);
                last_attr = attr;
            }
            if (utf8_) {
                append_utf8(out, codepage_to_unicode(codepage_, ch));
            } else {
                const Glyph& g = glyphs_[ch];
                if (g.line != lines) {
                    out += g.line ? "\x1b(0" : "\x1b(B";
                    lines = g.line;
                }
                out += g.byte;
            }
            at_row = r;
            at_col = c + 1;
            // The terminal does not wrap a write into the last column into the next row.
            if (at_col >= cols) at_row = -1;
        }
    }
    if (lines) out += "\x1b(B";
    if (!out.empty()) out += "\x1b[0m";
    return out;
}

namespace {

// A key's codes alone and with Shift, Ctrl or Alt, as the xBase runtime numbers them.
struct KeyCodes {
    int plain, shift, ctrl, alt;
};

constexpr KeyCodes kUp{K_UP, K_UP, 397, 408}, kDown{K_DOWN, K_DOWN, 401, 416},
    kLeft{K_LEFT, K_LEFT, 26, 411}, kRight{K_RIGHT, K_RIGHT, 2, 413},
    kHome{K_HOME, K_HOME, 29, 407}, kEnd{K_END, K_END, 23, 415}, kPgUp{K_PGUP, K_PGUP, 31, 409},
    kPgDn{K_PGDN, K_PGDN, 30, 417}, kIns{K_INS, K_INS, 402, 418}, kDel{K_DEL, K_DEL, 403, 419};

// F1 to F12.
constexpr KeyCodes kFunction[12] = {
    {K_F1, -10, -20, -30}, {-1, -11, -21, -31}, {-2, -12, -22, -32},  {-3, -13, -23, -33},
    {-4, -14, -24, -34},   {-5, -15, -25, -35}, {-6, -16, -26, -36},  {-7, -17, -27, -37},
    {-8, -18, -28, -38},   {-9, -19, -29, -39}, {-40, -42, -44, -46}, {-41, -43, -45, -47},
};

constexpr int kShiftTab = 271;

// The modifier bits of a terminal's key parameter (the parameter less 1).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

int pick(const KeyCodes& k, int mods) {
    if (mods & (kModAlt | kModMeta)) return k.alt;
    if (mods & kModCtrl) return k.ctrl;
    if (mods & kModShift) return k.shift;
    return k.plain;
}

// The key of Esc [ 1 ; m X and Esc O X by its final byte.
const KeyCodes* letter_key(char final) {
    switch (final) {
        case 'A':
            return &kUp;
        case 'B':
            return &kDown;
        case 'C':
            return &kRight;
        case 'D':
            return &kLeft;
        case 'H':
            return &kHome;
        case 'F':
            return &kEnd;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return &kFunction[final - 'P'];
        default:
            return nullptr;
    }
}

// The key of Esc [ n ; m ~ by its number.
const KeyCodes* tilde_key(int n) {
    switch (n) {
        case 1:
        case 7:
            return &kHome;
        case 2:
            return &kIns;
        case 3:
            return &kDel;
        case 4:
        case 8:
            return &kEnd;
        case 5:
            return &kPgUp;
        case 6:
            return &kPgDn;
        case 23:
        case 24:
            return &kFunction[n - 13];
        default:
            if (n >= 11 && n <= 15) return &kFunction[n - 11];
            if (n >= 17 && n <= 21) return &kFunction[n - 12];
            return nullptr;
    }
}

// The Alt code of a key that Esc came before, one of the keys above; the key itself otherwise.
int with_alt(int key) {
    for (const KeyCodes* k :
         {&kUp, &kDown, &kLeft, &kRight, &kHome, &kEnd, &kPgUp, &kPgDn, &kIns, &kDel})
        if (k->plain == key) return k->alt;
    for (const KeyCodes& k : kFunction)
        if (k.plain == key) return k.alt;
    return key;
}

// The longest escape sequence waited for: a longer one that has not ended is no sequence a
// terminal sends, and is dropped, so that no input is held or scanned again without end.
constexpr size_t kMostSequence = 32;
// The longest OSC, DCS, APC or PM string waited for; one that has not ended by then is dropped
// up to there.
constexpr size_t kMostString = 4096;

// The largest number a mouse report's fields take.
constexpr int kMostReported = 65535;

constexpr char kEsc = 0x1B;

bool sgr_byte(char c) {
    return (c >= '0' && c <= '9') || c == ';';
}

// The length of a UTF-8 sequence from its first byte; 0 for a byte that begins none.
size_t utf8_length(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 0;
}

char32_t utf8_decode(std::string_view s, size_t n) {
    const auto c = static_cast<unsigned char>(s[0]);
    char32_t u = n == 1 ? c : char32_t(c & (0x7F >> n));
    for (size_t i = 1; i < n; ++i) u = (u << 6) | (s[i] & 0x3F);
    return u;
}

}  // namespace

int alt_key(char32_t c) {
    // Shifted keys give the code of their key, as the PC keyboard's scan codes do.
    constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?",
                               kBase = "1234567890-=[];'`\\,./";
    if (c < 0x80) {
        const size_t at = kShifted.find(char(c));
        if (at != std::string_view::npos) c = char32_t(kBase[at]);
    }
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    constexpr std::string_view kRows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    constexpr int kFirst[3] = {272, 286, 300};
    for (int r = 0; r < 3; ++r) {
        const size_t at = c < 0x80 ? kRows[r].find(char(c)) : std::string_view::npos;
        if (at != std::string_view::npos) return kFirst[r] + int(at);
    }
    if (c >= '1' && c <= '9') return 376 + int(c - '1');
    switch (c) {
        case '0':
            return 385;
        case '-':
            return 386;
        case '=':
            return 387;
        case '[':
            return 282;
        case ']':
            return 283;
        case ';':
            return 295;
        case '\'':
            return 296;
        case '`':
            return 297;
        case '\\':
            return 299;
        case ',':
            return 307;
        case '.':
            return 308;
        case '/':
            return 309;
        case '\r':
        case '\n':
            return 284;
        case 0x7F:
        case 0x08:
            return 270;
        case '\t':
            return 421;
        default:
            return 0;
    }
}

namespace {

// No key: a character the code page does not have.
constexpr int kNoKey = INT_MIN;

// The key code of a character typed: Enter, Backspace, ASCII, or a letter of the code page.
int char_key(int codepage, char32_t u) {
    if (u == '\r' || u == '\n') return K_ENTER;
    if (u == 0x7F || u == 0x08) return K_BS;
    if (u < 0x80) return int(u);
    const int b = codepage_from_unicode(codepage, u);
    return b < 0 ? kNoKey : b;
}

// The same with Alt: the Alt code where the key has one, else the key itself.
int alt_char_key(int codepage, char32_t u) {
    const int alt = alt_key(u);
    return alt ? alt : char_key(codepage, u);
}

}  // namespace

size_t InputDecoder::char_length(unsigned char c) const {
    if (charset_.utf8 || c < 0x80) return utf8_length(c);
    return 1;
}

char32_t InputDecoder::char_at(std::string_view s, size_t n) const {
    const auto c = static_cast<unsigned char>(s[0]);
    if (charset_.utf8 || c < 0x80) return utf8_decode(s, n);
    return charset_.high[c - 0x80];
}

void InputDecoder::drop(size_t n) {
    at_ += n;
    if (at_ >= buffer_.size()) {
        buffer_.clear();
        at_ = 0;
    } else if (at_ > buffer_.size() / 2) {  // what was read goes now and then, not each time
        buffer_.erase(0, at_);
        at_ = 0;
    }
}

bool InputDecoder::mouse(int code, bool release, int col, int row, TerminalEvent& ev) {
    if (code < 0 || (code & (64 | 128))) return false;  // the wheel is no button of the driver
    if (!(code & 32)) {                                 // a press or a release; 32 is a move
        // Terminal buttons 0 left, 1 middle, 2 right, 3 "released" (X10: which one is not
        // said); the driver's bits 0 left, 1 right, 2 middle.
        static const int kBit[3] = {1, 4, 2};
        if ((code & 3) == 3)
            buttons_ = 0;
        else if (release)
            buttons_ &= ~kBit[code & 3];
        else
            buttons_ |= kBit[code & 3];
    }
    ev.kind = TerminalEvent::Kind::Mouse;
    ev.col = std::clamp(col, 0, kMostReported - 1);
    ev.row = std::clamp(row, 0, kMostReported - 1);
    ev.buttons = buttons_;
    return true;
}

namespace {

// A key read from length bytes (or nothing, for kNoKey): escape's result for it.
int key_event(TerminalEvent& ev, size_t& used, int code, size_t length) {
    used = length;
    if (code == kNoKey) return 0;
    ev.key = code;
    return 1;
}

// The numbers of a control sequence's parameters (up to four, 0 where one is left out).
struct CsiParameters {
    int v[4] = {0, 0, 0, 0};
    int count = 1;
};

// False when the parameter bytes hold more than four numbers, or a private or intermediate
// byte: no key of ours.
bool read_parameters(std::string_view bytes, CsiParameters& out) {
    for (const char c : bytes) {
        if (c == ';') {
            if (++out.count > 4) return false;
        } else if (c >= '0' && c <= '9') {
            int& v = out.v[out.count - 1];
            v = std::min(v * 10 + (c - '0'), kMostReported);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int InputDecoder::wait_or_drop(size_t held, size_t& used) const {
    // Not complete: wait for more, unless the wait is over, when what is held goes.
    if (!expired_) return -1;
    used = held;
    return 0;
}

int InputDecoder::escape(std::string_view p, TerminalEvent& ev, size_t& used) {
    const size_t n = p.size();
    if (n == 1) return expired_ ? key_event(ev, used, K_ESC, 1) : -1;
    const char c1 = p[1];
    if (c1 == '[') return csi(p, ev, used);
    if (c1 == 'O') return ss3(p, ev, used);
    if (c1 == ']' || c1 == 'P' || c1 == '_' || c1 == '^') return control_string(p, ev, used);
    if (c1 == kEsc) return escape_escape(p, ev, used);
    const auto key = [&](int code, size_t length) { return key_event(ev, used, code, length); };
    // Esc and a character: Alt with that key.
    const size_t len = char_length(static_cast<unsigned char>(c1));
    if (len == 0) return key(K_ESC, 1);
    if (n < 1 + len) return expired_ ? key(K_ESC, 1) : -1;
    const char32_t u = char_at(p.substr(1), len);
    if (u == 0 && static_cast<unsigned char>(c1) >= 0x80)  // no character of the set
        return key(kNoKey, 1 + len);
    return key(alt_char_key(codepage_, u), 1 + len);
}

int InputDecoder::csi(std::string_view p, TerminalEvent& ev, size_t& used) {
    const size_t n = p.size();
    if (n == 2) return expired_ ? key_event(ev, used, 282, 2) : -1;  // Alt-[
    if (p[2] == 'M') return x10_mouse(p, ev, used);
    if (p[2] == '<') return sgr_mouse(p, ev, used);
    if (p[2] == '[') {  // the Linux console's F1 to F5: Esc [ [ A to E
        if (n == 3) return wait_or_drop(n, used);
        if (p[3] >= 'A' && p[3] <= 'E') return key_event(ev, used, kFunction[p[3] - 'A'].plain, 4);
        used = 3;
        return 0;
    }
    return csi_key(p, ev, used);
}

int InputDecoder::x10_mouse(std::string_view p, TerminalEvent& ev, size_t& used) {
    // Esc [ M and three bytes, each 32 more than its value.
    const size_t n = p.size();
    int v[3];
    size_t i = 3;
    for (int& value : v) {
        if (i >= n) return wait_or_drop(n, used);
        const auto b = static_cast<unsigned char>(p[i]);
        // A value past 95 in UTF-8 (mode 1005), which a lone byte could not be.
        if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= n) return wait_or_drop(n, used);
            const auto b2 = static_cast<unsigned char>(p[i + 1]);
            if ((b2 & 0xC0) == 0x80) {
                value = (b & 0x1F) << 6 | (b2 & 0x3F);
                i += 2;
                continue;
            }
        }
        value = b;
        ++i;
    }
    used = i;
    // A NUL stands for a position past what the encoding reaches (xterm past 223).
    const auto cell = [](int b) { return b == 0 ? kMostReported : b - 33; };
    return mouse(v[0] - 32, false, cell(v[1]), cell(v[2]), ev) ? 1 : 0;
}

int InputDecoder::sgr_mouse(std::string_view p, TerminalEvent& ev, size_t& used) {
    // Esc [ < b ; x ; y, then M pressed or moved, m released.
    const size_t n = p.size();
    size_t end = 3;
    while (end < n && end < kMostSequence && sgr_byte(p[end])) ++end;
    if (end >= n) return wait_or_drop(n, used);
    if (p[end] != 'M' && p[end] != 'm') {
        used = end;  // malformed or too long: dropped
        return 0;
    }
    int v[3] = {0, 0, 0}, k = 0;
    for (size_t i = 3; i < end && k < 3; ++i) {
        if (p[i] == ';')
            ++k;
        else  // a number past any screen's size counts as the largest there is
            v[k] = std::min(v[k] * 10 + (p[i] - '0'), kMostReported);
    }
    used = end + 1;
    return mouse(v[0], p[end] == 'm', v[1] - 1, v[2] - 1, ev) ? 1 : 0;
}

int InputDecoder::csi_key(std::string_view p, TerminalEvent& ev, size_t& used) {
    // Any other control sequence: parameters, intermediates, a final byte.
    const size_t n = p.size();
    size_t end = 2;
    while (end < n && end < kMostSequence && p[end] >= 0x20 && p[end] <= 0x3F) ++end;
    if (end == kMostSequence) {
        used = end;
        return 0;
    }
    if (end >= n) return wait_or_drop(n, used);
    const char final = p[end];
    used = end + 1;
    if (final < 0x40 || final > 0x7E) {  // broken off by a byte that ends no sequence
        used = end;
        return 0;
    }
    CsiParameters a;
    if (!read_parameters(p.substr(2, end - 2), a)) return 0;
    const int* v = a.v;
    const int mods = v[1] > 1 ? v[1] - 1 : 0;
    const auto key = [&](int code) { return key_event(ev, used, code, used); };
    const auto char_with = [&](int code, int m) {
        if (code <= 0 || code > 0x10FFFF) return 0;
        const auto u = char32_t(code);
        if (m & (kModAlt | kModMeta)) return key(alt_char_key(codepage_, u));
        if ((m & kModCtrl) && ((u | 0x20) >= 'a' && (u | 0x20) <= 'z')) return key(int(u & 0x1F));
        return key(char_key(codepage_, u));
    };
    switch (final) {
        case 'M':  // urxvt (1015): Esc [ b ; x ; y M, b 32 more than its value
            if (a.count != 3) return 0;
            return mouse(v[0] - 32, false, v[1] - 1, v[2] - 1, ev) ? 1 : 0;
        case '~':
            if (v[0] == 27 && a.count == 3) return char_with(v[2], mods);  // modifyOtherKeys
            if (const KeyCodes* k = tilde_key(v[0])) return key(pick(*k, mods));
            return 0;
        case 'u':  // a key by its character and modifiers
            return char_with(v[0], mods);
        case 'Z':
            return key(kShiftTab);
        default:
            if (const KeyCodes* k = letter_key(final)) return key(pick(*k, mods));
            return 0;
    }
}

int InputDecoder::ss3(std::string_view p, TerminalEvent& ev, size_t& used) {
    // Esc O, modifier digits, a letter.
    const size_t n = p.size();
    if (n == 2) return expired_ ? key_event(ev, used, alt_key('O'), 2) : -1;
    size_t end = 2;
    while (end < n && end < kMostSequence && p[end] >= '0' && p[end] <= '9') ++end;
    if (end >= n) return wait_or_drop(n, used);
    int m = 0;
    for (size_t i = 2; i < end; ++i) m = std::min(m * 10 + (p[i] - '0'), kMostReported);
    if (p[end] == 'M') return key_event(ev, used, K_ENTER, end + 1);  // the keypad's Enter
    if (const KeyCodes* k = letter_key(p[end]))
        return key_event(ev, used, pick(*k, m > 1 ? m - 1 : 0), end + 1);
    used = end;
    return 0;
}

int InputDecoder::control_string(std::string_view p, TerminalEvent& ev, size_t& used) {
    // OSC, DCS, APC, PM: dropped up to the terminator (BEL, or ST as Esc \ or in UTF-8);
    // CAN and SUB cut it off, and so does an Esc that begins something else.
    const size_t n = p.size();
    for (size_t i = 2; i < n; ++i) {
        if (i >= kMostString) {
            used = i;
            return 0;
        }
        const auto b = static_cast<unsigned char>(p[i]);
        if (b == 0x07 || b == 0x18 || b == 0x1A) {
            used = i + 1;
            return 0;
        }
        if (b == 0xC2 && i + 1 < n && static_cast<unsigned char>(p[i + 1]) == 0x9C) {
            used = i + 2;
            return 0;
        }
        if (b == 0x1B) {
            if (i + 1 >= n) break;
            used = p[i + 1] == '\\' ? i + 2 : i;
            return 0;
        }
    }
    // Alone, after the wait, it was the key: Alt-] for Esc ], Alt-P for Esc P.
    if (expired_ && n == 2) return key_event(ev, used, alt_key(char32_t(p[1])), 2);
    return wait_or_drop(n, used);
}

int InputDecoder::escape_escape(std::string_view p, TerminalEvent& ev, size_t& used) {
    // Esc before a key's sequence is that key with Alt; otherwise the first Esc is the Esc key
    // alone (two quick presses of Esc are two Esc keys).
    if (p.size() == 2) return expired_ ? key_event(ev, used, K_ESC, 1) : -1;
    if (p[2] == '[' || p[2] == 'O') {
        TerminalEvent inner;
        size_t inner_used = 0;
        const int r = escape(p.substr(1), inner, inner_used);
        if (r < 0) return -1;
        if (r == 1 && inner.kind == TerminalEvent::Kind::Key)
            return key_event(ev, used, with_alt(inner.key), inner_used + 1);
    }
    return key_event(ev, used, K_ESC, 1);
}

bool InputDecoder::next(TerminalEvent& ev) {
    while (at_ < buffer_.size()) {
        const std::string_view pending(buffer_.data() + at_, buffer_.size() - at_);
        const auto c = static_cast<unsigned char>(pending[0]);
        ev = TerminalEvent{};
        if (c != kEsc) {
            const size_t n = char_length(c);
            if (n == 0) {  // a stray continuation byte
                drop(1);
                continue;
            }
            if (pending.size() < n) {
                if (!expired_) return false;
                drop(pending.size());
                continue;
            }
            const char32_t u = char_at(pending, n);
            drop(n);
            const int key = u == 0 && c >= 0x80 ? kNoKey : char_key(codepage_, u);
            if (key == kNoKey) continue;
            ev.key = key;
            return true;
        }
        size_t used = 0;
        const int r = escape(pending, ev, used);
        if (r < 0) return false;
        drop(used);
        if (r > 0) return true;
    }
    return false;
}

bool InputDecoder::flush(TerminalEvent& ev) {
    if (!waiting()) return false;
    expired_ = true;
    return next(ev);
}

}  // namespace xbn
