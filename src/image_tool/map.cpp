// SPDX-License-Identifier: MIT
// hostdisk-image map: where the label area, the data sets and the free space lie.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "console/console.h"
#include "image_tool/commands.h"
#include "image_tool/diskette.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"

namespace {

// Draws a diskette as one text line per cylinder, with one character per sector, and a legend
// below. run_map settles colour, encoding and code pages, opens the diskette, collects its active
// data sets and closes it again before anything is printed. make_map then turns the extents into a
// grid of cells, and print_map sends each cell through a painter that adds the colour sequences. A
// data set's index in the entries vector is its cell value, its letter and its colour alike, so
// the vector must keep its order from make_map to the legend.
constexpr const char* command_name = "map";
constexpr option_definition map_options[] = {
    {"--color", true}, {"--encoding", true}, {"--code-page", true}};

// The special cells are negative because data sets are numbered from 0 upward.
constexpr int free_cell = -1;
constexpr int label_cell = -2;
constexpr int overlap_cell = -3;
constexpr char data_set_letters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// The terminating null is left out: 26 + 26 + 10 = 62 letters.
constexpr int lettered = sizeof data_set_letters - 1;

// Cells per cylinder and head: a data set's number, or one of the cells above.
struct diskette_map {
    int sectors_per_track = index_head_0_track.sectors_per_track;
    std::vector<std::vector<int>> tracks;  // (cylinder x 2 + head) -> sector - 1

    // Two rows per cylinder: cylinder 3, head 1 is row 3 x 2 + 1 = 7.
    std::vector<int>& track(int cylinder, int head) { return tracks[cylinder * 2 + head]; }
};

// Lays the label area and the free cells first, then each extent over them, so that a cell already
// taken shows up as an overlap.
diskette_map make_map(const diskette& d, const std::vector<data_set_entry>& entries) {
    diskette_map m;
    m.sectors_per_track = sectors_per_data_track(d.of_run->geometry);
    // Rows are appended in the order that track() computes its index from, cylinder first and then
    // head. Cylinder 0 keeps its own sector count, whatever the data tracks have.
    for (int cylinder = 0; cylinder <= d.type->last_data_cylinder; ++cylinder)
        for (int head = 0; head < diskette_heads; ++head)
            m.tracks.emplace_back(
                cylinder == 0 ? index_head_0_track.sectors_per_track : m.sectors_per_track,
                cylinder <= d.extension_cylinders ? label_cell : free_cell);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const data_set_label& x = entries[k].label;
        // An entry with an unreadable extent, or one that does not begin at a data position beyond
        // the label area, gets no cells. The legend still lists it.
        if (!x.beginning_of_extent || !x.end_of_extent ||
            !is_data_position(d.of_run->geometry, *x.beginning_of_extent,
                              d.extension_cylinders + 1))
            continue;
        disk_address p = address_at(d.of_run->geometry, *x.beginning_of_extent);
        // The end of extent is inclusive. The second bound stops the walk at the end of the data
        // area when a label names an end beyond it.
        while (p.cchss <= *x.end_of_extent && p.cchss < data_area_end(d.of_run->geometry)) {
            int& cell = m.track(p.cylinder, p.head)[static_cast<std::size_t>(p.sector - 1)];
            // Only a free cell takes the number; a third data set on the same sector leaves the
            // overlap mark as it is.
            cell = cell == free_cell ? static_cast<int>(k) : overlap_cell;
            disk_address_next(d.of_run->geometry, p);
        }
    }
    return m;
}

// Collects one output line and writes an escape sequence only where the colour changes, so a run
// of equal cells carries a single one.
struct painter {
    bool colour;
    std::string line;
    std::string current;  // the escape sequence in force

    static std::string colour_of(int cell) {
        if (cell == label_cell) return "\033[2m";
        if (cell == overlap_cell) return "\033[1;41m";
        if (cell == free_cell) return "";
        // Six colours, 31 to 36, used in turn: data set 7 gets 31 + 7 % 6 = 32, the same as data
        // set 1.
        return "\033[1;" + std::to_string(31 + cell % 6) + "m";
    }
    static std::string letter_of(int cell) {
        if (cell == label_cell) return "=";
        if (cell == overlap_cell) return "!";
        if (cell == free_cell) return ".";
        // Data sets from index 62 on share the asterisk.
        return cell < lettered ? std::string(1, data_set_letters[cell]) : "*";
    }
    void put(int cell, const std::string& text) {
        if (colour && colour_of(cell) != current) {
            // Reset first, or the bold, dim or background of the previous cell would carry over.
            // For a free cell, whose sequence is empty, the reset is all that is written.
            if (!current.empty()) line += "\033[0m";
            current = colour_of(cell);
            line += current;
        }
        line += text;
    }
    void plain(const std::string& text) {
        if (colour && !current.empty()) line += "\033[0m";
        current.clear();
        line += text;
    }
};

