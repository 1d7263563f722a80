// SPDX-License-Identifier: MIT
// The command line with any arguments and any KC: read_run_settings from the start, as the run
// does it (parse_command_line, the drive type, the volume label of drives B, C and D, which
// hold formatted diskettes in a temporary directory, then the options), and the option stage
// by itself under each volume label's sector size and extension cylinders. Now and then the
// volume label check alone on any label. Every stop with exit code 1 says why.
//
// Input: one byte of choices (FFh: a volume label follows), the KC choice, then the
// arguments separated by NUL bytes.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "base/settings.h"
#include "disk/disk_address.h"
#include "disk/run.h"
#include "drive/floppy.h"
#include "driver/command_line.h"
#include "driver/driver.h"
#include "host/drives.h"
#include "index/labels.h"
#include "index/logical_format.h"
#include "index/volume_check.h"
#include "support.h"

namespace {

// The run of the latest input: its settings and buffers.
run fuzz_run;
settings_record& settings = fuzz_run.settings;
run_state_record& run_state = fuzz_run.state;

constexpr int most_arguments = 9;

// Drives B, C and D hold freshly formatted diskettes of 256 (one extension cylinder), 512 and
// 1024-byte data sectors. They stay loaded from one execution to the next (nothing here
// writes to them).
void bind_drives_once() {
    static const bool bound = [] {
        struct diskette {
            int drive;
            std::int16_t sector_size;
            std::int16_t extension_cylinders;
        };
        for (diskette d : {diskette{1, 256, 1}, diskette{2, 512, 0}, diskette{3, 1024, 0}}) {
            std::string path = fuzz::temp_dir() + "/" + static_cast<char>('a' + d.drive) + ".d88";
            fuzz::check(physical_format(path, "d88", d.sector_size, 0xE5, true) == 0,
                        "a diskette image is made");
            drives_of_run().paths[static_cast<std::size_t>(d.drive)] = path;
            std::vector<std::uint8_t> image((d.extension_cylinders + 1) * 52 * 256);
            format_index_cylinder(fuzz::drives(), geometry_of_sector_size(d.sector_size),
                                  static_cast<std::int16_t>(d.drive), d.sector_size,
                                  d.extension_cylinders, image.data());
        }
        return true;
    }();
    (void)bound;
}

// The volume label check by itself on any label (already in the PC code).
void check_any_volume_label(fuzz::input& in) {
    std::uint8_t label[label_size] = {};
    auto bytes = in.take(label_size);
    std::copy(bytes.begin(), bytes.end(), label);
    std::int16_t sector_size = 0, extension_cylinders = 0;
    disk_geometry geometry = check_volume_label_text(label, sector_size, extension_cylinders);
    fuzz::check(sector_size == 256 || sector_size == 512 || sector_size == 1024,
                "a data sector size");
    fuzz::check(extension_cylinders >= 0 && extension_cylinders <= 3, "extension cylinders");
    fuzz::check(extension_cylinders == 0 || sector_size == 256, "extensions only with 256");
    fuzz::check(geometry.sector_size == sector_size, "the geometry follows the label");
}

void set_kanji_code_variable(std::uint8_t choice, fuzz::input& in) {
    static const char* const names[] = {"JEF", "keis", "EJSE", "Internal", "BINARY", "jef "};
    if (choice % 4 == 0) {
        unsetenv("KC");
    } else if (choice % 4 == 1) {
        setenv("KC", names[choice / 4 % 6], 1);
    } else {
        auto piece = in.take(choice % 16);
        std::string value(piece.begin(), piece.end());
        setenv("KC", value.c_str(), 1);  // up to the first NUL
    }
    fuzz::check(kanji_code_from_environment() >= 0 && kanji_code_from_environment() <= 4,
                "KC gives one of the five codes");
}

std::vector<std::string> arguments_of(fuzz::input& in) {
    std::vector<std::string> arguments{"hostdisk"};
    std::string current;
    for (auto b : in.rest()) {
        if (b != 0) {
            current += static_cast<char>(b);
            continue;
        }
        arguments.push_back(current);
        current.clear();
        if (arguments.size() == most_arguments) return arguments;
    }
    if (!current.empty()) arguments.push_back(current);
    return arguments;
}

// What the conversion relies on once the options are read.
void check_options(std::int16_t sector_size) {
    const settings_record& s = settings;
    std::int32_t capacity = track_capacity(sector_size);
    fuzz::check(s.record_length >= 1 && s.record_length <= capacity, "record length in range");
    fuzz::check(s.kanji_code >= 0 && s.kanji_code <= 4, "kanji code in range");
    fuzz::check(s.extension_cylinders >= 0 && s.extension_cylinders <= 3, "extension cylinders");
    fuzz::check(s.extension_cylinders == 0 || sector_size == 256, "extensions only with 256");
    auto length = static_cast<std::size_t>(s.record_length);
    fuzz::check(run_state.input_record_buffer.size() >= length + 10, "input buffer size");
    fuzz::check(run_state.output_record_buffer.size() >= 3 * length &&
                    run_state.output_record_buffer.size() >= length + 3,
                "output buffer size");
    if (s.blocking_factor == 0) {
        if (s.records_per_block == 0) {
            fuzz::check(s.sectors_per_block >= 1 &&
                            s.sectors_per_block * sector_size >= s.record_length &&
                            (s.sectors_per_block - 1) * sector_size < s.record_length,
                        "a spanned record's sectors");
        } else {
            fuzz::check(s.records_per_block * s.record_length <= sector_size,
                        "packed records fit a sector");
        }
        return;
    }
    std::int32_t block = std::int32_t{s.blocking_factor} * s.record_length;
    fuzz::check(s.blocking_factor > 0 && block <= capacity, "a block fits a track");
    fuzz::check(s.records_per_block == s.blocking_factor, "records per block");
    fuzz::check(s.sectors_per_block >= 1 && s.sectors_per_block * sector_size >= block &&
                    (s.sectors_per_block - 1) * sector_size < block,
                "a block's sectors");
}

int run_caught(auto&& step) {
    try {
        step();
    } catch (const program_end& end) {
        fuzz::check(end.code == 0 || end.code == 1, "exit code 0 or 1");
        // /H ends with its screen; every error carries its reason for the front end's text.
        fuzz::check((end.code == 0) == (end.reason == end_reason::unspecified),
                    "an error says why");
        return end.code;
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bind_drives_once();
    fuzz::quiet_console();
    fuzz::input in{data, size};
    std::uint8_t choices = in.take_u8();
    if (choices == 0xFF) {
        run_caught([&] { check_any_volume_label(in); });
        return 0;
    }
    set_kanji_code_variable(in.take_u8(), in);
    std::vector<std::string> words = arguments_of(in);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    fuzz_run = run{};
    run_caught([&] {
        if (read_run_settings(fuzz_run, argc, argv.data()) == 0)
            check_options(settings.data_sector_size);
    });

    static constexpr std::int16_t sizes[] = {256, 512, 1024};
    fuzz_run = run{};
    settings.data_sector_size = sizes[choices % 3];
    // The volume label gives extension cylinders only with 256-byte sectors.
    if (settings.data_sector_size == 256)
        settings.extension_cylinders = static_cast<std::int16_t>(choices / 3 % 4);
    command_line_notes notes;
    if (run_caught([&] { read_options(fuzz_run, notes, argc, argv.data()); }) < 0)
        check_options(settings.data_sector_size);
    return 0;
}
