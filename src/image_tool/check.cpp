// SPDX-License-Identifier: MIT
// hostdisk-image check: the image file is whole, the labels of a diskette keep their rules, and
// every sector of every active extent can be read.
//
// For every active data set: its extent is sound (its three positions are sectors of the data
// area in order, as hostdisk needs them: an empty data set has the sector before its beginning
// as its end of extent, the end of data lies from the beginning of extent up to the sector
// behind the end of extent), or its label is named as damaged; the physical record length code
// names the volume's sector size; the block length, record length
// and offset to the next record space describe whole blocks and records. Across data sets:
// no two extents share a sector, no two active labels bear the same name.
#include "image_tool/check.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/program_end.h"
#include "console/console.h"
#include "image_tool/commands.h"
#include "image_tool/damage.h"
#include "image_tool/diskette.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"
#include "index/label_area.h"
#include "index/labels.h"

namespace {

std::int32_t stepped(const disk_geometry& geometry, std::int32_t cchss, bool forward) {
    disk_address p = address_at(geometry, cchss);
    return forward ? address_after(geometry, p).cchss : address_before(geometry, p).cchss;
}

struct extent {
    std::string who;
    std::int32_t first = 0, last = 0;
};

struct checker {
    const disk_geometry& geometry;
    int sector_size;
    int extension_cylinders;
    std::vector<std::string> problems;
    std::vector<extent> extents;

    void problem(const std::string& who, const std::string& what) {
        problems.push_back(who + ": " + what);
    }

    // The extent and the end of data (the rules of check_extent, index/label_area.h); false
    // when the label is damaged, which the other tests cannot go on from.
    bool check_positions(const label_place& place, const data_set_label& d) {
        if (auto damaged = damaged_label_at(geometry, place, extension_cylinders)) {
            problems.push_back(damaged_label_text(geometry, *damaged, extension_cylinders));
            return false;
        }
        std::int32_t boe = *d.beginning_of_extent, eoe = *d.end_of_extent;
        bool empty = eoe == stepped(geometry, boe, false);
        if (!empty) extents.push_back({data_set_who(place, d), boe, eoe});
        return true;
    }

    void check_lengths(const std::string& who, const data_set_label& d, bool positions) {
        auto size = sector_size_of_code(geometry, d.physical_record_length_code);
        if (!size || *size != sector_size)
            problem(who, image_text::formatted(image_text::check_code_not_sector_size,
                                               d.physical_record_length_code, sector_size));
        if (!d.block_length || *d.block_length == 0) {
            // Escaped here already, so that a NUL byte of the label shows as it does elsewhere.
            problem(who, image_text::formatted(image_text::check_no_block_length,
                                               escape_control_bytes(d.block_length_text).c_str()));
            return;
        }
        if (!positions) return;
        data_set_layout layout = derive_layout(
            d, sector_size, sector_distance(geometry, *d.beginning_of_extent, *d.end_of_data));
        if (!layout.exact) problem(who, layout.note);
    }

    // Every pair of extents that share a sector, in the order of the pairs of labels (the
    // first label, then the second): the extents sorted by their beginning, each meets only
    // the ones after it that begin within it.
    void check_overlaps() {
        std::vector<std::size_t> by_first(extents.size());
        for (std::size_t i = 0; i < by_first.size(); ++i) by_first[i] = i;
        std::stable_sort(by_first.begin(), by_first.end(), [&](std::size_t a, std::size_t b) {
            return extents[a].first < extents[b].first;
        });
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (std::size_t k = 0; k < by_first.size(); ++k)
            for (std::size_t m = k + 1;
                 m < by_first.size() && extents[by_first[m]].first <= extents[by_first[k]].last;
                 ++m)
                pairs.emplace_back(std::min(by_first[k], by_first[m]),
                                   std::max(by_first[k], by_first[m]));
        std::sort(pairs.begin(), pairs.end());
        for (auto [i, j] : pairs) {
            const extent &a = extents[i], &b = extents[j];
            std::int32_t first = std::max(a.first, b.first), last = std::min(a.last, b.last);
            const std::string a_who = escape_control_bytes(a.who),
                              b_who = escape_control_bytes(b.who);
            problems.push_back(
                first == last ? image_text::formatted(image_text::check_overlap, a_who.c_str(),
                                                      b_who.c_str(), five_digits(first).c_str())
                              : image_text::formatted(image_text::check_overlap_run, a_who.c_str(),
                                                      b_who.c_str(), five_digits(first).c_str(),
                                                      five_digits(last).c_str()));
        }
    }
};

}  // namespace

