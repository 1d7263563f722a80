// SPDX-License-Identifier: MIT
#include "index/labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/code_tables.h"
#include "disk/disk_address.h"
#include "disk/sector_io.h"
#include "support/diskette.h"

namespace {

// A label built independently of the templates: blanks, with each text at its position
// (counted from 1).
struct placed_text {
    int position;
    std::string text;
};
// Each text overwrites as many blanks as it has characters, so the label keeps its length as long
// as the text ends within it. Position 72, for example, becomes offset 71.
std::string label_with(const std::vector<placed_text>& texts) {
    std::string label(label_size, ' ');
    for (const auto& t : texts)
        label.replace(static_cast<std::size_t>(t.position - 1), t.text.size(), t.text);
    return label;
}

// The length is passed explicitly because a label in a byte array has no terminating null.
std::string as_text(const std::uint8_t* bytes, std::size_t length = label_size) {
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// The length check comes with the comparison of the text: a template that is one blank short or
// long would shift or cut the label when it is copied by label_size. The "1" at position 76 of
// VOL1 is the code for 256-byte sectors.
TEST(Labels, ErrorMapAndVolumeTemplates) {
    EXPECT_EQ(std::strlen(ermap_template), label_size);
    EXPECT_EQ(std::string(ermap_template), label_with({{1, "ERMAP"}}));
    EXPECT_EQ(std::strlen(vol1_template), label_size);
    EXPECT_EQ(std::string(vol1_template),
              label_with({{1, "VOL1"}, {72, "M"}, {76, "1"}, {80, "W"}}));
}

// The free label of each data sector size, every position of it.
TEST(Labels, FreeLabelTemplatePerSectorSize) {
    struct row {
        std::int16_t size;
        std::string block_length;   // positions 23-27
        std::string code;           // position 34
        std::string end_of_extent;  // positions 35-39
    };
    // The end of extent is a CCHSS number, so 74126 is cylinder 74, head 1, sector 26. Larger
    // sectors mean fewer on a track, which is why only the last two digits change: 26, 15 and 8.
    for (const row& r : {row{256, "  256", "1", "74126"}, row{512, "  512", "2", "74115"},
                         row{1024, " 1024", "3", "74108"}}) {
        SCOPED_TRACE(r.size);
        const char* t = ddr1_template(r.size);
        // A null template must end the test here, since strlen and the string constructor below
        // would read through it.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::strlen(t), label_size);
        // The beginning of extent (29) and the end of data (75) both name 75001, cylinder 75 head
        // 0 sector 1, which lies behind the end of extent on cylinder 74.
        std::string expected = label_with({{1, "DDR1"},
                                           {6, "DATA"},
                                           {23, r.block_length},
                                           {29, "75001"},
                                           {34, r.code},
                                           {35, r.end_of_extent},
                                           {44, "H"},
                                           {75, "75001"}});
        EXPECT_EQ(std::string(t), expected);
        // The code computed from the geometry must be the same character that the template carries
        // at position 34.
        EXPECT_EQ(record_length_code(test::geometry(), r.size), r.code[0]);
    }
    // A data sector size of 128 has no free label: the template is a null pointer and the code is
    // 0, not the character '0'.
    EXPECT_EQ(ddr1_template(128), nullptr);
    EXPECT_EQ(record_length_code(test::geometry(), 128), 0);
}

// The shared field positions, counted from 1 as the label layout gives them.
// The format translates the templates to EBCDIC; a load translates them back unchanged.
TEST(Labels, TemplatesSurviveTheTranslationToEbcdicAndBack) {
    for (const char* t : {ermap_template, vol1_template, ddr1_template(256), ddr1_template(512),
                          ddr1_template(1024)}) {
        std::string label(t);
        labels_to_ebcdic(reinterpret_cast<std::uint8_t*>(label.data()), label_size);
        // The first four bytes are checked in EBCDIC as well, because a translation that did
        // nothing in both directions would pass the round trip alone. The first letter picks the
        // expected bytes: VOL1, ERMA or DDR1.
        EXPECT_EQ(label.substr(0, 4), t[0] == 'V'   ? "\xE5\xD6\xD3\xF1"
                                      : t[0] == 'E' ? "\xC5\xD9\xD4\xC1"
                                                    : "\xC4\xC4\xD9\xF1");
        labels_to_pc(reinterpret_cast<std::uint8_t*>(label.data()), label_size);
        EXPECT_EQ(label, t);
    }
}

// Offsets count from 0 and the rows from 1, so the data set name at position 6 has offset 5.
// Fields may overlap here: the free label number, 10-12, lies inside the data set name, 6-13.
TEST(Labels, FieldPositions) {
    struct row {
        label_field field;
        std::size_t first, width;
    };
    for (const row& r :
         {row{vol1_extension_indicator, 65, 1}, row{vol1_record_length_code, 76, 1},
          row{label_state, 1, 3}, row{data_set_name_field, 6, 8}, row{free_label_number, 10, 3},
          row{block_length_field, 23, 5}, row{beginning_of_extent_field, 29, 5},
          row{physical_record_length_code, 34, 1}, row{end_of_extent_field, 35, 5},
          row{exchange_type_field, 44, 1}, row{creation_date_field, 48, 6},
          row{record_length_field, 54, 4}, row{offset_to_next_record_field, 58, 5},
          row{end_of_data_field, 75, 5}}) {
        EXPECT_EQ(r.field.offset + 1, r.first);
        EXPECT_EQ(r.field.width, r.width);
    }
}

// The named fields of VOL1 and of a data set label at the positions of IBM's layouts (first
// position, width), and no two of a label sharing a position.
TEST(Labels, NamedFieldTables) {
    struct row {
        const char* key;
        std::size_t first, width;
    };
    const row vol1[] = {{"label_identifier", 1, 4},   {"volume_identifier", 5, 6},
                        {"accessibility", 11, 1},     {"system_code", 25, 13},
                        {"owner_identifier", 38, 14}, {"label_extension_indicator", 65, 1},
                        {"surface_indicator", 72, 1}, {"physical_record_length_code", 76, 1},
                        {"label_version", 80, 1}};
    const row hdr1[] = {{"label_identifier", 1, 4},        {"identifier", 6, 17},
                        {"block_length", 23, 5},           {"record_attribute", 28, 1},
                        {"beginning_of_extent", 29, 5},    {"physical_record_length_code", 34, 1},
                        {"end_of_extent", 35, 5},          {"bypass_indicator", 41, 1},
                        {"data_set_security", 42, 1},      {"write_protect", 43, 1},
                        {"exchange_type", 44, 1},          {"multivolume_indicator", 45, 1},
                        {"volume_sequence_number", 46, 2}, {"creation_date", 48, 6},
                        {"record_length", 54, 4},          {"offset_to_next_record", 58, 5},
                        {"expiration_date", 67, 6},        {"verify_mark", 73, 1},
                        {"data_set_organization", 74, 1},  {"end_of_data", 75, 5}};
    auto compare = [](std::span<const named_label_field> table, std::span<const row> rows) {
        // The loop indexes the table by the number of rows, so a difference in size has to stop
        // the comparison first. Entries are compared by index, which makes their order part of the
        // check.
        ASSERT_EQ(table.size(), rows.size());
        std::vector<int> owners(label_size, 0);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_STREQ(table[k].key, rows[k].key);
            EXPECT_EQ(table[k].field.offset + 1, rows[k].first) << rows[k].key;
            EXPECT_EQ(table[k].field.width, rows[k].width) << rows[k].key;
            // Counts the fields that claim each position; a second owner raises the count to 2 and
            // fails. Positions that belong to no field stay at 0 and are allowed.
            for (std::size_t p = 0; p < table[k].field.width; ++p)
                EXPECT_EQ(++owners[table[k].field.offset + p], 1) << rows[k].key;
        }
    };
    compare(vol1_fields, vol1);
    compare(data_set_label_fields, hdr1);
}

// Numbers below 10 are padded to two digits and those from 100 on take three, so the name grows
// from six to seven characters.
TEST(Labels, FreeLabelNames) {
    EXPECT_EQ(free_label_name(8), "DATA08");
    EXPECT_EQ(free_label_name(99), "DATA99");
    EXPECT_EQ(free_label_name(100), "DATA100");
    EXPECT_EQ(free_label_name(390), "DATA390");

    std::uint8_t label[label_size];
    fill_free_label(test::geometry(), label, 1024, 8);
    EXPECT_EQ(as_text(label).substr(0, 13), "DDR1 DATA08  ");
    fill_free_label(test::geometry(), label, 256, 100);
    EXPECT_EQ(as_text(label).substr(0, 22), "DDR1 DATA100" + std::string(10, ' '));
    // The three digits of DATA100 end at offset 11; from offset 12 on, the filled label must equal
    // its template.
    EXPECT_EQ(as_text(label).substr(12), std::string(ddr1_template(256)).substr(12));
}

// Walks the label order as every user of it does, from 00008 to the end of cylinder x.
std::vector<std::string> names_in_label_order(int extension_cylinders) {
    // The geometry is shared by the tests, so it is set before any address is decoded or advanced.
    test::geometry() = geometry_of_sector_size(256);
    std::vector<std::string> names;
    disk_address p;
    p.cchss = first_label_cchss;
    // Only the CCHSS number was set; decoding fills in the cylinder and head that the loop tests.
    disk_address_decode(test::geometry(), p);
    for (; p.cylinder != extension_cylinders + 1; disk_address_next(test::geometry(), p)) {
        // A sector of cylinder 0 head 0 has room for one label, the others for two halves with a
        // label each.
        int labels = p.cylinder == 0 && p.head == 0 ? 1 : 2;
        for (int half = 0; half < labels; ++half)
            names.push_back(free_label_name(free_label_number_at(p, half)));
    }
    return names;
}

// Cylinder 0 holds 19 + 26 * 2 = 71 labels, and each extension cylinder adds 52 * 2 = 104.
// Numbering starts at 8 without gaps, so the last number is the count plus 7: 383 labels end at
// DATA390.
TEST(Labels, CountsAndOrderOfFreeLabels) {
    for (int x = 0; x <= 3; ++x) {
        std::vector<std::string> names = names_in_label_order(x);
        EXPECT_EQ(names.size(), static_cast<std::size_t>(label_count(x)));
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "DATA08");
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(names[i], free_label_name(static_cast<int>(i) + 8)) << "label " << i;
    }
    EXPECT_EQ(label_count(0), 71);
    EXPECT_EQ(label_count(1), 175);
    EXPECT_EQ(label_count(2), 279);
    EXPECT_EQ(label_count(3), 383);
    EXPECT_EQ(names_in_label_order(3).back(), "DATA390");
    EXPECT_EQ(names_in_label_order(2).back(), "DATA286");
    EXPECT_EQ(names_in_label_order(0).back(), "DATA78");
}

TEST(Labels, NumbersAtTheirSectors) {
    test::geometry() = geometry_of_sector_size(256);
    struct row {
        std::int32_t cchss;
        int first, second;
    };
    // Cylinder 1 starts at 79, and each sector before the one asked for adds 2: 1011 has ten
    // before it, giving 99 and 100, and 1126 has 51, giving 181 and 182.
    for (const row& r : {row{101, 27, 28}, row{126, 77, 78}, row{1001, 79, 80}, row{1011, 99, 100},
                         row{1126, 181, 182}, row{3126, 389, 390}}) {
        disk_address p;
        p.cchss = r.cchss;
        disk_address_decode(test::geometry(), p);
        EXPECT_EQ(free_label_number_at(p, 0), r.first) << r.cchss;
        EXPECT_EQ(free_label_number_at(p, 1), r.second) << r.cchss;
    }
    disk_address p;
    p.cchss = 26;
    disk_address_decode(test::geometry(), p);
    // On cylinder 0 head 0 the label number equals the sector number, and only half 0 exists.
    // Sector 26 is the last of these, just before 27 at 00101.
    EXPECT_EQ(free_label_number_at(p, 0), 26);
}

}  // namespace
