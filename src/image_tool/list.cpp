// SPDX-License-Identifier: MIT
// hostdisk-image list: the volume and the data sets of a diskette, as a table or as JSON.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "base/program_end.h"
#include "console/console.h"
#include "image_tool/commands.h"
#include "image_tool/damage.h"
#include "image_tool/data_set_records.h"
#include "image_tool/diskette.h"
#include "image_tool/fingerprint.h"
#include "image_tool/json_text.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"
#include "index/labels.h"
#include "text/sjis.h"
#include "text/sjis_table.h"

namespace {

constexpr const char* command_name = "list";
constexpr option_definition list_options[] = {
    {"--json", false}, {"--encoding", true}, {"--deleted", false}, {"--code-page", true}};

// What one table row or JSON object is made from. The printers read entry.place.label again after
// run_list has closed the diskette, so those bytes must still be readable then.
struct listed_data_set {
    data_set_entry entry;
    data_set_layout layout;
    // Empty when the label's extent gives no usable positions; the table then shows "?" for
    // sectors and bytes, and JSON null.
    std::optional<std::int32_t> extent_sectors;
    std::optional<std::string> records_sha256;  // for --json
};

// Everything the two printers show, filled once by make_listing. Neither printer changes it, so
// the table and the JSON rest on the same findings.
struct listing {
    std::vector<set_label_field> volume_fields;
    std::vector<listed_data_set> data_sets;
    std::vector<listed_data_set> deleted;      // with --deleted
    // Runs in step with deleted: entry k belongs to deleted[k], and an empty string stands for a
    // free extent. Whatever adds to, sorts or filters one must do the same to the other.
    std::vector<std::string> deleted_holders;  // of each: the active data set on its extent
    int free_labels = 0;
    int labels = 0;
    std::int32_t free_start = 0;
    // Zero means that no data sector is free; an empty value means that the number could not be
    // told, and becomes null in JSON.
    std::optional<std::int32_t> free_sectors;
    std::string damaged_label;  // the text of the first damaged label, before which none is free
    // The label sectors that cannot be read, one line per run; and the first, before which
    // none is free either (hostdisk stops at it).
    std::vector<std::string> unreadable_labels;
    std::string unreadable_label;
    bool damaged = false;  // parts of the image file could not be understood
    std::optional<std::string> label_area_sha256;  // for --json
};

// The fields of a data set label that are set and that the table has no column for.
std::vector<set_label_field> other_fields_of(const std::uint8_t* label) {
    std::vector<set_label_field> fields;
    for (set_label_field& f :
         set_label_fields(label, data_set_label_fields, used_label_positions, true)) {
        // A key listed here is kept out of the line of other fields below the table. A new table
        // column needs its key here, or its value is shown twice. label_identifier,
        // physical_record_length_code and offset_to_next_record are held back as well and are
        // given by the JSON output.
        static constexpr const char* in_columns[] = {
            "label_identifier",       "identifier",          "block_length",
            "record_attribute",       "beginning_of_extent", "physical_record_length_code",
            "end_of_extent",          "exchange_type",       "multivolume_indicator",
            "volume_sequence_number", "creation_date",       "record_length",
            "offset_to_next_record",  "end_of_data"};
        if (std::find_if(std::begin(in_columns), std::end(in_columns),
                         [&](const char* key) { return f.key == key; }) == std::end(in_columns))
            fields.push_back(std::move(f));
    }
    return fields;
}

// Counts both ends of the extent by measuring from its first sector to the one behind its last: an
// extent that begins and ends on the same sector counts as 1. Without both positions, or with a
// beginning outside the data area, there is no count.
std::optional<std::int32_t> extent_sectors_of(const diskette& d, const data_set_label& label) {
    if (!label.beginning_of_extent || !label.end_of_extent ||
        !is_data_position(d.of_run->geometry, *label.beginning_of_extent,
                          d.extension_cylinders + 1))
        return std::nullopt;
    disk_address behind =
        address_after(d.of_run->geometry, address_at(d.of_run->geometry, *label.end_of_extent));
    return sector_distance(d.of_run->geometry, *label.beginning_of_extent, behind.cchss);
}

// fingerprints: read the records and the label area for their SHA-256 (--json).
listing make_listing(const diskette& d, bool deleted, bool fingerprints) {
    // All that has to be read from the diskette is gathered in this function, since run_list
    // closes the drive before it prints.
    listing l;
    l.volume_fields = set_label_fields(d.volume_label.data(), vol1_fields, label_size, false);
    l.damaged = !image_damage_of(d.path).empty();
    // The braces fill listed_data_set by position, so their order must follow the order of its
    // fields. Without fingerprints the records are not read for a hash.
    for (const data_set_entry& e : active_data_sets(d))
        l.data_sets.push_back({e, layout_of(d, e.label), extent_sectors_of(d, e.label),
                               fingerprints ? records_fingerprint(d, e.label) : std::nullopt});
    if (fingerprints) l.label_area_sha256 = label_area_fingerprint(d);
    l.unreadable_labels = unreadable_label_lines(d);
    l.unreadable_label = first_unreadable_label_text(d);
    if (deleted)
        for (const data_set_entry& e : deleted_data_sets(d)) {
            l.deleted.push_back({e, layout_of(d, e.label), extent_sectors_of(d, e.label),
                                 fingerprints ? records_fingerprint(d, e.label) : std::nullopt});
            // Looks for an active data set on the deleted one's extent. One string is added in
            // either case, which keeps deleted_holders as long as deleted.
            std::optional<data_set_entry> holder = holder_of_extent(d, e.label);
            l.deleted_holders.push_back(holder ? data_set_who(holder->place, holder->label)
                                               : std::string());
        }
    l.labels = static_cast<int>(d.places.size());
    // The comparison counts as 1 for a free label and 0 for another, so the sum is the number of
    // free labels.
    for (const label_place& p : d.places)
        l.free_labels += label_kind_of(p.label) == label_kind::free;
    // Kept as text for the printers, which give it as the reason when no data space is free.
    if (auto damaged = first_damaged_label(d.of_run->geometry, d.places, d.extension_cylinders))
        l.damaged_label = damaged_label_text(d.of_run->geometry, *damaged, d.extension_cylinders);
    // Behind a label that cannot be read nothing is known to be free.
    l.free_start = l.unreadable_label.empty()
                       ? free_data_start(d.of_run->geometry, d.places, d.extension_cylinders)
                       : data_area_end(d.of_run->geometry);
    // A start at or behind the end of the data area gives 0 outright, without a distance being
    // measured. The unreadable-label case above sets the start to that end to arrive here.
    l.free_sectors =
        l.free_start >= data_area_end(d.of_run->geometry)
            ? std::optional<std::int32_t>(0)
            : sector_distance(d.of_run->geometry, l.free_start, data_area_end(d.of_run->geometry));
    return l;
}

// ---- the table ----

std::string number_or_text(const std::optional<int>& n, const std::string& text) {
    // A number is printed bare, and blank or empty text becomes "-". Other text is quoted, so that
    // a field holding 12A, which gives no number, appears as '12A' and cannot be taken for a
    // value.
    if (n) return std::to_string(*n);
    return text.find_first_not_of(' ') == std::string::npos
               ? "-"
               : "'" + escape_control_bytes(text) + "'";
}

std::string records_cell(const data_set_layout& layout, int& notes) {
    // An exact count stands alone, such as 50. An estimate of 50 with the first note becomes
    // "~50(1)", and an unknown count with the second note "?(2)". The caller's counter goes up
    // only for cells that have a note.
    if (layout.known && layout.exact) return std::to_string(layout.records);
    // Appended piece by piece: "~" + std::string makes GCC 12 warn (-Wrestrict) at -O2.
    std::string cell = layout.known ? "~" : "?";
    if (layout.known) cell += std::to_string(layout.records);
    cell += '(';
    cell += std::to_string(++notes);
    cell += ')';
    return cell;
}

// The multivolume indicator and the volume sequence number: "C01", "L02"; "-" for neither.
std::string volume_cell(const data_set_label& x) {
    if (x.multivolume_indicator == ' ' &&
        x.volume_sequence_number_text.find_first_not_of(' ') == std::string::npos)
        return "-";
    // The parentheses make a string of one character. A blank indicator before a sequence number
    // keeps its place as a dash: "02" gives "-02".
    std::string cell(1, x.multivolume_indicator == ' ' ? '-' : x.multivolume_indicator);
    return cell + x.volume_sequence_number_text;
}

// A set field's text for people: a date as YYYY-MM-DD where it is one.
std::string field_for_people(const set_label_field& f, bool utf8) {
    // The same conversion serves both dates. Text that is no date falls through and is shown as
    // the label holds it.
    if (f.key == "expiration_date" || f.key == "creation_date")
        if (auto date = creation_date_iso(f.text)) return *date;
    return label_text_for_people(f.text, utf8);
}

void print_data_set_rows(const diskette& d, const std::vector<listed_data_set>& data_sets,
                         bool utf8) {
    // A first pass finds the longest name, and 8 is the least width. The size is in bytes, which
    // matches display columns here: a double-byte character takes two bytes and two columns.
    int name_width = 8;
    for (const listed_data_set& s : data_sets)
        name_width = std::max(name_width, static_cast<int>(s.entry.label.name.size()));
    std::printf(image_text::list_heading, name_width, image_text::list_name_heading);
    int notes = 0;
    for (const listed_data_set& s : data_sets) {
        const data_set_label& x = s.entry.label;
        // Text that is no date is shown in quotes, or as "-" when it is blank.
        std::string date = creation_date_iso(x.creation_date_text)
                               .value_or(number_or_text(std::nullopt, x.creation_date_text));
        std::string sectors = s.extent_sectors ? std::to_string(*s.extent_sectors) : "?";
        std::string bytes =
            s.extent_sectors ? std::to_string(*s.extent_sectors * d.sector_size) : "?";
        // Label text is filled to its column's width in display columns.
        auto cell = [&](const std::string& text, int width) {
            return label_text_for_people(text, utf8, static_cast<std::size_t>(width));
        };
        // A blank becomes a dash, so the column never looks empty and a row can still be split at
        // its spaces.
        auto one = [](char c) { return c == ' ' ? '-' : c; };
        // records_cell raises notes while the arguments are evaluated. No other argument uses
        // notes, so the order of evaluation does not matter.
        std::printf("%-8s %s %s %s %s %5s %5s %c %c %s %s %9s %7s %8s\n",
                    label_place_text(s.entry.place).c_str(), cell(x.name, name_width).c_str(),
                    cell(x.beginning_of_extent_text, 5).c_str(),
                    cell(x.end_of_extent_text, 5).c_str(), cell(x.end_of_data_text, 5).c_str(),
                    number_or_text(x.block_length, x.block_length_text).c_str(),
                    number_or_text(x.record_length, x.record_length_text).c_str(),
                    one(x.record_attribute), one(x.exchange_type), cell(volume_cell(x), 3).c_str(),
                    cell(date, 10).c_str(), records_cell(s.layout, notes).c_str(), sectors.c_str(),
                    bytes.c_str());
    }
    // The numbers start again and must come out as they did in the rows. This holds because the
    // list is walked in the same order and the test below is the exact opposite of the one
    // records_cell uses for a cell without a note.
    notes = 0;
    for (const listed_data_set& s : data_sets)
        if (!s.layout.known || !s.layout.exact)
            std::printf(image_text::list_note, ++notes,
                        label_text_for_people(s.entry.label.name, utf8).c_str(),
                        escape_control_bytes(s.layout.note).c_str());
    // The remaining set fields follow as one line per data set; a data set that has none gets no
    // line.
    for (const listed_data_set& s : data_sets) {
        std::vector<set_label_field> others = other_fields_of(s.entry.place.label);
        if (others.empty()) continue;
        std::string line;
        for (const set_label_field& f : others)
            line += (line.empty() ? "" : ", ") + f.title + " " + field_for_people(f, utf8);
        std::printf(image_text::list_other_fields, label_place_text(s.entry.place).c_str(),
                    label_text_for_people(s.entry.label.name, utf8).c_str(), line.c_str());
    }
}

void print_deleted(const listing& l, bool utf8) {
    std::fputs(image_text::list_deleted_heading, stdout);
    // The heading is already out at this point, so a diskette without deleted data sets still gets
    // an answer to --deleted.
    if (l.deleted.empty()) {
        std::fputs(image_text::list_no_deleted, stdout);
        return;
    }
    int name_width = 8;
    for (const listed_data_set& s : l.deleted)
        name_width = std::max(name_width, static_cast<int>(s.entry.label.name.size()));
    std::printf(image_text::list_deleted_table_heading, name_width, image_text::list_name_heading);
    // Walked by index because the holder of each extent stands in the parallel list
    // deleted_holders.
    for (std::size_t k = 0; k < l.deleted.size(); ++k) {
        const listed_data_set& s = l.deleted[k];
        const data_set_label& x = s.entry.label;
        auto cell = [&](const std::string& text, int width) {
            return label_text_for_people(text, utf8, static_cast<std::size_t>(width));
        };
        std::string sectors = s.extent_sectors ? std::to_string(*s.extent_sectors) : "?";
        // An empty holder means that no active data set lies on the extent; otherwise the holder's
        // text, converted for the chosen encoding, is set into the message.
        std::string state =
            l.deleted_holders[k].empty()
                ? std::string(image_text::list_extent_free)
                : image_text::formatted(image_text::list_extent_used,
                                        label_text_for_people(l.deleted_holders[k], utf8).c_str());
        std::printf("%-8s %s %s %s %s %7s %s\n", label_place_text(s.entry.place).c_str(),
                    cell(x.name, name_width).c_str(), cell(x.beginning_of_extent_text, 5).c_str(),
                    cell(x.end_of_extent_text, 5).c_str(), cell(x.end_of_data_text, 5).c_str(),
                    sectors.c_str(), state.c_str());
    }
}

void print_table(const diskette& d, const listing& l, bool utf8, bool deleted) {
    std::printf(image_text::list_image, escape_control_bytes(d.path).c_str());
    // The temporary string gives printf a null-terminated name and lives until the call has
    // returned.
    std::printf(image_text::list_volume, std::string(d.type->name).c_str(), d.sector_size,
                d.extension_cylinders, code_page_info_of(d.label_code_page).name);
    if (l.damaged) std::fputs(image_text::list_damaged, stdout);
    for (const std::string& line : l.unreadable_labels)
        std::printf(image_text::list_unreadable, escape_control_bytes(line).c_str());
    std::fputs(image_text::list_vol1, stdout);
    // The separator comes before each field except the first, so nothing trails after the last
    // one.
    for (std::size_t k = 0; k < l.volume_fields.size(); ++k)
        std::printf("%s%s %s", k == 0 ? "" : ", ", l.volume_fields[k].title.c_str(),
                    label_text_for_people(l.volume_fields[k].text, utf8).c_str());
    std::fputs("\n\n", stdout);
    if (l.data_sets.empty())
        std::fputs(image_text::list_no_data_sets, stdout);
    else
        print_data_set_rows(d, l.data_sets, utf8);
    // Without --deleted the list was never filled, so printing it would wrongly say that there are
    // no deleted data sets.
    if (deleted) print_deleted(l, utf8);
    std::fputs("\n", stdout);
    std::printf(image_text::list_free_labels, l.free_labels, l.labels);
    // Free space is reported first. If there is none, or its size is not known, the line names a
    // cause: a damaged label goes before an unreadable one, and the plain message is left for when
    // there is neither.
    if (l.free_sectors && *l.free_sectors > 0)
        std::printf(image_text::list_free_data, *l.free_sectors, *l.free_sectors * d.sector_size,
                    five_digits(l.free_start).c_str(),
                    five_digits(data_area_last_sector(d.of_run->geometry)).c_str());
    else if (!l.damaged_label.empty())
        std::printf(image_text::list_no_free_data_damaged,
                    label_text_for_people(l.damaged_label, utf8).c_str());
    else if (!l.unreadable_label.empty())
        std::printf(image_text::list_no_free_data_damaged, l.unreadable_label.c_str());
    else
        std::fputs(image_text::list_no_free_data, stdout);
}

std::string json_label_text(const std::string& pc) {
    return json_text(pc, true);
}

// An empty value becomes null, so a field that holds no number stays distinct from one that holds
// 0.
template <typename T>
std::string json_number(const std::optional<T>& n) {
    return n ? std::to_string(*n) : "null";
}

// A blank label position is given as null; any other character becomes a string of one character.
std::string json_char(char c) {
    return c == ' ' ? "null" : json_label_text(std::string(1, c));
}

// Builds an object as text, member by member. Empty text marks that no member has been added yet.
// Values go in as they are, so the caller must pass finished JSON, and keys are not escaped.
// indent is that of the closing brace; members stand two spaces deeper.
struct json_object {
    std::string text;
    std::string indent;
    void add(const char* key, const std::string& value) {
        // The first member opens the brace, and later ones put the comma behind the member before.
        // With an empty indent, add("labels", "26") as the first call leaves an open brace, a new
        // line and two spaces before "labels": 26.
        text += text.empty() ? "{\n" : ",\n";
        text += indent + "  \"" + key + "\": " + value;
    }
    // The text itself stays open, so close returns a finished copy. An object without members
    // becomes {} on one line.
    std::string close() const { return text.empty() ? "{}" : text + "\n" + indent + "}"; }
};

// used_by (of a deleted data set): the active data set on its extent, "" for none.
std::string data_set_json(const diskette& d, const listed_data_set& s, const std::string* used_by) {
    const data_set_label& x = s.entry.label;
    const data_set_layout& layout = s.layout;
    // The indent fits an object inside an array that is itself a member of the top object;
    // data_sets_json puts the same four spaces before the opening brace.
    json_object o{"", "    "};
    o.add("label", json_text(label_place_text(s.entry.place), false));
    o.add("label_sector", json_text(five_digits(s.entry.place.sector.cchss), false));
    o.add("label_half", std::to_string(s.entry.place.half));
    o.add("name", json_label_text(x.name));
    o.add("identifier", json_label_text(x.identifier));
    o.add("beginning_of_extent", json_label_text(x.beginning_of_extent_text));
    o.add("end_of_extent", json_label_text(x.end_of_extent_text));
    o.add("end_of_data", json_label_text(x.end_of_data_text));
    o.add("block_length", json_number(x.block_length));
    o.add("record_length", json_number(x.record_length));
    o.add("record_attribute", json_char(x.record_attribute));
    o.add("offset_to_next_record", json_number(x.offset_to_next_record));
    o.add("physical_record_length_code", json_char(x.physical_record_length_code));
    // The converted date is null when the text is no date, while the label's own text is given
    // next to it in either case, so nothing is lost.
    auto date = creation_date_iso(x.creation_date_text);
    o.add("creation_date", date ? json_text(*date, false) : "null");
    o.add("creation_date_text", json_label_text(x.creation_date_text));
    o.add("label_identifier", json_label_text(x.label_identifier));
    o.add("bypass_indicator", json_char(x.bypass_indicator));
    o.add("data_set_security", json_char(x.data_set_security));
    o.add("write_protect", json_char(x.write_protect));
    o.add("exchange_type", json_char(x.exchange_type));
    o.add("multivolume_indicator", json_char(x.multivolume_indicator));
    o.add("volume_sequence_number", json_number(x.volume_sequence_number));
    auto expires = creation_date_iso(x.expiration_date_text);
    o.add("expiration_date", expires ? json_text(*expires, false) : "null");
    o.add("expiration_date_text", json_label_text(x.expiration_date_text));
    o.add("verify_mark", json_char(x.verify_mark));
    o.add("data_set_organization", json_char(x.data_set_organization));
    // Only fields whose key begins with "positions " are taken here, with that key as the member's
    // name. If none is set, the member is an empty object.
    json_object reserved{"", "      "};
    for (const set_label_field& f :
         set_label_fields(s.entry.place.label, data_set_label_fields, used_label_positions, true))
        if (f.key.starts_with("positions ")) reserved.add(f.key.c_str(), json_label_text(f.text));
    o.add("reserved_positions", reserved.close());
    // An estimate is given as a number too, so a reader has to look at records_exact before
    // relying on it. An unknown count is null and also has records_exact false.
    o.add("records", layout.known ? std::to_string(layout.records) : "null");
    o.add("records_exact", layout.known && layout.exact ? "true" : "false");
    o.add("records_note", layout.note.empty() ? "null" : json_text(layout.note, false));
    o.add("sectors", json_number(s.extent_sectors));
    o.add("bytes", s.extent_sectors ? std::to_string(*s.extent_sectors * d.sector_size) : "null");
    // Three cases: a null pointer, as for active data sets, leaves the member out; an empty string
    // gives null; any other text names the holder.
    if (used_by) o.add("extent_used_by", used_by->empty() ? "null" : json_label_text(*used_by));
    o.add("records_sha256", s.records_sha256 ? json_text(*s.records_sha256, false) : "null");
    return o.close();
}

// Each label sector that cannot be read: its position, its labels and why.
std::string unreadable_labels_json(const diskette& d) {
    std::string text = "[";
    for (std::size_t k = 0; k < d.unreadable_labels.size(); ++k) {
        const unreadable_label_sector& u = d.unreadable_labels[k];
        disk_address p = address_at(d.of_run->geometry, u.cchss);
        std::string labels = json_text(five_digits(u.cchss) + "/0", false);
        // A sector on cylinder 0, head 0 is listed with its label /0 alone. On head 1 or on a
        // later cylinder, the sector holds two labels, and /1 is added.
        if (p.cylinder > 0 || p.head == 1)
            labels += ", " + json_text(five_digits(u.cchss) + "/1", false);
        json_object o{"", "    "};
        o.add("sector", json_text(five_digits(u.cchss), false));
        o.add("labels", "[" + labels + "]");
        o.add("reason", json_text(status_reasons(u.status), false));
        text += (k == 0 ? "\n    " : ",\n    ") + o.close();
    }
    // With no entries the bracket closes at once and gives []; otherwise it goes on a line of its
    // own.
    return text + (d.unreadable_labels.empty() ? "]" : "\n  ]");
}

// holders, if given, must have an entry for every data set, since both are read with the same
// index. A null pointer leaves extent_used_by out of each object.
std::string data_sets_json(const diskette& d, const std::vector<listed_data_set>& data_sets,
                           const std::vector<std::string>* holders) {
    std::string out = "[";
    for (std::size_t k = 0; k < data_sets.size(); ++k)
        out += (k == 0 ? "\n    " : ",\n    ") +
               data_set_json(d, data_sets[k], holders ? &(*holders)[k] : nullptr);
    return out + (data_sets.empty() ? "]" : "\n  ]");
}

// Works from the inside out: a nested object is closed before it is added to its parent. The whole
// text is finished before the single printf, so an exception on the way leaves no half-written
// JSON.
void print_json(const diskette& d, const listing& l, bool deleted) {
    json_object fields{"", "    "};
    for (const set_label_field& f : l.volume_fields)
        fields.add(f.key.c_str(), json_label_text(f.text));
    json_object volume{"", "  "};
    volume.add("type", json_text(std::string(d.type->name), false));
    volume.add("sector_size", std::to_string(d.sector_size));
    volume.add("extension_cylinders", std::to_string(d.extension_cylinders));
    volume.add("label_code_page", json_text(code_page_info_of(d.label_code_page).name, false));
    volume.add("fields", fields.close());
    json_object free_data{"", "  "};
    // The start is given only when at least one sector is free. With 0 free sectors the start is
    // null while sectors and bytes are 0; with an unknown number all three are null.
    bool some = l.free_sectors && *l.free_sectors > 0;
    free_data.add("start", some ? json_text(five_digits(l.free_start), false) : "null");
    free_data.add("sectors", json_number(l.free_sectors));
    free_data.add("bytes",
                  l.free_sectors ? std::to_string(*l.free_sectors * d.sector_size) : "null");
    // Holds only a damaged label. Sectors that could not be read have their own member,
    // unreadable_label_sectors, with the reason for each.
    free_data.add("damaged_label",
                  l.damaged_label.empty() ? "null" : json_label_text(l.damaged_label));
    json_object top{"", ""};
    top.add("image", json_host_name(d.path));
    top.add("damaged", l.damaged ? "true" : "false");
    top.add("volume", volume.close());
    top.add("data_sets", data_sets_json(d, l.data_sets, nullptr));
    if (deleted) top.add("deleted_data_sets", data_sets_json(d, l.deleted, &l.deleted_holders));
    top.add("labels", std::to_string(l.labels));
    top.add("free_labels", std::to_string(l.free_labels));
    top.add("free_data", free_data.close());
    top.add("label_area_sha256",
            l.label_area_sha256 ? json_text(*l.label_area_sha256, false) : "null");
    top.add("unreadable_label_sectors", unreadable_labels_json(d));
    std::printf("%s\n", top.close().c_str());
}

}  // namespace

