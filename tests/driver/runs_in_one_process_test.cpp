// SPDX-License-Identifier: MIT
// Two runs in one process, each on its own diskette: every run is a value with its own
// settings, buffers, index image and drives, so that their files can be converted in turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_end.h"
#include "convert/convert_file.h"
#include "disk/run.h"
#include "disk/sector_io.h"
#include "drive/bios.h"
#include "driver/driver.h"
#include "host/drives.h"
#include "index/index_image.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

// One of the two runs: its source letter and folder, its diskette's letter and image, and
// its command line.
struct run_case {
    int source_drive;
    int image_drive;
    std::string format;
    int sector_size;
    std::vector<std::string> options;
    std::string sources;
    std::string image;
    std::string alone;  // the image that the same run made by itself
};

std::vector<std::string> source_names() {
    return {"ALPHA.TXT", "BETA.TXT", "DELTA.TXT", "GAMMA.TXT"};  // in the order of the search
}

std::string command_of(const run_case& c) {
    return std::string(1, static_cast<char>('a' + c.source_drive)) + ":*.TXT";
}

// The run's command line as hostdisk's start reads it: program, source, destination, options.
std::vector<std::string> words_of(const run_case& c) {
    std::vector<std::string> words = {"hostdisk", command_of(c),
                                      std::string(1, static_cast<char>('a' + c.image_drive)) + ":"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    return words;
}

int run_alone(const run_case& c) {
    std::vector<std::string> words = words_of(c);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    int code = -1;
    test::capture_console([&] { code = run_hostdisk(static_cast<int>(argv.size()), argv.data()); });
    return code;
}

// Each run's files are of different lengths and texts, so that the two diskettes differ.
void write_sources(const run_case& c, int run_number) {
    int n = 0;
    for (const std::string& name : source_names()) {
        std::string text;
        for (int line = 0; line < 40 + 25 * n + 7 * run_number; ++line)
            text += "run " + std::to_string(run_number) + " " + name + " line " +
                    std::to_string(line) + " \x93\xfa\x96\x7b\n";  // 日本
        test::write_file(c.sources + "/" + name, text);
        ++n;
    }
}

// Two runs of hostdisk with other options onto a D88 of 256-byte sectors and an IMD of 512-byte
// ones (each run with its own geometry), their files converted in turns (the first run's first
// file, the second run's first file, ...), both runs open from the first file to the last: each
// image is byte for byte the one the same run makes alone.
TEST(RunsInOneProcess, TwoInterleavedOnTwoDiskettesEachAsAlone) {
    std::vector<run_case> cases = {
        {0, 1, "d88", 256, {"/R100", "/KC=KEIS"}, "", "", ""},
        {3, 2, "imd", 512, {"/B4", "/K1"}, "", "", ""},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        run_case& c = cases[k];
        c.sources = test::make_temp_dir();
        write_sources(c, static_cast<int>(k));
        c.alone = test::formatted_diskette({.sector_size = c.sector_size, .format = c.format}).path;
        // The same blank diskette for both (an IMD's header names the second it was made).
        c.image = c.alone + ".interleaved." + c.format;
        test::write_file(c.image, test::read_file(c.alone));
    }
    // Alone: one run after the other, each a whole hostdisk run.
    for (run_case& c : cases) {
        bound_drive source(test::drives(), c.source_drive, c.sources);
        bound_drive image(test::drives(), c.image_drive, c.alone);
        ASSERT_EQ(run_alone(c), 0) << c.format;
    }
    // Interleaved: both bound at once, each run its own value.
    bound_drive source_0(test::drives(), cases[0].source_drive, cases[0].sources);
    bound_drive image_0(test::drives(), cases[0].image_drive, cases[0].image);
    bound_drive source_1(test::drives(), cases[1].source_drive, cases[1].sources);
    bound_drive image_1(test::drives(), cases[1].image_drive, cases[1].image);
    run runs[2];
    std::vector<std::vector<std::string>> words = {words_of(cases[0]), words_of(cases[1])};
    test::console_outcome outcome = test::capture_console([&] {
        for (std::size_t k = 0; k < 2; ++k) {
            std::vector<char*> argv;
            for (std::string& w : words[k]) argv.push_back(w.data());
            ASSERT_EQ(read_run_settings(runs[k], static_cast<int>(argv.size()), argv.data()), 0);
            prepare_index_image(runs[k]);
        }
        for (const std::string& name : source_names())
            for (std::size_t k = 0; k < 2; ++k) {
                std::string prefix(1, static_cast<char>('a' + cases[k].source_drive));
                EXPECT_EQ(convert_file(runs[k], prefix + ":", name), file_outcome::stored) << name;
            }
        for (run& r : runs) {
            flush_sectors(r.drives, r.settings.drive);
            EXPECT_TRUE(bios_release_drives(r.drives));
        }
    });
    EXPECT_EQ(outcome.code, -1) << outcome.err;  // nothing stopped
    for (const run_case& c : cases)
        EXPECT_EQ(test::first_difference(test::read_file(c.image), test::read_file(c.alone)), "")
            << c.format;
}

}  // namespace
