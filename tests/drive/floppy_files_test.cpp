// SPDX-License-Identifier: MIT
// What the drive does to the image file: writes in place, one lock per run, the flush
// barrier, the IMD written anew, host failures.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "console/messages.h"
#include "disk/sector_io.h"
#include "drive/bios.h"
#include "drive/floppy.h"
#include "host/drives.h"
#include "host/host_io.h"
#include "image/image_formats.h"
#include "support/diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

constexpr int drive_b = 1;

TEST(ImageFile, ASecondRunFindsTheDriveNotReadyAndChangesNothing) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.d88";
    std::string before =
        test::blank_diskette_file({.sector_size = 256, .format = "d88", .path = path}).bytes();
    test::holding_child other([&] {  // the other run: holds the image until told to let go
        drives_of_run().paths[1] = path;
        return bios_disk_set_mode(test::drives(), 0x21, 0x01, 0x021A) == 0;
    });
    ASSERT_TRUE(other.holds());
    {
        test::bound_drive bound(test::drives(), drive_b, path);
        std::vector<std::uint8_t> data(256, 0x11);
        EXPECT_EQ(test::drive_write(drive_b, 0x01, 1, 0, 1, data), 0x0001);
        std::uint16_t out = 0;
        EXPECT_EQ(bios_disk_write(test::drives(), 0x21, 1, 0, 1, 1, data.data(), out), 0x8001);
        EXPECT_EQ(bios_disk_read(test::drives(), 0x21, 1, 0, 1, 1, data.data(), out), 0x8001);
    }
    other.release();
    EXPECT_EQ(test::first_difference(before, test::read_file(path)), "");
    // Once the other run has ended, the drive is ready again.
    test::bound_drive bound(test::drives(), drive_b, path);
    EXPECT_EQ(bios_disk_set_mode(test::drives(), 0x21, 0x01, 0x021A), 0x0000);
}

// A sync interval for the drive while the test runs (ms; -1 the drive's own).
struct sync_interval {
    long previous;
    explicit sync_interval(long ms) : previous(drives_of_run().sync_interval_ms) {
        drives_of_run().sync_interval_ms = ms;
    }
    ~sync_interval() { drives_of_run().sync_interval_ms = previous; }
};

TEST(ImageFile, FlushOnlyWhatWasWritten) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.d88";
    test::blank_diskette_file({.sector_size = 1024, .format = "d88", .path = path});
    sync_interval interval(0);  // every barrier syncs
    test::bound_drive bound(test::drives(), drive_b, path);
    floppy_counters start = floppy_counters_now();
    auto data = test::sector_pattern(1, 0, 1, 1024 * 8);
    for (int c = 1; c <= 4; ++c)  // a data set of four blocks: no flush on the way
        ASSERT_EQ(test::drive_write(drive_b, 0x03, c, 0, 1, data, 8), 0);
    EXPECT_EQ(floppy_counters_now().flushes, start.flushes);
    flush_sectors(test::drives(), drive_b);  // the barrier before its label
    flush_sectors(test::drives(), drive_b);  // nothing new: no second sync
    EXPECT_EQ(floppy_counters_now().flushes, start.flushes + 1);
    ASSERT_EQ(test::drive_write(drive_b, 0x01, 0, 1, 8, test::sector_pattern(0, 1, 8, 256)), 0);
    bios_release_drives(test::drives());  // the end of the run flushes the label
    EXPECT_EQ(floppy_counters_now().flushes, start.flushes + 2);
    bios_release_drives(test::drives());
    EXPECT_EQ(floppy_counters_now().flushes, start.flushes + 2);
}

