// Shift-JIS (code page 932, without the user-defined rows) as a generated table.
#pragma once

#include <cstddef>
#include <cstdint>

struct sjis_table_entry {
    std::uint32_t code_point;
    std::uint16_t sjis;  // one byte (below 0x100) or lead byte << 8 | trail byte
};

// Unicode code point -> Shift-JIS code, sorted by code point.
extern const sjis_table_entry sjis_table[];
extern const std::size_t sjis_table_size;
// Shift-JIS code -> Unicode code point, sorted by Shift-JIS code.
extern const sjis_table_entry sjis_decode_table[];
extern const std::size_t sjis_decode_table_size;
