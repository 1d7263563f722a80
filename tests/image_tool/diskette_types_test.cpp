// SPDX-License-Identifier: MIT
// Every command of hostdisk-image on every IBM diskette type: Diskette 1 and 2 (FM) and 2D,
// in D88, IMD, raw sector images and HFE, on diskettes that create made and on one built here from
// the layout alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/diskette_geometry.h"
#include "image/disk_image.h"
#include "image/image_formats.h"
#include "image_tool/tool_support.h"
#include "support/test_support.h"

namespace {

std::string text_lines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = "LINE " + std::to_string(i) + " ";
        while (static_cast<int>(line.size()) < width) line += static_cast<char>('A' + i % 26);
        text += line + "\n";
    }
    return text;
}

// create, put, list --json, check, map and extract --all give back what went in, on every type,
// sector size and container.
TEST(DisketteTypes, EveryCommandOnEveryTypeSizeAndContainer) {
    const std::string dir = test::make_temp_dir();
    const std::string text = text_lines(300, 70);
    test::write_file(dir + "/TEXT.TXT", text);
    test::write_file(dir + "/SHORT.TXT", "ONE LINE\n");
    for (const diskette_type& type : diskette_types)
        for (const track_geometry& track : type.data_tracks)
            for (const char* format : {"d88", "imd", "raw", "hfe"}) {
                const std::string type_name(type.name);
                const std::string size = std::to_string(track.sector_size);
                SCOPED_TRACE(type_name + " " + size + " " + format);
                const std::string ending = std::string(format) == "raw" ? "img" : format;
                const std::string image = dir + "/t" + type_name + "-" + size + "." + ending;
                test::run_result r =
                    test::image_tool({"create", image, "--type", type_name, "--sector-size", size});
                ASSERT_EQ(r.exit_code, 0) << r.err;
                r = test::image_tool({"put", image, dir + "/TEXT.TXT", dir + "/SHORT.TXT"});
                ASSERT_EQ(r.exit_code, 0) << r.err;
                r = test::image_tool({"list", image, "--json"});
                ASSERT_EQ(r.exit_code, 0) << r.err;
                EXPECT_NE(r.out.find("\"type\": \"" + type_name +
                                     "\",\n    \"sector_size\": " + size + ","),
                          std::string::npos)
                    << r.out;
                EXPECT_NE(
                    r.out.find("\"labels\": " + std::to_string(label_count_of(type, 0)) + ","),
                    std::string::npos);
                // The label area's fingerprint is that of the type's cylinder 0.
                const std::string cylinder_0 = test::cylinder_0_bytes(image);
                EXPECT_EQ(cylinder_0.size(), type.heads == 1 ? 26u * 128
                                             : type.data_fm  ? 52u * 128
                                                             : 26u * 128 + 26u * 256);
                EXPECT_NE(
                    r.out.find("\"label_area_sha256\": \"" + test::sha256sum(cylinder_0) + "\""),
                    std::string::npos);
                r = test::image_tool({"check", image});
                EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
                r = test::image_tool({"map", image});
                EXPECT_EQ(r.exit_code, 0) << r.err;
                // One row per cylinder up to the last of the data area, one part per head.
                EXPECT_NE(r.out.find("\n" + std::to_string(type.last_data_cylinder) + "  "),
                          std::string::npos);
                EXPECT_EQ(r.out.find("\n" + std::to_string(type.last_data_cylinder + 1) + "  "),
                          std::string::npos);
                EXPECT_EQ(r.out.find('|') != std::string::npos, type.heads == 2);
                const std::string out = test::make_temp_dir();
                r = test::run_program({test::hostdisk_image_bin, "extract", image, "--all"}, {}, "",
                                      out);
                ASSERT_EQ(r.exit_code, 0) << r.err;
                std::string back = test::read_file(out + "/TEXT.txt");
                EXPECT_TRUE(back == text) << test::first_difference(text, back);
                EXPECT_EQ(test::read_file(out + "/SHORT.txt"), "ONE LINE\n");
            }
}

