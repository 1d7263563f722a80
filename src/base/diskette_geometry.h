// SPDX-License-Identifier: MIT
// The geometry of an IBM exchange diskette in a 1 MB drive, for every layer that needs it.
//
// 77 cylinders of two heads. Cylinder 0, the index cylinder, is fixed: head 0 has 26 sectors
// of 128 bytes (FM), head 1 26 of 256 (MFM). Every cylinder from 1 on, label extension
// cylinders and data area alike, has the data sector size of the diskette, which its volume
// label names by the physical record length code. The labels use cylinders 0 to 74.
//
// Positions are CCHSS numbers: cylinder x 1000 + head x 100 + sector.
#pragma once

#include <cstdint>

// One kind of track: the bytes of each sector, the size code (bytes = 128 << code) and the
// sectors of the track.
struct track_geometry {
    std::int16_t sector_size;
    std::int16_t size_code;
    std::int16_t sectors_per_track;
    char record_length_code;  // a data track's code in the labels ('1' ...); 0 on cylinder 0
};

inline constexpr track_geometry index_head_0_track{128, 0, 26, 0};
inline constexpr track_geometry index_head_1_track{256, 1, 26, 0};

// The data sector sizes a diskette can have, smallest first.
inline constexpr track_geometry data_tracks[] = {
    {256, 1, 26, '1'},
    {512, 2, 15, '2'},
    {1024, 3, 8, '3'},
};
inline constexpr const track_geometry& largest_data_track = data_tracks[2];

// The row of a data sector size, of a size code, of a physical record length code; nullptr
// when no row has it.
constexpr const track_geometry* data_track_of_size(int sector_size) {
    for (const track_geometry& t : data_tracks)
        if (t.sector_size == sector_size) return &t;
    return nullptr;
}
constexpr const track_geometry* data_track_of_size_code(int size_code) {
    for (const track_geometry& t : data_tracks)
        if (t.size_code == size_code) return &t;
    return nullptr;
}
constexpr const track_geometry* data_track_of_code(char record_length_code) {
    for (const track_geometry& t : data_tracks)
        if (t.record_length_code == record_length_code) return &t;
    return nullptr;
}

constexpr std::int32_t bytes_per_track(const track_geometry& track) {
    return std::int32_t{track.sector_size} * track.sectors_per_track;
}

// Label extension cylinders have the tracks of cylinder 0 head 1, 26 sectors of 256 bytes, and
// exist only on a diskette whose data area has them too.
inline constexpr std::int16_t extension_sector_size = index_head_1_track.sector_size;

inline constexpr int diskette_cylinders = 77;  // as physically formatted
inline constexpr int diskette_heads = 2;
inline constexpr int last_data_cylinder = 74;

constexpr std::int32_t cchss_of(int cylinder, int head, int sector) {
    return (cylinder * 10 + head) * 100 + sector;
}

// The data area: from cylinder x + 1 (behind x label extension cylinders) to cylinder 74.
constexpr std::int32_t first_data_sector(int extension_cylinders) {
    return cchss_of(extension_cylinders + 1, 0, 1);
}
constexpr std::int32_t last_data_sector(int sectors_per_data_track) {
    return cchss_of(last_data_cylinder, 1, sectors_per_data_track);
}
// The position behind the last data sector with every sector size (75001): the beginning of
// extent and end of data of a free label, and the first position the disk-full check refuses.
inline constexpr std::int32_t end_of_data_area = cchss_of(last_data_cylinder + 1, 0, 1);
