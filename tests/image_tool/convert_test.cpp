// SPDX-License-Identifier: MIT
// hostdisk-image convert: a diskette through every container and back, byte for byte in every
// sector, and the conversions that would lose something refused with what and where.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/diskette_geometry.h"
#include "image/image_formats.h"
#include "image_tool/tool_support.h"
#include "support/diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

disk_image model_of(const std::string& path) {
    std::string bytes = test::read_file(path);
    std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size());
    disk_image image;
    const image_format* format = recognise_image(file);
    if (format == nullptr || !format->read(file, image)) ADD_FAILURE() << path << " does not read";
    return image;
}

// Every sector of a as b has it: position, ID, recording, marks and data ("" when so).
std::string sector_difference(const disk_image& a, const disk_image& b) {
    if (a.tracks.size() != b.tracks.size()) return "the number of tracks";
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
        const image_track &x = a.tracks[t], &y = b.tracks[t];
        std::string where = "track " + std::to_string(x.cylinder) + "/" + std::to_string(x.head);
        if (x.cylinder != y.cylinder || x.head != y.head || x.sectors.size() != y.sectors.size())
            return where;
        for (std::size_t i = 0; i < x.sectors.size(); ++i) {
            const image_sector &p = x.sectors[i], &q = y.sectors[i];
            if (p.cylinder != q.cylinder || p.head != q.head || p.record != q.record ||
                p.size_code != q.size_code || p.mode != q.mode || p.has_data != q.has_data ||
                p.deleted != q.deleted || p.data_error != q.data_error || p.data != q.data)
                return where + " sector " + std::to_string(i + 1);
        }
    }
    return "";
}

// A diskette of every type and sector size with data sets on it, D88 → IMD → HFE → raw → D88:
// every image holds every sector as the first did, and the last file is the first, byte for
// byte.
TEST(Convert, RoundTripThroughEveryContainer) {
    std::string lines;
    for (int i = 0; i < 500; ++i) lines += "NOTE " + std::to_string(i) + "\r\n";
    for (const diskette_type& type : diskette_types)
        for (const track_geometry& track : type.data_tracks) {
            const std::string sector_size = std::to_string(track.sector_size);
            SCOPED_TRACE(std::string(type.name) + " " + sector_size);
            std::string dir = test::make_temp_dir();
            std::string first = dir + "/first.d88";
            std::string text = dir + "/NOTES.TXT";
            test::write_file(text, lines);
            ASSERT_EQ(test::image_tool({"create", first, "--type", std::string(type.name),
                                        "--sector-size", sector_size})
                          .exit_code,
                      0);
            test::run_result put = test::image_tool({"put", first, text});
            ASSERT_EQ(put.exit_code, 0) << put.err;
            disk_image original = model_of(first);
            const std::string chain[] = {first, dir + "/second.imd", dir + "/third.hfe",
                                         dir + "/fourth.img", dir + "/last.d88"};
            for (std::size_t i = 1; i < std::size(chain); ++i) {
                test::run_result r = test::image_tool({"convert", chain[i - 1], chain[i]});
                ASSERT_EQ(r.exit_code, 0) << chain[i] << ": " << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(sector_difference(original, model_of(chain[i])), "") << chain[i];
            }
            EXPECT_EQ(test::first_difference(test::read_file(first), test::read_file(chain[4])),
                      "");
            // The raw image and the HFE are what hostdisk-image list reads too, and the
            // fingerprints of the records and of the label area are the same in every
            // container.
            auto fingerprints = [](const std::string& json) {
                std::string found;
                for (std::size_t at = json.find("_sha256\": \""); at != std::string::npos;
                     at = json.find("_sha256\": \"", at + 1))
                    found += json.substr(at, 12 + 64) + "\n";
                return found;
            };
            const std::string expected =
                fingerprints(test::image_tool({"list", first, "--json"}).out);
            EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2) << expected;
            for (const std::string& image : {chain[1], chain[2], chain[3]}) {
                test::run_result listed = test::image_tool({"list", image});
                EXPECT_EQ(listed.exit_code, 0) << listed.err;
                EXPECT_NE(listed.out.find("NOTES"), std::string::npos) << listed.out;
                EXPECT_EQ(fingerprints(test::image_tool({"list", image, "--json"}).out), expected)
                    << image;
            }
        }
}

