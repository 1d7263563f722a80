// SPDX-License-Identifier: MIT
// D88: the disk image format of the Japanese PC emulators (P88SR, M88, Quasi88, ...), documented
// in the emulators' own notes and read the same way by MAME (src/lib/formats/d88_dsk.cpp).
// All numbers are little-endian.
//
// Header, 0x2B0 bytes:
//   0x00   17     disk name, NUL-terminated
//   0x11   9      reserved
//   0x1A   1      write protect: 00h no, 10h yes
//   0x1B   1      media: 00h 2D, 10h 2DD, 20h 2HD, 30h 1D, 40h 1DD (the last two single-sided)
//   0x1C   4      disk size (the file size)
//   0x20   164x4  file offset of each track, by cylinder x 2 + head (by cylinder alone when
//                 single-sided); 0 = no track. The table ends where the first track begins.
// Track: one record per sector, in physical order:
//   +0 C  +1 H  +2 R  +3 N  +4 2 sectors in the track (repeated in every record)
//   +6 density: 40h FM, else MFM   +7 deleted mark: non-zero = deleted
//   +8 status (PC-98 BIOS code): 00h ok, 10h deleted, A0h ID CRC, B0h data CRC,
//      E0h no address mark, F0h no data mark
//   +9 5 reserved   +14 2 length of the data that follows   +16 the data
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "image/image_formats.h"

namespace {

constexpr std::string_view d88_name = "d88";
constexpr std::size_t header_size = 0x2B0;
constexpr std::size_t name_length = 16;       // of the 17 bytes, the last is always NUL
constexpr std::uint8_t default_media = 0x20;  // 2HD
constexpr std::size_t write_protect_offset = 0x1A;
constexpr std::size_t media_offset = 0x1B;
constexpr std::size_t disk_size_offset = 0x1C;
constexpr std::size_t track_table_offset = 0x20;
constexpr std::size_t track_table_entries = 164;
constexpr std::size_t record_header_size = 16;

constexpr std::uint8_t protected_flag = 0x10;
constexpr std::uint8_t density_fm = 0x40;
constexpr std::uint8_t mark_deleted = 0x10;
constexpr std::uint8_t status_deleted = 0x10;
constexpr std::uint8_t status_id_crc = 0xA0;
constexpr std::uint8_t status_data_crc = 0xB0;
constexpr std::uint8_t status_no_address_mark = 0xE0;
constexpr std::uint8_t status_no_data_mark = 0xF0;

bool known_media(std::uint8_t media) {
    return media == 0x00 || media == 0x10 || media == 0x20 || media == 0x30 || media == 0x40;
}

bool single_sided(std::uint8_t media) {
    return media == 0x30 || media == 0x40;
}

// The track table ends where the first track begins (some writers keep it shorter than 164
// entries). Returns the number of entries, or 0 when an entry points into the table itself.
std::size_t track_table_length(image_bytes file) {
    std::size_t table_end = header_size;
    std::size_t k = 0;
    for (; track_table_offset + 4 * k < table_end; ++k) {
        std::uint32_t offset = 0;
        if (!get_u32le(file, track_table_offset + 4 * k, offset)) return 0;
        if (offset == 0) continue;
        if (offset < track_table_offset + 4 * (k + 1)) return 0;
        table_end = std::min<std::size_t>(table_end, offset);
    }
    return k;
}

// One sector record at offset; false when it does not lie wholly inside the file.
bool read_sector_record(image_bytes file, std::size_t offset, sector_entry& s, std::size_t& next) {
    // Every field lies in the header: one check for all of them.
    if (!image_range_fits(file, offset, record_header_size)) return false;
    const std::uint8_t* header = file.data() + offset;
    s.cylinder = header[0];
    s.head = header[1];
    s.record = header[2];
    s.size_code = header[3];
    std::uint8_t density = header[6], mark = header[7], status = header[8];
    auto length = static_cast<std::uint16_t>(header[14] | header[15] << 8);
    if (!image_range_fits(file, offset + record_header_size, length)) return false;
    s.mode = (density & density_fm) != 0 ? recording::fm : recording::mfm;
    s.deleted = mark != 0;
    s.data_error = status == status_data_crc || status == status_id_crc;
    // A data field of another length than the ID announces does not fit the sector: the
    // drive cannot read it, nor write it in place.
    s.has_data = status != status_no_address_mark && status != status_no_data_mark && length != 0 &&
                 length == sector_bytes(s.size_code);
    s.record_offset = static_cast<std::uint32_t>(offset);
    s.data_offset = static_cast<std::uint32_t>(offset + record_header_size);
    s.data_length = length;
    next = offset + record_header_size + length;
    return true;
}

// The sectors of the track at offset; false when the track runs outside the file (the
// sectors that lie wholly inside are kept). count: the sectors its first record announces.
bool read_track(image_bytes file, std::size_t offset, track_entry& track, sector_table& table,
                std::size_t& end, std::uint16_t& count) {
    count = 0;
    end = offset;
    track.first = static_cast<std::uint32_t>(table.sectors.size());
    if (!image_range_fits(file, offset, record_header_size) || !get_u16le(file, offset + 4, count))
        return false;
    std::size_t position = offset;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Filled where it stays: a copy of the entry costs as much as reading it.
        if (!read_sector_record(file, position, table.sectors.emplace_back(), position)) {
            table.sectors.pop_back();
            return false;
        }
        ++track.count;
        end = position;
    }
    if (track.count != 0) track.mode = table.sectors[track.first].mode;
    return true;
}

