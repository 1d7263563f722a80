// Reporting of a disk BIOS status that is not 0.
#pragma once

#include <cstdint>

// Returns 0 for 8004h (a deleted data mark, accepted); for every other status prints the
// messages of its bits and ends the program with exit code 1.
std::uint16_t report_disk_error(std::uint16_t status);
