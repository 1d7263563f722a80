// Conversion of one record: settings.input_record_buffer -> settings.output_record_buffer
// under settings.record_length, kanji_code and shift_mode.
#pragma once

#include <cstdint>

// JIS X 0208 code of a Shift-JIS pair (lead byte high, trail byte low); 0 for an invalid pair.
std::uint16_t sjis_to_jis(std::uint16_t pair);

// Converts one record and returns how many input bytes it consumed. The output is always
// exactly record_length bytes (the buffer may be written up to record_length + 2).
//
// The input holds the line, then blanks through index record_length. A character whose bytes
// (with the shift code that goes in front of it) would not fit whole into a record that already
// holds output is left for the next record and not counted (the shift-out in front of a
// single-byte character is still written when it fits by itself); so the count can be less than
// record_length, and the next record should begin with the first byte not consumed. It is
// record_length + 1 when a lead byte at the last position took its partner from index
// record_length. Blanks behind the line count as far as the conversion took them.
int convert_record();
