// SPDX-License-Identifier: MIT
// The geometry of an IBM exchange diskette in a 1 MB drive, for every layer that needs it.
//
// 77 cylinders of two heads. Cylinder 0, the index cylinder, is fixed: head 0 has 26 sectors
// of 128 bytes (FM), head 1 26 of 256 (MFM). Every cylinder from 1 on, label extension
// cylinders and data area alike, has the data sector size of the diskette, which its volume
// label names by the physical record length code. The labels use cylinders 0 to 74.
//
// Positions are CCHSS numbers: cylinder x 1000 + head x 100 + sector.
//
// The other IBM exchange diskettes, Diskette 1 and 2 (FM throughout), are rows of
// diskette_types below; hostdisk-image reads and writes every row, hostdisk the 2D one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/ascii_letters.h"

// One kind of track: the bytes of each sector, the size code (bytes = 128 << code) and the
// sectors of the track.
struct track_geometry {
    std::int16_t sector_size;
    std::int16_t size_code;
    std::int16_t sectors_per_track;
    char record_length_code;  // a data track's code in the labels (' ', '1' ...); 0 on cylinder 0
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

// ---- the diskette types ----
//
// One row per IBM exchange diskette. Sources: IBM 3741 Data Station Reference Manual
// GA21-9183 (Fig. 7, index track: sectors 1-6 reserved, 5 ERMAP, 7 VOL1, 8-26 data set labels,
// data tracks 01-73, track 74 reserved); IBM System/32 Functions Reference Manual GA21-9176
// ch. 8 (77 tracks, 26 x 128 basic interchange on tracks 1-73, 8 x 512 "extended format",
// tracks 75-76 alternates); the IBM 5110 diskette notes of the Stuttgart computer museum
// (VOL1 position 72 blank / "2" / "M" for Diskette 1 / 2 / 2D, position 76 blank / "1" / "2" /
// "3" for 128 / 256 / 512 / 1024 bytes, position 65 the extended label area of a 2D); IBM i
// CL EXCHTYPE (basic exchange: Diskette 1 or 2 with 128-byte sectors; H: 2D with 256; I:
// Diskette 1 with 128, 256 or 512); the IBM Diskette General Information Manual GA21-9182
// (index cylinder head 0 always 26 x 128 FM). Sectors per track of each size: 26 x 128,
// 15 x 256, 8 x 512 in FM; 26 x 256, 15 x 512, 8 x 1024 in MFM (the same sources, and the
// Just Solve File Format wiki's pages "IBM Type 1", "IBM Type 2", "IBM 53FD").
//
// Not found in those sources and chosen here: what cylinder 0 head 1 of a Diskette 2 holds
// (formatted as head 0, 26 x 128 FM, and left to the system: no data set labels there, so
// that a reader of Diskette 1 finds every label); the data area of Diskette 2 ends on
// cylinder 74 as on 2D, that of Diskette 1 on cylinder 73 (track 74 reserved, as the 3741 and
// basic interchange have it). A code "0" at VOL1 position 76 is read as 128 bytes on the FM
// types (a blank is what IBM writes) and as 1024 on 2D, as hostdisk has always read it.
//
// Rotation and data rate (8-inch drives; the rates of the floppy tools' disk definitions):
// 360 rpm; FM at 250 kbit/s, MFM at 500 kbit/s.
enum class diskette_kind : std::uint8_t { one, two, two_d };

inline constexpr track_geometry fm_data_tracks[] = {
    {128, 0, 26, ' '},
    {256, 1, 15, '1'},
    {512, 2, 8, '2'},
};

struct diskette_type {
    diskette_kind kind;
    std::string_view name;        // "1", "2", "2D", as --type takes it
    char surface_indicator;       // VOL1 position 72
    std::int16_t heads;           // 1 or 2
    bool data_fm;                 // the cylinders from 1 on are FM (else MFM)
    track_geometry index_head_1;  // cylinder 0 head 1 (two heads only)
    bool index_head_1_fm;
    bool labels_on_index_head_1;  // two data set labels in each of its sectors
    std::int16_t max_extension_cylinders;
    std::int16_t last_data_cylinder;
    std::span<const track_geometry> data_tracks;  // the sector sizes it may have
    std::int16_t default_sector_size;
    std::int16_t rpm;
    std::int16_t data_rate;  // kbit/s of the data cylinders
};

inline constexpr diskette_type diskette_types[] = {
    {diskette_kind::one,
     "1",
     ' ',
     1,
     true,
     {128, 0, 26, 0},
     true,
     false,
     0,
     73,
     fm_data_tracks,
     128,
     360,
     250},
    {diskette_kind::two,
     "2",
     '2',
     2,
     true,
     {128, 0, 26, 0},
     true,
     false,
     0,
     74,
     fm_data_tracks,
     128,
     360,
     250},
    {diskette_kind::two_d, "2D", 'M', 2, false, index_head_1_track, false, true, 3,
     last_data_cylinder, data_tracks, 256, 360, 500},
};
inline constexpr const diskette_type& diskette_2d = diskette_types[2];
inline constexpr int index_data_rate = 250;  // kbit/s of the FM index track of every type

// The row of a --type name ("2d" as "2D"); nullptr when none has it.
constexpr const diskette_type* diskette_type_named(std::string_view name) {
    for (const diskette_type& t : diskette_types)
        if (same_letters(name, t.name)) return &t;
    return nullptr;
}

// The type's row of a data sector size, of a physical record length code; nullptr when it has
// none. On the FM types "0" is a code for 128 bytes, as a blank is.
constexpr const track_geometry* data_track_of_size(const diskette_type& type, int sector_size) {
    for (const track_geometry& t : type.data_tracks)
        if (t.sector_size == sector_size) return &t;
    return nullptr;
}
constexpr const track_geometry* data_track_of_code(const diskette_type& type, char code) {
    if (type.data_fm && code == '0') code = ' ';
    if (!type.data_fm && code == '0') code = '3';
    for (const track_geometry& t : type.data_tracks)
        if (t.record_length_code == code) return &t;
    return nullptr;
}

// The last sector of the type's data area with this many sectors per track, and the position
// behind it.
constexpr std::int32_t last_data_sector(const diskette_type& type, int sectors_per_data_track) {
    return cchss_of(type.last_data_cylinder, type.heads - 1, sectors_per_data_track);
}
constexpr std::int32_t end_of_data_area_of(const diskette_type& type) {
    return cchss_of(type.last_data_cylinder + 1, 0, 1);
}
