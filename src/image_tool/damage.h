// SPDX-License-Identifier: MIT
// What the drive sees of a damaged diskette: the parts of the image file that its format's
// reader could not understand (the drive then writes nothing to it), and the sectors of the
// data sets that cannot be read.
#pragma once

#include <cstdint>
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

// A run of sectors, one after the other, that the drive cannot read for one reason (its
// status). A deleted-data mark alone is read.
struct unreadable_run {
    std::int32_t first = 0, last = 0;
    std::uint16_t status = 0;
};
// Adds the sector at cchss with that status to the runs, after the sector `previous`: it
// lengthens the last run when it follows it with the same status.
void add_unreadable(std::vector<unreadable_run>& runs, std::int32_t cchss, std::int32_t previous,
                    std::uint16_t status);
// "sector 01003 cannot be read: the sector has a data error (CRC error)", "sectors 01003 to
// 01005 cannot be read: ...".
std::string unreadable_run_text(const unreadable_run& run);

// For each active data set whose extent lies in the data area, one line per run of sectors of
// the extent that the drive cannot read, and why. A deleted-data mark is read; with deleted
// given, one line there per run of sectors that have one.
std::vector<std::string> unreadable_sectors(const diskette& d,
                                            std::vector<std::string>* deleted = nullptr);

// One line per run of label sectors that could not be read when the label area was loaded,
// naming the labels left out: "label sector 00103 cannot be read: ...; its labels 00103/0 and
// 00103/1 are left out".
std::vector<std::string> unreadable_label_lines(const diskette& d);
// "label sector 00103 cannot be read" for the first of them (none: "").
std::string first_unreadable_label_text(const diskette& d);
