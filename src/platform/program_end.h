// Ending the program.
//
// The function that meets an error prints its message and calls end_program. It throws
// program_end, which only the entry points (and tests) catch: the stack unwinds, files
// close, the drive releases its image, and the exit code reaches the process exit.
// Never catch program_end anywhere else.
#pragma once

struct program_end {
    int code;
};

// Exit codes of hostdisk: 0 the run reached its end (or /H, or N at the format prompt);
// 1 every error.
[[noreturn]] void end_program(int code);
