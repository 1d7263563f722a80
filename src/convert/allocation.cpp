#include "convert/allocation.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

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

// What the walk through the labels has found before a label: where the new data set would
// start, whether that is behind an end of extent that is no sector of the diskette, and the
// first free slot.
struct scan_state {
    disk_address start;
    bool behind_no_position = false;
    disk_address free_slot;
    std::int16_t free_half = 0;
};

// One label of the walk and the state before it.
struct label_point {
    disk_address sector;
    std::int16_t half = 0;
    std::size_t offset = 0;  // of the label in the index image
    label_kind kind = label_kind::other;
    scan_state before;
};

// The walk of the last scan with a copy of the label area it read. Within a run only the
// run's own label writes change the area, so the next scan walks again only from the first
// 256-byte slot that differs; every label before it gives what it gave then. The walk is the
// same for every name: the duplicate test looks at the active labels afterwards, and a
// duplicate takes the state before it, where the walk would have stopped.
struct label_walk {
    const std::uint8_t* image = nullptr;
    std::size_t size = 0;
    std::int16_t extension_cylinders = -1;
    std::int16_t sector_size = 0;
    std::vector<std::uint8_t> copy;
    std::vector<label_point> points;
    scan_state after;
};

label_walk& last_walk() {
    static label_walk walk;
    return walk;
}

void take_label(scan_state& s, const label_point& point, const std::uint8_t* label) {
    if (point.kind == label_kind::active) {
        move_behind_extent(s.start, label, s.behind_no_position);
    } else if (point.kind == label_kind::free && s.free_slot.cchss == 0) {
        s.free_slot = point.sector;
        s.free_half = point.half;
    }
}

// The first label of the last walk whose slot no longer holds what that walk read (the copy
// takes what the slots hold now); all of them when the walk was of another label area.
std::size_t first_changed_label(label_walk& walk, std::span<const std::uint8_t> image,
                                std::int16_t extension_cylinders) {
    if (walk.image != image.data() || walk.size != image.size() ||
        walk.extension_cylinders != extension_cylinders ||
        walk.sector_size != geometry_sector_size()) {
        walk = label_walk{image.data(),
                          image.size(),
                          extension_cylinders,
                          geometry_sector_size(),
                          {image.begin(), image.end()},
                          {},
                          {}};
        for_each_label(image, extension_cylinders,
                       [&](const disk_address& sector, int half, const std::uint8_t* label) {
                           walk.points.push_back({sector,
                                                  static_cast<std::int16_t>(half),
                                                  static_cast<std::size_t>(label - image.data()),
                                                  label_kind::other,
                                                  {}});
                       });
        return 0;
    }
    // Sixteen slots at a time, and the slots of those that differ one by one.
    constexpr std::size_t piece = 16 * image_slot_size;
    std::size_t changed = image.size();
    for (std::size_t at = 0; at < image.size(); at += piece) {
        const std::size_t end = std::min(image.size(), at + piece);
        if (std::memcmp(walk.copy.data() + at, image.data() + at, end - at) == 0) continue;
        for (std::size_t slot = at; slot < end; slot += image_slot_size) {
            const std::size_t bytes = std::min<std::size_t>(image_slot_size, end - slot);
            if (std::memcmp(walk.copy.data() + slot, image.data() + slot, bytes) == 0) continue;
            std::memcpy(walk.copy.data() + slot, image.data() + slot, bytes);
            changed = std::min(changed, slot);
        }
    }
    std::size_t from = 0;
    while (from < walk.points.size() && walk.points[from].offset < changed) ++from;
    return from;
}

// The walk of the label area as it is now, again from the first label whose slot changed.
// Kept out of line (once a file, no gain inlined) so that a profile shows the label scan.
[[gnu::noinline]] const label_walk& walk_labels(std::span<const std::uint8_t> image,
                                                std::int16_t extension_cylinders) {
    label_walk& walk = last_walk();
    const std::size_t from = first_changed_label(walk, image, extension_cylinders);
    scan_state s;
    if (from == 0)
        s.start = address_at(first_data_sector(extension_cylinders));
    else
        s = from < walk.points.size() ? walk.points[from].before : walk.after;
    for (std::size_t k = from; k < walk.points.size(); ++k) {
        label_point& point = walk.points[k];
        point.before = s;
        const std::uint8_t* label = image.data() + point.offset;
        point.kind = label_kind_of(label);
        take_label(s, point, label);
    }
    walk.after = s;
    return walk;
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
    // Every label is looked at, also those behind the free slot: the duplicate test covers
    // every active label.
    const std::span<const std::uint8_t> image = run_state.index_image;
    const label_walk& walk = walk_labels(image, extension_cylinders);
    const scan_state* found = &walk.after;
    label_scan scan;
    for (const label_point& point : walk.points)
        if (point.kind == label_kind::active &&
            bears_name(image.data() + point.offset, state.data_set_name)) {
            found = &point.before;
            scan.duplicate = true;
            break;
        }
    scan.behind_no_position = found->behind_no_position;
    state.data_set_start = found->start;
    state.free_slot = found->free_slot;
    state.free_half = found->free_half;
    if (state.free_slot.cchss != 0)  // the whole label sector, from its first label on
        std::memcpy(state.label_copy.data(), image.data() + image_slot_offset(state.free_slot),
                    label_sector_size);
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