// What the target cannot hold is named, nothing is written and the exit code is 1; what it
// can (a deleted-data mark in an IMD) goes through.
TEST(Convert, AConversionThatWouldLoseSomethingIsRefused) {
    struct case_row {
        const char* what;
        void (*change)(disk_image&);
        const char* target;  // the new image's name
        const char* said;    // a part of the message; "" converted
    };
    const case_row cases[] = {
        {"a deleted-data mark into a raw image",
         [](disk_image& d) { test::sector_of(d, 3, 1, 4).deleted = true; }, "out.img",
         "sector 03104 has a deleted-data mark, which a raw image cannot hold"},
        {"a data error into a raw image",
         [](disk_image& d) { test::sector_of(d, 0, 0, 9).data_error = true; }, "out.bin",
         "sector 00009 has a data error, which a raw image cannot hold"},
        {"a deleted-data mark into an IMD",
         [](disk_image& d) { test::sector_of(d, 3, 1, 4).deleted = true; }, "out.imd", ""},
        {"a track of two sector sizes into an IMD",
         [](disk_image& d) {
             image_sector& s = test::sector_of(d, 5, 0, 2);
             s.size_code = 2;
             s.data.resize(512, 0x11);
         },
         "out.imd", "sector 05002 (place 2 of track 5 head 0) would lose its ID 5 0 2 2"},
        // Bit cells hold a deleted-data mark (F8) and a data error (a CRC that fails).
        {"a deleted-data mark and a data error into an HFE",
         [](disk_image& d) {
             test::sector_of(d, 3, 1, 4).deleted = true;
             test::sector_of(d, 0, 0, 9).data_error = true;
             test::sector_of(d, 7, 0, 2).deleted = true;
             test::sector_of(d, 7, 0, 2).data_error = true;
         },
         "out.hfe", ""},
        {"a track longer than a revolution into an HFE",
         [](disk_image& d) {
             for (image_sector& s : d.tracks[9].sectors) {
                 s.size_code = 2;
                 s.data.resize(512, 0x22);
             }
         },
         "out.hfe",
         "track 4 head 1 takes 17254 bytes of the track, more than the 10416 of one revolution "
         "at 360 rpm"},
        {"a sector whose data is not of its size code into an HFE",
         [](disk_image& d) { test::sector_of(d, 2, 0, 3).data.resize(200); }, "out.hfe",
         "sector 02003 holds 200 bytes, not the 256 of its size code"},
    };
    for (const case_row& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = test::make_temp_dir();
        disk_image image = blank_diskette(256, 0xE5);
        for (image_track& t : image.tracks)
            for (image_sector& s : t.sectors)
                s.data = test::sector_pattern(t.cylinder, t.head, s.record, s.data.size());
        c.change(image);
        test::save_image(dir + "/in.d88", "d88", image);
        std::string out = dir + "/" + c.target;
        test::run_result r = test::image_tool({"convert", dir + "/in.d88", out});
        if (*c.said == '\0') {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(sector_difference(image, model_of(out)), "");
            continue;
        }
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(test::file_exists(out));
    }
}

// A damaged diskette is not converted, nor one into a file that exists (which is kept).
TEST(Convert, ADamagedImageOrAnExistingTargetIsRefused) {
    std::string dir = test::make_temp_dir();
    std::string good = test::formatted_diskette({.path = dir + "/good.d88"}).path;
    std::string whole = test::read_file(good);
    std::string cut = dir + "/cut.d88";
    test::write_file(cut, whole.substr(0, whole.size() - 1000));
    test::run_result damaged = test::image_tool({"convert", cut, dir + "/x.imd"});
    EXPECT_EQ(damaged.exit_code, 1);
    EXPECT_NE(damaged.err.find("the image is damaged"), std::string::npos) << damaged.err;
    EXPECT_FALSE(test::file_exists(dir + "/x.imd"));

    std::string existing = dir + "/there.img";
    test::write_file(existing, "keep me");
    test::run_result there = test::image_tool({"convert", good, existing});
    EXPECT_EQ(there.exit_code, 1);
    EXPECT_NE(there.err.find("already exists"), std::string::npos) << there.err;
    EXPECT_EQ(test::read_file(existing), "keep me");

    test::run_result usage = test::image_tool({"convert", good});
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_NE(usage.err.find("no OUT given"), std::string::npos) << usage.err;
    test::run_result format = test::image_tool({"convert", good, dir + "/y", "--format", "raw"});
    EXPECT_EQ(format.exit_code, 0) << format.err;
    EXPECT_EQ(test::read_file(dir + "/y").size(), 1021696u);
}

}  // namespace
