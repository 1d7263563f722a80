// SPDX-License-Identifier: MIT
// Out of memory is an error, not an abort: under an address-space limit too small for the run,
// each program says that memory ran out and ends with exit code 1, the image as it was.
//
// The limit that is too small depends on the size of the programs and their libraries, so
// each case walks up from a limit too small to even load them to one at which the run
// completes; at every limit on the way the program must either not start (the kernel cannot
// map it, or the loader its libraries: exit code 127), stop with the message, or complete.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "console/messages.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;  // the sanitizers take terabytes of address space
#else
constexpr bool sanitized = false;
#endif

struct memory_case {
    const char* what;
    std::vector<std::string> argv;  // IMAGE stands for the image, SOURCES for the folder
    test::environment env;
    std::string message;  // on standard error
};

// Whether standard error says the case's message. The image tool may say it as the reason of
// the step it was taking ("hostdisk-image put: IMAGE: writing FILE failed: not enough memory").
bool says_out_of_memory(const memory_case& c, const std::string& err) {
    if (err.find(c.message) != std::string::npos) return true;
    const std::string reason = ": not enough memory\n";
    if (!c.message.ends_with(reason)) return false;
    std::string program = c.message.substr(0, c.message.size() - reason.size()) + ": ";
    return err.starts_with(program) && err.ends_with("failed" + reason);
}

TEST(MemoryLimit, RunningOutOfMemoryIsAnError) {
    if (sanitized) GTEST_SKIP() << "an address-space limit leaves a sanitized program no room";
    const std::string dir = test::make_temp_dir();
    const std::string sources = dir + "/src";
    ASSERT_EQ(test::run_program({"/bin/mkdir", sources}).exit_code, 0);
    test::write_file(sources + "/MEMO.TXT", "MEMO\r\nTWO\r\n");
    const std::string clean = test::formatted_diskette({.path = dir + "/clean.d88"}).bytes();
    const std::string image = dir + "/disk.d88";
    const std::string tool_message = ": not enough memory\n";
    const std::vector<memory_case> cases = {
        {"list",
         {test::hostdisk_image_bin, "list", "IMAGE"},
         {},
         "hostdisk-image list" + tool_message},
        {"put",
         {test::hostdisk_image_bin, "put", "IMAGE", "SOURCES/MEMO.TXT"},
         {},
         "hostdisk-image put" + tool_message},
        {"hostdisk",
         {test::hostdisk_bin, "a:*.TXT", "b:"},
         test::locale_console("C.UTF-8", {{"HOSTDISK_A", sources}, {"HOSTDISK_B", image}}),
         text::not_enough_memory},
        {"hostdisk in English",
         {test::hostdisk_bin, "a:*.TXT", "b:"},
         test::locale_console("en_US.UTF-8", {{"HOSTDISK_A", sources}, {"HOSTDISK_B", image}}),
         "Not enough memory to run the program\n"},
        {"hostdisk in EUC-JP",
         {test::hostdisk_bin, "a:*.TXT", "b:"},
         test::locale_console("ja_JP.eucJP", {{"HOSTDISK_A", sources}, {"HOSTDISK_B", image}}),
         test::iconv_convert(text::not_enough_memory, "UTF-8", "EUC-JP")},
        {"hostdisk without a locale",
         {test::hostdisk_bin, "a:*.TXT", "b:"},
         test::locale_console("<unset>", {{"HOSTDISK_A", sources}, {"HOSTDISK_B", image}}),
         "Not enough memory to run the program\n"},
    };
    constexpr std::size_t step = 128 * 1024, highest = 256u << 20;
    for (const memory_case& c : cases) {
        std::vector<std::string> argv;
        for (const std::string& a : c.argv)
            argv.push_back(a == "IMAGE"                 ? image
                           : a.rfind("SOURCES", 0) == 0 ? sources + a.substr(7)
                                                        : a);
        int stopped = 0;
        bool completed = false, loaded = false;
        for (std::size_t limit = 1u << 20; limit <= highest && !completed; limit += step) {
            test::write_file(image, clean);
            test::run_result r = test::run_program(argv, c.env, "", sources,
                                                   [limit] { test::limit_address_space(limit); });
            std::string at = std::string(c.what) + " at " + std::to_string(limit / 1024) + " KB";
            // Too small for the program to be mapped at all, then for its libraries (the
            // loader's exit code): it never started.
            if (r.exit_code == 127 || (!loaded && r.exit_code == 128 + SIGSEGV && r.err.empty())) {
                loaded = loaded || r.exit_code == 127;
                continue;
            }
            loaded = true;
            completed = r.exit_code == 0;
            if (completed) break;
            ASSERT_EQ(r.exit_code, 1) << at << ": " << r.err;
            EXPECT_TRUE(says_out_of_memory(c, r.err)) << at << ": " << r.err;
            EXPECT_EQ(test::read_file(image), clean) << at;
            ++stopped;
        }
        EXPECT_TRUE(completed) << c.what;
        EXPECT_GT(stopped, 0) << c.what << ": no limit made it run out of memory";
    }
}

}  // namespace
