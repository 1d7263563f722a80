// SPDX-License-Identifier: MIT
// Two runs on one image at the same time: the one that comes second finds the drive not
// ready and leaves the image as it was; the first completes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/messages.h"
#include "robust/live_process.h"
#include "robust/scenario.h"

namespace {

// Runs hostdisk against an image that another process already holds, once with a first run paused
// at its format question and once with a child that only keeps a flock on the file. In both cases
// the second run must exit with 1, print the not-ready message and leave the image byte for byte
// as it was. Then the holder is let go, and a run has to complete with its data sets on the
// diskette.
const char* const not_ready = text::disk_error_not_ready;

// Checks names only: each source's data set must be there, while its records are not compared and
// further data sets are no failure.
void expect_complete(const robust::workspace& w) {
    robust::diskette_contents found = robust::read_diskette(w.image);
    EXPECT_TRUE(found.consistent) << found.problems;
    for (const std::string& name : robust::data_set_names_of_sources())
        EXPECT_TRUE(found.data_sets.count(name)) << name;
}

TEST(TwoRuns, TheSecondFindsTheDriveNotReadyWhileTheFirstWaitsAtItsFormatQuestion) {
    for (const char* format : {"d88", "imd"}) {
        SCOPED_TRACE(format);
        robust::run_setup formatting{"first", format, 256, {"/F"}, false};
        robust::run_setup plain{"second", format, 256, {}, false};
        robust::workspace w = robust::make_workspace(plain);
        robust::live_process first = robust::start_program(robust::hostdisk_arguments(formatting),
                                                           robust::hostdisk_environment(w));
        // The question on the error output shows that the first run is under way and waiting; the
        // snapshot is taken after it, so whatever the first run wrote up to here is not blamed on
        // the second.
        ASSERT_TRUE(robust::wait_for_text(first, "[y/n] ", 10000)) << first.error_text;
        std::string before = test::read_file(w.image);

        test::run_result second = robust::run_hostdisk(w, plain);
        EXPECT_EQ(second.exit_code, 1);
        EXPECT_NE(second.err.find(not_ready), std::string::npos) << second.err;
        EXPECT_EQ(test::first_difference(before, test::read_file(w.image)), "");

        robust::send_input(first, "y");
        EXPECT_EQ(robust::wait_for_exit(first), 0) << first.error_text;
        expect_complete(w);
    }
}

TEST(TwoRuns, AnImageLockedByAnotherProcessIsNotReadyAndUntouched) {
    robust::run_setup plain{"plain", "imd", 512, {}, false};
    robust::workspace w = robust::make_workspace(plain);
    std::string before = test::read_file(w.image);
    test::holding_child locker([&] {  // holds the lock until released
        // The descriptor stays open when the lambda returns, since closing it would drop the
        // flock. A failed open gives -1, on which flock fails too, so the lambda returns false.
        int fd = open(w.image.c_str(), O_RDONLY);
        return flock(fd, LOCK_EX) == 0;
    });
    ASSERT_TRUE(locker.holds());
    test::run_result blocked = robust::run_hostdisk(w, plain);
    EXPECT_EQ(blocked.exit_code, 1);
    EXPECT_NE(blocked.err.find(not_ready), std::string::npos) << blocked.err;
    EXPECT_EQ(test::first_difference(before, test::read_file(w.image)), "");
    locker.release();
    // The same arguments on the same image now succeed, which shows that the lock alone caused the
    // exit code 1 above.
    test::run_result after = robust::run_hostdisk(w, plain);
    EXPECT_EQ(after.exit_code, 0) << after.err;
    expect_complete(w);
}

}  // namespace
