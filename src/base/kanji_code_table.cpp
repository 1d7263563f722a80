// SPDX-License-Identifier: MIT
#include "base/kanji_code_table.h"

#include <vector>

#include "base/ascii_letters.h"

// Finds a kanji code by name in any letter case, -1 when none matches, and lists the names as a
// sentence does; the short overloads use the full kanji_codes table.
int kanji_code_named(std::span<const kanji_code_info> codes, std::string_view name) {
    for (const kanji_code_info& code : codes)
        if (same_letters(name, code.name)) return code.value;
    return -1;
}

int kanji_code_named(const char* name) {
    return kanji_code_named(kanji_codes, name);
}

std::string kanji_code_list(std::span<const kanji_code_info> codes) {
    std::vector<const char*> names;
    // Two passes put codes with kanji first, each group in table order, so BINARY moves from first
    // row to last name.
    for (bool kanji : {true, false})
        for (const kanji_code_info& code : codes)
            if (code.has_kanji == kanji) names.push_back(code.name);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
        list += names[i];
    }
    return list;
}

std::string kanji_code_list() {
    return kanji_code_list(kanji_codes);
}
