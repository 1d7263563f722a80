// SPDX-License-Identifier: MIT
#include "convert/convert_file.h"

#include <new>

#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "console/messages.h"
#include "convert/allocation.h"
#include "convert/conversion_state.h"
#include "convert/label_completion.h"
#include "convert/record_writer.h"
#include "convert/source_reading.h"
#include "dos/dos.h"
#include "drive/bios.h"
#include "text/sjis.h"

namespace {

// Opens the source file (binary under BINARY, else text), the work buffer and the console
// line of the file.
void open_conversion(conversion_state& state, const std::string& file_name,
                     const std::string& data_set_name, std::unique_ptr<dos_file> opened) {
    state.block_buffer.reset(new (std::nothrow) std::uint8_t[block_buffer_size]);
    if (!state.block_buffer) {
        console_call(0);
        end_program({1, end_reason::not_enough_memory});
    }
    console_format(text::file_line_name, sjis_for_console(file_name, 12).c_str());
    // The date comes from the file as it is opened for reading, in one open. A file that
    // cannot be opened is asked for its date on its own, for the warning that says so.
    auto mode = kanji_code_info_of(settings.kanji_code).has_kanji ? dos_open_mode::text
                                                                  : dos_open_mode::binary;
    state.source = opened ? std::move(opened) : dos_open(state.full_path, mode);
    if (state.source)
        state.creation_date = creation_date_from(dos_file_date(*state.source), dos_system_date());
    else
        state.creation_date = file_creation_date(state.full_path);
    if (!state.source) report_read_error(state);
    state.data_set_name = data_set_name.empty() ? data_set_name_of(file_name)
                                                : (data_set_name + "        ").substr(0, 8);
    console_format(text::file_line_data_set, sjis_for_console(state.data_set_name).c_str());
}

}  // namespace

file_outcome convert_file(const std::string& directory_prefix, const std::string& file_name,
                          std::int16_t drive, std::int16_t extension_cylinders,
                          const std::string& data_set_name, source_text_notes* notes,
                          std::unique_ptr<dos_file> opened) {
    conversion_state state;
    state.drive = drive;
    state.full_path = directory_prefix + file_name;
    state.shown_path = console_shown_name(directory_prefix) + sjis_for_console(file_name);
    open_conversion(state, file_name, data_set_name, std::move(opened));
    if (allocate_data_set(state, extension_cylinders) == allocation_result::duplicate)
        return file_outcome::duplicate_refused;
    write_records(state);
    complete_label(state);
    store_label(state);
    report_source_text(state, file_name);
    if (notes != nullptr) *notes = state.text_notes;
    return file_outcome::stored;
}

std::int32_t file_creation_date(const std::string& path) {
    dos_date today = dos_system_date();
    std::optional<std::uint16_t> packed = dos_file_date(path);
    if (!packed) {
        console_stdout_text(text::date_warning);
        return creation_date_from(std::nullopt, today);
    }
    return creation_date_from(packed, today);
}
