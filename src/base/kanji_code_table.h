// SPDX-License-Identifier: MIT
// The kanji codes, one row each: the name, what the records hold beside the characters, and
// the lists that the command line, the help texts and the messages take from them; and the
// byte classes of the PC code (Shift-JIS): one table for the conversion into the mainframe's
// code and for extract's way back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum kanji_code_value : std::int16_t {
    kanji_binary = 0,
    kanji_jef = 1,
    kanji_keis = 2,
    kanji_ejse = 3,
    kanji_internal = 4,
};

struct shift_codes {
    std::size_t length = 0;  // 0, 1 or 2 bytes; 0: the code has none (INTERNAL, BINARY)
    std::array<std::uint8_t, 2> shift_in{};
    std::array<std::uint8_t, 2> shift_out{};
};

// One kanji code: its row in kanji_codes is its value. The converter (convert/convert_record.cpp)
// and the decoders (image_tool/decode.cpp, decode_records.cpp) keep their own row for each code,
// indexed by the value and as many as kanji_codes has (the build checks the count).
struct kanji_code_info {
    kanji_code_value value;
    // As the command line (/KC=, --kanji-code), KC, the help texts and the messages write it;
    // it is looked up letter case aside.
    const char* name;
    // False: the records are the file's bytes in pieces of the record length (BINARY).
    bool has_kanji;
    // The shift-in that opens a run of kanji and the shift-out that closes it; a code with
    // kanji but none marks a kanji by its first byte (INTERNAL).
    shift_codes shifts;
    // The single-byte characters make lower-case letters upper case and blank the symbols whose
    // EBCDIC byte begins a kanji (INTERNAL).
    bool folds_single_bytes;
};

inline constexpr std::array<kanji_code_info, 5> kanji_codes = {{
    {kanji_binary, "BINARY", false, {}, false},
    {kanji_jef, "JEF", true, {1, {0x28, 0}, {0x29, 0}}, false},
    {kanji_keis, "KEIS", true, {2, {0x0A, 0x42}, {0x0A, 0x41}}, false},
    {kanji_ejse, "EJSE", true, {2, {0x1A, 0x70}, {0x1A, 0x71}}, false},
    {kanji_internal, "INTERNAL", true, {}, true},
}};

inline constexpr int kanji_code_count = static_cast<int>(kanji_codes.size());

constexpr bool rows_are_values(std::span<const kanji_code_info> codes) {
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (static_cast<std::size_t>(codes[i].value) != i) return false;
    return true;
}
static_assert(rows_are_values(kanji_codes));

// A value that names one of the codes (what the command line can give).
constexpr bool is_kanji_code(int code) {
    return code >= 0 && code < kanji_code_count;
}

// The code's row; JEF's for a value that names none (the converter takes those as JEF).
constexpr const kanji_code_info& kanji_code_info_of(int code) {
    return kanji_codes[static_cast<std::size_t>(is_kanji_code(code) ? code : kanji_jef)];
}

constexpr const char* kanji_code_name(int code) {
    return kanji_code_info_of(code).name;
}

// The shift-in that opens a run of kanji and the shift-out that closes it; none for a value
// that names no code.
constexpr shift_codes shift_codes_of(int code) {
    return is_kanji_code(code) ? kanji_codes[static_cast<std::size_t>(code)].shifts : shift_codes{};
}

constexpr bool has_shift_codes(int code) {
    return shift_codes_of(code).length > 0;
}

// A code with kanji and no shift codes: its kanji are told by their first byte.
constexpr bool marks_kanji_by_first_byte(int code) {
    return is_kanji_code(code) && kanji_code_info_of(code).has_kanji && !has_shift_codes(code);
}

constexpr bool folds_single_bytes(int code) {
    return is_kanji_code(code) && kanji_code_info_of(code).folds_single_bytes;
}

// The code of these codes that a name stands for (the letters A to Z in either case), or -1.
int kanji_code_named(std::span<const kanji_code_info> codes, std::string_view name);
int kanji_code_named(const char* name);

// The names as a sentence lists them: the codes with kanji in their order, then the others,
// "JEF, KEIS, EJSE, INTERNAL or BINARY".
std::string kanji_code_list(std::span<const kanji_code_info> codes);
std::string kanji_code_list();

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
