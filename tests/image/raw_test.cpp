// SPDX-License-Identifier: MIT
// Raw sector images: the layout of each size, the sizes that are none, what a raw image cannot
// hold, and hostdisk writing one as it writes a D88.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/diskette_geometry.h"
#include "image/image_formats.h"
#include "support/diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

const image_format& raw() {
    return *image_format_named("raw");
}

// A diskette of the type and data sector size whose every sector holds its own pattern.
disk_image patterned(int sector_size, const diskette_type& type = diskette_2d) {
    disk_image image = blank_diskette(type, sector_size, 0);
    for (image_track& t : image.tracks)
        for (image_sector& s : t.sectors)
            s.data = test::sector_pattern(t.cylinder, t.head, s.record, s.data.size());
    return image;
}

// A raw file's layout, written down as IBM's manuals give the types: 77 cylinders of one or
// two heads; cylinder 0 head 0 26 x 128; cylinder 0 head 1 26 x 256 on 2D, 26 x 128 on
// Diskette 2; every other track 26 x 256, 15 x 512 or 8 x 1024 on 2D (MFM), 26 x 128, 15 x 256
// or 8 x 512 on Diskettes 1 and 2 (FM).
struct raw_layout {
    const char* type;
    int heads;
    std::size_t index_head_1;  // bytes of cylinder 0 head 1
    int sector_size;
    std::size_t per_track;  // data sectors per track
    std::size_t file_size;

    std::size_t offset(int cylinder, int head, int record) const {
        std::size_t r = static_cast<std::size_t>(record - 1);
        if (cylinder == 0) return head == 0 ? r * 128 : 26 * 128 + r * (index_head_1 / 26);
        std::size_t track = static_cast<std::size_t>((cylinder - 1) * heads + head);
        return 26 * 128 + index_head_1 +
               (track * per_track + r) * static_cast<std::size_t>(sector_size);
    }
};

const raw_layout layouts[] = {
    {"2D", 2, 26 * 256, 256, 26, 1021696}, {"2D", 2, 26 * 256, 512, 15, 1177344},
    {"2D", 2, 26 * 256, 1024, 8, 1255168}, {"1", 1, 0, 128, 26, 256256},
    {"1", 1, 0, 256, 15, 295168},          {"1", 1, 0, 512, 8, 314624},
    {"2", 2, 26 * 128, 128, 26, 512512},   {"2", 2, 26 * 128, 256, 15, 590336},
    {"2", 2, 26 * 128, 512, 8, 629248},
};

bool same_sectors(const disk_image& a, const disk_image& b, std::string& difference) {
    if (a.tracks.size() != b.tracks.size()) {
        difference = "track count";
        return false;
    }
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
        const image_track &x = a.tracks[t], &y = b.tracks[t];
        if (x.cylinder != y.cylinder || x.head != y.head || x.data_rate != y.data_rate ||
            x.sectors.size() != y.sectors.size()) {
            difference = "track " + std::to_string(t);
            return false;
        }
        for (std::size_t i = 0; i < x.sectors.size(); ++i) {
            const image_sector &p = x.sectors[i], &q = y.sectors[i];
            if (p.cylinder != q.cylinder || p.head != q.head || p.record != q.record ||
                p.size_code != q.size_code || p.mode != q.mode || p.has_data != q.has_data ||
                p.deleted != q.deleted || p.data_error != q.data_error || p.data != q.data) {
                difference = "track " + std::to_string(t) + " sector " + std::to_string(i);
                return false;
            }
        }
    }
    return true;
}

// Each type and data sector size has its size; every sector lies where the layout puts it,
// and reads back as the diskette had it, the same as through a D88.
TEST(RawImage, EachSizeIsItsDisketteWithEverySectorInTrackOrder) {
    for (const raw_layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << l.type << " " << l.sector_size);
        disk_image image = patterned(l.sector_size, *diskette_type_named(l.type));
        std::vector<std::uint8_t> file = raw().write(image, sector_storage::compact);
        ASSERT_EQ(file.size(), l.file_size);
        EXPECT_EQ(recognise_image(file), &raw());
        for (const image_track& t : image.tracks)
            for (const image_sector& s : t.sectors) {
                std::size_t at = l.offset(t.cylinder, t.head, s.record);
                ASSERT_LE(at + s.data.size(), file.size());
                ASSERT_TRUE(std::equal(s.data.begin(), s.data.end(), file.begin() + at))
                    << t.cylinder << " " << t.head << " " << int{s.record};
            }
        disk_image back, through_d88;
        ASSERT_TRUE(raw().read(file, back));
        ASSERT_TRUE(image_format_named("d88")->read(
            image_format_named("d88")->write(image, sector_storage::full), through_d88));
        std::string difference;
        EXPECT_TRUE(same_sectors(through_d88, back, difference)) << difference;
        EXPECT_EQ(raw().write(back, sector_storage::full), file);
    }
}

