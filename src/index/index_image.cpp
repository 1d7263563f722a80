// SPDX-License-Identifier: MIT
#include "index/index_image.h"

#include <cstddef>
#include <new>

#include "base/program_end.h"
#include "base/settings.h"
#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "drive/bios.h"
#include "index/label_area.h"
#include "index/logical_format.h"

namespace {

void allocate_index_image(std::int16_t extension_cylinders) {
    try {
        run_state.index_image.assign(index_image_size(extension_cylinders), 0);
    } catch (const std::bad_alloc&) {
        end_program({1, end_reason::not_enough_memory});
    }
}

// Reads every label sector, in label order, into its slot; the volume label is skipped.
void load_label_sectors(std::int16_t drive, std::int16_t extension_cylinders) {
    for_each_label_sector(extension_cylinders, [drive](const disk_address& sector) {
        read_sector(drive, sector, run_state.index_image.data() + image_slot_offset(sector));
    });
}

}  // namespace

void prepare_index_image(std::int16_t drive, std::int16_t extension_cylinders) {
    allocate_index_image(extension_cylinders);
    if (settings.format_requested != 0) {
        confirm_and_format(drive, extension_cylinders);
        return;
    }
    console_call(1);
    load_label_sectors(drive, extension_cylinders);
    labels_to_pc(run_state.index_image.data(),
                 static_cast<std::int32_t>(run_state.index_image.size()));
}
