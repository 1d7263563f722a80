// SPDX-License-Identifier: MIT
#include "image/sector_table.h"

#include <algorithm>

// The caller provides room for data_length bytes at out; data_offset and data_length are used as
// they stand, so they must lie within file.
void copy_sector_data(std::span<const std::uint8_t> file, const sector_entry& s,
                      std::uint8_t* out) {
    // A compressed entry has no data to point at, so data_length counts the expanded bytes: length
    // 128 writes fill 128 times.
    if (s.stored_compressed)
        std::fill_n(out, s.data_length, s.fill);
    else
        std::copy_n(file.data() + s.data_offset, s.data_length, out);
}

// Tracks are appended to those image already has, while the flags, damage and header are replaced.
void image_from_table(std::span<const std::uint8_t> file, const sector_table& table,
                      disk_image& image) {
    image.write_protected = table.write_protected;
    image.damaged = table.damaged;
    image.damage = table.damage;
    image.header = table.header;
    image.tracks.reserve(image.tracks.size() + table.tracks.size());
    for (const track_entry& t : table.tracks) {
        image_track& track = image.tracks.emplace_back();
        track.cylinder = t.cylinder;
        track.head = t.head;
        track.data_rate = t.data_rate;
        track.mode = t.mode;
        track.sectors.reserve(t.count);
        // With first 26 and count 26 this takes sectors 26 to 51; a track not indexed yet (count
        // 0) comes out without sectors.
        for (std::uint32_t i = t.first; i < t.first + t.count; ++i) {
            const sector_entry& e = table.sectors[i];
            image_sector& s = track.sectors.emplace_back();
            s.cylinder = e.cylinder;
            s.head = e.head;
            s.record = e.record;
            s.size_code = e.size_code;
            s.mode = e.mode;
            s.has_data = e.has_data;
            s.deleted = e.deleted;
            s.data_error = e.data_error;
            s.record_offset = e.record_offset;
            s.stored_compressed = e.stored_compressed;
            // Sized first, because copy_sector_data writes through a bare pointer.
            s.data.resize(e.data_length);
            copy_sector_data(data_bytes(file, table), e, s.data.data());
        }
    }
}