// A file of any other size is no raw image: neither recognised nor taken for a damaged one.
TEST(RawImage, EveryOtherSizeIsNone) {
    for (std::size_t size :
         {std::size_t{0}, std::size_t{9984}, std::size_t{1021695}, std::size_t{1021697},
          std::size_t{1021696 + 256}, std::size_t{1177344 - 512}, std::size_t{1255168 + 1024},
          std::size_t{256256 - 128}, std::size_t{512512 + 3328}}) {
        std::vector<std::uint8_t> file(size, 0x40);
        EXPECT_EQ(raw().probe(file), probe_result::not_this) << size;
        EXPECT_EQ(recognise_image(file), nullptr) << size;
        EXPECT_EQ(damaged_image_format(file), nullptr) << size;
    }
}

// What a raw image has no place for is named with its sector; a diskette of its layout it
// holds whole.
TEST(RawImage, WhatItCannotHoldIsNamed) {
    struct case_row {
        const char* what;
        void (*change)(disk_image&);
        const char* named;  // a part of what cannot_hold says; "" it holds the diskette
    };
    const case_row cases[] = {
        {"a plain diskette", [](disk_image&) {}, ""},
        {"a deleted-data mark", [](disk_image& d) { test::sector_of(d, 1, 0, 2).deleted = true; },
         "sector 01002 has a deleted-data mark"},
        {"a data error", [](disk_image& d) { test::sector_of(d, 40, 1, 5).data_error = true; },
         "sector 40105 has a data error"},
        {"both",
         [](disk_image& d) {
             test::sector_of(d, 74, 1, 26).deleted = true;
             test::sector_of(d, 74, 1, 26).data_error = true;
         },
         "sector 74126 has a deleted-data mark and a data error"},
        {"no data field",
         [](disk_image& d) {
             test::sector_of(d, 0, 0, 7).has_data = false;
             test::sector_of(d, 0, 0, 7).data.clear();
         },
         "sector 00007 has no data field"},
        {"an ID naming another cylinder",
         [](disk_image& d) { test::sector_of(d, 2, 0, 3).cylinder = 9; },
         "the sector with ID 9 0 3 1 at place 3 of track 2 head 0"},
        {"a sector missing", [](disk_image& d) { d.tracks[10].sectors.pop_back(); },
         "track 5 head 0 holds 25 sectors"},
        {"a track beyond the last cylinder",
         [](disk_image& d) {
             d.tracks.push_back(d.tracks.back());
             d.tracks.back().cylinder = 77;
         },
         "track 77 head 1 lies outside the tracks"},
    };
    for (const case_row& c : cases) {
        SCOPED_TRACE(c.what);
        disk_image image = patterned(256);
        c.change(image);
        std::string said = raw().cannot_hold(image);
        if (*c.named == '\0') {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.named), std::string::npos) << said;
        }
    }
}

// hostdisk binds a raw image as it binds a D88: the same run on both leaves the same sectors.
TEST(RawImage, HostdiskWritesARawImageAsItWritesAD88) {
    std::string dir = test::make_temp_dir();
    std::string texts = dir + "/texts";
    ASSERT_EQ(mkdir(texts.c_str(), 0755), 0);
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "LINE " + std::to_string(i) + " OF THE RAW TEST\r\n";
    test::write_file(texts + "/A.TXT", lines);
    test::write_file(texts + "/B.TXT", lines.substr(0, 2000));
    for (int sector_size : {256, 1024}) {
        SCOPED_TRACE(sector_size);
        std::string images[2];
        const std::string names[2] = {"/disk.d88", "/disk.img"};
        for (int i = 0; i < 2; ++i) {
            images[i] = dir + "/" + std::to_string(sector_size) + names[i].substr(1);
            test::run_result created =
                test::run_program({test::hostdisk_image_bin, "create", images[i], "--sector-size",
                                   std::to_string(sector_size)});
            ASSERT_EQ(created.exit_code, 0) << created.err;
            test::run_result run = test::run_program({test::hostdisk_bin, "a:*.TXT", "b:", "/B5"},
                                                     {{"HOSTDISK_A", texts},
                                                      {"HOSTDISK_B", images[i]},
                                                      {"HOSTDISK_CONSOLE", "sjis"},
                                                      {"KC", "<unset>"}});
            ASSERT_EQ(run.exit_code, 0) << run.err;
        }
        std::string d88 = test::read_file(images[0]), img = test::read_file(images[1]);
        disk_image from_d88, from_raw;
        ASSERT_TRUE(image_format_named("d88")->read(
            {reinterpret_cast<const std::uint8_t*>(d88.data()), d88.size()}, from_d88));
        ASSERT_TRUE(
            raw().read({reinterpret_cast<const std::uint8_t*>(img.data()), img.size()}, from_raw));
        std::string difference;
        EXPECT_TRUE(same_sectors(from_d88, from_raw, difference)) << difference;
        std::vector<std::uint8_t> expected = raw().write(from_d88, sector_storage::full);
        EXPECT_EQ(test::first_difference(std::string(expected.begin(), expected.end()), img), "");
    }
}

}  // namespace
