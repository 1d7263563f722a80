// SPDX-License-Identifier: MIT
#include "driver/driver.h"

#include <new>
#include <string_view>

#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "console/messages.h"
#include "convert/convert_file.h"
#include "disk/run.h"
#include "disk/sector_io.h"
#include "dos/dos.h"
#include "dos/dos_names.h"
#include "drive/bios.h"
#include "drive/disk_status.h"
#include "drive/drive_type.h"
#include "driver/command_line.h"
#include "driver/console_events.h"
#include "driver/end_message.h"
#include "driver/help.h"
#include "host/drives.h"
#include "index/index_image.h"
#include "index/volume_check.h"

namespace {

constexpr int read_only_attribute = 0x01;  // ordinary and read-only files

// The files that a stop of the conversion leaves without their data sets: the one being
// converted and every one the search has not reached.
int files_left_unconverted(matched_files& matched) {
    if (!matched.converting) return 0;
    matched.converting = false;
    int count = 1;
    while (dos_find_next(matched.search) == 0) ++count;
    return count;
}

// Whether a stop of this reason leaves the rest of the matched files unconverted for want of
// room (said with their count on the locale console).
bool is_stop_for_room(end_reason reason) {
    return reason == end_reason::disk_full || reason == end_reason::label_area_full ||
           reason == end_reason::damaged_label;
}

// A stop of the command line whose arguments before the destination are several files that
// exist: a wildcard source that the shell expanded, as `hostdisk src/*.txt b:` gives it. The
// destination is the first argument after the first that is a drive letter and a colon and
// names no file.
bool looks_like_expanded_wildcard(int argument_count, char** arguments) {
    auto is_drive = [](std::string_view a) {
        return a.size() >= 2 && a[1] == ':' &&
               ((a[0] >= 'A' && a[0] <= 'P') || (a[0] >= 'a' && a[0] <= 'p'));
    };
    int destination = 2;
    while (destination < argument_count &&
           !(is_drive(arguments[destination]) && !dos_path_exists(arguments[destination])))
        ++destination;
    if (destination >= argument_count || destination < 3) return false;
    for (int i = 1; i < destination; ++i)
        if (!dos_path_exists(arguments[i])) return false;
    return true;
}

bool is_command_line_stop(end_reason reason) {
    return reason == end_reason::bad_parameters || reason == end_reason::bad_destination_drive ||
           reason == end_reason::bad_option;
}

// What the locale console adds to the message of a stop: the files left unconverted, or the
// quoting that the source needed.
void explain_stop(const program_end& end, int unconverted, int argument_count, char** arguments) {
    if (console_is_original()) return;
    if (is_stop_for_room(end.reason) && unconverted > 0)
        console_format_count(unconverted, text::files_not_converted, unconverted);
    if (is_command_line_stop(end.reason) && looks_like_expanded_wildcard(argument_count, arguments))
        console_text(text::quote_the_source);
}

// A file found under another name than its own alias, because that alias is another file's:
// said on the locale console (the original console has no such line).
void say_moved_aliases(const dos_find_state& search) {
    if (console_is_original()) return;
    for (const dos_moved_alias& m : search.moved_aliases)
        console_format(text::alias_taken, host_name_for_console(m.host_name).c_str(),
                       sjis_for_console(m.alias).c_str(), host_name_for_console(m.holder).c_str(),
                       sjis_for_console(m.name).c_str());
}

// The drive refused to write the image for its hard links (an IMD that would have to be
// written anew): said in a line of its own before the message of the stop.
void say_refusal_for_links(run& of_run) {
    if (floppy_refused_for_links(of_run.drives, of_run.settings.drive))
        console_text(text::image_has_links);
}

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

void run_command(run& of_run, matched_files& matched, int argument_count, char** arguments) {
    answer_long_options(argument_count, arguments);
    if (read_run_settings(of_run, argument_count, arguments) != 0) {
        show_usage();
        end_program(1);
    }
    convert_matching_files(of_run, matched, arguments[1]);
}

}  // namespace

std::int16_t read_run_settings(run& of_run, int argument_count, char** arguments) {
    const settings_record& settings = of_run.settings;
    command_line_notes notes;
    if (parse_command_line(of_run, notes, argument_count, arguments) != 0) return 1;
    // A drive configuration file that could not be read stops the run before anything is
    // opened: its letters may be the ones the run was meant to use.
    if (drives_of_run().configuration.fault != configuration_fault::none)
        end_program({1, end_reason::bad_drive_configuration});
    // The destination before the options: its volume label gives /R and /F their limits. The
    // diskette is only read.
    check_drive_type(settings.drive);
    of_run.geometry =
        check_volume_label(of_run.drives, settings.drive, of_run.settings.data_sector_size,
                           of_run.settings.extension_cylinders);
    read_options(of_run, notes, argument_count, arguments);
    warn_about_unnamed_codes(settings, notes);
    return 0;
}

std::string directory_prefix_of(const std::string& source_path) {
    std::size_t drive_length = source_path.size() >= 2 && source_path[1] == ':' ? 2 : 0;
    std::size_t last_separator = source_path.find_last_of("\\/");
    if (last_separator == std::string::npos || last_separator < drive_length)
        return source_path.substr(0, drive_length);
    return source_path.substr(0, last_separator + 1);
}

void convert_matching_files(run& of_run, matched_files& matched, const std::string& source_path) {
    const settings_record& settings = of_run.settings;
    std::string prefix = directory_prefix_of(source_path);
    matched = {};
    dos_find_state& search = matched.search;
    int found = dos_find_first(source_path, read_only_attribute, search);
    say_moved_aliases(search);
    if (found != 0) end_program({1, end_reason::no_matching_file});
    console_text(text::banner);
    console_format(text::kanji_code_line, kanji_code_name(settings.kanji_code));
    prepare_index_image(of_run);
    do {
        // A file refused as a duplicate is said on its console line; the run goes on.
        matched.converting = true;
        convert_file(of_run, prefix, search.name);
        matched.converting = false;
    } while (dos_find_next(search) == 0);
    matched = {};
    of_run.state = {};
    flush_sectors(of_run.drives,
                  settings.drive);  // a failed last flush is a disk error, not a completed run
    console_call(0);
}

namespace {

// Memory that ran out anywhere in the run: the stop of the memory the run needs, as when its
// work buffer cannot be had. The run's own buffers go first, so that the message has room.
int stop_for_memory(run& of_run) {
    of_run.state = {};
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
    run of_run;
    console_events events(of_run.settings);
    of_run.events = &events;
    matched_files matched;
    int code = 0;
    try {
        try {
            run_command(of_run, matched, argument_count, arguments);
        } catch (const program_end& end) {
            int unconverted = is_stop_for_room(end.reason) ? files_left_unconverted(matched) : 0;
            say_refusal_for_links(of_run);
            console_end_message(end);
            explain_stop(end, unconverted, argument_count, arguments);
            code = end.code;
        } catch (const std::bad_alloc&) {
            code = stop_for_memory(of_run);
        }
        // The last flush of the run failed: what was written may not survive a power loss. The
        // run is over, so this is said (as the disk error it is) and nothing more.
        if (!bios_release_drives(of_run.drives))
            console_end_message(
                {1, end_reason::disk_error, disk_status::transfer | disk_status::data_lost});
    } catch (const std::bad_alloc&) {  // in the message or the release
        bios_release_drives(of_run.drives);
        code = stop_for_memory(of_run);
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
