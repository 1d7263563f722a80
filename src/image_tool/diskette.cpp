// SPDX-License-Identifier: MIT
#include "image_tool/diskette.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "base/ascii_letters.h"
#include "base/kanji_code_table.h"
#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "dos/dos_names.h"
#include "drive/bios.h"
#include "drive/disk_error.h"
#include "drive/disk_status.h"
#include "drive/floppy.h"
#include "host/drives.h"
#include "host/host_file.h"
#include "host/host_io.h"
#include "image/image_formats.h"
#include "image_tool/texts.h"
#include "index/index_image.h"
#include "index/label_area.h"
#include "index/labels.h"
#include "index/volume_check.h"
#include "text/sjis.h"
#include "text/sjis_table.h"

namespace {

constexpr std::size_t largest_image = 16u << 20;  // far above any 1 MB diskette image

// The diskette open now, for the message of a stop: its run (kept until close_diskette, as the
// stop may be caught after the diskette value is gone), its path and letter, and what was
// being done.
std::shared_ptr<run> open_run;
std::string current_step;
std::string file_being_written;       // when not empty, the step is writing that file (put)
std::int32_t sector_being_read = -1;  // when not -1, the step is reading that sector
std::string image_path;
int image_drive = -1;  // the letter bound to the image while it is open
std::optional<bound_drive> binding;
// The volume label as the last check read it (PC code) and the type of the diskette, for the
// message of a label the check refuses.
std::array<std::uint8_t, label_size> checked_label{};
const diskette_type* checked_type = &diskette_2d;

// A label byte as a message shows it: "5" in quotes, "a blank", or its value.
std::string shown_label_byte(std::uint8_t c) {
    if (c == ' ') return image_text::label_byte_blank;
    if (c > ' ' && c < 0x7F) return std::string("\"") + static_cast<char>(c) + "\"";
    return image_text::formatted(image_text::label_byte_value, c);
}

std::string volume_label_reason() {
    const diskette_type& type = *checked_type;
    return image_text::formatted(
        image_text::reason_volume_label_code,
        shown_label_byte(checked_label[vol1_record_length_code.offset]).c_str(),
        std::string(type.name).c_str(),
        type.data_fm ? image_text::record_length_codes_fm : image_text::record_length_codes_2d);
}

std::string extension_reason() {
    if (checked_type->kind == diskette_kind::two_d) return image_text::reason_extension_sector_size;
    return image_text::formatted(
        image_text::reason_extension_on_type,
        shown_label_byte(checked_label[vol1_extension_indicator.offset]).c_str(),
        std::string(checked_type->name).c_str());
}

// The allocation stopped at the first damaged label of the index image, which it left as it
// was: the same label, read again, says what is wrong with it.
std::string damaged_label_reason(const program_end& end) {
    std::optional<damaged_label> damaged;
    if (open_run) {
        std::int16_t extensions = open_run->settings.extension_cylinders;
        damaged = first_damaged_label(
            open_run->geometry,
            label_places(open_run->geometry, open_run->state.index_image, extensions), extensions);
        if (damaged)
            return damaged_label_text(open_run->geometry, *damaged, extensions) +
                   image_text::damaged_label_run_check;
    }
    std::string text = image_text::formatted(image_text::damaged_label_plain, end.label.c_str());
    return text + image_text::damaged_label_run_check;
}

// English for why the core ended the program.
std::string reasons(const program_end& end) {
    switch (end.reason) {
        case end_reason::disk_error:
            return status_reasons(end.status);
        case end_reason::bad_volume_label:
            return volume_label_reason();
        case end_reason::bad_extension_indicator:
            return image_text::reason_extension_indicator;
        case end_reason::too_many_extensions:
            return image_text::reason_too_many_extensions;
        case end_reason::extension_on_other_sector_size:
            return extension_reason();
        case end_reason::not_enough_memory:
            return image_text::reason_memory;
        case end_reason::disk_full:
            return image_text::reason_disk_full;
        case end_reason::label_area_full:
            return image_text::reason_label_area_full;
        case end_reason::damaged_label:
            return damaged_label_reason(end);
        case end_reason::source_unreadable:
            return image_text::reason_source_unreadable;
        case end_reason::source_changed:
            return image_text::reason_source_changed;
        case end_reason::format_declined:   // the tool asks its own question
        case end_reason::not_a_1mb_floppy:  // the tool's letter is bound to the image
        case end_reason::bad_parameters:    // the rest: hostdisk's command line
        case end_reason::bad_destination_drive:
        case end_reason::bad_option:
        case end_reason::bad_record_length:
        case end_reason::too_many_extensions_asked:
        case end_reason::extension_not_possible:
        case end_reason::blocking_factor_too_large:
        case end_reason::no_matching_file:
        case end_reason::bad_drive_configuration:  // hostdisk's drive letters
        case end_reason::unspecified:
            break;
    }
    return image_text::reason_unknown;
}

// Why a drive that is not ready found no diskette, when the file says more than that, in the
// words of its container: it is an image of a known container, too damaged to be read at all,
// or its name names a container known by its name alone (a raw image) that it cannot be.
std::string not_ready_detail(const std::string& path) {
    file_bytes bytes;
    if (!read_image_file(path, bytes)) return image_text::reason_not_ready;
    if (const image_format* f = damaged_image_format(bytes)) return std::string(f->damaged_text);
    const image_format* named = image_format_for_file_name(path);
    if (named != nullptr && named->not_this_text != nullptr && recognise_image(bytes) == nullptr)
        return named->not_this_text(bytes);
    return image_text::reason_not_ready;
}

// The status of the read: 0, or a deleted-data mark (any other ends the program).
std::uint16_t read_one_sector(const diskette& d, std::int32_t cchss, std::uint8_t* destination) {
    disk_address position = address_at(d.of_run->geometry, cchss);
    sector_being_read = cchss;  // the step's text is made only for a failure
    return read_sector(d.of_run->drives, d.of_run->geometry, d.drive, position, destination);
}

// The label area loaded as prepare_index_image loads it, on past a label sector that cannot
// be read: its slot is left without a label.
void load_label_area_past_errors(diskette& d) {
    try {
        d.of_run->state.index_image.assign(index_image_size(d.extension_cylinders), 0);
    } catch (const std::bad_alloc&) {
        end_program({1, end_reason::not_enough_memory});
    }
    console_call(1);
    for_each_label_sector(
        d.of_run->geometry, d.extension_cylinders, [&d](const disk_address& sector) {
            std::uint16_t status =
                read_sector_status(d.of_run->drives, d.of_run->geometry, d.drive, sector,
                                   d.of_run->state.index_image.data() + image_slot_offset(sector));
            if (!disk_status_accepted(status))
                d.unreadable_labels.push_back({sector.cchss, status});
        });
    labels_to_pc(d.of_run->state.index_image.data(),
                 static_cast<std::int32_t>(d.of_run->state.index_image.size()), d.label_code_page);
    for (const unreadable_label_sector& u : d.unreadable_labels)
        std::fill_n(d.of_run->state.index_image.begin() +
                        image_slot_offset(address_at(d.of_run->geometry, u.cchss)),
                    image_slot_size, std::uint8_t{0});
}

}  // namespace

