// SPDX-License-Identifier: MIT
// Reading and writing sectors of the destination diskette (a drive of the run's drives), and the
// translation of label sectors between EBCDIC (on the diskette) and the PC code (in memory).
#pragma once

#include <cstdint>

#include "disk/disk_address.h"
#include "drive/floppy.h"

// Writes count sectors from buffer, the first at the position, the others at the positions
// that follow it. A status that the disk error reporting does not accept ends the program.
std::uint16_t write_sectors(floppy_drives& drives, const disk_geometry& geometry,
                            std::int16_t drive, const disk_address& position,
                            const std::uint8_t* buffer, std::int16_t count);

// Reads the one sector at the position and copies exactly its bytes (128, 256, 512 or 1024).
std::uint16_t read_sector(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                          const disk_address& position, std::uint8_t* destination);

// The same read, but its status (of the mode set or of the read) is returned as the drive
// gave it, not reported: for a caller that goes on past a sector it cannot read.
std::uint16_t read_sector_status(floppy_drives& drives, const disk_geometry& geometry,
                                 std::int16_t drive, const disk_address& position,
                                 std::uint8_t* destination);

// The type of the diskette in the drive as its tracks are recorded: an FM sector 01001 of one
// of the FM sizes makes it a Diskette 1, or 2 when sector 01101 is there too; anything else
// (MFM data tracks, or nothing readable) is taken for 2D.
const diskette_type& recorded_diskette_type(floppy_drives& drives, std::int16_t drive);

// Makes the sectors written so far durable (the drive's flush barrier).
void flush_sectors(floppy_drives& drives, std::int16_t drive);

// Label sectors between EBCDIC and the PC code, through a label code page (the run's
// label_code_page; 0, the default, for hostdisk's).
void labels_to_pc(std::uint8_t* buffer, std::int32_t length, std::int16_t code_page = 0);
void labels_to_ebcdic(std::uint8_t* buffer, std::int32_t length, std::int16_t code_page = 0);
