// SPDX-License-Identifier: MIT
#include "driver/console_events.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "console/messages.h"
#include "dos/dos.h"
#include "dos/dos_names.h"

namespace {

constexpr std::size_t listed_lines = 10;  // line numbers named in the warning, at most

std::string line_list(const std::vector<long>& lines) {
    std::string list;
    for (std::size_t k = 0; k < lines.size() && k < listed_lines; ++k)
        list += (k > 0 ? ", " : "") + std::to_string(lines[k]);
    if (lines.size() > listed_lines) list += ", ...";
    return list;
}

}  // namespace

void console_events::file_begun(const std::string& file_name) {
    console_format(text::file_line_name, sjis_for_console(file_name, 12).c_str());
}

void console_events::file_undated() {
    console_stdout_text(text::date_warning);
}

void console_events::data_set_named(const std::string& data_set_name) {
    console_format(text::file_line_data_set, sjis_for_console(data_set_name).c_str());
}

void console_events::record_counted(long count) {
    console_record_counter(static_cast<int>(count));
}

void console_events::file_stored(long records, std::int32_t /*label_sector*/, int /*label_half*/) {
    console_back_over_counter();
    console_format(text::record_count_done, static_cast<int>(records));
}

// 変換中 on the file's line gives way to the refusal: the original console says only that; the
// locale console names the data set and the host file, which the file's line shows under its
// MS-DOS name.
void console_events::file_refused(const std::string& full_path, const std::string& data_set_name) {
    console_text(text::cursor_back_13);
    if (console_is_original()) {
        console_text(text::duplicate_data_set);
        return;
    }
    std::string host = dos_resolve_file(full_path).value_or(full_path);
    host.erase(0, host.find_last_of('/') + 1);
    std::string data_set = data_set_name;
    data_set.erase(data_set.find_last_not_of(' ') + 1);
    console_format(text::duplicate_data_set_of_file, sjis_for_console(data_set).c_str(),
                   host_name_for_console(host).c_str());
}

// The lines about the file's code, after its console line has ended.
void console_events::source_noted(const std::string& file_name, const source_text_notes& notes) {
    const std::string shown = sjis_for_console(file_name);  // the MS-DOS name, in Shift-JIS
    const char* name = shown.c_str();
    if (notes.looks_utf8) console_format(text::source_looks_utf8, name);
    // The choice is said when it was asked for; by default only UTF-8 is, the code that a file
    // was not read as before.
    if (settings_.source == source_encoding::automatic &&
        (settings_.source_asked || notes.chosen == source_encoding::utf8))
        console_format(notes.chosen == source_encoding::utf8 ? text::source_chosen_utf8
                                                             : text::source_chosen_sjis,
                       name);
    if (notes.unconverted > 0) {
        const auto count = static_cast<int>(notes.unconverted);
        console_format_count(count, text::source_unconverted, name, count);
        console_format_count(static_cast<long>(notes.unconverted_lines.size()),
                             text::source_unconverted_lines,
                             line_list(notes.unconverted_lines).c_str());
    }
}

// The message of the stop takes the place of 変換中, or of the record counter.
void console_events::conversion_stopped(stop_stage stage) {
    if (stage == stop_stage::records)
        console_back_over_counter();
    else
        console_text(text::cursor_back_13);
}
