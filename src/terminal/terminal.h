// A real terminal as the reference host's screen, keyboard and mouse: the painter that draws
// changed cells and the decoder of key and mouse input, shared by every console back-end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbn {

// The escape sequence that selects a TextAttribute's colours: the 8 colours of the PC in
// ANSI order, intensity as the bright foreground colours, blink as blink.
std::string attribute_sgr(uint8_t attribute);

// The characters a terminal takes, as its locale says: UTF-8, or one byte a character of a
// single-byte set, whose byte b from 0x80 on is the character high[b - 0x80] (0 where the set
// has none; 0x80 to 0x9F are the terminal's controls, never characters).
struct TerminalCharset {
    bool utf8 = true;
    std::array<char32_t, 128> high{};
};

// Draws a screen of ScreenCells as terminal output, only the cells that changed since the
// last frame. The cell under the mouse cursor, when there is one, shows its attribute
// inverted, as the text-mode mouse cursor does. On a terminal that is not UTF-8 the box lines
// come from its line-drawing set, other characters from its own set where it has them, and
// a '?' where it has not; every frame ends in the terminal's ordinary set.
class ScreenPainter {
  public:
    explicit ScreenPainter(int codepage = 437, const TerminalCharset& charset = {});
    // Output that brings the terminal from the last frame to this one; all of it the first time.
    std::string paint(const uint8_t* cells, int rows, int cols, int mouse_row = -1,
                      int mouse_col = -1);
    void invalidate() { shown_.clear(); }  // the next paint draws everything

  private:
    int codepage_;
    bool utf8_;
    struct Glyph {
        char byte;  // the byte sent for a code-page byte (not UTF-8)
        bool line;  // from the line-drawing set
    };
    std::array<Glyph, 256> glyphs_{};
    int rows_ = 0, cols_ = 0;
    std::vector<uint8_t> shown_;  // the cells as last drawn, the mouse cursor included
};

// One thing the person did.
struct TerminalEvent {
    enum class Kind { Key, Mouse };
    Kind kind = Kind::Key;
    int key = 0;           // the xBase key code (Key)
    int row = 0, col = 0;  // the cell under the mouse, from 0 (Mouse)
    int buttons = 0;       // held buttons after the event: bit 0 left, 1 right, 2 middle
};

// Turns the bytes a terminal sends into key codes and mouse reports. Mouse reports come in
// every encoding a terminal may choose: SGR (mode 1006), X10 (Esc [ M and three bytes, with
// positions past 223 as UTF-8, mode 1005, or as a NUL), and urxvt's decimal form (1015). Esc
// with a key is that key with Alt; OSC, DCS, APC and PM strings are dropped up to their
// terminator.
class InputDecoder {
  public:
    // Characters come in UTF-8, or one byte each in the charset's set.
    explicit InputDecoder(int codepage = 437, const TerminalCharset& charset = {})
        : codepage_(codepage), charset_(charset) {}
    void feed(const char* bytes, size_t n) {
        buffer_.append(bytes, n);
        expired_ = false;
    }
    // The next complete event; false when none is complete yet.
    bool next(TerminalEvent& event);
    // True when the bytes held could still be the start of a longer sequence (a lone Esc).
    bool waiting() const { return at_ < buffer_.size(); }
    // The wait for the rest of a sequence is over: the bytes held are read as they stand (a
    // lone Esc is the Esc key, Esc [ is Alt-[), and a report or string cut short is dropped.
    // Gives the first event this makes, as next does; next gives the rest.
    bool flush(TerminalEvent& event);

  private:
    int codepage_;
    TerminalCharset charset_;
    // The length of the character that starts with byte c (0: none does), and that character.
    size_t char_length(unsigned char c) const;
    char32_t char_at(std::string_view s, size_t n) const;
    // The bytes fed and not yet decoded are those of buffer_ from at_ on; read bytes are let
    // go in large pieces, so that decoding takes time in proportion to the input.
    std::string buffer_;
    size_t at_ = 0;
    bool expired_ = false;  // flush: nothing more is coming for what is held
    void drop(size_t n);
    int buttons_ = 0;
    // What an escape sequence at the start of pending is: 1 an event in ev, 0 nothing (the
    // bytes dropped), -1 not complete yet. used is the length it takes.
    int escape(std::string_view pending, TerminalEvent& ev, size_t& used);
    // The parts of escape, each for what its name says (Esc [, Esc [ M, Esc [ <, the other
    // control sequences, Esc O, the strings, Esc Esc), with escape's results.
    int csi(std::string_view pending, TerminalEvent& ev, size_t& used);
    int x10_mouse(std::string_view pending, TerminalEvent& ev, size_t& used);
    int sgr_mouse(std::string_view pending, TerminalEvent& ev, size_t& used);
    int csi_key(std::string_view pending, TerminalEvent& ev, size_t& used);
    int ss3(std::string_view pending, TerminalEvent& ev, size_t& used);
    int control_string(std::string_view pending, TerminalEvent& ev, size_t& used);
    int escape_escape(std::string_view pending, TerminalEvent& ev, size_t& used);
    int wait_or_drop(size_t held, size_t& used) const;
    bool mouse(int code, bool release, int col, int row, TerminalEvent& ev);
};

// The xBase Alt key code of the key that sends c (Alt-X is 301); 0 when the key has none.
int alt_key(char32_t c);

// Key codes of the xBase language.
enum XbaseKey {
    K_ENTER = 13,
    K_ESC = 27,
    K_BS = 8,
    K_TAB = 9,
    K_UP = 5,
    K_DOWN = 24,
    K_LEFT = 19,
    K_RIGHT = 4,
    K_HOME = 1,
    K_END = 6,
    K_PGUP = 18,
    K_PGDN = 3,
    K_DEL = 7,
    K_INS = 22,
    K_F1 = 28,
    K_F2 = -1,  // F2 to F10 are -1 to -9
    K_ALT_X = 301,
};

}  // namespace xbn
