// SPDX-License-Identifier: MIT
// Shift-JIS as Windows has it (CP932): the code of every character (generated table), and the
// lookups in both directions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct sjis_table_entry {
    std::uint32_t code_point;
    std::uint16_t sjis;  // one byte (below 0x100) or lead byte << 8 | trail byte
};

// Every code of CP932 but ASCII, sorted by code point; a character with several codes has the
// one it is written with first.
extern const sjis_table_entry sjis_table[];
extern const std::size_t sjis_table_size;
// Characters without a code of their own, written with a look-alike's code (U+00A5 YEN SIGN as
// 0x5C, U+301C WAVE DASH as 0x8160, ...), sorted by code point.
extern const sjis_table_entry sjis_fold_table[];
extern const std::size_t sjis_fold_table_size;

// The Shift-JIS code a character is written with: U+0000-U+007F as themselves, else from the
// tables. Nothing when Shift-JIS has no form for it.
std::optional<std::uint16_t> unicode_to_sjis(std::uint32_t code_point);

// The character of a Shift-JIS code (a byte below 0x80 or 0xA1-0xDF, or a lead byte << 8 |
// trail byte). Nothing when the code is no character.
std::optional<std::uint32_t> sjis_to_unicode(std::uint16_t code);
// The same as a table of 0x10000 code points by code, 0 for no character; the codes below
// 0x80 (themselves) have 0 there too.
const std::uint16_t* sjis_code_points();
