// The Windows console through its own calls: the painter's and the shell's output, escape
// sequences and all, as cells, attributes and UTF-16 text.
#include "console_api_windows.h"

#include <io.h>

#include <cstdlib>

#include "codepage.h"
#include "console_text.h"

namespace xbn {

namespace {

// ANSI colour number to the PC's (bit 0 blue, 1 green, 2 red), which the console shares.
constexpr WORD kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The length of the escape sequence at the start of s (which starts with Esc), 0 when it is
// not complete yet. A CSI sequence ends at its final byte, any other at the byte after Esc.
size_t sequence_length(std::string_view s) {
    if (s.size() < 2) return 0;
    if (s[1] != '[') return 2;
    for (size_t i = 2; i < s.size(); ++i)
        if (s[i] >= 0x40 && s[i] <= 0x7E) return i + 1;
    return 0;
}

// The length of the UTF-8 character at the start of s, 0 when it is cut off; a byte that
// starts no character counts as one (shown as U+FFFD).
size_t utf8_length(std::string_view s, char32_t& c) {
    const auto b = static_cast<unsigned char>(s[0]);
    size_t n = b < 0x80             ? 1
               : (b & 0xE0) == 0xC0 ? 2
               : (b & 0xF0) == 0xE0 ? 3
               : (b & 0xF8) == 0xF0 ? 4
                                    : 0;
    if (n == 0) {
        c = 0xFFFD;
        return 1;
    }
    if (s.size() < n) return 0;
    c = n == 1 ? b : b & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        const auto t = static_cast<unsigned char>(s[i]);
        if ((t & 0xC0) != 0x80) {
            c = 0xFFFD;
            return i;
        }
        c = (c << 6) | (t & 0x3F);
    }
    return n;
}

// The first number of a CSI's parameters, def when it has none.
int first_param(std::string_view params, int def) {
    if (params.empty() || params[0] < '0' || params[0] > '9') return def;
    return std::atoi(std::string(params).c_str());
}

int second_param(std::string_view params, int def) {
    const size_t semi = params.find(';');
    return semi == std::string_view::npos ? def : first_param(params.substr(semi + 1), def);
}

}  // namespace

WORD console_sgr(std::string_view params, WORD current, WORD normal) {
    WORD a = current;
    if (params.empty()) return normal;
    size_t at = 0;
    while (at <= params.size()) {
        size_t end = params.find(';', at);
        if (end == std::string_view::npos) end = params.size();
        const std::string_view p = params.substr(at, end - at);
        const int n = p.empty() ? 0 : std::atoi(std::string(p).c_str());
        if (n == 0) {
            a = normal;
        } else if (n == 1) {
            a |= FOREGROUND_INTENSITY;
        } else if (n == 5) {
            a |= BACKGROUND_INTENSITY;
        } else if (n == 22) {
            a &= WORD(~FOREGROUND_INTENSITY);
        } else if (n == 25) {
            a &= WORD(~BACKGROUND_INTENSITY);
        } else if (n >= 30 && n <= 37) {
            a = WORD((a & ~0x07) | kPcColour[n - 30]);
        } else if (n == 39) {
            a = WORD((a & ~0x0F) | (normal & 0x0F));
        } else if (n >= 40 && n <= 47) {
            a = WORD((a & ~0x70) | (kPcColour[n - 40] << 4));
        } else if (n == 49) {
            a = WORD((a & ~0xF0) | (normal & 0xF0));
        } else if (n >= 90 && n <= 97) {
            a = WORD((a & ~0x0F) | kPcColour[n - 90] | FOREGROUND_INTENSITY);
        } else if (n >= 100 && n <= 107) {
            a = WORD((a & ~0xF0) | (kPcColour[n - 100] << 4) | BACKGROUND_INTENSITY);
        }
        at = end + 1;
    }
    return a;
}

void ConsoleCells::flush() {
    if (run_.empty()) return;
    SMALL_RECT area{SHORT(run_col_), SHORT(run_row_), SHORT(run_col_ + int(run_.size()) - 1),
                    SHORT(run_row_)};
    WriteConsoleOutputW(out_, run_.data(), COORD{SHORT(run_.size()), 1}, COORD{0, 0}, &area);
    run_.clear();
}