bool open_diskette(const char* command, const std::string& path, diskette& d, std::string* failure,
                   diskette_writes writes, label_sectors unreadable) {
    struct stat st {};
    const char* why = nullptr;
    if (stat(path.c_str(), &st) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = image_text::not_a_file;
    if (why != nullptr) {
        std::fprintf(stderr, image_text::cannot_open, command, console_file_name(path).c_str(),
                     why);
        if (failure != nullptr) *failure = std::string(image_text::reason_cannot_open) + why;
        return false;
    }
    int letter = free_drive();  // the tool binds no other letter
    d.of_run = std::make_shared<run>();
    open_run = d.of_run;
    binding.emplace(d.of_run->drives, letter, path);
    floppy_keep_in_memory(d.of_run->drives, letter, writes == diskette_writes::in_memory);
    image_path = path;
    image_drive = letter;

    d.of_run->settings.label_code_page = d.label_code_page;  // the labels' code page
    d.path = path;
    d.drive = static_cast<std::int16_t>(letter);
    settings_record& settings = d.of_run->settings;
    settings.drive = d.drive;
    sector_being_read = -1;
    file_being_written.clear();
    check_diskette_volume_label(d);
    sector_being_read = -1;
    current_step = image_text::step_label_area;
    d.unreadable_labels.clear();
    if (unreadable == label_sectors::go_on)
        load_label_area_past_errors(d);
    else
        prepare_index_image(*d.of_run);
    d.places = label_places(d.of_run->geometry, d.of_run->state.index_image, d.extension_cylinders);
    current_step.clear();
    sector_being_read = -1;
    return true;
}

void check_diskette_volume_label(diskette& d) {
    current_step = image_text::step_volume_label;
    sector_being_read = -1;
    d.type = &recorded_diskette_type(d.of_run->drives, d.drive);
    checked_type = d.type;
    read_sector(d.of_run->drives, d.of_run->geometry, d.drive,
                address_at(d.of_run->geometry, vol1_sector), d.volume_label.data());
    labels_to_pc(d.volume_label.data(), label_size, d.label_code_page);
    checked_label = d.volume_label;
    d.of_run->geometry = check_volume_label_of_type(*d.type, d.volume_label.data(), d.sector_size,
                                                    d.extension_cylinders);
    d.of_run->settings.data_sector_size = d.sector_size;
    d.of_run->settings.extension_cylinders = d.extension_cylinders;
}

std::vector<std::uint8_t> read_data_sectors(const diskette& d, std::int32_t first,
                                            std::int32_t count, std::vector<bool>* deleted_marks) {
    const auto size = static_cast<std::size_t>(d.sector_size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * size);
    if (deleted_marks != nullptr) deleted_marks->assign(static_cast<std::size_t>(count), false);
    disk_address position = address_at(d.of_run->geometry, first);
    for (std::int32_t k = 0; k < count; ++k) {
        std::uint16_t status =
            read_one_sector(d, position.cchss, bytes.data() + static_cast<std::size_t>(k) * size);
        if (deleted_marks != nullptr && (status & disk_status::deleted_mark) != 0)
            (*deleted_marks)[static_cast<std::size_t>(k)] = true;
        disk_address_next(d.of_run->geometry, position);
    }
    current_step.clear();
    sector_being_read = -1;
    return bytes;
}

void set_diskette_step(const std::string& step) {
    current_step = step;
    file_being_written.clear();
    sector_being_read = -1;
}

void set_diskette_step_writing(const std::string& file) {
    set_diskette_step("");
    file_being_written = file;
}

void close_diskette() {
    if (open_run) bios_release_drives(open_run->drives);
    binding.reset();  // in the run's drives, before they go
    open_run.reset();
    image_drive = -1;
}

std::string console_file_name(const std::string& host_name) {
    return escape_control_bytes(host_name_for_console(host_name));
}

std::string console_data_set_name(const std::string& sjis_name) {
    return escape_control_bytes(sjis_for_console(sjis_name));
}

std::vector<data_set_entry> active_data_sets(const diskette& d) {
    std::vector<data_set_entry> entries;
    for (const label_place& place : d.places)
        if (is_active_label(place.label))
            entries.push_back({place, read_data_set_label(place.label)});
    return entries;
}

std::vector<data_set_entry> deleted_data_sets(const diskette& d) {
    std::vector<data_set_entry> entries;
    for (const label_place& place : d.places)
        if (label_kind_of(place.label) == label_kind::free &&
            check_extent(d.of_run->geometry, place.label, d.extension_cylinders).fault ==
                extent_fault::none)
            entries.push_back({place, read_data_set_label(place.label)});
    return entries;
}

std::optional<data_set_entry> holder_of_extent(const diskette& d, const data_set_label& label) {
    if (!label.beginning_of_extent || !label.end_of_extent) return std::nullopt;
    const std::int32_t first = *label.beginning_of_extent, last = *label.end_of_extent;
    if (last < first) return std::nullopt;  // empty
    for (const data_set_entry& e : active_data_sets(d)) {
        if (damaged_label_at(d.of_run->geometry, e.place, d.extension_cylinders)) continue;
        const std::int32_t a = *e.label.beginning_of_extent, b = *e.label.end_of_extent;
        if (b >= a && a <= last && first <= b) return e;
    }
    return std::nullopt;
}

std::vector<data_set_entry> data_sets_named(const std::vector<data_set_entry>& entries,
                                            const std::string& sjis_name) {
    // The whole identifier first; then, for a name of up to eight characters, the eight
    // positions that hostdisk writes and compares: a label that an earlier program reused keeps
    // what stood behind them.
    auto first_eight = [](const std::string& name) {
        std::string eight = name.substr(0, data_set_name_field.width);
        return eight.substr(0, eight.find_last_not_of(' ') + 1);
    };
    for (bool whole : {true, false}) {
        if (!whole && sjis_name.size() > data_set_name_field.width) break;
        for (bool exact : {true, false}) {
            std::vector<data_set_entry> found;
            const std::string wanted = exact ? sjis_name : ascii_upper_case(sjis_name);
            for (const data_set_entry& e : entries)
                if ((whole ? e.label.name : first_eight(e.label.name)) == wanted)
                    found.push_back(e);
            if (!found.empty()) return found;
        }
    }
    return {};
}

void write_label_sector(const diskette& d, const label_place& place) {
    std::array<std::uint8_t, image_slot_size> sector{};
    std::memcpy(sector.data(), d.of_run->state.index_image.data() + image_slot_offset(place.sector),
                sector.size());
    // What was written before is durable before the label is; the label is when this returns.
    set_diskette_step(image_text::formatted(image_text::step_label_sector,
                                            five_digits(place.sector.cchss).c_str()));
    flush_sectors(d.of_run->drives, d.drive);
    labels_to_ebcdic(sector.data(), static_cast<std::int32_t>(sector.size()), d.label_code_page);
    write_sectors(d.of_run->drives, d.of_run->geometry, d.drive, place.sector, sector.data(), 1);
    flush_sectors(d.of_run->drives, d.drive);
    set_diskette_step("");
}

data_set_layout layout_of(const diskette& d, const data_set_label& label) {
    std::optional<std::int32_t> sectors;
    if (label.beginning_of_extent && label.end_of_data &&
        is_data_position(d.of_run->geometry, *label.beginning_of_extent, d.extension_cylinders + 1))
        sectors =
            sector_distance(d.of_run->geometry, *label.beginning_of_extent, *label.end_of_data);
    return derive_layout(label, d.sector_size, sectors);
}

std::string status_reasons(std::uint16_t status) {
    // Compared as a whole value before the single bits are looked at, which would give other
    // reasons for it.
    if (status == disk_status::no_such_drive) return image_text::reason_drive_number;
    struct reason {
        std::uint8_t bit;
        const char* english;
    };
    static constexpr reason by_bit[] = {
        {disk_status::not_ready, image_text::reason_not_ready},
        {disk_status::write_protected, image_text::reason_write_protected},
        {disk_status::deleted_mark, image_text::reason_deleted},
        {disk_status::record_not_found, image_text::reason_not_found},
        {disk_status::crc_error, image_text::reason_crc},
        {disk_status::data_lost, image_text::reason_data_lost},
        {disk_status::time_over, image_text::reason_time_over},
        {disk_status::dma_error, image_text::reason_dma},
    };
    std::string all;
    // Several bits can be set: not_ready with crc_error gives both texts in the table's order,
    // joined by "; ".
    for (const reason& r : by_bit) {
        if (!(status & r.bit)) continue;
        if (!all.empty()) all += "; ";
        all += r.english;
    }
    return all.empty() ? image_text::reason_unknown : all;
}

bool read_image_file(const std::string& path, file_bytes& bytes) {
    // O_NONBLOCK keeps the opening of a FIFO from waiting for a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    host_file file(host_io_open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return file.is_open() && host_read_all(file, bytes, largest_image);
}

std::string program_end_reason(const program_end& end) {
    std::string why = reasons(end);
    if (why == image_text::reason_not_ready) why = not_ready_detail(image_path);
    std::size_t protected_at = why.find(image_text::reason_write_protected);
    if (end.reason == end_reason::disk_error && protected_at != std::string::npos && open_run &&
        floppy_refused_for_links(open_run->drives, image_drive))
        why.insert(protected_at + std::strlen(image_text::reason_write_protected),
                   image_text::reason_hard_links);
    return why;
}

int report_program_end(const char* command, const program_end& end) {
    std::string why = program_end_reason(end);
    std::string step =
        sector_being_read >= 0
            ? image_text::formatted(image_text::step_sector, five_digits(sector_being_read).c_str())
        : !file_being_written.empty()
            ? image_text::formatted(image_text::step_writing,
                                    console_file_name(file_being_written).c_str())
            : current_step;
    std::string path = image_path;
    close_diskette();
    if (step.empty()) step = image_text::step_diskette;
    std::fprintf(stderr, image_text::diskette_failed, command, console_file_name(path).c_str(),
                 escape_control_bytes(step).c_str(), why.c_str());
    return end.code == 0 ? 1 : end.code;
}

// The padding counts the bytes of pc_text, not those of out: three half-width katakana at width 8
// are nine bytes in UTF-8 but three columns, and get five blanks.
std::string label_text_for_people(const std::string& pc_text, bool utf8, std::size_t width) {
    std::string out;
    for (std::size_t at = 0; at < pc_text.size();) {
        std::size_t length = sjis_char_length(pc_text, at);
        std::string_view character(pc_text.data() + at, length);
        at += length;
        auto c = static_cast<unsigned char>(character[0]);
        // A pair must have a Unicode value even when the output is Shift-JIS, so both encodings
        // show '?' in the same places. The bytes 0x81 and 0x40 are looked up as 0x8140.
        bool text = length == 2
                        ? sjis_to_unicode(static_cast<std::uint16_t>(
                                              c << 8 | static_cast<unsigned char>(character[1])))
                              .has_value()
                        : is_single_byte(c);
        if (!text)
            out.append(length, '?');
        else
            out += utf8 ? sjis_to_utf8(character) : std::string(character);
    }
    // Shift-JIS shows each byte in one column, so the text takes pc_text.size() columns.
    if (pc_text.size() < width) out.append(width - pc_text.size(), ' ');
    return out;
}

std::string format_shown_name(const image_format& format) {
    return ascii_upper_case(format.name);
}