// Set at compile time, so code that runs during static initialization can already read it. The
// array it refers to lasts for the whole program.
constinit const std::span<const option_definition> list_command_options = list_options;

// Arguments and options are checked before the image is opened, so a usage error returns 2 without
// touching the diskette.
int run_list(const command_arguments& args) {
    if (!expect_positional(command_name, args, {image_text::missing_image})) return 2;
    // Only the table uses this choice. The JSON output converts label text by itself, but a wrong
    // --encoding is refused with --json too.
    bool utf8 = true;
    if (!read_encoding_option(command_name, args, utf8)) return 2;
    code_page_choice pages;
    if (!read_code_page_options(command_name, args, pages)) return 2;
    try {
        diskette d;
        // Must be set before the open, because the labels are read in this code page.
        d.label_code_page = pages.labels;
        if (!open_diskette(command_name, args.positional[0], d, nullptr, diskette_writes::to_file,
                           label_sectors::go_on))
            return 1;
        const bool deleted = args.options.contains("--deleted");
        const bool json = args.options.contains("--json");
        // The hashes are made only for JSON, the one output that shows them, so the table is
        // spared that reading of the records.
        listing l = make_listing(d, deleted, json);
        // The drive is released before any output. The printers still use d for its geometry, path
        // and sizes, so these must remain usable after the close.
        close_diskette();
        if (json)
            print_json(d, l, deleted);
        else
            print_table(d, l, utf8, deleted);
        return 0;
    } catch (const program_end& end) {
        // Also reached when reading fails inside make_listing; nothing has been printed to
        // standard output by this function at that point, so no partial listing comes before the
        // message.
        return report_program_end(command_name, end);
    }
}
