// ASCII letters as the xBase language compares names and colour letters: a-z as A-Z, every
// other byte as it is, whatever the locale.
#pragma once

namespace xbn {

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

}  // namespace xbn
