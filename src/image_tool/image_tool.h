// SPDX-License-Identifier: MIT
// hostdisk-image: create, inspect and extract diskette images.
#pragma once

// Runs the program with the given arguments; returns its exit code (0 done, 1 failed, 2 usage).
int run_image_tool(int argument_count, char** arguments);

// When the process has no memory to work with: the message, and the exit code.
int image_tool_without_memory(int argument_count, char** arguments);

// For a command that writes standard output with its own calls: the errno of a write there
// that failed, for the one message at the end of the run.
void note_standard_output_error(int error);
