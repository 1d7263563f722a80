// SPDX-License-Identifier: MIT
// The first stage of a conversion: the data set name, the creation date, and the label scan
// that finds a free label slot and the first free sector behind the highest active extent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "convert/conversion_state.h"
#include "dos/dos.h"

// The file name up to its first dot (a dot in the first place does not count), filled with
// blanks to exactly eight characters.
std::string data_set_name_of(const std::string& file_name);

// YYMMDD from a packed MS-DOS date (bits 15-9 years since 1980, 8-5 month, 4-0 day); today's
// date when there is none or its month or day is 0.
std::int32_t creation_date_from(std::optional<std::uint16_t> packed_date, const dos_date& today);

enum class allocation_result { allocated, duplicate };

// Scans the index image for state.data_set_name: sets free_slot, free_half, label_copy and
// data_set_start. A duplicate name is reported and answered with allocation_result::duplicate;
// a label area without a free slot ends the program (INDEX FULL).
allocation_result allocate_data_set(conversion_state& state, std::int16_t extension_cylinders);
