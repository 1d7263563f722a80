// SPDX-License-Identifier: MIT
// How source files become records on the diskette, end to end through build/hostdisk: text
// lines and their ends, long lines, binary pieces, every kanji code, the end of the data area,
// the record counter, and a source file that cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include "convert/diskette_fixture.h"

namespace {

using namespace fixture;

using RecordWriter = diskette_run;

// The records of a run of a.TXT, read back from the data area (packed, 256-byte sectors).
std::vector<std::string> records_on_disk(diskette_reader& disk, std::size_t record_length,
                                         int count) {
    std::size_t per_sector = 256 / record_length;
    std::vector<std::string> records;
    std::string sector;
    for (int n = 0; n < count; ++n) {
        if (n % per_sector == 0) sector = disk.sector(1001 + static_cast<int>(n / per_sector));
        records.push_back(sector.substr(n % per_sector * record_length, record_length));
    }
    return records;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char h[4];
    for (unsigned char c : bytes) {
        std::snprintf(h, sizeof h, "%02X ", c);
        out += h;
    }
    return out;
}

struct text_row {
    const char* what;
    std::string content;
    std::vector<std::string> records;  // texts of the 10-byte records
};

TEST_F(RecordWriter, TextLines) {
    const text_row rows[] = {
        {"CR LF", "AB\r\nCD\r\n", {"AB", "CD"}},
        {"LF alone", "AB\nCD\n", {"AB", "CD"}},
        {"a lone CR is a control byte", "AB\rCD\r\n", {"ABCD"}},
        {"empty lines", "\r\n\r\nA\r\n", {"", "", "A"}},
        {"0x1A ends the file", std::string("AB\r\nCD\r\n\x1A") + "EF\r\n", {"AB", "CD"}},
        {"0x1A first",
         "\x1A"
         "AB\r\n",
         {}},
        {"empty file", "", {}},
        // The last line is converted without a final line end, or with 0x1A right after it.
        {"no final line end", "AB\r\nCD", {"AB", "CD"}},
        {"0x1A right after the text", "AB\r\nCD\x1A", {"AB", "CD"}},
        {"one line without an end", "XYZ", {"XYZ"}},
        {"a CR at the very end", "AB\r", {"AB"}},
        // A zero byte is dropped like any control byte; it does not cut the line.
        {"zero byte", std::string("A\0B\r\n", 5), {"AB"}},
        {"control bytes",
         "A\tB\x01"
         "C\x7F\r\n",
         {"ABC"}},
        // No character of a long line is lost.
        {"exactly the record length", "0123456789\r\n", {"0123456789"}},
        {"record length + 1", "0123456789X\r\n", {"0123456789", "X"}},
        {"two records exactly", "0123456789ABCDEFGHIJ\r\n", {"0123456789", "ABCDEFGHIJ"}},
        {"long line",
         "0123456789ABCDEFGHIJKLMNO\r\nZ\r\n",
         {"0123456789", "ABCDEFGHIJ", "KLMNO", "Z"}},
        {"long last line without an end",
         "0123456789ABCDEFGHIJK",
         {"0123456789", "ABCDEFGHIJ", "K"}},
        {"record length + 1 without an end", "0123456789X", {"0123456789", "X"}},
    };
    for (const text_row& row : rows) {
        SCOPED_TRACE(row.what);
        create_image();
        source_file("A.TXT", row.content);
        test::run_result r = hostdisk({"a:A.TXT", "b:", "/R10"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        int count = static_cast<int>(row.records.size());
        EXPECT_EQ(r.err, banner() + file_line("A.TXT", "A       ", count));
        auto disk = reader();
        std::vector<std::string> expected;
        for (const std::string& t : row.records) expected.push_back(text_record(t, 10));
        EXPECT_EQ(records_on_disk(disk, 10, count), expected);
        char end_of_data[16];
        std::snprintf(end_of_data, sizeof end_of_data, "%05d", 1001 + (count + 24) / 25);
        EXPECT_EQ(disk.label(8, 0).field(end_of_data_field), end_of_data);
    }
}

struct kanji_row {
    const char* what;
    std::vector<std::string> options;
    const char* banner_code;
    std::string content;  // Shift-JIS
    std::vector<std::string> records;
};

TEST_F(RecordWriter, KanjiCodesThroughTheWholePath) {
    // A, the kanji あ, the ideographic space, b, a line end.
    const std::string example =
        "A\x82\xA0\x81\x40"
        "b\r\n";
    // あいうえおかきくけこ: ten kanji, two bytes each.
    const std::string kana =
        "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x82\xAF\x82\xB1\r\n";
    const kanji_row rows[] = {
        {"JEF", {"/KC=JEF"}, "JEF", example, {"\xC1\x28\xA4\xA2\x40\x40\x29\x59\x40\x40"}},
        {"JEF /K1", {"/K1"}, "JEF", example, {"\xC1\xA4\xA2\x40\x40\x59\x40\x40\x40\x40"}},
        {"JEF /K2", {"/K2"}, "JEF", example, {"\xC1\x22\x21\x7C\x59\x40\x40\x40\x40\x40"}},
        {"KEIS", {"/KC=KEIS"}, "KEIS", example, {"\xC1\x0A\x42\xA4\xA2\xA1\xA1\x0A\x41\x59"}},
        {"EJSE", {"/KC=EJSE"}, "EJSE", example, {"\xC1\x1A\x70\xE0\x7F\x4F\x4F\x1A\x71\x59"}},
        {"INTERNAL",
         {"/KC=INTERNAL"},
         "INTERNAL",
         example,
         {"\xC1\x62\x7F\x79\x4F\xC2\x40\x40\x40\x40"}},
        {"BINARY",
         {"/KC=BINARY"},
         "BINARY",
         example,
         {std::string("A\x82\xA0\x81\x40"
                      "b\r\n\0\0",
                      10)}},
        // A long line of kanji goes on record after record; a kanji that does not fit whole
        // starts the next record, which opens with its own shift-in.
        {"JEF long kanji line",
         {},
         "JEF",
         kana,
         {"\x28\xA4\xA2\xA4\xA4\xA4\xA6\xA4\xA8\x29", "\x28\xA4\xAA\xA4\xAB\xA4\xAD\xA4\xAF\x29",
          "\x28\xA4\xB1\xA4\xB3\x29\x40\x40\x40\x40"}},
        {"KEIS long kanji line",
         {"/KC=KEIS"},
         "KEIS",
         kana,
         {"\x0A\x42\xA4\xA2\xA4\xA4\xA4\xA6\xA4\xA8", "\x0A\x42\xA4\xAA\xA4\xAB\xA4\xAD\xA4\xAF",
          "\x0A\x42\xA4\xB1\xA4\xB3\x0A\x41\x40\x40"}},
        // A kanji whose lead byte is the last character a read takes is kept whole.
        {"kanji behind ten characters",
         {},
         "JEF",
         "0123456789\x82\xA0\r\n",
         {"\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9", "\x28\xA4\xA2\x29\x40\x40\x40\x40\x40\x40"}},
    };
    for (const kanji_row& row : rows) {
        SCOPED_TRACE(row.what);
        create_image();
        source_file("K.TXT", row.content);
        std::vector<std::string> arguments = {"a:K.TXT", "b:", "/R10"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        test::run_result r = hostdisk(arguments);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        int count = static_cast<int>(row.records.size());
        EXPECT_EQ(r.err, banner(row.banner_code) + file_line("K.TXT", "K       ", count));
        auto disk = reader();
        std::vector<std::string> on_disk = records_on_disk(disk, 10, count);
        for (int n = 0; n < count; ++n)
            EXPECT_EQ(hex(on_disk[n]), hex(row.records[n])) << "record " << n + 1;
    }
}

// A source file, the options and record length of its run, and the records it gives.
struct run_row {
    const char* what;
    std::vector<std::string> options;
    std::string content;
    std::size_t record_length;
    std::vector<std::string> records;
};

// Each row through build/hostdisk on a D88 and an IMD diskette: the records on the diskette.
void expect_records_of_runs(RecordWriter& run, const std::vector<run_row>& rows) {
    for (const char* format : {"d88", "imd"}) {
        for (const run_row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + ", " + format);
            run.create_image(256, 0, format);
            run.source_file("F.TXT", row.content);
            std::vector<std::string> arguments = {"a:F.TXT",
                                                  "b:", "/R" + std::to_string(row.record_length)};
            arguments.insert(arguments.end(), row.options.begin(), row.options.end());
            test::run_result r = run.hostdisk(arguments);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            int count = static_cast<int>(row.records.size());
            const char* code = row.options.empty() ? "JEF" : row.options[0].c_str() + 4;
            EXPECT_EQ(r.err, banner(code) + file_line("F.TXT", "F       ", count));
            auto disk = run.reader();
            std::vector<std::string> on_disk = records_on_disk(disk, row.record_length, count);
            for (int n = 0; n < count; ++n)
                EXPECT_EQ(hex(on_disk[n]), hex(row.records[n])) << "record " << n + 1;
        }
    }
}

// A run of kanji is closed with its shift-out whenever that fits: the character behind it,
// which does not, begins the next record.
TEST_F(RecordWriter, ShiftOutAtTheEndOfTheRecord) {
    expect_records_of_runs(
        *this,
        {
            {"JEF, end of line", {}, "\x82\xA0\r\n", 4, {"\x28\xA4\xA2\x29"}},
            {"KEIS, end of line", {"/KC=KEIS"}, "\x82\xA0\r\n", 6, {"\x0A\x42\xA4\xA2\x0A\x41"}},
            {"EJSE, end of line", {"/KC=EJSE"}, "\x82\xA0\r\n", 6, {"\x1A\x70\xE0\x7F\x1A\x71"}},
            {"KEIS, no room for the shift-out",
             {"/KC=KEIS"},
             "\x82\xA0\r\n",
             5,
             {"\x0A\x42\xA4\xA2\x40"}},
            {"JEF, a letter",
             {},
             "\x82\xA0"
             "A\r\n",
             4,
             {"\x28\xA4\xA2\x29", text_record("A", 4)}},
            {"KEIS, a letter",
             {"/KC=KEIS"},
             "\x82\xA0"
             "A\r\n",
             6,
             {"\x0A\x42\xA4\xA2\x0A\x41", text_record("A", 6)}},
            {"EJSE, a letter",
             {"/KC=EJSE"},
             "\x82\xA0"
             "A\r\n",
             6,
             {"\x1A\x70\xE0\x7F\x1A\x71", text_record("A", 6)}},
        });
}

// Blanks behind the last character of a line are the record's own fill: what a record leaves
// of them, up to the line end or the end of the file, makes no record of its own. Blanks
// inside a line that goes on stay, and a line of blanks is still a record.
TEST_F(RecordWriter, TrailingBlanksAreTheRecordsFill) {
    std::string kanji_39;
    for (int n = 0; n < 39; ++n) kanji_39 += "\x88\x9F";  // 亜
    std::string jef_39 = "\x28";
    for (int n = 0; n < 39; ++n) jef_39 += "\xB0\xA1";
    const std::vector<run_row> rows = {
        {"kanji, a blank", {}, "\x88\x9F \r\n", 4, {"\x28\xB0\xA1\x29"}},
        {"kanji, blanks, letter",
         {},
         "\x88\x9F   A\r\n",
         4,
         {"\x28\xB0\xA1\x29", "\x40\x40\x40\xC1"}},
        {"kanji, a blank, KEIS", {"/KC=KEIS"}, "\x88\x9F \r\n", 6, {"\x0A\x42\xB0\xA1\x0A\x41"}},
        {"kanji, blanks, EJSE",
         {"/KC=EJSE"},
         "\x88\x9F    \r\nB\r\n",
         5,
         {"\x1A\x70\xF0\x4F\x40", text_record("B", 5)}},
        {"39 kanji and 2 blanks", {}, kanji_39 + "  \r\n", 80, {jef_39 + "\x29"}},
        {"39 kanji and 2 blanks, no line end", {}, kanji_39 + "  ", 80, {jef_39 + "\x29"}},
        {"letters, a blank", {}, "ABCD \r\n", 4, {text_record("ABCD", 4)}},
        {"letters, blanks",
         {},
         "ABCD   \r\nE\r\n",
         4,
         {text_record("ABCD", 4), text_record("E", 4)}},
        {"letters, blanks, end of file", {}, "ABCD  ", 4, {text_record("ABCD", 4)}},
        {"ten blanks behind", {}, "0123456789          \r\n", 10, {text_record("0123456789", 10)}},
        {"blanks inside the line",
         {},
         "ABCD    X\r\n",
         4,
         {text_record("ABCD", 4), text_record("", 4), text_record("X", 4)}},
        {"blanks inside, a long way",
         {},
         "ABCD" + std::string(13, ' ') + "XY  \r\n",
         4,
         {text_record("ABCD", 4), text_record("", 4), text_record("", 4), text_record("", 4),
          text_record(" XY", 4)}},
        {"a line of blanks",
         {},
         "AB\r\n   \r\nCD\r\n",
         4,
         {text_record("AB", 4), text_record("", 4), text_record("CD", 4)}},
    };
    expect_records_of_runs(*this, rows);
}

// The bytes the conversion drops (a tab, any other control byte) behind a full record are its
// fill as the blanks there are: up to the line end or the end of the file they make no record
// of their own, read ahead or not; before a character the line goes on.
TEST_F(RecordWriter, DroppedBytesBehindAFullRecordAreItsFill) {
    const std::vector<run_row> rows = {
        {"a tab", {}, "ABCD\t\r\nE\r\n", 4, {text_record("ABCD", 4), text_record("E", 4)}},
        {"tabs and blanks", {}, "ABCD \t \t\x7F\r\n", 4, {text_record("ABCD", 4)}},
        {"a tab, end of file", {}, "ABCD\t", 4, {text_record("ABCD", 4)}},
        {"kanji and a tab",
         {},
         "\x82\xA0\x82\xA2\t\r\n",
         4,
         {"\x28\xA4\xA2\x29", "\x28\xA4\xA4\x29"}},
        {"tabs, then a letter",
         {},
         "ABCD\t\t\tX\r\n",
         4,
         {text_record("ABCD", 4), text_record("X", 4)}},
        // Fill that text follows stays where it was, taking room in the input as dropped bytes
        // do anywhere in a line.
        {"tabs, then more text than a record",
         {},
         "ABCD\t \tXYZW\r\n",
         4,
         {text_record("ABCD", 4), text_record(" X", 4), text_record("YZW", 4)}},
        {"a line of tabs",
         {},
         "AB\r\n\t\t\t\t\t\t\r\nCD\r\n",
         4,
         {text_record("AB", 4), text_record("", 4), text_record("CD", 4)}},
    };
    expect_records_of_runs(*this, rows);
}

struct binary_row {
    const char* what;
    std::string record_length;
    std::size_t file_size;
    int records, sectors;
    const char *block_length, *end_of_extent, *end_of_data, *offset;
};

// Binary pieces of record_length bytes, the last one padded with zero bytes and counted.
TEST_F(RecordWriter, BinaryPieces) {
    const binary_row rows[] = {
        {"250 bytes in pieces of 100", "/R100", 250, 3, 2, "00200", "01002", "01003", "00100"},
        {"200 bytes", "/R100", 200, 2, 1, "00200", "01001", "01002", "     "},
        {"one byte", "/R100", 1, 1, 1, "00200", "01001", "01002", "00100"},
        {"empty", "/R100", 0, 0, 0, "00200", "00126", "01001", "     "},
        {"spanning, 301 bytes", "/R300", 301, 2, 4, "00300", "01004", "01005", "     "},
    };
    for (const binary_row& row : rows) {
        SCOPED_TRACE(row.what);
        create_image();
        std::string content;
        for (std::size_t i = 0; i < row.file_size; ++i)
            content += static_cast<char>(i * 7 % 256);  // 0x00, 0x0A, 0x0D and 0x1A among them
        source_file("B.BIN", content);
        test::run_result r = hostdisk({"a:B.BIN", "b:", row.record_length, "/KC=BINARY"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, banner("BINARY") + file_line("B.BIN", "B       ", row.records));
        auto disk = reader();
        label_text l = disk.label(8, 0);
        EXPECT_EQ(l.field(block_length_field), row.block_length);
        EXPECT_EQ(l.field(end_of_extent_field), row.end_of_extent);
        EXPECT_EQ(l.field(end_of_data_field), row.end_of_data);
        EXPECT_EQ(l.field(offset_to_next_record_field), row.offset);
        std::size_t length = std::stoul(row.record_length.substr(2));
        std::vector<std::string> records;
        for (std::size_t at = 0; at < content.size(); at += length) {
            records.push_back(content.substr(at, length));
            records.back().resize(length, '\0');
        }
        std::string expected =
            length > 256 ? blocks_of(records, 1, 512) : blocks_of(records, 2, 256);
        std::string data = disk.sectors(1001, row.sectors);
        EXPECT_EQ(data, expected) << test::first_difference(expected, data);
    }
}

// The counter goes on past 32,767 in the same form.
TEST_F(RecordWriter, CounterPast32767) {
    create_image();
    std::string content;
    char line[16];
    for (int n = 1; n <= 40000; ++n) {
        std::snprintf(line, sizeof line, "%07d\n", n);
        content += line;
    }
    source_file("BIG.TXT", content);
    test::run_result r = hostdisk({"a:BIG.TXT", "b:", "/R8"});
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(r.err.size() > 200 ? r.err.size() - 200 : 0);
    EXPECT_EQ(r.err, banner() + file_line("BIG.TXT", "BIG     ", 40000));
    auto disk = reader();
    label_text l = disk.label(8, 0);
    // 1250 sectors of 32 records: 24 cylinders and two sectors from 01001.
    EXPECT_EQ(l.field(end_of_extent_field), "25002");
    EXPECT_EQ(l.field(end_of_data_field), "25003");
    std::string last = disk.sector(25002);
    EXPECT_EQ(last.substr(31 * 8), text_record("0040000", 8));
    EXPECT_EQ(disk.sector(24126).substr(0, 8), text_record("0039905", 8));
}

// A source file that cannot be read ends the run; the data sets before it stay.
TEST_F(RecordWriter, ReadErrorEndsTheRun) {
    create_image();
    source_file("AA.TXT", numbered_lines(2));
    // Reading this process's memory at offset 0 fails with an I/O error.
    ASSERT_EQ(symlink("/proc/self/mem", (source + "/ZZ.TXT").c_str()), 0);
    test::run_result r = hostdisk({"a:*.TXT", "b:"});
    EXPECT_EQ(r.exit_code, 1);
    std::string expected = banner() + file_line("AA.TXT", "AA      ", 2) +
                           file_line_head("ZZ.TXT", "ZZ      ") + text::cursor_back_13 +
                           test::sjis_of(text::file_read_error, "a:ZZ.TXT");
    EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
    auto disk = reader();
    EXPECT_EQ(disk.label(8, 0).name(), "AA      ");
    EXPECT_EQ(disk.label(9, 0).bytes, free_label(256, 9));
}

// Every sector of cylinders 75 and 76 (behind the data area) with its read status.
std::vector<std::string> behind_the_data_area(const std::string& image) {
    diskette_reader disk(image, 256);
    std::vector<std::string> sectors;
    for (std::uint16_t cylinder = 75; cylinder <= 76; ++cylinder)
        for (std::uint8_t head = 0; head <= 1; ++head)
            for (std::uint8_t sector = 1; sector <= 26; ++sector) {
                std::string bytes(256, '\0');
                std::uint16_t out = 0;
                bios_disk_set_mode(test::drives(), 0x21, 0x01, 0x021A);
                std::uint16_t status =
                    bios_disk_read(test::drives(), 0x21, cylinder, head, sector, 1,
                                   reinterpret_cast<std::uint8_t*>(bytes.data()), out);
                sectors.push_back(std::to_string(status) + ":" + bytes);
            }
    return sectors;
}

struct disk_full_row {
    const char* what;
    std::vector<std::string> options;
    const char* end_of_last_extent;  // of the data set already on the diskette
    int lines;
    std::size_t line_length;
    int records_counted;  // before the refusal (0: the run completes)
    int sectors_written;  // from the new data set's start
};

// The end of the data area: a write that would reach cylinder 75 is refused before anything
// of it is written, and the data set gets no label.
TEST_F(RecordWriter, DiskFullOnEveryScheme) {
    const disk_full_row rows[] = {
        // packed: six sectors of three records from 74121 fill the data area
        {"packed, fits exactly", {}, "74120", 18, 80, 0, 6},
        {"packed, one record too many", {}, "74120", 19, 80, 19, 6},
        {"packed, a sector too many", {}, "74120", 25, 80, 21, 6},
        // blocked: a block of eight sectors from 74121 would cover 75001 and 75002
        {"blocked, the first block", {"/B25"}, "74120", 30, 80, 25, 0},
        {"blocked, the last block partial", {"/B25"}, "74120", 3, 80, 3, 0},
        {"blocked, fits exactly", {"/B25"}, "74118", 25, 80, 0, 8},
        {"blocked, the second block", {"/B25"}, "74118", 26, 80, 26, 8},
        // spanning: two sectors per record
        {"spanning, fits exactly", {"/R300"}, "74122", 2, 300, 0, 4},
        {"spanning, the last record", {"/R300"}, "74122", 3, 300, 3, 4},
        {"spanning, across the end", {"/R300"}, "74125", 1, 300, 1, 0},
    };
    for (const disk_full_row& row : rows) {
        SCOPED_TRACE(row.what);
        create_image();
        {
            auto disk = reader();
            disk.put_label(8, 0,
                           active_label_over(free_label(256, 8), "OLD", row.end_of_last_extent));
        }
        std::int32_t start = std::stoi(row.end_of_last_extent) + 1;
        std::string before_area = reader().sectors(start, 26 - start % 100 + 1);
        std::vector<std::string> before_behind = behind_the_data_area(image);
        source_file("NEW.TXT", numbered_lines(row.lines, row.line_length));
        std::vector<std::string> arguments = {"a:NEW.TXT", "b:"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        test::run_result r = hostdisk(arguments);

        std::string expected_console = banner();
        if (row.records_counted == 0) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            expected_console += file_line("NEW.TXT", "NEW     ", row.lines);
        } else {
            EXPECT_EQ(r.exit_code, 1);
            std::string line = file_line("NEW.TXT", "NEW     ", row.records_counted);
            expected_console +=
                line.substr(0, line.rfind("\033[13D")) + test::sjis_of(text::disk_full);
        }
        EXPECT_EQ(r.err, expected_console) << test::first_difference(expected_console, r.err);

        EXPECT_EQ(behind_the_data_area(image), before_behind);
        auto disk = reader();
        std::string area = disk.sectors(start, 26 - start % 100 + 1);
        std::size_t written = static_cast<std::size_t>(row.sectors_written) * 256;
        std::vector<std::string> records;
        for (int n = 1; n <= row.lines; ++n)
            records.push_back(text_record(numbered_line(n, row.line_length), row.line_length));
        std::string expected = row.line_length > 256 ? blocks_of(records, 1, 512)
                               : row.options.empty() ? blocks_of(records, 3, 256)
                                                     : blocks_of(records, 25, 2048);
        EXPECT_EQ(area.substr(0, written), expected.substr(0, written));
        EXPECT_EQ(area.substr(written), before_area.substr(written))
            << "written behind the data set";
        label_text l = disk.label(9, 0);
        if (row.records_counted == 0) {
            EXPECT_EQ(l.name(), "NEW     ");
            EXPECT_EQ(l.field(end_of_data_field), "75001");
            EXPECT_EQ(l.field(end_of_extent_field), "74126");
        } else {
            EXPECT_EQ(l.bytes, free_label(256, 9));
        }
    }
}

// A failure in the middle of a run keeps the data sets completed before it.
TEST_F(RecordWriter, DiskFullKeepsEarlierDataSets) {
    create_image();
    {
        auto disk = reader();
        disk.put_label(8, 0, active_label_over(free_label(256, 8), "OLD", "74026"));
    }
    source_file("A.TXT", numbered_lines(4));
    source_file("B.TXT", numbered_lines(100));
    source_file("C.TXT", numbered_lines(1));
    test::run_result r = hostdisk({"a:*.TXT", "b:"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.find("C.TXT"), std::string::npos);
    auto disk = reader();
    label_text a = disk.label(9, 0);
    EXPECT_EQ(a.name(), "A       ");
    EXPECT_EQ(a.field(beginning_of_extent_field), "74101");
    EXPECT_EQ(a.field(end_of_data_field), "74103");
    EXPECT_EQ(disk.sector(74102).substr(0, 80), text_record(numbered_line(4), 80));
    EXPECT_EQ(disk.label(10, 0).bytes, free_label(256, 10));
    // B's records up to the end of the data area are there, without a label.
    EXPECT_EQ(disk.sector(74126).substr(0, 80), text_record(numbered_line(70), 80));
}

}  // namespace
