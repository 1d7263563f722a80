// SPDX-License-Identifier: MIT
// The power-loss model on a log written by hand: what survives a crash behind each event.
#include "robust/crash_model.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using robust::bytes;

bytes text(const std::string& s) {
    return bytes(s.begin(), s.end());
}

// The image "aaaa" at inode 7: write "B" at 1, sync, write "C" at 2; then a new copy (inode 9)
// is created, written "NEW!", synced, renamed over the image, and the directory synced.
std::string sample_log(const std::string& image) {
    return "1\topen\t7\t" + image +
           "\n"
           "2\tread\t7\t0\t4\n"
           "3\twrite\t7\t1\t1\t42\n"
           "4\tsync\t7\n"
           "5\twrite\t7\t2\t1\t43\n"
           "6\twrite\t7\t3\t1\tfail\n"
           "7\tcreate\t9\t/d/.image.XXXXXX\n"
           "8\twrite\t9\t0\t4\t4e455721\n"
           "9\tsync\t9\n"
           "10\trename\t9\t/d/.image.XXXXXX\t" +
           image +
           "\n"
           "11\tdirsync\t3\n";
}

TEST(CrashModel, KeepsTheSyncedWritesAndAnySubsetOfTheOthers) {
    std::string dir = test::make_temp_dir();
    std::string image = dir + "/image";
    test::write_file(dir + "/log", sample_log(image));
    std::vector<robust::log_event> events = robust::read_write_log(dir + "/log");
    ASSERT_EQ(events.size(), 9u);  // the read and the failed write are left out
    bytes start = text("aaaa");
    auto keep = [](bool k) { return [k](std::size_t) { return k; }; };
    struct expectation {
        std::size_t prefix;
        const char* none;
        const char* all;
    };
    const expectation cases[] = {
        {0, "aaaa", "aaaa"},  // nothing done yet
        {2, "aaaa", "aBaa"},  // the first write, not yet synced
        {3, "aBaa", "aBaa"},  // synced
        {4, "aBaa", "aBCa"},  // the second write is pending
        {7, "aBaa", "aBCa"},  // the new copy exists but is not the image yet
        {8, "aBaa", "NEW!"},  // renamed: either the old image or the whole new one
        {9, "NEW!", "NEW!"},  // the directory synced: the rename is durable
    };
    for (const expectation& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(robust::crash_image(events, c.prefix, image, start, keep(false)), text(c.none));
        EXPECT_EQ(robust::crash_image(events, c.prefix, image, start, keep(true)), text(c.all));
    }
    // Behind the rename, the pending second write and the rename itself are independent.
    EXPECT_EQ(robust::pending_count(events, 8, image), 2u);
    EXPECT_EQ(robust::crash_image(events, 8, image, start, [](std::size_t k) { return k == 0; }),
              text("aBCa"));
    EXPECT_EQ(robust::crash_states(events, 8, image, start, 8, 1).size(), 4u);
}

}  // namespace
