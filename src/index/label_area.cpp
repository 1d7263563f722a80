// SPDX-License-Identifier: MIT
#include "index/label_area.h"

#include "index/labels.h"

std::int32_t label_end_of_extent(const std::uint8_t* label) {
    const std::uint8_t* field = label + end_of_extent_field.offset;
    std::size_t i = 0;
    while (i < end_of_extent_field.width && field[i] == ' ') ++i;
    std::int32_t number = 0;
    for (; i < end_of_extent_field.width && field[i] >= '0' && field[i] <= '9'; ++i)
        number = number * 10 + (field[i] - '0');
    return number;
}

namespace {

// A position field: exactly five digits, or nothing.
bool five_digits_at(const std::uint8_t* label, label_field field, std::int32_t& number) {
    number = 0;
    for (std::size_t i = 0; i < field.width; ++i) {
        std::uint8_t c = label[field.offset + i];
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

// no_sector or outside_data_area for a number that is no sector of the data area; none for one
// that is.
extent_fault data_sector_fault(const disk_geometry& geometry, std::int32_t cchss,
                               int extension_cylinders) {
    disk_address p = address_at(geometry, cchss);
    if (!is_diskette_position(geometry, p)) return extent_fault::no_sector;
    if (p.cylinder <= extension_cylinders) return extent_fault::outside_data_area;
    return extent_fault::none;
}

}  // namespace

extent_check check_extent(const disk_geometry& geometry, const std::uint8_t* label,
                          int extension_cylinders) {
    extent_check c;
    auto fail = [&](extent_fault fault, label_field field) {
        c.fault = fault;
        c.field = field;
        return c;
    };
    if (!five_digits_at(label, beginning_of_extent_field, c.beginning))
        return fail(extent_fault::not_a_number, beginning_of_extent_field);
    if (!five_digits_at(label, end_of_extent_field, c.end))
        return fail(extent_fault::not_a_number, end_of_extent_field);
    if (!five_digits_at(label, end_of_data_field, c.end_of_data))
        return fail(extent_fault::not_a_number, end_of_data_field);
    if (extent_fault f = data_sector_fault(geometry, c.beginning, extension_cylinders);
        f != extent_fault::none)
        return fail(f, beginning_of_extent_field);
    const disk_address beginning = address_at(geometry, c.beginning);
    // An empty data set ends on the sector before its beginning.
    if (c.end != address_before(geometry, beginning).cchss) {
        if (c.end < c.beginning) return fail(extent_fault::before_beginning, end_of_extent_field);
        // From BOE on, only a number that is no sector leaves the data area.
        if (extent_fault f = data_sector_fault(geometry, c.end, extension_cylinders);
            f != extent_fault::none)
            return fail(f, end_of_extent_field);
    }
    c.behind_end = address_after(geometry, address_at(geometry, c.end)).cchss;
    // EOD is a sector from BOE to EOE, or the one behind EOE (which may lie behind the data
    // area).
    bool inside =
        c.end_of_data >= c.beginning && c.end_of_data <= c.end &&
        data_sector_fault(geometry, c.end_of_data, extension_cylinders) == extent_fault::none;
    if (!inside && c.end_of_data != c.behind_end)
        return fail(extent_fault::end_of_data_outside, end_of_data_field);
    return c;
}

position_behind_extent behind_extent(const disk_geometry& geometry, std::int32_t end_of_extent) {
    position_behind_extent behind{address_at(geometry, end_of_extent)};
    behind.behind_no_position = !is_diskette_position(geometry, behind.start);
    disk_address_next(geometry, behind.start);
    return behind;
}

void move_behind_extent(const disk_geometry& geometry, disk_address& start,
                        const std::uint8_t* label, bool& behind_no_position) {
    std::int32_t end_of_extent = label_end_of_extent(label);
    if (start.cchss > end_of_extent) return;
    position_behind_extent behind = behind_extent(geometry, end_of_extent);
    start = behind.start;
    behind_no_position = behind.behind_no_position;
}
