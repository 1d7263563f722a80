// SPDX-License-Identifier: MIT
// The image file as something else may change it: replaced, written, touched or cut short
// under the run, shared by hard links, owned by another user, and the temporary copies that an
// ended process left.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/messages.h"
#include "disk/sector_io.h"
#include "drive/bios.h"
#include "drive/floppy.h"
#include "host/drives.h"
#include "host/host_file.h"
#include "robust/live_process.h"
#include "robust/scenario.h"
#include "support/diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

constexpr int drive_b = 1;
constexpr std::uint16_t data_lost = 0x8020;
constexpr std::uint16_t write_protected = 0x8002;

// What another program does to the image while a run holds it.
struct change_under_run {
    const char* what;
    std::function<void(const std::string& path, const std::string& other)> make;
    bool opens_before_the_run = false;  // the image, as opened_before
    bool bound_by_link = false;         // the drive letter names a symbolic link to the image
};

int opened_before = -1;

// One byte of the image, somewhere in its data area, set to a value that it does not hold.
std::size_t changed_offset(const std::string& p) {
    struct stat st {};
    (void)stat(p.c_str(), &st);
    return static_cast<std::size_t>(st.st_size) / 2;
}

// Writes one other byte into the image with a plain write and puts its access and
// modification times back, as a copy that keeps times does.
void write_with_times_put_back(const std::string& p) {
    struct stat st {};
    (void)stat(p.c_str(), &st);
    int fd = open(p.c_str(), O_RDWR);
    std::size_t at = changed_offset(p);
    unsigned char byte = 0;
    (void)!pread(fd, &byte, 1, static_cast<off_t>(at));
    byte = static_cast<unsigned char>(byte ^ 0x5A);
    (void)!pwrite(fd, &byte, 1, static_cast<off_t>(at));
    timespec times[2] = {st.st_atim, st.st_mtim};
    (void)futimens(fd, times);
    close(fd);
}

// Writes one other byte into the image through a shared mapping, which the host tells nobody
// about but by the file's times.
void write_through_a_mapping(const std::string& p) {
    int fd = open(p.c_str(), O_RDWR);
    std::size_t size = changed_offset(p) * 2;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) {
        auto* bytes = static_cast<unsigned char*>(mapped);
        bytes[size / 2] = static_cast<unsigned char>(bytes[size / 2] ^ 0x5A);
        munmap(mapped, size);
    }
    close(fd);
}

const std::vector<change_under_run> changes = {
    {"truncate -s 0",
     [](const std::string& p, const std::string&) { (void)!truncate(p.c_str(), 0); }},
    {"a shorter truncate",
     [](const std::string& p, const std::string&) { (void)!truncate(p.c_str(), 500000); }},
    {"mv of another image over it",
     [](const std::string& p, const std::string& other) { rename(other.c_str(), p.c_str()); }},
    {"cp of another image of the same size over it",
     [](const std::string& p, const std::string& other) {
         test::write_file(p, test::read_file(other));
     }},
    {"a write into it by a program that has it open since before the run",
     [](const std::string&, const std::string&) { (void)!pwrite(opened_before, "\x01", 1, 0); },
     true},
    {"a write with its times put back",
     [](const std::string& p, const std::string&) { write_with_times_put_back(p); }},
    {"a write through a shared mapping",
     [](const std::string& p, const std::string&) { write_through_a_mapping(p); }},
    {"touch", [](const std::string& p,
                 const std::string&) { (void)utimensat(AT_FDCWD, p.c_str(), nullptr, 0); }},
    {"chmod", [](const std::string& p, const std::string&) { (void)chmod(p.c_str(), 0600); }},
    {"a hard link added",
     [](const std::string& p, const std::string&) {
         (void)link(p.c_str(), (p + ".another-name").c_str());
     }},
    {"the link that binds it pointed at another image",
     [](const std::string& p, const std::string& other) {
         std::string next = p + ".next";
         (void)!symlink(other.c_str(), next.c_str());
         rename(next.c_str(), p.c_str());
     },
     false, true},
};

