// SPDX-License-Identifier: MIT
// The logical format of the label area: fresh ERMAP, VOL1 and free labels.
#pragma once

#include <cstdint>

#include "disk/disk_address.h"
#include "drive/floppy.h"

// The confirmation and the format branch of prepare_index_image: the label area of the drive
// formatted into image (index_image_size bytes).
void confirm_and_format(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                        std::int16_t data_sector_size, std::int16_t extension_cylinders,
                        std::uint8_t* image);

// Writes the label area and mirrors every label sector into image (PC code); every failure
// ends the program.
void format_index_cylinder(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                           std::int16_t data_sector_size, std::int16_t extension_cylinders,
                           std::uint8_t* image, std::int16_t label_code_page = 0);

// The answer to the format question, 'Y' or 'N': keys are read until one is Y or N (a to z
// count as A to Z); every other key is ignored. When the keys run out (read_key returns a
// negative value: the input has ended or cannot be read) nobody answered: 0.
using key_reader = int (*)();
char read_format_answer(key_reader read_key);
