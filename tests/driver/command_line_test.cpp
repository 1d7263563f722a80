// SPDX-License-Identifier: MIT
// The option stage (with the data sector size that the volume label would give), the number
// reader, the default kanji code, and the steps before the drive check run end to end.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "console/messages.h"
#include "support/test_support.h"

namespace {

using option_outcome = test::console_outcome;  // code -1: read_options returned

// Runs the option stage on "hostdisk a:*.* b: options..." with the given sector size and the
// extension count that the volume label recorded.
// The run of the latest run_options: its settings and buffers.
run options_run;

option_outcome run_options(std::int16_t sector_size, const std::vector<std::string>& options,
                           std::int16_t volume_extensions = 0) {
    // A fresh run for each call keeps the figures of one row out of the next. The tests read its
    // settings and buffers after the call returns.
    options_run = run{};
    options_run.settings.data_sector_size = sector_size;
    options_run.settings.extension_cylinders = volume_extensions;
    std::vector<std::string> words = {"hostdisk", "a:*.*", "b:"};
    words.insert(words.end(), options.begin(), options.end());
    // argv only points into the strings of words, so words must be complete first: a later insert
    // could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    command_line_notes notes;
    return test::capture_console(
        [&] { read_options(options_run, notes, static_cast<int>(argv.size()), argv.data()); });
}

std::string sjis(const char* utf8) {
    return test::iconv_to_sjis(utf8);
}

// A blank follows the last word too, so the traces go straight on with "with sectors of".
std::string joined(const std::vector<std::string>& words) {
    std::string all;
    for (const auto& w : words) all += w + " ";
    return all;
}

struct refused_case {
    std::int16_t sector_size;
    std::vector<std::string> options;
    const char* message;  // as it is written, in UTF-8
};

// A record may not be longer than a track holds, which is 6656, 7680 or 8192 bytes for sectors of
// 256, 512 or 1024. So 6657, 7681 and 8193 are each one byte too long.
TEST(Options, RefusedWithTheFirstOffendingMessage) {
    // This message is for a word that does not begin with a slash. An unknown letter after a slash
    // is no error: AcceptedGiveTheseFigures passes /X and /Q5.
    const char* option = text::bad_option;
    const char* record = text::bad_record_length;
    // The count must be 0 to 3, and this is checked before the sector size: /F4 on 512-byte
    // sectors gets this message, while /F1 there gets the next one.
    const char* over_three = text::too_many_extensions;
    const char* no_extension = text::extension_not_possible;
    // Record length times blocking factor must fit on a track: 256 x 27 = 6912 is over 6656, 512 x
    // 16 = 8192 over 7680, and 1024 x 9 = 9216 over 8192. A negative factor gets the same message.
    const char* blocking = text::blocking_factor_too_large;
    const std::vector<refused_case> cases = {
        {256, {"-R80"}, option},
        {256, {"80"}, option},
        {256, {"/R80", "x"}, option},
        {256, {"/R"}, record},
        {256, {"/R0"}, record},
        {256, {"/R", "80"}, record},  // the /R alone is refused first
        {256, {"/R-5"}, record},
        {256, {"/R6657"}, record},
        {512, {"/R7681"}, record},
        {1024, {"/R8193"}, record},
        {256, {"/r0"}, record},
        {256, {"/F4"}, over_three},
        {256, {"/F-1"}, over_three},
        {512, {"/F4"}, over_three},
        {1024, {"/f-1"}, over_three},
        {512, {"/F1"}, no_extension},
        {1024, {"/F3"}, no_extension},
        {256, {"/R256", "/B27"}, blocking},
        {256, {"/B30", "/R300"}, blocking},  // the final record length counts: 9000
        {256, {"/R80", "/B820"}, blocking},  // 65600, not wrapped to 64
        {256, {"/B-1"}, blocking},
        {512, {"/R512", "/B16"}, blocking},
        {1024, {"/R1024", "/B9"}, blocking},
        // Left to right; the blocking factor only after the last option.
        {256, {"/R0", "-x"}, record},
        {256, {"x", "/R0"}, option},
        {256, {"/B99", "/R0"}, record},
        {256, {"/B-1", "x"}, option},
        {256, {"/F9", "/R0"}, over_three},
    };
    for (const auto& c : cases) {
        option_outcome outcome = run_options(c.sector_size, c.options);
        SCOPED_TRACE(joined(c.options) + "with sectors of " + std::to_string(c.sector_size));
        EXPECT_EQ(outcome.code, 1);
        // The whole console text is compared, so a second message after the first would fail the
        // row as well.
        EXPECT_EQ(outcome.err, sjis(c.message))
            << test::first_difference(sjis(c.message), outcome.err);
    }
}

// The tables and current_figures fill this by position, so a member moved here must be moved there
// too, or the wrong figures are compared.
struct figures {
    // With no /B, or with /B0, one of records_per_block and sectors_per_block is 0: a record of at
    // most one sector is counted in records per sector, a longer one in sectors per record.
    int record_length, records_per_block, sectors_per_block, shift_mode, format_requested,
        extension_cylinders, blocking_factor;
    auto tie() const {
        return std::tie(record_length, records_per_block, sectors_per_block, shift_mode,
                        format_requested, extension_cylinders, blocking_factor);
    }
    bool operator==(const figures& other) const { return tie() == other.tie(); }
};

std::ostream& operator<<(std::ostream& out, const figures& f) {
    return out << "record " << f.record_length << ", records/block " << f.records_per_block
               << ", sectors/block " << f.sectors_per_block << ", shift " << f.shift_mode
               << ", format " << f.format_requested << ", extensions " << f.extension_cylinders
               << ", blocking " << f.blocking_factor;
}

// Reads options_run, so it gives the figures of the latest run_options call and must come before
// the next one.
figures current_figures() {
    const settings_record& settings = options_run.settings;
    return {settings.record_length,  settings.records_per_block, settings.sectors_per_block,
            settings.shift_mode,     settings.format_requested,  settings.extension_cylinders,
            settings.blocking_factor};
}

struct accepted_case {
    std::int16_t sector_size;
    std::vector<std::string> options;
    figures expected;
};

// Without /B, the records that fit a sector come from whole division: 256 / 80 = 3, 512 / 80 = 6,
// 1024 / 80 = 12. With /B25 the block of 80 x 25 = 2000 bytes is rounded up to whole sectors: 8 of
// 256, 4 of 512 or 2 of 1024. The same rounding gives 2 sectors for a record of 257 or 300.
TEST(Options, AcceptedGiveTheseFigures) {
    // The volume label of every diskette here records 2 extension cylinders (256-byte sectors)
    // or 0: without /F that count stays.
    const std::vector<accepted_case> cases = {
        {256, {}, {80, 3, 0, 0, 0, 2, 0}},
        {512, {}, {80, 6, 0, 0, 0, 0, 0}},
        {1024, {}, {80, 12, 0, 0, 0, 0, 0}},
        {256, {"/R80abc"}, {80, 3, 0, 0, 0, 2, 0}},
        {256, {"/R65616"}, {80, 3, 0, 0, 0, 2, 0}},  // modulo 65536
        {256, {"/R6656"}, {6656, 0, 26, 0, 0, 2, 0}},
        {1024, {"/R8192"}, {8192, 0, 8, 0, 0, 0, 0}},
        {512, {"/R7680"}, {7680, 0, 15, 0, 0, 0, 0}},
        {256, {"/R300"}, {300, 0, 2, 0, 0, 2, 0}},  // two sectors per record
        {256, {"/R256"}, {256, 1, 0, 0, 0, 2, 0}},
        {256, {"/R257"}, {257, 0, 2, 0, 0, 2, 0}},
        {256, {"/K5"}, {80, 3, 0, 5, 0, 2, 0}},
        {256, {"/K1", "/KC=SJIS"}, {80, 3, 0, 0, 0, 2, 0}},  // read as /K with no digits
        {256, {"/X", "/Q5", "/"}, {80, 3, 0, 0, 0, 2, 0}},
        {256, {"/F"}, {80, 3, 0, 0, 1, 0, 0}},
        {512, {"/F0"}, {80, 6, 0, 0, 1, 0, 0}},
        {1024, {"/F"}, {80, 12, 0, 0, 1, 0, 0}},
        {256, {"/F3"}, {80, 3, 0, 0, 1, 3, 0}},
        {256, {"/FX"}, {80, 3, 0, 0, 1, 0, 0}},
        {256, {"/F2", "/F"}, {80, 3, 0, 0, 1, 0, 0}},
        {256, {"/f 1"}, {80, 3, 0, 0, 1, 1, 0}},
        {256, {"/B0"}, {80, 3, 0, 0, 0, 2, 0}},
        {256, {"/B25"}, {80, 25, 8, 0, 0, 2, 25}},
        {512, {"/B25"}, {80, 25, 4, 0, 0, 0, 25}},
        {1024, {"/B25"}, {80, 25, 2, 0, 0, 0, 25}},
        {256, {"/R256", "/B26"}, {256, 26, 26, 0, 0, 2, 26}},
        {256, {"/r100", "/k1", "/b2"}, {100, 2, 1, 1, 0, 2, 2}},
        {256, {"/R80", "/R100"}, {100, 2, 0, 0, 0, 2, 0}},  // a later option overrides
        {256, {"/B3", "/R20", "/K2", "/F1", "/KC=KEIS"}, {20, 3, 1, 2, 1, 1, 3}},
    };
    for (const auto& c : cases) {
        option_outcome outcome =
            run_options(c.sector_size, c.options, c.sector_size == 256 ? 2 : 0);
        SCOPED_TRACE(joined(c.options) + "with sectors of " + std::to_string(c.sector_size));
        EXPECT_EQ(outcome.code, -1);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(current_figures(), c.expected);
    }
}

// /R1 is the row where the lower bound decides: 3 x 1 = 3 is below 1 + 3 = 4, so the buffer gets 4
// bytes. With /R2 the product is already larger, 6 against 5.
TEST(Options, RecordBuffers) {
    // Input: record length + 10; output: 3 x record length, never fewer than record length + 3.
    const std::vector<std::tuple<std::string, std::size_t, std::size_t>> cases = {
        {"/R80", 90, 240}, {"/R1", 11, 4}, {"/R2", 12, 6}, {"/R6656", 6666, 19968}};
    for (const auto& [option, input, output] : cases) {
        run_options(256, {option});
        EXPECT_EQ(options_run.state.input_record_buffer.size(), input) << option;
        EXPECT_EQ(options_run.state.output_record_buffer.size(), output) << option;
    }
}

// The name must match as a whole, in upper or lower case: keis and Ejse are taken, while "KEIS "
// with a blank and KEISX are not. An unset, empty or unknown KC gives JEF.
TEST(Options, KanjiCodeFromEnvironmentAndOption) {
    const std::vector<std::pair<const char*, int>> environment = {
        {nullptr, kanji_jef}, {"keis", kanji_keis},         {"BINARY", kanji_binary},
        {"Ejse", kanji_ejse}, {"internal", kanji_internal}, {"JEF", kanji_jef},
        {"KEIS ", kanji_jef}, {"SJIS", kanji_jef},          {"", kanji_jef},
        {"KEISX", kanji_jef},
    };
    for (const auto& [value, code] : environment) {
        if (value == nullptr)
            unsetenv("KC");
        else
            setenv("KC", value, 1);
        EXPECT_EQ(kanji_code_from_environment(), code) << (value ? value : "(unset)");
    }
    // KEIS is not the default, so the rows show that an unknown /KC name leaves the code from the
    // environment in place and does not fall back to JEF.
    setenv("KC", "keis", 1);
    const std::vector<std::pair<std::vector<std::string>, int>> options = {
        {{}, kanji_keis},
        {{"/KC=Ejse"}, kanji_ejse},
        {{"/kc=internal"}, kanji_internal},
        {{"/KC=BINARY", "/KC=JEF"}, kanji_jef},
        {{"/KC=SJIS"}, kanji_keis},
        {{"/KC=JEFX"}, kanji_keis},
        {{"/KC="}, kanji_keis},
    };
    for (const auto& [words, code] : options) {
        std::vector<std::string> all = {"hostdisk", "a:*.*", "b:"};
        all.insert(all.end(), words.begin(), words.end());
        std::vector<char*> argv;
        for (auto& w : all) argv.push_back(w.data());
        // run_options would start from an empty run, but here the code from the environment must
        // be in the settings before read_options may replace it.
        run of_run;
        of_run.settings.data_sector_size = 256;
        of_run.settings.kanji_code = kanji_code_from_environment();
        command_line_notes notes;
        read_options(of_run, notes, static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(of_run.settings.kanji_code, code) << joined(words);
    }
    // The environment belongs to the whole test process, so KC is taken out again for the tests
    // that follow.
    unsetenv("KC");
}

// The reader passes over two characters, then takes blanks, one sign and digits up to the first
// other character, and keeps the low 16 bits as a signed number. So 65616 - 65536 = 80, 32768
// becomes -32768, and 1000000 - 15 x 65536 = 16960. With no digits there, or fewer than two
// characters, the result is 0.
TEST(Options, NumberReader) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"/R80", 80},
        {"/R  \t 80", 80},
        {"/R+7", 7},
        {"/R-5", -5},
        {"/R", 0},
        {"/Rabc", 0},
        {"/R80abc", 80},
        {"/R65616", 80},
        {"/R32767", 32767},
        {"/R32768", -32768},
        {"/R65535", -1},
        {"/R-65536", 0},
        {"/R1000000", 16960},
        {"/R1 2", 1},
        {"/R- 5", 0},
        {"/R--5", 0},
        {"/R007", 7},
        {"/", 0},
        {"", 0},
        {"/FX", 0},
        {"/KC=SJIS", 0},
    };
    for (const auto& [argument, value] : cases)
        EXPECT_EQ(read_option_number(argument), value) << '"' << argument << '"';
}

