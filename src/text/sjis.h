// SPDX-License-Identifier: MIT
// Shift-JIS text, the code of MS-DOS names and of the console, and its way to and from UTF-8
// through the program's own table (sjis_table.h: unicode_to_sjis, sjis_to_unicode). The byte
// classes of Shift-JIS are those of base/kanji_code_table.h (is_lead_byte, is_trail_byte).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The bytes of the character at text[at]: 2 for a lead byte followed by a trail byte, else 1.
std::size_t sjis_char_length(std::string_view text, std::size_t at);

// The bytes of a UTF-8 character by its first byte: 1 for ASCII, 2 to 4 for a lead byte, 0 for
// a byte that begins none.
inline constexpr std::array<std::uint8_t, 256> utf8_lengths = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (unsigned c = 0; c < 256; ++c)
        lengths[c] = c < 0x80                 ? 1
                     : c >= 0xC2 && c <= 0xDF ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 0;
    return lengths;
}();
constexpr std::size_t utf8_length_of(unsigned char first) {
    return utf8_lengths[first];
}

// One UTF-8 character at text[at]. Bytes that are no well-formed UTF-8 (a stray continuation
// byte or other byte that begins no character, a sequence cut short, an overlong form, a
// surrogate, a code point past U+10FFFF) give no code point and the length of the malformed
// piece, at least 1.
struct utf8_character {
    std::optional<std::uint32_t> code_point;
    std::size_t length = 1;  // bytes of the character, or of the malformed piece
    bool cut = false;        // a sequence that the end of the text cut short
    // A lead byte with all its continuation bytes, whatever their value: also an overlong
    // form, a surrogate or a code point past U+10FFFF.
    bool whole_form = false;
};
utf8_character utf8_character_at(std::string_view text, std::size_t at);

// The next code point of well-formed UTF-8 at text[at] (advancing at); nothing, and at left
// alone, when the bytes there are not well-formed UTF-8.
std::optional<std::uint32_t> next_utf8_code_point(std::string_view text, std::size_t& at);
bool is_utf8(std::string_view text);

// Writes the UTF-8 bytes of a code point (up to U+10FFFF) at out; returns their end.
inline char* put_utf8(char* out, std::uint32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
        return out;
    }
    if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | cp >> 6);
    } else {
        if (cp < 0x10000) {
            *out++ = static_cast<char>(0xE0 | cp >> 12);
        } else {
            *out++ = static_cast<char>(0xF0 | cp >> 18);
            *out++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        }
        *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    return out;
}
void append_utf8(std::string& out, std::uint32_t code_point);

// What stands in UTF-8 for Shift-JIS bytes that are no character of the table.
enum class sjis_unknown {
    // The replacement for each byte of the piece: a lead byte with its trail byte, else the
    // byte alone. Shift-JIS shows a character in as many columns as it has bytes (a half-width
    // katakana one, a kanji two), so with a one-column replacement the UTF-8 text takes as
    // many columns as the Shift-JIS text has bytes.
    each_byte,
    // The replacement once, for the first byte alone; the byte after it is read anew.
    first_byte,
};

// The UTF-8 of every Shift-JIS code from 0x80 on, as append_sjis_as_utf8 writes it, each
// packed for one store (its bytes from the lowest up, their count in the highest byte), 0 for a
// code that is no character: a single byte at its value, a pair at the lead byte's row (0 for a
// byte that is no lead byte) plus the trail byte.
const std::uint32_t* sjis_packed_utf8();
const std::uint16_t* sjis_pair_rows();

// The bytes of a packed UTF-8 character at out (four stored, as many kept as it counts);
// returns their end.
inline char* put_packed_utf8(char* out, std::uint32_t packed) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &packed, sizeof packed);
    } else {
        out[0] = static_cast<char>(packed & 0xFF);
        out[1] = static_cast<char>(packed >> 8 & 0xFF);
        out[2] = static_cast<char>(packed >> 16 & 0xFF);
    }
    return out + (packed >> 24);
}

// Appends Shift-JIS text to out in UTF-8; returns how many replacements it wrote.
std::size_t append_sjis_as_utf8(std::string& out, std::string_view sjis,
                                std::string_view replacement, sjis_unknown unknown);

// Shift-JIS text in UTF-8, each byte of a character that the table does not have as
// replacement (sjis_unknown::each_byte).
std::string sjis_to_utf8(std::string_view sjis, std::string_view replacement = "?");

// Appends UTF-8 text to out in Shift-JIS as Windows writes it (CP932). A character that
// Shift-JIS has no form for, and each malformed piece (utf8_character_at), becomes the
// replacement; replaced, when given, is called before each one is written, with out holding
// all that comes before it.
// Returns how many replacements it wrote.
std::size_t append_utf8_as_sjis(std::string& out, std::string_view utf8,
                                std::string_view replacement,
                                const std::function<void()>& replaced = {});

// EUC-JP from Shift-JIS by the arithmetic of the two codes, without a table of its own: a
// double-byte character of JIS X 0208 (rows 1 to 94, lead bytes 81-9F and E0-EF) becomes its
// row and cell plus A0 each, a half-width katakana (A1-DF) the byte behind SS2 (8E), ASCII
// stays. Every other byte (a lead byte of the rows above 94, a lead byte without its trail
// byte, 80, A0, FD-FF) becomes '?', one for each byte, so that the text keeps its columns.
std::string sjis_to_euc_jp(std::string_view sjis);
// One character of Shift-JIS (one or two bytes, as sjis_char_length takes them) in EUC-JP at
// out (room for two bytes); returns how many bytes it wrote. Allocates nothing.
std::size_t sjis_character_as_euc_jp(std::string_view character, char* out);
