// SPDX-License-Identifier: MIT
// The two records of a run: its settings (options and the figures derived from them) and its
// state (the buffers). Integers are 16-bit as the option reader produces them. A front end
// makes them, with the drives and the event sink, as one value (disk/run.h) and passes it down.
#pragma once

#include <cstdint>
#include <vector>

#include "base/kanji_code_table.h"

// The code of the source files' text (HOSTDISK_SOURCE): Shift-JIS, UTF-8, or either as each
// file looks (the default).
enum class source_encoding { shift_jis, utf8, automatic };

// shift_mode: 0 kanji with shift codes (/K0), 1 without (/K1), 2 no kanji conversion (/K2);
// any other value behaves as 0.

// What the command line and the destination's volume label say, and the figures derived from
// them: the run's first stage (read_run_settings) fills it, everything else only reads it.
struct settings_record {
    std::int16_t record_length = 80;
    std::int16_t kanji_code = kanji_jef;
    std::int16_t shift_mode = 0;
    std::int16_t drive = 0;  // 0 = A ... 15 = P
    std::int16_t records_per_block = 0;
    std::int16_t sectors_per_block = 0;
    std::int16_t format_requested = 0;
    std::int16_t extension_cylinders = 0;
    std::int16_t data_sector_size = 0;                    // 256, 512 or 1024
    std::int16_t blocking_factor = 0;                     // 0 = automatic blocking
    source_encoding source = source_encoding::automatic;  // text files only, not BINARY
    std::int16_t code_page = 0;        // the records' single-byte code page (code_page_value)
    std::int16_t label_code_page = 0;  // the labels' (code_page_value)
    std::int16_t jef_order = 0;        // JEF kanji: 0 the 1983 order, 1 the 1978 one
    bool source_asked = false;  // HOSTDISK_SOURCE named the code (the automatic choice is said)
};

// The run's buffers: the record buffers from read_options, the index image from
// prepare_index_image; the driver releases them at the end.
struct run_state_record {
    std::vector<std::uint8_t> index_image;           // label sectors in PC code, 256-byte slots
    std::vector<std::uint8_t> output_record_buffer;  // 3 x record_length, at least +3
    std::vector<std::uint8_t> input_record_buffer;   // record_length + 10
};

// The kanji code named by the environment variable KC (letter case aside); JEF when KC is not
// set or names none of the codes.
std::int16_t kanji_code_from_environment();

// The largest record and block length on a data area of this sector size: one track
// (6656, 7680 or 8192 bytes); 0 for any other size.
std::int32_t track_capacity(std::int16_t data_sector_size);

struct blocking_figures {
    std::int16_t records_per_block = 0;
    std::int16_t sectors_per_block = 0;
};

// Blocking of records of this length: with a blocking factor, that many records to a block of
// whole sectors; without one, as many records as fit in a sector, or, for a record longer than
// a sector, the sectors that one record needs. The lengths are checked beforehand.
blocking_figures blocking_figures_for(std::int16_t record_length, std::int16_t blocking_factor,
                                      std::int16_t data_sector_size);
