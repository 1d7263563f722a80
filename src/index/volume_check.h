// SPDX-License-Identifier: MIT
// The check of the destination's volume label (VOL1 at cylinder 0, head 0, sector 7).
#pragma once

#include <cstdint>

#include "base/diskette_geometry.h"
#include "disk/disk_address.h"
#include "drive/floppy.h"

// Sets the data sector size (256, 512, 1024) and the number of label extension cylinders
// (0 to 3) when the label passes, and returns the diskette's geometry; every failure ends the
// program.
disk_geometry check_volume_label(floppy_drives& drives, std::int16_t drive,
                                 std::int16_t& sector_size, std::int16_t& extension_cylinders);

// The same check on a volume label that has been read and translated to the PC code
// (128 bytes): takes positions 76 and 65, returns the geometry of 2D with that sector size.
disk_geometry check_volume_label_text(const std::uint8_t* label, std::int16_t& sector_size,
                                      std::int16_t& extension_cylinders);

// The check of a translated volume label on a diskette of the type: on 2D the check above; on
// the FM types position 76 must name one of the type's sizes (a blank or "0" 128, "1" 256,
// "2" 512) and position 65 no extension cylinders (blank or "0"). Returns the geometry of the
// type and size.
disk_geometry check_volume_label_of_type(const diskette_type& type, const std::uint8_t* label,
                                         std::int16_t& sector_size,
                                         std::int16_t& extension_cylinders);
