// Reading the label area the way the allocation of a new data set reads it: where the data
// area begins, and where a new data set would go behind the active extents. hostdisk
// allocates with it; hostdisk-image shows the free data area with it.
#pragma once

#include <cstdint>

#include "disk/disk_address.h"

// The end of extent of a label (PC code) as the allocation reads it: leading blanks skipped,
// the digits up to the first other character, 0 when there are none.
std::int32_t label_end_of_extent(const std::uint8_t* label);

// Moves start behind the extent of an active label when that extent ends at or behind start.
// behind_no_position then tells whether its end is no sector of the diskette (a damaged or
// foreign label), behind which there is no room at all.
void move_behind_extent(disk_address& start, const std::uint8_t* label, bool& behind_no_position);
