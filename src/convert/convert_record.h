// SPDX-License-Identifier: MIT
// Conversion of one record from the PC code into the mainframe's code.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "base/settings.h"

struct conversion_options {
    std::int16_t record_length = 80;
    std::int16_t kanji_code = kanji_jef;  // a value that names no code converts as JEF
    std::int16_t shift_mode = 0;          // 1 without shift codes, 2 no kanji; any other: 0
    std::int16_t code_page = 0;           // the single-byte characters' (code_page_value)
    std::int16_t jef_order = 0;           // JEF: 0 the 1983 order, 1 the 1978 one
};

// The options of a run's settings.
conversion_options run_conversion_options(const settings_record& settings);

// JIS X 0208 code of a Shift-JIS pair (lead byte high, trail byte low); 0 for an invalid pair.
std::uint16_t sjis_to_jis(std::uint16_t pair);

// Converts one record and returns how many input bytes it consumed. The output is always
// exactly record_length bytes; output may be written up to index record_length + 2, so it holds
// at least record_length + 3 bytes.
//
// The input is the record reader's buffer (record_length + 10 bytes): the line, then blanks
// through index record_length. A character whose bytes (with the shift code that goes in front
// of it) would not fit whole into a record that already holds output is left for the next
// record and not counted (a record never ends inside a run of kanji when the shift-out fits in
// the room left: it is written there); so the count can be less than record_length, and the next
// record should begin with the first byte not consumed. It is record_length + 1 when a lead byte at
// the last position took its partner from index record_length. Blanks behind the line count as far
// as the conversion took them.
//
// text_length: when the reader knows that only the first text_length bytes of the input can be
// other than blanks (what it read; its blanks follow), the conversion need not look at the
// rest. The result is the same as without it.
inline constexpr int whole_record = std::numeric_limits<int>::max();
int convert_record(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                   const conversion_options& options, int text_length = whole_record);

// The record of a run: its input_record_buffer into its output_record_buffer under its
// options.
int convert_run_record(run_state_record& state, const settings_record& settings,
                       int text_length = whole_record);

// The conversion that a set of options chooses, found once for all the records of a file.
struct record_converter {
    // text: the input index behind the last byte that is not a blank
    // single: the table of the single-byte characters (below)
    using function = int (*)(const std::uint8_t* in, std::uint8_t* out, int length, int text,
                             const std::uint16_t* single);
    function convert = nullptr;
    int record_length = 0;
    // The value of each byte as a single-byte character of the conversion (its EBCDIC byte,
    // or a mark above 0xFF); none for BINARY.
    const std::uint16_t* single = nullptr;
};
record_converter record_converter_for(const conversion_options& options);

// convert_run_record with the converter of the run's options, found before.
int convert_run_record(run_state_record& state, const record_converter& converter, int text_length);

// The same into output instead of the run's output_record_buffer. The conversion may write up
// to three bytes behind the record: output must have room for them, and what they hold then
// is not the record's.
int convert_run_record(const run_state_record& state, const record_converter& converter,
                       int text_length, std::uint8_t* output);

// The same conversion step by step, one character at a time, as the comments of
// convert_record.cpp describe it: the readable definition that convert_record's fast loops
// must agree with on every input. Writes exactly record_length bytes.
int convert_record_step_by_step(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                                const conversion_options& options);
