// SPDX-License-Identifier: MIT
// The HDR1 label that a data set gets, by blocking scheme, over a free label written here.
#include "convert/label_completion.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/settings.h"
#include "index/labels.h"
#include "support/diskette.h"

namespace {

// A label written out position by position: text at 1-based positions over blanks.
std::string label_of(std::initializer_list<std::pair<std::size_t, const char*>> fields) {
    std::string l(label_size, ' ');
    for (const auto& [position, text] : fields)
        std::memcpy(l.data() + position - 1, text, std::strlen(text));
    return l;
}

// A free label for 256-byte sectors as the logical format writes it.
std::string fresh_free_label_256() {
    return label_of({{1, "DDR1"},
                     {6, "DATA08"},
                     {25, "256"},
                     {29, "75001"},
                     {34, "1"},
                     {35, "74126"},
                     {44, "H"},
                     {75, "75001"}});
}

// A free label that another system released: its data set's 17-character name, a blocked data
// set's figures (attribute B, record length 10, offset 900), and every indicator set: record
// format, bypass, security, write-protect, multivolume and volume sequence, expiry, verify mark,
// organisation, and something in each reserved place. The other system's record length code
// (2) is no code of this volume.
std::string stale_free_label() {
    return label_of({{1, "DDR1"},    {5, "R"},       {6, "PAYROLL.MASTER.79"},
                     {23, "00100"},  {28, "B"},      {29, "01001"},
                     {34, "2"},      {35, "01009"},  {40, "F"},
                     {41, "B"},      {42, "1"},      {43, "P"},
                     {44, "H"},      {45, "C"},      {46, "02"},
                     {48, "790314"}, {54, "0010"},   {58, "00900"},
                     {63, "RSVD"},   {67, "991231"}, {73, "V"},
                     {74, "S"},      {75, "01010"},  {80, "reserved to the end"}});
}

std::string field(const std::uint8_t* label, label_field f) {
    return std::string(reinterpret_cast<const char*>(label) + f.offset, f.width);
}

struct figures_row {
    const char* what;
    // settings
    std::int16_t record_length, blocking_factor, records_per_block, sectors_per_block;
    // the writer's results
    std::int32_t end_of_data;
    std::int16_t records_in_block;
    // expected fields
    const char *block_length, *attribute, *end_of_extent, *record_length_text, *offset;
};

TEST(LabelCompletion, FiguresByBlockingScheme) {
    const figures_row rows[] = {
        // ten 80-byte records packed three to a 256-byte sector
        {"P 10 records", 80, 0, 3, 0, 1005, 1, "00240", "B", "01004", "0080", "00160"},
        {"B3 10 records", 80, 3, 3, 1, 1005, 1, "00240", "B", "01004", "0080", "00160"},
        {"B1 10 records", 80, 1, 1, 1, 1011, 0, "00080", " ", "01010", "0080", "     "},
        {"B25 full block", 80, 25, 25, 8, 1009, 0, "02000", "B", "01008", "0080", "     "},
        {"B25 24 records", 80, 25, 25, 8, 1009, 24, "02000", "B", "01008", "0080", "00080"},
        {"B2 one record", 100, 2, 2, 1, 1002, 1, "00200", "B", "01001", "0100", "00100"},
        {"P 3 records", 80, 0, 3, 0, 1002, 0, "00240", "B", "01001", "0080", "     "},
        {"P 1 per sector", 200, 0, 1, 0, 1003, 0, "00200", "B", "01002", "0200", "     "},
        // 300-byte records spanning two sectors: the attribute, record length and offset
        // stay blank, as a fresh free label has them
        {"S 2 records", 300, 0, 0, 2, 1005, 0, "00300", " ", "01004", "    ", "     "},
        {"S largest", 6656, 0, 0, 26, 1101, 0, "06656", " ", "01026", "    ", "     "},
        // an empty file: the end of extent is the sector before the data set
        {"P empty", 80, 0, 3, 0, 1001, 0, "00240", "B", "00126", "0080", "     "},
        {"B empty", 80, 25, 25, 8, 1001, 0, "02000", "B", "00126", "0080", "     "},
        {"S empty", 300, 0, 0, 2, 1001, 0, "00300", " ", "00126", "    ", "     "},
        // a data set ending at the last sector of a track or cylinder
        {"end of head 0", 80, 0, 3, 0, 1101, 0, "00240", "B", "01026", "0080", "     "},
        {"end of cylinder", 80, 0, 3, 0, 2001, 0, "00240", "B", "01126", "0080", "     "},
    };
    run of_run;
    settings_record& settings = of_run.settings;
    test::geometry() = geometry_of_sector_size(256);
    settings.data_sector_size = 256;
    // The slot held a fresh free label, or one that another system released: the new label
    // is the same either way.
    for (const figures_row& r : rows)
        for (const std::string& before : {fresh_free_label_256(), stale_free_label()}) {
            settings.record_length = r.record_length;
            settings.blocking_factor = r.blocking_factor;
            settings.records_per_block = r.records_per_block;
            settings.sectors_per_block = r.sectors_per_block;
            for (std::int16_t half : {std::int16_t{0}, std::int16_t{1}}) {
                conversion_state state;
                state.of_run = &of_run;
                of_run.geometry = test::geometry();
                std::string other(label_size, 'x');
                std::memcpy(state.label_copy.data() + half * label_size, before.data(), label_size);
                std::memcpy(state.label_copy.data() + (1 - half) * label_size, other.data(),
                            label_size);
                state.free_half = half;
                state.data_set_name = "FOO     ";
                state.data_set_start.cchss = 1001;
                disk_address_decode(test::geometry(), state.data_set_start);
                state.write_position.cchss = r.end_of_data;
                disk_address_decode(test::geometry(), state.write_position);
                state.records_in_block = r.records_in_block;
                state.creation_date = 50312;
                complete_label(state);

                SCOPED_TRACE(std::string(r.what) + (half ? ", second half" : ", first half") +
                             (before == stale_free_label() ? ", stale slot" : ""));
                const std::uint8_t* l = state.label_copy.data() + half * label_size;
                // What the completion writes, over a fresh free label.
                std::string expected = fresh_free_label_256();
                auto put = [&](label_field f, const std::string& text) {
                    ASSERT_EQ(text.size(), f.width);
                    expected.replace(f.offset, f.width, text);
                };
                put(label_state, "HDR");
                put(data_set_name_field, "FOO     ");
                put(block_length_field, r.block_length);
                put(record_attribute_field, r.attribute);
                put(beginning_of_extent_field, "01001");
                put(end_of_extent_field, r.end_of_extent);
                put(exchange_type_field, "E");
                put(creation_date_field, "050312");
                put(record_length_field, r.record_length_text);
                put(offset_to_next_record_field, r.offset);
                char end_of_data[6];
                std::snprintf(end_of_data, sizeof end_of_data, "%05d", r.end_of_data);
                put(end_of_data_field, end_of_data);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(l), label_size), expected);
                EXPECT_EQ(field(l, label_identifier), "HDR1");
                // The other label of the sector is untouched.
                EXPECT_EQ(0, std::memcmp(state.label_copy.data() + (1 - half) * label_size,
                                         other.data(), label_size));
                EXPECT_EQ(state.write_position.cchss, std::stoi(r.end_of_extent));
            }
        }
}

