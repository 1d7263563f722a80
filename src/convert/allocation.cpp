// SPDX-License-Identifier: MIT
#include "convert/allocation.h"

#include <any>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "base/program_end.h"
#include "console/console.h"
#include "console/messages.h"
#include "disk/disk_address.h"
#include "dos/dos.h"
#include "dos/dos_names.h"
#include "drive/bios.h"
#include "index/label_area.h"
#include "index/labels.h"
#include "text/sjis.h"

namespace {

// Eight bytes of a label as one number, so that they are compared at once.
std::uint64_t eight_bytes_at(const void* bytes) {
    std::uint64_t number;
    std::memcpy(&number, bytes, sizeof number);
    return number;
}

// What the scan reads of a label besides its name: its state and (of an active label) its
// extent, taken with the bytes beside them: the first eight bytes, the eleven from the
// beginning of extent to the end of the end of extent (as two overlapping eights), and the
// eight from the end of data on.
static_assert(label_state.offset + label_state.width <= sizeof(std::uint64_t));
static_assert(end_of_extent_field.offset + end_of_extent_field.width -
                  beginning_of_extent_field.offset <=
              2 * sizeof(std::uint64_t));
static_assert(end_of_data_field.width <= sizeof(std::uint64_t));
constexpr std::size_t extent_bytes = beginning_of_extent_field.offset;
constexpr std::size_t extent_end_bytes =
    end_of_extent_field.offset + end_of_extent_field.width - sizeof(std::uint64_t);

// The bytes of an active label's three positions.
struct extent_key {
    std::uint64_t beginning = 0, end = 0, end_of_data = 0;
    bool operator==(const extent_key&) const = default;
};
extent_key extent_key_of(const std::uint8_t* label) {
    return {eight_bytes_at(label + extent_bytes), eight_bytes_at(label + extent_end_bytes),
            eight_bytes_at(label + end_of_data_field.offset)};
}

// One label of the label area: its place, and what the scan made of its bytes when it last
// read them.
struct label_point {
    disk_address sector;
    std::int16_t half = 0;
    std::size_t offset = 0;   // of the label in the index image
    std::uint64_t front = 0;  // the first eight bytes
    extent_key extent;        // of an active label
    label_kind kind = label_kind::other;
    bool damaged = false;            // an active label whose extent is not sound
    std::int32_t end_of_extent = 0;  // of an active label, and where a data set starts behind it
    position_behind_extent behind;
};

// Out of line: most labels hold what they held at the last scan.
[[gnu::noinline]] void read_label(const disk_geometry& geometry, label_point& point,
                                  const std::uint8_t* label, int extension_cylinders) {
    point.front = eight_bytes_at(label);
    point.kind = label_kind_of(label);
    if (point.kind != label_kind::active) return;
    point.extent = extent_key_of(label);
    point.damaged = check_extent(geometry, label, extension_cylinders).fault != extent_fault::none;
    point.end_of_extent = label_end_of_extent(label);
    point.behind = behind_extent(geometry, point.end_of_extent);
}

// The labels of the label area the last scan read, in label order. Their places, and where a
// data set starts behind an end of extent, depend only on the size of the area and the
// geometry; a label is read again only when its state, or the extent of an active one, holds
// other bytes than the last scan read (within a run only the run's own label writes change the
// area). Each run keeps its own (run::conversion_cache).
struct label_list {
    const std::uint8_t* image = nullptr;
    std::size_t size = 0;
    std::int16_t extension_cylinders = -1;
    const diskette_type* type = nullptr;
    std::int16_t sector_size = 0;
    std::vector<label_point> points;
};

// The labels of another label area.
void list_labels(const disk_geometry& geometry, label_list& list,
                 std::span<const std::uint8_t> image, std::int16_t extension_cylinders) {
    list = label_list{image.data(),  image.size(),         extension_cylinders,
                      geometry.type, geometry.sector_size, {}};
    for_each_label(geometry, image, extension_cylinders,
                   [&](const disk_address& sector, int half, const std::uint8_t* label) {
                       label_point point;
                       point.sector = sector;
                       point.half = static_cast<std::int16_t>(half);
                       point.offset = static_cast<std::size_t>(label - image.data());
                       read_label(geometry, point, label, extension_cylinders);
                       list.points.push_back(point);
                   });
}

label_list& labels_of(run& of_run, std::span<const std::uint8_t> image,
                      std::int16_t extension_cylinders) {
    auto* kept = std::any_cast<label_list>(&of_run.conversion_cache);
    if (kept == nullptr) kept = &of_run.conversion_cache.emplace<label_list>();
    label_list& list = *kept;
    const disk_geometry& geometry = of_run.geometry;
    if (list.image != image.data() || list.size != image.size() ||
        list.extension_cylinders != extension_cylinders || list.type != geometry.type ||
        list.sector_size != geometry.sector_size)
        list_labels(geometry, list, image, extension_cylinders);
    return list;
}

// What the scan of the label area has found: where the new data set starts, whether that is
// behind an end of extent that is no sector of the diskette, the first damaged active label,
// the first free slot, and whether an active label bears the new data set's name (then the
// rest as it was before that label).
struct label_scan {
    disk_address start;
    bool behind_no_position = false;
    const label_point* damaged = nullptr;
    disk_address free_slot;
    std::int16_t free_half = 0;
    bool duplicate = false;
};

// Every label is looked at, also those behind the free slot: the duplicate test covers every
// active label. Kept out of line (once a file, no gain inlined) so that a profile shows it.
[[gnu::noinline]] label_scan walk_labels(run& of_run, std::span<const std::uint8_t> image,
                                         std::int16_t extension_cylinders,
                                         const std::string& data_set_name) {
    // hostdisk's names are eight bytes, compared at once; a longer name from put --name is
    // compared over the whole identifier.
    static_assert(data_set_name_field.width == sizeof(std::uint64_t));
    const bool eight = data_set_name.size() == data_set_name_field.width;
    const std::uint64_t name = eight ? eight_bytes_at(data_set_name.data()) : 0;
    const disk_geometry& geometry = of_run.geometry;
    const position_behind_extent first{
        address_at(geometry, first_data_sector(extension_cylinders))};
    const position_behind_extent* start = &first;  // behind the last extent that moved it
    const label_point* free = nullptr;
    const label_point* damaged = nullptr;
    bool duplicate = false;
    for (label_point& point : labels_of(of_run, image, extension_cylinders).points) {
        const std::uint8_t* label = image.data() + point.offset;
        // The extent counts only while the label is active.
        if (eight_bytes_at(label) != point.front ||
            (point.kind == label_kind::active && extent_key_of(label) != point.extent))
            read_label(geometry, point, label, extension_cylinders);
        if (point.kind == label_kind::active) {
            if (eight ? eight_bytes_at(label + data_set_name_field.offset) == name
                      : label_bears_name(label, data_set_name)) {
                duplicate = true;
                break;
            }
            if (point.damaged) {
                if (damaged == nullptr) damaged = &point;
                continue;
            }
            // as move_behind_extent moves it
            if (start->start.cchss <= point.end_of_extent) start = &point.behind;
        } else if (free == nullptr && point.kind == label_kind::free) {
            free = &point;
        }
    }
    label_scan scan;
    scan.start = start->start;
    scan.behind_no_position = start->behind_no_position;
    scan.damaged = damaged;
    if (free != nullptr) {
        scan.free_slot = free->sector;
        scan.free_half = free->half;
    }
    scan.duplicate = duplicate;
    return scan;
}

// "00011/0 STOCK": the place of a label and its name, as the stop names it.
std::string label_place_and_name(const label_point& point, const std::uint8_t* label) {
    char place[16];
    std::snprintf(place, sizeof place, "%05d/%d", static_cast<int>(point.sector.cchss),
                  static_cast<int>(point.half));
    std::string name(reinterpret_cast<const char*>(label) + data_set_identifier.offset,
                     data_set_identifier.width);
    name.erase(name.find_last_not_of(' ') + 1);
    for (char& c : name)  // a damaged label may hold anything: no control byte reaches a console
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return name.empty() ? place : std::string(place) + " " + name;
}

}  // namespace