// put refuses what basic exchange cannot hold, naming the limit; the sizes a type has are
// those create takes.
TEST(DisketteTypes, PutRefusesWhatA128ByteDisketteCannotHold) {
    const std::string dir = test::make_temp_dir();
    test::write_file(dir + "/A.TXT", "SOME TEXT\r\n");
    const std::string image = dir + "/basic.imd";
    ASSERT_EQ(test::image_tool({"create", image, "--type", "1"}).exit_code, 0);
    struct row {
        std::vector<std::string> options;
        std::string message;
    };
    for (const row& r : {
             row{{"--record-length", "129"},
                 "a record of 129 bytes is longer than a Diskette 1 with 128-byte sectors holds"},
             row{{"--record-length", "64", "--blocking-factor", "3"},
                 "a block of 192 bytes is longer than a Diskette 1 with 128-byte sectors has"},
         }) {
        std::vector<std::string> args{"put", image, dir + "/A.TXT"};
        args.insert(args.end(), r.options.begin(), r.options.end());
        test::run_result run = test::image_tool(args);
        EXPECT_EQ(run.exit_code, 1) << r.message;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    }
    // No label extension cylinders on a Diskette 1, even with 256-byte sectors.
    const std::string sized = dir + "/sized.imd";
    ASSERT_EQ(test::image_tool({"create", sized, "--type", "1", "--sector-size", "256"}).exit_code,
              0);
    test::run_result run = test::image_tool({"put", sized, dir + "/A.TXT", "--format=1", "--yes"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("label extension cylinders need a Diskette 2D, not a Diskette 1"),
              std::string::npos)
        << run.err;
    // A record of the whole sector, and two records in a block of one sector, fit.
    EXPECT_EQ(test::image_tool({"put", image, dir + "/A.TXT", "--record-length", "128"}).exit_code,
              0);
    EXPECT_EQ(test::image_tool({"put", image, dir + "/A.TXT", "--record-length", "64",
                                "--blocking-factor", "2", "--name", "B"})
                  .exit_code,
              0);
}

// A Diskette 1 as IBM's manuals lay it out, built here without create: VOL1 with blanks in
// positions 12 to 79 (no surface indicator, a blank record length code), an unblocked data set
// of 80-byte records, one per sector, with a 17-character name and an extent allocated beyond
// its end of data. Every command reads it in every container; a code the type does not have is
// refused naming the field and the value.
// (The containers are named by the file's ending: a raw image, having no signature, is told by
// its size.)
TEST(DisketteTypes, ReadsADiskette1BuiltFromTheLayout) {
    const std::string dir = test::make_temp_dir();
    auto label = [](std::string pc) {
        pc.resize(80, ' ');
        return test::ebcdic(pc) + std::string(48, '\0');
    };
    std::string vol1 = "VOL1IBMIRD";
    vol1.resize(79, ' ');
    vol1 += 'W';
    // HDR1: name at 6-22, block length 23-27, BOE 29-33, EOE 35-39, EOD 75-79.
    std::string hdr1 = "HDR1 PAYROLL.RECORDS.A00080 01001 01026";
    hdr1.resize(74, ' ');
    hdr1 += "01004";
    const std::vector<std::string> records = {"FIRST RECORD", "SECOND RECORD", "THIRD RECORD"};
    for (const char* format : {"d88", "imd", "raw", "hfe"}) {
        SCOPED_TRACE(format);
        disk_image model = blank_diskette(diskette_types[0], 128, 0x00);
        ASSERT_EQ(model.tracks.size(), 77u);
        auto sector = [&](int cylinder, int r) -> std::vector<std::uint8_t>& {
            return model.tracks[static_cast<std::size_t>(cylinder)]
                .sectors[static_cast<std::size_t>(r - 1)]
                .data;
        };
        for (int r = 1; r <= 26; ++r) {
            std::string text = r == 7 ? label(vol1) : r == 8 ? label(hdr1) : label("");
            if (r == 5) text = label("ERMAP");
            sector(0, r).assign(text.begin(), text.end());
        }
        for (std::size_t k = 0; k < records.size(); ++k) {
            std::string data = test::record(test::ebcdic(records[k]), 80);
            data.resize(128, '\0');
            sector(1, static_cast<int>(k) + 1).assign(data.begin(), data.end());
        }
        const std::string image = dir + "/built." + (std::string(format) == "raw" ? "img" : format);
        auto bytes = image_format_named(format)->write(model, sector_storage::full);
        test::write_file(image, std::string(bytes.begin(), bytes.end()));

        test::run_result r = test::image_tool({"list", image});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find("Volume:  Diskette 1, 128-byte data sectors"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("PAYROLL.RECORDS.A 01001 01026 01004"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" of 19\n"), std::string::npos) << r.out;
        r = test::image_tool({"check", image});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::string out = test::make_temp_dir();
        r = test::run_program({test::hostdisk_image_bin, "extract", image, "--all"}, {}, "", out);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string expected;
        for (const std::string& line : records) expected += line + "\n";
        EXPECT_EQ(test::read_file(out + "/PAYROLL.RECORDS.A.txt"), expected);

        // "3" is no size of a Diskette 1.
        sector(0, 7)[75] = 0xF3;
        bytes = image_format_named(format)->write(model, sector_storage::full);
        test::write_file(image, std::string(bytes.begin(), bytes.end()));
        r = test::image_tool({"list", image});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("position 76 (the physical record length code) holds \"3\", which "
                             "names no sector size of a Diskette 1 (a blank or \"0\" for 128 "
                             "bytes, \"1\" for 256, \"2\" for 512)"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