// A deferred barrier: the labels written behind it stay out of the file until the group's
// sync, which writes the data, syncs, and only then writes the labels (two labels of one
// sector too, the later one over the earlier); the data outside the label area goes to the
// file as it comes. A barrier after label writes alone syncs at once.
TEST(ImageFile, LabelsBehindADeferredBarrierWaitForTheGroupSync) {
    for (std::string format : {"d88", "imd"}) {
        SCOPED_TRACE(format);
        std::string dir = test::make_temp_dir();
        std::string path = dir + "/b." + format;
        test::blank_diskette_file(
            {.sector_size = 256, .format = format, .path = path, .storage = sector_storage::full});
        sync_interval interval(3600 * 1000);
        test::bound_drive bound(test::drives(), drive_b, path);
        floppy_counters start = floppy_counters_now();
        auto data = test::sector_pattern(5, 0, 1, 256 * 26);
        auto label = test::sector_pattern(0, 1, 9, 256);
        auto file_has = [&](const std::vector<std::uint8_t>& bytes) {
            std::string file = test::read_file(path);  // (its first sector: 256 bytes)
            return file.find(std::string(bytes.begin(), bytes.begin() + 256)) != std::string::npos;
        };
        ASSERT_EQ(test::drive_write(drive_b, 0x01, 5, 0, 1, data, 26), 0);
        flush_sectors(test::drives(), drive_b);  // deferred
        EXPECT_EQ(floppy_counters_now().flushes, start.flushes);
        ASSERT_EQ(test::drive_write(drive_b, 0x01, 0, 1, 9, label), 0);
        EXPECT_FALSE(file_has(label));
        auto second = label;
        std::fill(second.begin() + 128, second.end(), 0x5A);  // the sector's second label
        auto more = test::sector_pattern(5, 1, 1, 256 * 26);
        ASSERT_EQ(test::drive_write(drive_b, 0x01, 5, 1, 1, more, 26), 0);
        flush_sectors(test::drives(), drive_b);  // deferred again
        ASSERT_EQ(test::drive_write(drive_b, 0x01, 0, 1, 9, second), 0);
        EXPECT_TRUE(file_has(data));  // the data went on to the file, unsynced
        EXPECT_FALSE(file_has(label));
        EXPECT_FALSE(file_has(second));
        EXPECT_EQ(floppy_counters_now().flushes, start.flushes);
        auto read = std::vector<std::uint8_t>(256);
        ASSERT_EQ(test::drive_read(drive_b, 0x01, 0, 1, 9, read), 0);  // reads see it
        EXPECT_EQ(read, second);
        flush_sectors(test::drives(),
                      drive_b);  // label writes alone: the group is made durable now
        EXPECT_EQ(floppy_counters_now().flushes, start.flushes + 2);
        EXPECT_TRUE(file_has(second));
        EXPECT_TRUE(file_has(more));
        bios_release_drives(test::drives());
        EXPECT_EQ(floppy_counters_now().flushes, start.flushes + 2);
    }
}

TEST(ImageFile, ImdKeptAsOneByteIsWrittenAnewOnceThenInPlace) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.imd";
    test::blank_diskette_file({.sector_size = 512, .format = "imd", .path = path});
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::size_t compact = test::read_file(path).size();
    test::bound_drive bound(test::drives(), drive_b, path);
    floppy_counters start = floppy_counters_now();
    // One repeated byte still fits its one-byte record.
    std::vector<std::uint8_t> uniform(512, 0x40);
    ASSERT_EQ(test::drive_write(drive_b, 0x02, 1, 0, 1, uniform), 0);
    EXPECT_EQ(test::read_file(path).size(), compact);
    EXPECT_EQ(floppy_counters_now().rewrites, start.rewrites);
    // Bytes that differ do not: the whole image once, in full.
    auto data = test::sector_pattern(1, 0, 2, 512);
    ASSERT_EQ(test::drive_write(drive_b, 0x02, 1, 0, 2, data), 0);
    EXPECT_EQ(floppy_counters_now().rewrites, start.rewrites + 1);
    std::string full = test::read_file(path);
    EXPECT_GT(full.size(), 1000000u);
    for (int r = 3; r <= 15; ++r)
        ASSERT_EQ(test::drive_write(drive_b, 0x02, 1, 0, r, test::sector_pattern(1, 0, r, 512)), 0);
    EXPECT_EQ(floppy_counters_now().rewrites, start.rewrites + 1);
    EXPECT_EQ(test::read_file(path).size(), full.size());
    flush_sectors(test::drives(),
                  drive_b);  // consecutive sectors reach the file together, by the flush
    // No temporary copy left behind, the file's permissions kept, and the run still holds it.
    EXPECT_EQ(test::directory_entries(dir), std::vector<std::string>{"b.imd"});
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int probe = open(path.c_str(), O_RDONLY);
    EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
    close(probe);
    // What another program reads from the file now.
    disk_image now;
    std::string file = test::read_file(path);
    ASSERT_TRUE(
        image_format_named("imd")->read(std::vector<std::uint8_t>(file.begin(), file.end()), now));
    EXPECT_EQ(test::sector_of(now, 1, 0, 1).data, uniform);
    EXPECT_EQ(test::sector_of(now, 1, 0, 2).data, data);
    EXPECT_EQ(test::sector_of(now, 1, 0, 15).data, test::sector_pattern(1, 0, 15, 512));
    EXPECT_EQ(test::sector_of(now, 40, 1, 3).data, std::vector<std::uint8_t>(512, 0xE5));
}

