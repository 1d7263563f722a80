// SPDX-License-Identifier: MIT
#include "index/logical_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "disk/sector_io.h"
#include "index/labels.h"
#include "index/test_diskette.h"
#include "support/console_texts.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

// The prompt as the console shows it, in Shift-JIS, with the full-width space before "[".
const std::string prompt = test::sjis_of(text::highlight_on) + test::sjis_of(text::format_warning) +
                           test::sjis_of(text::format_question) +
                           test::sjis_of(text::highlight_off);
const std::string progress = test::sjis_of(text::erase_line) +
                             test::sjis_of(text::formatting_index) +
                             test::sjis_of(text::erase_line);
const std::string aborted = test::sjis_of(text::format_aborted);

std::string write_line(std::int32_t cchss) {
    disk_address p = address_at(test::geometry(), cchss);
    return "write 21 " + std::to_string(p.cylinder) + " " + std::to_string(p.head) + " " +
           std::to_string(p.sector) + " 1 -> 0000";
}

// The free label that the format writes in that place, built from the template and the name.
std::string free_label(std::int16_t size, int number) {
    std::string label = ddr1_template(size);
    std::string name = free_label_name(number);
    label.replace(5, name.size(), name);
    return label;
}

std::string expected_volume_label(std::int16_t size, int extension_cylinders) {
    std::string label = vol1_template;
    label[64] = extension_cylinders == 0 ? ' ' : static_cast<char>('0' + extension_cylinders);
    label[75] = size == 256 ? '1' : size == 512 ? '2' : '3';
    return label;
}

// Checks, through the drive, every sector of a freshly formatted label area of x extension
// cylinders; with skip_first, the label at 00008 (which a conversion may have taken since).
void expect_formatted_label_area(const std::string& image, std::int16_t size,
                                 int extension_cylinders, bool skip_first) {
    test::diskette_drive drive(image, size);
    std::string reserved = std::string(80, '\x40') + std::string(48, '\0');
    for (std::int32_t s : {1, 2, 3, 4, 6}) {
        std::uint8_t raw[128];
        read_sector(test::drives(), test::geometry(), drive.number, address_at(test::geometry(), s),
                    raw);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 128), reserved) << "sector " << s;
    }
    EXPECT_EQ(drive.label_sector(5), std::string(ermap_template));
    EXPECT_EQ(drive.label_sector(7), expected_volume_label(size, extension_cylinders));
    for (std::int32_t cchss : test::label_sectors(extension_cylinders)) {
        if (skip_first && cchss == first_label_cchss) continue;
        disk_address p = address_at(test::geometry(), cchss);
        std::string expected;
        for (int half = 0; half * 128 < static_cast<int>(test::label_sector_length(p)); ++half)
            expected += free_label(size, free_label_number_at(p, half));
        std::string actual = drive.label_sector(cchss);
        ASSERT_EQ(actual, expected) << cchss << ": " << test::first_difference(expected, actual);
    }
}

// In-process: the format writes the whole label area, and what it mirrors is the PC code of it.
TEST(LogicalFormat, WritesTheLabelAreaOfEachSectorSize) {
    struct row {
        std::int16_t size;
        int extension_cylinders;
    };
    for (const row& r : {row{256, 0}, row{256, 2}, row{512, 0}, row{1024, 0}}) {
        SCOPED_TRACE(std::to_string(r.size) + " x=" + std::to_string(r.extension_cylinders));
        test::diskette disk = test::formatted_diskette({.sector_size = r.size});
        std::vector<std::uint8_t> mirror(static_cast<std::size_t>(r.extension_cylinders + 1) * 52 *
                                         256);
        {
            test::diskette_drive drive(disk);
            format_index_cylinder(test::drives(), test::geometry(), drive.number, r.size,
                                  static_cast<std::int16_t>(r.extension_cylinders), mirror.data());
        }
        expect_formatted_label_area(disk.path, r.size, r.extension_cylinders, false);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(mirror.data()) + 7 * 256, 128),
                  free_label(r.size, 8));
    }
}

