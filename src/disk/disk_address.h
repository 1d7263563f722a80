// SPDX-License-Identifier: MIT
// Positions on the diskette and the geometry of a diskette.
//
// A position is the decimal CCHSS number (cylinder x 1000 + head x 100 + sector), the form in
// which the labels record it, with its parts. The tracks of each cylinder are those of
// base/diskette_geometry.h: cylinder 0 fixed, every cylinder from 1 on with the data sector
// size that the volume label gives (a disk_geometry).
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

// The geometry of the diskette a run writes or reads, worked out once from its type and data
// sector size so that stepping a position looks nothing up: the cylinders from 1 on have
// sectors_per_track sectors of size_code, and a step back onto the end of their track gives
// size_code_stepping_back. Each run holds its own (run.h); every function below takes it.
inline constexpr std::int16_t size_code_left_as_it_was = -1;
struct disk_geometry {
    const diskette_type* type = &diskette_2d;
    std::int16_t heads = diskette_heads;
    std::int16_t index_head_1_size_code = index_head_1_track.size_code;
    std::int16_t last_cylinder = last_data_cylinder;
    std::int32_t end_of_data = end_of_data_area;
    std::int16_t sector_size = 0;  // 0 until the volume label gives it
    std::int16_t sectors_per_track = largest_data_track.sectors_per_track;
    std::int16_t size_code = size_code_left_as_it_was;
    std::int16_t size_code_stepping_back = largest_data_track.size_code;
};

// The geometry of a diskette of this type with data sectors of this size (256, 512 or 1024 on
// a Diskette 2D); of a 2D diskette.
disk_geometry geometry_of(const diskette_type& type, std::int16_t size);
disk_geometry geometry_of_sector_size(std::int16_t size);
// The position behind the data area (75001 on 2D), and its last sector.
inline std::int32_t data_area_end(const disk_geometry& g) {
    return g.end_of_data;
}
std::int32_t data_area_last_sector(const disk_geometry& g);
// Whether the position's track is recorded in FM.
bool is_fm_position(const disk_geometry& g, const disk_address& position);
// Whether cylinder 0 head 1 holds data set labels (2D), or none (the FM types).
bool index_head_1_holds_labels(const disk_geometry& g);

// Sectors per track of the cylinders from 1 on. A size none of the data tracks has steps as
// 1024-byte sectors do (8), and leaves the size code of a position off cylinder 0 as it was.
inline std::int16_t sectors_per_data_track(const disk_geometry& g) {
    return g.sectors_per_track;
}

// A position from its CCHSS number, and the positions one sector after and before it.
disk_address address_at(const disk_geometry& g, std::int32_t cchss);
disk_address address_after(const disk_geometry& g, disk_address position);
disk_address address_before(const disk_geometry& g, disk_address position);

// The same in place: the parts from cchss, or one sector forward or back.
void disk_address_decode(const disk_geometry& g, disk_address& position);
void disk_address_next(const disk_geometry& g, disk_address& position);
void disk_address_prev(const disk_geometry& g, disk_address& position);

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
bool is_diskette_position(const disk_geometry& g, const disk_address& position);

// Returns 0 while the position lies inside the data area; otherwise stops with disk_full.
int check_disk_full(const disk_geometry& g, const disk_address& position);

// Makes console_call(0) and ends the program with exit code 1 (disk_full).
[[noreturn]] void disk_full();
