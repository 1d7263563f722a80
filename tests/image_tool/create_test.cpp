// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/code_tables.h"
#include "base/settings.h"
#include "disk/run.h"
#include "disk/sector_io.h"
#include "host/drives.h"
#include "host/host_file.h"
#include "image_tool/image_tool.h"
#include "index/index_image.h"
#include "index/labels.h"
#include "index/test_diskette.h"
#include "index/volume_check.h"
#include "support/test_support.h"

namespace {

// Runs the create command on paths in fresh temporary directories and checks its exit code, its
// messages, the bytes of the image and the names left in the directory. Where the diskette itself
// matters, it is also read back through the drive code: volume check, label load, then single
// sectors. Most cases start the tool as a program of its own; the one that imitates a poorer file
// system calls the tool's entry function in a child process, since it has to change the drive
// table first.
test::run_result create(const std::string& path, const std::vector<std::string>& options) {
    std::vector<std::string> argv{test::hostdisk_image_bin, "create", path};
    argv.insert(argv.end(), options.begin(), options.end());
    return test::run_program(argv);
}

// Byte i is shifted left by 8 * i, so F0 93 10 00 gives 0x1093F0 = 1086448. The cast to unsigned
// char keeps a byte such as F0 from being sign-extended over the higher bytes. The caller makes
// sure that four bytes exist from the offset on.
std::uint32_t little_endian_32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

bool is_imd(const std::string& bytes) {
    // With start position 0, rfind can match only at the beginning, so this is a prefix test that
    // also holds for files shorter than four bytes.
    return bytes.rfind("IMD ", 0) == 0;
}

// A D88 file of the 2HD layout: its size field is its size.
bool is_d88(const std::string& bytes) {
    // The length is tested first, so the bytes at 0x1B to 0x1F exist when they are read.
    return bytes.size() > 0x2B0 && bytes[0x1B] == 0x20 &&
           little_endian_32(bytes, 0x1C) == bytes.size();
}

// The names come in the order of the directory, which is not defined, so callers that expect more
// than one sort them. A directory that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Reads the diskette back through the drive: the volume check passes with the sizes asked
// for, the load finds every free label in label order, and the data area has its sectors.
void expect_ready_diskette(const std::string& image, std::int16_t size, int extension_cylinders) {
    run of_run;
    test::diskette_drive drive(image, 0);
    // Both start at values that no caller expects, so a check that fails to set them is noticed.
    std::int16_t checked_size = 0, extensions = -1;
    of_run.geometry = check_volume_label(test::drives(), drive.number, checked_size, extensions);
    test::geometry() = of_run.geometry;  // the sector reads below
    EXPECT_EQ(checked_size, size);
    EXPECT_EQ(extensions, extension_cylinders);
    of_run.settings.drive = drive.number;
    of_run.settings.data_sector_size = checked_size;
    of_run.settings.extension_cylinders = extensions;
    floppy_release(test::drives(), drive.number);  // the run opens it in its own drives
    // The load depends on the geometry and the settings filled in above, so it comes after the
    // volume check.
    prepare_index_image(of_run);
    bios_release_drives(of_run.drives);  // for the test's own reads below
    int labels = 0;
    // The count of labels runs on over all label sectors, so a label that is missing, doubled or
    // out of order shows up as a wrong name.
    for (std::int32_t cchss : test::label_sectors(extension_cylinders)) {
        disk_address p = address_at(test::geometry(), cchss);
        // A label sector of 128 bytes gives one turn, one of 256 bytes gives two.
        for (int half = 0; half * 128 < static_cast<int>(test::label_sector_length(p)); ++half) {
            std::string label(reinterpret_cast<const char*>(of_run.state.index_image.data()) +
                                  image_slot_offset(p) + half * 128,
                              128);
            std::string expected = ddr1_template(size);
            // Free labels are numbered from 8, so the first label found must carry the name for 8,
            // the next the one for 9.
            std::string name = free_label_name(labels + 8);
            expected.replace(5, name.size(), name);
            // A failed ASSERT returns from this helper only; the calling test goes on with its
            // next row.
            ASSERT_EQ(label, expected) << cchss << " half " << half;
            ++labels;
        }
    }
    EXPECT_EQ(labels, label_count(extension_cylinders));
    int per_track = size == 256 ? 26 : size == 512 ? 15 : 8;
    std::vector<std::uint8_t> sector(1024);
    // Probes the first data sector and the last sectors of cylinders 74 and 76 on head 1. With
    // 256-byte sectors and two extension cylinders these are 3001, 74126 and 76126. The buffer has
    // room for the largest sector, 1024 bytes.
    for (std::int32_t cchss :
         {(extension_cylinders + 1) * 1000 + 1, 74100 + per_track, 76100 + per_track}) {
        EXPECT_EQ(read_sector(test::drives(), test::geometry(), drive.number,
                              address_at(test::geometry(), cchss), sector.data()),
                  0)
            << cchss;
    }
}

TEST(CreateImage, EverySectorSizeInBothFormats) {
    struct row {
        std::string name;
        std::int16_t size;
        int extension_cylinders;
        bool imd;
        // Stays 0 for the IMD rows, whose file size is not compared.
        std::size_t d88_size;
    };
    // The D88 sizes add up from a header of 688 bytes and 16 bytes in front of each sector's data.
    // For 256: 688 + 26 * 144 for cylinder 0 head 0 + 153 tracks * 26 * 272 = 1086448. For 512 and
    // 1024, cylinder 0 head 1 keeps its 26 sectors of 256 bytes and the other 152 tracks have 15 *
    // 528 or 8 * 1040 bytes. Extension cylinders leave the size as it is at 256, because their
    // tracks have the same shape as data tracks.
    const row rows[] = {
        {"a.d88", 256, 0, false, 1086448},  {"b.d88", 512, 0, false, 1215344},
        {"c.d88", 1024, 0, false, 1276144}, {"d.d88", 256, 3, false, 1086448},
        {"e.imd", 256, 0, true, 0},         {"f.imd", 512, 0, true, 0},
        {"g.imd", 1024, 0, true, 0},        {"h.imd", 256, 2, true, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string dir = test::make_temp_dir();
        std::string image = dir + "/" + r.name;
        test::run_result result =
            create(image, {"--sector-size", std::to_string(r.size), "--extension-cylinders",
                           std::to_string(r.extension_cylinders)});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out,
                  image + ": " + (r.imd ? "IMD" : "D88") + " image, Diskette 2D, " +
                      std::to_string(r.size) + "-byte data sectors, " +
                      std::to_string(r.extension_cylinders) + " label extension cylinders, " +
                      std::to_string(label_count(r.extension_cylinders)) + " free labels\n");
        std::string bytes = test::read_file(image);
        if (r.imd) {
            EXPECT_TRUE(is_imd(bytes));
        } else {
            EXPECT_TRUE(is_d88(bytes));
            EXPECT_EQ(bytes.size(), r.d88_size);
        }
        EXPECT_EQ(names_in(dir), std::vector<std::string>{r.name});  // no temporary file left
        expect_ready_diskette(image, r.size, r.extension_cylinders);
    }
}

TEST(CreateImage, FormatFromOptionOrName) {
    struct row {
        std::string name;
        std::vector<std::string> options;
        bool imd;
    };
    // The rows fix the order of choice: the option wins over the name, then the last suffix counts
    // in either case of letters, and a missing or unknown suffix gives D88. So x.imd.d88 is a D88.
    // The option is taken both as two words and with an equals sign, and its value in capitals
    // too.
    const row rows[] = {
        {"a.d88", {}, false},
        {"a.D77", {}, false},
        {"a.88d", {}, false},
        {"a.imd", {}, true},
        {"a.IMD", {}, true},
        {"plain", {}, false},
        {"a.td0", {}, false},
        {"x.imd.d88", {}, false},
        {"a.d88", {"--format", "imd"}, true},
        {"a.imd", {"--format=D88"}, false},
    };
    for (const row& r : rows) {
        // Names occur more than once in the table, and create refuses an existing file, so each
        // row needs a directory of its own.
        std::string image = test::make_temp_dir() + "/" + r.name;
        test::run_result result = create(image, r.options);
        ASSERT_EQ(result.exit_code, 0) << r.name << ": " << result.err;
        std::string bytes = test::read_file(image);
        EXPECT_EQ(is_imd(bytes), r.imd) << r.name;
        EXPECT_EQ(is_d88(bytes), !r.imd) << r.name;
    }
}

TEST(CreateImage, RefusesToReplaceAFileUnlessForced) {
    std::string dir = test::make_temp_dir();
    std::string image = dir + "/old.d88";
    test::write_file(image, "precious");
    // IMD is asked for under a .d88 name, so the forced run below also shows that the option
    // decides the format of a replacement.
    test::run_result refused = create(image, {"--format", "imd"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("already exists"), std::string::npos) << refused.err;
    EXPECT_EQ(test::read_file(image), "precious");

    test::run_result forced = create(image, {"--format", "imd", "--force"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_TRUE(is_imd(test::read_file(image)));
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"old.d88"});
}

TEST(CreateImage, FailsCleanlyWhereNothingCanBeMade) {
    std::string dir = test::make_temp_dir();
    test::run_result no_dir = create(dir + "/missing/x.d88", {});
    EXPECT_EQ(no_dir.exit_code, 1);
    EXPECT_NE(no_dir.err.find("cannot create"), std::string::npos) << no_dir.err;
    // Even --force must not replace a directory, here an empty one; it has to be still there and
    // empty afterwards.
    test::run_result a_directory = create(dir, {"--force"});
    EXPECT_EQ(a_directory.exit_code, 1);
    EXPECT_NE(a_directory.err.find("cannot create"), std::string::npos) << a_directory.err;
    EXPECT_TRUE(names_in(dir).empty());
}

// --force replaces a regular file, also the one that a symbolic link names (the link stays);
// anything else is refused with a message, and nothing is changed.
TEST(CreateImage, ForceReplacesOnlyARegularFile) {
    struct row {
        const char* what;
        bool replaced;
    };
    for (const row& r :
         {row{"a link to a regular file", true}, row{"a FIFO", false}, row{"a socket", false},
          row{"a character device", false}, row{"a link to a FIFO", false},
          row{"a link to nothing", false}, row{"a directory", false}}) {
        SCOPED_TRACE(r.what);
        // Made a std::string so that the comparisons below look at the text and not at pointers.
        std::string what = r.what;
        std::string dir = test::make_temp_dir();
        std::string image = dir + "/b.d88", target = dir + "/real.d88";
        if (what == "a FIFO") {
            ASSERT_EQ(mkfifo(image.c_str(), 0644), 0);
        } else if (what == "a socket") {
            int s = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", image.c_str());
            ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            // Closing the socket does not remove its name, so create still meets a socket in the
            // directory.
            close(s);
        } else if (what == "a character device") {
            // Without root this row is passed over, not failed.
            if (geteuid() != 0) continue;  // only root makes device nodes
            ASSERT_EQ(mknod(image.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        } else if (what == "a directory") {
            ASSERT_EQ(mkdir(image.c_str(), 0755), 0);
        } else {
            // For a link to nothing neither branch makes the target, so the link below dangles.
            if (what == "a link to a regular file") test::write_file(target, "old");
            if (what == "a link to a FIFO") {
                ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
            }
            // A relative link is resolved from the directory it lies in, so it names the target
            // beside it.
            ASSERT_EQ(symlink("real.d88", image.c_str()), 0);
        }
        struct stat before {};
        // lstat looks at the link itself and does not follow it. The same inode and mode after the
        // run then prove that the link was not swapped for a file, even in the row where its
        // target is replaced.
        ASSERT_EQ(lstat(image.c_str(), &before), 0);
        std::vector<std::string> names = names_in(dir);
        std::sort(names.begin(), names.end());
        test::run_result forced = create(image, {"--force"});
        std::vector<std::string> after = names_in(dir);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, names);  // nothing added, nothing removed
        struct stat now {};
        ASSERT_EQ(lstat(image.c_str(), &now), 0);
        EXPECT_EQ(now.st_mode, before.st_mode);
        EXPECT_EQ(now.st_ino, before.st_ino);
        if (r.replaced) {
            EXPECT_EQ(forced.exit_code, 0) << forced.err;
            // Read at the target's own path, so the new image must have landed in the file behind
            // the link.
            EXPECT_TRUE(is_d88(test::read_file(target)));
        } else {
            EXPECT_EQ(forced.exit_code, 1);
            EXPECT_EQ(forced.out, "");
            EXPECT_NE(forced.err.find("not a regular file"), std::string::npos) << forced.err;
        }
    }
}

// --force keeps the mode of the file it replaces (through a link: of the file the link names),
// and refuses a file with other names (hard links), which would keep the old file: nothing
// changes then.
TEST(CreateImage, ForceKeepsTheModeAndRefusesAFileWithOtherNames) {
    // 0444 is among the modes because a file without write permission must be replaced too, and
    // must come out read-only again.
    for (mode_t mode : {0444u, 0640u, 0604u}) {
        SCOPED_TRACE(mode);
        std::string dir = test::make_temp_dir();
        std::string image = dir + "/b.d88";
        test::write_file(image, "old");
        ASSERT_EQ(chmod(image.c_str(), mode), 0);
        ASSERT_EQ(symlink("b.d88", (dir + "/link.d88").c_str()), 0);
        // The second turn goes through the link and replaces the file that the first turn made, so
        // the mode has to survive two replacements.
        for (const std::string& named : {image, dir + "/link.d88"}) {
            test::run_result forced = create(named, {"--force"});
            EXPECT_EQ(forced.exit_code, 0) << forced.err;
            struct stat st {};
            ASSERT_EQ(stat(image.c_str(), &st), 0);
            // The mask drops the file type and keeps the permission bits with set-user-ID,
            // set-group-ID and sticky.
            EXPECT_EQ(st.st_mode & 07777, mode);
            EXPECT_TRUE(is_d88(test::read_file(image)));
        }
    }
    std::string dir = test::make_temp_dir();
    std::string image = dir + "/b.d88", other = dir + "/other-name.d88";
    test::write_file(image, "old");
    ASSERT_EQ(link(image.c_str(), other.c_str()), 0);
    test::run_result forced = create(image, {"--force"});
    EXPECT_EQ(forced.exit_code, 1);
    EXPECT_EQ(forced.out, "");
    EXPECT_NE(forced.err.find("cannot create " + image +
                              ": the file has more than one hard link, so it is not replaced"),
              std::string::npos)
        << forced.err;
    struct stat st {};
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    // Two links left mean that both names still share one file, so the image was not replaced
    // under one of them.
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(test::read_file(other), "old");
    std::vector<std::string> names = names_in(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.d88", "other-name.d88"}));
}

// A file system without files that have no name (O_TMPFILE) or without hard links, as a FUSE
// mount of FAT answers (the drive table's seams give its answers): create makes its image under
// a temporary name beside it instead, new or over an old file, and leaves nothing else.
TEST(CreateImage, WithoutUnnamedFilesOrHardLinks) {
    struct row {
        const char* what;
        // An errno value for the step that is to fail; 0 in the rows that leave this step alone.
        int unnamed_error;
        int link_error;
    };
    const row rows[] = {
        {"no unnamed files (ENOSYS)", ENOSYS, 0},
        {"no unnamed files (EOPNOTSUPP)", EOPNOTSUPP, 0},
        {"no hard links (EPERM)", 0, EPERM},
        {"no hard links (ENOSYS)", 0, ENOSYS},
        {"no hard links (EOPNOTSUPP)", 0, EOPNOTSUPP},
        {"neither", ENOSYS, EPERM},
    };
    for (const row& r : rows) {
        for (bool force : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (force ? ", over an old file" : ", new"));
            std::string dir = test::make_temp_dir();
            std::string image = dir + "/b.imd";
            if (force) {
                test::write_file(image, "old");
                ASSERT_EQ(chmod(image.c_str(), 0640), 0);
            }
            // The changes to the drive table are made in the child, so they do not reach the rows
            // and tests that follow. A program started by create() would not see them.
            int code = test::in_child([&] {
                drives_of_run().unnamed_file_error = r.unnamed_error;
                drives_of_run().hard_link_error = r.link_error;
                std::vector<std::string> words{"hostdisk-image", "create", image};
                if (force) words.push_back("--force");
                std::vector<char*> argv;
                // The pointers lead into the strings of words, so every word must be in place
                // before they are collected; a later push_back could move the strings.
                for (std::string& w : words) argv.push_back(w.data());
                return run_image_tool(static_cast<int>(argv.size()), argv.data());
            });
            EXPECT_EQ(code, 0);
            EXPECT_EQ(names_in(dir), std::vector<std::string>{"b.imd"});
            EXPECT_TRUE(is_imd(test::read_file(image)));
            struct stat st {};
            ASSERT_EQ(stat(image.c_str(), &st), 0);
            // A replacement keeps the 0640 set above, while a new image gets the mode of any newly
            // made file, although both went through a temporary name.
            EXPECT_EQ(st.st_mode & 07777, force ? 0640u : host_new_file_mode());
            // No options were given, so the defaults are expected: 256-byte sectors and no
            // extension cylinders.
            expect_ready_diskette(image, 256, 0);
        }
    }
}

// What a killed create left beside the image (its temporary file, named for it) is removed by
// the next create; a file of another create that still runs is not.
TEST(CreateImage, RemovesWhatAKilledCreateLeft) {
    std::string dir = test::make_temp_dir();
    std::string image = dir + "/b.imd";
    ASSERT_EQ(test::in_child([&] {  // ends without removing it, as a killed create does
                  std::string temporary;
                  host_file left = host_create_temporary_beside(image, temporary);
                  return left.is_open() ? 0 : 1;
              }),
              0);
    std::string running;
    // This file must stay open until create has run, for it stands for the create that is still at
    // work.
    host_file own = host_create_temporary_beside(image, running);
    // One file is left from the ended child and one belongs to this process; without both, the
    // check at the end would show nothing.
    ASSERT_EQ(names_in(dir).size(), 2u);
    test::run_result made = create(image, {});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    std::vector<std::string> names = names_in(dir);
    std::sort(names.begin(), names.end());
    // The path is cut down to the bare name by dropping the directory and its slash. Only the
    // child's file may be gone.
    EXPECT_EQ(names, (std::vector<std::string>{running.substr(dir.size() + 1), "b.imd"}));
}

}  // namespace
