// SPDX-License-Identifier: MIT
#include "image_tool/data_set.h"

#include <algorithm>
#include <cstdio>

#include "image_tool/texts.h"
#include "index/labels.h"

namespace {

// Takes the field's full width by length, so blanks and zero bytes inside it are kept as they
// stand.
std::string field_text(const std::uint8_t* label, label_field field) {
    return std::string(reinterpret_cast<const char*>(label) + field.offset, field.width);
}

// Empty both for a blank field and for one with other characters than digits; whoever must tell
// the two apart needs the field's text as well.
std::optional<std::int32_t> number_at(const std::uint8_t* label, label_field field) {
    return label_number(label + field.offset, field.width);
}

std::optional<int> small_number_at(const std::uint8_t* label, label_field field) {
    auto n = number_at(label, field);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
}

}  // namespace

// Each place keeps the pointer it is handed and not a copy of the 128 bytes, so the label bytes
// must outlive the places. The order is the one in which for_each_label visits them, and
// first_damaged_label relies on it.
std::vector<label_place> label_places(const disk_geometry& geometry,
                                      const std::vector<std::uint8_t>& index_image,
                                      int extension_cylinders) {
    std::vector<label_place> places;
    for_each_label(geometry, index_image, extension_cylinders,
                   [&](const disk_address& sector, int half, const std::uint8_t* label) {
                       places.push_back({sector, half, label});
                   });
    return places;
}

std::string label_place_text(const label_place& place) {
    return five_digits(place.sector.cchss) + "/" + std::to_string(place.half);
}

std::string data_set_who(const label_place& place, const data_set_label& label) {
    return label_place_text(place) + " " + (label.name.empty() ? image_text::no_name : label.name);
}

std::string five_digits(std::int32_t cchss) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", static_cast<int>(cchss));
    return text;
}

// Blanks are skipped in front only: "  128" gives 128, while "12 " and "1 2" give nothing, because
// a blank behind the first digit fails the digit test.
std::optional<std::int32_t> label_number(const std::uint8_t* field, std::size_t width) {
    std::size_t k = 0;
    while (k < width && field[k] == ' ') ++k;
    // A field of blanks is no number rather than 0. derive_layout depends on the difference: a
    // blank record length stands for the block length, a written 0 does not.
    if (k == width) return std::nullopt;
    std::int32_t value = 0;
    for (; k < width; ++k) {
        if (field[k] < '0' || field[k] > '9') return std::nullopt;
        // Builds the value digit by digit: for "128" it goes 1, 12, 128.
        value = value * 10 + (field[k] - '0');
    }
    return value;
}

data_set_label read_data_set_label(const std::uint8_t* label) {
    data_set_label d;
    d.identifier = field_text(label, data_set_identifier);
    // For an identifier of blanks find_last_not_of returns npos, and npos + 1 wraps round to 0, so
    // the name comes out empty. Blanks inside the name stay.
    d.name = d.identifier.substr(0, d.identifier.find_last_not_of(' ') + 1);
    d.beginning_of_extent_text = field_text(label, beginning_of_extent_field);
    d.end_of_extent_text = field_text(label, end_of_extent_field);
    d.end_of_data_text = field_text(label, end_of_data_field);
    // Positions are five digits; anything else is no position.
    auto position = [&](label_field f) -> std::optional<std::int32_t> {
        // Stricter than label_number, which would read "  101" as 101: a blank anywhere in the
        // field already makes it no position here.
        for (std::size_t k = 0; k < f.width; ++k)
            if (label[f.offset + k] < '0' || label[f.offset + k] > '9') return std::nullopt;
        return number_at(label, f);
    };
    d.beginning_of_extent = position(beginning_of_extent_field);
    d.end_of_extent = position(end_of_extent_field);
    d.end_of_data = position(end_of_data_field);
    // Unlike the positions, these lengths may have leading blanks. Their texts are stored too, so
    // that a blank field can be told from one with wrong characters when the number is empty.
    d.block_length = small_number_at(label, block_length_field);
    d.record_length = small_number_at(label, record_length_field);
    d.offset_to_next_record = small_number_at(label, offset_to_next_record_field);
    d.block_length_text = field_text(label, block_length_field);
    d.record_length_text = field_text(label, record_length_field);
    d.offset_to_next_record_text = field_text(label, offset_to_next_record_field);
    d.record_attribute = static_cast<char>(label[record_attribute_field.offset]);
    d.physical_record_length_code = static_cast<char>(label[physical_record_length_code.offset]);
    d.creation_date_text = field_text(label, creation_date_field);
    d.label_identifier = field_text(label, label_identifier);
    auto one = [&](label_field f) { return static_cast<char>(label[f.offset]); };
    d.bypass_indicator = one(bypass_indicator_field);
    d.data_set_security = one(data_set_security_field);
    d.write_protect = one(write_protect_field);
    d.exchange_type = one(exchange_type_field);
    d.multivolume_indicator = one(multivolume_indicator_field);
    d.volume_sequence_number = small_number_at(label, volume_sequence_number_field);
    d.volume_sequence_number_text = field_text(label, volume_sequence_number_field);
    d.expiration_date_text = field_text(label, expiration_date_field);
    d.verify_mark = one(verify_mark_field);
    d.data_set_organization = one(data_set_organization_field);
    return d;
}

