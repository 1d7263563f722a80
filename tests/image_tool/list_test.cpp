// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "disk/disk_address.h"
#include "image_tool/data_set.h"
#include "image_tool/label_builder.h"
#include "image_tool/tool_support.h"

namespace {

using test::label_spec;

// One label with the figures expected from it. The sectors run from the beginning of the extent up
// to, but not including, the end of data. Where exact is false, the record count is an estimate
// and the layout must carry a note.
struct layout_case {
    const char* what;
    int sector_size;
    label_spec label;
    std::int32_t records;
    std::int32_t sectors;
    bool exact;
};

// The record count from the extent, the end of data, the blocking and the offset to the next
// record space, for the labels that each blocking scheme writes.
TEST(RecordCount, FromLabelFigures) {
    // The count is blocks times records per block, less the free records in the last block. For
    // the first case that is 4 sectors of 3, less 160/80 = 2, which gives 10. With /B25 a block
    // takes 8 sectors, so 16 sectors hold 2 blocks of 25, less 1600/80 = 20, which gives 30.
    // Across the cylinder end, 01120 to 01126 are 7 sectors and 02001 and 02002 two more. Nine
    // sectors hold only one whole block of 2000 bytes, so that count is 25 and not exact.
    const std::vector<layout_case> cases = {
        {"ten 80-byte records, three to a sector", 256,
         test::figures("01001", "01005", "00240", "0080", 'B', "00160"), 10, 4, true},
        {"the same with every sector full", 256,
         test::figures("01001", "01005", "00240", "0080", 'B', "     "), 12, 4, true},
        {"/B1: a record to a sector, attribute kept", 256,
         test::figures("01001", "01011", "00080", "0080", ' ', "     "), 10, 10, true},
        {"/B25: 2000-byte blocks of eight sectors, the last holding 5 records", 256,
         test::figures("01001", "01017", "02000", "0080", 'B', "01600"), 30, 16, true},
        {"300-byte records spanning two sectors, record length kept blank", 256,
         test::figures("01001", "01005", "00300", "    ", ' ', "     "), 2, 4, true},
        {"spanning records on a label that kept an older data set's figures", 256,
         test::figures("01001", "01005", "00300", "0100", ' ', "00050"), 2, 4, true},
        {"an empty data set", 256, test::figures("01001", "01001", "00240", "0080", 'B', "     "),
         0, 0, true},
        {"a data set across a cylinder end", 256,
         test::figures("01120", "02003", "00256", "0128", 'B', "     "), 18, 9, true},
        {"1024-byte sectors, twelve 80-byte records each", 1024,
         test::figures("01001", "01004", "00960", "0080", 'B', "00880"), 25, 3, true},
        {"512-byte sectors across a track end", 512,
         test::figures("01015", "01102", "00500", "0100", 'B', "00400"), 6, 2, true},
        {"sectors that are no whole number of blocks", 256,
         test::figures("01001", "01010", "02000", "0080", 'B', "     "), 25, 9, false},
        {"an offset that is no whole number of records", 256,
         test::figures("01001", "01005", "00240", "0080", 'B', "00170"), 12, 4, false},
        {"several records to a block not marked blocked", 256,
         test::figures("01001", "01005", "00240", "0080", ' ', "     "), 4, 4, false},
        {"a blank record length is the block length", 256,
         test::figures("01001", "01005", "00080", "    ", 'B', "     "), 4, 4, true},
        {"a record length that is no number on a short block", 256,
         test::figures("01001", "01005", "00080", "00x0", 'B', "     "), 4, 4, false},
    };
    for (const layout_case& c : cases) {
        // The geometry is shared by the whole test program and decides how addresses turn into
        // sector counts. It has to be set for each case before the label is read and the distance
        // taken, or the sector size of the case before would apply.
        test::geometry() = geometry_of_sector_size(static_cast<std::int16_t>(c.sector_size));
        // The label is read through a plain pointer without a length, so the string must hold all
        // 128 bytes and stay in place during the call.
        std::string bytes = test::make_label(c.label);
        data_set_label d = read_data_set_label(reinterpret_cast<const std::uint8_t*>(bytes.data()));
        // The two addresses are used without a test for a missing value, so each case must give a
        // valid beginning of extent and end of data. An empty data set has both the same, which is
        // a distance of 0 and still a known layout.
        data_set_layout layout = derive_layout(
            d, c.sector_size,
            sector_distance(test::geometry(), *d.beginning_of_extent, *d.end_of_data));
        EXPECT_TRUE(layout.known) << c.what;
        EXPECT_EQ(layout.records, c.records) << c.what;
        EXPECT_EQ(layout.sectors, c.sectors) << c.what;
        EXPECT_EQ(layout.exact, c.exact) << c.what << ": " << layout.note;
        // The note and the flag go together: an exact count has no note and an inexact one always
        // explains itself.
        EXPECT_EQ(layout.note.empty(), c.exact) << c.what;
    }
}

// Two figures can be missing, each tried alone: first the block length is blank while the distance
// of 4 sectors is given, then the label is complete but there is no distance. Either one leaves
// the layout unknown, where the cases above at least give an estimate.
TEST(RecordCount, UnknownWithoutFigures) {
    test::geometry() = geometry_of_sector_size(256);
    std::string bytes =
        test::make_label(test::figures("01001", "01005", "     ", "0080", 'B', "     "));
    data_set_label d = read_data_set_label(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    EXPECT_FALSE(derive_layout(d, 256, 4).known);
    bytes = test::make_label(test::figures("01001", "01005", "00240", "0080", 'B', "     "));
    d = read_data_set_label(reinterpret_cast<const std::uint8_t*>(bytes.data()));
    EXPECT_FALSE(derive_layout(d, 256, std::nullopt).known);
}

// Blanks or zeros before a number are accepted, but a field of blanks only or a blank between
// digits is no number. The two-digit years turn at 70: 70 to 99 belong to the 1900s and 00 to 69
// to the 2000s, so 700101 is in 1970 and 691231 in 2069. A date with month 13 is no date.
TEST(LabelFields, NumbersDatesAndPositions) {
    auto number = [](const char* text) {
        return label_number(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
    };
    EXPECT_EQ(number("  256"), 256);
    EXPECT_EQ(number("02000"), 2000);
    EXPECT_EQ(number("     "), std::nullopt);
    EXPECT_EQ(number(" 12 4"), std::nullopt);
    EXPECT_EQ(creation_date_iso("050312"), "2005-03-12");
    EXPECT_EQ(creation_date_iso("911107"), "1991-11-07");
    EXPECT_EQ(creation_date_iso("730101"), "1973-01-01");  // the first exchange diskettes
    EXPECT_EQ(creation_date_iso("700101"), "1970-01-01");
    EXPECT_EQ(creation_date_iso("691231"), "2069-12-31");
    EXPECT_EQ(creation_date_iso("051312"), std::nullopt);
    EXPECT_EQ(creation_date_iso("      "), std::nullopt);
    // With 1024-byte sectors a track has 8 of them, so 74108 (cylinder 74, head 1, sector 8) is
    // the last data sector and 74109 does not exist. The addresses are written without their
    // leading zero because C++ would read 01001 as an octal number.
    test::geometry() = geometry_of_sector_size(1024);
    EXPECT_EQ(sectors_per_data_track(test::geometry()), 8);
    EXPECT_TRUE(is_data_position(test::geometry(), 74108, 1));
    EXPECT_FALSE(is_data_position(test::geometry(), 74109, 1));
    EXPECT_FALSE(is_data_position(test::geometry(), 1001, 2));
    // The end may be the address just behind the last sector, 75001, as an end of data is on a
    // full diskette: 74 cylinders of 2 tracks with 8 sectors make 1184.
    EXPECT_EQ(sector_distance(test::geometry(), 1001, 75001), 74 * 2 * 8);
    EXPECT_EQ(sector_distance(test::geometry(), 1001, 1009), std::nullopt);  // no such sector
}

// The place of the free data behind the highest active extent, as hostdisk allocates it.
TEST(FreeData, StartsBehindTheHighestActiveExtent) {
    // The geometry is set first, as the label places decode their addresses with it.
    test::geometry() = geometry_of_sector_size(256);
    // The set owns the label texts and places() hands out pointers into them, so the set has to
    // live as long as its places are in use. That is why it is kept in a variable and not built
    // inside the call.
    auto labels_with = [](std::vector<label_spec> specs) {
        test::label_set set;
        for (const label_spec& s : specs) set.labels.push_back(test::make_label(s));
        return set;
    };
    // Only the ends of the extents matter here. The highest one, 05020, is neither on the first
    // label nor on the last, and the deleted label has a higher one still, 70000, which must not
    // count.
    label_spec a, b, freed;
    a.eoe = "05020";
    b.eoe = "01126";
    freed.identifier = "DDR1";
    freed.eoe = "70000";
    auto set = labels_with({b, a, freed});
    EXPECT_EQ(free_data_start(test::geometry(), set.places(), 0), 5021);
    // 01126 is the last of the 26 sectors on the second track of cylinder 1, so the next free
    // sector is the first of cylinder 2.
    set = labels_with({b});
    EXPECT_EQ(free_data_start(test::geometry(), set.places(), 0), 2001);
    // With no active label, the free data begin at the start of the data area. The last argument
    // of 2 moves that start from cylinder 1 to cylinder 3.
    set = labels_with({freed});
    EXPECT_EQ(free_data_start(test::geometry(), set.places(), 2), 3001);
    // Behind the last sector, or behind an end of extent that is no sector: no room.
    label_spec early;
    // The valid label comes along to show that one bad end is enough: the answer must not fall
    // back to 01011. 74126 is the last sector of the diskette, 99126 has no such cylinder, 01501
    // no such head and 01027 no such sector on a track of 26.
    early.eoe = "01010";
    for (const char* end : {"74126", "99126", "01501", "01027"}) {
        label_spec bad;
        bad.eoe = end;
        set = labels_with({early, bad});
        EXPECT_EQ(free_data_start(test::geometry(), set.places(), 0), end_of_data_area) << end;
    }
}

// ---- end to end, on a diskette with data sets written by hand ----

std::string with_image(std::string text, const std::string& image) {
    // The text comes by value and is changed in place; 7 is the length of the mark. Each search
    // starts from the beginning again, so the path must not contain the mark, or the loop would
    // not end.
    for (std::size_t at; (at = text.find("@IMAGE@")) != std::string::npos;)
        text.replace(at, 7, image);
    return text;
}

TEST(List, TableForPeople) {
    // The whole output is compared, blanks included. BAR has 4 sectors for 2 records because a
    // block of 300 bytes takes two sectors. ODD shows ~3(1): an estimate, with the number of the
    // note under the table. The free data start behind ODD, which has the highest extent although
    // BAR has the last label: 74 cylinders of 52 sectors are 3848, less the 6 in use gives 3842,
    // times 256 gives 983552 bytes.
    std::string image = test::hand_made_diskette(test::make_temp_dir());
    test::run_result r = test::image_tool({"list", image});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string expected =
        "Image:   @IMAGE@\n"
        "Volume:  Diskette 2D, 256-byte data sectors, 0 label extension cylinders, labels in code "
        "page ebcdik\n"
        "VOL1:    identifier VOL1, surface M, record length code 1, version W\n"
        "\n"
        "LABEL    NAME     BOE   EOE   EOD   BLOCK  RECL A X VOL CREATED      RECORDS SECTORS    "
        "BYTES\n"
        "00008/0  FOO      01001 01001 01002   240    80 B E -   2005-03-12         2       1      "
        "256\n"
        "00009/0  ODD      01006 01006 01007   240    80 B E -   2005-03-12     ~3(1)       1      "
        "256\n"
        "00101/1  BAR      01002 01005 01006   300     - - E -   1991-11-07         2       4     "
        "1024\n"
        "(1) ODD: the offset to the next record space is no whole number of free records: the "
        "last block counted as full\n"
        "\n"
        "Free labels: 68 of 71\n"
        "Free data:   3842 sectors (983552 bytes) from 01007 to 74126\n";
    EXPECT_EQ(r.out, with_image(expected, image))
        << test::first_difference(with_image(expected, image), r.out);
}

// hostdisk's drive letters and seams are hostdisk's: the image tool reads the same diskette
// with every letter bound and a trace, a write log and a fault set, and writes nothing there.
TEST(List, HostdiskVariablesDoNotReachTheTool) {
    std::string dir = test::make_temp_dir();
    std::string image = test::hand_made_diskette(dir);
    // The run without the variables is the measure for the one with them, so this test need not
    // change when the layout of the table does.
    test::run_result plain = test::image_tool({"list", image});
    test::environment env = {{"HOSTDISK_TRACE", dir + "/trace"},
                             {"HOSTDISK_WRITE_LOG", dir + "/log"},
                             {"HOSTDISK_FAULT", "1:eio"}};
    for (char letter = 'A'; letter <= 'P'; ++letter)
        env.push_back({std::string("HOSTDISK_") + letter, dir + "/" + letter + ".d88"});
    // The exit code, the empty error output and the same table show that neither the fault nor the
    // drive letters had an effect. The trace and the log, tested below, would be there if their
    // variables had been followed.
    test::run_result r = test::image_tool({"list", image}, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, plain.out) << test::first_difference(plain.out, r.out);
    EXPECT_FALSE(test::file_exists(dir + "/trace"));
    EXPECT_FALSE(test::file_exists(dir + "/log"));
}

// The JSON document is stable: scripts read these fields (the README documents them).
TEST(List, Json) {
    std::string image = test::hand_made_diskette(test::make_temp_dir());
    test::run_result r = test::image_tool({"list", image, "--json"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Fields that are blank on the label are null, while the blank expiration date also keeps its
    // text. The offset of ODD stays 170 as written on the label, even though the count made from
    // it is not exact. The marks between at signs are filled in below, since the path and the
    // fingerprints are known only when the test runs.
    const std::string expected =
        "{\n"
        "  \"image\": \"@IMAGE@\",\n"
        "  \"damaged\": false,\n"
        "  \"volume\": {\n"
        "    \"type\": \"2D\",\n"
        "    \"sector_size\": 256,\n"
        "    \"extension_cylinders\": 0,\n"
        "    \"label_code_page\": \"ebcdik\",\n"
        "    \"fields\": {\n"
        "      \"label_identifier\": \"VOL1\",\n"
        "      \"surface_indicator\": \"M\",\n"
        "      \"physical_record_length_code\": \"1\",\n"
        "      \"label_version\": \"W\"\n"
        "    }\n"
        "  },\n"
        "  \"data_sets\": [\n"
        "    {\n"
        "      \"label\": \"00008/0\",\n"
        "      \"label_sector\": \"00008\",\n"
        "      \"label_half\": 0,\n"
        "      \"name\": \"FOO\",\n"
        "      \"identifier\": \"FOO              \",\n"
        "      \"beginning_of_extent\": \"01001\",\n"
        "      \"end_of_extent\": \"01001\",\n"
        "      \"end_of_data\": \"01002\",\n"
        "      \"block_length\": 240,\n"
        "      \"record_length\": 80,\n"
        "      \"record_attribute\": \"B\",\n"
        "      \"offset_to_next_record\": 80,\n"
        "      \"physical_record_length_code\": \"1\",\n"
        "      \"creation_date\": \"2005-03-12\",\n"
        "      \"creation_date_text\": \"050312\",\n"
        "      \"label_identifier\": \"HDR1\",\n"
        "      \"bypass_indicator\": null,\n"
        "      \"data_set_security\": null,\n"
        "      \"write_protect\": null,\n"
        "      \"exchange_type\": \"E\",\n"
        "      \"multivolume_indicator\": null,\n"
        "      \"volume_sequence_number\": null,\n"
        "      \"expiration_date\": null,\n"
        "      \"expiration_date_text\": \"      \",\n"
        "      \"verify_mark\": null,\n"
        "      \"data_set_organization\": null,\n"
        "      \"reserved_positions\": {},\n"
        "      \"records\": 2,\n"
        "      \"records_exact\": true,\n"
        "      \"records_note\": null,\n"
        "      \"sectors\": 1,\n"
        "      \"bytes\": 256,\n"
        "      \"records_sha256\": \"@FOO@\"\n"
        "    },\n"
        "    {\n"
        "      \"label\": \"00009/0\",\n"
        "      \"label_sector\": \"00009\",\n"
        "      \"label_half\": 0,\n"
        "      \"name\": \"ODD\",\n"
        "      \"identifier\": \"ODD              \",\n"
        "      \"beginning_of_extent\": \"01006\",\n"
        "      \"end_of_extent\": \"01006\",\n"
        "      \"end_of_data\": \"01007\",\n"
        "      \"block_length\": 240,\n"
        "      \"record_length\": 80,\n"
        "      \"record_attribute\": \"B\",\n"
        "      \"offset_to_next_record\": 170,\n"
        "      \"physical_record_length_code\": \"1\",\n"
        "      \"creation_date\": \"2005-03-12\",\n"
        "      \"creation_date_text\": \"050312\",\n"
        "      \"label_identifier\": \"HDR1\",\n"
        "      \"bypass_indicator\": null,\n"
        "      \"data_set_security\": null,\n"
        "      \"write_protect\": null,\n"
        "      \"exchange_type\": \"E\",\n"
        "      \"multivolume_indicator\": null,\n"
        "      \"volume_sequence_number\": null,\n"
        "      \"expiration_date\": null,\n"
        "      \"expiration_date_text\": \"      \",\n"
        "      \"verify_mark\": null,\n"
        "      \"data_set_organization\": null,\n"
        "      \"reserved_positions\": {},\n"
        "      \"records\": 3,\n"
        "      \"records_exact\": false,\n"
        "      \"records_note\": \"the offset to the next record space is no whole number of free "
        "records: the last block counted as full\",\n"
        "      \"sectors\": 1,\n"
        "      \"bytes\": 256,\n"
        "      \"records_sha256\": \"@ODD@\"\n"
        "    },\n"
        "    {\n"
        "      \"label\": \"00101/1\",\n"
        "      \"label_sector\": \"00101\",\n"
        "      \"label_half\": 1,\n"
        "      \"name\": \"BAR\",\n"
        "      \"identifier\": \"BAR              \",\n"
        "      \"beginning_of_extent\": \"01002\",\n"
        "      \"end_of_extent\": \"01005\",\n"
        "      \"end_of_data\": \"01006\",\n"
        "      \"block_length\": 300,\n"
        "      \"record_length\": null,\n"
        "      \"record_attribute\": null,\n"
        "      \"offset_to_next_record\": null,\n"
        "      \"physical_record_length_code\": \"1\",\n"
        "      \"creation_date\": \"1991-11-07\",\n"
        "      \"creation_date_text\": \"911107\",\n"
        "      \"label_identifier\": \"HDR1\",\n"
        "      \"bypass_indicator\": null,\n"
        "      \"data_set_security\": null,\n"
        "      \"write_protect\": null,\n"
        "      \"exchange_type\": \"E\",\n"
        "      \"multivolume_indicator\": null,\n"
        "      \"volume_sequence_number\": null,\n"
        "      \"expiration_date\": null,\n"
        "      \"expiration_date_text\": \"      \",\n"
        "      \"verify_mark\": null,\n"
        "      \"data_set_organization\": null,\n"
        "      \"reserved_positions\": {},\n"
        "      \"records\": 2,\n"
        "      \"records_exact\": true,\n"
        "      \"records_note\": null,\n"
        "      \"sectors\": 4,\n"
        "      \"bytes\": 1024,\n"
        "      \"records_sha256\": \"@BAR@\"\n"
        "    }\n"
        "  ],\n"
        "  \"labels\": 71,\n"
        "  \"free_labels\": 68,\n"
        "  \"free_data\": {\n"
        "    \"start\": \"01007\",\n"
        "    \"sectors\": 3842,\n"
        "    \"bytes\": 983552,\n"
        "    \"damaged_label\": null\n"
        "  },\n"
        "  \"label_area_sha256\": \"@LABELS@\",\n"
        "  \"unreadable_label_sectors\": []\n"
        "}\n";
    // The fingerprints: of the records alone (not the fill of their sectors), and of cylinder 0.
    using test::ebcdic, test::record;
    std::string document = with_image(expected, image);
    // FOO has two records padded to 80 bytes, the second given as raw bytes. ODD counts as a full
    // block, so its three records are 240 bytes of 40 hex, the EBCDIC blank. BAR has two records
    // of 300 bytes, 600 of the 1024 in its sectors.
    const std::pair<const char*, std::string> fingerprints[] = {
        {"@FOO@", record(ebcdic("HELLO"), 80) + record("\x28\xA4\xA2\x29", 80)},
        {"@ODD@", std::string(240, '\x40')},
        {"@BAR@", record(ebcdic("ABC"), 300) + record(ebcdic("XYZ  "), 300)},
        {"@LABELS@", test::cylinder_0_bytes(image)},
    };
    // Each mark occurs once and must be there: a mark that is not found makes replace throw an
    // exception instead of failing the comparison.
    for (const auto& [mark, bytes] : fingerprints)
        document.replace(document.find(mark), std::strlen(mark), test::sha256sum(bytes));
    EXPECT_EQ(r.out, document) << test::first_difference(document, r.out);
}

}  // namespace
