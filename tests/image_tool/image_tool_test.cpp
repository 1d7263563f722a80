// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Runs the hostdisk-image program with given arguments and checks what a caller sees of it: the
// exit code, standard output and standard error. The helper puts the program's path in front, so
// each test lists only what follows the program name. One test covers the calls that must succeed
// and print to standard output, the other a table of wrong command lines that must be refused.
test::run_result image_tool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{test::hostdisk_image_bin};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::run_program(argv);
}

TEST(ImageTool, HelpAndVersionGoToStandardOutput) {
    // The first list spells out its type because the loop deduces the element type from it; the
    // bare braces after it give nothing to deduce from.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"create", "--help"}, {"--version"}}) {
        test::run_result r = image_tool(args);
        EXPECT_EQ(r.exit_code, 0) << args[0];
        EXPECT_EQ(r.err, "") << args[0];
        EXPECT_FALSE(r.out.empty()) << args[0];
    }
    EXPECT_NE(image_tool({"--help"}).out.find("create"), std::string::npos);
    EXPECT_NE(image_tool({"create", "--help"}).out.find("--extension-cylinders"),
              std::string::npos);
    // The whole output is compared, so a change of the version number must be made here too.
    EXPECT_EQ(image_tool({"--version"}).out, "hostdisk-image 2.0.0\n");
}

// Usage errors: exit code 2, one message and a hint on standard error, nothing created.
TEST(ImageTool, UsageErrors) {
    std::string dir = test::make_temp_dir();
    // Only a path: nothing is put there, and all rows share it, so a file left by one row also
    // fails the rows after it.
    std::string image = dir + "/new.d88";
    struct row {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message is a part of the expected text, so "for --extension" also matches
    // --extension-cylinders. Values must match in full: 0256 and 512b are refused although 256 and
    // 512 are valid sizes.
    const std::vector<row> rows = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"create"}, "no IMAGE given"},
        {{"create", image, "other"}, "unexpected argument 'other'"},
        {{"create", image, "--bogus"}, "unknown option '--bogus'"},
        {{"create", image, "--force=yes"}, "unknown option '--force=yes'"},
        {{"create", image, "--sector-size"}, "option '--sector-size' needs a value"},
        {{"create", image, "--sector-size", "64"}, "invalid value '64' for --sector-size"},
        {{"create", image, "--type", "3"}, "invalid value '3' for --type"},
        {{"create", image, "--type", "2", "--sector-size", "1024"},
         "a Diskette 2 has no 1024-byte sectors (it has 128, 256 or 512)"},
        {{"create", image, "--type", "2D", "--sector-size", "128"},
         "a Diskette 2D has no 128-byte sectors (it has 256, 512 or 1024)"},
        {{"create", image, "--type", "1", "--extension-cylinders", "1"},
         "label extension cylinders need a Diskette 2D with 256-byte sectors"},
        {{"create", image, "--sector-size=2048"}, "invalid value '2048' for --sector-size"},
        {{"create", image, "--sector-size=0256"}, "invalid value '0256' for --sector-size"},
        {{"create", image, "--sector-size=512b"}, "invalid value '512b' for --sector-size"},
        {{"create", image, "--sector-size="}, "invalid value '' for --sector-size"},
        {{"create", image, "--extension-cylinders", "4"}, "invalid value '4' for --extension"},
        {{"create", image, "--extension-cylinders", "-1"}, "invalid value '-1' for --extension"},
        {{"create", image, "--format", "td0"}, "invalid value 'td0' for --format"},
        {{"create", image, "--sector-size", "512", "--extension-cylinders", "1"},
         "label extension cylinders need a Diskette 2D with 256-byte sectors"},
        {{"create", image, "--sector-size", "1024", "--extension-cylinders=3"},
         "label extension cylinders need a Diskette 2D with 256-byte sectors"},
    };
    for (const row& r : rows) {
        test::run_result result = image_tool(r.args);
        // The first row has no arguments, and back() on an empty vector is undefined.
        std::string shown = r.args.empty() ? "(none)" : r.args.back();
        EXPECT_EQ(result.exit_code, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << shown << ": " << result.err;
        EXPECT_NE(result.err.find("--help"), std::string::npos) << shown;
        // Checked after every row, since a wrong option must be found before the image is created.
        EXPECT_FALSE(test::file_exists(image)) << shown;
    }
}

}  // namespace
