// SPDX-License-Identifier: MIT
// Lookups in the Shift-JIS table (sjis_table.cpp), both directions.
#include <algorithm>
#include <vector>

#include "text/sjis_table.h"

namespace {

// A character goes to Shift-JIS by binary search, first in the main table and then in the fold
// table; a code comes back through an array of 0x10000 elements filled from the main table alone.
// A look-alike is therefore one-way: U+00A5 gives 0x5C, which reads back as U+005C. Both tables
// must stay sorted by code point.
const sjis_table_entry* find(const sjis_table_entry* table, std::size_t size,
                             std::uint32_t code_point) {
    const sjis_table_entry* end = table + size;
    const sjis_table_entry* hit = std::lower_bound(
        table, end, code_point,
        [](const sjis_table_entry& e, std::uint32_t cp) { return e.code_point < cp; });
    return hit != end && hit->code_point == code_point ? hit : nullptr;
}

// Code point of every Shift-JIS code, 0 for none: the inverse of the table, made once.
const std::vector<std::uint16_t>& decoded_codes() {
    static const std::vector<std::uint16_t> codes = [] {
        std::vector<std::uint16_t> c(0x10000, 0);
        for (std::size_t i = 0; i < sjis_table_size; ++i)
            c[sjis_table[i].sjis] = static_cast<std::uint16_t>(sjis_table[i].code_point);
        return c;
    }();
    return codes;
}

}  // namespace

std::optional<std::uint16_t> unicode_to_sjis(std::uint32_t code_point) {
    if (code_point < 0x80) return static_cast<std::uint16_t>(code_point);
    if (const sjis_table_entry* e = find(sjis_table, sjis_table_size, code_point)) return e->sjis;
    if (const sjis_table_entry* e = find(sjis_fold_table, sjis_fold_table_size, code_point))
        return e->sjis;
    return std::nullopt;
}

const std::uint16_t* sjis_code_points() {
    return decoded_codes().data();
}

std::optional<std::uint32_t> sjis_to_unicode(std::uint16_t code) {
    // ASCII has no table entries, so its elements hold 0 and would read as no character without
    // this line.
    if (code < 0x80) return code;
    std::uint16_t cp = decoded_codes()[code];
    if (cp == 0) return std::nullopt;
    return cp;
}
