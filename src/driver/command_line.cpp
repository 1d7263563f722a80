// SPDX-License-Identifier: MIT
#include "driver/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "base/diskette_geometry.h"
#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "console/messages.h"
#include "driver/help.h"

namespace {

// Turns the arguments and environment variables of a run into its settings, in two stages with the
// caller's volume label check between them. The first stage, parse_command_line, takes the
// environment, the help request, the argument count and the drive. The second, read_options,
// relies on the sector size and extension count being in the settings by then, since the option
// limits come from them. Bad input leaves through fail, while code names that nothing matches are
// collected in the notes and reported at the end by warn_about_unnamed_codes.
constexpr int most_arguments = 7;  // source, destination and five options

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Option words and kanji code names are compared with the letters A to Z in either case.
bool equal_letter_case_aside(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (upper_case(*a) != upper_case(*b)) return false;
    // The loop stops at the end of the shorter string, so equality holds only if both have ended:
    // "UTF" against "UTF8" compares the terminator with '8' and fails.
    return *a == *b;
}

bool is_kanji_code_option(const char* argument) {
    // An argument shorter than the prefix fails at its own terminator, so nothing behind it is
    // read.
    for (const char* prefix = "/KC="; *prefix != '\0'; ++prefix, ++argument)
        if (upper_case(*argument) != *prefix) return false;
    return true;
}

// The kanji code of a "/KC=" option that names one of the codes, or -1.
int kanji_code_option(const char* argument) {
    // Skipping four characters is valid only once the prefix has matched. The result -1 covers
    // both another option and an unknown code, which is why read_option tests the prefix again.
    return is_kanji_code_option(argument) ? kanji_code_named(argument + 4) : -1;
}

[[noreturn]] void fail(end_reason reason) {
    end_program({1, reason});
}

// The destination drive number (0 = A ... 15 = P) of argument 2.
std::int16_t destination_drive(const char* argument) {
    // The empty test comes first, so that index 1 is at worst the terminator. What follows the
    // colon is not looked at.
    if (argument[0] == '\0' || argument[1] != ':') fail(end_reason::bad_destination_drive);
    char letter = upper_case(argument[0]);
    if (letter < 'A' || letter > 'P') fail(end_reason::bad_destination_drive);
    return static_cast<std::int16_t>(letter - 'A');
}

// The options of a command line read into a run's settings and buffers, and what they named
// that is no kanji code into its notes.
struct option_reading {
    settings_record& settings;
    run_state_record& run_state;
    command_line_notes& notes;

    void read_record_length_option(const char* argument) {
        // "/R" without a number reads as 0 and is refused by the lower limit.
        settings.record_length = read_option_number(argument);
        if (settings.record_length < 1 ||
            settings.record_length > track_capacity(settings.data_sector_size))
            fail(end_reason::bad_record_length);
    }

    void read_format_option(const char* argument) {
        // The count may still hold what the volume label gave, so a bare "/F" sets it to 0;
        // without /F the label's count stays.
        settings.extension_cylinders = 0;
        settings.format_requested = 1;
        if (argument[2] != '\0') settings.extension_cylinders = read_option_number(argument);
        if (settings.extension_cylinders < 0 || settings.extension_cylinders > 3)
            fail(end_reason::too_many_extensions_asked);
        if (settings.extension_cylinders != 0 && settings.data_sector_size != extension_sector_size)
            fail(end_reason::extension_not_possible);
    }

    void read_option(const char* argument) {
        if (argument[0] != '/') fail(end_reason::bad_option);
        // Tested before the switch, where the second letter alone would take "/KC=" for /K. A
        // later option that names a code replaces an earlier one.
        if (int code = kanji_code_option(argument); code >= 0) {
            settings.kanji_code = static_cast<std::int16_t>(code);
            notes.kanji_code_option_given = true;
            return;
        }
        // Read as /K with the number behind "C=", as always; the warning comes at the end.
        if (is_kanji_code_option(argument)) notes.kanji_code_options.emplace_back(argument);
        // Only the second character selects the option. A lone "/" has the terminator there and
        // falls to the default.
        switch (upper_case(argument[1])) {
            case 'R':
                read_record_length_option(argument);
                break;
            case 'K':
                settings.shift_mode = read_option_number(argument);
                break;
            case 'F':
                read_format_option(argument);
                break;
            case 'B':
                settings.blocking_factor = read_option_number(argument);
                break;
            default:
                break;  // any other option is ignored
        }
    }

    void derive_blocking_figures() {
        if (settings.blocking_factor != 0) {
            // Multiplied in 32 bits, so that 400 records of 100 bytes give 40000 and meet the
            // capacity limit instead of wrapping negative. A negative factor gives a negative
            // product, refused below.
            std::int32_t block_length =
                static_cast<std::int32_t>(settings.blocking_factor) * settings.record_length;
            if (block_length > track_capacity(settings.data_sector_size) || block_length < 0)
                fail(end_reason::blocking_factor_too_large);
        }
        blocking_figures figures = blocking_figures_for(
            settings.record_length, settings.blocking_factor, settings.data_sector_size);
        settings.records_per_block = figures.records_per_block;
        settings.sectors_per_block = figures.sectors_per_block;
    }

