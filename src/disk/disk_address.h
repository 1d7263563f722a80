// Positions on the diskette and the geometry of the data area.
//
// A position is the decimal CCHSS number (cylinder x 1000 + head x 100 + sector), the form in
// which the labels record it, with its parts. Cylinder 0 head 0 has 26 sectors of 128 bytes,
// cylinder 0 head 1 26 of 256; every cylinder from 1 on has the diskette's data sector size:
// 26 x 256, 15 x 512 or 8 x 1024.
#pragma once

#include <cstdint>

struct disk_address {
    std::int32_t cchss = 0;
    std::int16_t cylinder = 0;
    std::int16_t head = 0;
    std::int16_t sector = 0;
    std::int16_t size_code = 0;  // 0 = 128, 1 = 256, 2 = 512, 3 = 1024 bytes
};

void set_geometry_sector_size(std::int16_t size);  // 256, 512 or 1024
std::int16_t geometry_sector_size();               // 0 until set

void disk_address_decode(disk_address& position);
void disk_address_next(disk_address& position);
void disk_address_prev(disk_address& position);

// Byte offset of the position's 256-byte slot in the index image.
std::uint16_t image_slot_offset(const disk_address& position);

// True for a sector the diskette has: cylinder 0 to 74, head 0 or 1, sector 1 to the sectors
// per track of its cylinder.
bool is_diskette_position(const disk_address& position);

// Returns 0 while the position lies inside the data area; otherwise stops with disk_full.
int check_disk_full(const disk_address& position);

// Makes console_call(0) and ends the program with exit code 1 (disk_full).
[[noreturn]] void disk_full();