// The bytes of both image files, as far as they exist.
std::string both_images(const std::string& dir) {
    std::string bytes;
    for (const char* name : {"/b.d88", "/other.d88"})
        bytes += access((dir + name).c_str(), F_OK) == 0 ? test::read_file(dir + name) : "-";
    return bytes;
}

// When the change comes: during the run's first data set, or after a few data sets, each
// written and flushed.
enum class moment { first_data_set, later };

// The run's first write of the data set that the change meets.
std::uint16_t first_write(moment when, std::span<const std::uint8_t> data) {
    for (int r = 1; when == moment::later && r <= 5; ++r)
        if (test::drive_write(drive_b, 0x01, 2, 0, r, data) != 0 ||
            bios_disk_flush(test::drives(), 0x21) != 0)
            return 0xFFFF;
    return test::drive_write(drive_b, 0x01, 1, 0, 1, data);
}

// What the run does after the change.
enum class next_step { flush, gathered_write, write_at_once };

// Between two flush barriers, or after the last one, the next barrier is a disk error (data
// lost), and from then on nothing is written to either file. A write that goes to the file at
// once is refused already, unless only the link that binds the file changed: that is found
// at the barrier, and the write went into the file that the run holds. The same from the
// run's first data set to its last.
TEST(ImageGuard, AnImageChangedUnderTheRunIsADiskError) {
    for (const change_under_run& c : changes) {
        for (next_step step :
             {next_step::flush, next_step::gathered_write, next_step::write_at_once}) {
            for (moment when : {moment::first_data_set, moment::later}) {
                const char* step_name[] = {"flush", "gathered write", "write at once"};
                SCOPED_TRACE(std::string(c.what) + ", " + step_name[static_cast<int>(step)] +
                             (when == moment::later ? ", later" : ", in the first data set"));
                std::string dir = test::make_temp_dir();
                std::string path = dir + "/b.d88", other = dir + "/other.d88";
                test::blank_diskette_file({.sector_size = 256, .format = "d88", .path = path});
                test::blank_diskette_file(
                    {.sector_size = 256, .format = "d88", .path = other, .fill = 0x00});
                std::string bound = c.bound_by_link ? dir + "/link.d88" : path;
                if (c.bound_by_link) {
                    ASSERT_EQ(symlink(path.c_str(), bound.c_str()), 0);
                }
                bool found_at_once = !c.bound_by_link;
                std::string at_change = dir + "/at_change";  // what the change left
                int code = test::in_child([&] {
                    drives_of_run().paths[1] = bound;
                    auto data = test::sector_pattern(1, 0, 1, 256);
                    if (c.opens_before_the_run) opened_before = open(path.c_str(), O_WRONLY);
                    if (first_write(when, data) != 0) return 1;
                    if (step != next_step::gathered_write &&
                        bios_disk_flush(test::drives(), 0x21) != 0)
                        return 2;
                    usleep(20000);  // later than the run's own write, also for coarse file times
                    c.make(bound, other);
                    test::write_file(at_change, both_images(dir));
                    if (step == next_step::gathered_write &&
                        test::drive_write(drive_b, 0x01, 1, 0, 2, data) != 0)
                        return 3;
                    if (step == next_step::write_at_once &&
                        test::drive_write(drive_b, 0x01, 0, 1, 8, data) !=
                            (found_at_once ? data_lost : 0))
                        return 4;
                    if (bios_disk_flush(test::drives(), 0x21) != data_lost) return 5;
                    if (test::drive_write(drive_b, 0x01, 0, 1, 9, data) != data_lost) return 6;
                    if (bios_disk_flush(test::drives(), 0x21) != data_lost) return 7;
                    return floppy_release_all(test::drives())
                               ? 0
                               : 8;  // answered already: nothing more said
                });
                EXPECT_EQ(code, 0);
                std::string after = both_images(dir), expected = test::read_file(at_change);
                if (found_at_once || step != next_step::write_at_once)
                    EXPECT_TRUE(after == expected) << test::first_difference(expected, after);
                else  // the image that the link names now: the second of the two
                    EXPECT_EQ(test::read_file(other), expected.substr(expected.size() / 2));
            }
        }
    }
}

