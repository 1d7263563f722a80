// SPDX-License-Identifier: MIT
// Positions on the diskette and the geometry in use.
//
// A position is the decimal CCHSS number (cylinder x 1000 + head x 100 + sector), the form in
// which the labels record it, with its parts. The tracks of each cylinder are those of
// base/diskette_geometry.h: cylinder 0 fixed, every cylinder from 1 on with the data sector
// size that the volume label gives (set_geometry_sector_size).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/diskette_geometry.h"

struct disk_address {
    std::int32_t cchss = 0;
    std::int16_t cylinder = 0;
    std::int16_t head = 0;
    std::int16_t sector = 0;
    std::int16_t size_code = 0;  // 0 = 128, 1 = 256, 2 = 512, 3 = 1024 bytes
};

void set_geometry_sector_size(std::int16_t size);  // 256, 512 or 1024 on a Diskette 2D
std::int16_t geometry_sector_size();               // 0 until set
// The same on a diskette of any type (set_geometry_sector_size: of 2D); the type in use, 2D
// until one is set.
void set_geometry(const diskette_type& type, std::int16_t size);
const diskette_type& geometry_type();
// The position behind the data area of the type in use (75001 on 2D), and its last sector.
std::int32_t data_area_end();
std::int32_t data_area_last_sector();
// Whether the position's track is recorded in FM on the type in use.
bool is_fm_position(const disk_address& position);
// Whether cylinder 0 head 1 holds data set labels (2D), or none (the FM types).
bool index_head_1_holds_labels();

// Sectors per track of the cylinders from 1 on. A size none of the data tracks has steps as
// 1024-byte sectors do (8), and leaves the size code of a position off cylinder 0 as it was.
std::int16_t sectors_per_data_track();

// A position from its CCHSS number, and the positions one sector after and before it.
disk_address address_at(std::int32_t cchss);
disk_address address_after(disk_address position);
disk_address address_before(disk_address position);

// The same in place: the parts from cchss, or one sector forward or back.
void disk_address_decode(disk_address& position);
void disk_address_next(disk_address& position);
void disk_address_prev(disk_address& position);

// The index image keeps 26 slots of 256 bytes per track of the label cylinders, whatever the
// sector size: slot number (cylinder x 2 + head) x 26 + sector - 1, and its byte offset.
inline constexpr int image_slots_per_track = 26;
inline constexpr int image_slot_size = 256;
int image_slot_number(const disk_address& position);
// The bytes of an index image of cylinders 0 to x (x label extension cylinders).
constexpr std::size_t index_image_size(int extension_cylinders) {
    return static_cast<std::size_t>(extension_cylinders + 1) * diskette_heads *
           image_slots_per_track * image_slot_size;
}
std::uint16_t image_slot_offset(const disk_address& position);

// True for a sector the diskette has: cylinder 0 to the last data cylinder (74 on 2D), a head
// of the type, sector 1 to the sectors per track of its cylinder.
bool is_diskette_position(const disk_address& position);

// Returns 0 while the position lies inside the data area; otherwise stops with disk_full.
int check_disk_full(const disk_address& position);

// Makes console_call(0) and ends the program with exit code 1 (disk_full).
[[noreturn]] void disk_full();
