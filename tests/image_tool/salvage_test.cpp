// SPDX-License-Identifier: MIT
// Diskettes with sectors that cannot be read: list, check and extract go on past an unreadable
// label sector and name it, extract --all writes the data sets that read, --salvage what can be
// read of a damaged one; and the fingerprints of list --json, the same in every container.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "image_tool/tool_support.h"
#include "support/image_support.h"
#include "support/json_check.h"

namespace {

const test::environment no_kc = {
    {"KC", "<unset>"}, {"HOSTDISK_CONSOLE", "<unset>"}, {"LANGUAGE", "<unset>"}, {"LC_ALL", "C"}};

const char* const crc = "the sector has a data error (CRC error)";
const char* const not_found = "the sector is not on the image (record not found)";

// Records "NAME 1", "NAME 2", ... of the record length, EBCDIC, blocked as the label says:
// per_block to a block, each block_bytes from the one before (the rest zeros).
std::string records_of(const std::string& name, int count, int length, int per_block,
                       int block_bytes) {
    std::string data;
    for (int k = 0; k < count; ++k) {
        if (k % per_block == 0)
            data.resize(static_cast<std::size_t>(k / per_block * block_bytes), '\0');
        data += test::record(test::ebcdic(name + " " + std::to_string(k + 1)),
                             static_cast<std::size_t>(length));
    }
    return data;
}

test::label_spec spec(std::string name, std::string boe, std::string eoe, std::string eod,
                      std::string block, std::string record, std::string offset) {
    test::label_spec s = test::figures(std::move(boe), std::move(eod), std::move(block),
                                       std::move(record), 'B', std::move(offset));
    s.name = std::move(name);
    s.eoe = std::move(eoe);
    return s;
}

// FOO (00008/0): 10 records of 80 bytes, 3 to a sector, all readable. BIG (00101/0): one block
// of 25 records of 80 bytes over 8 sectors, records running across sector ends; its sector
// 01007 (bytes 512-767: records 7 to 10) has a data error, 01011 (bytes 1536-1791: records 20
// to 23) is missing. TAIL (00101/1): 3 records of 256 bytes in blocks of 512, its last sector
// (no record: the offset leaves it free) has a data error. BAZ (00102/1): one record.
// LOST (00103/0) is on a label sector with a data error; label sector 00010 (a free label) is
// missing.
std::string damaged_diskette(const std::string& path, const std::string& format) {
    std::string image = test::formatted_diskette({.path = path}).path;
    test::put_data_set(image, 256, 8, 0,
                       spec("FOO", "01001", "01004", "01005", "00240", "0080", "00160"),
                       records_of("FOO", 10, 80, 3, 256));
    test::put_data_set(image, 256, 101, 0,
                       spec("BIG", "01005", "01012", "01013", "02000", "0080", "     "),
                       records_of("BIG", 25, 80, 25, 2048));
    test::put_data_set(image, 256, 101, 1,
                       spec("TAIL", "01013", "01016", "01017", "00512", "0256", "00256"),
                       records_of("TAIL", 3, 256, 2, 512));
    test::put_data_set(image, 256, 102, 1,
                       spec("BAZ", "01017", "01017", "01018", "00080", "0080", "     "),
                       records_of("BAZ", 1, 80, 1, 256));
    test::put_data_set(image, 256, 103, 0,
                       spec("LOST", "01018", "01018", "01019", "00080", "0080", "     "),
                       records_of("LOST", 1, 80, 1, 256));
    disk_image model = test::model_of(image);
    test::sector_of(model, 0, 1, 3).data_error = true;   // 00103
    test::sector_of(model, 1, 0, 7).data_error = true;   // 01007
    test::sector_of(model, 1, 0, 16).data_error = true;  // 01016
    for (auto [cylinder, head, record] : {std::tuple{0, 0, 10}, std::tuple{1, 0, 11}}) {
        for (image_track& t : model.tracks) {
            if (t.cylinder != cylinder || t.head != head) continue;
            std::erase_if(t.sectors, [&](const image_sector& s) { return s.record == record; });
        }
    }
    test::save_image(image, format, model);
    return image;
}

std::string with_image(std::string text, const std::string& image) {
    for (std::size_t at; (at = text.find("@IMAGE@")) != std::string::npos;)
        text.replace(at, 7, image);
    return text;
}

const std::string unreadable_00010 =
    "label sector 00010 cannot be read: " + std::string(not_found) +
    "; its label 00010/0 is left out";
const std::string unreadable_00103 = "label sector 00103 cannot be read: " + std::string(crc) +
                                     "; its labels 00103/0 and 00103/1 are left out";

TEST(Salvage, ListAndCheckGoOnPastAnUnreadableLabelSector) {
    const std::string dir = test::make_temp_dir();
    for (const char* format : {"d88", "imd"}) {
        const std::string image = damaged_diskette(dir + "/disk." + format, format);
        test::run_result listed = test::image_tool({"list", image});
        EXPECT_EQ(listed.exit_code, 0) << format << listed.err;
        EXPECT_EQ(listed.err, "") << format;
        const std::string table = with_image(
            "Image:   @IMAGE@\n"
            "Volume:  Diskette 2D, 256-byte data sectors, 0 label extension cylinders, labels in "
            "code page ebcdik\n"
            "Unreadable: " +
                unreadable_00010 +
                "\n"
                "Unreadable: " +
                unreadable_00103 +
                "\n"
                "VOL1:    identifier VOL1, surface M, record length code 1, version W\n"
                "\n"
                "LABEL    NAME     BOE   EOE   EOD   BLOCK  RECL A X VOL CREATED      RECORDS "
                "SECTORS    "
                "BYTES\n"
                "00008/0  FOO      01001 01004 01005   240    80 B E -   2005-03-12        10      "
                " 4    "
                " 1024\n"
                "00101/0  BIG      01005 01012 01013  2000    80 B E -   2005-03-12        25      "
                " 8    "
                " 2048\n"
                "00101/1  TAIL     01013 01016 01017   512   256 B E -   2005-03-12         3      "
                " 4    "
                " 1024\n"
                "00102/1  BAZ      01017 01017 01018    80    80 B E -   2005-03-12         1      "
                " 1    "
                "  256\n"
                "\n"
                "Free labels: 64 of 71\n"
                "Free data:   none: label sector 00010 cannot be read; hostdisk writes no data set "
                "to this diskette (see check)\n",
            image);
        EXPECT_EQ(listed.out, table) << format << test::first_difference(table, listed.out);

        test::run_result json = test::image_tool({"list", image, "--json"});
        EXPECT_EQ(json.exit_code, 0) << format;
        const std::string tail =
            "  \"free_data\": {\n"
            "    \"start\": null,\n"
            "    \"sectors\": 0,\n"
            "    \"bytes\": 0,\n"
            "    \"damaged_label\": null\n"
            "  },\n"
            "  \"label_area_sha256\": null,\n"
            "  \"unreadable_label_sectors\": [\n"
            "    {\n"
            "      \"sector\": \"00010\",\n"
            "      \"labels\": [\"00010/0\"],\n"
            "      \"reason\": \"" +
            std::string(not_found) +
            "\"\n"
            "    },\n"
            "    {\n"
            "      \"sector\": \"00103\",\n"
            "      \"labels\": [\"00103/0\", \"00103/1\"],\n"
            "      \"reason\": \"" +
            std::string(crc) +
            "\"\n"
            "    }\n"
            "  ]\n"
            "}\n";
        ASSERT_GE(json.out.size(), tail.size());
        EXPECT_EQ(json.out.substr(json.out.size() - tail.size()), tail) << format << json.out;
        EXPECT_EQ(test::json_problem(json.out), "") << json.out;

        test::run_result checked = test::image_tool({"check", image});
        EXPECT_EQ(checked.exit_code, 1) << format;
        EXPECT_EQ(checked.err, "") << format;
        EXPECT_EQ(
            checked.out,
            with_image(
                "@IMAGE@: " + unreadable_00010 + "\n" + "@IMAGE@: " + unreadable_00103 + "\n" +
                    "@IMAGE@: 00101/0 BIG: sector 01007 cannot be read: " + crc + "\n" +
                    "@IMAGE@: 00101/0 BIG: sector 01011 cannot be read: " + not_found + "\n" +
                    "@IMAGE@: 00101/1 TAIL: sector 01016 cannot be read: " + crc + "\n",
                image))
            << format;
    }
}

// extract --all writes every data set that reads and names the others; one data set not found
// names the label sectors it may be on.
TEST(Salvage, ExtractAllWritesWhatReads) {
    const std::string dir = test::make_temp_dir();
    const std::string image = damaged_diskette(dir + "/disk.imd", "imd");
    const std::string labels_lines = "hostdisk-image extract: " + image + ": " + unreadable_00010 +
                                     "\nhostdisk-image extract: " + image + ": " +
                                     unreadable_00103 + "\n";
    const std::string big_not_extracted =
        "hostdisk-image extract: " + image +
        ": BIG is not extracted: sector 01007 cannot be read: " + crc +
        "; sector 01011 cannot be read: " + not_found + " (--salvage writes what can be read)\n";
    const std::string tail_not_extracted =
        "hostdisk-image extract: " + image + ": TAIL is not extracted: sector 01016 cannot be " +
        "read: " + crc + " (--salvage writes what can be read)\n";

    test::run_result r =
        test::image_tool({"extract", image, "--all", "--output-dir", dir + "/out"}, no_kc);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, labels_lines + big_not_extracted + tail_not_extracted);
    std::string foo;
    for (int k = 1; k <= 10; ++k) foo += "FOO " + std::to_string(k) + "\n";
    EXPECT_EQ(test::read_file(dir + "/out/FOO.txt"), foo);
    EXPECT_EQ(test::read_file(dir + "/out/BAZ.txt"), "BAZ 1\n");
    EXPECT_FALSE(test::file_exists(dir + "/out/BIG.txt"));
    EXPECT_FALSE(test::file_exists(dir + "/out/TAIL.txt"));