    void allocate_record_buffers() {
        std::size_t length = static_cast<std::size_t>(settings.record_length);
        try {
            run_state.input_record_buffer.assign(length + 10, 0);
            // The second size is the larger only for a length of 1 (4 against 3); a length of 80
            // gives 240 bytes here and 90 for input.
            run_state.output_record_buffer.assign(std::max(3 * length, length + 3), 0);
        } catch (const std::bad_alloc&) {
            fail(end_reason::not_enough_memory);
        }
    }
};

// HOSTDISK_SOURCE: the code of the source files' text, automatic when it is not set (or
// empty). Nothing when it is set to a value that names none.
std::optional<source_encoding> source_encoding_named(const char* value) {
    if (value == nullptr || *value == '\0') return source_encoding::automatic;
    if (equal_letter_case_aside(value, "SJIS")) return source_encoding::shift_jis;
    if (equal_letter_case_aside(value, "UTF-8") || equal_letter_case_aside(value, "UTF8"))
        return source_encoding::utf8;
    if (equal_letter_case_aside(value, "AUTO")) return source_encoding::automatic;
    return std::nullopt;
}

}  // namespace

void warn_about_unnamed_codes(const settings_record& settings, const command_line_notes& notes) {
    const char* kc = notes.kc;
    const char* source = notes.source;
    const char* used = kanji_code_name(settings.kanji_code);
    for (const std::string& option : notes.kanji_code_options)
        console_format(text::unnamed_kanji_code_option, option.c_str(), used);
    // A "/KC=" that named a code has replaced the value from KC, so a bad KC no longer matters
    // then.
    if (kc != nullptr && *kc != '\0' && kanji_code_named(kc) < 0 && !notes.kanji_code_option_given)
        console_format(text::unnamed_kanji_code_variable, kc, used);
    // An unset or empty variable counts as automatic, so the pointer is never null when it is
    // printed.
    if (!source_encoding_named(source)) console_format(text::unnamed_source_encoding, source);
    const char* order = notes.jef_order;
    if (order != nullptr && *order != '\0' && jef_order_named(order) < 0)
        console_format(text::unnamed_jef_order, order);
}

std::int16_t read_option_number(const char* argument) {
    // With fewer than two characters, the start at index 2 would lie beyond the terminator.
    if (argument[0] == '\0' || argument[1] == '\0') return 0;
    const char* p = argument + 2;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::uint16_t value = 0;  // arithmetic modulo 65536
    // Each step wraps: 65616 goes through 6561 and ends as 80.
    for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<std::uint16_t>(value * 10 + (*p - '0'));
    // "/K-1" turns 1 into 65535, which the signed return type gives back as -1.
    if (negative) value = static_cast<std::uint16_t>(-value);
    return static_cast<std::int16_t>(value);
}

void read_options(run& of_run, command_line_notes& notes, int argument_count, char** arguments) {
    settings_record& settings = of_run.settings;
    // Defaults go in before the loop, so that options overwrite them. The kanji code is not reset,
    // because parse_command_line has already set it.
    settings.record_length = 80;
    settings.sectors_per_block = 0;
    settings.shift_mode = 0;
    settings.format_requested = 0;
    settings.blocking_factor = 0;
    notes.kanji_code_options.clear();
    notes.kanji_code_option_given = false;
    option_reading reading{settings, of_run.state, notes};
    for (int i = 3; i < argument_count; ++i) reading.read_option(arguments[i]);
    // Waits until all options are read, because /B and /R may come in either order and the block
    // length needs both.
    reading.derive_blocking_figures();
    reading.allocate_record_buffers();
}

std::int16_t parse_command_line(run& of_run, command_line_notes& notes, int argument_count,
                                char** arguments) {
    settings_record& settings = of_run.settings;
    settings.kanji_code = kanji_code_from_environment();
    // The notes keep the pointers from getenv, not copies, so the environment must stay unchanged
    // until the warnings are written.
    notes.kc = std::getenv("KC");
    notes.source = std::getenv("HOSTDISK_SOURCE");
    notes.jef_order = std::getenv("HOSTDISK_JEF_ORDER");
    // JEF's order of the kanji that JIS X 0208 exchanged in 1983: the 1983 one unless the
    // variable names the 1978 one.
    settings.jef_order =
        notes.jef_order != nullptr && jef_order_named(notes.jef_order) == jef_order_1978
            ? jef_order_1978
            : jef_order_1983;
    // A value that names no code reads Shift-JIS, as before there was a choice.
    settings.source = source_encoding_named(notes.source).value_or(source_encoding::shift_jis);
    // Also true for a value that names no encoding.
    settings.source_asked = notes.source != nullptr && *notes.source != '\0';
    // Comes before the count test, since "/H" alone would otherwise return 1.
    if (argument_count > 1 && equal_letter_case_aside(arguments[1], "/H")) {
        show_examples();
        end_program(0);
    }
    if (argument_count < 3) return 1;
    // The program name is not counted: an argument_count of 8 passes and 9 is refused.
    if (argument_count - 1 > most_arguments) fail(end_reason::bad_parameters);
    settings.drive = destination_drive(arguments[2]);
    return 0;
}
