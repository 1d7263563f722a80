/*
 * Lays out a blank diskette in memory, every sector filled with one byte, and tests whether a run
 * of bytes holds a single value. blank_diskette picks the layout from the data sector size and has
 * blank_track build one track per cylinder and head. Tracks are appended by cylinder, head 0
 * before head 1.
 */
#include "platform/disk_image.h"

#include <algorithm>

// An empty span counts as uniform: the lambda never runs, so data[0] is not read.
bool is_uniform(std::span<const std::uint8_t> data) {
    return std::all_of(data.begin(), data.end(), [&](std::uint8_t b) { return b == data[0]; });
}

namespace {

image_track blank_track(int cylinder, int head, int sectors, std::uint8_t size_code, recording mode,
                        std::uint8_t fill) {
    image_track track;
    track.cylinder = static_cast<std::uint8_t>(cylinder);
    track.head = static_cast<std::uint8_t>(head);
    track.mode = mode;
    for (int r = 1; r <= sectors; ++r) {
        image_sector s;
        s.cylinder = track.cylinder;
        s.head = track.head;
        s.record = static_cast<std::uint8_t>(r);
        s.size_code = size_code;
        s.mode = mode;
        s.data.assign(sector_bytes(size_code), fill);
        track.sectors.push_back(std::move(s));
    }
    return track;
}

}  // namespace

disk_image blank_diskette(int data_sector_size, std::uint8_t fill) {
    // 512 gives code 2 and 15 sectors; a size other than 1024 or 512 falls to code 1 and 26.
    std::uint8_t code = data_sector_size == 1024 ? 3 : data_sector_size == 512 ? 2 : 1;
    int sectors = code == 3 ? 8 : code == 2 ? 15 : 26;
    disk_image image;
    image.tracks.push_back(blank_track(0, 0, 26, 0, recording::fm, fill));
    image.tracks.push_back(blank_track(0, 1, 26, 1, recording::mfm, fill));
    for (int cylinder = 1; cylinder < 77; ++cylinder)
        for (int head = 0; head < 2; ++head)
            image.tracks.push_back(
                blank_track(cylinder, head, sectors, code, recording::mfm, fill));
    return image;
}
