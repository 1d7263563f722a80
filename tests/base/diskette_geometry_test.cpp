// SPDX-License-Identifier: MIT
#include "base/diskette_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "disk/disk_address.h"
#include "index/labels.h"
#include "index/volume_check.h"
#include "support/diskette.h"

namespace {

// The labels keep their own texts for each data sector size (the free label templates); they
// must say what the geometry says, and the code the format writes must read back as the size.
TEST(DisketteGeometry, LabelsAgreeWithEveryDataTrack) {
    for (const track_geometry& track : data_tracks) {
        SCOPED_TRACE(track.sector_size);
        EXPECT_EQ(track.sector_size, 128 << track.size_code);
        const char* free_label = ddr1_template(track.sector_size);
        ASSERT_NE(free_label, nullptr);
        auto field = [&](label_field f) { return std::string(free_label + f.offset, f.width); };
        EXPECT_EQ(std::stoi(field(block_length_field)), track.sector_size);
        EXPECT_EQ(field(physical_record_length_code), std::string(1, track.record_length_code));
        EXPECT_EQ(std::stoi(field(end_of_extent_field)), last_data_sector(track.sectors_per_track));
        EXPECT_EQ(std::stoi(field(beginning_of_extent_field)), end_of_data_area);
        EXPECT_EQ(std::stoi(field(end_of_data_field)), end_of_data_area);

        std::uint8_t vol1[label_size];
        std::memcpy(vol1, vol1_template, label_size);
        vol1[vol1_record_length_code.offset] =
            static_cast<std::uint8_t>(record_length_code(test::geometry(), track.sector_size));
        std::int16_t size = 0, extensions = -1;
        test::geometry() = check_volume_label_text(vol1, size, extensions);
        EXPECT_EQ(size, track.sector_size);
        EXPECT_EQ(test::geometry().sector_size, track.sector_size);
    }
}

// Stepping from the first data sector to the end of the data area passes every sector of
// cylinders 1 to 74 once, each with the size code of its row.
TEST(DisketteGeometry, TheDataAreaHoldsEveryTrackOfItsRow) {
    for (const track_geometry& track : data_tracks) {
        SCOPED_TRACE(track.sector_size);
        test::geometry() = geometry_of_sector_size(track.sector_size);
        EXPECT_EQ(sectors_per_data_track(test::geometry()), track.sectors_per_track);
        std::int32_t sectors = 0;
        disk_address p = address_at(test::geometry(), first_data_sector(0));
        for (; p.cchss < end_of_data_area && sectors < 100000;
             p = address_after(test::geometry(), p), ++sectors) {
            ASSERT_TRUE(is_diskette_position(test::geometry(), p)) << p.cchss;
            ASSERT_EQ(p.size_code, track.size_code) << p.cchss;
        }
        EXPECT_EQ(p.cchss, end_of_data_area);
        EXPECT_EQ(sectors, last_data_cylinder * diskette_heads * track.sectors_per_track);
        EXPECT_EQ(address_before(test::geometry(), p).cchss,
                  last_data_sector(track.sectors_per_track));
    }
}

}  // namespace
