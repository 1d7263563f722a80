// SPDX-License-Identifier: MIT
// Records back to text: the inverse of hostdisk's record conversion.
//
// A record of EBCDIC (with katakana, or in another code page) and kanji in JEF, KEIS, EJSE or
// INTERNAL becomes one line of Shift-JIS text, its trailing blanks removed. Where a record does not
// say exactly what the PC text was, the line is the best reading and decode_notes counts what was
// guessed, so that the caller can say so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// How the records hold their kanji, as hostdisk's /K option wrote them.
enum class kanji_shift {
    with_codes,     // /K0: every run of kanji between a shift-in and a shift-out
    without_codes,  // /K1: kanji bytes among the single-byte characters, no marks
    not_converted,  // /K2: the Shift-JIS bytes went through the single-byte table one by one
};

struct decode_options {
    std::int16_t kanji_code = 1;  // kanji_code_value: JEF 1, KEIS 2, EJSE 3, INTERNAL 4
    kanji_shift shift = kanji_shift::with_codes;
    std::int16_t code_page = 0;  // the single-byte characters' (code_page_value)
    std::int16_t jef_order = 0;  // JEF: 0 the 1983 order, 1 the 1978 one
};

// What could not be decoded exactly, counted over every record decoded with the same notes.
struct decode_notes {
    long unknown_bytes = 0;     // bytes that are no character of the code: written as '?'
    long guessed_kanji = 0;     // without shift codes: pairs taken as a kanji that could also
                                // be two single-byte characters
    long folded_letters = 0;    // INTERNAL: letters A-Z, which may have been lower case
    long blanked_symbols = 0;   // INTERNAL: blanks inside the line, which may have been ` { | ~
    long kanji_fill = 0;        // JEF records ending inside a run of kanji: trailing 0x40 0x40
                                // pairs taken as fill, not as ideographic spaces
    long ejse_f9ea = 0;         // EJSE: 1A 71 inside a run read as the user-defined kanji
                                // 0xF9EA, not as the shift-out whose bytes they are too
    long ejse_shift_bytes = 0;  // EJSE without shift codes: 1A 70 and 1A 71 passed over as
                                // shift codes, which may be the kanji 0xF9E9 and 0xF9EA
};

// Decodes one record of `length` bytes into Shift-JIS (trailing blanks removed). BINARY is not
// a text code: the caller writes such records unchanged.
std::string decode_record(const std::uint8_t* record, std::size_t length,
                          const decode_options& options, decode_notes& notes);
// The same line appended to out (no line end).
void append_decoded_record(const std::uint8_t* record, std::size_t length,
                           const decode_options& options, decode_notes& notes, std::string& out);

// A record as it lies in the data set's sectors.
using record_view = std::span<const std::uint8_t>;

// Every record decoded into its line, each with its line end, appended to out: the lines of
// append_decoded_record, with the same notes. JEF, KEIS and EJSE with shift codes go the fast
// way of decode_records.cpp.
void append_decoded_records(std::span<const record_view> records, const decode_options& options,
                            decode_notes& notes, std::string& out);
// The same lines in UTF-8, as append_sjis_as_utf8 with sjis_unknown::first_byte writes them
// (each replacement counted in replaced), at out, which has room for three bytes of each
// record's and a line end each. JEF, KEIS and EJSE with shift codes go from the records
// straight to UTF-8.
char* put_decoded_utf8_records(std::span<const record_view> records, const decode_options& options,
                               std::string_view replacement, decode_notes& notes, long& replaced,
                               char* out);
// The same, with the Shift-JIS lines also put at sjis (room for each record's bytes and a
// line end), which is left at their end.
char* put_decoded_utf8_records(std::span<const record_view> records, const decode_options& options,
                               std::string_view replacement, decode_notes& notes, long& replaced,
                               char* out, char*& sjis);

// How likely a character is in a text, the measure of the reading without shift codes: a
// single-byte character by its PC code (ASCII 4, half-width katakana 1, a byte that is no
// character -10), a kanji by its JIS X 0208 row (12 the row of the ideographic space and the
// common punctuation, 10 the kana rows and the first level of kanji, 8 the other rows in use,
// 4 rows 0x70-0x74, whose bytes are also the digits 0 to 4, and -1000 the rows that JIS X 0208
// leaves empty).
int single_byte_likelihood(std::uint8_t pc);
int kanji_likelihood(unsigned jis);

// The Shift-JIS pair of a JIS X 0208 code (row in the high byte, cell in the low byte), by the
// standard arithmetic; rows 0x7F-0x98 give the lead bytes 0xF0-0xFC. 0 when the row is outside
// 0x21-0x98 or the cell outside 0x21-0x7E.
std::uint16_t jis_to_sjis(std::uint16_t jis);
