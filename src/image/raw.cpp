// SPDX-License-Identifier: MIT
// Raw sector images (.img, .dkt, .bin), the form that emulators, archives and the floppy tools'
// sector dumps use: every sector's data in track order (cylinder 0 head 0, cylinder 0 head 1,
// cylinder 1 head 0, ...), on each track the sectors R = 1, 2, 3, ... each at its own length,
// and nothing else: no header, no IDs, no marks. So a 2D diskette with 256-byte data sectors
// is 26 x 128 + 153 x 26 x 256 = 1,021,696 bytes, as Greaseweazle's and FluxEngine's
// IMG files of that layout are.
//
// The file's size alone says which diskette it holds (the geometries below); where two of
// them have the same size, the volume label decides: the one that finds VOL1 where it would
// have it (cylinder 0 head 0 sector 7), with the physical record length code of its data
// sectors, wins. Having no place for deleted-data marks, data errors, sectors without data or
// IDs other than the layout's, a raw image cannot hold a diskette that has them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/diskette_geometry.h"
#include "image/image_formats.h"

namespace {

constexpr std::string_view raw_name = "raw";

// One kind of track of a geometry.
struct raw_track {
    std::uint8_t sectors = 0;
    std::uint8_t size_code = 0;
    recording mode = recording::mfm;
};

// A diskette a raw image may hold: its tracks, cylinder by cylinder and head by head.
struct raw_geometry {
    std::string_view what;  // for messages: "Diskette 2D with 256-byte data sectors"
    std::uint8_t cylinders = diskette_cylinders;
    std::uint8_t heads = diskette_heads;
    raw_track index_head_0;  // cylinder 0 head 0
    raw_track index_head_1;  // cylinder 0 head 1 (two heads only)
    raw_track data;          // every other track
    std::uint16_t data_rate = 500;
    char record_length_code = ' ';  // what VOL1 says of the data sectors (position 76)

