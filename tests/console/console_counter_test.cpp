// SPDX-License-Identifier: MIT
// The record counter made by stepping digits gives the bytes that formatting it gives, on
// every kind of console: the capture, the forced byte stream, and the lines of a log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "console/console.h"
#include "console/messages.h"
#include "support/test_support.h"

namespace {

// Counts that step (through a carry into a new digit and into a sixth digit), restart, jump,
// go negative and come back, between texts of the file lines; each of them seven columns back
// (the wider steps past 100,000 are record_counter_test's).
void counts(const std::function<void(int)>& counter) {
    console_text("FOO     --> \033[1mDATA08\033[0m :       ");
    for (int i = 1; i <= 100'000; ++i) counter(i);
    console_text("\n");
    console_text("\x82\xa0");  // a character of two bytes, in Shift-JIS or not
    for (int i : {1, 2, 3, 7, 8, 10, -32'768, -32'767, -1, 0, 1, 2, 99'998, 99'999, 100'000})
        counter(i);
    console_text("\033[13D : done\n");
    for (int i = 1; i <= 70; ++i) counter(i);  // the last line without its end
}

// What standard error receives from counts, as a file, with HOSTDISK_CONSOLE set to console
// (nullptr: unset, so the lines of a log).
std::string through_a_file(const char* console, const std::function<void(int)>& counter) {
    std::string path = test::make_temp_dir() + "/err";
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    if (console != nullptr) setenv("HOSTDISK_CONSOLE", console, 1);
    console_reset_encoding();
    counts(counter);
    console_flush();
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    unsetenv("HOSTDISK_CONSOLE");
    console_reset_encoding();
    return test::read_file(path);
}

void formatted(int count) {
    console_format(text::record_counter, count);
}

TEST(ConsoleCounter, StepsToTheBytesThatFormattingGives) {
    for (const char* console : {"sjis", "utf-8", static_cast<const char*>(nullptr)}) {
        std::string expected = through_a_file(console, formatted);
        std::string stepped = through_a_file(console, console_record_counter);
        EXPECT_EQ(expected.size(), stepped.size()) << (console ? console : "lines");
        EXPECT_TRUE(expected == stepped)
            << (console ? console : "lines") << ": " << test::first_difference(expected, stepped);
    }
    std::string expected, stepped;
    console_capture(&expected);
    counts(formatted);
    console_capture(&stepped);
    counts(console_record_counter);
    console_capture(nullptr);
    EXPECT_TRUE(expected == stepped) << test::first_difference(expected, stepped);
    EXPECT_NE(expected.find("\033[7D(    9)\033[7D(   10)"), std::string::npos);
    EXPECT_NE(expected.find("\033[7D(99999)\033[7D(100000)"), std::string::npos);
}

}  // namespace
