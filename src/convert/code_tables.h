// Single-byte code tables between the PC code (ASCII and JIS X 0201 half-width katakana) and
// EBCDIC with katakana, and the JIS row tables of the INTERNAL kanji code.
#pragma once

#include <cstdint>

extern const std::uint8_t ank_to_ebcdic[256];   // a permutation of 0x00-0xFF
extern const std::uint8_t ebcdic_to_ank[256];   // its inverse, derived
extern const std::uint8_t jis_row_to_ank[256];  // JIS first byte 0x21-0x7E -> PC code
extern const std::uint8_t ank_to_jis_row[256];  // its inverse on those 94 codes, else 0
