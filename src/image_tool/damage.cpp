// SPDX-License-Identifier: MIT
#include "image_tool/damage.h"

#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "drive/disk_error.h"
#include "image/image_formats.h"

namespace {

std::string track_text(const image_damage& damage) {
    return "track " + std::to_string(damage.cylinder) + " head " + std::to_string(damage.head) +
           " at file offset " + std::to_string(damage.offset);
}

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A run of sectors of one extent that cannot be read for the same reason.
struct bad_run {
    std::int32_t first = 0, last = 0;
    std::uint16_t status = 0;
};

std::string run_text(const bad_run& run) {
    std::string where = run.first == run.last
                            ? "sector " + five_digits(run.first)
                            : "sectors " + five_digits(run.first) + " to " + five_digits(run.last);
    return where + " cannot be read: " + status_reasons(run.status);
}

std::vector<bad_run> bad_runs_of_extent(const diskette& d, std::int32_t first, std::int32_t last) {
    std::vector<bad_run> runs;
    std::vector<std::uint8_t> sector(static_cast<std::size_t>(d.sector_size));
    std::int32_t previous = 0;
    for (disk_address p = address_at(first); p.cchss <= last && p.cchss < end_of_data_area;
         disk_address_next(p)) {
        std::uint16_t status = read_sector_status(d.of_run->drives, d.drive, p, sector.data());
        bool bad = !disk_status_accepted(status);
        if (bad && !runs.empty() && runs.back().status == status && runs.back().last == previous)
            runs.back().last = p.cchss;
        else if (bad)
            runs.push_back({p.cchss, p.cchss, status});
        previous = p.cchss;
    }
    return runs;
}

}  // namespace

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
            return "the file holds " + plural(damage.offset, "byte") + ", its header says " +
                   std::to_string(damage.count) + ": it was cut short";
        case damage_kind::track_cut_off:
            if (damage.of == 0)
                return track_text(damage) + ": the file ends before its first sector";
            return track_text(damage) + ": the file ends inside it (" +
                   std::to_string(damage.count) + " of its " + plural(damage.of, "sector") +
                   " whole)";
        case damage_kind::track_overlaps:
            return track_text(damage) + ": shares bytes with the track before it in the file";
        case damage_kind::track_repeated:
            return track_text(damage) + ": the same track once more (the drive reads neither copy)";
        case damage_kind::unknown_record:
            return (damage.cylinder < 0 ? "file offset " + std::to_string(damage.offset)
                                        : track_text(damage)) +
                   ": no record of the format begins here; the " + plural(damage.count, "byte") +
                   " from here to the end cannot be read";
    }
    return "damaged";
}

bool past_the_end(const image_damage& damage) {
    return damage.kind == damage_kind::track_cut_off && damage.of == 0;
}

}  // namespace

std::vector<std::string> damage_lines(const std::vector<image_damage>& damage) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < damage.size(); ++i) {
        std::size_t last = i;
        while (past_the_end(damage[i]) && last + 1 < damage.size() &&
               past_the_end(damage[last + 1]))
            ++last;
        if (last == i) {
            lines.push_back(damage_text(damage[i]));
            continue;
        }
        const image_damage &a = damage[i], &b = damage[last];
        lines.push_back("tracks " + std::to_string(a.cylinder) + " head " + std::to_string(a.head) +
                        " to " + std::to_string(b.cylinder) + " head " + std::to_string(b.head) +
                        " (" + std::to_string(last - i + 1) + " tracks, file offsets " +
                        std::to_string(a.offset) + " to " + std::to_string(b.offset) +
                        "): the file ends before them");
        i = last;
    }
    return lines;
}

std::vector<std::string> unreadable_sectors(const diskette& d) {
    std::vector<std::string> lines;
    for (const data_set_entry& e : active_data_sets(d)) {
        const data_set_label& x = e.label;
        int first_cylinder = d.extension_cylinders + 1;
        if (!x.beginning_of_extent || !x.end_of_extent ||
            !is_data_position(*x.beginning_of_extent, first_cylinder) ||
            !is_data_position(*x.end_of_extent, first_cylinder))
            continue;
        for (const bad_run& run : bad_runs_of_extent(d, *x.beginning_of_extent, *x.end_of_extent))
            lines.push_back(data_set_who(e.place, x) + ": " + run_text(run));
    }
    return lines;
}
