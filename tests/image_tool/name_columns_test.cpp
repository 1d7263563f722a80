// SPDX-License-Identifier: MIT
// Names of half-width katakana and kanji in list and map: columns counted in display columns,
// the names in UTF-8 unless Shift-JIS is asked for, in list --json as their characters, and
// extract finding a name typed in UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/diskette_fixture.h"
#include "support/test_support.h"
#include "text/sjis.h"

namespace {

// Display columns of UTF-8 text: half-width katakana one, other characters past U+1100 two.
std::size_t utf8_columns(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::optional<std::uint32_t> cp = next_utf8_code_point(text, at);
        if (!cp) ++at;
        columns += cp && *cp >= 0x1100 && !(*cp >= 0xFF61 && *cp <= 0xFF9F) ? 2 : 1;
    }
    return columns;
}

std::vector<std::string> lines_with(const std::string& out, const std::string& marker) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < out.size();) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (line.find(marker) != std::string::npos && line.rfind("Free", 0) != 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

using NameColumns = fixture::diskette_run;

TEST_F(NameColumns, ListAndMapCountDisplayColumns) {
    create_image();
    for (const char* name : {"A.TXT", "ｳﾘｱｹﾞ.txt", "会議.txt"}) source_file(name, "X\r\n");
    ASSERT_EQ(hostdisk({"a:*.*", "b:"}).exit_code, 0);
    struct view {
        std::vector<std::string> arguments;
        std::string marker;  // the text that every row holds at the same column
        std::vector<std::string> names;
        bool utf8;
    };
    const std::vector<view> views = {
        {{"list", image}, " 010", {"A", "会議", "ｳﾘｱｹﾞ"}, true},
        {{"list", image, "--encoding", "UTF-8"}, " 010", {"A", "会議", "ｳﾘｱｹﾞ"}, true},
        {{"list", image, "--encoding", "sjis"},
         " 010",
         {"A", fixture::sjis("会議"), fixture::sjis("ｳﾘｱｹﾞ")},
         false},
        {{"map", image}, " to ", {"A", "会議", "ｳﾘｱｹﾞ"}, true},
        {{"map", image, "--encoding", "sjis"},
         " to ",
         {"A", fixture::sjis("会議"), fixture::sjis("ｳﾘｱｹﾞ")},
         false},
    };
    for (const view& v : views) {
        SCOPED_TRACE(v.arguments[0] + " " + v.arguments.back());
        std::vector<std::string> argv = {test::hostdisk_image_bin};
        argv.insert(argv.end(), v.arguments.begin(), v.arguments.end());
        test::run_result r = test::run_program(argv);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> rows = lines_with(r.out, v.marker);
        ASSERT_EQ(rows.size(), 3u) << r.out;
        std::vector<std::size_t> columns;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_NE(rows[k].find(v.names[k] + " "), std::string::npos) << rows[k];
            std::string before = rows[k].substr(0, rows[k].find(v.marker));
            columns.push_back(v.utf8 ? utf8_columns(before) : before.size());
        }
        EXPECT_EQ(columns[0], columns[1]) << r.out;
        EXPECT_EQ(columns[0], columns[2]) << r.out;
        EXPECT_EQ(v.utf8, is_utf8(r.out));
    }
    test::run_result bad =
        test::run_program({test::hostdisk_image_bin, "list", image, "--encoding", "latin1"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.out, "");
    test::run_result json = test::run_program({test::hostdisk_image_bin, "list", image, "--json"});
    EXPECT_NE(json.out.find("\"name\": \"ｳﾘｱｹﾞ\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"name\": \"会議\""), std::string::npos) << json.out;
    // extract finds a data set by its name typed in UTF-8.
    test::run_result extracted = test::run_program(
        {test::hostdisk_image_bin, "extract", image, "ｳﾘｱｹﾞ", "--encoding", "utf-8"});
    EXPECT_EQ(extracted.exit_code, 0) << extracted.err;
    EXPECT_EQ(extracted.out, "X\n");
}

}  // namespace
