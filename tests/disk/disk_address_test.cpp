// SPDX-License-Identifier: MIT
#include "disk/disk_address.h"

#include <gtest/gtest.h>

#include <string>

#include "base/program_end.h"
#include "console/console.h"
#include "driver/end_message.h"
#include "support/console_texts.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

// Checks the arithmetic on diskette positions packed into one number, cylinder * 1000 + head * 100
// + sector: splitting it, stepping it, finding its image offset and testing it against the
// diskette's limits. This helper packs a number into an address and decodes it with the geometry
// the tests share. A test that depends on the sector size therefore sets test::geometry() first
// and makes its addresses afterwards. The step functions then change the address in place, while
// the others only judge it or compute from it.
disk_address at(std::int32_t cchss) {
    disk_address p;
    p.cchss = cchss;
    disk_address_decode(test::geometry(), p);
    return p;
}

// The sector size selects the geometry before the start position is decoded. The size code is the
// one after the step, which can differ from the start's around cylinder 0.
struct step_case {
    std::int16_t sector_size;
    std::int32_t from;
    std::int32_t to;
    std::int16_t size_code;  // of the result
};

// The size code depends on the track too: with 256-byte sectors it is 0 on cylinder 0 head 0 and 1
// on head 1.
TEST(DiskAddress, DecodeSplitsTheNumber) {
    test::geometry() = geometry_of_sector_size(256);
    disk_address p = at(7);
    EXPECT_EQ(p.cylinder, 0);
    EXPECT_EQ(p.head, 0);
    EXPECT_EQ(p.sector, 7);
    EXPECT_EQ(p.size_code, 0);
    p = at(126);
    EXPECT_EQ(p.head, 1);
    EXPECT_EQ(p.sector, 26);
    EXPECT_EQ(p.size_code, 1);
    p = at(74126);
    EXPECT_EQ(p.cylinder, 74);
    EXPECT_EQ(p.head, 1);
    EXPECT_EQ(p.sector, 26);
}

TEST(DiskAddress, StepForward) {
    // Each row starts on the last sector of a track, so the step must carry. Cylinder 0 ends at
    // sector 26 for every size, the others at 26, 15 or 8: with 512 bytes, 126 goes to 1001 but
    // 1015 goes to 1101. The step to 75001 is no error here; check_disk_full refuses that
    // position.
    const step_case cases[] = {
        {256, 26, 101, 1},      {256, 126, 1001, 1},     {512, 126, 1001, 2},
        {1024, 126, 1001, 3},   {256, 1026, 1101, 1},    {512, 1015, 1101, 2},
        {1024, 1008, 1101, 3},  {256, 1126, 2001, 1},    {256, 74126, 75001, 1},
        {512, 74115, 75001, 2}, {1024, 74108, 75001, 3},
    };
    for (const auto& c : cases) {
        test::geometry() = geometry_of_sector_size(c.sector_size);
        disk_address p = at(c.from);
        disk_address_next(test::geometry(), p);
        EXPECT_EQ(p.cchss, c.to) << c.from << " with " << c.sector_size;
        EXPECT_EQ(p.size_code, c.size_code) << c.from << " with " << c.sector_size;
    }
}

TEST(DiskAddress, StepBack) {
    // Going back from sector 1 needs the length of the track before: 2001 becomes 1115 with
    // 512-byte sectors and 1108 with 1024.
    const step_case cases[] = {
        {256, 1001, 126, 1},   {256, 101, 26, 0},           {512, 2001, 1115, 2},
        {1024, 2001, 1108, 3}, {256, 1001 + 1000, 1126, 1},
    };
    for (const auto& c : cases) {
        test::geometry() = geometry_of_sector_size(c.sector_size);
        disk_address p = at(c.from);
        disk_address_prev(test::geometry(), p);
        EXPECT_EQ(p.cchss, c.to) << c.from << " with " << c.sector_size;
        EXPECT_EQ(p.size_code, c.size_code) << c.from << " with " << c.sector_size;
    }
    // Inside a track the size code is left as it was.
    test::geometry() = geometry_of_sector_size(512);
    disk_address p = at(1102);
    // Decoding gives 2 for this position, so a 7 that survives shows that a step within a track
    // does not compute the code again.
    p.size_code = 7;
    disk_address_prev(test::geometry(), p);
    EXPECT_EQ(p.cchss, 1101);
    EXPECT_EQ(p.size_code, 7);
}

