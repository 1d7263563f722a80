// SPDX-License-Identifier: MIT
#include "base/kanji_code_table.h"

#include <vector>

namespace {

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper_case(a[i]) != upper_case(b[i])) return false;
    return true;
}

}  // namespace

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