void print_map(const diskette& d, const std::vector<data_set_entry>& entries, bool colour,
               bool utf8) {
    diskette_map m = make_map(d, entries);
    std::printf(image_text::map_heading, escape_control_bytes(d.path).c_str(), d.sector_size,
                d.extension_cylinders);
    for (int cylinder = 0; cylinder <= d.type->last_data_cylinder; ++cylinder) {
        painter p{colour, "", ""};
        char number[8];
        std::snprintf(number, sizeof number, "%2d  ", cylinder);
        p.plain(number);
        // The grid has rows for both heads of every cylinder, but only the heads of this diskette
        // type are printed.
        for (int head = 0; head < d.type->heads; ++head) {
            if (head == 1) p.plain("|");
            for (int cell : m.track(cylinder, head)) p.put(cell, painter::letter_of(cell));
        }
        p.plain("\n");
        std::fputs(p.line.c_str(), stdout);
    }
    std::fputs("\n", stdout);
    std::fputs(image_text::map_legend, stdout);
    for (std::size_t k = 0; k < entries.size() && static_cast<int>(k) < lettered; ++k) {
        const data_set_label& x = entries[k].label;
        painter p{colour, "", ""};
        p.put(static_cast<int>(k), painter::letter_of(static_cast<int>(k)));
        // Empty text, called for its effect: it ends the colour, so the rest of the legend line is
        // printed plain.
        p.plain("");
        std::optional<std::int32_t> sectors;
        // Without both ends, or with the end before the beginning, the count stays 0. Otherwise
        // both ends count: an extent that begins and ends on the same sector has distance 0 and is
        // 1 sector.
        if (x.beginning_of_extent && x.end_of_extent && *x.end_of_extent >= *x.beginning_of_extent)
            sectors = sector_distance(d.of_run->geometry, *x.beginning_of_extent, *x.end_of_extent);
        int count = sectors ? static_cast<int>(*sectors) + 1 : 0;
        std::printf(image_text::map_legend_line, p.line.c_str(),
                    label_text_for_people(x.name, utf8, 17).c_str(),
                    label_text_for_people(x.beginning_of_extent_text, utf8).c_str(),
                    label_text_for_people(x.end_of_extent_text, utf8).c_str(), count,
                    image_text::plural_s(count));
    }
    // With 65 data sets the legend lists 62 and this line reports the other 3.
    if (static_cast<int>(entries.size()) > lettered)
        std::printf(image_text::map_more, static_cast<int>(entries.size()) - lettered);
}

}  // namespace

constinit const std::span<const option_definition> map_command_options = map_options;

// Returns 2 for a usage error, 1 when the diskette does not open, 0 once the map is printed, and
// otherwise the code that report_program_end gives.
int run_map(const command_arguments& args) {
    if (!expect_positional(command_name, args, {image_text::missing_image})) return 2;
    const char* no_color = std::getenv("NO_COLOR");
    // NO_COLOR counts only when it is set and not empty.
    bool colour = isatty(STDOUT_FILENO) && (no_color == nullptr || *no_color == '\0');
    if (auto it = args.options.find("--color"); it != args.options.end()) {
        if (it->second != "auto" && it->second != "always" && it->second != "never") {
            report_bad_value(command_name, it->first, it->second, image_text::color_values);
            return 2;
        }
        // An explicit always or never overrides both the terminal test and NO_COLOR; auto keeps
        // their result.
        if (it->second != "auto") colour = it->second == "always";
    }
    bool utf8 = true;
    if (!read_encoding_option(command_name, args, utf8)) return 2;
    code_page_choice pages;
    if (!read_code_page_options(command_name, args, pages)) return 2;
    try {
        diskette d;
        d.label_code_page = pages.labels;
        if (!open_diskette(command_name, args.positional[0], d)) return 1;
        std::vector<data_set_entry> entries = active_data_sets(d);
        // print_map still reads the path, type and geometry through d after this, so d must stay
        // in scope until it returns.
        close_diskette();
        print_map(d, entries, colour, utf8);
        return 0;
    } catch (const program_end& end) {
        return report_program_end(command_name, end);
    }
}