    const raw_track& track_at(int cylinder, int head) const {
        if (cylinder != 0) return data;
        return head == 0 ? index_head_0 : index_head_1;
    }
};

constexpr raw_track track_of(const track_geometry& t, recording mode) {
    return {static_cast<std::uint8_t>(t.sectors_per_track), static_cast<std::uint8_t>(t.size_code),
            mode};
}

// The raw image of a diskette type with one of its data sector sizes: the index cylinder's
// heads as the type has them, the data sector size everywhere else.
constexpr raw_geometry geometry_of(const diskette_type& type, const track_geometry& data,
                                   std::string_view what) {
    return {what,
            static_cast<std::uint8_t>(diskette_cylinders),
            static_cast<std::uint8_t>(type.heads),
            track_of(index_head_0_track, recording::fm),
            track_of(type.index_head_1, type.index_head_1_fm ? recording::fm : recording::mfm),
            track_of(data, type.data_fm ? recording::fm : recording::mfm),
            500,  // the drive's rate, as the other containers give every track of every type
            data.record_length_code};
}

constexpr const diskette_type& diskette_1 = diskette_types[0];
constexpr const diskette_type& diskette_2 = diskette_types[1];

// One row per diskette type and data sector size; sizes must differ or have VOL1 in different
// places, or its code.
constexpr raw_geometry geometries[] = {
    geometry_of(diskette_2d, data_tracks[0], "Diskette 2D with 256-byte data sectors"),
    geometry_of(diskette_2d, data_tracks[1], "Diskette 2D with 512-byte data sectors"),
    geometry_of(diskette_2d, data_tracks[2], "Diskette 2D with 1024-byte data sectors"),
    geometry_of(diskette_1, fm_data_tracks[0], "Diskette 1 with 128-byte data sectors"),
    geometry_of(diskette_1, fm_data_tracks[1], "Diskette 1 with 256-byte data sectors"),
    geometry_of(diskette_1, fm_data_tracks[2], "Diskette 1 with 512-byte data sectors"),
    geometry_of(diskette_2, fm_data_tracks[0], "Diskette 2 with 128-byte data sectors"),
    geometry_of(diskette_2, fm_data_tracks[1], "Diskette 2 with 256-byte data sectors"),
    geometry_of(diskette_2, fm_data_tracks[2], "Diskette 2 with 512-byte data sectors"),
};

std::size_t track_bytes(const raw_track& t) {
    return std::size_t{t.sectors} * sector_bytes(t.size_code);
}

std::size_t size_of(const raw_geometry& g) {
    std::size_t size = 0;
    for (int c = 0; c < g.cylinders; ++c)
        for (int h = 0; h < g.heads; ++h) size += track_bytes(g.track_at(c, h));
    return size;
}

// Where the sector lies in the file of the geometry.
std::size_t offset_of(const raw_geometry& g, int cylinder, int head, int record) {
    std::size_t offset = 0;
    for (int c = 0; c <= cylinder; ++c)
        for (int h = 0; h < g.heads && (c < cylinder || h < head); ++h)
            offset += track_bytes(g.track_at(c, h));
    return offset + std::size_t(record - 1) * sector_bytes(g.track_at(cylinder, head).size_code);
}

// How well the volume label fits the geometry: VOL1 where it would have it, and the code of
// its data sectors in it.
int label_fit(const raw_geometry& g, image_bytes file) {
    static constexpr std::uint8_t vol1[] = {0xE5, 0xD6, 0xD3, 0xF1};  // "VOL1" in EBCDIC
    constexpr std::size_t record_length_code = 75;                    // position 76
    std::size_t at = offset_of(g, 0, 0, 7);
    if (!image_range_fits(file, at, sector_bytes(g.index_head_0.size_code)) ||
        !std::equal(vol1, vol1 + 4, file.begin() + static_cast<std::ptrdiff_t>(at)))
        return 0;
    // EBCDIC digits; a blank or "0" says 128 bytes.
    std::uint8_t code = file[at + record_length_code];
    char digit = code >= 0xF0 && code <= 0xF9 ? static_cast<char>('0' + code - 0xF0) : ' ';
    bool code_fits = digit == g.record_length_code || (g.record_length_code == ' ' && digit == '0');
    return code_fits ? 2 : 1;
}

// The geometry of a file of this size (and label); nullptr when no geometry has its size.
const raw_geometry* geometry_of_file(image_bytes file) {
    const raw_geometry* best = nullptr;
    int best_fit = -1;
    for (const raw_geometry& g : geometries) {
        if (size_of(g) != file.size()) continue;
        int fit = label_fit(g, file);
        if (fit > best_fit) {
            best = &g;
            best_fit = fit;
        }
    }
    return best;
}

probe_result raw_probe(image_bytes file) {
    return geometry_of_file(file) != nullptr ? probe_result::this_format : probe_result::not_this;
}

bool raw_index(image_bytes file, sector_table& table) {
    const raw_geometry* g = geometry_of_file(file);
    if (g == nullptr) return false;
    std::size_t offset = 0;
    for (int c = 0; c < g->cylinders; ++c)
        for (int h = 0; h < g->heads; ++h) {
            const raw_track& kind = g->track_at(c, h);
            track_entry& t = table.tracks.emplace_back();
            t.cylinder = static_cast<std::uint8_t>(c);
            t.head = static_cast<std::uint8_t>(h);
            t.data_rate = g->data_rate;
            t.mode = kind.mode;
            t.first = static_cast<std::uint32_t>(table.sectors.size());
            t.count = kind.sectors;
            t.offset = static_cast<std::uint32_t>(offset);
            auto length = static_cast<std::uint32_t>(sector_bytes(kind.size_code));
            for (int r = 1; r <= kind.sectors; ++r) {
                sector_entry& s = table.sectors.emplace_back();
                s.cylinder = t.cylinder;
                s.head = t.head;
                s.record = static_cast<std::uint8_t>(r);
                s.size_code = kind.size_code;
                s.mode = kind.mode;
                s.record_offset = static_cast<std::uint32_t>(offset);
                s.data_offset = static_cast<std::uint32_t>(offset);
                s.data_length = length;
                offset += length;
            }
        }
    return true;
}

std::string position_text(int cylinder, int head, int record) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%d%02d", cylinder, head, record);
    return text;
}

std::string track_text(int cylinder, int head) {
    return "track " + std::to_string(cylinder) + " head " + std::to_string(head);
}

std::string kind_text(const raw_track& t) {
    return std::to_string(t.sectors) + " sectors of " + std::to_string(sector_bytes(t.size_code)) +
           " bytes in " + (t.mode == recording::fm ? "FM" : "MFM");
}

// Where the diskette's tracks are not those of the geometry: "" when each position has its
// one track with the sectors R = 1, 2, ... of the geometry's size and recording, in order.
std::string layout_difference(const raw_geometry& g, const disk_image& image) {
    std::array<const image_track*, 256 * 2> at{};
    for (const image_track& t : image.tracks) {
        if (t.cylinder >= g.cylinders || t.head >= g.heads) {
            if (t.sectors.empty()) continue;
            return track_text(t.cylinder, t.head) + " lies outside the tracks of " +
                   std::string(g.what);
        }
        const image_track*& slot = at[t.cylinder * 2u + t.head];
        if (slot != nullptr) return track_text(t.cylinder, t.head) + " is there twice";
        slot = &t;
    }
    for (int c = 0; c < g.cylinders; ++c)
        for (int h = 0; h < g.heads; ++h) {
            const raw_track& kind = g.track_at(c, h);
            const image_track* t = at[c * 2u + h];
            std::string expected = " (" + std::string(g.what) + " has " + kind_text(kind) + ")";
            if (t == nullptr || t->sectors.size() != kind.sectors)
                return track_text(c, h) + " holds " +
                       std::to_string(t == nullptr ? 0 : t->sectors.size()) + " sectors" + expected;
            if (t->data_rate != g.data_rate)
                return track_text(c, h) + " is recorded at " + std::to_string(t->data_rate) +
                       " kbit/s" + expected;
            for (std::size_t i = 0; i < t->sectors.size(); ++i) {
                const image_sector& s = t->sectors[i];
                bool as_laid_out = s.cylinder == c && s.head == h && s.record == i + 1 &&
                                   s.size_code == kind.size_code && s.mode == kind.mode;
                if (!as_laid_out)
                    return "the sector with ID " + std::to_string(s.cylinder) + " " +
                           std::to_string(s.head) + " " + std::to_string(s.record) + " " +
                           std::to_string(s.size_code) + " at place " + std::to_string(i + 1) +
                           " of " + track_text(c, h) + " is not the one a raw image has there" +
                           expected;
            }
        }
    return "";
}