std::vector<std::string> label_problems(const disk_geometry& geometry,
                                        const std::vector<label_place>& places, int sector_size,
                                        int extension_cylinders) {
    checker c{geometry, sector_size, extension_cylinders, {}, {}};
    // The active labels before, in order, with their names: two bear the same name when put
    // would refuse either name for a new data set beside the other (label_bears_name).
    struct named_label {
        const std::uint8_t* label;
        std::string name;
        std::string place;
    };
    std::vector<named_label> before;
    for (const label_place& place : places) {
        if (!is_active_label(place.label)) continue;
        data_set_label d = read_data_set_label(place.label);
        std::string who = data_set_who(place, d);
        bool positions = c.check_positions(place, d);
        c.check_lengths(who, d, positions);
        for (const named_label& other : before)
            if (label_bears_name(other.label, d.name) || label_bears_name(place.label, other.name))
                c.problem(who,
                          image_text::formatted(image_text::check_same_name, other.place.c_str()));
        before.push_back({place.label, d.name, label_place_text(place)});
    }
    c.check_overlaps();
    return c.problems;
}

namespace {

constexpr const char* command_name = "check";

void print_problems(const std::string& image, const std::vector<std::string>& problems,
                    bool damaged) {
    std::string path = escape_control_bytes(image);
    for (const std::string& problem : problems)
        std::printf(image_text::check_problem, path.c_str(), escape_control_bytes(problem).c_str());
    if (damaged) std::printf(image_text::check_damaged, path.c_str());
}

}  // namespace

constexpr option_definition check_options[] = {{"--code-page", true}};
constinit const std::span<const option_definition> check_command_options = check_options;

int run_check(const command_arguments& args) {
    if (!expect_positional(command_name, args, {image_text::missing_image})) return 2;
    code_page_choice pages;
    if (!read_code_page_options(command_name, args, pages)) return 2;
    try {
        diskette d;
        d.label_code_page = pages.labels;
        if (!open_diskette(command_name, args.positional[0], d, nullptr, diskette_writes::to_file,
                           label_sectors::go_on))
            return 1;
        // What the file holds, the label sectors that cannot be read, then what the labels
        // say, then what the drive reads.
        std::vector<image_damage> damage = image_damage_of(d.path);
        std::vector<std::string> problems = damage_lines(damage);
        for (std::string& line : unreadable_label_lines(d)) problems.push_back(std::move(line));
        for (std::string& line :
             label_problems(d.of_run->geometry, d.places, d.sector_size, d.extension_cylinders))
            problems.push_back(std::move(line));
        std::vector<std::string> notes;  // what the drive reads, but not as an ordinary sector
        for (std::string& line : unreadable_sectors(d, &notes)) problems.push_back(std::move(line));
        int active = static_cast<int>(active_data_sets(d).size()), free_labels = 0;
        for (const label_place& p : d.places)
            free_labels += label_kind_of(p.label) == label_kind::free;
        close_diskette();
        print_problems(d.path, problems, !damage.empty());
        for (const std::string& note : notes)
            std::printf(image_text::check_note, escape_control_bytes(d.path).c_str(),
                        escape_control_bytes(note).c_str());
        if (problems.empty())
            std::printf(image_text::check_passed, escape_control_bytes(d.path).c_str(), active,
                        free_labels);
        return problems.empty() ? 0 : 1;
    } catch (const program_end& end) {
        // The damage of the file tells why the diskette could not be read.
        std::vector<image_damage> damage = image_damage_of(args.positional[0]);
        print_problems(args.positional[0], damage_lines(damage), !damage.empty());
        return report_program_end(command_name, end);
    }
}
