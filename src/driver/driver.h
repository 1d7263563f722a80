// SPDX-License-Identifier: MIT
// The run from start to exit.
#pragma once

#include <cstdint>
#include <string>

// Runs hostdisk with the given arguments and returns its exit code (0 or 1). Resets settings
// first, so it can be called more than once in one process (tests). A stop's message is
// written here, from its program_end; on every way out it releases the drives and restores the
// terminal.
int run_hostdisk(int argument_count, char** arguments);

// The command line and the destination it names, into settings: parse_command_line, the drive
// type check, the volume label (which gives the options their limits), the options and the
// warnings about codes that name nothing. 0: the run can go on; 1: fewer than two arguments.
// Every error ends the program.
std::int16_t read_run_settings(int argument_count, char** arguments);

// The split of a source path: drive part ("a:") and directory part (up to and including the
// last '\' or '/'), concatenated. Any length.
std::string directory_prefix_of(const std::string& source_path);

// The run once the command line has been read into settings: the directory search, the banner,
// the index cylinder and one conversion per matched file, up to the release of the buffers and
// console_call(0). Ends the program (no_matching_file) when nothing matches.
void convert_matching_files(const std::string& source_path);
