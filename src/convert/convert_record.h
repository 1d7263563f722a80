// Conversion of one record: settings.input_record_buffer -> settings.output_record_buffer
// under settings.record_length, kanji_code and shift_mode.
#pragma once

#include <cstdint>

// JIS X 0208 code of a Shift-JIS pair (lead byte high, trail byte low); 0 for an invalid pair.
std::uint16_t sjis_to_jis(std::uint16_t pair);

// Converts one record and returns how many input bytes it consumed. The output is always
// exactly record_length bytes (the buffer may be written up to record_length + 2).
int convert_record();
