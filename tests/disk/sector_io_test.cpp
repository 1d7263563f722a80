// SPDX-License-Identifier: MIT
// Sector reads and writes as the rest of the program makes them, seen through the trace of
// the platform calls.
#include "disk/sector_io.h"

#include <gtest/gtest.h>

#include <string>

#include "base/code_tables.h"
#include "base/program_end.h"
#include "console/console.h"
#include "console/messages.h"
#include "drive/bios.h"
#include "drive/floppy.h"
#include "host/drives.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

// Runs sector reads and writes on image files and compares the traced platform calls, the bytes
// moved and the way an error ends the call. Most tests build a diskette of patterned sectors,
// which also sets the shared geometry, then bind its image to a drive and, where calls matter,
// start a trace. Addresses are decoded with that geometry, so they are made after it is set. A
// model changed later has to be saved again before the drive is bound. The label translation tests
// need no drive and work on plain buffers.
constexpr int drive_b = 1;

// The size code decoded here decides the mode and the byte count of a transfer, so a stale
// geometry would change the expected trace.
disk_address at(std::int32_t cchss) {
    disk_address p;
    p.cchss = cchss;
    disk_address_decode(test::geometry(), p);
    return p;
}

// A diskette of the data sector size whose sectors hold their patterns; the drive bound to it
// and the trace going to a file of its own.
struct traced_diskette {
    // Members are initialized in the order of declaration: the two paths below are built from this
    // directory.
    std::string dir = test::make_temp_dir();
    std::string image = dir + "/b.d88";
    std::string trace = dir + "/trace";
    disk_image model;
    // Builds and saves the image and sets the shared geometry, but leaves binding the drive and
    // starting the trace to the test, which can still alter the model before that.
    traced_diskette(int size, std::string_view format = "d88") {
        model = blank_diskette(size, 0);
        for (image_track& t : model.tracks)
            for (image_sector& s : t.sectors)
                s.data = test::sector_pattern(t.cylinder, t.head, s.record, s.data.size());
        // Two marked sectors for the status tests: position 103 is deleted and position 7 has a
        // data error. A test that wants a good read of position 7 clears the mark first.
        test::sector_of(model, 0, 1, 3).deleted = true;
        test::sector_of(model, 0, 0, 7).data_error = true;
        test::save_image(image, format, model);
        test::geometry() = geometry_of_sector_size(static_cast<std::int16_t>(size));
    }
    // Before the first traced call there may be no file, which counts as an empty trace.
    std::string lines() const { return test::file_exists(trace) ? test::read_file(trace) : ""; }
};

// Runs the call; returns what it printed and the exit code it ended with (-1: it returned).
template <typename F>
std::pair<std::string, int> capture(F call) {
    test::console_outcome outcome = test::capture_console(call, true);
    return {outcome.err, outcome.code};
}

TEST(SectorIo, VolumeLabelReadIsOneModeSetAndOneRead) {
    traced_diskette d(256);
    // With the data error left on, this read would end the program. The image is saved again
    // because the drive works on the file, not on the model.
    test::sector_of(d.model, 0, 0, 7).data_error = false;
    test::save_image(d.image, "d88", d.model);
    test::bound_drive bound(test::drives(), drive_b, d.image);
    test::trace_to trace(d.trace);
    std::vector<std::uint8_t> destination(256, 0xAA);
    EXPECT_EQ(read_sector(test::drives(), test::geometry(), drive_b, at(7), destination.data()), 0);
    EXPECT_EQ(d.lines(), "set_mode 21 80 021A -> 0000\nread 21 0 0 7 1 -> 0000\n");
    // Sectors of cylinder 0 head 0 hold 128 bytes even on a diskette with 256-byte data sectors,
    // so the second half of the buffer must stay 0xAA.
    auto expected = test::sector_pattern(0, 0, 7, 128);
    expected.resize(256, 0xAA);  // bytes 129 and after keep their content
    EXPECT_EQ(destination, expected);
}