// The whole program: a change that another program makes while a run holds the image (here
// while it waits at its format question, before it wrote anything) ends the run at its first
// write with data lost, exit code 1, and nothing more is written; before, a write whose times
// were put back went unseen and the run ended with 0.
TEST(ImageGuard, ARunThatMeetsAChangedImageEndsWithDataLost) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> made = {
        {"touch", [](const std::string& p) { (void)utimensat(AT_FDCWD, p.c_str(), nullptr, 0); }},
        {"a write with its times put back", write_with_times_put_back},
        {"a write through a shared mapping", write_through_a_mapping},
    };
    for (const auto& [what, make] : made) {
        SCOPED_TRACE(what);
        robust::run_setup formatting{"F", "d88", 256, {"/F"}, false};
        robust::workspace w = robust::make_workspace(formatting);
        robust::live_process run = robust::start_program(robust::hostdisk_arguments(formatting),
                                                         robust::hostdisk_environment(w));
        ASSERT_TRUE(robust::wait_for_text(run, "[y/n] ", 10000)) << run.error_text;
        usleep(20000);  // later than the run's look at the image, also for coarse file times
        make(w.image);
        std::string at_change = test::read_file(w.image);
        robust::send_input(run, "y");
        EXPECT_EQ(robust::wait_for_exit(run), 1) << run.error_text;
        EXPECT_NE(run.error_text.find(text::disk_error_data_lost), std::string::npos)
            << run.error_text;
        EXPECT_EQ(test::first_difference(at_change, test::read_file(w.image)), "");
    }
}

disk_image written_image(const std::string& path) {
    std::string bytes = test::read_file(path);
    disk_image image;
    EXPECT_TRUE(image_format_named("imd")->read(
        std::vector<std::uint8_t>(bytes.begin(), bytes.end()), image));
    return image;
}

// The owner and group that a file of this user may be given: as root another user's, else
// one of its other groups; false when there is none.
bool other_owner(uid_t& owner, gid_t& group) {
    owner = geteuid();
    if (owner == 0) {
        owner = 65534;
        group = 65533;
        return true;
    }
    gid_t groups[64];
    int count = getgroups(64, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] != getegid()) {
            group = groups[i];
            return true;
        }
    return false;
}

