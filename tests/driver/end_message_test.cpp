// SPDX-License-Identifier: MIT
// What hostdisk says for each way the program ends early.
#include "driver/end_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/program_end.h"
#include "console/console.h"
#include "support/test_support.h"

namespace {

// The bytes on a Shift-JIS console.
std::string said(const program_end& end) {
    std::string err;
    setenv("HOSTDISK_CONSOLE", "sjis", 1);
    console_reset_encoding();
    console_capture(&err);
    console_end_message(end);
    console_capture(nullptr);
    unsetenv("HOSTDISK_CONSOLE");
    console_reset_encoding();
    return err;
}

// A new reason without its text would end a run without a word.
TEST(EndMessage, EveryReasonButUnspecifiedSaysSomething) {
    EXPECT_EQ(said({1}), "");
    const auto last = static_cast<int>(end_reason::source_unreadable);  // the last reason
    for (int r = static_cast<int>(end_reason::unspecified) + 1; r <= last; ++r) {
        program_end end{1, static_cast<end_reason>(r), 0x8001, 7, "A:FOO.TXT"};
        EXPECT_NE(said(end), "") << r;
    }
}

// The one stop that no run can be made to meet: memory.
TEST(EndMessage, NotEnoughMemoryOnAShiftJisConsole) {
    EXPECT_EQ(said({1, end_reason::not_enough_memory}),
              test::iconv_to_sjis("プログラム実行に必要なメモリーが足りません\n"));
}

}  // namespace