// The geometry whose tracks the diskette has; nullptr when none.
const raw_geometry* geometry_of_image(const disk_image& image) {
    for (const raw_geometry& g : geometries)
        if (layout_difference(g, image).empty()) return &g;
    return nullptr;
}

std::string raw_cannot_hold(const disk_image& image) {
    const raw_geometry* g = geometry_of_image(image);
    if (g == nullptr) {
        // Said of the geometry with the diskette's heads and data sectors (those of cylinder 1
        // head 0).
        const raw_geometry* nearest = &geometries[0];
        int heads = 1;
        for (const image_track& t : image.tracks) heads = std::max(heads, t.head + 1);
        for (const image_track& t : image.tracks)
            if (t.cylinder == 1 && t.head == 0 && !t.sectors.empty())
                for (const raw_geometry& row : geometries)
                    if (row.heads == heads && row.data.size_code == t.sectors.front().size_code &&
                        row.data.mode == t.sectors.front().mode) {
                        nearest = &row;
                        break;
                    }
        return layout_difference(*nearest, image) +
               "; a raw image holds nothing but the sectors "
               "of its layout";
    }
    for (const image_track& t : image.tracks)
        for (const image_sector& s : t.sectors) {
            std::string sector = "sector " + position_text(t.cylinder, t.head, s.record);
            if (!s.has_data) return sector + " has no data field, which a raw image cannot hold";
            if (s.deleted && s.data_error)
                return sector +
                       " has a deleted-data mark and a data error, which a raw image cannot hold";
            if (s.deleted)
                return sector + " has a deleted-data mark, which a raw image cannot hold";
            if (s.data_error) return sector + " has a data error, which a raw image cannot hold";
        }
    return "";
}

// Every sector's data in track order. A diskette that is no geometry's (raw_cannot_hold says
// what) is written the same way, tracks by position and sectors by R, sectors without data as
// zeros: a file that then reads as no raw image, or not as this diskette.
std::vector<std::uint8_t> raw_write(const disk_image& image, sector_storage) {
    std::vector<const image_track*> tracks;
    for (const image_track& t : image.tracks) tracks.push_back(&t);
    std::stable_sort(tracks.begin(), tracks.end(), [](const image_track* a, const image_track* b) {
        return a->cylinder * 2 + a->head < b->cylinder * 2 + b->head;
    });
    std::vector<std::uint8_t> out;
    for (const image_track* t : tracks) {
        std::vector<const image_sector*> sectors;
        for (const image_sector& s : t->sectors) sectors.push_back(&s);
        std::stable_sort(
            sectors.begin(), sectors.end(),
            [](const image_sector* a, const image_sector* b) { return a->record < b->record; });
        for (const image_sector* s : sectors) {
            if (s->has_data)
                out.insert(out.end(), s->data.begin(), s->data.end());
            else
                out.resize(out.size() + sector_bytes(s->size_code), 0);
        }
    }
    return out;
}

bool raw_write_range(const sector_table&, const sector_entry& s, std::span<const std::uint8_t>,
                     std::size_t& begin, std::size_t& end) {
    begin = s.data_offset;
    end = s.data_offset + s.data_length;
    return true;
}

void raw_write_in_place(std::span<std::uint8_t> file, sector_table&, sector_entry& s,
                        std::span<const std::uint8_t> data) {
    std::memcpy(file.data() + s.data_offset, data.data(), data.size());
    s.deleted = false;
    s.data_error = false;
}

std::string raw_not_this_text(image_bytes file) {
    std::string sizes;
    constexpr std::size_t count = std::size(geometries);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) sizes += i + 1 == count ? " or " : ", ";
        sizes +=
            std::to_string(size_of(geometries[i])) + " (" + std::string(geometries[i].what) + ")";
    }
    return "the file holds " + std::to_string(file.size()) +
           " bytes, which is no size of a raw sector image: it would hold " + sizes +
           " bytes (the drive is not ready)";
}

}  // namespace

extern const image_format raw_container = {
    .name = raw_name,
    .extensions = ".img .dkt .bin",
    .probe = raw_probe,
    .index = raw_index,
    .write = raw_write,
    .write_range = raw_write_range,
    .write_in_place = raw_write_in_place,
    .outline = nullptr,
    .index_track = nullptr,
    .damaged_text = "",  // a raw image is never damaged: its size is right, or it is none
    .not_this_text = raw_not_this_text,
    .cannot_hold = raw_cannot_hold,
};
