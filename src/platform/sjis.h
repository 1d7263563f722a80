// Shift-JIS text, the code of MS-DOS names and of the console, and its way to and from UTF-8
// through the program's own table (sjis_table.h: unicode_to_sjis, sjis_to_unicode).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Lead bytes 81h-9Fh and E0h-FCh; trail bytes 40h-7Eh and 80h-FCh.
bool sjis_lead_byte(unsigned char byte);
bool sjis_trail_byte(unsigned char byte);

// The bytes of the character at text[at]: 2 for a lead byte followed by a trail byte, else 1.
std::size_t sjis_char_length(std::string_view text, std::size_t at);

// The next code point of well-formed UTF-8 at text[at] (advancing at); nothing, and at left
// alone, when the bytes there are not well-formed UTF-8.
std::optional<std::uint32_t> next_utf8_code_point(std::string_view text, std::size_t& at);
bool is_utf8(std::string_view text);
void append_utf8(std::string& out, std::uint32_t code_point);

// Shift-JIS text in UTF-8; each byte of a character that the table does not have becomes
// replacement. Shift-JIS shows a character in as many columns as it has bytes (a half-width
// katakana one, a kanji two), so with a one-column replacement the UTF-8 text takes as many
// columns as the Shift-JIS text has bytes.
std::string sjis_to_utf8(std::string_view sjis, std::string_view replacement = "?");

// Shift-JIS text of any length appended to out in UTF-8, through the table in bulk (extract's
// output): a lead byte and the byte behind it are looked up as a pair, every other byte alone;
// a byte that is no character, and a lead byte whose pair is none, becomes U+FFFD (and the
// byte behind such a lead byte is read on its own). Returns how many bytes became U+FFFD.
std::size_t append_sjis_as_utf8(std::string_view sjis, std::string& out);

// Shift-JIS text (an MS-DOS name, a label's name) as the console writes it: unchanged on a
// Shift-JIS console, in UTF-8 on a UTF-8 one; right-aligned in width columns.
std::string sjis_for_console(std::string_view sjis, std::size_t width = 0);