TEST(ImageFile, ImdBehindASymbolicLinkStaysBehindIt) {
    std::string dir = test::make_temp_dir();
    std::string target = dir + "/real.imd";
    std::string link = dir + "/b.imd";
    test::blank_diskette_file({.sector_size = 256, .format = "imd", .path = target});
    ASSERT_EQ(symlink("real.imd", link.c_str()), 0);
    {
        test::bound_drive bound(test::drives(), drive_b, link);
        ASSERT_EQ(test::drive_write(drive_b, 0x01, 5, 1, 9, test::sector_pattern(5, 1, 9, 256)), 0);
    }
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_GT(test::read_file(target).size(), 1000000u);
}

// The new copy cannot be completed (here: the file size limit): the write fails with a disk
// error, and the image is what it was, with no copy left beside it.
TEST(ImageFile, AFailedRewriteLeavesTheOldImageWhole) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.imd";
    std::string before =
        test::blank_diskette_file({.sector_size = 256, .format = "imd", .path = path}).bytes();
    int code = test::in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        drives_of_run().paths[1] = path;
        std::uint16_t uniform =
            test::drive_write(drive_b, 0x01, 1, 0, 1, std::vector<std::uint8_t>(256, 7));
        std::uint16_t mixed =
            test::drive_write(drive_b, 0x01, 1, 0, 2, test::sector_pattern(1, 0, 2, 256));
        bios_release_drives(test::drives());
        return uniform == 0 && mixed == 0x8020 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    std::string after = test::read_file(path);
    ASSERT_EQ(after.size(), before.size());
    // Only the one-byte write, made in place before, changed the file.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < after.size(); ++i) differing += after[i] != before[i];
    EXPECT_EQ(differing, 1u);
    EXPECT_EQ(test::directory_entries(dir), std::vector<std::string>{"b.imd"});
    EXPECT_EQ(test::disk_error_text(0x8020), std::string(text::disk_error_begin) +
                                                 text::disk_error_data_lost + text::disk_error_end);
}

// A write in place that the host cuts short (here: the file size limit falls inside the third
// of four sectors): a disk error, and the sectors already written get their old bytes back.
TEST(ImageFile, AFailedWriteInPlaceLeavesTheImageAsItWas) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.d88";
    std::string before =
        test::blank_diskette_file({.sector_size = 512, .format = "d88", .path = path}).bytes();
    disk_image model;
    ASSERT_TRUE(image_format_named("d88")->read(
        std::vector<std::uint8_t>(before.begin(), before.end()), model));
    rlim_t limit = test::sector_of(model, 40, 1, 1).record_offset + 16 + 100;
    std::vector<std::uint8_t> block;
    for (int i = 0; i < 4; ++i) {
        auto s = test::sector_pattern(40, 0, i, 512);
        block.insert(block.end(), s.begin(), s.end());
    }
    int code = test::in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small{limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        drives_of_run().paths[1] = path;
        std::uint16_t status = test::drive_write(drive_b, 0x02, 40, 0, 14, block, 4);
        bios_release_drives(test::drives());
        return status == 0x8020 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    std::string after = test::read_file(path);
    EXPECT_TRUE(after == before) << test::first_difference(before, after);
}

