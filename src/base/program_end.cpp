// SPDX-License-Identifier: MIT
#include "base/program_end.h"

// Both forms throw a program_end; a bare code leaves its reason unspecified.
void end_program(int code) {
    throw program_end{code};
}

void end_program(const program_end& end) {
    throw end;
}
