// SPDX-License-Identifier: MIT
// The diskette in memory: its tracks, and on each track its sectors in physical order with
// their ID fields (C H R N), recording, marks and data.
//
// The image formats (image_formats.h) turn a file into this model and back. The virtual drive
// (floppy.h) looks sectors up here and writes them back into the file in place; that is why a
// sector remembers where its record lies in the file it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class recording : std::uint8_t { fm, mfm };

struct image_sector {
    // The ID field.
    std::uint8_t cylinder = 0;
    std::uint8_t head = 0;
    std::uint8_t record = 0;     // R, the sector number
    std::uint8_t size_code = 0;  // N: the data field holds 128 << N bytes
    recording mode = recording::mfm;
    bool has_data = true;     // false: an ID field without a readable data field
    bool deleted = false;     // deleted-data address mark
    bool data_error = false;  // the data field fails its CRC
    std::vector<std::uint8_t> data;
    // Where the sector came from in its file: the offset of the format's record of it (the
    // D88 sector header, the IMD data record's type byte), and whether the file keeps the data
    // as one fill byte (an IMD "compressed" record).
    std::size_t record_offset = 0;
    bool stored_compressed = false;
};

struct image_track {
    std::uint8_t cylinder = 0;  // physical position of the track
    std::uint8_t head = 0;
    std::uint16_t data_rate = 500;    // kbit/s
    recording mode = recording::mfm;  // the track's recording (for a track without sectors)
    std::vector<image_sector> sectors;
};

// A part of a file that its format's reader could not understand. The drive writes nothing
// to an image with one (image.damaged); hostdisk-image check shows each.
enum class damage_kind : std::uint8_t {
    file_cut_short,  // the file holds fewer bytes than its header gives (`count`, D88)
    track_cut_off,   // the file ends inside the track: `count` of its `of` sectors are whole
                     // (`of` 0: not known, the file ends before its first sector)
    track_overlaps,  // the track shares bytes with the one before it in the file (D88)
    track_repeated,  // a second record of a track already read: the drive uses neither (IMD)
    unknown_record,  // no record of the format begins here: the `count` bytes from here
                     // to the end are not read (IMD; the track is known when its header
                     // could be read)
};

struct image_damage {
    damage_kind kind = damage_kind::unknown_record;
    std::size_t offset = 0;        // in the file
    int cylinder = -1, head = -1;  // the track, when known
    std::size_t count = 0, of = 0;
};

// What a container keeps of its file for a rewrite (a D88's disk name and media byte, an IMD's
// header line and comment): bytes that only that container reads, with its name. The writer of
// another container does not look at them; empty: the container's own defaults.
struct container_header {
    std::string_view container;  // the name of its row ("d88", "imd"); "" none
    std::vector<std::uint8_t> bytes;
};

struct disk_image {
    std::vector<image_track> tracks;  // in file order
    bool write_protected = false;     // the image says so (D88 header)
    std::uint16_t rpm = 360;          // the rotation of its drive (bit-stream formats)
    bool damaged = false;             // parts of the file could not be understood: `damage`
    std::vector<image_damage> damage;
    // Kept so that a rewritten file says what the original said.
    container_header header;
};

inline void note_damage(disk_image& image, const image_damage& what) {
    image.damaged = true;
    image.damage.push_back(what);
}

inline std::size_t sector_bytes(std::uint8_t size_code) {
    return size_code > 7 ? 0 : std::size_t{128} << size_code;
}

// True when every byte is the same (an IMD writer may then keep just that byte).
bool is_uniform(std::span<const std::uint8_t> data);

// The whole diskette in the IBM layout, freshly formatted: cylinder 0 head 0 26 x 128 FM,
// cylinder 0 head 1 26 x 256 MFM, cylinders 1 to 76 both heads data_sector_size (256, 512 or
// 1024) MFM, R = 1, 2, 3, ... on each track, every byte fill.
disk_image blank_diskette(int data_sector_size, std::uint8_t fill);
// The same for a diskette of any type (base/diskette_geometry.h) and one of its data sector
// sizes: cylinder 0 head 0 26 x 128 FM, head 1 (two heads) as the type has it, cylinders 1 to
// 76 of each head in the type's recording.
struct diskette_type;
disk_image blank_diskette(const diskette_type& type, int data_sector_size, std::uint8_t fill);
