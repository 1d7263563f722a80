// SPDX-License-Identifier: MIT
// The invariants of the code tables, checked while the library is compiled.
#include "base/code_tables.h"

namespace {

constexpr bool is_permutation(const byte_table& table) {
    bool seen[256] = {};
    for (std::uint8_t value : table) {
        if (seen[value]) return false;
        seen[value] = true;
    }
    return true;
}

constexpr bool are_inverses(const byte_table& forward, const byte_table& backward) {
    for (int c = 0; c < 256; ++c) {
        if (backward[forward[c]] != c || forward[backward[c]] != c) return false;
    }
    return true;
}

// The JIS first bytes 0x21-0x3D give first + 0x3F, 0x3E gives 0x7E, 0x3F-0x5E give first + 0x41
// and 0x5F-0x7E give first + 0x81; every other index gives 0, and ank_to_jis_row undoes it.
constexpr bool rows_are_right() {
    for (int first = 0; first < 256; ++first) {
        int pc = first < 0x21 || first > 0x7E ? 0
                 : first <= 0x3D              ? first + 0x3F
                 : first == 0x3E              ? 0x7E
                 : first <= 0x5E              ? first + 0x41
                                              : first + 0x81;
        if (jis_row_to_ank[first] != pc) return false;
        if (pc != 0 && ank_to_jis_row[pc] != first) return false;
    }
    int mapped = 0;
    for (int pc = 0; pc < 256; ++pc) {
        if (ank_to_jis_row[pc] == 0) continue;
        ++mapped;
        if (jis_row_to_ank[ank_to_jis_row[pc]] != pc) return false;
    }
    return mapped == 94;
}

static_assert(is_permutation(ank_to_ebcdic));
static_assert(are_inverses(ank_to_ebcdic, ebcdic_to_ank));
static_assert(rows_are_right());
static_assert(ank_to_jis_row[0x7D] == 0 && ank_to_jis_row[0x7F] == 0 && ank_to_jis_row[0xA0] == 0);

}  // namespace
