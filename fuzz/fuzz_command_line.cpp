// The command line with any arguments and any KC: parse_command_line from the start (drive B
// is bound to an image in a temporary directory), and the option stage by itself under each
// volume label's sector size and extension cylinders.
//
// Input: one byte of choices, then the arguments separated by NUL bytes.
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/settings.h"
#include "platform/bios.h"
#include "platform/floppy.h"
#include "platform/program_end.h"
#include "support.h"

namespace {

constexpr int most_arguments = 9;

void bind_drive_b_once() {
    static const bool bound = [] {
        std::string path = fuzz::temp_dir() + "/b.d88";
        physical_format(path, "d88", 256, 0xE5, true);
        setenv("HOSTDISK_B", path.c_str(), 1);
        return true;
    }();
    (void)bound;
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
    fuzz::check(s.input_record_buffer.size() >= length + 10, "input buffer size");
    fuzz::check(
        s.output_record_buffer.size() >= 3 * length && s.output_record_buffer.size() >= length + 3,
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
        return end.code;
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bind_drive_b_once();
    fuzz::quiet_console();
    fuzz::input in{data, size};
    std::uint8_t choices = in.take_u8();
    set_kanji_code_variable(in.take_u8(), in);
    std::vector<std::string> words = arguments_of(in);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    reset_settings();
    run_caught([&] {
        if (parse_command_line(argc, argv.data()) == 0) check_options(settings.data_sector_size);
    });
    bios_release_drives();

    static constexpr std::int16_t sizes[] = {256, 512, 1024};
    reset_settings();
    settings.data_sector_size = sizes[choices % 3];
    // The volume label gives extension cylinders only with 256-byte sectors.
    if (settings.data_sector_size == 256)
        settings.extension_cylinders = static_cast<std::int16_t>(choices / 3 % 4);
    if (run_caught([&] { read_options(argc, argv.data()); }) < 0)
        check_options(settings.data_sector_size);
    return 0;
}
