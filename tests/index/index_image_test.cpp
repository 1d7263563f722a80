// SPDX-License-Identifier: MIT
#include "index/index_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "disk/run.h"
#include "index/labels.h"
#include "index/logical_format.h"
#include "index/test_diskette.h"
#include "index/volume_check.h"
#include "support/test_support.h"

namespace {

// Checks that loading a diskette's label area reads the right sectors and gives the same slots as
// formatting it. The list built here turns the label sectors, in label order, into trace lines,
// which the first test compares with the reads traced from a run of the program. The second test
// works in-process: it formats an image into a mirror buffer, reopens it, takes sector size and
// extensions from the volume label, loads it and compares both buffers slot by slot.
std::vector<std::string> expected_reads(int extension_cylinders) {
    std::vector<std::string> reads;
    for (std::int32_t cchss : test::label_sectors(extension_cylinders)) {
        disk_address p = address_at(test::geometry(), cchss);
        reads.push_back("read 21 " + std::to_string(p.cylinder) + " " + std::to_string(p.head) +
                        " " + std::to_string(p.sector) + " 1 -> 0000");
    }
    return reads;
}

TEST(IndexImage, LoadReadsEveryLabelSectorInLabelOrder) {
    struct row {
        std::string size;
        int extension_cylinders;
        std::size_t reads;
    };
    // Sectors 8-26 of cylinder 0 head 0 give 19 reads and head 1 gives 26, hence 45; each
    // extension cylinder adds 52, hence 97, 149 and 201.
    for (const row& r : {row{"256", 0, 45}, row{"256", 1, 97}, row{"256", 2, 149},
                         row{"256", 3, 201}, row{"512", 0, 45}, row{"1024", 0, 45}}) {
        SCOPED_TRACE(r.size + " x=" + std::to_string(r.extension_cylinders));
        std::string image = test::formatted_diskette({.sector_size = std::stoi(r.size),
                                                      .extension_cylinders = r.extension_cylinders})
                                .path;
        test::hostdisk_run run = test::run_hostdisk_on(image, {});
        std::vector<std::string> reads = test::reads_of_load(run.trace);
        ASSERT_EQ(reads.size(), r.reads) << run.trace;
        EXPECT_EQ(reads, expected_reads(r.extension_cylinders));
    }
    // The last read of the largest label area.
    EXPECT_EQ(expected_reads(3).back(), "read 21 3 1 26 1 -> 0000");
}

// The slots that a load fills: all but sectors 1-7 of cylinder 0 head 0 and the second
// halves of that track's slots.
void expect_same_loaded_slots(const std::vector<std::uint8_t>& expected,
                              const std::vector<std::uint8_t>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t slot = 0; slot * 256 < expected.size(); ++slot) {
        if (slot < 7) continue;
        // Sectors of cylinder 0 head 0 hold 128 bytes in a 256-byte slot: slot 7, which is sector
        // 8, is compared from byte 1792 to byte 1919.
        std::size_t length = slot < 26 ? 128 : 256;
        std::string e(expected.begin() + static_cast<long>(slot * 256),
                      expected.begin() + static_cast<long>(slot * 256 + length));
        std::string a(actual.begin() + static_cast<long>(slot * 256),
                      actual.begin() + static_cast<long>(slot * 256 + length));
        ASSERT_EQ(e, a) << "slot " << slot << ": " << test::first_difference(e, a);
    }
}

// The format mirrors into the image exactly what a later load of the diskette reads.
TEST(IndexImage, LoadAfterFormatGivesTheSameSlots) {
    struct row {
        std::int16_t size;
        std::int16_t extension_cylinders;
    };
    for (const row& r : {row{256, 0}, row{256, 3}, row{512, 0}, row{1024, 0}}) {
        SCOPED_TRACE(std::to_string(r.size) + " x=" + std::to_string(r.extension_cylinders));
        std::string image = test::formatted_diskette({.sector_size = r.size, .format = "imd"}).path;
        run of_run;
        // Two heads of 26 sectors make 52 slots a cylinder: 13312 bytes for x=0, 53248 for x=3.
        std::vector<std::uint8_t> formatted(
            static_cast<std::size_t>(r.extension_cylinders + 1) * 52 * 256, 0);
        {
            test::diskette_drive drive(image, r.size);
            format_index_cylinder(test::drives(), test::geometry(), drive.number, r.size,
                                  r.extension_cylinders, formatted.data());
        }
        test::diskette_drive drive(image, 0);
        std::int16_t size = 0, extensions = 0;
        of_run.geometry = check_volume_label(test::drives(), drive.number, size, extensions);
        EXPECT_EQ(size, r.size);
        EXPECT_EQ(extensions, r.extension_cylinders);
        // The load is set up with what the volume label reported, not with the row's values, so it
        // depends on what the format wrote.
        of_run.settings.drive = drive.number;
        of_run.settings.data_sector_size = size;
        of_run.settings.extension_cylinders = extensions;
        floppy_release(test::drives(), drive.number);  // the run opens it in its own drives
        prepare_index_image(of_run);
        expect_same_loaded_slots(formatted, of_run.state.index_image);

        // Every free label in its place, by name, in the PC code.
        const std::uint8_t* slot_00101 = of_run.state.index_image.data() + 26 * 256;
        // Offset 5 is the name in the slot's first label, 133 = 128 + 5 the name in its second.
        // Labels 8-26 lie on cylinder 0 head 0, so 27 comes first here.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot_00101) + 5, 6), "DATA27");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot_00101) + 133, 6), "DATA28");
    }
}

}  // namespace
