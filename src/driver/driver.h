// The run from start to exit.
#pragma once

#include <string>

// Runs hostdisk with the given arguments and returns its exit code (0 or 1). Resets settings
// first, so it can be called more than once in one process (tests).
int run_hostdisk(int argument_count, char** arguments);

// The split of a source path: drive part ("a:") and directory part (up to and including the
// last '\' or '/'), concatenated.
std::string directory_prefix_of(const std::string& source_path);
