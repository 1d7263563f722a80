// SPDX-License-Identifier: MIT
// IMD: the format of Dave Dunfield's ImageDisk (IMD.TXT in its distribution), read the same way
// by MAME (src/lib/formats/imd_dsk.cpp) and libdsk (lib/drvimd.c).
//
// File: an ASCII header line "IMD 1.18: dd/mm/yyyy hh:mm:ss" CR LF, a free comment, the byte
// 1Ah, then one record per track up to the end of the file:
//   mode      0/1/2 = FM at 500/300/250 kbit/s, 3/4/5 = MFM at 500/300/250 kbit/s
//   cylinder  head: bit 0 the head, 80h a cylinder map follows, 40h a head map follows
//   count     size: N of every sector (0..6; FFh, a table of lengths, is libdsk's own)
//   sector map (count bytes of R), cylinder map, head map (count bytes each, when flagged)
//   one data record per sector: type 0 no data; 1 data; 2 one byte for the whole sector
//   ("compressed"); 3/4 the same deleted; 5/6 with a data error; 7/8 deleted with an error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <set>
#include <string_view>
#include <utility>

#include "image/image_formats.h"

namespace {

constexpr std::string_view imd_name = "imd";
constexpr std::uint8_t end_of_comment = 0x1A;
constexpr std::uint8_t cylinder_map_flag = 0x80;
constexpr std::uint8_t head_map_flag = 0x40;
constexpr std::uint8_t largest_size_code = 6;
constexpr std::uint16_t rates[3] = {500, 300, 250};

std::vector<std::uint8_t> default_header() {
    char line[96];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(line, sizeof line, "IMD 1.18: %02d/%02d/%04d %02d:%02d:%02d\r\n", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    std::vector<std::uint8_t> header(line, line + std::char_traits<char>::length(line));
    header.push_back(end_of_comment);
    return header;
}

// One data record at position; false when it is of no known type or runs past the end.
bool read_data_record(image_bytes file, std::size_t& position, sector_entry& s) {
    std::uint8_t type = 0;
    if (!get_u8(file, position, type) || type > 8) return false;
    s.record_offset = static_cast<std::uint32_t>(position++);
    s.has_data = type != 0;
    if (!s.has_data) return true;
    s.deleted = type == 3 || type == 4 || type == 7 || type == 8;
    s.data_error = type >= 5;
    s.stored_compressed = type % 2 == 0;
    std::size_t length = sector_bytes(s.size_code);
    s.data_length = static_cast<std::uint32_t>(length);
    if (s.stored_compressed) {
        if (!get_u8(file, position++, s.fill)) return false;
    } else {
        if (!image_range_fits(file, position, length)) return false;
        s.data_offset = static_cast<std::uint32_t>(position);
        position += length;
    }
    return true;
}

// One track record at position; false when it cannot be understood, with what is wrong in
// damage (the sectors read whole up to there are kept). Nothing after such a record can be
// found again.
bool read_track(image_bytes file, std::size_t& position, track_entry& track, sector_table& table,
                image_damage& damage) {
    damage = {damage_kind::unknown_record, position};
    std::uint8_t mode = 0, head = 0, count = 0, size = 0;
    track.first = static_cast<std::uint32_t>(table.sectors.size());
    if (!get_u8(file, position, mode) || !get_u8(file, position + 1, track.cylinder) ||
        !get_u8(file, position + 2, head) || !get_u8(file, position + 3, count) ||
        !get_u8(file, position + 4, size))
        return false;
    if (mode > 5 || (head & 0x3E) != 0 || size > largest_size_code) return false;
    track.head = head & 1;
    damage = {damage_kind::track_cut_off, position, track.cylinder, track.head, 0, count};
    track.data_rate = rates[mode % 3];
    track.mode = mode < 3 ? recording::fm : recording::mfm;
    std::size_t sector_map = position + 5;
    std::size_t cylinder_map = sector_map + count;
    std::size_t head_map = cylinder_map + ((head & cylinder_map_flag) ? count : 0);
    position = head_map + ((head & head_map_flag) ? count : 0);
    if (!image_range_fits(file, sector_map, position - sector_map)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        sector_entry s;
        s.record = file[sector_map + i];
        s.cylinder = (head & cylinder_map_flag) ? file[cylinder_map + i] : track.cylinder;
        s.head = (head & head_map_flag) ? file[head_map + i] : track.head;
        s.size_code = size;
        s.mode = track.mode;
        damage.count = i;
        if (std::uint8_t type = 0; get_u8(file, position, type) && type > 8) {
            damage.kind = damage_kind::unknown_record;
            damage.offset = position;
            return false;
        }
        if (!read_data_record(file, position, s)) return false;
        table.sectors.push_back(s);
        ++track.count;
    }
    return true;
}

std::uint8_t data_record_type(const image_sector& s, bool compressed) {
    if (!s.has_data) return 0;
    int type = 1 + (s.deleted ? 2 : 0) + (s.data_error ? 4 : 0) + (compressed ? 1 : 0);
    return static_cast<std::uint8_t>(type);
}

std::uint8_t mode_byte(const image_track& track) {
    recording mode = track.sectors.empty() ? track.mode : track.sectors.front().mode;
    int rate = track.data_rate == 300 ? 1 : track.data_rate == 250 ? 2 : 0;
    return static_cast<std::uint8_t>(rate + (mode == recording::mfm ? 3 : 0));
}

// A track holds one sector size: that of its first sector.
void write_track(const image_track& track, sector_storage storage, std::vector<std::uint8_t>& out) {
    bool cylinder_map = false, head_map = false;
    for (const image_sector& s : track.sectors) {
        cylinder_map |= s.cylinder != track.cylinder;
        head_map |= s.head != track.head;
    }
    // With a cylinder map but no head map, MAME takes the flagged head byte as every H.
    head_map |= cylinder_map;
    std::uint8_t size = track.sectors.empty() ? 0 : track.sectors.front().size_code;
    out.push_back(mode_byte(track));
    out.push_back(track.cylinder);
    out.push_back(static_cast<std::uint8_t>(track.head | (cylinder_map ? cylinder_map_flag : 0) |
                                            (head_map ? head_map_flag : 0)));
    out.push_back(static_cast<std::uint8_t>(track.sectors.size()));
    out.push_back(size);
    for (const image_sector& s : track.sectors) out.push_back(s.record);
    if (cylinder_map)
        for (const image_sector& s : track.sectors) out.push_back(s.cylinder);
    if (head_map)
        for (const image_sector& s : track.sectors) out.push_back(s.head);
    for (const image_sector& s : track.sectors) {
        bool compress = storage == sector_storage::compact && s.has_data && !s.data.empty() &&
                        is_uniform(s.data);
        out.push_back(data_record_type(s, compress));
        if (!s.has_data) continue;
        if (compress)
            out.push_back(s.data.front());
        else
            out.insert(out.end(), s.data.begin(), s.data.end());
    }
}

probe_result imd_probe(image_bytes file) {
    static constexpr std::uint8_t signature[] = {'I', 'M', 'D', ' '};
    if (file.size() < sizeof signature || !std::equal(signature, signature + 4, file.begin()))
        return probe_result::not_this;
    // The header and comment are text up to the 1Ah. A D88 whose disk name begins with "IMD "
    // has the name's NUL first (and need not hold a 1Ah anywhere).
    auto text_end = std::find_if(file.begin(), file.end(),
                                 [](std::uint8_t b) { return b == end_of_comment || b == 0; });
    if (text_end == file.end()) return probe_result::damaged;
    return *text_end == 0 ? probe_result::not_this : probe_result::this_format;
}

bool imd_index(image_bytes file, sector_table& table) {
    auto comment_end = std::find(file.begin(), file.end(), end_of_comment);
    if (file.size() < 4 || comment_end == file.end() || file.size() > UINT32_MAX) return false;
    std::size_t position = static_cast<std::size_t>(comment_end - file.begin()) + 1;
    table.header = {imd_name, {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(position)}};
    std::set<std::pair<int, int>> seen;
    while (position < file.size()) {
        track_entry track;
        std::size_t start = position;
        image_damage damage;
        bool whole = read_track(file, position, track, table, damage);
        // The same track twice leaves it open which one the drive would see.
        bool a_track = whole || damage.cylinder >= 0;
        if (a_track && !seen.insert({track.cylinder, track.head}).second)
            note_damage(table, {damage_kind::track_repeated, start, track.cylinder, track.head});
        if (track.count != 0 || whole) table.tracks.push_back(track);
        if (!whole) {
            if (damage.kind == damage_kind::unknown_record)
                damage.count = file.size() - damage.offset;
            note_damage(table, damage);
            break;
        }
    }
    return true;
}

std::vector<std::uint8_t> imd_write(const disk_image& image, sector_storage storage) {
    bool kept = image.header.container == imd_name && !image.header.bytes.empty();
    std::vector<std::uint8_t> out = kept ? image.header.bytes : default_header();
    for (const image_track& track : image.tracks) write_track(track, storage, out);
    return out;
}

bool imd_write_range(const sector_table&, const sector_entry& s, std::span<const std::uint8_t> data,
                     std::size_t& begin, std::size_t& end) {
    if (s.stored_compressed && !is_uniform(data)) return false;  // the record must grow
    begin = s.record_offset;
    end = s.record_offset + 1 + (s.stored_compressed ? 1 : data.size());
    return true;
}

void imd_write_in_place(std::span<std::uint8_t> file, sector_table&, sector_entry& s,
                        std::span<const std::uint8_t> data) {
    if (s.stored_compressed) {
        file[s.record_offset] = 2;
        file[s.record_offset + 1] = data.front();
        s.fill = data.front();
    } else {
        file[s.record_offset] = 1;
        std::copy(data.begin(), data.end(), file.begin() + s.record_offset + 1);
    }
    s.deleted = false;
    s.data_error = false;
}

constexpr std::string_view damaged =
    "the file is an IMD image whose comment has no end (no 1Ah byte; the drive is not ready)";

}  // namespace

extern const image_format imd_container = {
    .name = imd_name,
    .extensions = ".imd",
    .probe = imd_probe,
    .index = imd_index,
    .write = imd_write,
    .write_range = imd_write_range,
    .write_in_place = imd_write_in_place,
    .outline = nullptr,
    .index_track = nullptr,
    .damaged_text = damaged,
    .not_this_text = nullptr,
    .cannot_hold = nullptr,
};
