// SPDX-License-Identifier: MIT
// Names typed on a command line (a kanji code, a code page, an encoding) match their table's
// spelling in either case of the ASCII letters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr char ascii_upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper_case(a[i]) != ascii_upper_case(b[i])) return false;
    return true;
}

// The text with its ASCII letters a-z upper-cased (every other byte as it is).
inline std::string ascii_upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = ascii_upper_case(c);
    return upper;
}