// /F on diskettes that had other label extension cylinders: exactly the sectors of the new
// label area are written, in order, and the cylinders behind it keep what they held.
TEST(LogicalFormat, SlashFWritesExactlyTheNewLabelArea) {
    struct row {
        std::string size;
        int old_extensions;
        std::string option;
        int extension_cylinders;
    };
    for (const row& r : {row{"256", 3, "/F2", 2}, row{"256", 2, "/F", 0}, row{"256", 0, "/F1", 1},
                         row{"512", 0, "/F", 0}, row{"1024", 0, "/f0", 0}}) {
        SCOPED_TRACE(r.size + " " + r.option);
        std::string image = test::formatted_diskette({.sector_size = std::stoi(r.size),
                                                      .extension_cylinders = r.old_extensions,
                                                      .format = "imd"})
                                .path;
        test::hostdisk_run run = test::run_hostdisk_on(image, {r.option}, "y");
        std::size_t at_prompt = run.result.err.find(prompt);
        ASSERT_NE(at_prompt, std::string::npos) << run.result.err;
        EXPECT_EQ(run.result.err.substr(at_prompt + prompt.size(), progress.size()), progress);

        // The volume label comes last, once every label it counts is in place.
        std::vector<std::string> expected{write_line(1), write_line(2), write_line(3),
                                          write_line(4), write_line(5), write_line(6),
                                          write_line(5)};
        for (std::int32_t cchss : test::label_sectors(r.extension_cylinders))
            expected.push_back(write_line(cchss));
        expected.push_back(write_line(7));
        std::vector<std::string> writes = test::trace_lines(run.trace, "write");
        ASSERT_GE(writes.size(), expected.size());
        writes.resize(expected.size());
        EXPECT_EQ(writes, expected);
        std::size_t last_format_write = run.trace.find(expected.back());
        EXPECT_NE(run.trace.find("console_call 1\n", last_format_write), std::string::npos);

        auto size = static_cast<std::int16_t>(std::stoi(r.size));
        expect_formatted_label_area(image, size, r.extension_cylinders, true);
        // The label sectors of the old extension cylinders behind the new ones are untouched.
        test::diskette_drive drive(image, size);
        for (int c = r.extension_cylinders + 1; c <= r.old_extensions; ++c) {
            disk_address p = address_at(test::geometry(), c * 1000 + 101);
            EXPECT_EQ(drive.label_sector(p.cchss),
                      free_label(size, free_label_number_at(p, 0)) +
                          free_label(size, free_label_number_at(p, 1)));
        }
    }
}

// N aborts with exit code 0; an input that ends before a Y or an N aborts the same way, but
// nobody answered: exit code 1. Nothing written either way.
TEST(LogicalFormat, NoOrClosedInputAbortsWithoutWriting) {
    struct row {
        std::string input;
        int exit_code;
    };
    for (const row& r : {row{"n", 0}, row{"N", 0}, row{"xn", 0}, row{"", 1},
                         row{"\r\x1b"
                             "7q",
                             1}}) {
        SCOPED_TRACE("input '" + r.input + "'");
        std::string image = test::formatted_diskette().path;
        std::string before = test::read_file(image);
        test::hostdisk_run run = test::run_hostdisk_on(image, {"/F"}, r.input);
        EXPECT_EQ(run.result.exit_code, r.exit_code);
        std::size_t at_prompt = run.result.err.find(prompt);
        ASSERT_NE(at_prompt, std::string::npos) << run.result.err;
        EXPECT_EQ(run.result.err.substr(at_prompt + prompt.size()), aborted);
        EXPECT_EQ(test::first_difference(before, test::read_file(image)), "");
        EXPECT_TRUE(test::trace_lines(run.trace, "write").empty());
        EXPECT_EQ(run.trace.find("console_call"), std::string::npos);
    }
}

// Keys other than y, Y, n, N are ignored without a trace on the console.
TEST(LogicalFormat, OtherKeysAreIgnoredSilently) {
    std::string image = test::formatted_diskette().path;
    test::hostdisk_run run = test::run_hostdisk_on(image, {"/F"},
                                                   "\r\n\x1b"
                                                   "5ab Y");
    std::size_t at_prompt = run.result.err.find(prompt);
    ASSERT_NE(at_prompt, std::string::npos) << run.result.err;
    EXPECT_EQ(run.result.err.substr(at_prompt + prompt.size(), progress.size()), progress);
    EXPECT_NE(prompt.find("\x81\x40[y/n] "), std::string::npos);
}

}  // namespace
