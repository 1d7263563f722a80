// SPDX-License-Identifier: MIT
#include "convert/label_completion.h"

#include <cstdio>
#include <cstring>

#include "disk/sector_io.h"
#include "index/labels.h"

namespace {

// Writes a number over a field with leading zeros; the field's width gives the digits (of a
// longer number or a negative one, the first bytes of what printf writes).
void put_number(std::uint8_t* label, label_field field, long value) {
    std::uint8_t* out = label + field.offset;
    if (value >= 0) {  // mostly: the digits from the right, zeros in front of them
        auto rest = static_cast<unsigned long>(value);
        for (std::size_t i = field.width; i-- > 0; rest /= 10)
            out[i] = static_cast<std::uint8_t>('0' + rest % 10);
        if (rest == 0) return;  // the number fits
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*ld", static_cast<int>(field.width), value);
    std::memcpy(out, digits, field.width);
}

void put_text(std::uint8_t* label, label_field field, const char* value) {
    std::memcpy(label + field.offset, value, field.width);
}

// Block length, record attribute, record length and offset to the next record space; the
// fields a scheme does not name stay as a fresh free label has them (blank).
void put_blocking_fields(std::uint8_t* label, const conversion_state& state) {
    blocking_scheme scheme = blocking_scheme_of(settings_of(state));
    long record_length = settings_of(state).record_length;
    if (scheme == blocking_scheme::spanned) {
        put_number(label, block_length_field, record_length);
        return;
    }
    put_number(label, block_length_field, settings_of(state).records_per_block * record_length);
    if (scheme == blocking_scheme::packed || settings_of(state).blocking_factor > 1)
        put_text(label, record_attribute_field, "B");
    put_number(label, record_length_field, record_length);
    if (state.records_in_block != 0)
        put_number(label, offset_to_next_record_field,
                   (settings_of(state).records_per_block - state.records_in_block) * record_length);
    else
        put_text(label, offset_to_next_record_field, "     ");
}

}  // namespace

void complete_label(conversion_state& state) {
    std::uint8_t* label = state.label_copy.data() + state.free_half * label_size;
    // The new label starts as the logical format writes a free label, whatever the slot held
    // (a label freed by another system keeps its old name, indicators and figures): every
    // position below that is not written is a blank, position 34 the volume's record length
    // code. The free label's number is written over by the name.
    if (const char* fresh =
            free_label_template(disk_geometry_of(state), settings_of(state).data_sector_size))
        std::memcpy(label, fresh, label_size);
    put_text(label, label_state, "HDR");
    put_text(label, data_set_name_field_for(state.data_set_name.size()),
             state.data_set_name.c_str());
    put_number(label, beginning_of_extent_field, state.data_set_start.cchss);

    disk_address end_of_data = address_at(disk_geometry_of(state), state.write_position.cchss);
    disk_address_prev(disk_geometry_of(state), state.write_position);
    put_number(label, end_of_extent_field, state.write_position.cchss);
    put_number(label, end_of_data_field, end_of_data.cchss);

    put_blocking_fields(label, state);
    put_text(label, exchange_type_field, "E");
    put_number(label, creation_date_field, state.creation_date);
}

void store_label(conversion_state& state) {
    std::memcpy(buffers_of(state).index_image.data() + image_slot_offset(state.free_slot),
                state.label_copy.data(), label_sector_size);
    // The label must never reach the diskette before the data it describes.
    flush_sectors(state.of_run->drives, state.drive);
    labels_to_ebcdic(state.label_copy.data(), label_sector_size,
                     settings_of(state).label_code_page);
    write_sectors(state.of_run->drives, disk_geometry_of(state), state.drive, state.free_slot,
                  state.label_copy.data(), 1);
    events_of(state).file_stored(state.record_count, state.free_slot.cchss, state.free_half);
}
