// SPDX-License-Identifier: MIT
// The text that extract makes of a data set's records.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/kanji_code_table.h"
#include "image_tool/decode.h"

// Every record decoded into a line of Shift-JIS, each with its line end.
std::string decoded_text(std::span<const record_view> records, const decode_options& options,
                         decode_notes& notes);

// Whether the text looks like UTF-8 that went through hostdisk as if it were Shift-JIS: UTF-8
// characters beyond ASCII at least two and at least as many as the pieces that are none.
bool mostly_utf8(const std::string& text);

// The records' text in UTF-8 (the lines of decoded_text through sjis_to_utf8), with what
// mostly_utf8 says of their Shift-JIS text.
struct utf8_text {
    std::string text;
    long unconverted = 0;  // bytes that are no character: U+FFFD
    bool looks_utf8 = false;
};
utf8_text decoded_utf8_text(std::span<const record_view> records, const decode_options& options,
                            decode_notes& notes);

// Every reading that reads differently: each code with kanji of codes with shift codes (a code
// without them, as INTERNAL, reads the same in every mode), each with shift codes without them,
// and the records as not converted (the same for every code; named with the code in use). In
// the order that a tie goes by: with shift codes, without, not converted; within one, the code
// in use first, then the others in their order.
std::vector<decode_options> readings_to_try(std::span<const kanji_code_info> codes,
                                            const decode_options& now);

// The kanji code and shift mode that read the records best, when that is clearly better than
// now: the reading with the fewest characters that do not read (bytes that are no character of
// the code, and pieces of the Shift-JIS text that are no character of it); a tie goes to the
// reading with shift codes, then without, then as not converted; then to the likelier text
// (single_byte_likelihood, kanji_likelihood); then to the code in use, then the others in the
// order of kanji_codes (JEF, KEIS, EJSE, INTERNAL). It is named only when it has fewer than half as
// many such characters as now (rounded down): a stray byte or two are no sign of another code. A
// data set of more than 64 KB is read in sixteen stretches spread over it, 64 KB in all, for every
// reading alike.
std::optional<decode_options> better_reading(std::span<const record_view> records,
                                             const decode_options& now);

// When the text does not read well, a hint on standard error about how the records were
// likely written: UTF-8 that went through hostdisk as Shift-JIS (looks_utf8: mostly_utf8 of the
// text), or, when some bytes are no character of the code, the better_reading.
void give_hint(const decode_notes& notes, const decode_options& decoding, bool looks_utf8,
               std::span<const record_view> records);

// Shift-JIS to UTF-8 (CP932, so that 0x5C stays a backslash and 0x7E a tilde). A byte that is
// no character becomes U+FFFD and is counted.
std::string sjis_to_utf8(const std::string& sjis, long& unconverted);
