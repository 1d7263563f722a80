// SPDX-License-Identifier: MIT
#include "image_tool/damage.h"

#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "drive/disk_error.h"
#include "drive/disk_status.h"
#include "image/image_formats.h"
#include "image_tool/texts.h"

namespace {

using image_text::formatted;

// Puts what is wrong with a diskette into lines of text, which the callers get back; nothing is
// printed here. One part describes damage to the image file itself, found by indexing its
// container. The other describes sectors that the virtual drive cannot read, in the extents of
// data sets or among the labels. Both kinds of sector go through add_unreadable, which joins
// neighbours with the same status into one run, so that a long bad stretch gives one line. Its
// callers must hand it sectors in ascending order and say which sector came before.
std::string track_text(const image_damage& damage) {
    return formatted(image_text::damage_track, damage.cylinder, damage.head, damage.offset);
}

const char* plural(std::size_t n) {
    return image_text::plural_s(static_cast<long>(n));
}

// The runs of sectors that cannot be read, and (in deleted) those that read with a
// deleted-data mark.
std::vector<unreadable_run> bad_runs_of_extent(const diskette& d, std::int32_t first,
                                               std::int32_t last,
                                               std::vector<unreadable_run>& deleted) {
    // A first sector past `last` gives no runs, as the loop then never starts.
    std::vector<unreadable_run> runs;
    std::vector<std::uint8_t> sector(static_cast<std::size_t>(d.sector_size));
    std::int32_t previous = 0;
    // Sector numbers have gaps: with 26 sectors a track on two sides, 01026 is followed by 01101.
    // The geometry must therefore make each step, and `previous` keeps the sector before instead
    // of p.cchss - 1. `last` belongs to the extent, while data_area_end is the first number
    // outside.
    for (disk_address p = address_at(d.of_run->geometry, first);
         p.cchss <= last && p.cchss < data_area_end(d.of_run->geometry);
         disk_address_next(d.of_run->geometry, p)) {
        std::uint16_t status =
            read_sector_status(d.of_run->drives, d.of_run->geometry, d.drive, p, sector.data());
        // A status that is accepted without being `done` still delivered the data; those sectors
        // go to `deleted`, not among the unreadable ones.
        if (!disk_status_accepted(status))
            add_unreadable(runs, p.cchss, previous, status);
        else if (status != disk_status::done)
            add_unreadable(deleted, p.cchss, previous, status);
        // Set for good sectors too, which is what splits runs: if 01001 and 01003 fail but 01002
        // reads, `previous` is 01002 at the second failure and a new run starts.
        previous = p.cchss;
    }
    return runs;
}

std::string deleted_run_text(const unreadable_run& run) {
    if (run.first == run.last)
        return formatted(image_text::check_deleted_sector, five_digits(run.first).c_str());
    return formatted(image_text::check_deleted_sectors, five_digits(run.first).c_str(),
                     five_digits(run.last).c_str());
}

// The labels of a label sector: one on cylinder 0 head 0, two everywhere else.
bool holds_two_labels(std::int32_t cchss) {
    const disk_geometry any;  // the cylinder and head of a number are those of every geometry
    disk_address p = address_at(any, cchss);
    return p.cylinder > 0 || p.head == 1;
}

std::string label_sectors_text(const unreadable_run& run) {
    return run.first == run.last
               ? formatted(image_text::label_sector, five_digits(run.first).c_str())
               : formatted(image_text::label_sectors, five_digits(run.first).c_str(),
                           five_digits(run.last).c_str());
}

}  // namespace

// Extends the last run only if it ended at `previous` and has the same status. With 01001 and
// 01002 failing alike and 01003 failing otherwise, the result is 01001 to 01002 and 01003 alone.
// For an empty list `previous` is not looked at, so its first value does not matter.
void add_unreadable(std::vector<unreadable_run>& runs, std::int32_t cchss, std::int32_t previous,
                    std::uint16_t status) {
    if (!runs.empty() && runs.back().status == status && runs.back().last == previous)
        runs.back().last = cchss;
    else
        runs.push_back({cchss, cchss, status});
}

std::string unreadable_run_text(const unreadable_run& run) {
    const std::string why = status_reasons(run.status);
    if (run.first == run.last)
        return formatted(image_text::check_unreadable_sector, five_digits(run.first).c_str(),
                         why.c_str());
    return formatted(image_text::check_unreadable_sectors, five_digits(run.first).c_str(),
                     five_digits(run.last).c_str(), why.c_str());
}

// An empty result does not prove a sound image: a file that cannot be read, is not recognised or
// cannot be indexed gives the same.
std::vector<image_damage> image_damage_of(const std::string& path) {
    file_bytes bytes;
    if (!read_image_file(path, bytes)) return {};
    const image_format* format = recognise_image(bytes);
    sector_table table;  // the damage, without a copy of every sector
    if (format == nullptr || !format->index(bytes, table)) return {};
    return table.damage;
}