std::string data_set_name_of(const std::string& file_name) {
    std::string name = file_name;
    std::size_t dot = name.find('.');
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    name += "        ";
    name.resize(8);
    return name;
}

std::int32_t creation_date_from(std::optional<std::uint16_t> packed_date, const dos_date& today) {
    std::int32_t today_number = (today.year % 100) * 10000 + today.month * 100 + today.day;
    if (!packed_date) return today_number;
    int years_since_1980 = *packed_date >> 9;
    int month = (*packed_date >> 5) & 0x0F;
    int day = *packed_date & 0x1F;
    if (month == 0 || day == 0) return today_number;
    return ((years_since_1980 + 80) % 100) * 10000 + month * 100 + day;
}

allocation_result allocate_data_set(conversion_state& state, std::int16_t extension_cylinders) {
    const std::span<const std::uint8_t> image = buffers_of(state).index_image;
    const label_scan scan =
        walk_labels(*state.of_run, image, extension_cylinders, state.data_set_name);
    state.data_set_start = scan.start;
    state.free_slot = scan.free_slot;
    state.free_half = scan.free_half;
    if (state.free_slot.cchss != 0)  // the whole label sector, from its first label on
        std::memcpy(state.label_copy.data(), image.data() + image_slot_offset(state.free_slot),
                    label_sector_size);
    if (scan.duplicate) {
        events_of(state).file_refused(state.full_path, state.data_set_name);
        return allocation_result::duplicate;
    }
    if (state.free_slot.cchss == 0) {
        events_of(state).conversion_stopped(stop_stage::reading_start);
        console_call(0);
        end_program({1, end_reason::label_area_full});
    }
    // Nothing is placed on a diskette whose active extents cannot all be read: the new data
    // set could land on the data of a damaged label. Said as a full diskette is, with the label
    // named on a console of the locale.
    if (scan.damaged != nullptr) {
        console_call(0);
        end_program(
            {.code = 1,
             .reason = end_reason::damaged_label,
             .position = scan.damaged->sector.cchss,
             .label = label_place_and_name(*scan.damaged, image.data() + scan.damaged->offset)});
    }
    // The data set must begin in the data area, even an empty one: not behind a position the
    // diskette does not have, nor behind its last sector.
    if (scan.behind_no_position) disk_full();
    check_disk_full(disk_geometry_of(state), state.data_set_start);
    return allocation_result::allocated;
}