    // The data set asked for may be on a label sector that cannot be read.
    r = test::image_tool({"extract", image, "LOST"}, no_kc);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, labels_lines + "hostdisk-image extract: " + image +
                         ": no active data set named "
                         "'LOST'\n");
    // One that reads comes out as before, without a word.
    r = test::image_tool({"extract", image, "FOO"}, no_kc);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, foo);
    EXPECT_EQ(r.err, "");
}

// --salvage writes every record that reads, each record that lies wholly or in part in a
// sector that cannot be read as blanks (40h), names them, and exits with 1.
TEST(Salvage, SalvageWritesWhatCanBeRead) {
    const std::string dir = test::make_temp_dir();
    const std::string image = damaged_diskette(dir + "/disk.d88", "d88");
    std::string big_raw, big_text;
    for (int k = 1; k <= 25; ++k) {
        bool lost = (k >= 7 && k <= 10) || (k >= 20 && k <= 23);
        std::string text = lost ? "" : "BIG " + std::to_string(k);
        big_raw += lost ? std::string(80, '\x40') : test::record(test::ebcdic(text), 80);
        big_text += text + "\n";
    }
    std::string tail_raw;
    for (int k = 1; k <= 3; ++k)
        tail_raw += test::record(test::ebcdic("TAIL " + std::to_string(k)), 256);
    const std::string big_warnings =
        "hostdisk-image extract: warning: BIG: sector 01007 cannot be read: " + std::string(crc) +
        "; records 7 to 10 are written as blanks (40h)\n"
        "hostdisk-image extract: warning: BIG: sector 01011 cannot be read: " +
        not_found + "; records 20 to 23 are written as blanks (40h)\n";
    struct salvage_case {
        std::vector<std::string> arguments;  // after "extract IMAGE"
        std::string out, err;
    };
    const salvage_case cases[] = {
        {{"BIG", "--salvage", "--raw"}, big_raw, big_warnings},
        {{"BIG", "--salvage"}, big_text, big_warnings},
        {{"TAIL", "--salvage", "--raw"},
         tail_raw,
         "hostdisk-image extract: warning: TAIL: sector 01016 cannot be read: " + std::string(crc) +
             "; no record lies there\n"},
    };
    for (const salvage_case& c : cases) {
        std::vector<std::string> arguments = {"extract", image};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        test::run_result r = test::image_tool(arguments, no_kc);
        EXPECT_EQ(r.exit_code, 1) << c.arguments[0];
        EXPECT_EQ(r.out, c.out) << c.arguments[0] << test::first_difference(c.out, r.out);
        EXPECT_EQ(r.err, c.err) << c.arguments[0];
    }
    // Without --salvage the data set stops at its first sector that cannot be read.
    test::run_result r = test::image_tool({"extract", image, "BIG", "--raw"}, no_kc);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "hostdisk-image extract: " + image + ": reading sector 01007 failed: " + crc + "\n");
    // With --all every data set is written, the damaged ones salvaged.
    r = test::image_tool(
        {"extract", image, "--all", "--salvage", "--raw", "--output-dir", dir + "/out"}, no_kc);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(test::read_file(dir + "/out/BIG.bin"), big_raw);
    EXPECT_EQ(test::read_file(dir + "/out/TAIL.bin"), tail_raw);
    EXPECT_EQ(test::read_file(dir + "/out/BAZ.bin"), test::record(test::ebcdic("BAZ 1"), 80));
    // The fingerprint of a data set is left out when a record lies in a sector that cannot be
    // read, kept when only fill does.
    test::run_result listed = test::image_tool({"list", image, "--json"});
    EXPECT_NE(listed.out.find("\"name\": \"BIG\""), std::string::npos);
    std::vector<std::string> fingerprints;
    for (std::size_t at = 0;
         (at = listed.out.find("\"records_sha256\": ", at)) != std::string::npos; ++at)
        fingerprints.push_back(listed.out.substr(at + 18, listed.out.find('\n', at) - at - 18));
    ASSERT_EQ(fingerprints.size(), 4u) << listed.out;
    EXPECT_EQ(fingerprints[1], "null");
    EXPECT_EQ(fingerprints[2], "\"" + test::sha256sum(tail_raw) + "\"");
}

