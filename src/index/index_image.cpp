// SPDX-License-Identifier: MIT
#include "index/index_image.h"

#include <cstddef>
#include <new>

#include "base/program_end.h"
#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "drive/bios.h"
#include "index/label_area.h"
#include "index/logical_format.h"

namespace {

// Fills the run's image of the label sectors, either from the diskette or through the confirmed
// logical format. The buffer gets its full size first, because both ways write through a bare
// pointer that carries no length.
void allocate_index_image(std::vector<std::uint8_t>& image, std::int16_t extension_cylinders) {
    try {
        image.assign(index_image_size(extension_cylinders), 0);
    } catch (const std::bad_alloc&) {
        end_program({1, end_reason::not_enough_memory});
    }
}

// Reads every label sector, in label order, into its slot; the volume label is skipped.
void load_label_sectors(floppy_drives& drives, const disk_geometry& geometry, std::int16_t drive,
                        std::int16_t extension_cylinders, std::uint8_t* image) {
    for_each_label_sector(geometry, extension_cylinders,
                          [&drives, &geometry, drive, image](const disk_address& sector) {
                              // Slots are 256 bytes whatever the sector's length, so a 128-byte
                              // sector of cylinder 0 head 0 fills only the first half of its slot.
                              read_sector(drives, geometry, drive, sector,
                                          image + image_slot_offset(sector));
                          });
}

}  // namespace

void prepare_index_image(run& of_run) {
    const settings_record& settings = of_run.settings;
    std::vector<std::uint8_t>& image = of_run.state.index_image;
    allocate_index_image(image, settings.extension_cylinders);
    if (settings.format_requested != 0) {
        confirm_and_format(of_run.drives, of_run.geometry, settings.drive,
                           settings.data_sector_size, settings.extension_cylinders, image.data());
        // The format has built the image itself, so the read and the conversion below are for the
        // other path only.
        return;
    }
    console_call(1);
    load_label_sectors(of_run.drives, of_run.geometry, settings.drive, settings.extension_cylinders,
                       image.data());
    // Converted last, once all sectors are in: label_kind_of compares with PC characters such as
    // "HDR".
    labels_to_pc(image.data(), static_cast<std::int32_t>(image.size()), settings.label_code_page);
}
