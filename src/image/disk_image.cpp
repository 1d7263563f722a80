// SPDX-License-Identifier: MIT
#include "image/disk_image.h"

#include <algorithm>

#include "base/diskette_geometry.h"

// An empty span counts as uniform: the lambda is then never called, so data[0] is not read.
bool is_uniform(std::span<const std::uint8_t> data) {
    return std::all_of(data.begin(), data.end(), [&](std::uint8_t b) { return b == data[0]; });
}

namespace {

// Each ID field repeats the track's own position, and the flags keep their defaults: data present,
// not deleted, no error.
image_track blank_track(int cylinder, int head, const track_geometry& geometry, recording mode,
                        std::uint8_t fill) {
    const auto size_code = static_cast<std::uint8_t>(geometry.size_code);
    image_track track;
    track.cylinder = static_cast<std::uint8_t>(cylinder);
    track.head = static_cast<std::uint8_t>(head);
    track.mode = mode;
    // R starts at 1 and rises in physical order, without interleave.
    for (int r = 1; r <= geometry.sectors_per_track; ++r) {
        image_sector s;
        s.cylinder = track.cylinder;
        s.head = track.head;
        s.record = static_cast<std::uint8_t>(r);
        s.size_code = size_code;
        s.mode = mode;
        // Size code 1 gives 256 bytes; a code above 7 would give 0 and leave the data empty.
        s.data.assign(sector_bytes(size_code), fill);
        track.sectors.push_back(std::move(s));
    }
    return track;
}

}  // namespace

disk_image blank_diskette(int data_sector_size, std::uint8_t fill) {
    return blank_diskette(diskette_2d, data_sector_size, fill);
}

disk_image blank_diskette(const diskette_type& type, int data_sector_size, std::uint8_t fill) {
    const track_geometry* data_track = data_track_of_size(type, data_sector_size);
    // A size the type does not offer falls back to its first data track instead of failing.
    if (data_track == nullptr) data_track = &type.data_tracks[0];
    const recording data_mode = type.data_fm ? recording::fm : recording::mfm;
    disk_image image;
    // FM for every type, whatever data_mode says.
    image.tracks.push_back(blank_track(0, 0, index_head_0_track, recording::fm, fill));
    if (type.heads > 1)
        image.tracks.push_back(blank_track(
            0, 1, type.index_head_1, type.index_head_1_fm ? recording::fm : recording::mfm, fill));
    // Heads vary fastest, so with two heads cylinder c, head h lands at tracks[2 * c + h]:
    // cylinder 1 head 0 at index 2.
    for (int cylinder = 1; cylinder < diskette_cylinders; ++cylinder)
        for (int head = 0; head < type.heads; ++head)
            image.tracks.push_back(blank_track(cylinder, head, *data_track, data_mode, fill));
    return image;
}
