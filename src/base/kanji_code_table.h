// What the record code of each kanji code holds beside the characters, and the byte classes
// of the PC code (Shift-JIS): one table for the conversion into the mainframe's code and for
// extract's way back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/settings.h"

struct shift_codes {
    std::size_t length = 0;  // 0, 1 or 2 bytes; 0: the code has none (INTERNAL, BINARY)
    std::array<std::uint8_t, 2> shift_in{};
    std::array<std::uint8_t, 2> shift_out{};
};

// The shift-in that opens a run of kanji and the shift-out that closes it.
constexpr shift_codes shift_codes_of(int kanji_code) {
    switch (kanji_code) {
        case kanji_jef:
            return {1, {0x28, 0}, {0x29, 0}};
        case kanji_keis:
            return {2, {0x0A, 0x42}, {0x0A, 0x41}};
        case kanji_ejse:
            return {2, {0x1A, 0x70}, {0x1A, 0x71}};
        default:
            return {};
    }
}

// The first byte of a Shift-JIS pair.
constexpr bool is_lead_byte(unsigned c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The second byte of a Shift-JIS pair.
constexpr bool is_trail_byte(unsigned c) {
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// A character of one byte: ASCII 0x20-0x7E or half-width katakana 0xA1-0xDF.
constexpr bool is_single_byte(unsigned c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
}