// The fingerprints of one diskette are the same in D88 and in IMD (sectors in full or kept as
// one fill byte), and they are sha256sum's of the records and of cylinder 0's sectors.
TEST(Salvage, FingerprintsAreTheSameInEveryContainer) {
    const std::string dir = test::make_temp_dir();
    for (int sector_size : {256, 1024}) {
        const std::string d88 =
            test::formatted_diskette({.sector_size = sector_size,
                                      .path = dir + "/disk" + std::to_string(sector_size) + ".d88"})
                .path;
        const std::string a = records_of("A", 7, 80, 3, sector_size);
        // B: records of 300 bytes, each a block of two sectors (1024: one), the rest fill.
        std::string b;
        for (int k = 1; k <= 3; ++k) {
            b.resize(static_cast<std::size_t>(k - 1) * (sector_size == 256 ? 512 : 1024), '\0');
            b += test::record(test::ebcdic("B " + std::to_string(k)), 300);
        }
        test::label_spec la = spec("A", "01001", "01003", "01004", "00240", "0080", "00160");
        la.code = sector_size == 256 ? '1' : '3';
        test::put_data_set(d88, static_cast<std::int16_t>(sector_size), 8, 0, la, a);
        test::label_spec lb = sector_size == 256
                                  ? spec("B", "01004", "01009", "01010", "00300", "0300", "     ")
                                  : spec("B", "01004", "01006", "01007", "00300", "0300", "     ");
        lb.code = la.code;
        // Records of B's blocks: one record a block, the fill of its sectors left out.
        std::string b_records;
        for (int k = 1; k <= 3; ++k)
            b_records += test::record(test::ebcdic("B " + std::to_string(k)), 300);
        test::put_data_set(d88, static_cast<std::int16_t>(sector_size), 101, 1, lb, b);
        std::string a_records;
        for (int k = 1; k <= 7; ++k)
            a_records += test::record(test::ebcdic("A " + std::to_string(k)), 80);

        const std::string imd = dir + "/disk" + std::to_string(sector_size) + ".imd";
        test::save_image(imd, "imd", test::model_of(d88), sector_storage::compact);
        ASSERT_NE(test::read_file(imd).size(), test::read_file(d88).size());
        const std::string labels = test::sha256sum(test::cylinder_0_bytes(d88));
        for (const std::string& image : {d88, imd}) {
            test::run_result r = test::image_tool({"list", image, "--json"});
            EXPECT_EQ(r.exit_code, 0) << image << r.err;
            for (const std::string& field :
                 {"\"records_sha256\": \"" + test::sha256sum(a_records) + "\"\n",
                  "\"records_sha256\": \"" + test::sha256sum(b_records) + "\"\n",
                  "\"label_area_sha256\": \"" + labels + "\",\n"})
                EXPECT_NE(r.out.find(field), std::string::npos) << image << ": " << field << r.out;
            // And they are the bytes that extract --raw writes.
            EXPECT_EQ(test::image_tool({"extract", image, "B", "--raw"}).out, b_records);
        }
        EXPECT_EQ(test::cylinder_0_bytes(d88).size(), 26u * 128 + 26u * 256);
    }
}

}  // namespace
