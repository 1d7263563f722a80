// SPDX-License-Identifier: MIT
// hostdisk-image check: the labels of a diskette agree with each other and with the volume.
#pragma once

#include <string>
#include <vector>

#include "image_tool/data_set.h"

// One line per problem of the active data set labels, in label order, then the overlaps and
// the names used twice. The geometry must have the volume's data sector size.
std::vector<std::string> label_problems(const disk_geometry& geometry,
                                        const std::vector<label_place>& places, int sector_size,
                                        int extension_cylinders);
