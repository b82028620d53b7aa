// The terminal input decoder, two ways. As raw bytes: the events do not depend on how the bytes
// were cut into reads, mouse cells stay within what a report can say, and nothing is held
// without end. As a script: the same input picks keys, Alt keys, mouse reports in each
// encoding (SGR, X10 with single bytes or UTF-8 positions, urxvt's) and strings to drop; they
// are encoded as a terminal sends them, and the decoder must give back exactly the events the
// script meant, whatever the cuts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "codepage.h"
#include "fuzz_input.h"
#include "terminal.h"

namespace {

using Event = std::tuple<int, int, int, int, int>;  // kind, key, row, col, buttons
using Events = std::vector<Event>;

void drain(xbn::InputDecoder& d, Events& out, bool pause) {
    xbn::TerminalEvent ev;
    for (;;) {
        if (!d.next(ev) && !(pause && d.flush(ev))) break;
        if (ev.row < 0 || ev.col < 0 || ev.row > 65534 || ev.col > 65534) std::abort();
        if (ev.buttons < 0 || ev.buttons > 7) std::abort();
        out.emplace_back(int(ev.kind), ev.key, ev.row, ev.col, ev.buttons);
    }
    if (pause && d.waiting()) std::abort();
}

void raw_bytes(const uint8_t* data, size_t size) {
    const unsigned read_size = data[0] % 7 + 1;  // bytes a read brings in the second run
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    xbn::InputDecoder whole, pieces;
    Events a, b;
    whole.feed(bytes, n);
    drain(whole, a, false);
    for (size_t at = 0; at < n; at += read_size) {
        pieces.feed(bytes + at, std::min<size_t>(read_size, n - at));
        drain(pieces, b, false);
    }
    if (a != b) std::abort();
    // What is left waiting is at most one short sequence: the end of the wait reads it.
    drain(whole, a, true);
}

// One thing a terminal sends: its bytes, the events meant, and whether a pause follows (a
// lone Esc, or Esc [ typed as Alt-[, is only told apart from a longer sequence by the wait).
struct Piece {
    std::string bytes;
    Events events;
    bool pause = false;
};

constexpr int kKey = int(xbn::TerminalEvent::Kind::Key);
constexpr int kMouse = int(xbn::TerminalEvent::Kind::Mouse);

Event key(int code) {
    return {kKey, code, 0, 0, 0};
}

// Cursor and function keys: what follows Esc [ (the modifier goes before the final byte), and
// the codes alone, with Shift, with Ctrl, with Alt.
struct Named {
    const char* number;  // "1" for the keys sent as Esc [ 1 ; m X
    char final;
    int plain, shift, ctrl, alt;
};
constexpr Named kNamed[] = {
    {"1", 'A', 5, 5, 397, 408},     {"1", 'B', 24, 24, 401, 416},   {"1", 'C', 4, 4, 2, 413},
    {"1", 'D', 19, 19, 26, 411},    {"1", 'H', 1, 1, 29, 407},      {"1", 'F', 6, 6, 23, 415},
    {"1", 'P', 28, -10, -20, -30},  {"1", 'S', -3, -13, -23, -33},  {"2", '~', 22, 22, 402, 418},
    {"3", '~', 7, 7, 403, 419},     {"5", '~', 18, 18, 31, 409},    {"6", '~', 3, 3, 30, 417},
    {"15", '~', -4, -14, -24, -34}, {"21", '~', -9, -19, -29, -39}, {"24", '~', -41, -43, -45, -47},
};

// The mouse as the script moves it: buttons held as the driver's bits.
struct Mouse {
    int buttons = 0;
    Event report(int button, bool release, int row, int col) {
        static const int kBit[3] = {1, 4, 2};
        if (button == 3)
            buttons = 0;
        else if (button >= 0)
            buttons = release ? buttons & ~kBit[button] : buttons | kBit[button];
        return {kMouse, 0, row, col, buttons};
    }
};

void append_utf8(std::string& s, unsigned v) {
    xbn::append_utf8(s, char32_t(v));
}

Piece piece(xbn::fuzzing::Reader& in, Mouse& mouse) {
    Piece p;
    const int form = in.byte() % 13;
    const uint8_t a = in.byte();
    switch (form) {
        case 0: {  // a printable character
            const char c = char(0x20 + a % 95);
            p.bytes = std::string(1, c);
            p.events = {key(c)};
            break;
        }
        case 1: {  // a letter of the code page's upper half, in UTF-8
            const auto b = uint8_t(0x80 | a);
            xbn::append_utf8(p.bytes, xbn::codepage_to_unicode(437, b));
            p.events = {key(b)};
            break;
        }
        case 2:  // the Esc key alone
            p.bytes = "\x1b";
            p.events = {key(27)};
            p.pause = true;
            break;
        case 3: {  // Alt with a printable character
            const char c = char(0x21 + a % 94);
            p.bytes = std::string("\x1b") + c;
            const int alt = xbn::alt_key(char32_t(c));
            p.events = {key(alt ? alt : c)};
            p.pause = std::string("[O]P_^").find(c) != std::string::npos;
            break;
        }
        case 4: {  // a named key, with a modifier or Esc before it for Alt
            const Named& k = kNamed[a % std::size(kNamed)];
            const int how = in.byte() % 5;  // alone, Shift, Alt, Ctrl, Esc before it
            static const int kParam[4] = {1, 2, 3, 5};
            const int codes[5] = {k.plain, k.shift, k.alt, k.ctrl, k.alt};
            if (how == 4) p.bytes = "\x1b";
            p.bytes += std::string("\x1b[") + k.number;
            if (how > 0 && how < 4) p.bytes += ";" + std::to_string(kParam[how]);
            p.bytes += k.final;
            p.events = {key(codes[how])};
            break;
        }
        case 5:    // SGR report
        case 6:    // X10 report, positions as single bytes
        case 7:    // X10 report, positions in UTF-8 (1005)
        case 8: {  // urxvt report (1015)
            const int button = a % 4, flags = in.byte() % 4;  // flags: 1 a move, 2 the wheel
            const bool release = (in.byte() & 1) != 0;
            int col = uint16_t(in.word()), row = uint16_t(in.word());
            const int most = form == 6 ? 222 : form == 7 ? 2014 : 65534;
            col %= most + 1;
            row %= most + 1;
            // X10 past what a byte holds: xterm sends a NUL, the far edge as the decoder reads it.
            const bool beyond = form == 6 && (a & 0x80) != 0;
            if (form == 6) {  // a byte that could begin UTF-8 is read as UTF-8 when it can be
                if (col + 33 >= 0xC2 && col + 33 <= 0xDF) col = 0xE0 - 33;
                if (row + 33 >= 0xC2 && row + 33 <= 0xDF) row = 0xE0 - 33;
            }
            const int sgr_button = button == 3 ? 0 : button;
            int code =
                (form == 5 ? sgr_button : button) | (flags & 1 ? 32 : 0) | (flags & 2 ? 64 : 0);
            if (form == 5) {
                p.bytes = "\x1b[<" + std::to_string(code) + ";" + std::to_string(col + 1) + ";" +
                          std::to_string(row + 1) + (release ? "m" : "M");
            } else if (form == 8) {
                p.bytes = "\x1b[" + std::to_string(code + 32) + ";" + std::to_string(col + 1) +
                          ";" + std::to_string(row + 1) + "M";
            } else {
                p.bytes = "\x1b[M";
                for (int v : {code + 32, beyond ? 0 : col + 33, row + 33}) {
                    if (form == 6)
                        p.bytes += char(v);
                    else
                        append_utf8(p.bytes, unsigned(v));
                }
            }
            if (!(flags & 2)) {
                const int pressed = flags & 1 ? -1 : form == 5 ? sgr_button : button;
                p.events = {mouse.report(pressed, form == 5 && release, row, beyond ? 65534 : col)};
            }
            break;
        }
        case 9:     // OSC, DCS, APC or PM with a body and a terminator
        case 10: {  // the same cut short by an Esc that begins a key
            static const char kOpen[] = "]P_^";
            p.bytes = std::string("\x1b") + kOpen[a % 4];
            const size_t len = in.byte() % 64;
            for (size_t i = 0; i < len; ++i) p.bytes += char(0x20 + in.byte() % 95);
            if (form == 10) {
                p.bytes += "\x1b[A";
                p.events = {key(5)};
            } else {
                static const char* const kEnd[] = {"\x07", "\x1b\\", "\xc2\x9c", "\x18"};
                p.bytes += kEnd[in.byte() % 4];
            }
            break;
        }
        case 11: {  // a key by its character (CSI u), alone, with Alt or with Ctrl
            const char c = char('a' + a % 26);
            const int how = in.byte() % 3;
            static const char* const kMods[] = {"", ";3", ";5"};
            p.bytes = "\x1b[" + std::to_string(int(c)) + kMods[how] + "u";
            p.events = {key(how == 0 ? c : how == 1 ? xbn::alt_key(char32_t(c)) : c & 0x1F)};
            break;
        }
        default: {  // Enter, Tab, Backspace, with Alt or without
            static const char kKeys[] = "\r\t\x7f";
            static const int kCodes[] = {13, 9, 8}, kAlt[] = {284, 421, 270};
            const int k = a % 3;
            const bool alt = (a & 4) != 0;
            p.bytes = std::string(alt ? "\x1b" : "") + kKeys[k];
            p.events = {key(alt ? kAlt[k] : kCodes[k])};
            break;
        }
    }
    return p;
}

void script(const uint8_t* data, size_t size) {
    xbn::fuzzing::Reader in{data, size};
    const unsigned read_size = in.byte() % 5 + 1;
    Mouse mouse;
    std::vector<Piece> pieces;
    while (in.n > 0 && pieces.size() < 200) pieces.push_back(piece(in, mouse));
    xbn::InputDecoder whole, cuts;
    Events meant, a, b;
    std::string run;  // bytes that come in one read, up to a pause
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        meant.insert(meant.end(), p.events.begin(), p.events.end());
        run += p.bytes;
        if (!p.pause && i + 1 < pieces.size()) continue;
        whole.feed(run.data(), run.size());
        drain(whole, a, true);
        for (size_t at = 0; at < run.size(); at += read_size) {
            cuts.feed(run.data() + at, std::min<size_t>(read_size, run.size() - at));
            drain(cuts, b, false);
        }
        drain(cuts, b, true);
        run.clear();
    }
    if (a != meant || b != meant) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    raw_bytes(data, size);
    script(data, size);
    return 0;
}
