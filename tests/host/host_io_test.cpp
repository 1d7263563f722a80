// SPDX-License-Identifier: MIT
// The test seams of the host I/O: the call log and the injected failures.
#include "host/host_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "host/drives.h"
#include "host/host_file.h"
#include "support/test_support.h"

namespace {

// Sets one seam of the drive table for the scope.
class scoped_seam {
  public:
    scoped_seam(std::string& seam, const std::string& value)
        : seam_(seam), previous_(std::exchange(seam, value)) {}
    ~scoped_seam() { seam_ = previous_; }
    scoped_seam(const scoped_seam&) = delete;
    scoped_seam& operator=(const scoped_seam&) = delete;

  private:
    std::string& seam_;
    std::string previous_;
};

std::string fault_at_next_call(const std::string& kind) {
    return std::to_string(host_io_calls_made() + 1) + ":" + kind;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string inode_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return std::to_string(st.st_ino);
}

TEST(HostIo, TheLogHoldsEveryCallInOrderWithTheBytesWritten) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/image";
    test::write_file(path, std::string(8, 'x'));
    scoped_seam log(drives_of_run().write_log, dir + "/log");
    long first = host_io_calls_made() + 1;
    host_file file(host_io_open(path.c_str(), O_RDWR));
    ASSERT_TRUE(file.is_open());
    const std::uint8_t bytes[] = {0x00, 0xAB, 0x1A};
    ASSERT_TRUE(host_write_at(file, 2, bytes));
    std::uint8_t back[3] = {};
    ASSERT_TRUE(host_read_at(file, 2, back));
    ASSERT_TRUE(host_sync(file));
    std::string ino = inode_of(path);
    std::vector<std::string> expected = {
        std::to_string(first) + "\topen\t" + ino + "\t" + path,
        std::to_string(first + 1) + "\twrite\t" + ino + "\t2\t3\t00ab1a",
        std::to_string(first + 2) + "\tread\t" + ino + "\t2\t3",
        std::to_string(first + 3) + "\tsync\t" + ino,
    };
    EXPECT_EQ(lines_of(test::read_file(dir + "/log")), expected);
}

TEST(HostIo, TheNewCopyOfAFileIsLoggedAsCreatedWrittenSyncedAndRenamed) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/image";
    test::write_file(path, "old");
    scoped_seam log(drives_of_run().write_log, dir + "/log");
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    host_file replaced;
    ASSERT_EQ(host_replace_file(path, bytes, 0644, false, replaced), 0);
    std::vector<std::string> calls;
    for (const std::string& line : lines_of(test::read_file(dir + "/log")))
        calls.push_back(line.substr(line.find('\t') + 1,
                                    line.find('\t', line.find('\t') + 1) - line.find('\t') - 1));
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "write", "sync", "rename", "dirsync"}));
    EXPECT_EQ(test::read_file(path), "new");
}

// One failure at the next call, and what the file holds after it.
struct write_fault_case {
    const char* kind;
    const char* file_after;  // 8 bytes were "abcdefgh"; the write puts "WXYZ" at 2
};

TEST(HostIo, AnInjectedWriteFailureFailsTheWriteAndTransfersWhatItSays) {
    const write_fault_case cases[] = {
        {"eio", "abcdefgh"},
        {"enospc", "abcdefgh"},
        {"short", "abWXefgh"},  // the first half, then the disk is full
    };
    for (const write_fault_case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string path = test::make_temp_dir() + "/image";
        test::write_file(path, "abcdefgh");
        host_file file(open(path.c_str(), O_RDWR));
        scoped_seam fault(drives_of_run().fault, fault_at_next_call(c.kind));
        const std::uint8_t bytes[] = {'W', 'X', 'Y', 'Z'};
        EXPECT_FALSE(host_write_at(file, 2, bytes));
        EXPECT_EQ(test::read_file(path), c.file_after);
        EXPECT_TRUE(host_write_at(file, 2, bytes));  // only the one call fails
        EXPECT_EQ(test::read_file(path), "abWXYZgh");
    }
}

TEST(HostIo, AnInjectedReadOrSyncFailureFailsTheCallAndAShortReadIsContinued) {
    std::string path = test::make_temp_dir() + "/image";
    test::write_file(path, "abcdefgh");
    host_file file(open(path.c_str(), O_RDWR));
    std::uint8_t back[4] = {};
    {
        scoped_seam fault(drives_of_run().fault, fault_at_next_call("eio"));
        EXPECT_FALSE(host_read_at(file, 0, back));
    }
    {
        scoped_seam fault(drives_of_run().fault, fault_at_next_call("short"));
        EXPECT_TRUE(host_read_at(file, 4, back));
        EXPECT_EQ(std::string(back, back + 4), "efgh");
    }
    {
        scoped_seam fault(drives_of_run().fault, fault_at_next_call("eio"));
        EXPECT_FALSE(host_sync(file));
    }
    EXPECT_TRUE(host_sync(file));
}

}  // namespace

// A new file takes the place only of a regular file, or of nothing: whatever else stands at
// the path when it is named stays, and no temporary file is left beside it.
TEST(HostFile, ANewFileReplacesOnlyARegularFile) {
    std::string dir = test::make_temp_dir();
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("nowhere", (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/directory").c_str(), 0700), 0);
    for (const char* name : {"fifo", "link", "directory"}) {
        host_file replaced;
        EXPECT_EQ(host_replace_file(dir + "/" + name, bytes, 0644, false, replaced), ENOTSUP)
            << name;
        EXPECT_FALSE(replaced.is_open()) << name;
    }
    struct stat st {};
    EXPECT_TRUE(stat((dir + "/fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(lstat((dir + "/link").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    host_file made;
    EXPECT_EQ(host_replace_file(dir + "/absent", bytes, 0644, false, made), 0);
    EXPECT_EQ(test::read_file(dir + "/absent"), "new");
    EXPECT_EQ(test::directory_entries(dir),
              (std::vector<std::string>{"absent", "directory", "fifo", "link"}));
}

// On a file system that makes files without a name but cannot link them into place (EPERM,
// as the drive table's seam answers), a file put in another's place whole (the IMD rewrite)
// is copied into a temporary name beside it and renamed: the file given back is the one
// named, open and locked, with the bytes and mode asked for, and nothing else is left.
TEST(HostFile, AFileReplacedWholeWithoutHardLinks) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/b.imd";
    test::write_file(path, "old");
    int code = test::in_child([&] {
        drives_of_run().hard_link_error = EPERM;
        host_file replaced;
        const std::uint8_t bytes[] = {'n', 'e', 'w'};
        if (host_replace_file(path, bytes, 0604, false, replaced) != 0) return 1;
        struct stat named {
        }, held{};
        if (stat(path.c_str(), &named) != 0 || fstat(replaced.fd, &held) != 0 ||
            named.st_ino != held.st_ino)
            return 2;
        return host_locked_by_a_run(path) ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::read_file(path), "new");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(test::directory_entries(dir), std::vector<std::string>{"b.imd"});
}
