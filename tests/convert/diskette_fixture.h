// SPDX-License-Identifier: MIT
// Runs of build/hostdisk on real diskette images made by hostdisk-image create, with drive A
// bound to a source directory and drive B to the image, and the diskette read back through
// the library's own drive.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "index/labels.h"
#include "support/console_texts.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace fixture {

// A 128-byte label in PC code, and its fields.
struct label_text {
    std::string bytes;
    std::string field(label_field f) const { return bytes.substr(f.offset, f.width); }
    std::string state() const { return field(label_state); }
    std::string name() const { return field(data_set_name_field); }
};

// The diskette in drive B, opened through the library for as long as this object lives.
class diskette_reader : public test::diskette_drive {
  public:
    diskette_reader(const std::string& image, int data_sector_size)
        : diskette_drive(image, data_sector_size) {}

    // The data set label at a label place, in PC code.
    label_text label(std::int32_t cchss, int half) const {
        return {
            label_sector(cchss).substr(static_cast<std::size_t>(half) * label_size, label_size)};
    }
    void put_label(std::int32_t cchss, int half, const std::string& pc_label) const {
        std::string s = label_sector(cchss);
        s.replace(static_cast<std::size_t>(half) * label_size, label_size, pc_label);
        write_label_sector(cchss, s);
    }
};

// Label places in label order: {cchss, half}.
inline std::vector<std::pair<std::int32_t, int>> label_places(int extension_cylinders) {
    std::vector<std::pair<std::int32_t, int>> places;
    for (int s = 8; s <= 26; ++s) places.push_back({s, 0});
    for (int c = 0; c <= extension_cylinders; ++c)
        for (int h = c == 0 ? 1 : 0; h <= 1; ++h)
            for (int s = 1; s <= 26; ++s)
                for (int half = 0; half < 2; ++half)
                    places.push_back({c * 1000 + h * 100 + s, half});
    return places;
}

// An active label of the given name whose extent ends at end_of_extent, over a free label. Its
// extent begins at beginning_of_extent, by default on the end of extent itself; its end of data
// is its beginning (no data), so that the label is a sound one wherever the extent is.
inline std::string active_label_over(std::string free_label, const std::string& name,
                                     const char* end_of_extent,
                                     const char* beginning_of_extent = nullptr) {
    if (beginning_of_extent == nullptr) beginning_of_extent = end_of_extent;
    free_label.replace(0, 3, "HDR");
    std::string padded = (name + "        ").substr(0, 8);
    free_label.replace(data_set_name_field.offset, 8, padded);
    free_label.replace(beginning_of_extent_field.offset, 5, beginning_of_extent);
    free_label.replace(end_of_extent_field.offset, 5, end_of_extent);
    free_label.replace(end_of_data_field.offset, 5, beginning_of_extent);
    return free_label;
}

inline std::string today_yymmdd() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_year % 100, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

// One source directory (drive A) and one fresh diskette image (drive B).
struct diskette_run : ::testing::Test {
    std::string directory = test::make_temp_dir();
    std::string source = directory + "/source";
    std::string image = directory + "/B.D88";
    int data_sector_size = 256;

    void SetUp() override { ASSERT_EQ(mkdir(source.c_str(), 0755), 0); }

    void create_image(int sector_size = 256, int extension_cylinders = 0,
                      const char* format = "d88") {
        data_sector_size = sector_size;
        image = directory + "/B." + format;
        std::remove(image.c_str());
        test::formatted_diskette({.sector_size = sector_size,
                                  .extension_cylinders = extension_cylinders,
                                  .format = format,
                                  .path = image});
    }
    std::string source_file(const std::string& name, const std::string& bytes) {
        std::string path = source + "/" + name;
        test::write_file(path, bytes);
        return path;
    }
    // build/hostdisk with these arguments; input: its standard input (the answer to /F's
    // question).
    test::run_result hostdisk(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), test::hostdisk_bin);
        return test::run_program(arguments,
                                 {{"HOSTDISK_A", source},
                                  {"HOSTDISK_B", image},
                                  {"HOSTDISK_CONSOLE", "sjis"},
                                  {"HOSTDISK_TRACE", "<unset>"},
                                  {"KC", "<unset>"}},
                                 input);
    }
    diskette_reader reader() { return diskette_reader(image, data_sector_size); }
};

}  // namespace fixture