// Where the records of the track at offset end, from their lengths alone: where read_track
// ends, and false where it does, without the sectors. count: the sectors its first record
// announces; records: those that lie wholly inside the file.
bool walk_track(image_bytes file, std::size_t offset, std::size_t& end, std::uint16_t& count,
                std::uint32_t& records) {
    count = 0;
    records = 0;
    end = offset;
    if (!image_range_fits(file, offset, record_header_size) || !get_u16le(file, offset + 4, count))
        return false;
    // One look at each record's length: the walk is what an outline costs. A track formatted
    // in order has records of one length, all inside the file, found by arithmetic and checked
    // with one comparison each; the others are walked record by record from the first that
    // differs.
    const std::uint8_t* bytes = file.data();
    const std::size_t size = file.size();
    std::size_t position = offset;  // never beyond size
    std::uint16_t i = 0;
    const std::size_t stride = record_header_size + (bytes[offset + 14] | bytes[offset + 15] << 8);
    if (count * stride <= size - offset) {
        const std::uint8_t length_low = bytes[offset + 14], length_high = bytes[offset + 15];
        while (i < count && bytes[position + 14] == length_low &&
               bytes[position + 15] == length_high) {
            position += stride;
            ++i;
        }
    }
    for (; i < count; ++i) {
        if (size - position < record_header_size) break;
        std::size_t next = position + record_header_size +
                           (bytes[position + 14] | std::size_t{bytes[position + 15]} << 8);
        if (next > size) break;
        position = next;
    }
    records = i;
    end = position;
    return i == count;
}

// Where a track lies in the file.
struct track_extent {
    std::size_t begin = 0, end = 0;
    int cylinder = 0, head = 0;
};

// Two tracks sharing bytes would change each other when one is written: each track that
// begins inside the one before it in the file is damage.
void note_overlaps(std::vector<track_extent> extents, sector_table& table) {
    auto by_begin = [](const track_extent& a, const track_extent& b) { return a.begin < b.begin; };
    // A diskette written track after track has them in order already.
    if (!std::is_sorted(extents.begin(), extents.end(), by_begin))
        std::sort(extents.begin(), extents.end(), by_begin);
    for (std::size_t i = 1; i < extents.size(); ++i)
        if (extents[i].begin < extents[i - 1].end)
            note_damage(table, {damage_kind::track_overlaps, extents[i].begin, extents[i].cylinder,
                                extents[i].head});
}

probe_result d88_probe(image_bytes file) {
    std::uint8_t protect = 0, media = 0;
    std::uint32_t disk_size = 0;
    if (!get_u8(file, write_protect_offset, protect) || !get_u8(file, media_offset, media) ||
        !get_u32le(file, disk_size_offset, disk_size))
        return probe_result::not_this;
    if ((protect != 0 && protect != protected_flag) || !known_media(media))
        return probe_result::not_this;
    std::size_t entries = track_table_length(file);
    std::size_t table_end = track_table_offset + 4 * entries;
    if (entries == 0) {
        // The header looks like D88's but its table cannot be read: too short a file is a
        // damaged D88, a table pointing into itself is no D88 at all.
        return file.size() < header_size ? probe_result::damaged : probe_result::not_this;
    }
    if (disk_size < table_end) return probe_result::not_this;
    return probe_result::this_format;
}

// The table of the tracks: what the header and the chain of each track's records tell (every
// damage the file holds), without reading the sectors.
bool d88_outline(image_bytes file, sector_table& table) {
    std::size_t entries = track_table_length(file);
    if (entries == 0 || file.size() > UINT32_MAX) return false;
    std::uint32_t disk_size = 0;
    get_u32le(file, disk_size_offset, disk_size);
    table.write_protected = file[write_protect_offset] != 0;
    // The header kept for a rewrite: the media byte, then the disk name up to its NUL.
    std::uint8_t media = file[media_offset];
    table.header = {d88_name, {media}};
    if (disk_size > file.size())
        note_damage(table, {damage_kind::file_cut_short, file.size(), -1, -1, disk_size});
    for (std::size_t i = 0; i < name_length && file[i] != 0; ++i)
        table.header.bytes.push_back(file[i]);

    std::vector<track_extent> extents;
    extents.reserve(entries);
    table.tracks.reserve(entries);
    for (std::size_t k = 0; k < entries; ++k) {
        std::uint32_t offset = 0;
        get_u32le(file, track_table_offset + 4 * k, offset);
        if (offset == 0 || offset == file.size()) continue;  // no track
        track_entry track;
        bool one_side = single_sided(media);
        track.cylinder = static_cast<std::uint8_t>(one_side ? k : k / 2);
        track.head = static_cast<std::uint8_t>(one_side ? 0 : k % 2);
        std::size_t end = offset;
        std::uint16_t count = 0;
        std::uint32_t records = 0;
        bool whole = walk_track(file, offset, end, count, records);
        if (!whole)
            note_damage(table, {damage_kind::track_cut_off, offset, track.cylinder, track.head,
                                records, count});
        extents.push_back({offset, end, track.cylinder, track.head});
        if (whole || records != 0) {
            track.indexed = false;
            track.offset = offset;
            table.tracks.push_back(track);
        }
    }
    note_overlaps(std::move(extents), table);
    return true;
}

