// SPDX-License-Identifier: MIT
#include "driver/end_message.h"

#include "console/console.h"
#include "console/messages.h"
#include "drive/disk_status.h"
#include "host/drives.h"
#include "text/sjis.h"

namespace {

struct reason_text {
    end_reason reason;
    const char* text;
};

// The stops whose text is one message of their own.
constexpr reason_text reason_texts[] = {
    {end_reason::bad_parameters, text::bad_parameters},
    {end_reason::bad_destination_drive, text::bad_destination_drive},
    {end_reason::bad_option, text::bad_option},
    {end_reason::bad_record_length, text::bad_record_length},
    {end_reason::too_many_extensions_asked, text::too_many_extensions},
    {end_reason::extension_not_possible, text::extension_not_possible},
    {end_reason::blocking_factor_too_large, text::blocking_factor_too_large},
    {end_reason::no_matching_file, text::no_matching_file},
    {end_reason::not_a_1mb_floppy, text::not_a_1mb_floppy},
    {end_reason::bad_volume_label, text::bad_volume_label},
    {end_reason::bad_extension_indicator, text::bad_extension_indicator},
    {end_reason::too_many_extensions, text::too_many_extensions},
    {end_reason::extension_on_other_sector_size, text::extension_on_other_sector_size},
    {end_reason::format_declined, text::format_aborted},
    {end_reason::not_enough_memory, text::not_enough_memory},
    {end_reason::disk_full, text::disk_full},
    {end_reason::label_area_full, text::index_full},
};

// Highlighted: the drive-number message for status 2, else one message per detail bit of the
// low byte, from 01h up; the high byte is not looked at.
void disk_error_message(std::uint16_t status) {
    console_text(text::disk_error_begin);
    if (status == disk_status::no_such_drive) {
        console_text(text::disk_error_drive_number);
    } else {
        for (const disk_status::detail& d : disk_status::details)
            if (status & d.bit) console_text(d.message);
    }
    console_text(text::disk_error_end);
}

// What made the drive configuration file unfit (the drive table keeps it), naming the file
// and the line.
void configuration_message(const configuration_problem& problem) {
    const std::string file = console_shown_name(problem.file);
    const std::string detail = console_shown_name(problem.detail);
    switch (problem.fault) {
        case configuration_fault::none:  // a table filled anew since: the file is all it knows
        case configuration_fault::unreadable:
            return console_format(text::drives_file_unreadable, file.c_str(), detail.c_str());
        case configuration_fault::not_owned:
            return console_format(text::drives_file_not_owned, file.c_str());
        case configuration_fault::writable_by_others:
            return console_format(text::drives_file_writable, file.c_str());
        case configuration_fault::bad_line:
            return console_format(text::drives_bad_line, file.c_str(), problem.line,
                                  detail.c_str());
        case configuration_fault::letter_twice:
            return console_format(text::drives_letter_twice, file.c_str(), problem.line,
                                  detail.c_str(), problem.first_line);
        case configuration_fault::cannot_expand:
            return console_format(text::drives_cannot_expand, file.c_str(), problem.line,
                                  detail.c_str());
    }
}

}  // namespace

void console_end_message(const program_end& end) {
    if (end.reason == end_reason::disk_error) return disk_error_message(end.status);
    if (end.reason == end_reason::bad_drive_configuration)
        return configuration_message(drives_of_run().configuration);
    // A file that changed while it was read could not be read as a whole.
    if (end.reason == end_reason::source_unreadable || end.reason == end_reason::source_changed)
        return console_format(text::file_read_error, end.file.c_str());
    // The locale console keeps the line of the file that did not fit and says it below.
    if (end.reason == end_reason::disk_full && !console_is_original())
        return console_text(text::disk_full_on_new_line);
    // The original console knows no damaged label: it says the diskette is full.
    if (end.reason == end_reason::damaged_label) {
        if (console_is_original()) return console_text(text::disk_full);
        console_text(text::disk_full_on_new_line);
        console_format(text::damaged_label, sjis_for_console(end.label).c_str());
        return;
    }
    for (const reason_text& r : reason_texts)
        if (r.reason == end.reason) console_text(r.text);
}
