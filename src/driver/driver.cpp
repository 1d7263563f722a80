#include "driver/driver.h"

#include <new>
#include <string_view>

#include "base/settings.h"
#include "convert/convert_file.h"
#include "disk/sector_io.h"
#include "driver/command_line.h"
#include "driver/help.h"
#include "index/index_image.h"
#include "index/volume_check.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/disk_status.h"
#include "platform/dos.h"
#include "platform/drive_type.h"
#include "platform/drives.h"
#include "platform/end_message.h"
#include "platform/messages.h"
#include "platform/program_end.h"

namespace {

constexpr int read_only_attribute = 0x01;  // ordinary and read-only files

// --help and --version (-h and -V) come before the command line proper, in the first argument
// alone; a source file whose name is one of them is given with its folder (./-h).
void answer_long_options(int argument_count, char** arguments) {
    if (argument_count < 2) return;
    std::string_view first = arguments[1];
    bool help = first == "--help" || first == "-h";
    bool version = first == "--version" || first == "-V";
    if (help) show_help();
    if (version) show_version();
    if (help || version) end_program(0);
}

void run(int argument_count, char** arguments) {
    answer_long_options(argument_count, arguments);
    if (read_run_settings(argument_count, arguments) != 0) {
        show_usage();
        end_program(1);
    }
    convert_matching_files(arguments[1]);
}

}  // namespace

std::int16_t read_run_settings(int argument_count, char** arguments) {
    if (parse_command_line(argument_count, arguments) != 0) return 1;
    // A drive configuration file that could not be read stops the run before anything is
    // opened: its letters may be the ones the run was meant to use.
    if (drives_of_run().configuration.fault != configuration_fault::none)
        end_program({1, end_reason::bad_drive_configuration});
    // The destination before the options: its volume label gives /R and /F their limits. The
    // diskette is only read.
    check_drive_type(settings.drive);
    check_volume_label(settings.drive, settings.data_sector_size, settings.extension_cylinders);
    read_options(argument_count, arguments);
    warn_about_unnamed_codes();
    return 0;
}

std::string directory_prefix_of(const std::string& source_path) {
    std::size_t drive_length = source_path.size() >= 2 && source_path[1] == ':' ? 2 : 0;
    std::size_t last_separator = source_path.find_last_of("\\/");
    if (last_separator == std::string::npos || last_separator < drive_length)
        return source_path.substr(0, drive_length);
    return source_path.substr(0, last_separator + 1);
}

void convert_matching_files(const std::string& source_path) {
    std::string prefix = directory_prefix_of(source_path);
    dos_find_state search;
    if (dos_find_first(source_path, read_only_attribute, search) != 0)
        end_program({1, end_reason::no_matching_file});
    console_text(text::banner);
    console_format(text::kanji_code_line, kanji_code_names[settings.kanji_code]);
    prepare_index_image(settings.drive, settings.extension_cylinders);
    do {
        // A file refused as a duplicate is said on its console line; the run goes on.
        convert_file(prefix, search.name, settings.drive, settings.extension_cylinders);
    } while (dos_find_next(search) == 0);
    run_state.index_image = {};
    run_state.output_record_buffer = {};
    run_state.input_record_buffer = {};
    flush_sectors(settings.drive);  // a failed last flush is a disk error, not a completed run
    console_call(0);
}

namespace {

// Memory that ran out anywhere in the run: the stop of the memory the run needs, as when its
// work buffer cannot be had. The run's own buffers go first, so that the message has room.
int stop_for_memory() {
    run_state = {};
    console_call(0);
    try {
        console_end_message({1, end_reason::not_enough_memory});
    } catch (const std::bad_alloc&) {
        console_text_without_memory(text::not_enough_memory);
    }
    return 1;
}

}  // namespace

int run_hostdisk(int argument_count, char** arguments) {
    reset_settings();
    int code = 0;
    try {
        try {
            run(argument_count, arguments);
        } catch (const program_end& end) {
            console_end_message(end);
            code = end.code;
        } catch (const std::bad_alloc&) {
            code = stop_for_memory();
        }
        // The last flush of the run failed: what was written may not survive a power loss. The
        // run is over, so this is said (as the disk error it is) and nothing more.
        if (!bios_release_drives())
            console_end_message(
                {1, end_reason::disk_error, disk_status::transfer | disk_status::data_lost});
    } catch (const std::bad_alloc&) {  // in the message or the release
        bios_release_drives();
        code = stop_for_memory();
    }
    // What the run wrote for standard output ("setftime err", a help screen) is part of its
    // result: a run that could not write it did not complete.
    if (console_stdout_error() != 0) {
        console_text(text::stdout_failed);
        code = 1;
    }
    dos_restore_terminal();
    return code;
}