// Sectors per track times sector size: 26 x 256, 15 x 512 and 8 x 1024. The size 128, which is
// none of these, gives 0.
TEST(Options, TrackCapacity) {
    EXPECT_EQ(track_capacity(256), 6656);
    EXPECT_EQ(track_capacity(512), 7680);
    EXPECT_EQ(track_capacity(1024), 8192);
    EXPECT_EQ(track_capacity(128), 0);
}

// ---- the program itself, up to the drive type check ----

test::run_result run_hostdisk_program(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {test::hostdisk_bin};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The child must not pick up a KC or a drive binding from the shell that runs the tests. The
    // console is fixed to Shift-JIS because the expected messages are compared in that encoding.
    test::environment env = {{"HOSTDISK_CONSOLE", "sjis"}, {"KC", "<unset>"}};
    for (char letter = 'A'; letter <= 'P'; ++letter)
        env.push_back({std::string("HOSTDISK_") + letter, "<unset>"});
    return test::run_program(argv, env);
}

TEST(CommandLine, ErrorsBeforeTheDriveCheck) {
    const char* parameters = text::bad_parameters;
    const char* drive = text::bad_destination_drive;
    const std::vector<std::string> five = {"/R80", "/B1", "/K0", "/F", "/KC=JEF"};
    // Seven arguments are still accepted, so the two paths, the five options and /X make one too
    // many.
    std::vector<std::string> eight = {"a:*.*", "b:"};
    eight.insert(eight.end(), five.begin(), five.end());
    eight.push_back("/X");
    std::vector<std::string> eight_bad_drive = eight;
    eight_bad_drive[1] = "q:";
    // A destination is a letter from A to P, in either case, with a colon as its second character.
    // @ and q are the characters just before A and just after p; bb: has its colon one place too
    // late.
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {eight, parameters},
        {eight_bad_drive, parameters},  // the count is checked before the drive
        {{"a:*.*", "/H"}, drive},
        {{"a:*.*", "b"}, drive},
        {{"a:*.*", "q:"}, drive},
        {{"a:*.*", "Q:"}, drive},
        {{"a:*.*", "@:"}, drive},
        {{"a:*.*", "z:"}, drive},
        {{"a:*.*", ":b"}, drive},
        {{"a:*.*", ""}, drive},
        {{"a:*.*", "bb:"}, drive},
        {{"a:*.*", "q:", "/R0"}, drive},  // the drive before any option
    };
    for (const auto& [arguments, message] : cases) {
        test::run_result result = run_hostdisk_program(arguments);
        SCOPED_TRACE(joined(arguments));
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, sjis(message)) << test::first_difference(sjis(message), result.err);
        EXPECT_EQ(result.out, "");
    }
}

