// SPDX-License-Identifier: MIT
// Reading the label area the way the allocation of a new data set reads it: the labels in
// label order, which of them are active, where the data area begins, and where a new data set
// would go behind the active extents. hostdisk loads, formats and allocates with it;
// hostdisk-image lists, checks and maps with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "disk/disk_address.h"
#include "index/labels.h"

// Calls visit(sector) for every label sector of the cylinders from_cylinder to x in label
// order: cylinder 0 head 0 sectors 8 to 26, then every sector of cylinder 0 head 1 and of the
// extension cylinders, stepping as disk_address_next does. On the FM types (one or two heads)
// the label area is cylinder 0 head 0 alone.
template <class Visit>
void for_each_label_sector(const disk_geometry& geometry, int extension_cylinders, Visit visit,
                           int from_cylinder = 0) {
    disk_address sector = address_at(
        geometry, from_cylinder == 0 ? first_label_cchss : cchss_of(from_cylinder, 0, 1));
    const bool head_1_labels = index_head_1_holds_labels(geometry);
    for (; sector.cylinder != extension_cylinders + 1; disk_address_next(geometry, sector)) {
        if (sector.cylinder == 0 && sector.head == 1 && !head_1_labels) break;
        visit(sector);
    }
}

// Calls visit(sector, half, label) for every data set label of the index image (256-byte
// slots, PC code) in label order: one label in each 128-byte sector of cylinder 0 head 0, two
// (half 0: bytes 0-127, half 1: bytes 128-255) in every other label sector. label points to the
// label's 128 bytes in the image. Slots that the image does not hold are not visited.
template <class Visit>
void for_each_label(const disk_geometry& geometry, std::span<const std::uint8_t> image,
                    int extension_cylinders, Visit visit) {
    for_each_label_sector(geometry, extension_cylinders, [&](const disk_address& sector) {
        std::size_t slot = image_slot_offset(sector);
        if (slot + image_slot_size > image.size()) return;
        visit(sector, 0, image.data() + slot);
        if (sector.cylinder > 0 || sector.head == 1)
            visit(sector, 1, image.data() + slot + label_size);
    });
}

// What positions 1-3 of a data set label say: "HDR" active, "DDR" free, anything else neither.
enum class label_kind { active, free, other };

inline label_kind label_kind_of(const std::uint8_t* label) {
    const char* state = reinterpret_cast<const char*>(label) + label_state.offset;
    if (std::memcmp(state, "HDR", label_state.width) == 0) return label_kind::active;
    if (std::memcmp(state, "DDR", label_state.width) == 0) return label_kind::free;
    return label_kind::other;
}

inline bool is_active_label(const std::uint8_t* label) {
    return label_kind_of(label) == label_kind::active;
}

// The end of extent of a label (PC code) as the allocation reads it: leading blanks skipped,
// the digits up to the first other character, 0 when there are none.
std::int32_t label_end_of_extent(const std::uint8_t* label);

// Whether the extent of an active label can be read as sectors of the data area in order:
// the beginning of extent (BOE), end of extent (EOE) and end of data (EOD) are five digits
// each; BOE is a sector of the data area; EOE is not before BOE and a sector, or (an empty
// data set) the sector just before BOE; EOD lies from BOE up to the sector behind EOE. A label
// that fails is damaged: nothing it says of its extent can be trusted, so no data set is
// placed behind it. The first rule that fails is the one told.
enum class extent_fault : std::uint8_t {
    none,
    not_a_number,         // field holds no five digits (blank included)
    no_sector,            // field names no sector of this diskette
    outside_data_area,    // field names a sector of the label cylinders
    before_beginning,     // EOE lies before BOE
    end_of_data_outside,  // EOD lies outside BOE up to the sector behind EOE
};
struct extent_check {
    extent_fault fault = extent_fault::none;
    label_field field{};                                   // the field the fault is in
    std::int32_t beginning = 0, end = 0, end_of_data = 0;  // as read, where they are numbers
    std::int32_t behind_end = 0;  // for end_of_data_outside: the sector behind EOE
};
extent_check check_extent(const disk_geometry& geometry, const std::uint8_t* label,
                          int extension_cylinders);

// Moves start behind the extent of an active label when that extent ends at or behind start.
// behind_no_position then tells whether its end is no sector of the diskette (a damaged or
// foreign label), behind which there is no room at all.
void move_behind_extent(const disk_geometry& geometry, disk_address& start,
                        const std::uint8_t* label, bool& behind_no_position);
// Where move_behind_extent moves start to for an end of extent, and what it says of that end.
struct position_behind_extent {
    disk_address start;
    bool behind_no_position = false;
};
position_behind_extent behind_extent(const disk_geometry& geometry, std::int32_t end_of_extent);