// On 512-byte sectors the fresh label is the 512-byte one: an older data set's figures, name
// and record length code are gone.
TEST(LabelCompletion, NothingOfAnOlderDataSetIsLeft) {
    run of_run;
    settings_record& settings = of_run.settings;
    test::geometry() = geometry_of_sector_size(512);
    settings.data_sector_size = 512;
    settings.record_length = 600;
    settings.sectors_per_block = 2;  // scheme S on 512-byte sectors
    conversion_state state;
    state.of_run = &of_run;
    of_run.geometry = test::geometry();
    std::string old = stale_free_label();
    old.replace(physical_record_length_code.offset, 1, "1");
    std::memcpy(state.label_copy.data(), old.data(), label_size);
    state.data_set_name = "LONGNAME";
    state.data_set_start.cchss = 1001;
    disk_address_decode(test::geometry(), state.data_set_start);
    state.write_position.cchss = 1101;  // behind the 15th sector of head 0
    disk_address_decode(test::geometry(), state.write_position);
    state.creation_date = 260101;
    complete_label(state);
    const std::string expected = label_of({{1, "HDR1"},
                                           {6, "LONGNAME"},
                                           {23, "00600"},
                                           {29, "01001"},
                                           {34, "2"},
                                           {35, "01015"},
                                           {44, "E"},
                                           {48, "260101"},
                                           {75, "01101"}});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.label_copy.data()), label_size),
              expected);
}

}  // namespace
