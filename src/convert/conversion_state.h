// SPDX-License-Identifier: MIT
// The state of one file's conversion into one data set, shared by its three stages: the
// allocation (label slot and extent), the record writer and the label completion.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/run_events.h"
#include "base/settings.h"
#include "disk/disk_address.h"
#include "disk/run.h"
#include "dos/dos.h"

// Bytes of the work buffer: the label sector under examination during the scan, then the
// block being gathered (the largest block is one track, 8192 bytes).
inline constexpr std::size_t block_buffer_size = 8193;
inline constexpr std::size_t label_sector_size = 256;

struct conversion_state {
    run* of_run = nullptr;   // the run the file is converted in: its settings and buffers
    std::int16_t drive = 0;  // the destination drive
    std::unique_ptr<std::uint8_t[]> block_buffer;
    std::string full_path;   // directory prefix and file name
    std::string shown_path;  // the same with the file name as the console writes it
    // Exactly eight characters (hostdisk's names, and any name of up to eight), or the
    // seventeen of the whole data set identifier for a longer one (data_set_name_in_field).
    std::string data_set_name;
    std::unique_ptr<dos_file> source;
    // The source file itself while source gives its text converted (source_reading.h).
    std::unique_ptr<dos_file> converted_from;
    std::int32_t creation_date = 0;  // YYMMDD

    disk_address free_slot;      // sector of the label slot taken; cchss 0 while none
    std::int16_t free_half = 0;  // 0: bytes 0-127 of that sector, 1: bytes 128-255
    std::array<std::uint8_t, label_sector_size> label_copy{};
    disk_address data_set_start;

    disk_address write_position;        // the next sector to be written
    std::int16_t records_in_block = 0;  // records gathered and not yet written
    std::int32_t record_count = 0;      // records converted so far
    source_text_notes text_notes;
};

// The settings and the buffers of the file's run.
inline const settings_record& settings_of(const conversion_state& state) {
    return state.of_run->settings;
}
inline run_state_record& buffers_of(const conversion_state& state) {
    return state.of_run->state;
}
inline const disk_geometry& disk_geometry_of(const conversion_state& state) {
    return state.of_run->geometry;
}
inline run_events& events_of(const conversion_state& state) {
    return *state.of_run->events;
}

// How records go onto the diskette, from the blocking figures of the settings.
enum class blocking_scheme {
    blocked,  // B: /B given; records_per_block records written as sectors_per_block sectors
    spanned,  // S: a record longer than a sector, written as sectors_per_block sectors
    packed,   // P: records_per_block records in one sector
};
blocking_scheme blocking_scheme_of(const settings_record& settings);
