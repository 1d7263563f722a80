// SPDX-License-Identifier: MIT
// Where the next data set starts, end to end through build/hostdisk: behind the last sector of
// the data area there is no room, and an end of extent that is no sector of the diskette is a
// damaged label; either way the next file (empty or not) stops the run as a full diskette does,
// with nothing written.
#include <gtest/gtest.h>

#include "convert/diskette_fixture.h"
#include "index/test_diskette.h"

namespace {

using namespace fixture;

struct start_row {
    const char* what;
    int sector_size;
    const char* end_of_extent;                  // of the active label already on the diskette
    const char* start;                          // of the new data set; nullptr: disk full
    const char* beginning_of_extent = nullptr;  // of that label; nullptr: its end of extent
};

struct DataAreaStart : diskette_run {
    // build/hostdisk on the files of drive A with a trace of the BIOS calls.
    test::hostdisk_run run(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {test::hostdisk_bin};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::string trace = directory + "/trace";
        std::remove(trace.c_str());
        test::hostdisk_run r;
        r.result = test::run_program(argv, {{"HOSTDISK_A", source},
                                            {"HOSTDISK_B", image},
                                            {"HOSTDISK_CONSOLE", "sjis"},
                                            {"HOSTDISK_TRACE", trace},
                                            {"KC", "<unset>"}});
        r.trace = test::file_exists(trace) ? test::read_file(trace) : "";
        return r;
    }
};

// The console of a run whose file NEW.TXT meets a full diskette before its first record.
std::string disk_full_console(const std::string& before) {
    std::string line = file_line("NEW.TXT", "NEW     ", 0);
    return banner() + before + line.substr(0, line.rfind("\033[13D")) +
           test::sjis_of(text::disk_full);
}

TEST_F(DataAreaStart, BehindAnEndOfExtentThatIsNoSector) {
    const start_row rows[] = {
        {"cylinder 99", 256, "99126", nullptr},
        {"head 5", 256, "01501", nullptr},
        {"sector 27 of 26", 256, "01027", nullptr},
        {"sector 16 of 15", 512, "01016", nullptr},
        {"sector 0", 256, "05000", nullptr},
        {"behind the last sector", 256, "74126", nullptr},
        {"behind the last 512-byte sector", 512, "74115", nullptr},
        {"behind the last 1024-byte sector", 1024, "74108", nullptr},
        // What the label scan already handles stays.
        {"an empty data set", 256, "00126", "01001", "01001"},
        {"the last sector free", 256, "74125", "74126"},
        {"the last 1024-byte sector free", 1024, "74107", "74108"},
    };
    for (const char* format : {"d88", "imd"}) {
        for (const start_row& row : rows) {
            for (const char* content : {"", "HELLO\r\n"}) {
                SCOPED_TRACE(std::string(row.what) + ", " + format +
                             (*content ? ", a line" : ", empty"));
                create_image(row.sector_size, 0, format);
                reader().put_label(8, 0,
                                   active_label_over(free_label(row.sector_size, 8), "OLD",
                                                     row.end_of_extent, row.beginning_of_extent));
                source_file("NEW.TXT", content);
                std::string before = test::read_file(image);
                test::hostdisk_run r = run({"a:NEW.TXT", "b:"});
                int records = *content ? 1 : 0;
                if (row.start != nullptr) {
                    EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
                    EXPECT_EQ(r.result.err, banner() + file_line("NEW.TXT", "NEW     ", records));
                    EXPECT_EQ(reader().label(9, 0).field(beginning_of_extent_field), row.start);
                    continue;
                }
                EXPECT_EQ(r.result.exit_code, 1);
                std::string expected = disk_full_console("");
                EXPECT_EQ(r.result.err, expected) << test::first_difference(expected, r.result.err);
                EXPECT_EQ(test::trace_lines(r.trace, "console_call"),
                          (std::vector<std::string>{"console_call 1", "console_call 0"}));
                EXPECT_EQ(test::trace_lines(r.trace, "write"), std::vector<std::string>{});
                EXPECT_TRUE(test::read_file(image) == before) << "the image was changed";
            }
        }
    }
}

// A data set of the same run that filled the data area leaves no start for the next file.
TEST_F(DataAreaStart, AnEmptyFileBehindAFullDataArea) {
    for (const char* format : {"d88", "imd"}) {
        SCOPED_TRACE(format);
        create_image(256, 0, format);
        reader().put_label(8, 0, active_label_over(free_label(256, 8), "OLD", "74120"));
        source_file("FULL.TXT", numbered_lines(18, 80));  // six sectors: 74121 to 74126
        source_file("NEW.TXT", "");
        test::hostdisk_run r = run({"a:*.TXT", "b:"});
        EXPECT_EQ(r.result.exit_code, 1);
        std::string expected = disk_full_console(file_line("FULL.TXT", "FULL    ", 18));
        EXPECT_EQ(r.result.err, expected) << test::first_difference(expected, r.result.err);
        EXPECT_EQ(test::trace_lines(r.trace, "console_call").back(), "console_call 0");
        auto disk = reader();
        EXPECT_EQ(disk.label(9, 0).name(), "FULL    ");
        EXPECT_EQ(disk.label(9, 0).field(end_of_data_field), "75001");
        EXPECT_EQ(disk.label(10, 0).bytes, free_label(256, 10));
    }
}

}  // namespace
