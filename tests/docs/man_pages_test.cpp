// SPDX-License-Identifier: MIT
// The man pages render without a warning and name every environment variable the sources
// read (documentation_test.cpp holds them to the programs' options).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/image_support.h"
#include "support/test_support.h"

namespace {

const std::string hostdisk_page = test::source_dir + "/man/hostdisk.1";
const std::string image_page = test::source_dir + "/man/hostdisk-image.1";

// How roff writes a name with hyphens: \- for each.
std::string in_roff(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '-' ? "\\-" : std::string(1, c);
    return out;
}

// Collects each distinct text once: group 0 is the whole match, while group 1 of getenv("KC") is
// KC.
std::set<std::string> matches(const std::string& text, const std::regex& pattern, int group = 0) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert((*it)[group]);
    return found;
}

TEST(ManPages, RenderWithoutWarnings) {
    std::string groff = test::find_program("groff");
    if (groff.empty()) GTEST_SKIP() << "groff is not installed (groff-base): skipped";
    for (const std::string& page : {hostdisk_page, image_page}) {
        // -z drops the formatted output and -ww turns on all warnings. A warning goes to standard
        // error and need not change the exit code, so both are checked.
        test::run_result r = test::run_program({groff, "-k", "-man", "-ww", "-z", "-Tutf8", page});
        EXPECT_EQ(r.exit_code, 0) << page;
        EXPECT_EQ(r.err, "") << page;
    }
}

TEST(ManPages, EveryEnvironmentVariableIsInAManPage) {
    std::string pages = test::read_file(hostdisk_page) + test::read_file(image_page);
    std::string sources;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(test::source_dir + "/src"))
        if (entry.path().extension() == ".cpp") sources += test::read_file(entry.path());
    std::set<std::string> names = matches(sources, std::regex("getenv\\(\"([A-Z_]+)\"\\)"), 1);
    names.insert({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "HOSTDISK_A", "HOSTDISK_P"});
    // Six names were added by hand, so at least four others must come from the scan; a pattern
    // that matches nothing fails here.
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names)
        EXPECT_NE(pages.find(in_roff(name)), std::string::npos) << name;
}

}  // namespace
