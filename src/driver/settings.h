// The one record of the run: options, figures derived from them, and the run's buffers.
//
// parse_command_line fills it; prepare_index_image adds index_image; everything else only
// reads it. Integers are 16-bit as the option reader produces them.
#pragma once

#include <cstdint>
#include <vector>

enum kanji_code_value : std::int16_t {
    kanji_binary = 0,
    kanji_jef = 1,
    kanji_keis = 2,
    kanji_ejse = 3,
    kanji_internal = 4,
};

// The code of the source files' text (HOSTDISK_SOURCE): Shift-JIS, UTF-8, or either as each
// file looks.
enum class source_encoding { shift_jis, utf8, automatic };

// shift_mode: 0 kanji with shift codes (/K0), 1 without (/K1), 2 no kanji conversion (/K2);
// any other value behaves as 0.

struct settings_record {
    std::int16_t record_length = 80;
    std::vector<std::uint8_t> index_image;  // label sectors in PC code, 256-byte slots
    std::int16_t kanji_code = kanji_jef;
    std::int16_t shift_mode = 0;
    std::int16_t drive = 0;                          // 0 = A ... 15 = P
    std::vector<std::uint8_t> output_record_buffer;  // 3 x record_length, at least +3
    std::int16_t records_per_block = 0;
    std::int16_t sectors_per_block = 0;
    std::int16_t format_requested = 0;
    std::int16_t extension_cylinders = 0;
    std::vector<std::uint8_t> input_record_buffer;        // record_length + 10
    std::int16_t data_sector_size = 0;                    // 256, 512 or 1024
    std::int16_t blocking_factor = 0;                     // 0 = automatic blocking
    source_encoding source = source_encoding::shift_jis;  // text files only, not BINARY
};

extern settings_record settings;

// Back to the state at program start (tests run several runs in one process).
void reset_settings();

// Names of the kanji codes, indexed by kanji_code: "BINARY", "JEF", "KEIS", "EJSE", "INTERNAL".
extern const char* const kanji_code_names[5];
