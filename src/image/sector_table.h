// SPDX-License-Identifier: MIT
// The sectors of an image file as a table that points into the file's bytes: what the virtual
// drive keeps of a diskette (one buffer, the file's bytes, and this table; no copy of the data).
//
// Each format's index function (image_formats.h) fills it; the model of disk_image.h is made
// from it (image_from_table) where a whole diskette is needed as values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/disk_image.h"

struct sector_entry {
    // The ID field.
    std::uint8_t cylinder = 0;
    std::uint8_t head = 0;
    std::uint8_t record = 0;
    std::uint8_t size_code = 0;
    recording mode = recording::mfm;
    bool has_data = true;
    bool deleted = false;
    bool data_error = false;
    bool stored_compressed = false;  // the file keeps the data as the one byte fill
    std::uint8_t fill = 0;
    std::uint32_t record_offset = 0;  // the format's record of the sector (image_sector's)
    std::uint32_t data_offset = 0;    // the data field in the file (none when compressed)
    std::uint32_t data_length = 0;    // bytes of the data field (of the sector when compressed)
};

struct track_entry {
    std::uint8_t cylinder = 0;
    std::uint8_t head = 0;
    std::uint16_t data_rate = 500;
    recording mode = recording::mfm;
    std::uint32_t first = 0;  // its sectors: sectors[first, first + count)
    std::uint32_t count = 0;
    // A table made by a format's outline holds its tracks before their sectors: a track not
    // indexed yet has none in `sectors` (count 0) until the format's index_track reads them
    // from its first record at `offset` in the file.
    bool indexed = true;
    std::uint32_t offset = 0;
};

struct sector_table {
    std::vector<track_entry> tracks;    // in file order
    std::vector<sector_entry> sectors;  // track by track, each in physical order
    bool write_protected = false;
    bool damaged = false;  // parts of the file could not be understood: `damage`
    std::vector<image_damage> damage;
    container_header header;  // what the container keeps of its file (disk_image's)
    // A container whose file holds the sectors' bytes only as bit cells (HFE): the data of every
    // sector decoded, which data_offset then points into instead of the file's bytes.
    bool data_in_table = false;
    std::vector<std::uint8_t> decoded;
};

inline void note_damage(sector_table& table, const image_damage& what) {
    table.damaged = true;
    table.damage.push_back(what);
}

// The bytes that the sectors' data_offset points into: the file's, or the table's decoded ones.
inline std::span<const std::uint8_t> data_bytes(std::span<const std::uint8_t> file,
                                                const sector_table& table) {
    return table.data_in_table ? std::span<const std::uint8_t>(table.decoded) : file;
}

// The sector's data as the file holds it (empty for a compressed one: its bytes are fill).
// `file` is what data_bytes gives.
inline std::span<const std::uint8_t> stored_data(std::span<const std::uint8_t> file,
                                                 const sector_entry& s) {
    if (s.stored_compressed) return {};
    return file.subspan(s.data_offset, s.data_length);
}

// The sector's data_length bytes into out (`file` as for stored_data).
void copy_sector_data(std::span<const std::uint8_t> file, const sector_entry& s, std::uint8_t* out);

// The model of the whole diskette, each sector's data copied out of the file.
void image_from_table(std::span<const std::uint8_t> file, const sector_table& table,
                      disk_image& image);