void d88_index_track(image_bytes file, sector_table& table, std::size_t track) {
    track_entry& t = table.tracks[track];
    std::size_t end = t.offset;
    std::uint16_t count = 0;
    t.count = 0;
    read_track(file, t.offset, t, table, end, count);  // the outline noted where it ends short
    t.indexed = true;
}

bool d88_index(image_bytes file, sector_table& table) {
    if (!d88_outline(file, table)) return false;
    for (std::size_t i = 0; i < table.tracks.size(); ++i) d88_index_track(file, table, i);
    return true;
}

std::vector<std::uint8_t> d88_write(const disk_image& image, sector_storage) {
    std::vector<std::uint8_t> out(header_size, 0);
    std::uint8_t media = default_media;
    if (image.header.container == d88_name && !image.header.bytes.empty()) {
        const std::vector<std::uint8_t>& kept = image.header.bytes;
        media = kept[0];
        for (std::size_t i = 1; i < kept.size() && i <= name_length; ++i) out[i - 1] = kept[i];
    }
    out[write_protect_offset] = image.write_protected ? protected_flag : 0;
    out[media_offset] = media;
    bool one_side = single_sided(media);
    for (const image_track& track : image.tracks) {
        std::size_t k = one_side ? track.cylinder : track.cylinder * 2u + track.head;
        std::size_t entry = track_table_offset + 4 * k;
        if (track.sectors.empty() || k >= track_table_entries || out[entry] || out[entry + 1] ||
            out[entry + 2] || out[entry + 3])
            continue;
        put_u32le(out, entry, static_cast<std::uint32_t>(out.size()));
        for (const image_sector& s : track.sectors) {
            std::size_t at = out.size();
            std::size_t length = s.has_data ? s.data.size() : 0;
            out.resize(at + record_header_size + length, 0);
            out[at] = s.cylinder;
            out[at + 1] = s.head;
            out[at + 2] = s.record;
            out[at + 3] = s.size_code;
            put_u16le(out, at + 4, static_cast<std::uint16_t>(track.sectors.size()));
            out[at + 6] = s.mode == recording::fm ? density_fm : 0;
            out[at + 7] = s.deleted ? mark_deleted : 0;
            out[at + 8] = !s.has_data    ? status_no_data_mark
                          : s.data_error ? status_data_crc
                          : s.deleted    ? status_deleted
                                         : 0;
            put_u16le(out, at + 14, static_cast<std::uint16_t>(length));
            if (length != 0) std::copy(s.data.begin(), s.data.end(), out.begin() + at + 16);
        }
    }
    put_u32le(out, disk_size_offset, static_cast<std::uint32_t>(out.size()));
    return out;
}

bool d88_write_range(const sector_table&, const sector_entry& s, std::span<const std::uint8_t>,
                     std::size_t& begin, std::size_t& end) {
    begin = s.deleted || s.data_error ? s.record_offset + 7 : s.data_offset;
    end = s.data_offset + s.data_length;
    return true;
}

void d88_write_in_place(std::span<std::uint8_t> file, sector_table&, sector_entry& s,
                        std::span<const std::uint8_t> data) {
    if (s.deleted || s.data_error) {
        file[s.record_offset + 7] = 0;  // mark and status: normal
        file[s.record_offset + 8] = 0;
    }
    std::memcpy(file.data() + s.data_offset, data.data(), data.size());
    s.deleted = false;
    s.data_error = false;
}

constexpr std::string_view damaged =
    "the file is a D88 image cut short inside its header (the drive is not ready)";

}  // namespace

extern const image_format d88_container = {
    .name = d88_name,
    .extensions = ".d88 .d77 .88d",
    .probe = d88_probe,
    .index = d88_index,
    .write = d88_write,
    .write_range = d88_write_range,
    .write_in_place = d88_write_in_place,
    .outline = d88_outline,
    .index_track = d88_index_track,
    .damaged_text = damaged,
    .not_this_text = nullptr,
    .cannot_hold = nullptr,
};
