// SPDX-License-Identifier: MIT
// Whole runs of hostdisk onto diskette images made by hostdisk-image create: the typical run,
// the label of each blocking scheme, the allocation of label slots and extents, the creation
// date and the console output, all read back from the image.
#include <gtest/gtest.h>

#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "convert/convert_file.h"
#include "convert/diskette_fixture.h"
#include "drive/floppy.h"
#include "driver/console_events.h"
#include "driver/driver.h"
#include "driver/end_message.h"
#include "host/drives.h"

namespace {

using namespace fixture;

using ConversionRun = diskette_run;

// One file, one run: the label it gets in DATA08 (the next label left free) and the bytes of its
// blocks, by blocking scheme, sector size and format. The first rows are the typical run,
// "a:*.* b: /B25": FOO.TXT becomes FOO in DATA08 from 01001, 25 records of 80 bytes to a block
// of 2000 bytes written as eight sectors.
struct figures_row {
    const char* what;
    std::vector<std::string> options;
    int sector_size;
    int lines;
    std::size_t record_length;
    const char *block_length, *attribute, *end_of_extent, *record_length_text, *offset,
        *end_of_data;
    std::size_t records_per_unit;  // records per block or sector (1 for a spanning record)
    int sectors;                   // data sectors written
    const char* format = "d88";
    const char* file = "DATA.TXT";  // the one source file, named by "a:FILE" unless pattern
    const char* pattern = nullptr;
    std::size_t line_length = 0;  // of the numbered lines; 0: the record length
    int year = 1991, month = 11, day = 7;
    const char* date = "911107";  // the label's creation date
};

TEST_F(ConversionRun, LabelFiguresByBlockingScheme) {
    const figures_row typical = {"typical run, d88",
                                 {"/B25"},
                                 256,
                                 30,
                                 80,
                                 "02000",
                                 "B",
                                 "01016",
                                 "0080",
                                 "01600",
                                 "01017",
                                 25,
                                 16,
                                 "d88",
                                 "FOO.TXT",
                                 "a:*.*",
                                 20,
                                 2005,
                                 3,
                                 12,
                                 "050312"};
    figures_row typical_imd = typical;
    typical_imd.what = "typical run, imd";
    typical_imd.format = "imd";
    const figures_row rows[] = {
        typical,
        typical_imd,
        {"packed, ten records",
         {},
         256,
         10,
         80,
         "00240",
         "B",
         "01004",
         "0080",
         "00160",
         "01005",
         3,
         4},
        {"/B3, ten records",
         {"/B3"},
         256,
         10,
         80,
         "00240",
         "B",
         "01004",
         "0080",
         "00160",
         "01005",
         3,
         4},
        {"/B1", {"/B1"}, 256, 10, 80, "00080", " ", "01010", "0080", "     ", "01011", 1, 10},
        {"/R300 spanning",
         {"/R300"},
         256,
         2,
         300,
         "00300",
         " ",
         "01004",
         "    ",
         "     ",
         "01005",
         1,
         4},
        {"/R1024 spanning",
         {"/R1024"},
         256,
         2,
         1024,
         "01024",
         " ",
         "01008",
         "    ",
         "     ",
         "01009",
         1,
         8},
        {"empty file", {}, 256, 0, 80, "00240", "B", "00126", "0080", "     ", "01001", 3, 0},
        {"empty file /B25",
         {"/B25"},
         256,
         0,
         80,
         "02000",
         "B",
         "00126",
         "0080",
         "     ",
         "01001",
         25,
         0},
        {"empty file /R300",
         {"/R300"},
         256,
         0,
         300,
         "00300",
         " ",
         "00126",
         "    ",
         "     ",
         "01001",
         1,
         0},
        {"end of head 0", {}, 256, 78, 80, "00240", "B", "01026", "0080", "     ", "01101", 3, 26},
        {"end of cylinder",
         {},
         256,
         156,
         80,
         "00240",
         "B",
         "01126",
         "0080",
         "     ",
         "02001",
         3,
         52},
        {"/B2 last block half full",
         {"/R100", "/B2"},
         256,
         3,
         100,
         "00200",
         "B",
         "01002",
         "0100",
         "00100",
         "01003",
         2,
         2},
        {"/B25 on 512",
         {"/B25"},
         512,
         30,
         80,
         "02000",
         "B",
         "01008",
         "0080",
         "01600",
         "01009",
         25,
         8},
        {"/B25 on 1024",
         {"/B25"},
         1024,
         30,
         80,
         "02000",
         "B",
         "01004",
         "0080",
         "01600",
         "01005",
         25,
         4},
        {"packed on 512",
         {"/R300"},
         512,
         3,
         300,
         "00300",
         "B",
         "01003",
         "0300",
         "     ",
         "01004",
         1,
         3},
        {"end of head 0 on 1024",
         {"/R512"},
         1024,
         16,
         512,
         "01024",
         "B",
         "01008",
         "0512",
         "     ",
         "01101",
         2,
         8},
        {"spanning on 512",
         {"/R513"},
         512,
         2,
         513,
         "00513",
         " ",
         "01004",
         "    ",
         "     ",
         "01005",
         1,
         4},
    };
    for (const figures_row& row : rows) {
        SCOPED_TRACE(row.what);
        create_image(row.sector_size, 0, row.format);
        std::size_t line_length = row.line_length != 0 ? row.line_length : row.record_length;
        std::string path = source_file(row.file, numbered_lines(row.lines, line_length));
        test::set_file_date(path, row.year, row.month, row.day);
        std::vector<std::string> arguments = {
            row.pattern != nullptr ? row.pattern : std::string("a:") + row.file, "b:"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        test::run_result r = hostdisk(arguments);
        std::remove(path.c_str());  // the next row's file is the only one
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string name = std::string(row.file).substr(0, std::string(row.file).find('.'));
        name.resize(8, ' ');
        std::string expected_console = banner() + file_line(row.file, name, row.lines);
        EXPECT_EQ(r.err, expected_console) << test::first_difference(expected_console, r.err);
        EXPECT_EQ(r.out, "");

        auto disk = reader();
        EXPECT_EQ(disk.label(8, 0).bytes,
                  hdr1_over(free_label(row.sector_size, 8),
                            {name, row.block_length, row.attribute, "01001", row.end_of_extent,
                             row.date, row.record_length_text, row.offset, row.end_of_data}));
        std::vector<std::string> records;
        for (int n = 1; n <= row.lines; ++n)
            records.push_back(text_record(numbered_line(n, line_length), row.record_length));
        std::size_t unit_bytes =
            row.records_per_unit * row.record_length <= static_cast<std::size_t>(row.sector_size)
                ? static_cast<std::size_t>(row.sector_size)
                : (row.records_per_unit * row.record_length + row.sector_size - 1) /
                      row.sector_size * row.sector_size;
        std::string expected = blocks_of(records, row.records_per_unit, unit_bytes);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(row.sectors * row.sector_size));
        std::string data = disk.sectors(1001, row.sectors);
        EXPECT_EQ(data, expected) << test::first_difference(expected, data);
        // The next free label is untouched.
        EXPECT_EQ(disk.label(9, 0).bytes, free_label(row.sector_size, 9));
    }
}

// Where the data set of a new file goes: behind the highest active extent (a deleted data set
// further out plays no part), behind the extension cylinders of the diskette or of /F2.
struct start_row {
    const char* what;
    int extension_cylinders;                                   // of the diskette made for the run
    std::vector<std::pair<std::int32_t, std::string>> labels;  // put on it first, half 0
    std::vector<std::string> options;
    std::string input;  // the answer to /F's question
    int lines;
    std::int32_t label;  // the sector of the new label (half 0)
    const char *beginning_of_extent, *end_of_extent, *end_of_data;
};

TEST_F(ConversionRun, WhereTheNewDataSetGoes) {
    const start_row rows[] = {
        {"behind the highest active extent",
         0,
         {{8, active_label_over(free_label(256, 8), "OLDA", "01126")},
          {9, active_label_over(free_label(256, 9), "OLDB", "05020")},
          {10, active_label_over(free_label(256, 10), "GONE", "60000").replace(0, 3, "DDR")}},
         {},
         "",
         4,
         10,
         "05021",
         "05022",
         "05023"},
        {"behind the extension cylinders", 2, {}, {}, "", 1, 8, "03001", "03001", "03002"},
        {"formatted first with extension cylinders",
         0,
         {},
         {"/F2"},
         "y",
         2,
         8,
         "03001",
         "03001",
         "03002"},
    };
    for (const start_row& row : rows) {
        SCOPED_TRACE(row.what);
        create_image(256, row.extension_cylinders);
        for (const auto& [cchss, label] : row.labels) reader().put_label(cchss, 0, label);
        std::string path = source_file("NEW.TXT", numbered_lines(row.lines));
        std::vector<std::string> arguments = {"a:NEW.TXT", "b:"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        test::run_result r = hostdisk(arguments, row.input);
        std::remove(path.c_str());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        auto disk = reader();
        label_text l = disk.label(row.label, 0);
        EXPECT_EQ(l.name(), "NEW     ");
        EXPECT_EQ(l.field(beginning_of_extent_field), row.beginning_of_extent);
        EXPECT_EQ(l.field(end_of_extent_field), row.end_of_extent);
        EXPECT_EQ(l.field(end_of_data_field), row.end_of_data);
        // Three records to a sector: the first sector holds the first three lines.
        std::string records;
        for (int n = 1; n <= row.lines && n <= 3; ++n) records += text_record(numbered_line(n), 80);
        std::int32_t first = std::stoi(row.beginning_of_extent);
        EXPECT_EQ(disk.sector(first).substr(0, records.size()), records);
    }
}

// A name that a free label bears is no duplicate; an active one refuses that file only.
TEST_F(ConversionRun, DuplicateNames) {
    create_image();
    {
        auto disk = reader();
        disk.put_label(8, 0,
                       active_label_over(free_label(256, 8), "FOO", "01003").replace(0, 3, "DDR"));
        // BAR stands in the last label slot, the second half of sector 126, so the search for
        // duplicates has to go through the whole label area and not stop at the first free slot.
        disk.put_label(126, 1, active_label_over(free_label(256, 78), "BAR", "01003"));
    }
    source_file("BAR.TXT", numbered_lines(1));
    source_file("FOO.TXT", numbered_lines(2));
    source_file("ZED.DAT", numbered_lines(3));
    test::run_result r = hostdisk({"a:*.*", "b:"});
    // A refused file does not make the run fail: the exit code stays 0 and the files after it are
    // still converted.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The refused file's line has only its head, then the cursor moves back and the message
    // follows. No record count is expected for it.
    std::string expected = banner() + file_line_head("BAR.TXT", "BAR     ") + text::cursor_back_13 +
                           test::sjis_of(text::duplicate_data_set) +
                           file_line("FOO.TXT", "FOO     ", 2) +
                           file_line("ZED.DAT", "ZED     ", 3);
    EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
    auto disk = reader();
    EXPECT_EQ(disk.label(8, 0).name(), "FOO     ");
    // BAR's extent ends at 01003, so FOO starts at 01004. Its two records fit one sector, and ZED
    // follows at 01005. The refused file uses up neither a slot nor a sector.
    EXPECT_EQ(disk.label(8, 0).field(beginning_of_extent_field), "01004");
    EXPECT_EQ(disk.label(9, 0).name(), "ZED     ");
    EXPECT_EQ(disk.label(9, 0).field(beginning_of_extent_field), "01005");
    EXPECT_EQ(disk.label(126, 1).name(), "BAR     ");
    EXPECT_EQ(disk.label(126, 1).field(end_of_extent_field), "01003");
}

// A data set of the run counts for the following files: FOO.TXT after FOO is refused.
TEST_F(ConversionRun, DataSetsOfTheSameRunCount) {
    create_image();
    // Both source names give the data set name FOO, because the extension is left out.
    source_file("FOO", numbered_lines(1));
    source_file("FOO.TXT", numbered_lines(1));
    test::run_result r = hostdisk({"a:*.*", "b:"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(test::sjis_of(text::duplicate_data_set)), std::string::npos);
    auto disk = reader();
    EXPECT_EQ(disk.label(8, 0).name(), "FOO     ");
    // A free slot bears the state DDR, so this shows that the refused second file left slot 9
    // alone.
    EXPECT_EQ(disk.label(9, 0).state(), "DDR");
}

TEST_F(ConversionRun, FullLabelAreaEndsTheRun) {
    create_image();
    {
        auto disk = reader();
        int n = 0;
        // Every slot gets an active label. The counter makes the names distinct, and NEW is not
        // among them, so the run can fail only for want of a slot and not over a duplicate name.
        for (auto [cchss, half] : label_places(0))
            disk.put_label(
                cchss, half,
                active_label_over(free_label(256, 8), "S" + std::to_string(n++), "01001"));
    }
    // All the active extents end at 01001, so a new data set would start at 01002. Comparing the
    // sectors from there on shows that no data are written when there is no slot for the label.
    std::string before = reader().sectors(1002, 52);
    source_file("NEW.TXT", numbered_lines(5));
    test::run_result r = hostdisk({"a:NEW.TXT", "b:"});
    // Unlike a duplicate name, which costs one file, a full label area ends the program with exit
    // code 1.
    EXPECT_EQ(r.exit_code, 1);
    std::string expected = banner() + file_line_head("NEW.TXT", "NEW     ") + text::cursor_back_13 +
                           test::sjis_of(text::index_full);
    EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
    EXPECT_EQ(reader().sectors(1002, 52), before);
}

TEST_F(ConversionRun, CreationDates) {
    struct row {
        int year, month, day;
        std::string expected;
    };
    for (const row& d : {row{2005, 3, 12, "050312"}, row{1991, 11, 7, "911107"},
                         row{1980, 1, 1, "800101"}, row{2099, 12, 31, "991231"},
                         row{1970, 6, 1, today_yymmdd()}}) {  // before 1980: no valid date
        create_image();
        std::string path = source_file("D.TXT", "X\r\n");
        test::set_file_date(path, d.year, d.month, d.day);
        test::run_result r = hostdisk({"a:D.TXT", "b:"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(reader().label(8, 0).field(creation_date_field), d.expected) << d.year;
    }
}

TEST_F(ConversionRun, DataSetNames) {
    create_image();
    source_file("README", "X\n");
    source_file("A.B.C", "X\n");
    source_file("LONGNAME.DAT", "X\n");
    test::run_result r = hostdisk({"a:*.*", "b:"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // A.B.C cannot be an MS-DOS name: it is AB~72DX0.C there.
    std::string expected = banner() + file_line("AB~72DX0.C", "AB~72DX0", 1) +
                           file_line("LONGNAME.DAT", "LONGNAME", 1) +
                           file_line("README", "README  ", 1);
    EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
    auto disk = reader();
    EXPECT_EQ(disk.label(8, 0).name(), "AB~72DX0");
    EXPECT_EQ(disk.label(9, 0).name(), "LONGNAME");
    EXPECT_EQ(disk.label(10, 0).name(), "README  ");
    EXPECT_EQ(disk.label(10, 0).field(beginning_of_extent_field), "01003");
}

// The three labels of a run land in both halves of the two-label sectors, and the second half
// is written back with the first half as the run left it.
TEST_F(ConversionRun, LabelsInTwoLabelSectors) {
    create_image();
    {
        auto disk = reader();
        // Fills the slots of head 0, sectors 8 to 26, which are used with one label each. The next
        // free slot is then the first half of sector 101, where sectors hold two.
        for (int s = 8; s <= 26; ++s)
            disk.put_label(s, 0,
                           active_label_over(free_label(256, s), "T" + std::to_string(s), "01001"));
    }
    source_file("ONE.TXT", numbered_lines(1));
    source_file("TWO.TXT", numbered_lines(1));
    source_file("XYZ.TXT", numbered_lines(1));
    test::run_result r = hostdisk({"a:*.TXT", "b:"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto disk = reader();
    EXPECT_EQ(disk.label(101, 0).name(), "ONE     ");
    EXPECT_EQ(disk.label(101, 1).name(), "TWO     ");
    EXPECT_EQ(disk.label(102, 0).name(), "XYZ     ");
    // The old labels all end at 01001, so ONE takes 01002, TWO 01003 and XYZ 01004.
    EXPECT_EQ(disk.label(101, 1).field(beginning_of_extent_field), "01003");
    // The half behind XYZ must still be the free label with its own number: 26 for head 0, then
    // two to a sector, which makes the second half of sector 102 number 30.
    EXPECT_EQ(disk.label(102, 1).bytes, free_label(256, 30));
}

// A sync interval for the drive while the test runs (ms; -1 the drive's own).
struct sync_interval {
    long previous;
    explicit sync_interval(long ms) : previous(drives_of_run().sync_interval_ms) {
        drives_of_run().sync_interval_ms = ms;
    }
    ~sync_interval() { drives_of_run().sync_interval_ms = previous; }
};

// The labels of many data sets wait for their data in one group: the data is synced once and
// the labels once more, however many files; with no interval each label waits for a sync of
// its own data as one file at a time does. The image is the same.
TEST_F(ConversionRun, ManyDataSetsAreMadeDurableInOneGroup) {
    create_image();
    for (int i = 0; i < 20; ++i)
        source_file("F" + std::to_string(10 + i) + ".TXT", numbered_lines(4 + i, i));
    source_file("F30.TXT", "");
    std::string images[2];
    long syncs[2] = {};
    for (int pass = 0; pass < 2; ++pass) {
        create_image();
        sync_interval interval(pass == 0 ? 3600 * 1000 : 0);
        bound_drive source_drive(test::drives(), 0, source), image_drive(test::drives(), 1, image);
        std::string err;
        console_capture(&err);
        long before = floppy_counters_now().flushes;
        char program[] = "hostdisk", files[] = "a:*.TXT", drive[] = "b:", blocking[] = "/B25";
        char* arguments[] = {program, files, drive, blocking, nullptr};
        int code = run_hostdisk(4, arguments);
        syncs[pass] = floppy_counters_now().flushes - before;
        console_capture(nullptr);
        EXPECT_EQ(code, 0) << err;
        images[pass] = test::read_file(image);
    }
    // The empty last file has no data: the barrier before its label, after label writes
    // alone, makes the group durable (two syncs), and the end syncs its label.
    EXPECT_EQ(syncs[0], 3);
    EXPECT_EQ(syncs[1], 22);  // one before each of the 21 labels, one at the end
    EXPECT_EQ(test::first_difference(images[0], images[1]), "");
}

// A source file that cannot be opened: no date either ("setftime err" on standard output, the
// one text there), then the read error, and the program ends.
TEST(ConvertFile, SourceFileThatCannotBeOpened) {
    run of_run;
    of_run.settings.drive = 1;
    console_events events(of_run.settings);
    of_run.events = &events;
    std::string directory = test::make_temp_dir() + "/";
    std::string err, out;
    console_capture(&err, &out);
    int code = -1;
    try {
        convert_file(of_run, directory, "MISSING.TXT");
    } catch (const program_end& end) {
        code = end.code;
        EXPECT_EQ(end.reason, end_reason::source_unreadable);
        EXPECT_EQ(end.file, directory + "MISSING.TXT");
        console_end_message(end);
    }
    console_capture(nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, text::date_warning);
    EXPECT_EQ(err, test::sjis_of(text::file_line_name, "MISSING.TXT") +
                       test::sjis_of(text::file_read_error, (directory + "MISSING.TXT").c_str()));
}

TEST(ConvertFile, CreationDateOfAFileWithoutADate) {
    std::string out;
    console_capture(nullptr, &out);
    run of_run;
    console_events events(of_run.settings);
    std::int32_t date = file_creation_date(events, test::make_temp_dir() + "/NONE");
    console_capture(nullptr);
    EXPECT_EQ(out, text::date_warning);
    char today[16];
    std::snprintf(today, sizeof today, "%06d", date);
    EXPECT_EQ(today, today_yymmdd());
}

}  // namespace
