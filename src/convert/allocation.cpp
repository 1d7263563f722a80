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

bool bears_name(const std::uint8_t* label, const std::string& data_set_name) {
    return std::memcmp(label + data_set_name_field.offset, data_set_name.data(),
                       data_set_name_field.width) == 0;
}

// What the scan of the label area has found besides the free slot and the start.
struct label_scan {
    bool duplicate = false;  // an active label bears the new data set's name
    // The start lies behind an end of extent that is no sector of the diskette (a damaged or
    // foreign label).
    bool behind_no_position = false;
};

// Looks at one label: an active one for its name and its extent, a free one as the slot when
// none has been taken yet.
void examine_label(conversion_state& state, label_scan& scan, const disk_address& sector, int half,
                   const std::uint8_t* label) {
    label_kind kind = label_kind_of(label);
    if (kind == label_kind::active) {
        scan.duplicate = bears_name(label, state.data_set_name);
        // The new data set goes right behind the latest active extent seen.
        if (!scan.duplicate)
            move_behind_extent(state.data_set_start, label, scan.behind_no_position);
    } else if (kind == label_kind::free && state.free_slot.cchss == 0) {
        state.free_slot = sector;
        state.free_half = static_cast<std::int16_t>(half);
        // The whole label sector, from its first label on.
        std::memcpy(state.label_copy.data(), label - half * label_size, label_sector_size);
    }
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
    state.data_set_start = address_at(first_data_sector(extension_cylinders));
    state.free_slot = disk_address{};
    state.free_half = 0;

    // Every label is looked at, also those behind the free slot: the duplicate test covers
    // every active label.
    label_scan scan;
    for_each_label(run_state.index_image, extension_cylinders,
                   [&](const disk_address& sector, int half, const std::uint8_t* label) {
                       if (!scan.duplicate) examine_label(state, scan, sector, half, label);
                   });
    if (scan.duplicate) {
        back_over_status();
        console_text(text::duplicate_data_set);
        return allocation_result::duplicate;
    }
    if (state.free_slot.cchss == 0) {
        back_over_status();
        console_call(0);
        end_program({1, end_reason::label_area_full});
    }
    // The data set must begin in the data area, even an empty one: not behind a position the
    // diskette does not have, nor behind its last sector.
    if (scan.behind_no_position) disk_full();
    check_disk_full(state.data_set_start);
    return allocation_result::allocated;
}