void ConsoleCells::sequence(std::string_view params, char final) {
    if (!params.empty() && params[0] == '?') return;  // modes: the console has none of them
    if (final == 'm') {
        attr_ = console_sgr(params, attr_, normal_);
    } else if (final == 'H') {
        flush();
        row_ = first_param(params, 1) - 1;
        col_ = second_param(params, 1) - 1;
        if (row_ < 0) row_ = 0;
        if (col_ < 0) col_ = 0;
    } else if (final == 'J' && first_param(params, 0) == 2) {
        flush();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(out_, &info)) return;
        const DWORD cells = DWORD(info.dwSize.X) * DWORD(info.dwSize.Y);
        DWORD done = 0;
        FillConsoleOutputCharacterW(out_, L' ', cells, COORD{0, 0}, &done);
        FillConsoleOutputAttribute(out_, attr_, cells, COORD{0, 0}, &done);
    }
}

void ConsoleCells::write(std::string_view bytes) {
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_ + std::string(bytes);
        pending_.clear();
        bytes = joined;
    }
    size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        if (rest[0] == '\x1b') {
            const size_t n = sequence_length(rest);
            if (n == 0) {
                pending_ = std::string(rest);
                break;
            }
            if (n > 2) sequence(rest.substr(2, n - 3), rest[n - 1]);
            at += n;
            continue;
        }
        char32_t c = 0;
        const size_t n = utf8_length(rest, c);
        if (n == 0) {
            pending_ = std::string(rest);
            break;
        }
        at += n;
        if (c < 0x20) continue;  // the painter sends no control characters but Esc
        if (run_.empty() || run_row_ != row_ || run_col_ + int(run_.size()) != col_) {
            flush();
            run_row_ = row_;
            run_col_ = col_;
        }
        CHAR_INFO cell{};
        cell.Char.UnicodeChar = c > 0xFFFF ? L'\xFFFD' : wchar_t(c);
        cell.Attributes = attr_;
        run_.push_back(cell);
        ++col_;
    }
    flush();
    SetConsoleCursorPosition(out_, COORD{SHORT(col_), SHORT(row_)});
}

bool console_stream_write(FILE* f, std::string_view bytes) {
    const HANDLE h = HANDLE(_get_osfhandle(_fileno(f)));
    DWORD mode = 0;
    if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
    std::fflush(f);
    // The attribute the console had when the shell first wrote to it is the one "0" restores.
    static HANDLE seen = INVALID_HANDLE_VALUE;
    static WORD normal = 0x07, attr = 0x07;
    if (h != seen) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(h, &info)) normal = attr = info.wAttributes;
        seen = h;
    }
    std::wstring text;
    auto put = [&] {
        if (text.empty()) return;
        DWORD done = 0;
        WriteConsoleW(h, text.data(), DWORD(text.size()), &done, nullptr);
        text.clear();
    };
    size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        if (rest[0] == '\x1b') {
            size_t n = sequence_length(rest);
            if (n == 0) break;  // cut off: left out
            if (n > 2 && rest[n - 1] == 'm' && rest[2] != '?') {
                put();
                attr = console_sgr(rest.substr(2, n - 3), attr, normal);
                SetConsoleTextAttribute(h, attr);
            }
            at += n;
            continue;
        }
        char32_t c = 0;
        size_t n = utf8_length(rest, c);
        if (n == 0) {
            c = 0xFFFD;
            n = rest.size();
        }
        at += n;
        if (c > 0xFFFF) {
            c -= 0x10000;
            text += wchar_t(0xD800 + (c >> 10));
            text += wchar_t(0xDC00 + (c & 0x3FF));
        } else {
            text += wchar_t(c);
        }
    }
    put();
    return true;
}

bool console_has_vt() {
    const HANDLE probe =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    bool vt = false;
    if (SetConsoleMode(probe, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        // A colour reset takes no cell where the sequences are carried out.
        const char reset[] = "\x1b[0m";
        DWORD done = 0;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        vt = WriteConsoleA(probe, reset, DWORD(sizeof reset - 1), &done, nullptr) &&
             GetConsoleScreenBufferInfo(probe, &info) && info.dwCursorPosition.X == 0 &&
             info.dwCursorPosition.Y == 0;
    }
    CloseHandle(probe);
    return vt;
}

}  // namespace xbn

namespace xbn {

bool console_write_text(FILE* f, std::string_view bytes) {
    return console_stream_write(f, bytes);
}

bool console_write_codepage(FILE* f, std::string_view bytes, int codepage) {
    DWORD mode = 0;
    if (!GetConsoleMode(HANDLE(_get_osfhandle(_fileno(f))), &mode)) return false;
    std::string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        if (static_cast<unsigned char>(b) < 0x80)
            text += b;
        else
            append_utf8(text, codepage_to_unicode(codepage, static_cast<unsigned char>(b)));
    }
    return console_stream_write(f, text);
}

}  // namespace xbn