namespace {

std::string damage_text(const image_damage& damage) {
    switch (damage.kind) {
        case damage_kind::file_cut_short:
            return formatted(image_text::damage_file_cut_short, damage.offset,
                             plural(damage.offset), damage.count);
        case damage_kind::track_cut_off:
            // With `of` at 0 there is no "count of of" to print, so the track gets a text of its
            // own. past_the_end tests for this same case.
            if (damage.of == 0)
                return formatted(image_text::damage_track_empty, track_text(damage).c_str());
            return formatted(image_text::damage_track_cut_off, track_text(damage).c_str(),
                             damage.count, damage.of, plural(damage.of));
        case damage_kind::track_overlaps:
            return formatted(image_text::damage_track_overlaps, track_text(damage).c_str());
        case damage_kind::track_repeated:
            return formatted(image_text::damage_track_repeated, track_text(damage).c_str());
        case damage_kind::unknown_record: {
            // A negative cylinder means that the record belongs to no known track, so only its
            // offset can be named.
            std::string where = damage.cylinder < 0
                                    ? formatted(image_text::damage_offset, damage.offset)
                                    : track_text(damage);
            return formatted(image_text::damage_unknown_record, where.c_str(), damage.count,
                             plural(damage.count));
        }
    }
    // Reached by a kind that has no case above.
    return image_text::damage_unknown;
}

bool past_the_end(const image_damage& damage) {
    return damage.kind == damage_kind::track_cut_off && damage.of == 0;
}

}  // namespace

// Consecutive entries for which past_the_end holds become one line; all others get a line each, in
// the order given.
std::vector<std::string> damage_lines(const std::vector<image_damage>& damage) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < damage.size(); ++i) {
        std::size_t last = i;
        // Looks ahead only from an entry that qualifies itself, otherwise `last` stays at i.
        // Neighbours in the list are joined without comparing their track numbers.
        while (past_the_end(damage[i]) && last + 1 < damage.size() &&
               past_the_end(damage[last + 1]))
            ++last;
        if (last == i) {
            lines.push_back(damage_text(damage[i]));
            continue;
        }
        const image_damage &a = damage[i], &b = damage[last];
        lines.push_back(formatted(image_text::damage_tracks_missing, a.cylinder, a.head, b.cylinder,
                                  b.head, last - i + 1, a.offset, b.offset));
        // Skips the entries just joined: with 5, 6 and 7 in one line, the count printed is 3 and
        // the loop goes on at 8.
        i = last;
    }
    return lines;
}

std::vector<std::string> unreadable_sectors(const diskette& d, std::vector<std::string>* deleted) {
    std::vector<std::string> lines;
    for (const data_set_entry& e : active_data_sets(d)) {
        const data_set_label& x = e.label;
        // Data starts after cylinder 0 and the extension cylinders: with 2 extensions, at cylinder
        // 3.
        int first_cylinder = d.extension_cylinders + 1;
        // A label whose extent is missing or lies outside the data area is passed over. The tests
        // for a value must come first, since the later ones dereference it.
        if (!x.beginning_of_extent || !x.end_of_extent ||
            !is_data_position(d.of_run->geometry, *x.beginning_of_extent, first_cylinder) ||
            !is_data_position(d.of_run->geometry, *x.end_of_extent, first_cylinder))
            continue;
        std::vector<unreadable_run> marked;
        for (const unreadable_run& run :
             bad_runs_of_extent(d, *x.beginning_of_extent, *x.end_of_extent, marked))
            lines.push_back(data_set_who(e.place, x) + ": " + unreadable_run_text(run));
        // Without a `deleted` list the marked sectors are dropped. They never appear in the
        // returned lines.
        if (deleted != nullptr)
            for (const unreadable_run& run : marked)
                deleted->push_back(data_set_who(e.place, x) + ": " + deleted_run_text(run));
    }
    return lines;
}

namespace {

// The label sectors that could not be read, in runs of sectors that follow one another in
// label order.
std::vector<unreadable_run> unreadable_label_runs(const diskette& d) {
    std::vector<unreadable_run> runs;
    for (const unreadable_label_sector& u : d.unreadable_labels) {
        // Only failed sectors are listed here, so the neighbour has to be worked out: if the
        // sector after the last run's end is this one, that end is passed as `previous` and the
        // run can grow. Otherwise -1 matches no sector number and a new run starts, as for 00010
        // after 00008.
        std::int32_t previous = -1;
        if (!runs.empty()) {
            disk_address p = address_at(d.of_run->geometry, runs.back().last);
            disk_address_next(d.of_run->geometry, p);
            if (p.cchss == u.cchss) previous = runs.back().last;
        }
        add_unreadable(runs, u.cchss, previous, u.status);
    }
    return runs;
}

}  // namespace

std::vector<std::string> unreadable_label_lines(const diskette& d) {
    std::vector<std::string> lines;
    for (const unreadable_run& run : unreadable_label_runs(d)) {
        // Labels are numbered from 0 within their sector. An unreadable 00108 loses 00108/0 to
        // 00108/1, while 00008, on cylinder 0 head 0, loses only 00008/0.
        std::string first_label = five_digits(run.first) + "/0";
        std::string last_label = five_digits(run.last) + (holds_two_labels(run.last) ? "/1" : "/0");
        // A single sector needs the singular or plural text by its number of labels; several
        // sectors always mean several labels.
        const char* left_out = run.first != run.last ? image_text::labels_left_out_of_sectors
                               : holds_two_labels(run.first) ? image_text::labels_left_out
                                                             : image_text::label_left_out;
        lines.push_back(formatted(left_out, label_sectors_text(run).c_str(),
                                  status_reasons(run.status).c_str(), first_label.c_str(),
                                  last_label.c_str()));
    }
    return lines;
}

// Names just the first run, even if more follow; "" means that every label sector could be read.
std::string first_unreadable_label_text(const diskette& d) {
    std::vector<unreadable_run> runs = unreadable_label_runs(d);
    return runs.empty() ? ""
                        : formatted(image_text::label_sectors_unreadable,
                                    label_sectors_text(runs.front()).c_str());
}