// The sectors of a data set, written one after the other, reach the file together by the
// flush; a write that continues nothing (the label after the flush) is in the file as soon as
// it returns. When the gathered sectors cannot be written, the flush fails and the file keeps
// what it held before them.
TEST(ImageFile, ConsecutiveSectorsReachTheFileByTheFlush) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.d88";
    std::string blank =
        test::blank_diskette_file({.sector_size = 256, .format = "d88", .path = path}).bytes();
    disk_image model;
    ASSERT_TRUE(image_format_named("d88")->read(
        std::vector<std::uint8_t>(blank.begin(), blank.end()), model));
    auto in_file = [&](int c, int h, int r) {
        std::string bytes = test::read_file(path);
        std::size_t at = test::sector_of(model, c, h, r).record_offset + 16;
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 256));
    };
    int code = test::in_child([&] {
        drives_of_run().paths[1] = path;
        for (int r = 1; r <= 26; ++r)
            if (test::drive_write(drive_b, 0x01, 1, 0, r, test::sector_pattern(1, 0, r, 256)) != 0)
                return 1;
        if (in_file(1, 0, 1) != test::sector_pattern(1, 0, 1, 256)) return 2;
        flush_sectors(test::drives(), drive_b);
        for (int r = 1; r <= 26; ++r)
            if (in_file(1, 0, r) != test::sector_pattern(1, 0, r, 256)) return 3;
        auto label = test::sector_pattern(0, 1, 8, 256);
        if (test::drive_write(drive_b, 0x01, 0, 1, 8, label) != 0) return 4;
        if (in_file(0, 1, 8) != label) return 5;
        // The next data set's label lies right behind this one; after its own flush it too is
        // in the file at once.
        flush_sectors(test::drives(), drive_b);
        auto next_label = test::sector_pattern(0, 1, 9, 256);
        if (test::drive_write(drive_b, 0x01, 0, 1, 9, next_label) != 0) return 6;
        if (in_file(0, 1, 9) != next_label) return 7;
        bios_release_drives(test::drives());
        return 0;
    });
    EXPECT_EQ(code, 0);

    ASSERT_EQ(physical_format(path, "d88", 256, 0xE5, true), 0);
    rlim_t limit = test::sector_of(model, 2, 0, 20).record_offset + 100;
    code = test::in_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small{limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        drives_of_run().paths[1] = path;
        for (int r = 1; r <= 26; ++r)
            if (test::drive_write(drive_b, 0x01, 2, 0, r, test::sector_pattern(2, 0, r, 256)) != 0)
                return 1;
        return bios_disk_flush(test::drives(), 0x20 | drive_b) == 0x8020 ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    std::string after = test::read_file(path);
    std::string expected = blank;
    std::size_t first = test::sector_of(model, 2, 0, 1).record_offset + 16;
    auto written = test::sector_pattern(2, 0, 1, 256);  // it continued nothing: written at once
    expected.replace(first, 256, std::string(written.begin(), written.end()));
    EXPECT_TRUE(after == expected) << test::first_difference(expected, after);
}

// When the host fails the write of what the drive holds for the file (here: the first write
// of it fails, the write that puts the old bytes back succeeds), every sector of that write
// reads as the file holds it, the last one as well as the first: nothing of the failed write
// stays in the drive. Both ways a write reaches the file: sectors gathered one by one behind
// the first until the flush, and one write of several sectors that continues nothing and goes
// to the file at once.
TEST(ImageFile, AFailedWriteLeavesNoneOfItsSectorsInTheDrive) {
    struct put_back_case {
        const char* what;
        int start;  // the first sector of the failed write(s); sector 1 is written before
        int count;
        bool gathered;  // one write each, gathered, and the flush fails; else one write
    };
    const put_back_case cases[] = {
        {"eight sectors gathered until the flush", 2, 8, true},
        {"the rest of the track gathered", 2, 25, true},
        {"one write of eight sectors at once", 12, 8, false},
    };
    const std::vector<std::uint8_t> blank(256, 0xE5);
    for (const put_back_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = test::make_temp_dir();
        std::string path = dir + "/b.d88";
        test::blank_diskette_file({.sector_size = 256, .format = "d88", .path = path});
        auto fault_at_next_call = [] {
            drives_of_run().fault = std::to_string(host_io_calls_made() + 1) + ":eio";
        };
        int code = test::in_child([&] {
            drives_of_run().paths[1] = path;
            auto first = test::sector_pattern(3, 0, 1, 256);
            if (test::drive_write(drive_b, 0x01, 3, 0, 1, first) != 0) return 1;
            std::vector<std::uint8_t> block;
            for (int r = c.start; r < c.start + c.count; ++r) {
                auto s = test::sector_pattern(3, 0, r, 256);
                block.insert(block.end(), s.begin(), s.end());
            }
            std::uint16_t failed = 0;
            if (c.gathered) {
                for (int i = 0; i < c.count; ++i) {
                    std::span<const std::uint8_t> one(block.data() + i * 256, 256);
                    if (test::drive_write(drive_b, 0x01, 3, 0, c.start + i, one) != 0) return 2;
                }
                fault_at_next_call();
                failed = bios_disk_flush(test::drives(), 0x20 | drive_b);
            } else {
                fault_at_next_call();
                failed = test::drive_write(drive_b, 0x01, 3, 0, c.start, block, c.count);
            }
            drives_of_run().fault.clear();
            if (failed != 0x8020) return 3;
            std::vector<std::uint8_t> read;
            if (test::drive_read(drive_b, 0x01, 3, 0, 1, read) != 0 || read != first) return 4;
            for (int i = 0; i < c.count; ++i) {
                if (test::drive_read(drive_b, 0x01, 3, 0, c.start + i, read) != 0) return 5;
                if (read != blank) return 10 + i;
            }
            bios_release_drives(test::drives());
            return 0;
        });
        EXPECT_EQ(code, 0) << "1-5: a step failed; 10 + i: sector i of the failed write (from 0) "
                              "kept its new bytes";
    }
}

