// SPDX-License-Identifier: MIT
// The check that the destination is a 1 MB floppy drive.
#pragma once

#include <cstdint>

// Returns only when the drive's system-information entry is 0; otherwise ends the program
// with exit code 1 (not_a_1mb_floppy).
void check_drive_type(std::int16_t drive_number);
