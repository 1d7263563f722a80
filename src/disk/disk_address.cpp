// SPDX-License-Identifier: MIT
#include "disk/disk_address.h"

#include "base/program_end.h"
#include "drive/bios.h"

namespace {

constexpr std::int16_t index_sectors_per_track = index_head_0_track.sectors_per_track;
// sectors_per_track looks at the cylinder alone, which is right only while both heads of cylinder
// 0 have equally many sectors.
static_assert(index_head_1_track.sectors_per_track == index_sectors_per_track);

std::int16_t sectors_per_track(const disk_geometry& geometry, std::int16_t cylinder) {
    return cylinder == 0 ? index_sectors_per_track : geometry.sectors_per_track;
}

std::int16_t index_size_code(const disk_geometry& geometry, std::int16_t head) {
    return head == 0 ? index_head_0_track.size_code : geometry.index_head_1_size_code;
}

// Size code of a position: cylinder 0 by its head, other cylinders by the data sector size.
void set_size_code(const disk_geometry& geometry, disk_address& p) {
    if (p.cylinder == 0)
        p.size_code = index_size_code(geometry, p.head);
    else if (geometry.size_code != size_code_left_as_it_was)
        p.size_code = geometry.size_code;
}

// cylinder x 10 + head is formed in 16 bits, then widened with its sign.
void recompute_cchss(disk_address& p) {
    // Cylinder 5, head 1, sector 3 gives track 51 and so 5103.
    auto track = static_cast<std::int16_t>(p.cylinder * 10 + p.head);
    p.cchss = static_cast<std::int32_t>(track) * 100 + p.sector;
}

}  // namespace

disk_geometry geometry_of_sector_size(std::int16_t size) {
    return geometry_of(diskette_2d, size);
}

disk_geometry geometry_of(const diskette_type& type, std::int16_t size) {
    const track_geometry* row = data_track_of_size(type, size);
    const track_geometry& stepping =
        row != nullptr ? *row : type.data_tracks[type.data_tracks.size() - 1];
    disk_geometry geometry;
    geometry.type = &type;
    geometry.heads = type.heads;
    geometry.index_head_1_size_code = type.index_head_1.size_code;
    geometry.last_cylinder = type.last_data_cylinder;
    geometry.end_of_data = end_of_data_area_of(type);
    geometry.sector_size = size;
    geometry.sectors_per_track = stepping.sectors_per_track;
    geometry.size_code = row != nullptr ? row->size_code : size_code_left_as_it_was;
    geometry.size_code_stepping_back = stepping.size_code;
    return geometry;
}
std::int32_t data_area_last_sector(const disk_geometry& geometry) {
    return last_data_sector(*geometry.type, geometry.sectors_per_track);
}
bool is_fm_position(const disk_geometry& geometry, const disk_address& p) {
    if (p.cylinder == 0) return p.head == 0 || geometry.type->index_head_1_fm;
    return geometry.type->data_fm;
}
bool index_head_1_holds_labels(const disk_geometry& geometry) {
    return geometry.heads > 1 && geometry.type->labels_on_index_head_1;
}

disk_address address_at(const disk_geometry& geometry, std::int32_t cchss) {
    disk_address p;
    p.cchss = cchss;
    disk_address_decode(geometry, p);
    return p;
}
disk_address address_after(const disk_geometry& geometry, disk_address position) {
    disk_address_next(geometry, position);
    return position;
}
disk_address address_before(const disk_geometry& geometry, disk_address position) {
    disk_address_prev(geometry, position);
    return position;
}

void disk_address_decode(const disk_geometry& geometry, disk_address& p) {
    p.cylinder = static_cast<std::int16_t>(p.cchss / 1000);
    p.head = static_cast<std::int16_t>((p.cchss / 100) % 10);
    p.sector = static_cast<std::int16_t>(p.cchss % 100);
    set_size_code(geometry, p);
}

void disk_address_next(const disk_geometry& geometry, disk_address& p) {
    std::int16_t per_track = sectors_per_track(geometry, p.cylinder);
    if (++p.sector > per_track) {
        p.sector = 1;
        if (++p.head >= geometry.heads) {
            p.head = 0;
            ++p.cylinder;
        }
    }
    set_size_code(geometry, p);
    recompute_cchss(p);
}

void disk_address_prev(const disk_geometry& geometry, disk_address& p) {
    if (--p.sector < 1) {
        if (--p.head < 0) {
            p.head = static_cast<std::int16_t>(geometry.heads - 1);
            --p.cylinder;
        }
        if (p.cylinder == 0) {
            p.sector = index_sectors_per_track;
            p.size_code = index_size_code(geometry, p.head);
        } else {
            p.sector = geometry.sectors_per_track;
            p.size_code = geometry.size_code_stepping_back;
        }
    }
    recompute_cchss(p);
}

int image_slot_number(const disk_address& p) {
    return (p.cylinder * 2 + p.head) * image_slots_per_track + p.sector - 1;
}

// The labels' cylinders 0 to 3 fill 208 slots, so the last offset, 207 x 256 = 52992, fits in 16
// bits. From slot 256 on the offset would wrap.
std::uint16_t image_slot_offset(const disk_address& p) {
    auto slot = static_cast<std::uint16_t>(image_slot_number(p));
    return static_cast<std::uint16_t>(slot * image_slot_size);
}

bool is_diskette_position(const disk_geometry& geometry, const disk_address& p) {
    return p.cylinder >= 0 && p.cylinder <= geometry.last_cylinder && p.head >= 0 &&
           p.head < geometry.heads && p.sector >= 1 &&
           p.sector <= sectors_per_track(geometry, p.cylinder);
}

int check_disk_full(const disk_geometry& geometry, const disk_address& p) {
    if (p.cchss < geometry.end_of_data) return 0;
    disk_full();
}

void disk_full() {
    console_call(0);
    end_program({1, end_reason::disk_full});
}