// A file that this user may read but not write is a write-protected diskette.
TEST(ImageFile, AFileThatCannotBeWrittenIsWriteProtected) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.d88";
    test::blank_diskette_file({.sector_size = 256, .format = "d88", .path = path});
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    std::string before = test::read_file(path);
    int code = test::in_child([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
        drives_of_run().paths[1] = path;
        std::vector<std::uint8_t> data;
        std::uint16_t read = test::drive_read(drive_b, 0x01, 1, 0, 1, data);
        std::uint16_t write = test::drive_write(drive_b, 0x01, 1, 0, 1, data);
        bios_release_drives(test::drives());
        return read == 0 && write == 0x8002 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::first_difference(before, test::read_file(path)), "");
}

}  // namespace

// A write of several sectors whose places in the file do not follow their order on the track
// (a D88 whose track holds its sectors backwards, as some tools lay a track out) reaches the
// file whole, and so do single sectors written backwards along such a track.
TEST(ImageFile, SectorsStoredOutOfOrderAreWrittenInPlace) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.d88";
    std::string blank =
        test::blank_diskette_file({.sector_size = 256, .format = "d88", .path = path}).bytes();
    disk_image model;
    ASSERT_TRUE(image_format_named("d88")->read(
        std::vector<std::uint8_t>(blank.begin(), blank.end()), model));
    for (image_track& t : model.tracks)
        if (t.cylinder == 1) std::reverse(t.sectors.begin(), t.sectors.end());
    test::save_image(path, "d88", model);
    std::vector<std::uint8_t> eight;
    for (int r = 1; r <= 8; ++r) {
        auto pattern = test::sector_pattern(1, 0, r, 256);
        eight.insert(eight.end(), pattern.begin(), pattern.end());
    }
    int code = test::in_child([&] {
        drives_of_run().paths[1] = path;
        if (test::drive_write(drive_b, 0x01, 1, 0, 1, eight, 8) != 0) return 1;
        if (test::drive_write(drive_b, 0x01, 1, 1, 26, test::sector_pattern(1, 1, 26, 256)) != 0)
            return 2;
        if (test::drive_write(drive_b, 0x01, 1, 1, 25, test::sector_pattern(1, 1, 25, 256)) != 0)
            return 3;
        flush_sectors(test::drives(), drive_b);
        bios_release_drives(test::drives());
        return 0;
    });
    ASSERT_EQ(code, 0);
    std::string bytes = test::read_file(path);
    disk_image after;
    ASSERT_TRUE(image_format_named("d88")->read(
        std::vector<std::uint8_t>(bytes.begin(), bytes.end()), after));
    for (int r = 1; r <= 8; ++r)
        EXPECT_EQ(test::sector_of(after, 1, 0, r).data, test::sector_pattern(1, 0, r, 256)) << r;
    EXPECT_EQ(test::sector_of(after, 1, 1, 26).data, test::sector_pattern(1, 1, 26, 256));
    EXPECT_EQ(test::sector_of(after, 1, 1, 25).data, test::sector_pattern(1, 1, 25, 256));
    EXPECT_EQ(test::sector_of(after, 1, 0, 9).data, test::sector_of(model, 1, 0, 9).data);
}
