// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "base/run_events.h"
#include "base/settings.h"
#include "console/console.h"
#include "convert/allocation.h"
#include "convert/conversion_state.h"
#include "convert/convert_file.h"
#include "disk/sector_io.h"
#include "dos/dos.h"
#include "dos/dos_names.h"
#include "drive/bios.h"
#include "host/drives.h"
#include "host/host_process.h"
#include "image_tool/commands.h"
#include "image_tool/data_set.h"
#include "image_tool/diskette.h"
#include "image_tool/json_text.h"
#include "image_tool/options.h"
#include "image_tool/texts.h"
#include "index/logical_format.h"
#include "index/volume_check.h"

namespace {

constexpr char command_name[] = "put";

constexpr option_definition put_options[] = {
    {"--record-length", true},
    {"--blocking-factor", true},
    {"--kanji-code", true},
    {"--shift-mode", true},
    {"--source-encoding", true},
    {"--skip-existing", false},
    {"--quiet", false},
    {"--name", true},
    {"--json", false},
    {"--format", true, "0"},  // alone: no extension cylinders
    {"--yes", false},
    {"-r", false},
    {"--recursive", false},
    {"--dry-run", false},
    {"--code-page", true},
    {"--label-code-page", true},
    {"--jef-order", true},
};

// A FILE of exactly this text stands for standard input. Messages and JSON go on showing it, while
// the conversion reads a temporary copy.
constexpr char standard_input[] = "-";

// A whole decimal number from low to high, or nothing.
std::optional<int> whole_number(const std::string& text, int low, int high) {
    // Six digits at most keep the value at or below 999999, so the int cannot overflow. Leading
    // zeros count: 000080 is read as 80, 0000080 is refused.
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    for (char c : text) {
        // A sign or a blank ends here too, so "-1" and "+5" give nothing.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

struct put_request {
    std::string image;
    std::vector<std::string> files;
    int record_length = 80;
    int blocking_factor = 0;  // automatic
    std::int16_t kanji_code = kanji_jef;
    std::int16_t shift_mode = 0;
    source_encoding source = source_encoding::automatic;
    bool skip_existing = false;
    bool quiet = false;
    bool json = false;
    int format = -1;  // the extension cylinders of a format first; -1 for none
    bool yes = false;
    bool recursive = false;   // folders with their subfolders
    bool dry_run = false;     // the diskette in memory alone: nothing written
    std::string name;         // the data set name for the one file; "" for the file's own
    bool kanji_name = false;  // the name holds kanji
    code_page_choice pages;
    std::int16_t jef_order = 0;
    bool terminal = false;  // standard error is a terminal (looked at once a command)
};

// The options into the request; false (with the usage error printed) when one names nothing.
bool read_put_options(const command_arguments& args, put_request& r) {
    const auto& o = args.options;
    if (auto it = o.find("--record-length"); it != o.end()) {
        auto n = whole_number(it->second, 1, 8192);
        if (!n)
            return report_bad_value(command_name, it->first, it->second,
                                    image_text::record_length_values),
                   false;
        r.record_length = *n;
    }
    if (auto it = o.find("--blocking-factor"); it != o.end()) {
        auto n = whole_number(it->second, 0, 8192);
        if (!n)
            return report_bad_value(command_name, it->first, it->second,
                                    image_text::blocking_factor_values),
                   false;
        r.blocking_factor = *n;
    }
    if (auto it = o.find("--kanji-code"); it != o.end()) {
        int code = kanji_code_named(it->second.c_str());
        if (code < 0)
            return report_bad_value(command_name, it->first, it->second, kanji_code_list().c_str()),
                   false;
        r.kanji_code = static_cast<std::int16_t>(code);
    }
    if (auto it = o.find("--shift-mode"); it != o.end()) {
        auto n = whole_number(it->second, 0, 2);
        if (!n)
            return report_bad_value(command_name, it->first, it->second,
                                    image_text::shift_mode_values),
                   false;
        r.shift_mode = static_cast<std::int16_t>(*n);
    }
    if (auto it = o.find("--source-encoding"); it != o.end()) {
        const std::string& v = it->second;
        if (v == "sjis")
            r.source = source_encoding::shift_jis;
        else if (v == "utf-8" || v == "utf8")
            r.source = source_encoding::utf8;
        else if (v == "auto")
            r.source = source_encoding::automatic;
        else
            return report_bad_value(command_name, it->first, v, image_text::source_encoding_values),
                   false;
    }
    if (!read_code_page_options(command_name, args, r.pages)) return false;
    if (auto it = o.find("--name"); it != o.end()) {
        auto name = data_set_name_value(it->second, r.pages.labels);
        if (!name)
            return report_bad_value(command_name, it->first, it->second,
                                    image_text::data_set_name_values),
                   false;
        r.name = name->name;
        r.kanji_name = name->kanji;
    }
    if (!read_jef_order_option(command_name, args, r.jef_order)) return false;
    r.skip_existing = o.count("--skip-existing") != 0;
    r.quiet = o.count("--quiet") != 0;
    r.json = o.count("--json") != 0;
    r.yes = o.count("--yes") != 0;
    r.recursive = o.count("-r") != 0 || o.count("--recursive") != 0;
    r.dry_run = o.count("--dry-run") != 0;
    if (auto it = o.find("--format"); it != o.end()) {
        auto n = whole_number(it->second, 0, 3);
        if (!n)
            return report_bad_value(command_name, it->first, it->second,
                                    image_text::extension_values),
                   false;
        r.format = *n;
    }
    return true;
}

// The settings a hostdisk run with these options would have on this diskette; false (with the
// reason in failure) when the record or block does not fit a track.
bool set_run_settings(const put_request& r, const diskette& d, std::string& failure) {
    const track_geometry* row = data_track_of_size(*d.type, d.sector_size);
    std::int32_t track = row != nullptr ? bytes_per_track(*row) : 0;
    if (d.sector_size == 128) {
        // Basic exchange: a record within a sector, no block longer than a sector.
        const char* type = d.type->name.data();
        int type_length = static_cast<int>(d.type->name.size());
        if (r.record_length > d.sector_size) {
            failure = image_text::formatted(image_text::put_record_over_sector, r.record_length,
                                            type_length, type, d.sector_size);
            return false;
        }
        if (r.blocking_factor * r.record_length > d.sector_size) {
            failure = image_text::formatted(image_text::put_block_over_sector,
                                            r.blocking_factor * r.record_length, type_length, type,
                                            d.sector_size);
            return false;
        }
    }
    if (r.record_length > track) {
        failure = image_text::formatted(image_text::put_record_too_long, r.record_length, track);
        return false;
    }
    std::int32_t block_length = r.blocking_factor * r.record_length;
    if (block_length > track) {
        failure = image_text::formatted(image_text::put_block_too_long, block_length, track);
        return false;
    }
    settings_record& settings = d.of_run->settings;
    settings.record_length = static_cast<std::int16_t>(r.record_length);
    settings.kanji_code = r.kanji_code;
    settings.shift_mode = r.shift_mode;
    settings.code_page = r.pages.records;
    settings.jef_order = r.jef_order;
    settings.blocking_factor = static_cast<std::int16_t>(r.blocking_factor);
    settings.source = r.source;
    settings.format_requested = 0;
    blocking_figures figures =
        blocking_figures_for(settings.record_length, settings.blocking_factor, d.sector_size);
    settings.records_per_block = figures.records_per_block;
    settings.sectors_per_block = figures.sectors_per_block;
    const auto length = static_cast<std::size_t>(r.record_length);
    d.of_run->state.input_record_buffer.assign(length + 10, 0);
    d.of_run->state.output_record_buffer.assign(std::max(3 * length, length + 3), 0);
    return true;
}

// The MS-DOS name that the file has in its directory, as hostdisk finds it there; the search
// stays on it, so that opening that name opens this file.
std::optional<std::string> dos_name_of(const std::string& drive_prefix,
                                       const std::string& host_name, dos_find_state& search) {
    // The caller must have bound the file's directory to the drive already. Nothing found at all
    // is answered like a name that is not among the entries.
    if (dos_find_first(drive_prefix + "*.*", 0x01, search) != 0) return std::nullopt;
    do {
        // search.next already stands behind the entry just returned, hence the - 1.
        if (search.host_names[search.next - 1] == host_name) return search.name;
    } while (dos_find_next(search) == 0);
    return std::nullopt;
}

// refused means that the data set name is already on the diskette, not_found that the file has no
// MS-DOS name in its directory. run_put turns not_found into exit code 1, and refused too unless
// --skip-existing is given.
enum class put_result { stored, refused, not_found };

// What put takes from the core's events while it converts one file: the notes on its source
// text, said in put's own words once the file is stored. Its line, records and refusal put
// says from the label it finds and the outcome.
struct put_events final : run_events {
    explicit put_events(const disk_geometry& of_diskette) : geometry(of_diskette) {}
    const disk_geometry& geometry;
    source_text_notes notes;
    std::optional<disk_address> label_sector;  // where the file's label went
    int label_half = 0;
    void file_stored(long /*records*/, std::int32_t sector, int half) override {
        label_sector = address_at(geometry, sector);
        label_half = half;
    }
    void source_noted(const std::string& /*file_name*/, const source_text_notes& seen) override {
        notes = seen;
    }
};

// What --json says of one file.
struct put_record {
    std::string file;
    put_result result = put_result::stored;
    std::string data_set;  // the name it was to get, without trailing blanks (PC code)
    std::string name, label, beginning_of_extent, end_of_extent, end_of_data;
    std::int32_t records = 0, blocks = 0;
};

// A failure of the command: the FILE it concerns (none when it concerns the run as a whole)
// and why.
struct put_failure {
    std::optional<std::string> file;
    std::string reason;
};

// What the run has done so far.
struct put_run {
    const put_request& r;
    std::vector<put_record>& records;
    std::vector<put_failure>& failures;
    std::optional<std::string>& current;  // the FILE being written
    int& code;
};

// Says a failure on standard error, after what it concerns (a FILE, the image, or nothing),
// and keeps it for --json.
void report_failure(std::vector<put_failure>& failures, const std::optional<std::string>& file,
                    const std::string& about, const std::string& reason) {
    if (about.empty())
        std::fprintf(stderr, image_text::put_failed, reason.c_str());
    else
        std::fprintf(stderr, image_text::put_failed_on, console_file_name(about).c_str(),
                     reason.c_str());
    failures.push_back({file, reason});
}

std::string put_json(const std::string& image, const std::vector<put_record>& records,
                     const std::vector<put_failure>& failures) {
    std::string out = "{\n  \"image\": " + json_host_name(image) + ",\n  \"data_sets\": [";
    bool first = true;
    for (const put_record& p : records) {
        if (p.result != put_result::stored) continue;
        out += first ? "\n" : ",\n";
        first = false;
        out += "    {\"file\": " + json_host_name(p.file) +
               ", \"name\": " + json_text(p.name, true) +
               ", \"label\": " + json_text(p.label, false) +
               ", \"beginning_of_extent\": " + json_text(p.beginning_of_extent, false) +
               ", \"end_of_extent\": " + json_text(p.end_of_extent, false) +
               ", \"end_of_data\": " + json_text(p.end_of_data, false) +
               ", \"records\": " + std::to_string(p.records) +
               ", \"blocks\": " + std::to_string(p.blocks) + "}";
    }
    out += first ? "],\n  \"refused\": [" : "\n  ],\n  \"refused\": [";
    first = true;
    for (const put_record& p : records) {
        if (p.result != put_result::refused) continue;
        out += (first ? "" : ", ") + json_host_name(p.file);
        first = false;
    }
    out += "],\n  \"failed\": [";
    first = true;
    for (const put_failure& f : failures) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "    {\"file\": " + (f.file ? json_host_name(*f.file) : std::string("null")) +
               ", \"reason\": " + json_text(f.reason, false) + "}";
    }
    return out + (first ? "]\n}\n" : "\n  ]\n}\n");
}

// The warnings about the source text; the choice of auto on a terminal.
void report_text_notes(const std::string& file, const source_text_notes& notes,
                       const put_request& r) {
    const std::string shown = console_file_name(file);
    if (notes.looks_utf8) std::fprintf(stderr, image_text::put_looks_utf8, shown.c_str());
    if (r.source == source_encoding::automatic && !r.quiet && r.terminal)
        std::fprintf(stderr, image_text::put_chosen, shown.c_str(),
                     notes.chosen == source_encoding::utf8 ? image_text::put_read_as_utf8
                                                           : image_text::put_read_as_sjis);
    if (notes.unconverted == 0) return;
    std::string lines;
    for (std::size_t k = 0; k < notes.unconverted_lines.size() && k < 10; ++k)
        lines += (k == 0 ? "" : ", ") + std::to_string(notes.unconverted_lines[k]);
    if (notes.unconverted_lines.size() > 10) lines += ", ...";
    std::fprintf(stderr, image_text::put_unconverted, shown.c_str(), notes.unconverted,
                 image_text::plural_s(notes.unconverted),
                 image_text::plural_s(static_cast<long>(notes.unconverted_lines.size())),
                 lines.c_str());
}

// What was stored: on a terminal the line of the file; in a dry run, on standard output, where
// it would be stored (unless --json says it).
void report_stored(const put_record& record, const put_request& r) {
    const std::string file = console_file_name(record.file);
    const std::string name = console_data_set_name(record.name);
    if (r.dry_run) {
        if (!r.json)
            std::printf(image_text::put_dry_run_line, file.c_str(), name.c_str(),
                        record.label.c_str(), record.beginning_of_extent.c_str(),
                        record.end_of_extent.c_str(), record.end_of_data.c_str(), record.records,
                        image_text::plural_s(record.records), record.blocks,
                        image_text::plural_s(record.blocks));
    } else if (!r.quiet && r.terminal) {
        std::fprintf(stderr, image_text::put_stored, file.c_str(), name.c_str(),
                     record.label.c_str(), record.records, image_text::plural_s(record.records));
    }
}

std::string without_trailing_blanks(std::string name) {
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// Converts the file that dos_name names on the drive of the prefix (the latest search's entry,
// or standard input when input is given) into a data set. file: the host file as it is shown.
put_record convert_named(const diskette& d, const std::string& prefix, const std::string& dos_name,
                         const std::string& file, const put_request& r,
                         std::unique_ptr<dos_file> input) {
    put_record record;
    record.file = file;
    record.data_set = without_trailing_blanks(r.name.empty() ? data_set_name_of(dos_name) : r.name);
    set_diskette_step_writing(file);
    put_events events(d.of_run->geometry);
    d.of_run->events = &events;
    file_outcome outcome = convert_file(*d.of_run, prefix, dos_name, r.name, std::move(input));
    d.of_run->events = &silent_run_events();
    set_diskette_step("");
    if (outcome == file_outcome::duplicate_refused) {
        record.result = put_result::refused;
        return record;
    }
    if (events.label_sector) {
        const label_place p{*events.label_sector, events.label_half,
                            d.of_run->state.index_image.data() +
                                image_slot_offset(*events.label_sector) +
                                static_cast<std::size_t>(events.label_half) * label_size};
        data_set_label label = read_data_set_label(p.label);
        data_set_layout layout = layout_of(d, label);
        record.name = label.name;
        record.label = label_place_text(p);
        record.beginning_of_extent = label.beginning_of_extent_text;
        record.end_of_extent = label.end_of_extent_text;
        record.end_of_data = label.end_of_data_text;
        record.records = layout.records;
        record.blocks = layout.blocks;
    }
    report_text_notes(file, events.notes, r);
    report_stored(record, r);
    return record;
}

// file: the host file as the user named it, or - with input, standard input opened.
put_record put_one_file(const diskette& d, const std::string& file, const put_request& r,
                        std::unique_ptr<dos_file> input) {
    if (input) return convert_named(d, "", file, file, r, std::move(input));
    std::size_t slash = file.find_last_of('/');
    std::string directory = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    std::string host_name = slash == std::string::npos ? file : file.substr(slash + 1);
    int letter = free_drive();
    bound_drive source(d.of_run->drives, letter,
                       directory);  // the diskette stays held under its own letter
    std::string prefix = std::string(1, static_cast<char>('A' + letter)) + ":";
    dos_find_state search;
    std::optional<std::string> name = dos_name_of(prefix, host_name, search);
    if (!name) {
        put_record record;
        record.file = file;
        record.result = put_result::not_found;
        return record;
    }
    return convert_named(d, prefix, *name, file, r, nullptr);
}

// What is said of a file that was not stored, and the exit code it gives; the record kept.
// name_holder: a refusal names the file of this run that took the name.
void settle(put_run& run, put_record record, bool name_holder) {
    const put_request& r = run.r;
    if (record.result == put_result::not_found) {
        report_failure(run.failures, record.file, record.file, image_text::put_no_file);
        run.code = 1;
    } else if (record.result == put_result::refused) {
        // A name that another file of this run took (two folders with the same file name).
        const put_record* holder = nullptr;
        for (const put_record& earlier : run.records)
            if (name_holder && earlier.result == put_result::stored &&
                earlier.name == record.data_set && earlier.file != record.file)
                holder = &earlier;
        const char* skipped = r.skip_existing ? image_text::put_skipped : "";
        if (!r.quiet || !r.skip_existing) {
            if (holder != nullptr)
                std::fprintf(stderr, image_text::put_refused_for_run,
                             console_file_name(record.file).c_str(),
                             console_data_set_name(record.data_set).c_str(),
                             console_file_name(holder->file).c_str(), skipped);
            else
                std::fprintf(stderr, image_text::put_refused,
                             console_file_name(record.file).c_str(), skipped);
        }
        if (!r.skip_existing) run.code = 1;
    }
    run.records.push_back(std::move(record));
}

std::string joined(const std::string& directory, const std::string& name) {
    return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The subfolders of a folder as a directory search would order them (by their MS-DOS names),
// names beginning with a dot left out as the search leaves out such files; and the links to
// folders among them, which -r does not follow.
struct subfolders {
    std::vector<std::string> folders;  // host names
    std::vector<std::string> links;
    int error = 0;  // the errno of a folder that cannot be read
};
subfolders subfolders_of(const std::string& directory) {
    subfolders found;
    std::vector<std::string> names;
    DIR* entries = opendir(directory.c_str());
    if (entries == nullptr) {
        found.error = errno;
        return found;
    }
    while (const dirent* entry = readdir(entries)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || !is_directory(joined(directory, name))) continue;
        struct stat st {};
        bool link = lstat(joined(directory, name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        (link ? found.links : names).push_back(name);
    }
    closedir(entries);
    std::vector<std::string> dos_names = dos_names_of(names);
    std::vector<std::size_t> order(names.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return dos_names[a] < dos_names[b]; });
    for (std::size_t k : order) found.folders.push_back(names[k]);
    std::sort(found.links.begin(), found.links.end());
    return found;
}

// A file of a folder that goes by an alias, not by its own name: a note names the alias and
// the data set, and the alias it could not take.
void note_alias(const put_record& record, const std::string& host_name, const std::string& dos_name,
                const put_request& r) {
    if (r.quiet || dos_name == dos_upper_case(host_name_in_sjis(host_name).bytes)) return;
    const std::string file = console_file_name(record.file);
    const std::string alias = console_data_set_name(dos_name);
    const std::string name = console_data_set_name(record.name);
    std::string own = dos_stable_alias(host_name);
    if (own == dos_name)
        std::fprintf(stderr, image_text::put_alias_note, file.c_str(), alias.c_str(), name.c_str());
    else
        std::fprintf(stderr, image_text::put_moved_alias_note, file.c_str(), alias.c_str(),
                     name.c_str(), console_data_set_name(own).c_str());
}

// The regular files of a folder in the order of hostdisk's directory search, by MS-DOS name
// (the folder listed once); with -r then each subfolder the same way, its files under the
// MS-DOS names that their own names give.
void put_directory(put_run& run, const diskette& d, const std::string& directory) {
    const put_request& r = run.r;
    subfolders below = subfolders_of(directory);
    if (below.error != 0) {  // not taken for an empty folder
        report_failure(
            run.failures, directory, directory,
            image_text::formatted(image_text::put_folder_unread, std::strerror(below.error)));
        run.code = 1;
        return;
    }
    {
        int letter = free_drive();
        bound_drive source(d.of_run->drives, letter,
                           directory);  // released before a subfolder is bound
        std::string prefix = std::string(1, static_cast<char>('A' + letter)) + ":";
        dos_find_state search;
        if (dos_find_first(prefix + "*.*", 0x01, search) == 0) {
            do {
                const std::string& host_name = search.host_names[search.next - 1];
                std::string file = joined(directory, host_name);
                run.current = file;
                put_record record = convert_named(d, prefix, search.name, file, r, nullptr);
                run.current.reset();
                if (record.result == put_result::stored)
                    note_alias(record, host_name, search.name, r);
                settle(run, std::move(record), true);
            } while (dos_find_next(search) == 0);
        }
    }
    if (!r.recursive) {
        std::size_t left_out = below.folders.size() + below.links.size();
        if (left_out > 0 && !r.quiet)
            std::fprintf(stderr, image_text::put_subfolders_left_out,
                         console_file_name(directory).c_str(), left_out,
                         image_text::plural_s(static_cast<long>(left_out)));
        return;
    }
    for (const std::string& link : below.links)
        if (!r.quiet)
            std::fprintf(stderr, image_text::put_link_not_followed,
                         console_file_name(joined(directory, link)).c_str());
    for (const std::string& folder : below.folders)
        put_directory(run, d, joined(directory, folder));
}

bool files_are_readable(const std::vector<std::string>& files, std::vector<put_failure>& failures) {
    bool all = true;
    for (const std::string& file : files) {
        if (file == standard_input) continue;
        struct stat st {};
        if (stat(file.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
            report_failure(failures, file, file, image_text::put_no_file);
            all = false;
        }
    }
    return all;
}

// With --format: the question on a terminal, unless --yes or a dry run (nothing is lost); refused
// without one. True when the label area is to be formatted; false (with the message printed, and
// code set) when not.
bool format_agreed(const put_request& r, int& code, std::vector<put_failure>& failures) {
    if (r.yes || r.dry_run) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) {
        report_failure(failures, std::nullopt, r.image, image_text::put_format_needs_yes);
        code = 1;
        return false;
    }
    std::fprintf(stderr, image_text::put_format_question, console_file_name(r.image).c_str());
    char answer[16] = {};
    if (std::fgets(answer, sizeof answer, stdin) != nullptr &&
        (answer[0] == 'y' || answer[0] == 'Y'))
        return true;
    std::fputs(image_text::put_format_declined, stderr);
    code = 0;
    return false;
}

// Writes a fresh label area with that many extension cylinders and takes the diskette as it
// now is.
void format_label_area(diskette& d, int extension_cylinders) {
    auto extensions = static_cast<std::int16_t>(extension_cylinders);
    std::vector<std::uint8_t>& image = d.of_run->state.index_image;
    image.assign(index_image_size(extensions), 0);
    set_diskette_step(image_text::step_formatting);
    format_index_cylinder(d.of_run->drives, d.of_run->geometry, d.drive, d.sector_size, extensions,
                          image.data(), d.label_code_page);
    flush_sectors(d.of_run->drives, d.drive);
    check_diskette_volume_label(d);
    set_diskette_step("");
}

}  // namespace

constinit const std::span<const option_definition> put_command_options = put_options;

int run_put(const command_arguments& args) {
    put_request r;
    if (args.positional.empty()) {
        report_usage_error(command_name, image_text::missing_image, "");
        return 2;
    }
    if (args.positional.size() < 2) {
        report_usage_error(command_name, image_text::put_missing_file, "");
        return 2;
    }
    r.image = args.positional[0];
    r.files.assign(args.positional.begin() + 1, args.positional.end());
    if (!read_put_options(args, r)) return 2;
    r.terminal = isatty(STDERR_FILENO) != 0;
    bool from_standard_input =
        std::find(r.files.begin(), r.files.end(), standard_input) != r.files.end();
    if (!r.name.empty() && (r.files.size() != 1 || is_directory(r.files[0]))) {
        report_usage_error(command_name, image_text::put_name_for_one, "");
        return 2;
    }
    if (from_standard_input && r.name.empty()) {
        report_usage_error(command_name, image_text::put_stdin_needs_name, "");
        return 2;
    }
    if (r.kanji_name) warn_kanji_name(command_name, r.name);
    // From here on --json gives its document whatever happens: what was stored before a
    // failure is on the diskette.
    std::vector<put_record> records;
    std::vector<put_failure> failures;
    auto finish = [&](int code) {
        if (r.json) std::fputs(put_json(r.image, records, failures).c_str(), stdout);
        return code;
    };
    if (!files_are_readable(r.files, failures)) return finish(1);
    // Standard input is read as it comes, as far as the diskette takes it. A closed one is no
    // empty file.
    std::unique_ptr<dos_file> input;
    if (from_standard_input) {
        input = dos_open_standard_input(!kanji_code_info_of(r.kanji_code).has_kanji
                                            ? dos_open_mode::binary
                                            : dos_open_mode::text);
        if (!input) {
            const char* why =
                std::strerror(host_descriptor_was_closed(STDIN_FILENO) ? EBADF : errno);
            report_failure(failures, standard_input, "",
                           image_text::formatted(image_text::put_stdin_unread, why));
            return finish(1);
        }
    }

    int code = 0;
    std::optional<std::string> current;  // the FILE being written
    try {
        diskette d;
        d.label_code_page = r.pages.labels;
        std::string failure;
        if (!open_diskette(command_name, r.image, d, &failure,
                           r.dry_run ? diskette_writes::in_memory : diskette_writes::to_file)) {
            failures.push_back({std::nullopt, failure});
            return finish(1);
        }
        if (!set_run_settings(r, d, failure)) {
            close_diskette();
            report_failure(failures, std::nullopt, "", failure);
            return finish(1);
        }
        if (r.format >= 0) {
            if (r.format != 0 && d.type->kind != diskette_kind::two_d) {
                close_diskette();
                report_failure(failures, std::nullopt, "",
                               image_text::formatted(image_text::put_extensions_need_2d,
                                                     std::string(d.type->name).c_str()));
                return finish(1);
            }
            if (r.format != 0 && d.sector_size != extension_sector_size) {
                close_diskette();
                report_failure(
                    failures, std::nullopt, "",
                    image_text::formatted(image_text::put_extensions_need_256, d.sector_size));
                return finish(1);
            }
            if (!format_agreed(r, code, failures)) {
                close_diskette();
                return finish(code);
            }
            format_label_area(d, r.format);
        }
        put_run run{r, records, failures, current, code};
        for (const std::string& file : r.files) {
            if (file != standard_input && is_directory(file)) {
                put_directory(run, d, file);
                continue;
            }
            current = file;
            put_record record =
                put_one_file(d, file, r, file == standard_input ? std::move(input) : nullptr);
            current.reset();
            settle(run, std::move(record), false);
        }
        d.of_run->state = {};
        flush_sectors(d.of_run->drives, d.drive);
        close_diskette();
        if (r.dry_run && !r.quiet)
            std::fprintf(stderr, image_text::put_dry_run_done, console_file_name(r.image).c_str());
    } catch (const program_end& end) {
        failures.push_back({current, program_end_reason(end)});
        return finish(report_program_end(command_name, end));
    } catch (const std::bad_alloc&) {
        // The drive is released as for every other stop; what the run holds goes with it.
        close_diskette();
        report_failure(failures, current, "", image_text::reason_memory);
        return finish(1);
    }
    return finish(code);
}
