// The screen painter and the input decoder of the terminal back-end (no system calls here).
#include "terminal.h"

#include <xbnative/attribute.h>

#include <algorithm>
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
            append_utf8(out, codepage_to_unicode(codepage_, ch));
            at_row = r;
            at_col = c + 1;
            // The terminal does not wrap a write into the last column into the next row.
            if (at_col >= cols) at_row = -1;
        }
    }
    if (!out.empty()) out += "\x1b[0m";
    return out;
}

namespace {

struct Named {
    const char* seq;  // what follows the Esc
    int key;
};

// Cursor and function keys as xterm-like terminals send them.
constexpr Named kSequences[] = {
    {"[A", K_UP},   {"[B", K_DOWN},  {"[C", K_RIGHT}, {"[D", K_LEFT},  {"OA", K_UP},
    {"OB", K_DOWN}, {"OC", K_RIGHT}, {"OD", K_LEFT},  {"[H", K_HOME},  {"[F", K_END},
    {"OH", K_HOME}, {"OF", K_END},   {"[1~", K_HOME}, {"[7~", K_HOME}, {"[4~", K_END},
    {"[8~", K_END}, {"[5~", K_PGUP}, {"[6~", K_PGDN}, {"[3~", K_DEL},  {"[2~", K_INS},
    {"OP", K_F1},   {"OQ", -1},      {"OR", -2},      {"OS", -3},      {"[11~", K_F1},
    {"[12~", -1},   {"[13~", -2},    {"[14~", -3},    {"[15~", -4},    {"[17~", -5},
    {"[18~", -6},   {"[19~", -7},    {"[20~", -8},    {"[21~", -9},    {"[[A", K_F1},
    {"[[B", -1},    {"[[C", -2},     {"[[D", -3},     {"[[E", -4},
};

// The longest escape sequence waited for: a longer one that has not ended is no sequence a
// terminal sends, and is dropped, so that no input is held or scanned again without end.
constexpr size_t kMostSequence = 32;

// The largest number a mouse report's fields take.
constexpr int kMostReported = 65535;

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

}  // namespace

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

bool InputDecoder::next(TerminalEvent& ev) {
    while (at_ < buffer_.size()) {
        const std::string_view pending(buffer_.data() + at_, buffer_.size() - at_);
        const auto c = static_cast<unsigned char>(pending[0]);
        ev = TerminalEvent{};
        if (c != 0x1B) {
            const size_t n = utf8_length(c);
            if (n == 0) {  // a stray continuation byte
                drop(1);
                continue;
            }
            if (pending.size() < n) return false;
            char32_t u = n == 1 ? c : char32_t(c & (0x7F >> n));
            for (size_t i = 1; i < n; ++i) u = (u << 6) | (pending[i] & 0x3F);
            drop(n);
            if (u == '\r' || u == '\n') {
                ev.key = K_ENTER;
            } else if (u == 0x7F || u == 0x08) {
                ev.key = K_BS;
            } else if (u < 0x80) {
                ev.key = int(u);
            } else {
                const int b = codepage_from_unicode(codepage_, u);
                if (b < 0) continue;  // not on this code page
                ev.key = b;
            }
            return true;
        }
        if (pending.size() == 1) return false;  // Esc alone, or the start of a sequence
        // SGR mouse report: Esc [ < b ; x ; y (M pressed or moved, m released)
        if (pending.compare(1, 2, "[<") == 0) {
            size_t end = 3;
            while (end < pending.size() && end < kMostSequence && sgr_byte(pending[end])) ++end;
            if (end >= pending.size()) return false;
            if (pending[end] != 'M' && pending[end] != 'm') {
                drop(end);  // malformed or too long: drop it
                continue;
            }
            int v[3] = {0, 0, 0}, k = 0;
            for (size_t i = 3; i < end && k < 3; ++i) {
                if (pending[i] == ';')
                    ++k;
                else  // a number past any screen's size counts as the largest there is
                    v[k] = std::min(v[k] * 10 + (pending[i] - '0'), kMostReported);
            }
            const bool release = pending[end] == 'm';
            drop(end + 1);
            const int code = v[0];
            if (code & 64) continue;  // the wheel is no button of the driver
            // Terminal buttons 0 left, 1 middle, 2 right; the driver's bits 0 left, 1 right, 2
            // middle.
            static const int kBit[4] = {1, 4, 2, 0};
            const int bit = kBit[code & 3];
            if (!(code & 32)) {
                if (release)
                    buttons_ &= ~bit;
                else
                    buttons_ |= bit;
            }
            ev.kind = TerminalEvent::Kind::Mouse;
            ev.col = v[1] > 0 ? v[1] - 1 : 0;
            ev.row = v[2] > 0 ? v[2] - 1 : 0;
            ev.buttons = buttons_;
            return true;
        }
        bool partial = false;
        for (const Named& s : kSequences) {
            const size_t n = std::strlen(s.seq);
            if (pending.compare(1, n, s.seq) == 0) {
                drop(n + 1);
                ev.key = s.key;
                return true;
            }
            if (pending.size() - 1 < n &&
                std::strncmp(pending.data() + 1, s.seq, pending.size() - 1) == 0)
                partial = true;
        }
        if (partial) return false;
        if (pending[1] == '[' || pending[1] == 'O') {
            // An unknown sequence: skip to its final byte.
            size_t end = 2;
            while (end < pending.size() && end < kMostSequence &&
                   !(pending[end] >= 0x40 && pending[end] <= 0x7E))
                ++end;
            if (end >= pending.size()) return false;
            drop(end == kMostSequence ? end : end + 1);
            continue;
        }
        // Esc followed by an ordinary byte: the Esc key, then that byte.
        drop(1);
        ev.key = K_ESC;
        return true;
    }
    return false;
}

bool InputDecoder::flush(TerminalEvent& ev) {
    if (!waiting()) return false;
    const bool lone_esc = buffer_.size() - at_ == 1 && buffer_[at_] == '\x1b';
    buffer_.clear();
    at_ = 0;
    if (!lone_esc) return false;
    ev = TerminalEvent{};
    ev.key = K_ESC;
    return true;
}

}  // namespace xbn
