// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_tool/tool_support.h"

namespace {

// Splits at each newline and drops whatever follows the last one, so a final line counts only if
// it ends in a newline. Empty lines are kept: "a\n\nb" gives "a" and "".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// One line per cylinder, a cell per sector: the label area, the data sets in label order with
// their letters, free space; the legend names each letter.
TEST(Map, CellPerSectorAndLegend) {
    const std::string image = test::hand_made_diskette(test::make_temp_dir());
    test::run_result r = test::image_tool({"map", image});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.out);
    // One heading, cylinders 0 to 74, one line not compared here, the key to the symbols and three
    // data sets: 81 lines. Cylinder n is therefore at index n + 1. The check is an ASSERT because
    // the fixed indexes below would otherwise read past the end.
    ASSERT_EQ(lines.size(), 1u + 75u + 1u + 1u + 3u);
    EXPECT_EQ(lines[0], image +
                            ": 256-byte data sectors, 0 label extension cylinders; one cell "
                            "per sector");
    const std::string free_track(26, '.');
    EXPECT_EQ(lines[1], " 0  " + std::string(26, '=') + "|" + std::string(26, '='));
    // Letters follow label order, not place on the disk: BAR has the third label, so its sectors 2
    // to 5 show C between A in sector 1 and B in sector 6. The 20 free cells make up the 26 of
    // this side.
    EXPECT_EQ(lines[2], " 1  ACCCCB" + std::string(20, '.') + "|" + free_track);
    EXPECT_EQ(lines[3], " 2  " + free_track + "|" + free_track);
    EXPECT_EQ(lines[75], "74  " + free_track + "|" + free_track);
    EXPECT_EQ(lines[77], "= label area   . free   ! two data sets");
    EXPECT_EQ(lines[78], "A  FOO               01001 to 01001  1 sector");
    EXPECT_EQ(lines[79], "B  ODD               01006 to 01006  1 sector");
    EXPECT_EQ(lines[80], "C  BAR               01002 to 01005  4 sectors");
    EXPECT_EQ(r.out.find('\033'), std::string::npos);  // not a terminal: no colours
}

TEST(Map, ColoursOverlapsAndOtherGeometries) {
    const std::string dir = test::make_temp_dir();
    const std::string image =
        test::formatted_diskette({.extension_cylinders = 2, .path = dir + "/disk.imd"}).path;
    test::label_spec a = test::figures("03001", "03011", "00256", "0256", ' ', "     ");
    a.name = "A";
    a.eoe = "03010";
    // Copied only after a is complete, so that b differs just in its name and extent. The extents
    // 03001 to 03010 and 03010 to 03012 share sector 10 alone.
    test::label_spec b = a;
    b.name = "B";
    b.boe = "03010";
    b.eoe = "03012";
    b.eod = "03013";
    test::put_data_set(image, 256, 8, 0, a);
    test::put_data_set(image, 256, 10, 0, b);
    test::run_result r = test::image_tool({"map", image, "--color", "never"});
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GT(lines.size(), 5u);
    // With two extension cylinders the label area reaches past cylinder 0, so cylinder 2 is drawn
    // as label area on both sides.
    EXPECT_EQ(lines[3], " 2  " + std::string(26, '=') + "|" + std::string(26, '='));
    // Nine cells of A, the shared sector 10 as '!', two of B and 14 free: 26.
    EXPECT_EQ(lines[4], " 3  AAAAAAAAA!BB" + std::string(14, '.') + "|" + std::string(26, '.'));
    r = test::image_tool({"map", image, "--color", "always"});
    // A run of equal cells shares one colour sequence and one reset, so the nine A cells stay
    // together in the text.
    EXPECT_NE(r.out.find("\033[1;31mAAAAAAAAA\033[0m\033[1;41m!\033[0m\033[1;32mBB\033[0m"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(test::image_tool({"map", image, "--color", "sometimes"}).exit_code, 2);

    const std::string large =
        test::formatted_diskette({.sector_size = 1024, .path = dir + "/large.d88"}).path;
    lines = lines_of(test::image_tool({"map", large}).out);
    ASSERT_GT(lines.size(), 3u);
    // At 1024 bytes a sector, a side has 8 cells instead of 26.
    EXPECT_EQ(lines[2], " 1  ........|........");
}

}  // namespace

namespace {

// Every command says how it is used, on standard output, with exit code 0; the program's own
// help names it.
TEST(ImageToolCommands, HelpForEachCommand) {
    const std::string overview = test::image_tool({"--help"}).out;
    for (const char* command : {"list", "extract", "check", "map"}) {
        test::run_result r = test::image_tool({command, "--help"});
        EXPECT_EQ(r.exit_code, 0) << command;
        // Searching backwards from position 0 can match only at the start, so the usage line must
        // come first.
        EXPECT_EQ(r.out.rfind(std::string("Usage: hostdisk-image ") + command + " IMAGE", 0), 0u)
            << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(overview.find(std::string("  ") + command + " "), std::string::npos) << command;
        EXPECT_EQ(test::image_tool({command}).exit_code, 2) << command;  // no IMAGE
    }
}

}  // namespace