TEST(DiskAddress, ForwardAndBackAreInverse) {
    for (std::int16_t size : {std::int16_t{256}, std::int16_t{512}, std::int16_t{1024}}) {
        test::geometry() = geometry_of_sector_size(size);
        disk_address p = at(8);
        // With 512 and 1024 bytes the walk reaches 75001; with 256 bytes the 3000 steps run out
        // first, at 57118.
        for (int i = 0; i < 3000 && p.cchss < 75001; ++i) {
            disk_address q = p;
            disk_address_next(test::geometry(), q);
            disk_address_prev(test::geometry(), q);
            ASSERT_EQ(q.cchss, p.cchss) << "size " << size;
            ASSERT_EQ(q.size_code, p.size_code) << "at " << p.cchss << " size " << size;
            disk_address_next(test::geometry(), p);
        }
    }
}

TEST(DiskAddress, SlotOffsets) {
    test::geometry() = geometry_of_sector_size(256);
    // Every sector takes a slot of 256 bytes here, even on cylinder 0 head 0: 3126 has 3 * 52 + 26
    // + 25 = 207 slots before it, and 207 * 256 = 52992.
    EXPECT_EQ(image_slot_offset(at(8)), 1792);
    EXPECT_EQ(image_slot_offset(at(101)), 6656);
    EXPECT_EQ(image_slot_offset(at(1001)), 13312);
    EXPECT_EQ(image_slot_offset(at(3126)), 52992);
}

// The data area ends with cylinder 74: 75000 and below pass (a negative number too), 75001,
// the position behind the last data sector, is refused.
// Sectors the diskette has: cylinder 0 has 26 per track, the others as many as their size.
TEST(DiskAddress, PositionsOfTheDiskette) {
    struct row {
        std::int16_t sector_size;
        std::int32_t cchss;
        bool is_sector;
    };
    // The refused rows cover sector 0, a sector behind the track's end (1016 with 15 per track),
    // heads above 1 (1201, 1501) and cylinders above 74.
    const row rows[] = {
        {256, 1, true},     {256, 126, true},   {512, 126, true},    {1024, 26, true},
        {256, 74126, true}, {512, 74115, true}, {1024, 74108, true}, {256, 0, false},
        {256, 5000, false}, {256, 1027, false}, {512, 1016, false},  {1024, 1009, false},
        {256, 1201, false}, {256, 1501, false}, {256, 75001, false}, {256, 99126, false},
    };
    for (const row& r : rows) {
        test::geometry() = geometry_of_sector_size(r.sector_size);
        EXPECT_EQ(is_diskette_position(test::geometry(), at(r.cchss)), r.is_sector)
            << r.cchss << " with " << r.sector_size << "-byte sectors";
    }
}

TEST(DiskAddress, DiskFullLimit) {
    std::string err;
    console_capture(&err);
    EXPECT_EQ(check_disk_full(test::geometry(), at(74126)), 0);
    EXPECT_EQ(check_disk_full(test::geometry(), at(75000)), 0);
    // Set directly, without decoding, so only the packed number is filled in by the test.
    disk_address negative;
    negative.cchss = -5;
    EXPECT_EQ(check_disk_full(test::geometry(), negative), 0);
    EXPECT_TRUE(err.empty());
    // Stays -1 if the check returns instead of throwing.
    int code = -1;
    try {
        check_disk_full(test::geometry(), at(75001));
    } catch (const program_end& end) {
        code = end.code;
        console_end_message(end);
    }
    // The capture points to a local string, so it ends before the test does.
    console_capture(nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, test::sjis_of(text::disk_full));
}

}  // namespace
