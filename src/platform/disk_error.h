// Reporting of a disk BIOS status that is not 0.
#pragma once

#include <cstdint>

// Returns 0 for 8004h (a deleted data mark, accepted); for every other status prints the
// messages of its bits and ends the program with exit code 1 (a disk_error program_end with
// the status and the position, a CCHSS or -1).
std::uint16_t report_disk_error(std::uint16_t status, std::int32_t position = -1);
