// SPDX-License-Identifier: MIT
#include "index/logical_format.h"

#include <cstring>

#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "index/label_area.h"
#include "index/labels.h"

namespace {

constexpr std::size_t sector_buffer_size = 256;
constexpr std::uint8_t ebcdic_blank = 0x40;

// Writes one label sector given in the PC code (its EBCDIC form goes to the diskette).
void write_label_sector(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                        std::int16_t code_page, const disk_address& position,
                        const std::uint8_t* pc_code, std::size_t length) {
    std::uint8_t ebcdic[sector_buffer_size] = {};
    std::memcpy(ebcdic, pc_code, length);
    labels_to_ebcdic(ebcdic, static_cast<std::int32_t>(length), code_page);
    write_sectors(drives, geometry, drive, position, ebcdic, 1);
}

// Sectors 1 to 6 of cylinder 0 head 0: 80 EBCDIC blanks and 48 zero bytes.
void write_reserved_sectors(floppy_drives& drives, const disk_geometry& geometry,
                            std::int16_t drive, std::int16_t /*code_page*/) {
    std::uint8_t reserved[label_size] = {};
    std::memset(reserved, ebcdic_blank, 80);
    for (disk_address position = address_at(geometry, 1); position.sector <= 6;
         disk_address_next(geometry, position))
        write_sectors(drives, geometry, drive, position, reserved, 1);
}

void write_error_map(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                     std::int16_t code_page) {
    write_label_sector(drives, geometry, drive, code_page, address_at(geometry, ermap_sector),
                       reinterpret_cast<const std::uint8_t*>(ermap_template), label_size);
}

// VOL1 with the number of extension cylinders (blank for none) and the data sector size.
void write_volume_label(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                        std::int16_t code_page, std::int16_t data_sector_size,
                        std::int16_t extension_cylinders) {
    std::uint8_t label[label_size];
    std::memcpy(label, vol1_template, label_size);
    if (extension_cylinders > 0)
        label[vol1_extension_indicator.offset] =
            static_cast<std::uint8_t>('0' + extension_cylinders);
    label[vol1_record_length_code.offset] =
        static_cast<std::uint8_t>(record_length_code(geometry, data_sector_size));
    label[vol1_surface_indicator.offset] =
        static_cast<std::uint8_t>(geometry.type->surface_indicator);
    write_label_sector(drives, geometry, drive, code_page, address_at(geometry, vol1_sector), label,
                       label_size);
}

// Writes the free labels of one label sector, mirrored into its slot of the image: one label
// in a 128-byte sector of cylinder 0 head 0, two in a 256-byte sector elsewhere.
void write_free_label_sector(floppy_drives& drives, const disk_geometry& geometry,
                             std::int16_t drive, std::int16_t code_page,
                             std::int16_t data_sector_size, std::uint8_t* image,
                             const disk_address& position) {
    std::uint8_t sector[sector_buffer_size];
    std::size_t length = position.size_code == 0 ? label_size : 2 * label_size;
    for (std::size_t half = 0; half * label_size < length; ++half)
        fill_free_label(geometry, sector + half * label_size, data_sector_size,
                        free_label_number_at(position, static_cast<int>(half)));
    write_label_sector(drives, geometry, drive, code_page, position, sector, length);
    std::memcpy(image + image_slot_offset(position), sector, length);
}

}  // namespace

// The order keeps the diskette whole through a power loss at any moment: first the labels of
// cylinder 0 are freed (the old data sets are gone, their data untouched), then the extension
// cylinders get their labels (over what no active label points to any more), and only then
// does the volume label count them. Each step is durable before the next begins, and the last
// before any data set is written.
void format_index_cylinder(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                           std::int16_t data_sector_size, std::int16_t extension_cylinders,
                           std::uint8_t* image, std::int16_t code_page) {
    write_reserved_sectors(drives, geometry, drive, code_page);
    write_error_map(drives, geometry, drive, code_page);
    auto write_free_labels = [&](const disk_address& position) {
        write_free_label_sector(drives, geometry, drive, code_page, data_sector_size, image,
                                position);
    };
    for_each_label_sector(geometry, 0, write_free_labels);
    flush_sectors(drives, drive);
    for_each_label_sector(geometry, extension_cylinders, write_free_labels, 1);
    flush_sectors(drives, drive);
    write_volume_label(drives, geometry, drive, code_page, data_sector_size, extension_cylinders);
    flush_sectors(drives, drive);
}

char read_format_answer(key_reader read_key) {
    for (;;) {
        int key = read_key();
        if (key < 0) return 0;
        if (key >= 'a' && key <= 'z') key = key - 'a' + 'A';
        if (key == 'Y' || key == 'N') return static_cast<char>(key);
    }
}