// Works in two passes: the table's fields first, marking the positions they cover, then the
// unmarked positions below reserved_up_to. The table's fields and reserved_up_to must stay within
// label_size, as `named` and the label are indexed by them directly.
std::vector<set_label_field> set_label_fields(const std::uint8_t* label,
                                              std::span<const named_label_field> table,
                                              std::size_t reserved_up_to, bool nul_is_blank) {
    // A byte 0 counts as blank only where the caller asks for it; otherwise it makes a field or a
    // run count as set.
    auto blank = [&](std::uint8_t c) { return c == ' ' || (nul_is_blank && c == 0); };
    std::vector<bool> named(label_size, false);
    std::vector<set_label_field> fields;
    for (const named_label_field& n : table) {
        std::string text = field_text(label, n.field);
        // Marked before the blank test and whatever its outcome, so that a named field cannot turn
        // up a second time as a "positions" run.
        for (std::size_t k = 0; k < n.field.width; ++k) named[n.field.offset + k] = true;
        if (!std::all_of(text.begin(), text.end(),
                         [&](char c) { return blank(static_cast<std::uint8_t>(c)); }))
            fields.push_back({n.key, n.title, text});
    }
    // No step in the loop head: the body moves on by one byte or jumps behind the run it has just
    // reported.
    for (std::size_t k = 0; k < reserved_up_to;) {
        if (named[k] || blank(label[k])) {
            ++k;
            continue;
        }
        // `end` becomes the index just behind the run. A named position ends a run as a blank
        // does, so bytes on both sides of a named field give two runs.
        std::size_t end = k;
        while (end < reserved_up_to && !named[end] && !blank(label[end])) ++end;
        // Positions count from 1 and include the last one: a run at offsets 30 to 32 has k = 30
        // and end = 33, and is shown as positions 31 and 33.
        std::string positions =
            image_text::formatted(image_text::label_positions_title, k + 1, end);
        fields.push_back(
            {positions, positions, std::string(reinterpret_cast<const char*>(label) + k, end - k)});
        // The byte at k was neither named nor blank, so `end` is at least k + 1 and the loop gets
        // ahead.
        k = end;
    }
    return fields;
}

// An 'L' whose sequence number is blank or not a number is taken as volume 1, hence as a data set
// that is whole on this diskette.
bool is_volume_part(const data_set_label& label) {
    return label.multivolume_indicator == 'C' ||
           (label.multivolume_indicator == 'L' && label.volume_sequence_number.value_or(1) > 1);
}

std::optional<std::string> creation_date_iso(const std::string& yymmdd) {
    if (yymmdd.size() != 6) return std::nullopt;
    // All six characters go into one number that is then taken apart: "851203" gives 85, 8512 %
    // 100 = 12 and 3, hence "1985-12-03".
    auto digits = label_number(reinterpret_cast<const std::uint8_t*>(yymmdd.data()), 6);
    // label_number allows leading blanks, so " 51203" would pass as the year 05. With a first
    // character that is not blank, the number can only have come from six digits.
    if (!digits || yymmdd[0] == ' ') return std::nullopt;
    int yy = *digits / 10000, mm = *digits / 100 % 100, dd = *digits % 100;
    if (mm < 1 || mm > 12 || dd < 1 || dd > 31) return std::nullopt;
    // Exchange diskettes date from 1973: a two-digit year from 70 on is of the 1900s, below it
    // of the 2000s.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", yy >= 70 ? 1900 + yy : 2000 + yy, mm, dd);
    return std::string(text);
}

std::optional<int> sector_size_of_code(const disk_geometry& geometry, char code) {
    const track_geometry* track = data_track_of_code(*geometry.type, code);
    // A code that the diskette type has no data track for gives no size; the caller has to cope
    // with the empty result.
    if (track == nullptr) return std::nullopt;
    return track->sector_size;
}

// Cylinder, head and sector are tested one by one because a number between two valid positions
// need not be a sector itself: 01000 has sector number 0 and is turned down.
bool is_data_position(const disk_geometry& geometry, std::int32_t cchss, int first_data_cylinder) {
    if (cchss < 0) return false;
    disk_address p = address_at(geometry, cchss);
    return p.cylinder >= first_data_cylinder && p.cylinder <= geometry.type->last_data_cylinder &&
           p.head < geometry.type->heads && p.sector >= 1 &&
           p.sector <= sectors_per_data_track(geometry);
}

