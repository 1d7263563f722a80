// SPDX-License-Identifier: MIT
// Reporting of a disk BIOS status that is not 0.
#pragma once

#include <cstdint>

// True for a status that the program goes on after: 0, and 8004h (a deleted data mark; the
// bytes were read).
bool disk_status_accepted(std::uint16_t status);

// Returns 0 for 8004h (a deleted data mark, accepted); every other status ends the program
// with exit code 1: a disk_error program_end with the status and the position (a CCHSS or -1),
// whose messages (one per detail bit) the front end prints.
std::uint16_t report_disk_error(std::uint16_t status, std::int32_t position = -1);
