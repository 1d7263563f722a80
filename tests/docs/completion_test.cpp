// SPDX-License-Identifier: MIT
// The bash completions as a person pressing TAB meets them (tests/support/complete.bash
// sources a script and runs its function on a command line), without the bash-completion
// package: hostdisk's drive letters and the files behind them, from the environment and from
// the drive configuration file; the data set names of an image after extract IMAGE. The zsh
// completions parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/image_support.h"
#include "support/test_support.h"

namespace {

const std::string bash_hostdisk = test::source_dir + "/completion/hostdisk";
const std::string bash_image = test::source_dir + "/completion/hostdisk-image";

std::vector<std::string> offers(const std::string& script, const std::string& line,
                                const test::environment& env = {}, const std::string& cwd = "") {
    test::run_result r = test::run_program(
        {"/bin/bash", test::source_dir + "/tests/support/complete.bash", script, line}, env, "",
        cwd);
    EXPECT_EQ(r.exit_code, 0) << line << "\n" << r.err;
    EXPECT_EQ(r.err, "") << line;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(r.out.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

using offered = std::vector<std::string>;

// A folder with a file, a file whose name needs quoting, a hidden file and a subfolder.
std::string texts_folder(const std::string& parent) {
    std::string texts = parent + "/texts";
    std::filesystem::create_directories(texts + "/sub");
    for (const char* name : {"MEMO.TXT", "my file.txt", ".hidden", "sub/X.TXT"})
        test::write_file(texts + "/" + name, "x\n");
    return texts;
}

TEST(Completion, DriveLettersAndTheFilesOfTheFolderTheyAreBoundTo) {
    std::string dir = test::make_temp_dir();
    std::string texts = texts_folder(dir);
    test::environment env = {
        {"HOSTDISK_A", texts}, {"HOSTDISK_CONFIG", dir + "/none"}, {"HOME", dir}};
    offered letters;
    for (char c = 'a'; c <= 'p'; ++c) letters.push_back(std::string(1, c) + ":");
    struct {
        const char* line;
        offered expected;
    } cases[] = {
        {"hostdisk x.txt ", letters},
        {"hostdisk x.txt B", {"B:"}},
        {"hostdisk a:", {"a:MEMO.TXT", "a:my\\ file.txt", "a:sub/"}},
        {"hostdisk a:M", {"a:MEMO.TXT"}},
        {"hostdisk A:M", {"A:MEMO.TXT"}},
        {"hostdisk a:s", {"a:sub/"}},
        {"hostdisk a:sub/", {"a:sub/X.TXT"}},
        {"hostdisk 'a:my", {"'a:my file.txt"}},
        {"hostdisk b:", {}},  // unbound
        {"hostdisk a:*.TXT b: /KC=E", {"/KC=EJSE"}},
        {"hostdisk a:*.TXT b: /k",
         {"/K0", "/K1", "/K2", "/KC=BINARY", "/KC=EJSE", "/KC=INTERNAL", "/KC=JEF", "/KC=KEIS"}},
        {"hostdisk a:*.TXT b: /F", {"/F", "/F0", "/F1", "/F2", "/F3"}},
        {"hostdisk --", {"--help", "--version"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offers(bash_hostdisk, c.line, env, dir), c.expected) << c.line;
}

// The first of $HOSTDISK_CONFIG and ~/.config/hostdisk/drives that exists binds the letters
// that no HOSTDISK_ variable binds; ~, $HOME and a path relative to the file are the folders.
TEST(Completion, DriveLettersFromTheConfigurationFile) {
    std::string dir = test::make_temp_dir();
    std::string texts = texts_folder(dir);
    std::filesystem::create_directories(dir + "/other");
    test::write_file(dir + "/other/OTHER.TXT", "x\n");
    std::filesystem::create_directories(dir + "/etc");
    test::write_file(dir + "/etc/drives",
                     "# drives of the tests\n"
                     "a: ../texts\n"
                     "  c: ~/other\n"
                     "D: $HOME/texts/sub\n");
    std::filesystem::create_directories(dir + "/.config/hostdisk");
    test::write_file(dir + "/.config/hostdisk/drives", "a: ~/other\n");

    test::environment config = {{"HOSTDISK_CONFIG", dir + "/etc/drives"},
                                {"HOME", dir},
                                {"HOSTDISK_A", "<unset>"},
                                {"HOSTDISK_C", "<unset>"}};
    EXPECT_EQ(offers(bash_hostdisk, "hostdisk a:M", config), (offered{"a:MEMO.TXT"}));
    EXPECT_EQ(offers(bash_hostdisk, "hostdisk c:", config), (offered{"c:OTHER.TXT"}));
    EXPECT_EQ(offers(bash_hostdisk, "hostdisk d:", config), (offered{"d:X.TXT"}));

    test::environment overridden = config;
    overridden.push_back({"HOSTDISK_C", texts + "/sub"});
    EXPECT_EQ(offers(bash_hostdisk, "hostdisk c:", overridden), (offered{"c:X.TXT"}));

    // Without HOSTDISK_CONFIG (or with one that names no file): ~/.config/hostdisk/drives.
    for (const std::string& named : {std::string("<unset>"), dir + "/missing"}) {
        test::environment home = {
            {"HOSTDISK_CONFIG", named}, {"HOME", dir}, {"HOSTDISK_A", "<unset>"}};
        EXPECT_EQ(offers(bash_hostdisk, "hostdisk a:", home), (offered{"a:OTHER.TXT"})) << named;
    }
}

TEST(Completion, DataSetNamesAfterExtractImage) {
    std::string dir = test::make_temp_dir();
    std::string image = dir + "/disk.d88";
    ASSERT_EQ(test::run_program({test::hostdisk_image_bin, "create", image}).exit_code, 0);
    test::write_file(dir + "/memo.txt", "x\n");
    test::write_file(dir + "/my report.txt", "x\n");
    ASSERT_EQ(test::run_program({test::hostdisk_image_bin, "put", image, dir + "/memo.txt",
                                 dir + "/my report.txt"})
                  .exit_code,
              0);
    ASSERT_EQ(test::run_program({test::hostdisk_image_bin, "put", image, "-", "--name", "-DASH"},
                                {}, "x\n")
                  .exit_code,
              0);
    // The program as typed: a path, as a person runs a build.
    std::string program = test::hostdisk_image_bin;
    struct {
        std::string line;
        offered expected;
    } cases[] = {
        {program + " extract disk.d88 ", {"MEMO", "MYR~DPPH"}},
        {program + " extract disk.d88 MY", {"MYR~DPPH"}},
        {program + " extract --kanji-code KEIS disk.d88 ", {"MEMO", "MYR~DPPH"}},
        {program + " extract disk.d88 --encoding=utf-8 M", {"MEMO", "MYR~DPPH"}},
        {program + " extract disk.d88 -- ", {"-DASH", "MEMO", "MYR~DPPH"}},
        {program + " extract disk.d88 -- -", {"-DASH"}},
        {program + " extract disk.d88 MEMO ", {}},
        {program + " extract missing.d88 ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(offers(bash_image, c.line, {}, dir), c.expected) << c.line;
    // undelete offers the deleted data sets alone, the others the active ones alone.
    ASSERT_EQ(test::run_program({test::hostdisk_image_bin, "delete", image, "MEMO"}).exit_code, 0);
    struct {
        std::string line;
        offered expected;
    } after_delete[] = {
        {program + " undelete disk.d88 ", {"MEMO"}},
        {program + " delete disk.d88 ", {"MYR~DPPH"}},
        {program + " rename disk.d88 M", {"MYR~DPPH"}},
        {program + " extract disk.d88 ", {"MYR~DPPH"}},
        {program + " rename disk.d88 MYR~DPPH ", {}},
    };
    for (const auto& c : after_delete)
        EXPECT_EQ(offers(bash_image, c.line, {}, dir), c.expected) << c.line;
}

// The two scripts are loaded one without the other; the helpers they share are the same.
TEST(Completion, BothScriptsHaveTheSameWordHelpers) {
    auto helpers = [](const std::string& script) {
        return test::run_program({"/bin/bash", "-c",
                                  "source \"$0\"; declare -f _hostdisk_words _hostdisk_quoted "
                                  "_hostdisk_unquoted",
                                  script})
            .out;
    };
    std::string of_hostdisk = helpers(bash_hostdisk);
    EXPECT_NE(of_hostdisk.find("_hostdisk_unquoted"), std::string::npos);
    EXPECT_EQ(test::first_difference(of_hostdisk, helpers(bash_image)), "");
}

TEST(Completion, ZshScriptsParse) {
    std::string zsh = test::find_program("zsh");
    if (zsh.empty()) GTEST_SKIP() << "zsh is not installed: skipped";
    for (const char* script : {"_hostdisk", "_hostdisk-image"}) {
        test::run_result r =
            test::run_program({zsh, "-n", test::source_dir + "/completion/" + script});
        EXPECT_EQ(r.exit_code, 0) << script << ": " << r.err;
        EXPECT_EQ(r.err, "") << script;
    }
}

}  // namespace