namespace fixture {

// EBCDIC of upper-case letters, digits, the blank and . - : / , ( ) as every EBCDIC code page
// has them, written out here independently of the product's table.
inline std::string ebcdic(const std::string& text) {
    std::string out;
    for (char c : text) {
        unsigned char e = 0;
        if (c >= 'A' && c <= 'I')
            e = static_cast<unsigned char>(0xC1 + (c - 'A'));
        else if (c >= 'J' && c <= 'R')
            e = static_cast<unsigned char>(0xD1 + (c - 'J'));
        else if (c >= 'S' && c <= 'Z')
            e = static_cast<unsigned char>(0xE2 + (c - 'S'));
        else if (c >= '0' && c <= '9')
            e = static_cast<unsigned char>(0xF0 + (c - '0'));
        else if (c == ' ')
            e = 0x40;
        else if (c == '.')
            e = 0x4B;
        else if (c == '-')
            e = 0x60;
        else if (c == ':')
            e = 0x7A;
        else if (c == '/')
            e = 0x61;
        else if (c == ',')
            e = 0x6B;
        else if (c == '(')
            e = 0x4D;
        else if (c == ')')
            e = 0x5D;
        else
            ADD_FAILURE() << "no EBCDIC for '" << c << "' in the test table";
        out += static_cast<char>(e);
    }
    return out;
}

// The record of a text: its EBCDIC, filled with EBCDIC blanks to the record length.
inline std::string text_record(const std::string& text, std::size_t record_length) {
    std::string r = ebcdic(text);
    r.resize(record_length, '\x40');
    return r;
}

// Numbered lines "LINE 0001" ... of a given length (at least 9).
inline std::string numbered_line(int n, std::size_t length = 9) {
    char head[16];
    std::snprintf(head, sizeof head, "LINE %04d", n);
    std::string line = head;
    for (std::size_t i = line.size(); i < length; ++i) line += static_cast<char>('A' + i % 26);
    return line;
}
inline std::string numbered_lines(int count, std::size_t length = 9, const char* end = "\r\n") {
    std::string all;
    for (int n = 1; n <= count; ++n) all += numbered_line(n, length) + end;
    return all;
}

// The expected content of the data area in scheme B or P: records gathered into blocks of
// records_per_block, each block padded with zero bytes to block_bytes.
inline std::string blocks_of(const std::vector<std::string>& records, std::size_t records_per_block,
                             std::size_t block_bytes) {
    std::string all, block;
    for (std::size_t i = 0; i < records.size(); ++i) {
        block += records[i];
        if ((i + 1) % records_per_block == 0 || i + 1 == records.size()) {
            block.resize(block_bytes, '\0');
            all += block;
            block.clear();
        }
    }
    return all;
}

}  // namespace fixture

namespace fixture {

// A free label as a freshly formatted diskette holds it, in PC code: DDR1, DATAnn, the
// block length of the sector size, BOE and EOD 75001, the record length code, the last sector
// of the data area as its end of extent, exchange type H.
inline std::string free_label(int data_sector_size, int number) {
    std::string l(label_size, ' ');
    auto put = [&](std::size_t position, const std::string& text) {
        l.replace(position - 1, text.size(), text);
    };
    put(1, "DDR1");
    char name[24];
    std::snprintf(name, sizeof name, "DATA%02d", number);
    put(6, name);
    const char* code = data_sector_size == 256 ? "1" : data_sector_size == 512 ? "2" : "3";
    const char* end = data_sector_size == 256   ? "74126"
                      : data_sector_size == 512 ? "74115"
                                                : "74108";
    put(23, data_sector_size == 1024 ? " 1024" : data_sector_size == 512 ? "  512" : "  256");
    put(29, "75001");
    put(34, code);
    put(35, end);
    put(44, "H");
    put(75, "75001");
    return l;
}

// The label a data set gets over a free label.
struct hdr1_fields {
    std::string name, block_length, attribute, start, end_of_extent, date, record_length, offset,
        end_of_data;
};
inline std::string hdr1_over(std::string l, const hdr1_fields& f) {
    auto put = [&](label_field field, const std::string& text) {
        EXPECT_EQ(text.size(), field.width) << text;
        l.replace(field.offset, field.width, text);
    };
    put(label_state, "HDR");
    put(data_set_name_field, f.name);
    put(block_length_field, f.block_length);
    put(record_attribute_field, f.attribute);
    put(beginning_of_extent_field, f.start);
    put(end_of_extent_field, f.end_of_extent);
    put(exchange_type_field, "E");
    put(creation_date_field, f.date);
    put(record_length_field, f.record_length);
    put(offset_to_next_record_field, f.offset);
    put(end_of_data_field, f.end_of_data);
    return l;
}

// The console bytes of a UTF-8 text, by the C library's converter.
inline std::string sjis(const std::string& utf8) {
    return test::iconv_to_sjis(utf8);
}

inline std::string banner(const char* kanji_code = "JEF") {
    return test::sjis_of(text::banner) + test::sjis_of(text::kanji_code_line, kanji_code);
}

// The start of a file's console line: its name, its data set's name and 変換中.
inline std::string file_line_head(const std::string& file_name, const std::string& data_set_name) {
    return test::sjis_of(text::file_line_name, file_name.c_str()) +
           test::sjis_of(text::file_line_data_set, data_set_name.c_str());
}

// The console line of one converted file.
inline std::string file_line(const std::string& file_name, const std::string& data_set_name,
                             int records) {
    std::string line = file_line_head(file_name, data_set_name);
    for (int n = 1; n <= records; ++n) line += test::filled(text::record_counter, n);
    return line + text::cursor_back_13 + test::sjis_of(text::record_count_done, records);
}

}  // namespace fixture