TEST(SectorIo, ModeAndBytesFollowThePosition) {
    struct row {
        int size;
        std::int32_t cchss;
        const char* lines;
        std::size_t bytes;
    };
    // The second field of set_mode equals the size code: 01, 02 or 03. The last field ends in 1A,
    // 0F or 08, hexadecimal for the 26, 15 or 8 sectors of a track. Position 76108 lies behind the
    // data area and is read all the same: read_sector does not apply the disk full limit.
    for (row r :
         {row{256, 126, "set_mode 21 01 021A -> 0000\nread 21 0 1 26 1 -> 0000\n", 256},
          row{256, 74126, "set_mode 21 01 021A -> 0000\nread 21 74 1 26 1 -> 0000\n", 256},
          row{512, 1001, "set_mode 21 02 020F -> 0000\nread 21 1 0 1 1 -> 0000\n", 512},
          row{1024, 76108, "set_mode 21 03 0208 -> 0000\nread 21 76 1 8 1 -> 0000\n", 1024}}) {
        SCOPED_TRACE(r.cchss);
        traced_diskette d(r.size);
        test::bound_drive bound(test::drives(), drive_b, d.image);
        test::trace_to trace(d.trace);
        // Larger than the biggest sector, so that a transfer of too many bytes shows as changed
        // 0xAA filler.
        std::vector<std::uint8_t> destination(1100, 0xAA);
        disk_address p = at(r.cchss);
        EXPECT_EQ(read_sector(test::drives(), test::geometry(), drive_b, p, destination.data()), 0);
        EXPECT_EQ(d.lines(), r.lines);
        auto expected = test::sector_pattern(p.cylinder, p.head, p.sector, r.bytes);
        expected.resize(1100, 0xAA);
        EXPECT_EQ(destination, expected);
    }
}

TEST(SectorIo, MultiSectorWriteIsOneModeSetAndOneWrite) {
    traced_diskette d(512, "imd");
    test::bound_drive bound(test::drives(), drive_b, d.image);
    test::trace_to trace(d.trace);
    disk_address p = at(3114);  // cylinder 3 head 1 sector 14: the block runs into cylinder 4
    // Patterns of cylinder 9 head 9 differ from what the diskette was filled with, and the index
    // tells the four sectors apart. With 15 sectors per track they land on 3114, 3115, 4001 and
    // 4002.
    std::vector<std::uint8_t> block;
    for (int i = 0; i < 4; ++i) {
        auto s = test::sector_pattern(9, 9, i, 512);
        block.insert(block.end(), s.begin(), s.end());
    }
    EXPECT_EQ(write_sectors(test::drives(), test::geometry(), drive_b, p, block.data(), 4), 0);
    // The write leaves the caller's address where it was; moving on by four sectors is up to the
    // caller.
    EXPECT_EQ(p.cchss, 3114);
    // Compared before the sectors are read back, as those reads add lines to the same trace.
    EXPECT_EQ(d.lines(), "set_mode 21 02 020F -> 0000\nwrite 21 3 1 14 4 -> 0000\n");
    std::vector<std::uint8_t> sector(512);
    read_sector(test::drives(), test::geometry(), drive_b, at(4002), sector.data());
    EXPECT_EQ(sector, test::sector_pattern(9, 9, 3, 512));
    read_sector(test::drives(), test::geometry(), drive_b, at(3115), sector.data());
    EXPECT_EQ(sector, test::sector_pattern(9, 9, 1, 512));
}

TEST(SectorIo, FailingModeSetMeansNoTransfer) {
    std::string dir = test::make_temp_dir();
    test::trace_to trace(dir + "/trace");
    // Drive 2 gets no image, so setting the mode fails with 0002.
    drives_of_run().paths[2].clear();
    bios_release_drives(test::drives());
    test::geometry() = geometry_of_sector_size(256);
    std::vector<std::uint8_t> buffer(256, 0xAA);
    auto [err, code] =
        capture([&] { read_sector(test::drives(), test::geometry(), 2, at(7), buffer.data()); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, std::string(text::disk_error_begin) + text::disk_error_drive_number +
                       text::disk_error_end);
    // No read line follows the failed mode set, and the buffer keeps its filler.
    EXPECT_EQ(test::read_file(dir + "/trace"), "set_mode 22 80 021A -> 0002\n");
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(256, 0xAA));
    auto [werr, wcode] = capture(
        [&] { write_sectors(test::drives(), test::geometry(), 2, at(1001), buffer.data(), 1); });
    EXPECT_EQ(wcode, 1);
    // The trace goes on in the same file, so the line of the failed read is still first. The write
    // at 1001 asks for mode 01, where the read at 7 asked for 80.
    EXPECT_EQ(test::read_file(dir + "/trace"),
              "set_mode 22 80 021A -> 0002\nset_mode 22 01 021A -> 0002\n");
}

