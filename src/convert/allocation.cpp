#include "convert/allocation.h"

#include <cstring>

#include "base/settings.h"
#include "disk/disk_address.h"
#include "index/label_area.h"
#include "index/labels.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/messages.h"
#include "platform/program_end.h"

namespace {

bool label_is(const std::uint8_t* label, const char* state) {
    return std::memcmp(label + label_state.offset, state, label_state.width) == 0;
}

// Examines one label place of the sector in state.block_buffer. Returns false when an active
// label bears the new data set's name. behind_no_position tells whether the start now lies
// behind an end of extent that is no sector of the diskette (a damaged or foreign label).
bool examine_label(conversion_state& state, const disk_address& label_position, std::int16_t half,
                   bool& behind_no_position) {
    const std::uint8_t* label = state.block_buffer.get() + half * label_size;
    if (label_is(label, "HDR")) {
        if (std::memcmp(label + data_set_name_field.offset, state.data_set_name.data(),
                        data_set_name_field.width) == 0)
            return false;
        // The new data set goes right behind the latest active extent seen.
        move_behind_extent(state.data_set_start, label, behind_no_position);
    } else if (label_is(label, "DDR") && state.free_slot.cchss == 0) {
        state.free_slot = address_at(label_position.cchss);
        state.free_half = half;
        std::memcpy(state.label_copy.data(), state.block_buffer.get(), label_sector_size);
    }
    return true;
}

// 変換中 on the file's line gives way to what is said instead: the refusal, or the message of
// the stop.
void back_over_status() {
    console_text(text::cursor_back_13);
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
    disk_address label_position = address_at(vol1_sector);
    state.data_set_start = address_at(first_data_sector(extension_cylinders));
    state.free_slot = disk_address{};
    state.free_half = 0;

    // Every label place is looked at, also those behind the free slot: the duplicate test
    // covers every active label.
    bool behind_no_position = false;
    for (;;) {
        disk_address_next(label_position);
        if (label_position.cylinder == extension_cylinders + 1) break;
        std::memcpy(state.block_buffer.get(),
                    run_state.index_image.data() + image_slot_offset(label_position),
                    label_sector_size);
        bool two_labels = label_position.head == 1 || label_position.cylinder > 0;
        if (!examine_label(state, label_position, 0, behind_no_position) ||
            (two_labels && !examine_label(state, label_position, 1, behind_no_position))) {
            back_over_status();
            console_text(text::duplicate_data_set);
            return allocation_result::duplicate;
        }
    }
    if (state.free_slot.cchss == 0) {
        back_over_status();
        console_call(0);
        end_program({1, end_reason::label_area_full});
    }
    // The data set must begin in the data area, even an empty one: not behind a position the
    // diskette does not have, nor behind its last sector.
    if (behind_no_position) disk_full();
    check_disk_full(state.data_set_start);
    return allocation_result::allocated;
}