std::optional<std::int32_t> sector_distance(const disk_geometry& geometry, std::int32_t from,
                                            std::int32_t to) {
    // Equal positions are 0 sectors apart before any limit is looked at, so an empty data set gets
    // a length of 0 even where the position is at or behind the end of the data area.
    if (from == to) return 0;
    // `to` may be the end of the data area itself, the position behind the last sector. Anything
    // beyond is refused here, which also keeps the walk below short.
    if (from > to || to > data_area_end(geometry)) return std::nullopt;
    disk_address p = address_at(geometry, from);
    std::int32_t steps = 0;
    // Counts by stepping and not by subtracting, since position numbers have gaps at each change
    // of track.
    while (p.cchss < to) {
        disk_address_next(geometry, p);
        ++steps;
    }
    // The walk has stepped over `to`, so it is no sector. With 26 sectors to a track, the step
    // from 01026 goes to the next track and 01027 is never met.
    if (p.cchss != to) return std::nullopt;
    return steps;
}

std::optional<damaged_label> damaged_label_at(const disk_geometry& geometry,
                                              const label_place& place, int extension_cylinders) {
    // Labels that are not active are passed over before their extent is checked, so whatever
    // stands in their position fields does not count as damage.
    if (!is_active_label(place.label)) return std::nullopt;
    extent_check check = check_extent(geometry, place.label, extension_cylinders);
    if (check.fault == extent_fault::none) return std::nullopt;
    return damaged_label{place, check};
}

std::optional<damaged_label> first_damaged_label(const disk_geometry& geometry,
                                                 const std::vector<label_place>& places,
                                                 int extension_cylinders) {
    for (const label_place& place : places)
        if (auto damaged = damaged_label_at(geometry, place, extension_cylinders)) return damaged;
    return std::nullopt;
}

namespace {

// Fields are told apart by their offset in the label; one that is neither the beginning nor the
// end of extent is named as the end of data.
const char* position_field_name(label_field field) {
    if (field.offset == beginning_of_extent_field.offset)
        return image_text::field_beginning_of_extent;
    if (field.offset == end_of_extent_field.offset) return image_text::field_end_of_extent;
    return image_text::field_end_of_data;
}

}  // namespace

std::string damaged_label_text(const disk_geometry& geometry, const damaged_label& damaged,
                               int extension_cylinders) {
    const extent_check& c = damaged.check;
    const char* field = position_field_name(c.field);
    // The field's own characters are quoted in the messages, since a field that is no number has
    // nothing else to show.
    const std::string text = field_text(damaged.place.label, c.field);
    std::string what;
    switch (c.fault) {
        // A blank field has its own wording, because quoting it would show nothing but blanks.
        case extent_fault::not_a_number:
            what =
                text.find_first_not_of(' ') == std::string::npos
                    ? image_text::formatted(image_text::extent_blank, field)
                    : image_text::formatted(image_text::extent_not_a_number, field, text.c_str());
            break;
        case extent_fault::no_sector:
            what = image_text::formatted(image_text::extent_no_sector, field, text.c_str());
            break;
        case extent_fault::outside_data_area:
            what =
                image_text::formatted(image_text::extent_outside_data_area, field, text.c_str(),
                                      five_digits(first_data_sector(extension_cylinders)).c_str(),
                                      five_digits(data_area_last_sector(geometry)).c_str());
            break;
        // Here the fault lies between two positions that were both read as numbers, so the numbers
        // of the check are written out instead of a single field's text.
        case extent_fault::before_beginning:
            what =
                image_text::formatted(image_text::extent_before_beginning,
                                      five_digits(c.end).c_str(), five_digits(c.beginning).c_str());
            break;
        case extent_fault::end_of_data_outside:
            what = image_text::formatted(
                image_text::extent_end_of_data_outside, five_digits(c.end_of_data).c_str(),
                five_digits(c.beginning).c_str(), five_digits(c.behind_end).c_str());
            break;
        case extent_fault::none:
            break;
    }
    data_set_label label = read_data_set_label(damaged.place.label);
    std::string who = label_place_text(damaged.place);
    // A blank name is simply left out here, whereas data_set_who puts the no_name text in its
    // place.
    if (!label.name.empty()) who += " (" + label.name + ")";
    return image_text::formatted(image_text::damaged_label, who.c_str(), what.c_str());
}

