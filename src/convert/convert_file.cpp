// SPDX-License-Identifier: MIT
#include "convert/convert_file.h"

#include <new>

#include "base/program_end.h"
#include "console/console.h"
#include "convert/allocation.h"
#include "convert/conversion_state.h"
#include "convert/label_completion.h"
#include "convert/record_writer.h"
#include "convert/source_reading.h"
#include "dos/dos.h"
#include "drive/bios.h"
#include "index/labels.h"
#include "text/sjis.h"

namespace {

// Opens the source file (binary under BINARY, else text) and the work buffer; the file begun
// and its data set named go to the run's events.
void open_conversion(conversion_state& state, const std::string& file_name,
                     const std::string& data_set_name, std::unique_ptr<dos_file> opened) {
    state.block_buffer.reset(new (std::nothrow) std::uint8_t[block_buffer_size]);
    if (!state.block_buffer) {
        console_call(0);
        end_program({1, end_reason::not_enough_memory});
    }
    events_of(state).file_begun(file_name);
    // The date comes from the file as it is opened for reading, in one open. A file that
    // cannot be opened is asked for its date on its own, for the warning that says so.
    auto mode = kanji_code_info_of(settings_of(state).kanji_code).has_kanji ? dos_open_mode::text
                                                                            : dos_open_mode::binary;
    state.source = opened ? std::move(opened) : dos_open(state.full_path, mode);
    if (state.source)
        state.creation_date = creation_date_from(dos_file_date(*state.source), dos_system_date());
    else
        state.creation_date = file_creation_date(events_of(state), state.full_path);
    if (!state.source) report_read_error(state);
    state.data_set_name =
        data_set_name.empty() ? data_set_name_of(file_name) : data_set_name_in_field(data_set_name);
    events_of(state).data_set_named(state.data_set_name);
}

}  // namespace

file_outcome convert_file(run& of_run, const std::string& directory_prefix,
                          const std::string& file_name, const std::string& data_set_name,
                          std::unique_ptr<dos_file> opened) {
    conversion_state state;
    state.of_run = &of_run;
    state.drive = of_run.settings.drive;
    state.full_path = directory_prefix + file_name;
    state.shown_path = console_shown_name(directory_prefix) + sjis_for_console(file_name);
    open_conversion(state, file_name, data_set_name, std::move(opened));
    if (allocate_data_set(state, of_run.settings.extension_cylinders) ==
        allocation_result::duplicate)
        return file_outcome::duplicate_refused;
    write_records(state);
    complete_label(state);
    store_label(state);
    events_of(state).source_noted(file_name, state.text_notes);
    return file_outcome::stored;
}

std::int32_t file_creation_date(run_events& events, const std::string& path) {
    dos_date today = dos_system_date();
    std::optional<std::uint16_t> packed = dos_file_date(path);
    if (!packed) {
        events.file_undated();
        return creation_date_from(std::nullopt, today);
    }
    return creation_date_from(packed, today);
}
