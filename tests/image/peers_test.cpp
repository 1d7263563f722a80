// SPDX-License-Identifier: MIT
// Other programs that know these image formats agree with the drive: MAME's floptool
// recognises and loads the images it writes and reads every FM sector of our D88, IMD and HFE
// files back, libdsk reads the same sector bytes from its IMD images, and the drive reads the
// IMD images that libdsk writes.
#include <gtest/gtest.h>

#include <string>

#include "base/diskette_geometry.h"
#include "drive/bios.h"
#include "drive/floppy.h"
#include "image/bit_cells.h"
#include "image/image_formats.h"
#include "support/diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

constexpr int drive_b = 1;

std::uint8_t mode_for(int size) {
    return static_cast<std::uint8_t>(size == 256 ? 1 : size == 512 ? 2 : 3);
}
int sectors_for(int size) {
    return test::sectors_for_mode(mode_for(size));
}

// Every sector of the diskette at path gets its own pattern, written through the drive.
void fill_with_patterns(const std::string& path, int size) {
    test::bound_drive bound(test::drives(), drive_b, path);
    for (int r = 1; r <= 26; ++r) {
        ASSERT_EQ(test::drive_write(drive_b, 0x80, 0, 0, r, test::sector_pattern(0, 0, r, 128)), 0);
        ASSERT_EQ(test::drive_write(drive_b, 0x01, 0, 1, r, test::sector_pattern(0, 1, r, 256)), 0);
    }
    for (int c = 1; c < 77; ++c)
        for (int h = 0; h < 2; ++h)
            for (int r = 1; r <= sectors_for(size); ++r)
                ASSERT_EQ(test::drive_write(
                              drive_b, mode_for(size), c, h, r,
                              test::sector_pattern(c, h, r, static_cast<std::size_t>(size))),
                          0);
}

// The patterns of a run of tracks, as a raw dump lays them out (track after track).
std::string patterns(int first_cylinder, int last_cylinder, int first_head, int heads, int sectors,
                     int size) {
    std::string out;
    for (int c = first_cylinder; c <= last_cylinder; ++c)
        for (int h = first_head; h < first_head + heads; ++h)
            for (int r = 1; r <= sectors; ++r) {
                auto p = test::sector_pattern(c, h, r, static_cast<std::size_t>(size));
                out.append(p.begin(), p.end());
            }
    return out;
}

std::string tail(const std::string& s, std::size_t n) {
    return s.size() < n ? s : s.substr(s.size() - n);
}

class Peers : public testing::Test {
  protected:
    std::string dir = test::make_temp_dir();
    std::string floptool = test::find_program("floptool");
    std::string dsktrans = test::find_program("dsktrans");
    std::string dskdump = test::find_program("dskdump");
    std::string dskform = test::find_program("dskform");

    // False when libdsk's tools are missing; the test then skips itself (a skip in a helper
    // would only leave the helper).
    bool set_up_libdsk() {
        if (dsktrans.empty() || dskdump.empty() || dskform.empty()) return false;
        test::write_file(dir + "/.libdskrc",
                         test::read_file(test::source_dir + "/tests/fixtures/libdskrc"));
        return true;
    }
    static constexpr const char* no_libdsk =
        "libdsk-utils is not installed (dsktrans, dskdump, dskform): skipped";
    test::run_result libdsk(const std::vector<std::string>& argv) {
        return test::run_program(argv, {{"HOME", dir}});
    }
    // The raw bytes that libdsk reads from the IMD with one of the geometries of libdskrc.
    std::string dump(const std::string& image, const std::string& geometry,
                     const std::vector<std::string>& extra = {}) {
        return test::libdsk_dump(dsktrans, dir, image, geometry, extra);
    }
};

class Floptool : public Peers, public testing::WithParamInterface<const char*> {};

