// SPDX-License-Identifier: MIT
// What hostdisk says when the program ends early: the Japanese console text of a program_end.
#pragma once

#include "base/program_end.h"

// Writes the console text of the stop to standard error, byte for byte what the system has
// always shown for it on the original console; nothing for a stop that carries no reason (its
// screen is already shown). The locale console says a full diskette below the file's line,
// which it keeps, and names a damaged label.
void console_end_message(const program_end& end);
