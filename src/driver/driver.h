// The run from start to exit.
#pragma once

#include <string>

// Runs hostdisk with the given arguments and returns its exit code (0 or 1). Resets settings
// first, so it can be called more than once in one process (tests). On every way out it
// releases the drives and restores the terminal.
int run_hostdisk(int argument_count, char** arguments);

// The split of a source path: drive part ("a:") and directory part (up to and including the
// last '\' or '/'), concatenated. Any length.
std::string directory_prefix_of(const std::string& source_path);

// The run once the command line has been read into settings: the directory search, the banner,
// the index cylinder and one conversion per matched file, up to the release of the buffers and
// console_call(0). Ends the program with a message when nothing matches.
void convert_matching_files(const std::string& source_path);
