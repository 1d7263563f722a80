// SPDX-License-Identifier: MIT
// hostdisk-image extract: the records of a data set, back as text lines or as they are.
//
// The whole output is made in memory (a diskette holds at most about a megabyte) and written
// only when every sector could be read, so a failed extraction leaves no half file behind;
// --salvage writes what can be read, each record of a sector that cannot be read as blanks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "disk/disk_address.h"
#include "dos/dos_names.h"
#include "host/host_file.h"
#include "image_tool/commands.h"
#include "image_tool/damage.h"
#include "image_tool/data_set_records.h"
#include "image_tool/decode.h"
#include "image_tool/diskette.h"
#include "image_tool/extract_text.h"
#include "image_tool/image_tool.h"
#include "image_tool/options.h"
#include "image_tool/output_files.h"
#include "image_tool/texts.h"
#include "text/sjis.h"

namespace {

constexpr const char* command_name = "extract";
constexpr option_definition extract_options[] = {
    {"--kanji-code", true}, {"--shift-mode", true}, {"--encoding", true},
    {"--output", true},     {"--raw", false},       {"--all", false},
    {"--output-dir", true}, {"--force", false},     {"--include-deleted", false},
    {"--volumes", false},   {"--code-page", true},  {"--label-code-page", true},
    {"--jef-order", true},  {"--salvage", false},
};

struct extract_request {
    std::string image, name, output;  // output "" is standard output
    decode_options decoding;
    code_page_choice pages;
    bool raw = false;
    bool utf8 = false;
    bool all = false;                 // every active data set, each to its own file
    std::string output_dir;           // with all
    bool force = false;               // with all: replace files that exist
    bool to_stdout = true;            // standard output rather than a file (or the files of all)
    bool include_deleted = false;     // records in sectors with a deleted-data mark kept
    bool salvage = false;             // what can be read of a data set with unreadable sectors
    bool volumes = false;             // the parts of the data set on the diskettes of images
    std::vector<std::string> images;  // with volumes
};

// A data set's name (the label's Shift-JIS) as the console shows it: in its encoding, control
// bytes escaped.
std::string shown_data_set(const std::string& sjis) {
    return escape_control_bytes(sjis_for_console(sjis));
}

// A host name (a path, the NAME typed) as the console shows it: in its encoding, control bytes
// escaped.
std::string shown_host_name(const std::string& name) {
    return escape_control_bytes(host_name_for_console(name));
}

// The image and the name (none with --all), and what --all takes.
bool read_targets(const command_arguments& args, extract_request& r) {
    r.all = args.options.contains("--all");
    r.force = args.options.contains("--force");
    r.volumes = args.options.contains("--volumes");
    if (r.volumes && r.all) {
        report_usage_error(command_name, image_text::volumes_not_all, "");
        return false;
    }
    if (r.volumes) {
        if (args.positional.size() < 2) {
            report_usage_error(
                command_name,
                args.positional.empty() ? image_text::missing_image : image_text::missing_name, "");
            return false;
        }
        r.images.assign(args.positional.begin(), args.positional.end() - 1);
        r.name = args.positional.back();
        for (const char* only_all : {"--output-dir", "--force"})
            if (args.options.contains(only_all)) {
                report_usage_error(command_name, image_text::needs_all, only_all);
                return false;
            }
    } else if (r.all) {
        if (!expect_positional(command_name, args, {image_text::missing_image})) return false;
        auto it = args.options.find("--output-dir");
        r.output_dir = it != args.options.end() ? it->second : std::string(".");
    } else {
        if (!expect_positional(command_name, args,
                               {image_text::missing_image, image_text::missing_name}))
            return false;
        r.name = args.positional[1];
        for (const char* only_all : {"--output-dir", "--force"})
            if (args.options.contains(only_all)) {
                report_usage_error(command_name, image_text::needs_all, only_all);
                return false;
            }
    }
    r.image = args.positional[0];
    r.to_stdout = !r.all;
    r.include_deleted = args.options.contains("--include-deleted");
    r.salvage = args.options.contains("--salvage");
    if (auto it = args.options.find("--output"); it != args.options.end()) {
        r.to_stdout = it->second == "-";
        r.output = it->second == "-" ? "" : it->second;
        if (r.all && !r.output.empty()) {
            report_usage_error(command_name, image_text::all_to_one_file, r.output);
            return false;
        }
    }
    return true;
}

bool read_request(const command_arguments& args, extract_request& r) {
    if (!read_targets(args, r)) return false;
    r.raw = args.options.contains("--raw");
    if (!read_code_page_options(command_name, args, r.pages)) return false;
    r.decoding.code_page = r.pages.records;
    if (!read_jef_order_option(command_name, args, r.decoding.jef_order)) return false;
    r.decoding.kanji_code = kanji_code_from_environment();
    if (auto it = args.options.find("--kanji-code"); it != args.options.end()) {
        int code = kanji_code_named(it->second.c_str());
        if (code < 0) {
            report_bad_value(command_name, it->first, it->second, kanji_code_list().c_str());
            return false;
        }
        r.decoding.kanji_code = static_cast<std::int16_t>(code);
    }
    if (auto it = args.options.find("--shift-mode"); it != args.options.end()) {
        const std::string& v = it->second;
        if (v != "0" && v != "1" && v != "2") {
            report_bad_value(command_name, it->first, v, image_text::shift_mode_values);
            return false;
        }
        r.decoding.shift = v == "0"   ? kanji_shift::with_codes
                           : v == "1" ? kanji_shift::without_codes
                                      : kanji_shift::not_converted;
    }
    // The console's encoding, wherever the text goes: UTF-8 under a UTF-8 locale, else the
    // Shift-JIS that hostdisk reads.
    r.utf8 = console_current_encoding() == console_encoding::utf8;
    return read_encoding_option(command_name, args, r.utf8);
}

// The active data set of that name (data_sets_named). More than one: the first in label
// order, with a warning.
std::optional<data_set_entry> find_data_set(const std::vector<data_set_entry>& entries,
                                            const std::string& name) {
    std::vector<data_set_entry> found = data_sets_named(entries, name);
    if (found.empty()) return std::nullopt;
    if (found.size() > 1)
        std::fprintf(stderr, image_text::warn_duplicate, shown_data_set(name).c_str(),
                     label_place_text(found[0].place).c_str());
    return found[0];
}

bool writes_raw(const extract_request& r) {
    return r.raw || !kanji_code_info_of(r.decoding.kanji_code).has_kanji;
}

// The text of a warning for its count: the one for 1, the other for any other number.
const char* for_count(long count, const char* one, const char* other) {
    return count == 1 ? one : other;
}

void warn_about(const decode_notes& notes, const extract_request& r, bool looks_utf8,
                std::span<const record_view> records, const char* name) {
    using namespace image_text;
    const bool by_first_byte = marks_kanji_by_first_byte(r.decoding.kanji_code);
    if (notes.unknown_bytes > 0)
        std::fprintf(stderr,
                     for_count(notes.unknown_bytes, warn_unknown_bytes_one, warn_unknown_bytes),
                     name, notes.unknown_bytes, kanji_code_name(r.decoding.kanji_code));
    give_hint(notes, r.decoding, looks_utf8, records);
    if (r.decoding.shift == kanji_shift::without_codes && !by_first_byte)
        std::fprintf(stderr, warn_without_codes, name, notes.guessed_kanji);
    if (notes.folded_letters > 0)
        std::fprintf(stderr, for_count(notes.folded_letters, warn_folded_one, warn_folded), name,
                     notes.folded_letters);
    if (notes.blanked_symbols > 0)
        std::fprintf(stderr, for_count(notes.blanked_symbols, warn_blanked_one, warn_blanked), name,
                     notes.blanked_symbols);
    if (notes.kanji_fill > 0)
        std::fprintf(stderr, for_count(notes.kanji_fill, warn_kanji_fill_one, warn_kanji_fill),
                     name, notes.kanji_fill);
    if (notes.ejse_f9ea > 0)
        std::fprintf(stderr, for_count(notes.ejse_f9ea, warn_ejse_f9ea_one, warn_ejse_f9ea), name,
                     notes.ejse_f9ea);
    if (notes.ejse_shift_bytes > 0)
        std::fprintf(
            stderr,
            for_count(notes.ejse_shift_bytes, warn_ejse_shift_bytes_one, warn_ejse_shift_bytes),
            name, notes.ejse_shift_bytes);
}

// The text of the records, in the requested form; shown_name names them in the warnings.
std::string make_output(std::span<const record_view> records, const extract_request& r,
                        const std::string& shown_name) {
    const char* name = shown_name.c_str();
    std::string output;
    if (writes_raw(r)) {
        output.reserve(records.size() * (records.empty() ? 0 : records[0].size()));
        for (record_view record : records) output.append(record.begin(), record.end());
        return output;
    }
    decode_notes notes;
    if (!r.utf8) {
        std::string sjis = decoded_text(records, r.decoding, notes);
        warn_about(notes, r, mostly_utf8(sjis), records, name);
        return sjis;
    }
    utf8_text utf8 = decoded_utf8_text(records, r.decoding, notes);
    warn_about(notes, r, utf8.looks_utf8, records, name);
    if (utf8.unconverted > 0)
        std::fprintf(
            stderr,
            for_count(utf8.unconverted, image_text::warn_no_utf8_one, image_text::warn_no_utf8),
            name, utf8.unconverted);
    return std::move(utf8.text);
}

bool is_image(const extract_request& r, const struct stat& target) {
    auto same = [&](const std::string& path) {
        struct stat image {};
        return stat(path.c_str(), &image) == 0 && image.st_dev == target.st_dev &&
               image.st_ino == target.st_ino;
    };
    return same(r.image) || std::any_of(r.images.begin(), r.images.end(), same);
}

bool write_standard_output(const std::string& output) {
    errno = 0;
    bool written = std::fwrite(output.data(), 1, output.size(), stdout) == output.size();
    written = std::fflush(stdout) == 0 && written;
    if (!written) note_standard_output_error(errno);  // said once, at the end
    return written;
}

bool write_output(const extract_request& r, const std::string& output) {
    if (r.output.empty()) return write_standard_output(output);
    struct stat target {};
    if (stat(r.output.c_str(), &target) == 0 && is_image(r, target)) {
        std::fprintf(stderr, image_text::cannot_write, shown_host_name(r.output).c_str(),
                     image_text::output_is_image);
        return false;
    }
    std::FILE* file = std::fopen(r.output.c_str(), "wb");
    bool written =
        file != nullptr && std::fwrite(output.data(), 1, output.size(), file) == output.size();
    int error = errno;
    if (file != nullptr && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        std::fprintf(stderr, image_text::cannot_write, shown_host_name(r.output).c_str(),
                     std::strerror(error));
    return written;
}

// The notes of the sectors with a deleted-data mark, and the warning of a data set that is one
// part of a data set on several volumes (unless the parts are joined).
void note_deleted_sectors(const disk_geometry& geometry, const std::string& name,
                          std::int32_t first, const std::vector<bool>& deleted,
                          const std::vector<int>& left_out, bool include_deleted) {
    disk_address position = address_at(geometry, first);
    for (std::size_t k = 0; k < deleted.size(); ++k, disk_address_next(geometry, position)) {
        if (!deleted[k]) continue;
        if (include_deleted)
            std::fprintf(stderr, image_text::note_deleted_kept, name.c_str(),
                         five_digits(position.cchss).c_str());
        else
            std::fprintf(stderr,
                         for_count(left_out[k], image_text::note_deleted_left_out_one,
                                   image_text::note_deleted_left_out),
                         name.c_str(), five_digits(position.cchss).c_str(), left_out[k]);
    }
}

// "records 3 to 5 are written as blanks (40h)": what became of the records of an unreadable
// run of sectors.
std::string salvaged_records_text(const data_set_records::record_range& range) {
    using namespace image_text;
    if (range.count == 0) return salvage_no_record;
    if (range.count == 1) return formatted(salvage_record, static_cast<int>(range.first + 1));
    return formatted(salvage_records, static_cast<int>(range.first + 1),
                     static_cast<int>(range.first + range.count));
}

// The records of one data set, or nothing (with the message) when they cannot be found, or
// with --all and without --salvage when a sector of them cannot be read. A single data set
// without --salvage stops at its first sector that cannot be read, as hostdisk's reads do.
std::optional<data_set_records> records_of_entry(const diskette& d, const data_set_entry& entry,
                                                 const extract_request& r) {
    data_set_layout layout = layout_of(d, entry.label);
    if (!layout.known) {
        std::fprintf(stderr, image_text::records_not_found, shown_host_name(d.path).c_str(),
                     shown_data_set(entry.label.name).c_str(), layout.note.c_str());
        return std::nullopt;
    }
    const std::string name = shown_data_set(entry.label.name);
    if (!r.volumes && is_volume_part(entry.label))
        std::fprintf(stderr, image_text::warn_volume_part, name.c_str(),
                     entry.label.volume_sequence_number_text.c_str(),
                     entry.label.multivolume_indicator);
    const std::int32_t first = *entry.label.beginning_of_extent;
    const bool go_on = r.all || r.salvage;
    data_set_records read = read_data_set_records(
        d, layout, first, go_on ? unreadable_sectors_mode::go_on : unreadable_sectors_mode::stop);
    if (!read.complete() && !r.salvage) {
        std::string where;
        for (const unreadable_run& run : read.unreadable)
            where += (where.empty() ? "" : "; ") + unreadable_run_text(run);
        std::fprintf(stderr, image_text::not_extracted, shown_host_name(d.path).c_str(),
                     name.c_str(), where.c_str());
        return std::nullopt;
    }
    if (!layout.exact)
        std::fprintf(stderr, image_text::warn_inexact_count, name.c_str(), layout.note.c_str());
    std::vector<int> left_out(read.deleted.size(), 0);
    if (!r.include_deleted && !read.deleted.empty())
        read.records = records_outside_deleted(read, layout, d.sector_size, left_out);
    note_deleted_sectors(d.of_run->geometry, name, first, read.deleted, left_out,
                         r.include_deleted);
    for (std::size_t k = 0; k < read.unreadable.size(); ++k)
        std::fprintf(stderr, image_text::warn_salvaged, name.c_str(),
                     unreadable_run_text(read.unreadable[k]).c_str(),
                     salvaged_records_text(read.damaged[k]).c_str());
    return read;
}

// The label sectors that could not be read, one line each, on standard error.
void tell_unreadable_labels(const diskette& d) {
    for (const std::string& line : unreadable_label_lines(d))
        std::fprintf(stderr, image_text::extract_label_sectors, shown_host_name(d.path).c_str(),
                     escape_control_bytes(line).c_str());
}

bool open_for_extract(const std::string& image, diskette& d) {
    return open_diskette(command_name, image, d, nullptr, diskette_writes::to_file,
                         label_sectors::go_on);
}

int extract(const extract_request& r) {
    diskette d;
    d.label_code_page = r.pages.labels;
    if (!open_for_extract(r.image, d)) return 1;
    std::vector<data_set_entry> entries = active_data_sets(d);
    // The name as the label holds it: Shift-JIS (a name typed in UTF-8 is converted).
    std::optional<data_set_entry> entry = find_data_set(entries, host_name_in_sjis(r.name).bytes);
    if (!entry) {
        tell_unreadable_labels(d);  // the data set may be on one of them
        close_diskette();
        std::fprintf(stderr, image_text::no_such_data_set, shown_host_name(r.image).c_str(),
                     shown_host_name(r.name).c_str());
        return 1;
    }
    std::optional<data_set_records> read = records_of_entry(d, *entry, r);
    if (!read) {
        close_diskette();
        return 1;
    }
    // The image is still open.
    std::string output = make_output(read->records, r, shown_host_name(r.name));
    close_diskette();
    return write_output(r, output) && read->complete() ? 0 : 1;
}

// The files that --all writes, refused as a whole when one of them exists (unless --force),
// is the image, or has other names (hard links: writing it would change another file).
bool check_targets(const extract_request& r, int directory, const std::vector<std::string>& files) {
    bool fine = true;
    for (const std::string& file : files) {
        struct stat target {};
        if (fstatat(directory, file.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) continue;
        std::string path = r.output_dir + "/" + file;
        if (is_image(r, target)) {
            std::fprintf(stderr, image_text::cannot_write, shown_host_name(path).c_str(),
                         image_text::output_is_image);
            fine = false;
        } else if (r.force && !S_ISREG(target.st_mode)) {
            // A FIFO would stop the command until something reads it; a device or a folder is
            // no file of a data set.
            std::fprintf(stderr, image_text::cannot_write, shown_host_name(path).c_str(),
                         image_text::output_not_regular);
            fine = false;
        } else if (r.force && target.st_nlink > 1) {
            std::fprintf(stderr, image_text::cannot_write, shown_host_name(path).c_str(),
                         image_text::output_has_other_names);
            fine = false;
        } else if (!r.force) {
            std::fprintf(stderr, image_text::file_exists, shown_host_name(path).c_str());
            fine = false;
        }
    }
    return fine;
}

// The file of each data set, its name in UTF-8 under a UTF-8 locale; a note for each file that
// is not named as its data set is (%XX, ~2).
std::vector<std::string> target_names(const std::vector<data_set_entry>& entries,
                                      const extract_request& r) {
    std::vector<std::string> names;
    for (const data_set_entry& e : entries) names.push_back(e.label.name);
    const std::string extension = writes_raw(r) ? ".bin" : ".txt";
    const bool utf8 = console_current_encoding() == console_encoding::utf8;
    std::vector<std::string> files = output_file_names(names, extension, utf8);
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string as_named = utf8 ? sjis_to_utf8(names[k]) : names[k];
        if (files[k] != as_named + extension)
            std::fprintf(stderr, image_text::note_file_name, shown_data_set(names[k]).c_str(),
                         shown_host_name(files[k]).c_str());
    }
    return files;
}

// Every active data set: to standard output one after the other, or each to its own file.
int extract_all(const extract_request& r) {
    diskette d;
    d.label_code_page = r.pages.labels;
    if (!open_for_extract(r.image, d)) return 1;
    // The data sets of a label sector that cannot be read are not extracted.
    tell_unreadable_labels(d);
    int code = d.unreadable_labels.empty() ? 0 : 1;
    std::vector<data_set_entry> entries = active_data_sets(d);
    const bool to_files = !r.to_stdout;
    std::vector<std::string> files;
    int directory = -1;
    if (to_files) {
        files = target_names(entries, r);
        directory = open_output_directory(r.output_dir);
        const int error = errno;
        if (directory < 0 || !check_targets(r, directory, files)) {
            if (directory < 0)
                std::fprintf(stderr, image_text::cannot_write,
                             shown_host_name(r.output_dir).c_str(), std::strerror(error));
            else
                close(directory);
            close_diskette();
            return 1;
        }
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        std::optional<data_set_records> read = records_of_entry(d, entries[k], r);
        if (!read || !read->complete()) code = 1;
        if (!read) continue;
        std::string output = make_output(read->records, r, shown_data_set(entries[k].label.name));
        if (!to_files) {
            if (!write_standard_output(output)) code = 1;
        } else if (!write_output_file(directory, files[k], output, r.force)) {
            const int error = errno;
            std::fprintf(stderr, image_text::cannot_write,
                         shown_host_name(r.output_dir + "/" + files[k]).c_str(),
                         std::strerror(error));
            code = 1;
        }
    }
    if (directory >= 0) close(directory);
    close_diskette();
    return code;
}

// One part of a data set on several volumes: what its label says and its records' bytes.
struct volume_part {
    std::string image;
    int sequence = 1;  // a blank volume sequence number is the first
    char indicator = ' ';
    int record_length = 0, block_length = 0;
    char record_attribute = ' ';
    std::string bytes;     // the records, one after the other
    bool complete = true;  // false: records of sectors that cannot be read, salvaged
};

// The parts of NAME on the images, in the order of their volume sequence numbers; nothing
// (after the message) when one is missing or unreadable, two have the same number, a number is
// missing, the last is not marked last, or their record formats differ.
std::optional<std::vector<volume_part>> read_volume_parts(const extract_request& r) {
    std::vector<volume_part> parts;
    const std::string name = host_name_in_sjis(r.name).bytes;
    for (const std::string& image : r.images) {
        diskette d;
        if (!open_for_extract(image, d)) return std::nullopt;
        std::optional<data_set_entry> entry = find_data_set(active_data_sets(d), name);
        if (!entry) {
            tell_unreadable_labels(d);
            close_diskette();
            std::fprintf(stderr, image_text::no_such_data_set, shown_host_name(image).c_str(),
                         shown_host_name(r.name).c_str());
            return std::nullopt;
        }
        std::optional<data_set_records> read = records_of_entry(d, *entry, r);
        if (!read) {
            close_diskette();
            return std::nullopt;
        }
        volume_part part;
        part.image = image;
        part.sequence = entry->label.volume_sequence_number.value_or(1);
        part.indicator = entry->label.multivolume_indicator;
        data_set_layout layout = layout_of(d, entry->label);
        part.record_length = layout.record_length;
        part.block_length = layout.block_length;
        part.record_attribute = entry->label.record_attribute;
        part.complete = read->complete();
        for (record_view record : read->records) part.bytes.append(record.begin(), record.end());
        close_diskette();
        parts.push_back(std::move(part));
    }
    std::stable_sort(parts.begin(), parts.end(), [](const volume_part& a, const volume_part& b) {
        return a.sequence < b.sequence;
    });
    const std::string shown = shown_host_name(r.name);
    // The numbers first: a part twice or one missing says more than the marks.
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const volume_part& p = parts[k];
        if (k > 0 && parts[k - 1].sequence == p.sequence) {
            std::fprintf(stderr, image_text::volumes_duplicate, shown.c_str(), p.sequence,
                         shown_host_name(parts[k - 1].image).c_str(),
                         shown_host_name(p.image).c_str());
            return std::nullopt;
        }
        const int expected = k == 0 ? 1 : parts[k - 1].sequence + 1;
        if (p.sequence != expected) {
            std::fprintf(stderr, image_text::volumes_gap, shown.c_str(), expected,
                         shown_host_name(p.image).c_str(), p.sequence);
            return std::nullopt;
        }
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const volume_part& p = parts[k];
        if (p.record_length != parts[0].record_length || p.block_length != parts[0].block_length ||
            p.record_attribute != parts[0].record_attribute) {
            std::fprintf(stderr, image_text::volumes_other_format, shown.c_str(),
                         shown_host_name(p.image).c_str(), p.record_length, p.block_length,
                         shown_host_name(parts[0].image).c_str(), parts[0].record_length,
                         parts[0].block_length);
            return std::nullopt;
        }
        const bool last = k + 1 == parts.size();
        if (!last && p.indicator == 'L') {
            std::fprintf(stderr, image_text::volumes_after_last, shown.c_str(),
                         shown_host_name(p.image).c_str(), p.sequence);
            return std::nullopt;
        }
        if (last && p.indicator == 'C') {
            std::fprintf(stderr, image_text::volumes_gap_at_end, shown.c_str(),
                         shown_host_name(p.image).c_str(), p.sequence, p.sequence + 1);
            return std::nullopt;
        }
    }
    return parts;
}

// The records of the parts joined in sequence order, written as one data set.
int extract_volumes(const extract_request& r) {
    std::optional<std::vector<volume_part>> parts = read_volume_parts(r);
    if (!parts) return 1;
    std::string joined;
    for (const volume_part& p : *parts) joined += p.bytes;
    std::vector<record_view> records;
    const auto length = static_cast<std::size_t>(parts->front().record_length);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(joined.data());
    for (std::size_t at = 0; length > 0 && at + length <= joined.size(); at += length)
        records.emplace_back(bytes + at, length);
    std::string output = make_output(records, r, shown_host_name(r.name));
    const bool complete =
        std::all_of(parts->begin(), parts->end(), [](const volume_part& p) { return p.complete; });
    return write_output(r, output) && complete ? 0 : 1;
}

}  // namespace

constinit const std::span<const option_definition> extract_command_options = extract_options;

int run_extract(const command_arguments& args) {
    extract_request request;
    if (!read_request(args, request)) return 2;
    try {
        return request.volumes ? extract_volumes(request)
               : request.all   ? extract_all(request)
                               : extract(request);
    } catch (const program_end& end) {
        return report_program_end(command_name, end);
    }
}
