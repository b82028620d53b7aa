// The screen built-ins of the shell (SETCOLOR, SAVESCREEN, RESTSCREEN, SETPOS, DISPOUT) and
// the options that print the screen when the script ends (--show, --colour).
#include "ext_screen.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console_text.h"
#include "numbers.h"
#include "screen_print.h"
#include "shell.h"
#include "tty_mode.h"

namespace xbn::shell {

// What --show and --colour asked for.
struct ScreenOptions {
    bool show = false;
    enum class Colour { Auto, Always, Never } colour = Colour::Auto;
};

namespace {

// A coordinate, held well inside int so that clipping cannot overflow.
int coordinate(const Args& a, size_t i, int missing) {
    return int(a.whole(i, missing, 1e6));
}

struct Rect {
    int top, left, bottom, right;
    size_t bytes() const { return size_t(bottom - top + 1) * size_t(right - left + 1) * 2; }
};

std::string screen_name(const Screen& screen) {
    return std::to_string(screen.cols()) + " x " + std::to_string(screen.rows()) + " screen";
}

// Arguments 1 to 4 as a rectangle, missing ones the screen's edges, clipped to the screen.
Rect screen_rect(Session& s, const Args& a) {
    const Screen& screen = s.host.screen();
    Rect r{coordinate(a, 0, 0), coordinate(a, 1, 0), coordinate(a, 2, screen.rows() - 1),
           coordinate(a, 3, screen.cols() - 1)};
    if (r.bottom < r.top)
        a.fail("bottom row " + std::to_string(r.bottom) + " is above top row " +
               std::to_string(r.top));
    if (r.right < r.left)
        a.fail("right column " + std::to_string(r.right) + " is left of left column " +
               std::to_string(r.left));
    if (!screen.clip(r.top, r.left, r.bottom, r.right))
        a.fail("the rectangle lies wholly off the " + screen_name(screen));
    return r;
}

// The attribute of a colour setting's standard pair (up to the first comma) as the xBase
// runtime reads it, which is not the routines' letter rule: every modifier counts wherever it
// stands ("+" brightens and "*" blinks from either part), a number is a colour of its own
// (14/1), N clears the colour, U is blue, I is N/W and X blanks the foreground. Each slash
// closes the foreground with what was read so far, so "/B" is black on blue. -1 when the pair
// holds nothing the runtime reads (blanks, unknown letters): the colour then stays.
int setting_attribute(std::string_view setting) {
    setting = setting.substr(0, setting.find_first_of(std::string_view(",\0", 2)));
    int fore = 0, colour = 0, number = -1;
    bool background = false, bright = false, blink = false, read = false;
    for (const char c : setting) {
        if (c >= '0' && c <= '9') {
            number = (number < 0 ? 0 : number % 1000) * 10 + (c - '0');
            colour = number & 0x0F;  // bit 3 is the intensity, or blink in the background
            read = true;
            continue;
        }
        number = -1;
        switch (std::toupper(static_cast<unsigned char>(c))) {
            case 'B':
                colour |= 1;
                break;
            case 'G':
                colour |= 2;
                break;
            case 'R':
                colour |= 4;
                break;
            case 'W':
                colour |= 7;
                break;
            case 'N':
                colour &= 8;
                break;
            case 'U':
                colour = (colour & 8) | 1;
                break;
            case 'I':
                fore = 0, colour = 7, background = true;
                break;
            case 'X':
                fore = 0, colour = 0;
                break;
            case '+':
                bright = true;
                break;
            case '*':
                blink = true;
                break;
            case '/':
                fore = colour, colour = 0, background = true;
                break;
            default:
                continue;  // not read: no part of a colour
        }
        read = true;
    }
    if (!read) return -1;
    if (!background) fore = colour, colour = 0;
    return fore | colour << TEXT_ATTR_BACK_SHIFT | (bright ? TEXT_ATTR_INTENSITY : 0) |
           (blink ? TEXT_ATTR_BLINK : 0);
}

void print_screen(Session& s) {
    const ScreenOptions& o = *s.screen_options;
    if (!o.show || !s.started) return;
    const bool colour = o.colour == ScreenOptions::Colour::Always ||
                        (o.colour == ScreenOptions::Colour::Auto && isatty(fileno(s.out)));
    // In terminal mode the terminal is given back first, or the lines would vanish with it
    // (terminal mode's own finish hook, which runs before this one, has done so already).
    if (TtyMode* tty = tty_mode(s)) tty->terminal.leave();
    const Screen& screen = s.host.screen();
    for (int row = 0; row < screen.rows(); ++row) {
        const std::string line = screen_row_text(screen, row, colour, s.codepage) + '\n';
        if (!console_write_text(s.out, line)) std::fwrite(line.data(), 1, line.size(), s.out);
    }
    std::fflush(s.out);
}

// The screen's colour, its rectangles, the cursor and plain output.
void add_screen(Tables& t) {
    t.builtin("SETCOLOR", 0, 1, [](Session& s, Args& a) {
        Value previous = Value::character(s.host.colour_setting);
        if (a.has(0)) {
            const std::string& setting = a.text(0);
            // The screen keeps its colours; only what is written from now on changes. An
            // empty setting is the default colour.
            const int attribute = setting.empty() ? 0x07 : setting_attribute(setting);
            if (attribute >= 0) s.host.colour_attribute = uint8_t(attribute);
            s.host.colour_setting = setting;
        }
        return previous;
    });
    t.builtin("SAVESCREEN", 0, 4, [](Session& s, Args& a) {
        const Rect r = screen_rect(s, a);
        s.check_text_size(r.bytes());
        std::string cells(r.bytes(), '\0');
        s.host.screen().save(r.top, r.left, r.bottom, r.right,
                             reinterpret_cast<uint8_t*>(cells.data()));
        return Value::character(std::move(cells));
    });
    t.builtin("RESTSCREEN", 5, 5, [](Session& s, Args& a) {
        const std::string& given = a.text(4);
        const Rect r = screen_rect(s, a);
        // A short string restores the cells it holds; the rest of the rectangle stays.
        std::vector<uint8_t> cells(r.bytes());
        Screen& screen = s.host.screen();
        screen.save(r.top, r.left, r.bottom, r.right, cells.data());
        std::memcpy(cells.data(), given.data(), std::min(cells.size(), given.size() / 2 * 2));
        screen.restore(r.top, r.left, r.bottom, r.right, cells.data());
        return Value::nil();
    });
    t.builtin("SETPOS", 2, 2, [](Session& s, Args& a) {
        const Screen& screen = s.host.screen();
        const int row = coordinate(a, 0, -1), col = coordinate(a, 1, -1);
        if (row < 0 || row >= screen.rows() || col < 0 || col >= screen.cols())
            a.fail("row " + std::to_string(row) + ", column " + std::to_string(col) +
                   " is off the " + screen_name(screen));
        s.host.cursor_row = row;
        s.host.cursor_col = col;
        return Value::nil();
    });
    // SCROLL([top], [left], [bottom], [right], [rows], [cols]): the rectangle's cells move up
    // by rows (down when negative) and left by cols (right when negative); cells with nothing
    // to come from are blanks in the current colour. Without rows and cols it is cleared.
    // A rectangle off the screen or upside down does nothing.
    t.builtin("SCROLL", 0, 6, [](Session& s, Args& a) {
        Screen& screen = s.host.screen();
        int top = coordinate(a, 0, 0), left = coordinate(a, 1, 0);
        int bottom = coordinate(a, 2, screen.rows() - 1);
        int right = coordinate(a, 3, screen.cols() - 1);
        const int rows = coordinate(a, 4, 0), cols = coordinate(a, 5, 0);
        if (bottom < top || right < left || !screen.clip(top, left, bottom, right))
            return Value::nil();
        std::vector<uint8_t> before(Rect{top, left, bottom, right}.bytes());
        screen.save(top, left, bottom, right, before.data());
        const int width = right - left + 1;
        for (int r = top; r <= bottom; ++r) {
            for (int c = left; c <= right; ++c) {
                const int from_r = r + rows, from_c = c + cols;
                uint8_t* cell = screen.cell(r, c);
                if ((rows == 0 && cols == 0) || from_r < top || from_r > bottom || from_c < left ||
                    from_c > right) {
                    cell[0] = ' ';
                    cell[1] = s.host.colour_attribute;
                } else {
                    const uint8_t* from =
                        &before[(size_t(from_r - top) * size_t(width) + size_t(from_c - left)) * 2];
                    cell[0] = from[0];
                    cell[1] = from[1];
                }
            }
        }
        return Value::nil();
    });
    // SETCURSOR([shape]): the cursor's shape, 0 none (hidden) to 4; gives the one before. As
    // the runtime does, a number outside 0 to 4 is the normal shape, and anything but a number
    // changes nothing.
    t.builtin("SETCURSOR", 0, 1, [](Session& s, Args& a) {
        const int before = s.cursor->shape;
        if (a.has(0) && a[0].get().kind == Value::Kind::Numeric) {
            const double shape = std::trunc(a.number(0));
            s.cursor->shape = shape >= 0 && shape <= 4 ? int(shape) : 1;
        }
        return Value::numeric(before);
    });
    t.builtin("DISPOUT", 1, 1, [](Session& s, Args& a) {
        screen_write(s, value_text(a[0].get()));
        return Value::nil();
    });
}

// What the commands @ ... SAY, @ ... CLEAR, CLS and SET CURSOR are made of.
void add_commands(Tables& t) {
    t.builtin("DEVPOS", 2, 2, [](Session& s, Args& a) {
        const int row = coordinate(a, 0, -1), col = coordinate(a, 1, -1);
        s.host.cursor_row = row;
        s.host.cursor_col = col;
        return Value::nil();
    });
    // DEVOUT(value [, colour]): a number shown as STR shows it, as on the runtime's screen.
    t.builtin("DEVOUT", 1, 2, [](Session& s, Args& a) {
        const Value& v = a[0].get();
        const std::string text = v.kind == Value::Kind::Numeric ? str_default(v) : value_text(v);
        const uint8_t before = s.host.colour_attribute;
        if (a.has(1)) {
            const int attribute = setting_attribute(a.text(1));
            if (attribute >= 0) s.host.colour_attribute = uint8_t(attribute);
        }
        screen_write(s, text);
        s.host.colour_attribute = before;
        return Value::nil();
    });
}

void add_options(Tables& t) {
    t.option({"show", "", "print the screen when the script ends, one line per row", false,
              [](Session& s, const std::string&) -> std::string {
                  s.screen_options->show = true;
                  return "";
              }});
    t.option({"colour", "WHEN",
              "the screen of --show in colour: always, never or auto (a " XBN_TERMINAL ")", true,
              [](Session& s, const std::string& v) -> std::string {
                  ScreenOptions& o = *s.screen_options;
                  if (v.empty() || v == "always")
                      o.colour = ScreenOptions::Colour::Always;
                  else if (v == "never")
                      o.colour = ScreenOptions::Colour::Never;
                  else if (v == "auto")
                      o.colour = ScreenOptions::Colour::Auto;
                  else
                      return "--colour takes always, never or auto, not '" + v + "'";
                  return "";
              }});
}

void add(Tables& t) {
    add_screen(t);
    add_commands(t);
    add_options(t);
}

}  // namespace

const Module kScreenModule{"screen", add, nullptr, print_screen};

}  // namespace xbn::shell