TEST_P(Floptool, RecognisesAndLoadsWhatTheDriveWrites) {
    if (floptool.empty()) GTEST_SKIP() << "mame-tools is not installed (floptool): skipped";
    const char* format = GetParam();
    for (int size : {256, 512, 1024}) {
        SCOPED_TRACE(std::string(format) + " " + std::to_string(size));
        std::string path = dir + "/" + std::to_string(size) + ".bin";  // no name hint
        test::blank_diskette_file({.sector_size = size, .format = format, .path = path});
        std::string blank = test::floptool_identify(floptool, path, format);
        fill_with_patterns(path, size);
        std::string written = test::floptool_identify(floptool, path, format);
        for (const std::string& flags : {blank, written}) {
            ASSERT_EQ(flags.size(), 5u) << "floptool does not list " << format;
            if (std::string(format) == "d88") {
                EXPECT_EQ(flags[0], '+') << flags;  // struct
                EXPECT_EQ(flags[2], '+') << flags;  // size
            } else {
                EXPECT_EQ(flags[1], '+') << flags;  // sign
            }
        }
        if (size != 256) continue;  // its loader takes a while: one diskette is enough
        test::run_result load =
            test::run_program({floptool, "flopconvert", format, "mfi", path, dir + "/out.mfi"});
        EXPECT_EQ(load.exit_code, 0) << load.out << load.err;
        EXPECT_TRUE(test::file_exists(dir + "/out.mfi"));
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, Floptool, testing::Values("d88", "imd"));

TEST_F(Peers, LibdskReadsTheSectorsOfOurImd) {
    if (!set_up_libdsk()) GTEST_SKIP() << no_libdsk;
    std::string path = dir + "/blank.imd";
    test::blank_diskette_file(
        {.sector_size = 512, .format = "imd", .path = path});  // sectors kept as one byte
    EXPECT_EQ(tail(dump(path, "ibm2d-512", {"-first", "1"}), 152 * 15 * 512),
              std::string(152 * 15 * 512, '\xE5'));
    for (int size : {256, 512, 1024}) {
        SCOPED_TRACE(size);
        path = dir + "/" + std::to_string(size) + ".imd";
        test::blank_diskette_file({.sector_size = size, .format = "imd", .path = path});
        fill_with_patterns(path, size);
        std::string c0h0 = dump(path, "ibm2d-c0h0");
        EXPECT_TRUE(c0h0 == patterns(0, 0, 0, 1, 26, 128))
            << test::first_difference(patterns(0, 0, 0, 1, 26, 128), c0h0);
        std::string c0h1 = tail(dump(path, "ibm2d-c0mfm", {"-stubborn"}), 26 * 256);
        EXPECT_TRUE(c0h1 == patterns(0, 0, 1, 1, 26, 256))
            << test::first_difference(patterns(0, 0, 1, 1, 26, 256), c0h1);
        std::string expected = patterns(1, 76, 0, 2, sectors_for(size), size);
        std::string data =
            tail(dump(path, "ibm2d-" + std::to_string(size), {"-first", "1"}), expected.size());
        EXPECT_TRUE(data == expected) << test::first_difference(expected, data);
    }
}

TEST_F(Peers, TheDriveReadsTheImdThatLibdskWrites) {
    if (!set_up_libdsk()) GTEST_SKIP() << no_libdsk;
    // libdsk's copy of a diskette of ours: every sector as we wrote it.
    std::string ours = dir + "/ours.imd", copy = dir + "/copy.imd";
    test::blank_diskette_file({.sector_size = 256, .format = "imd", .path = ours});
    fill_with_patterns(ours, 256);
    test::run_result run = libdsk({dskdump, "-itype", "imd", "-otype", "imd", ours, copy});
    ASSERT_EQ(run.exit_code, 0) << tail(run.err, 300);
    {
        test::bound_drive bound(test::drives(), drive_b, copy);
        std::vector<std::uint8_t> data;
        for (int c = 0; c < 77; ++c)
            for (int h = 0; h < 2; ++h) {
                std::uint8_t mode = c > 0 ? 1 : h == 0 ? 0x80 : 0x01;
                for (int r = 1; r <= 26; ++r) {
                    ASSERT_EQ(test::drive_read(drive_b, mode, c, h, r, data), 0) << c << h << r;
                    ASSERT_EQ(data, test::sector_pattern(c, h, r, data.size())) << c << h << r;
                }
            }
    }
    // A diskette that libdsk formats: 1024-byte MFM sectors everywhere, kept as one byte. Its
    // cylinder 0 is not the IBM layout, and the drive says so; a write makes it full size
    // once, and libdsk reads the sector back.
    std::string formatted = dir + "/formatted.imd";
    run = libdsk({dskform, "-type", "imd", "-format", "ibm2d-1024", formatted});
    ASSERT_EQ(run.exit_code, 0) << tail(run.err, 300);
    auto sector = test::sector_pattern(5, 1, 3, 1024);
    {
        test::bound_drive bound(test::drives(), drive_b, formatted);
        std::vector<std::uint8_t> data;
        EXPECT_EQ(test::drive_read(drive_b, 0x03, 40, 1, 8, data), 0);
        EXPECT_EQ(data, std::vector<std::uint8_t>(1024, 0xE5));
        EXPECT_EQ(test::drive_read(drive_b, 0x80, 0, 0, 7, data), 0x8008);
        EXPECT_EQ(test::drive_write(drive_b, 0x03, 5, 1, 3, sector), 0);
    }
    std::string data = dump(formatted, "ibm2d-1024");
    ASSERT_EQ(data.size(), 77u * 2 * 8 * 1024);
    EXPECT_EQ(data.substr(((5 * 2 + 1) * 8 + 2) * 1024, 1024),
              std::string(sector.begin(), sector.end()));
    EXPECT_EQ(data.substr(((5 * 2 + 1) * 8 + 3) * 1024, 1024), std::string(1024, '\xE5'));
}

// The FM diskettes (Diskette 1 and 2) of every sector size: floptool takes our D88 and IMD for
// its own and loads them, and libdsk reads every sector of the IMD with the bytes the drive
// wrote, in FM, on the heads the type has.
TEST_F(Peers, TheFmDiskettesReadTheSameInFloptoolAndLibdsk) {
    bool libdsk_here = set_up_libdsk();
    if (floptool.empty() && !libdsk_here)
        GTEST_SKIP() << "neither floptool nor libdsk-utils is installed: skipped";
    for (const diskette_type& type : {diskette_types[0], diskette_types[1]}) {
        for (const track_geometry& track : type.data_tracks) {
            const int size = track.sector_size;
            const std::string name = "ibm" + std::string(type.name) + "-" + std::to_string(size);
            SCOPED_TRACE(name);
            const std::string imd = dir + "/" + name + ".imd", d88 = dir + "/" + name + ".d88";
            ASSERT_EQ(physical_format(imd, "imd", type, size, 0xE5, false), 0);
            ASSERT_EQ(physical_format(d88, "d88", type, size, 0xE5, false), 0);
            const auto mode = static_cast<std::uint8_t>(0x80 | track.size_code);
            for (const std::string& path : {imd, d88}) {
                test::bound_drive bound(test::drives(), drive_b, path);
                for (int r = 1; r <= 26; ++r)
                    ASSERT_EQ(test::drive_write(drive_b, 0x80, 0, 0, r,
                                                test::sector_pattern(0, 0, r, 128)),
                              0);
                for (int c = 1; c < 77; ++c)
                    for (int h = 0; h < type.heads; ++h)
                        for (int r = 1; r <= track.sectors_per_track; ++r)
                            ASSERT_EQ(
                                test::drive_write(
                                    drive_b, mode, c, h, r,
                                    test::sector_pattern(c, h, r, static_cast<std::size_t>(size))),
                                0);
                // MFM sectors are no part of an FM diskette.
                std::vector<std::uint8_t> data;
                EXPECT_EQ(test::drive_read(drive_b, 0x01, 1, 0, 1, data), 0x8008);
            }
            if (!floptool.empty()) {
                EXPECT_EQ(test::floptool_identify(floptool, d88, "d88").substr(0, 1), "+");
                EXPECT_EQ(test::floptool_identify(floptool, imd, "imd").substr(1, 1), "+");
                test::run_result load =
                    test::run_program({floptool, "flopconvert", "imd", "mfi", imd, dir + "/o.mfi"});
                EXPECT_EQ(load.exit_code, 0) << load.out << load.err;
            }
            if (!libdsk_here) continue;
            std::string c0h0 = dump(imd, "ibm2d-c0h0");
            EXPECT_TRUE(c0h0.substr(0, 26 * 128) == patterns(0, 0, 0, 1, 26, 128))
                << test::first_difference(patterns(0, 0, 0, 1, 26, 128), c0h0.substr(0, 26 * 128));
            std::string expected = patterns(1, 76, 0, type.heads, track.sectors_per_track, size);
            std::string data = tail(dump(imd, name, {"-first", "1"}), expected.size());
            EXPECT_TRUE(data == expected) << test::first_difference(expected, data);
        }
    }
}

// The FM sectors of cells of 2 microseconds, whatever FM cell length the loader chose: 2 (an
// 8-inch drive, 250 kbit/s), 4 (a 5.25-inch one, 125 kbit/s) or 10/3 (a 300-rpm track of
// 4-microsecond cells at 360 rpm): each flux transition put into the cell of that length it
// falls in.
std::vector<image_sector> decode_fm_cells(const std::vector<std::uint8_t>& cells) {
    std::vector<image_sector> found;
    for (double length : {1.0, 2.0, 5.0 / 3.0})
        for (double phase : {0.0, 0.5}) {
            if (!found.empty()) return found;
            std::vector<std::uint8_t> resampled(
                static_cast<std::size_t>(static_cast<double>(cells.size()) / length + 2));
            for (std::size_t i = 0; i < cells.size(); ++i)
                if (cells[i])
                    resampled[static_cast<std::size_t>(static_cast<double>(i) / length + phase)] =
                        1;
            found = decode_ibm_track(resampled, recording::fm);
        }
    return found;
}

// floptool reads every sector of our IMD and HFE images of every type and sector size, with
// the bytes that the drive wrote into each in place (after a deleted-data mark, which the write
// clears): it turns each into an HxC MFM file, its own bit cells, which our decoder reads back.
// That file keeps one cell length for the whole diskette, 2 microseconds, the FM cells of an
// 8-inch drive: the FM tracks (all of Diskettes 1 and 2, cylinder 0 head 0 of a 2D) are
// compared; the MFM tracks of a 2D (1-microsecond cells) are not expressed by it, nor by its
// sector writer "pc", which knows only PC geometries (floptool's D88, IMD and HFE readers have
// no writer of their own). For those, the HFE of a 1.44 MB diskette is read back whole in
// hfe_test.cpp. Nor are those of a D88: floptool's D88 reader records its FM tracks in cells
// that match none of the FM cell lengths (it identifies and loads our D88 files, above).
TEST_F(Peers, FloptoolReadsEveryFmSectorOfOurImages) {
    if (floptool.empty()) GTEST_SKIP() << "mame-tools is not installed (floptool): skipped";
    for (const diskette_type& type : diskette_types)
        for (const track_geometry& track : type.data_tracks)
            for (const char* format : {"imd", "hfe"}) {
                // floptool takes some 45 s to write the cells of a two-sided HFE (0.1 s for a
                // one-sided one or an IMD): the HFE files of Diskette 1 show its reading of ours.
                if (std::string(format) == "hfe" && type.heads == 2) continue;
                const int size = track.sector_size;
                const std::string name =
                    "t" + std::string(type.name) + "-" + std::to_string(size) + "." + format;
                SCOPED_TRACE(name);
                const std::string path = dir + "/" + name;
                disk_image model = blank_diskette(type, size, 0xE5);
                for (image_track& t : model.tracks)
                    for (image_sector& s : t.sectors) s.deleted = true;
                test::save_image(path, format, model);
                const recording data_mode = type.data_fm ? recording::fm : recording::mfm;
                const auto mode =
                    static_cast<std::uint8_t>((type.data_fm ? 0x80 : 0) | track.size_code);
                {
                    test::bound_drive bound(test::drives(), drive_b, path);
                    const auto head_1_mode = static_cast<std::uint8_t>(
                        (type.index_head_1_fm ? 0x80 : 0) | type.index_head_1.size_code);
                    for (int h = 0; h < type.heads; ++h)
                        for (int r = 1; r <= 26; ++r)
                            ASSERT_EQ(
                                test::drive_write(drive_b, h == 0 ? 0x80 : head_1_mode, 0, h, r,
                                                  test::sector_pattern(
                                                      0, h, r,
                                                      h == 0 ? 128
                                                             : static_cast<std::size_t>(
                                                                   type.index_head_1.sector_size))),
                                0);
                    for (int c = 1; c < 77; ++c)
                        for (int h = 0; h < type.heads; ++h)
                            for (int r = 1; r <= track.sectors_per_track; ++r)
                                ASSERT_EQ(
                                    test::drive_write(drive_b, mode, c, h, r,
                                                      test::sector_pattern(
                                                          c, h, r, static_cast<std::size_t>(size))),
                                    0);
                }
                test::run_result r = test::run_program(
                    {floptool, "flopconvert", format, "mfm", path, dir + "/out.mfm"});
                ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
                test::hxc_mfm_file mfm;
                ASSERT_TRUE(test::read_hxc_mfm(test::read_file(dir + "/out.mfm"), mfm));
                ASSERT_EQ(mfm.bit_rate, 250);
                int compared = 0;
                for (const test::hxc_mfm_track& t : mfm.tracks) {
                    if (t.cylinder >= 77 || t.head >= type.heads) continue;
                    const bool fm = (t.cylinder == 0 && t.head == 0) || data_mode == recording::fm;
                    if (!fm) continue;
                    const bool index = t.cylinder == 0;
                    const int sectors = index ? 26 : track.sectors_per_track;
                    const std::size_t bytes = index ? 128 : static_cast<std::size_t>(size);
                    std::vector<image_sector> found = decode_fm_cells(t.cells);
                    ASSERT_EQ(found.size(), static_cast<std::size_t>(sectors))
                        << t.cylinder << "." << t.head;
                    for (int k = 0; k < sectors; ++k) {
                        const image_sector& s = found[static_cast<std::size_t>(k)];
                        EXPECT_EQ(s.record, k + 1);
                        EXPECT_FALSE(s.deleted) << t.cylinder << "." << t.head << "." << k + 1;
                        EXPECT_FALSE(s.data_error);
                        EXPECT_TRUE(s.data ==
                                    test::sector_pattern(t.cylinder, t.head, k + 1, bytes))
                            << t.cylinder << "." << t.head << "." << k + 1;
                    }
                    ++compared;
                }
                EXPECT_EQ(compared, data_mode == recording::fm ? 77 * type.heads : 1);
            }
}

}  // namespace
