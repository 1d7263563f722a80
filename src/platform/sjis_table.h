// The Shift-JIS codes of the characters that the console texts use (generated table).
#pragma once

#include <cstddef>
#include <cstdint>

struct sjis_table_entry {
    std::uint32_t code_point;
    std::uint16_t sjis;  // one byte (below 0x100) or lead byte << 8 | trail byte
};

extern const sjis_table_entry sjis_table[];
extern const std::size_t sjis_table_size;
