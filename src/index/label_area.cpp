/*
 * Parses a label's end of extent and moves a candidate start address to the sector after it when
 * the extent reaches that address.
 */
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

position_behind_extent behind_extent(std::int32_t end_of_extent) {
    position_behind_extent behind{address_at(end_of_extent)};
    // Tested before the step, because disk_address_next overwrites the address taken from the
    // label.
    behind.behind_no_position = !is_diskette_position(behind.start);
    disk_address_next(behind.start);
    return behind;
}

void move_behind_extent(disk_address& start, const std::uint8_t* label, bool& behind_no_position) {
    std::int32_t end_of_extent = label_end_of_extent(label);
    // With start 01001, an end of 01005 moves it to 01006; an end of 00126 leaves start and the
    // flag untouched.
    if (start.cchss > end_of_extent) return;
    position_behind_extent behind = behind_extent(end_of_extent);
    start = behind.start;
    behind_no_position = behind.behind_no_position;
}