// parse_command_line reads the command line alone and says nothing itself: the drive, its
// volume label and the options come after it, so an unbound letter and a bad option pass.
TEST(CommandLine, ParseLooksAtTheCommandLineAlone) {
    struct row {
        std::vector<std::string> arguments;
        int code;  // -1: returned
        // 0 when there is a command line to go on with, 1 when there are too few arguments for
        // one. It counts only where code is -1.
        std::int16_t result;
        end_reason reason;
    };
    // read_options would refuse both /R0 and -x, yet the first row returns 0. The last row has
    // eight arguments and is refused for their count.
    const std::vector<row> rows = {
        {{"a:*.*", "P:", "/R0", "-x"}, -1, 0, end_reason::unspecified},
        {{"a:*.*"}, -1, 1, end_reason::unspecified},
        {{"a:*.*", "q:"}, 1, 0, end_reason::bad_destination_drive},
        {{"a", "b:", "/1", "/2", "/3", "/4", "/5", "/6"}, 1, 0, end_reason::bad_parameters},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(joined(r.arguments));
        std::vector<std::string> words = {"hostdisk"};
        words.insert(words.end(), r.arguments.begin(), r.arguments.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        run of_run;
        command_line_notes notes;
        std::string err;
        console_capture(&err);
        int code = -1;
        std::int16_t result = -1;
        try {
            result = parse_command_line(of_run, notes, static_cast<int>(argv.size()), argv.data());
        } catch (const program_end& end) {
            code = end.code;
            EXPECT_EQ(end.reason, r.reason);
        }
        // Reached after a return and after a program_end alike. The capture must end while err
        // still exists, because it writes to that string.
        console_capture(nullptr);
        EXPECT_EQ(err, "");
        EXPECT_EQ(code, r.code);
        if (code < 0) {
            EXPECT_EQ(result, r.result);
            if (result == 0) {
                // P is the sixteenth letter, and drives are counted from A as 0.
                EXPECT_EQ(of_run.settings.drive, 15);
            }
        }
    }
}

TEST(CommandLine, SevenArgumentsAndGoodLettersPassToTheDriveCheck) {
    // What follows depends on the drive; the command-line checks must not be what stops it.
    const std::string drive_message = sjis(text::bad_destination_drive);
    const std::string parameters_message = sjis(text::bad_parameters);
    const std::vector<std::vector<std::string>> cases = {
        {"a:*.*", "b:"}, {"a:*.*", "B:"}, {"a:*.*", "b:\\xyz"},
        {"a:*.*", "p:"}, {"a:*.*", "a:"}, {"a:*.*", "P:", "/R80", "/B1", "/K0", "/F", "/KC=JEF"},
    };
    for (const auto& arguments : cases) {
        test::run_result result = run_hostdisk_program(arguments);
        SCOPED_TRACE(joined(arguments));
        EXPECT_EQ(result.exit_code, 1);  // no diskette is bound to the drive
        // The drive stage may stop the run with a text of its own; only the two command-line
        // messages must be absent.
        EXPECT_EQ(result.err.find(drive_message), std::string::npos);
        EXPECT_EQ(result.err.find(parameters_message), std::string::npos);
    }
}

}  // namespace
