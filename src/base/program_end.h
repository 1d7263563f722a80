// SPDX-License-Identifier: MIT
// Ending the program.
//
// The function that meets a stop builds a program_end that says what happened and calls
// end_program, without printing anything. It throws program_end, which only the entry points
// (and tests) catch: the stack unwinds, files close, the drive releases its image, and the exit
// code reaches the process exit. Never catch program_end anywhere else.
//
// Each front end says the stop in its own words from the value: hostdisk writes its Japanese
// console text (console_end_message, end_message.h), hostdisk-image its English.
#pragma once

#include <cstdint>
#include <string>

enum class end_reason : std::uint8_t {
    unspecified,  // nothing left to say: a help screen, the usage screen, --version
    // The command line (hostdisk's own).
    bad_parameters,             // more than seven arguments
    bad_destination_drive,      // argument 2 is no drive letter A to P and a colon
    bad_option,                 // an option that does not begin with '/'
    bad_record_length,          // /R below 1 or above a track
    too_many_extensions_asked,  // /F with a count below 0 or above 3
    extension_not_possible,     // /F1 to /F3 on a diskette without 256-byte sectors
    blocking_factor_too_large,  // the block is longer than a track, or /B is negative
    no_matching_file,           // the source path matches no file
    bad_drive_configuration,    // the drive table's configuration problem says what
    // The destination.
    not_a_1mb_floppy,
    disk_error,  // a disk BIOS status other than 0 and 8004h: status holds it
    bad_volume_label,
    bad_extension_indicator,
    too_many_extensions,  // the volume label records more than three extension cylinders
    extension_on_other_sector_size,
    format_declined,  // the format question answered N (exit code 0) or not at all
    // The conversion.
    not_enough_memory,
    disk_full,          // the data area has no room for the next block
    label_area_full,    // no free data set label is left
    damaged_label,      // an active label's extent cannot be read: position and label name it
    source_unreadable,  // file holds the file's name
    source_changed,     // its size changed while it was read; file holds its name
};

struct program_end {
    int code;
    end_reason reason = end_reason::unspecified;
    std::uint16_t status = 0;    // the disk status, for disk_error
    std::int32_t position = -1;  // the CCHSS of the sector concerned; -1 for none
    std::string file = {};       // the source file concerned, as its console line names it
    std::string label = {};      // the data set label concerned: "00011/0 STOCK" (place, name)
};

// Exit codes of hostdisk: 0 the run reached its end (or /H, or N at the format prompt);
// 1 every error.
[[noreturn]] void end_program(int code);
[[noreturn]] void end_program(const program_end& end);
