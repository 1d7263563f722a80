// SPDX-License-Identifier: MIT
// Names typed on a command line (a kanji code, a code page, an encoding) match their table's
// spelling in either case of the ASCII letters.
#pragma once

#include <cstddef>
#include <string_view>

inline char ascii_upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper_case(a[i]) != ascii_upper_case(b[i])) return false;
    return true;
}
