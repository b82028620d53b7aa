// The screen painter against a model terminal: whatever two frames (and mouse cells) it is
// given, the terminal that runs its output shows each frame exactly, cell by cell, in its
// colours, and no write relies on the terminal wrapping a line. A terminal of ASCII alone gets
// 7-bit bytes only, the box lines from its line-drawing set, and each frame ends in its
// ordinary set.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codepage.h"
#include "terminal.h"

namespace {

// PC colour numbers in ANSI order, and back.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Terminal {
    int rows, cols;
    bool ascii;  // not UTF-8: one 7-bit byte a cell, G0 the ordinary or the line-drawing set
    std::vector<char32_t> text;
    std::vector<int> attr;
    int row = 0, col = 0, current = -1;
    bool lines = false;  // G0 is the line-drawing set

    Terminal(int r, int c, bool a)
        : rows(r), cols(c), ascii(a), text(size_t(r * c), 0xFFFF), attr(size_t(r * c), -1) {}

    // Builds the attribute from nothing, not from the current one, so every sequence must carry
    // the full colour state. For example 0;97;44 goes 0x07, 0x0F, 0x1F: bright white on blue. A 0
    // later in the list discards what came before it.
    void sgr(const std::vector<int>& params) {
        int a = 0;
        for (int p : params) {
            if (p == 0)
                a = 0x07;
            else if (p >= 30 && p <= 37)
                a = (a & 0xF0) | kAnsiToPc[p - 30];
            else if (p >= 90 && p <= 97)
                a = (a & 0xF0) | 0x08 | kAnsiToPc[p - 90];
            else if (p >= 40 && p <= 47)
                a = (a & 0x8F) | kAnsiToPc[p - 40] << 4;
            else if (p == 5)
                a |= 0x80;
            else
                std::abort();
        }
        current = a;
    }

    void run(const std::string& out) {
        size_t i = 0;
        while (i < out.size()) {
            const auto c = static_cast<unsigned char>(out[i]);
            if (c == 0x1B && ascii && i + 2 < out.size() && out[i + 1] == '(') {
                if (out[i + 2] != '0' && out[i + 2] != 'B') std::abort();
                lines = out[i + 2] == '0';
                i += 3;
                continue;
            }
            if (c == 0x1B) {
                if (i + 1 >= out.size() || out[i + 1] != '[') std::abort();
                i += 2;
                std::vector<int> params{0};
                while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';')) {
                    if (out[i] == ';')
                        params.push_back(0);
                    else
                        params.back() = params.back() * 10 + (out[i] - '0');
                    ++i;
                }
                if (i >= out.size()) std::abort();
                const char final = out[i++];
                if (final == 'H') {
                    if (params.size() != 2) std::abort();
                    row = params[0] - 1;
                    col = params[1] - 1;
                } else if (final == 'J') {
                    std::fill(text.begin(), text.end(), 0xFFFF);
                    std::fill(attr.begin(), attr.end(), -1);
                } else if (final == 'm') {
                    sgr(params);
                } else {
                    std::abort();
                }
                continue;
            }
            if (ascii && (c < 0x20 || c >= 0x7F)) std::abort();
            size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            if (i + n > out.size()) std::abort();
            char32_t u = n == 1 ? c : char32_t(c & (0x7F >> n));
            for (size_t k = 1; k < n; ++k) u = (u << 6) | (out[i + k] & 0x3F);
            i += n;
            if (row < 0 || row >= rows || col < 0 || col >= cols || current < 0) std::abort();
            // A line-drawing character is kept apart from the letter that chose it.
            text[size_t(row * cols + col)] = lines ? 0x110000 + u : u;
            attr[size_t(row * cols + col)] = current;
            ++col;
        }
        if (lines) std::abort();  // a frame left the line-drawing set chosen
    }

    // What a cell of the code page shows on this terminal.
    char32_t shown(int codepage, uint8_t byte) const {
        const char32_t u = xbn::codepage_to_unicode(codepage, byte);
        if (!ascii) return u;
        if (u >= 0x20 && u < 0x7F) return u;
        const char line = xbn::line_drawing_char(u);
        return line ? 0x110000 + char32_t(line) : U'?';
    }

    void check(int codepage, const std::vector<uint8_t>& cells, int mouse_row, int mouse_col) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const size_t i = size_t(r * cols + c);
                int a = cells[2 * i + 1];
                if (r == mouse_row && c == mouse_col)
                    a = (a & 0x88) | (a & 0x07) << 4 | (a >> 4 & 0x07);
                if (text[i] != shown(codepage, cells[2 * i]) || attr[i] != a) std::abort();
            }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    const int rows = 1 + data[0] % 6, cols = 1 + data[1] % 10;
    const int codepage = data[2] & 1 ? 852 : 437;
    xbn::TerminalCharset charset;
    charset.utf8 = !(data[2] & 2);
    const int mouse[2][2] = {{data[3] % 8 - 1, data[4] % 12 - 1},
                             {data[5] % 8 - 1, data[6] % 12 - 1}};
    const size_t count = size_t(rows * cols * 2);
    std::vector<uint8_t> frames[2];
    for (int f = 0; f < 2; ++f) {
        frames[f].resize(count);
        for (size_t i = 0; i < count; ++i) {
            const size_t at = 7 + size_t(f) * count + i;
            // The second frame repeats the first where the input has run out: few changes.
            frames[f][i] = at < size ? data[at] : f ? frames[0][i] : uint8_t(i);
        }
    }
    xbn::ScreenPainter painter(codepage, charset);
    Terminal term(rows, cols, !charset.utf8);
    for (int f = 0; f < 2; ++f) {
        term.run(painter.paint(frames[f].data(), rows, cols, mouse[f][0], mouse[f][1]));
        term.check(codepage, frames[f], mouse[f][0], mouse[f][1]);
    }
    if (!painter.paint(frames[1].data(), rows, cols, mouse[1][0], mouse[1][1]).empty())
        std::abort();
    return 0;
}