TEST(SectorIo, DeletedMarkCarriesOnAndDataErrorStopsWithItsBytes) {
    traced_diskette d(256);
    test::bound_drive bound(test::drives(), drive_b, d.image);
    std::vector<std::uint8_t> buffer(256);
    // The status is checked inside the call because capture hands back only the printed text and
    // the exit code. A deleted sector gives 0x8004, prints nothing and returns normally, hence -1.
    auto [err, code] = capture([&] {
        EXPECT_EQ(read_sector(test::drives(), test::geometry(), drive_b, at(103), buffer.data()),
                  0x8004);
    });
    EXPECT_EQ(code, -1);
    EXPECT_EQ(err, "");
    EXPECT_EQ(buffer, test::sector_pattern(0, 1, 3, 256));
    // 128 bytes are enough for a sector of cylinder 0 head 0.
    std::vector<std::uint8_t> label(128);
    auto [crc, crc_code] = capture(
        [&] { read_sector(test::drives(), test::geometry(), drive_b, at(7), label.data()); });
    EXPECT_EQ(crc_code, 1);
    EXPECT_EQ(crc,
              std::string(text::disk_error_begin) + text::disk_error_crc + text::disk_error_end);
    EXPECT_EQ(label, test::sector_pattern(0, 0, 7, 128));  // copied whatever the status
}

TEST(SectorIo, WriteErrorsEndTheProgramWithTheirMessage) {
    traced_diskette d(256);
    // Write protection is part of the saved image, so the flag has to reach the file before the
    // drive is bound.
    d.model.write_protected = true;
    test::save_image(d.image, "d88", d.model);
    test::bound_drive bound(test::drives(), drive_b, d.image);
    std::vector<std::uint8_t> buffer(256);
    auto [err, code] = capture([&] {
        write_sectors(test::drives(), test::geometry(), drive_b, at(1001), buffer.data(), 1);
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, std::string(text::disk_error_begin) + text::disk_error_write_protected +
                       text::disk_error_end);
}

TEST(SectorIo, FlushReportsADriveWithoutDiskette) {
    std::string dir = test::make_temp_dir();
    // Binding a path with no file behind it succeeds; the missing diskette is reported by the
    // flush, as not ready.
    test::bound_drive bound(test::drives(), drive_b, dir + "/none.d88");
    auto [err, code] = capture([&] { flush_sectors(test::drives(), drive_b); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, std::string(text::disk_error_begin) + text::disk_error_not_ready +
                       text::disk_error_end);
}

TEST(SectorIo, ConsoleCallAndSystemInformationAreTraced) {
    std::string dir = test::make_temp_dir();
    test::trace_to trace(dir + "/trace");
    console_call(1);
    std::uint8_t buffer[200];
    read_system_information(buffer);
    console_call(0);
    // The trace must show the three calls in the order they were made. What the information call
    // puts into the buffer is not compared.
    EXPECT_EQ(test::read_file(dir + "/trace"),
              "console_call 1\nsystem_information\nconsole_call 0\n");
}

TEST(LabelTranslation, EveryByteGoesThroughItsTable) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Both translations work in place, so each gets a copy of its own and the source bytes stay
    // available for comparison.
    auto to_pc = all, to_ebcdic = all, untouched = all;
    labels_to_pc(to_pc.data(), 256);
    labels_to_ebcdic(to_ebcdic.data(), 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(to_pc[static_cast<std::size_t>(i)], ebcdic_to_ank[i]);
        EXPECT_EQ(to_ebcdic[static_cast<std::size_t>(i)], ank_to_ebcdic[i]);
    }
    // A length of zero or below translates nothing.
    labels_to_pc(untouched.data(), 0);
    labels_to_ebcdic(untouched.data(), -5);
    EXPECT_EQ(untouched, all);
    auto part = all;
    // Only the given number of bytes is translated: from byte 128 on the buffer is as before.
    labels_to_ebcdic(part.data(), 128);
    EXPECT_TRUE(std::equal(all.begin() + 128, all.end(), part.begin() + 128));
}

// Holds only while the two tables undo each other for the bytes of the pattern, so a change to one
// table needs its counterpart in the other.
TEST(LabelTranslation, ThereAndBackGivesTheSameLabel) {
    auto label = test::sector_pattern(1, 2, 3, 256);
    auto copy = label;
    labels_to_ebcdic(copy.data(), 256);
    labels_to_pc(copy.data(), 256);
    EXPECT_EQ(copy, label);
}

}  // namespace
