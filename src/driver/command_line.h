// SPDX-License-Identifier: MIT
// The command line and the environment variable KC, read into a run's settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/run.h"

// What the command line named that is no kanji code or source encoding, for the warnings
// once the run can go on.
struct command_line_notes {
    std::vector<std::string> kanji_code_options;  // "/KC=" arguments that name none of the codes
    bool kanji_code_option_given = false;         // a "/KC=" that names one
    const char* kc = nullptr;  // KC, HOSTDISK_SOURCE and HOSTDISK_JEF_ORDER as they were read
    const char* source = nullptr;
    const char* jef_order = nullptr;
};

// What the command line says up to its options: KC (and HOSTDISK_SOURCE), /H, the number of
// arguments and the destination drive letter, into the settings' drive. 0: the run can go on;
// 1: fewer than two arguments (the caller shows the usage screen). /H and every error end the
// program inside. The diskette is not looked at.
std::int16_t parse_command_line(run& of_run, command_line_notes& notes, int argument_count,
                                char** arguments);

// The option stage, once the destination's volume label has given the settings'
// data_sector_size and extension_cylinders (the limits of /R and /F): the defaults, the
// options from argument 3 on, the blocking figures and the run's two record buffers. Errors
// end the program.
void read_options(run& of_run, command_line_notes& notes, int argument_count, char** arguments);

// After the option stage: a line for each /KC= that names no kanji code, for KC and for
// HOSTDISK_SOURCE when they name none, each with what is used instead. The run goes on.
void warn_about_unnamed_codes(const settings_record& settings, const command_line_notes& notes);

// The lenient option number reader: from the third character of the argument on, blanks and
// tabs skipped, optional sign, decimal digits; taken modulo 65536 as a signed 16-bit value.
std::int16_t read_option_number(const char* argument);