std::int32_t free_data_start(const disk_geometry& geometry, const std::vector<label_place>& places,
                             int extension_cylinders) {
    // hostdisk places nothing behind a damaged label.
    if (first_damaged_label(geometry, places, extension_cylinders)) return data_area_end(geometry);
    // The lowest possible answer, and the result when no label is active. The loop passes the same
    // `start` through all active labels, so that it ends up behind the highest extent.
    disk_address start = address_at(geometry, first_data_sector(extension_cylinders));
    // Shared by all the calls in the loop and looked at after the last one, so one such extent
    // decides the result whichever label it belongs to.
    bool behind_no_position = false;
    for (const label_place& place : places)
        if (is_active_label(place.label))
            move_behind_extent(geometry, start, place.label, behind_no_position);
    // Behind an end of extent that is no sector, hostdisk finds no room at all.
    return behind_no_position ? data_area_end(geometry) : start.cchss;
}

// Blocks begin on a sector boundary and take whole sectors; a block holds block length ÷
// record length records, the last block of the data set as many less as the offset to the
// next record space leaves free. A record longer than a sector is a block of its own, and its
// label may keep the record length and offset of an older data set (hostdisk writes neither),
// so neither is trusted when they do not fit the block or the records are not marked blocked.
data_set_layout derive_layout(const data_set_label& label, int sector_size,
                              std::optional<std::int32_t> sectors) {
    data_set_layout layout;
    // `known` stays false and the other figures stay 0, which would be divisors for the code that
    // locates records. Callers therefore have to test `known` before they use the layout.
    if (!label.block_length || *label.block_length == 0) {
        layout.note = image_text::note_no_block_length;
        return layout;
    }
    if (!sectors) {
        layout.note = image_text::note_extent_short;
        return layout;
    }
    layout.known = true;
    layout.block_length = *label.block_length;
    layout.sectors = *sectors;
    // Several records to a block are blocked records: the label says B.
    // A blank record length is the block length, as IBM's label layout defines it: one record a
    // block, exactly.
    const bool blank = label.record_length_text.find_first_not_of(' ') == std::string::npos;
    // A length field with wrong characters becomes 0, which fails the division test below; a blank
    // one becomes the block length and passes it.
    int record_length = label.record_length.value_or(blank ? layout.block_length : 0);
    // The test for above 0 must come first, as it keeps the remainder from dividing by zero.
    bool divides = record_length > 0 && record_length <= layout.block_length &&
                   layout.block_length % record_length == 0;
    // One record to a block needs no B. Records of 80 in blocks of 240 do: without the B they are
    // not split.
    if (divides && (record_length == layout.block_length || label.record_attribute == 'B')) {
        layout.record_length = record_length;
    } else {
        // The whole block counts as one record. For a block longer than a sector that is the
        // ordinary case and the count stays exact; for a shorter one it is an assumption, so a
        // note says why it was made.
        layout.record_length = layout.block_length;
        if (layout.block_length <= sector_size) {
            layout.exact = false;
            // A blank length does not get here, as it was taken as the block length above. An
            // empty number thus means wrong characters; a length that divides lacked the B; any
            // other does not fit the block.
            layout.note = !label.record_length ? image_text::note_no_record_length
                          : divides            ? image_text::note_not_blocked
                                               : image_text::note_not_dividing;
        }
    }
    // Comes out whole and at least 1, because the record length chosen above either divides the
    // block length or equals it.
    layout.records_per_block = layout.block_length / layout.record_length;
    // Rounds up to whole sectors: with 256-byte sectors a block of 300 bytes takes (300 + 255) /
    // 256 = 2, one of 256 bytes takes 511 / 256 = 1.
    layout.sectors_per_block = (layout.block_length + sector_size - 1) / sector_size;
    layout.blocks = layout.sectors / layout.sectors_per_block;
    // Sectors that do not make up a whole block hold no counted records: 7 sectors at 2 to a block
    // are 3 blocks with 1 left over. This note replaces an earlier one, as there is room for one
    // only.
    if (layout.sectors % layout.sectors_per_block != 0) {
        layout.exact = false;
        layout.note = image_text::formatted(image_text::note_partial_block,
                                            layout.sectors % layout.sectors_per_block);
    }
    layout.records = layout.blocks * layout.records_per_block;
    // With one record to a block the offset is ignored, whatever it says, because the last block
    // cannot be partly filled with whole records.
    if (layout.blocks > 0 && layout.records_per_block > 1 && label.offset_to_next_record) {
        int free_bytes = *label.offset_to_next_record;
        // 5 blocks of 240 bytes with records of 80 make 15 records; an offset of 160 takes off 160
        // / 80 = 2 and leaves 13. An offset of 100 is no whole number of records, and one of 240
        // would empty the last block, so both leave the count at 15 and mark it inexact.
        if (free_bytes % layout.record_length == 0 && free_bytes < layout.block_length) {
            layout.records -= free_bytes / layout.record_length;
        } else {
            layout.exact = false;
            layout.note = image_text::note_offset_not_whole;
        }
    }
    return layout;
}
