// SPDX-License-Identifier: MIT
// What the drive sees of a damaged diskette: the parts of the image file that its format's
// reader could not understand (the drive then writes nothing to it), and the sectors of the
// data sets that cannot be read.
#pragma once

#include <string>
#include <vector>

#include "image/disk_image.h"
#include "image_tool/diskette.h"

// The damage of the image file, read once more the way the drive read it; empty when the file
// is understood whole (or cannot be read at all).
std::vector<image_damage> image_damage_of(const std::string& path);

// One line for people per damage (tracks one after the other that the file ends before:
// one line): where in the file, and what is wrong there.
std::vector<std::string> damage_lines(const std::vector<image_damage>& damage);

// For each active data set whose extent lies in the data area, one line per run of sectors of
// the extent that the drive cannot read, and why. A deleted-data mark is read; with deleted
// given, one line there per run of sectors that have one.
std::vector<std::string> unreadable_sectors(const diskette& d,
                                            std::vector<std::string>* deleted = nullptr);
