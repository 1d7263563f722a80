// SPDX-License-Identifier: MIT
// The run from start to exit.
#pragma once

#include <cstdint>
#include <string>

#include "disk/run.h"
#include "dos/dos.h"

// Runs hostdisk with the given arguments and returns its exit code (0 or 1). Each call makes
// its own run (settings, buffers, drives, console events), so it can be called more than once
// in one process (tests). A stop's message is
// written here, from its program_end; on every way out it releases the drives and restores the
// terminal.
int run_hostdisk(int argument_count, char** arguments);

// The command line and the destination it names, into the run's settings: parse_command_line,
// the drive
// type check, the volume label (which gives the options their limits), the options and the
// warnings about codes that name nothing. 0: the run can go on; 1: fewer than two arguments.
// Every error ends the program.
std::int16_t read_run_settings(run& of_run, int argument_count, char** arguments);

// The split of a source path: drive part ("a:") and directory part (up to and including the
// last '\' or '/'), concatenated. Any length.
std::string directory_prefix_of(const std::string& source_path);

// The directory search of a run, kept beside it rather than on the stack of the conversion: a
// stop that leaves files unconverted is caught after that stack is gone, and the files that
// the search still holds are counted then.
struct matched_files {
    dos_find_state search;
    bool converting = false;  // search.name is the file being converted
};

// The run once the command line has been read into its settings: the directory search (into
// matched), the banner, the index cylinder and one conversion per matched file, up to the
// release of the buffers and console_call(0). Ends the program (no_matching_file) when nothing
// matches.
void convert_matching_files(run& of_run, matched_files& matched, const std::string& source_path);