// The IMD written anew keeps the owner and the group of the file it replaces (as far as the
// user may give them: root any, another user one of its groups).
TEST(ImageGuard, AnImdWrittenAnewKeepsItsOwnerAndGroup) {
    uid_t owner = 0;
    gid_t group = 0;
    if (!other_owner(owner, group)) GTEST_SKIP() << "no other group to give the file";
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.imd";
    test::blank_diskette_file({.sector_size = 256, .format = "imd", .path = path});
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    auto data = test::sector_pattern(1, 0, 1, 256);
    int code = test::in_child([&] {
        drives_of_run().paths[1] = path;
        long rewrites = floppy_counters_now().rewrites;
        std::uint16_t status = test::drive_write(drive_b, 0x01, 1, 0, 1, data);
        bool anew = floppy_counters_now().rewrites == rewrites + 1;
        return status == 0 && floppy_release_all(test::drives()) && anew ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    disk_image now = written_image(path);
    EXPECT_EQ(test::sector_of(now, 1, 0, 1).data, data);
}

// An IMD that would have to be written anew, with a second hard link: not written at all
// (writing it anew would leave the other link with the old diskette), the refusal kept for the
// front end to say why; an image written in place is not concerned.
TEST(ImageGuard, AnImdWithHardLinksIsNotWrittenAnew) {
    for (sector_storage storage : {sector_storage::compact, sector_storage::full}) {
        std::string dir = test::make_temp_dir();
        std::string path = dir + "/b.imd", link_path = dir + "/other-name.imd";
        test::blank_diskette_file(
            {.sector_size = 256, .format = "imd", .path = path, .storage = storage});
        ASSERT_EQ(link(path.c_str(), link_path.c_str()), 0);
        std::string before = test::read_file(path);
        int code = test::in_child([&] {
            drives_of_run().paths[1] = path;
            test::console_outcome said = test::capture_console([&] {
                std::uint16_t first =
                    test::drive_write(drive_b, 0x01, 1, 0, 1, std::vector<std::uint8_t>(256, 0xE5));
                std::uint16_t second =
                    test::drive_write(drive_b, 0x01, 1, 0, 2, test::sector_pattern(1, 0, 2, 256));
                std::uint16_t expected = storage == sector_storage::compact ? write_protected : 0;
                if (first != expected || second != expected) std::_Exit(1);
            });
            bool refused = floppy_refused_for_links(test::drives(), drive_b);
            floppy_release_all(test::drives());
            // The drive says nothing itself: the front end says why (hostdisk's console in a
            // line of its own), from the refusal that the drive keeps.
            return said.err.empty() && refused == (storage == sector_storage::compact) ? 0 : 2;
        });
        EXPECT_EQ(code, 0);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u);
        if (storage == sector_storage::compact)
            EXPECT_TRUE(test::read_file(path) == before);
        else {
            disk_image through_the_link = written_image(link_path);
            EXPECT_EQ(test::sector_of(through_the_link, 1, 0, 2).data,
                      test::sector_pattern(1, 0, 2, 256));
        }
    }
}

// A temporary copy whose maker has ended is removed by the next run that opens the image; one
// whose maker still runs, one locked, and files of other names stay.
TEST(ImageGuard, LeftoversOfEndedProcessesAreRemovedByTheNextRun) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.imd";
    test::blank_diskette_file({.sector_size = 256, .format = "imd", .path = path});
    // Names as the maker gives them, from a process that has ended and from this one.
    ASSERT_EQ(test::in_child([&] {
                  std::string temporary;
                  host_file made = host_create_temporary_beside(path, temporary);
                  return made.is_open() ? 0 : 1;
              }),
              0);
    std::vector<std::string> left = test::directory_entries(dir);
    ASSERT_EQ(left.size(), 2u);
    std::string stale = left[0] == "b.imd" ? left[1] : left[0];
    std::string live;
    host_file own = host_create_temporary_beside(path, live);
    ASSERT_TRUE(own.is_open());
    live = live.substr(live.find_last_of('/') + 1);
    // A stale name that someone holds locked, and names that are not a temporary copy of b.imd.
    std::string locked = stale.substr(0, stale.size() - 6) + "LOCKED";
    test::write_file(dir + "/" + locked, "x");
    host_file holder(open((dir + "/" + locked).c_str(), O_RDONLY));
    ASSERT_TRUE(host_lock(holder));
    for (const char* other : {".b.imd.hostdisk-x", ".c.imd.hostdisk-1@h.abcdef", "b.imd.keep"})
        test::write_file(dir + "/" + other, "x");
    int code = test::in_child([&] {
        drives_of_run().paths[1] = path;
        std::vector<std::uint8_t> data;
        return test::drive_read(drive_b, 0x01, 1, 0, 1, data);
    });
    EXPECT_EQ(code, 0);
    std::vector<std::string> expected = {
        ".b.imd.hostdisk-x", ".c.imd.hostdisk-1@h.abcdef", "b.imd", "b.imd.keep", live, locked};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::directory_entries(dir), expected);
    unlink((dir + "/" + live).c_str());
}

}  // namespace
