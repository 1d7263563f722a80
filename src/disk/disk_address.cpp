#include "disk/disk_address.h"

#include "platform/bios.h"
#include "platform/program_end.h"

namespace {

std::int16_t sector_size_of_geometry = 0;

// The data area ends with cylinder 74: 75001 is the first position behind it.
constexpr std::int16_t last_cylinder = 74;
constexpr std::int32_t last_data_position = 75000;

// Sectors per track of a cylinder: 26 on cylinder 0, else by the data sector size.
std::int16_t sectors_per_track(std::int16_t cylinder) {
    if (cylinder == 0 || sector_size_of_geometry == 256) return 26;
    return sector_size_of_geometry == 512 ? 15 : 8;
}

// Size code of a position: cylinder 0 by its head, other cylinders by the data sector size
// (left as it was while the size is unknown).
void set_size_code(disk_address& p) {
    if (p.cylinder == 0) {
        p.size_code = p.head == 0 ? 0 : 1;
    } else if (sector_size_of_geometry == 256) {
        p.size_code = 1;
    } else if (sector_size_of_geometry == 512) {
        p.size_code = 2;
    } else if (sector_size_of_geometry == 1024) {
        p.size_code = 3;
    }
}

// cylinder x 10 + head is formed in 16 bits, then widened with its sign.
void recompute_cchss(disk_address& p) {
    auto track = static_cast<std::int16_t>(p.cylinder * 10 + p.head);
    p.cchss = static_cast<std::int32_t>(track) * 100 + p.sector;
}

}  // namespace

void set_geometry_sector_size(std::int16_t size) {
    sector_size_of_geometry = size;
}
std::int16_t geometry_sector_size() {
    return sector_size_of_geometry;
}

void disk_address_decode(disk_address& p) {
    p.cylinder = static_cast<std::int16_t>(p.cchss / 1000);
    p.head = static_cast<std::int16_t>((p.cchss / 100) % 10);
    p.sector = static_cast<std::int16_t>(p.cchss % 100);
    set_size_code(p);
}

void disk_address_next(disk_address& p) {
    std::int16_t per_track = sectors_per_track(p.cylinder);
    if (++p.sector > per_track) {
        p.sector = 1;
        if (++p.head > 1) {
            p.head = 0;
            ++p.cylinder;
        }
    }
    set_size_code(p);
    recompute_cchss(p);
}

void disk_address_prev(disk_address& p) {
    if (--p.sector < 1) {
        if (--p.head < 0) {
            p.head = 1;
            --p.cylinder;
        }
        if (p.cylinder == 0 || sector_size_of_geometry == 256) {
            p.sector = 26;
            p.size_code = (p.cylinder == 0 && p.head == 0) ? 0 : 1;
        } else if (sector_size_of_geometry == 512) {
            p.sector = 15;
            p.size_code = 2;
        } else {
            p.sector = 8;
            p.size_code = 3;
        }
    }
    recompute_cchss(p);
}

std::uint16_t image_slot_offset(const disk_address& p) {
    auto index = static_cast<std::uint16_t>((p.cylinder * 2 + p.head) * 26 + p.sector - 1);
    return static_cast<std::uint16_t>(index * 256);
}

bool is_diskette_position(const disk_address& p) {
    return p.cylinder >= 0 && p.cylinder <= last_cylinder && p.head >= 0 && p.head <= 1 &&
           p.sector >= 1 && p.sector <= sectors_per_track(p.cylinder);
}

int check_disk_full(const disk_address& p) {
    if (p.cchss <= last_data_position) return 0;
    disk_full();
}

void disk_full() {
    console_call(0);
    end_program({1, end_reason::disk_full});
}
