// Ending the program.
//
// The function that meets an error prints its message and calls end_program. It throws
// program_end, which only the entry points (and tests) catch: the stack unwinds, files
// close, the drive releases its image, and the exit code reaches the process exit.
// Never catch program_end anywhere else.
//
// The value says why, so that a front end with texts of its own (hostdisk-image) can say it in
// its words without reading the console text back.
#pragma once

#include <cstdint>

enum class end_reason : std::uint8_t {
    unspecified,  // a stop that carries no reason of its own (its message says it)
    disk_error,   // a disk BIOS status other than 0 and 8004h: status holds it
    bad_volume_label,
    bad_extension_indicator,
    too_many_extensions,
    extension_on_other_sector_size,
    not_enough_memory,
    disk_full,        // the data area has no room for the next block
    label_area_full,  // no free data set label is left
    source_unreadable,
};

struct program_end {
    int code;
    end_reason reason = end_reason::unspecified;
    std::uint16_t status = 0;    // the disk status, for disk_error
    std::int32_t position = -1;  // the CCHSS of the sector concerned; -1 for none
};

// Exit codes of hostdisk: 0 the run reached its end (or /H, or N at the format prompt);
// 1 every error.
[[noreturn]] void end_program(int code);
[[noreturn]] void end_program(const program_end& end);
