// SPDX-License-Identifier: MIT
// The split of the source path and the run from the directory search on.
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/program_end.h"
#include "base/settings.h"
#include "console/console.h"
#include "driver/console_events.h"
#include "host/drives.h"
#include "support/console_texts.h"
#include "support/test_support.h"

namespace {

// The prefix runs up to and including the last slash or backslash, whichever kind it is. With
// neither, it is the drive letter and its colon, so x:y:z gives x: and not x:y:. A name alone
// gives an empty prefix.
TEST(Driver, DirectoryPrefix) {
    // With a: in front this makes a prefix of 504 characters, so a path cut to a short fixed
    // length would fail.
    const std::string long_directory = std::string(300, 'd') + "\\" + std::string(200, 'e') + "/";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a:*.*", "a:"},
        {"\\data\\datafile", "\\data\\"},
        {"a:\\data\\*.txt", "a:\\data\\"},
        {"data/*.*", "data/"},
        {"dir\\sub/file.txt", "dir\\sub/"},
        {"b:foo", "b:"},
        {"a:", "a:"},
        {"a:\\", "a:\\"},
        {"*.*", ""},
        {"x", ""},
        {"", ""},
        {"/", "/"},
        {"\\", "\\"},
        {"x:y:z", "x:"},
        {"a:" + long_directory + "*.*", "a:" + long_directory},
    };
    for (const auto& [source, prefix] : cases)
        EXPECT_EQ(directory_prefix_of(source), prefix) << source;
}

using run_outcome = test::console_outcome;

run_outcome run_from_search(const std::string& source_path, std::int16_t kanji_code) {
    run of_run;
    of_run.settings.kanji_code = kanji_code;
    of_run.settings.drive = 1;
    // of_run keeps only a pointer to events, so events must live until the captured call is over.
    console_events events(of_run.settings);
    of_run.events = &events;
    matched_files matched;
    // Drive 1 is B. Its image path is cleared so that no binding left from elsewhere lets the
    // conversion go on.
    drives_of_run().paths[1].clear();
    return test::capture_console([&] { convert_matching_files(of_run, matched, source_path); });
}

TEST(Driver, NothingMatchesNoBanner) {
    std::string dir = test::make_temp_dir();
    test::write_file(dir + "/.hidden", "x");
    std::filesystem::create_directory(dir + "/sub");
    // A hidden file, a directory and an empty name are no matches, and the message must be the
    // whole output, with no banner before it.
    for (const std::string& source : {dir + "/*.TXT", dir + "/sub", dir + "/.hidden", dir + "/"}) {
        run_outcome outcome = run_from_search(source, kanji_jef);
        EXPECT_EQ(outcome.code, 1) << source;
        EXPECT_EQ(outcome.err, test::sjis_of(text::no_matching_file)) << source;
    }
}

TEST(Driver, BannerAndKanjiCodeLineOnceAFileMatches) {
    std::string dir = test::make_temp_dir();
    test::write_file(dir + "/foo.txt", "hello\n");
    for (int code = 0; code < 5; ++code) {
        run_outcome outcome = run_from_search(dir + "/*.TXT", static_cast<std::int16_t>(code));
        std::string expected = test::sjis_of(text::banner) +
                               test::sjis_of(text::kanji_code_line, kanji_code_name(code));
        // No diskette is bound to drive B, so the run stops after the banner.
        EXPECT_EQ(outcome.code, 1);
        // substr on a shorter text gives what there is, so missing lines fail the comparison
        // rather than throw.
        EXPECT_EQ(outcome.err.substr(0, expected.size()), expected)
            << test::first_difference(expected, outcome.err.substr(0, expected.size()));
    }
}

}  // namespace
