// SPDX-License-Identifier: MIT
// Runs the record conversion on one line of text the way the record reader sets it up.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "convert/convert_record.h"
#include "disk/run.h"

namespace test {

struct converted_record {
    std::string bytes;  // exactly record_length bytes
    int consumed = 0;
    std::vector<std::uint8_t> output;  // the whole output buffer, the poison behind the record
};

// Bytes that no conversion may read (input beyond index record_length) or leave behind (output
// beyond index record_length + 2).
inline constexpr std::uint8_t input_poison = 0x81;  // a lead byte, so a stray read shows
inline constexpr std::uint8_t output_poison = 0xEE;

// text holds at most record_length + 1 bytes; blanks follow it through index record_length.
// text_length is what the conversion is told of them (whole_record: nothing); code_page the
// records' code page, jef_order JEF's order of the exchanged kanji.
inline converted_record convert_text(const std::string& text, int record_length, int kanji_code,
                                     int shift_mode, int text_length = whole_record,
                                     int code_page = 0, int jef_order = 0) {
    run of_run;
    settings_record& settings = of_run.settings;
    run_state_record& run_state = of_run.state;
    settings.record_length = static_cast<std::int16_t>(record_length);
    settings.kanji_code = static_cast<std::int16_t>(kanji_code);
    settings.shift_mode = static_cast<std::int16_t>(shift_mode);
    settings.code_page = static_cast<std::int16_t>(code_page);
    settings.jef_order = static_cast<std::int16_t>(jef_order);
    std::size_t length = static_cast<std::size_t>(record_length);
    run_state.input_record_buffer.assign(length + 10, input_poison);
    std::fill_n(run_state.input_record_buffer.begin(), length + 1, std::uint8_t{0x20});
    std::copy(text.begin(), text.end(), run_state.input_record_buffer.begin());
    run_state.output_record_buffer.assign(std::max(3 * length, length + 3), output_poison);
    converted_record result;
    result.consumed = convert_run_record(run_state, settings, text_length);
    result.bytes.assign(run_state.output_record_buffer.begin(),
                        run_state.output_record_buffer.begin() + record_length);
    result.output = run_state.output_record_buffer;
    return result;
}

inline std::string to_hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

}  // namespace test
