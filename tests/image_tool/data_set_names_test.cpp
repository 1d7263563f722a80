// SPDX-License-Identifier: MIT
// Data set names as put --name and rename write them: the whole 17-character data set
// identifier, kana and kanji (byte by byte, as hostdisk writes a kanji file name), found by the
// whole identifier; and delete, undelete and rename in the labels' code page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "image_tool/tool_support.h"
#include "support/image_support.h"

namespace {

// Positions 6-22 of the label at 00008 + n (one label a sector on cylinder 0 head 0), as the
// diskette holds them (EBCDIC).
std::string identifier_on_diskette(const std::string& image, int n = 0) {
    test::diskette_drive drive(image, 256);
    return drive.sectors(8 + n, 1).substr(5, 17);
}

std::string source_file(const std::string& dir, const std::string& name, const std::string& text) {
    test::write_file(dir + "/" + name, text);
    return dir + "/" + name;
}

void expect_consistent(const std::string& image, int data_sets) {
    test::run_result r = test::image_tool({"check", image});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("consistent: " + std::to_string(data_sets) + " data sets"),
              std::string::npos)
        << r.out;
}

TEST(DataSetNames, SeventeenCharactersArePutListedExtractedAndRenamed) {
    std::string dir = test::make_temp_dir();
    std::string image = test::formatted_diskette({.path = dir + "/d.d88"}).path;
    std::string june = source_file(dir, "june.txt", "june\n");
    std::string july = source_file(dir, "july.txt", "july\n");

    test::run_result r = test::image_tool({"put", image, june, "--name", "payroll-2024-june"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(identifier_on_diskette(image), test::ebcdic("PAYROLL-2024-JUNE"));
    // The same first eight characters: another data set, since the whole identifier differs.
    r = test::image_tool({"put", image, july, "--name", "PAYROLL-2024-JULY"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(identifier_on_diskette(image, 1), test::ebcdic("PAYROLL-2024-JULY"));
    expect_consistent(image, 2);

    r = test::image_tool({"list", image, "--json"});
    EXPECT_NE(r.out.find("\"name\": \"PAYROLL-2024-JUNE\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\": \"PAYROLL-2024-JULY\""), std::string::npos) << r.out;
    EXPECT_EQ(test::image_tool({"extract", image, "PAYROLL-2024-JULY"}).out, "july\n");
    EXPECT_EQ(test::image_tool({"extract", image, "payroll-2024-june"}).out, "june\n");

    // Put refuses what is there: a long name by the whole identifier, a name of up to eight
    // characters by positions 6-13, as hostdisk refuses its own names.
    struct refusal {
        std::vector<std::string> arguments;
        int exit_code;
        std::string err;
    };
    const std::vector<refusal> refusals = {
        {{"put", image, july, "--name", "PAYROLL-2024-JULY"}, 1, "already on the diskette"},
        {{"put", image, july, "--name", "PAYROLL-"}, 1, "already on the diskette"},
        {{"put", image, july, "--name", "PAYROLL-2024-JULY1"}, 2, "invalid value"},
        // A name of up to eight characters names the data sets by positions 6-13, as
        // hostdisk's own names do: here two of them, which extract says and delete refuses.
        {{"extract", image, "PAYROLL-"}, 0, "'PAYROLL-' is on more than one active label"},
        {{"delete", image, "PAYROLL-"}, 1, "'PAYROLL-' is on more than one label"},
        {{"rename", image, "PAYROLL-2024-JUNE", "PAYROLL-2024-JULY"},
         1,
         "the name PAYROLL-2024-JULY is on the active label 00009/0"},
        {{"rename", image, "PAYROLL-2024-JUNE", "ARCHIVE-2024-JUNE1"}, 2, "invalid value"},
    };
    for (const refusal& c : refusals) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[c.arguments.size() - 1]);
        r = test::image_tool(c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }

    r = test::image_tool({"rename", image, "PAYROLL-2024-JUNE", "archive-2024-june"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, image + ": PAYROLL-2024-JUNE renamed ARCHIVE-2024-JUNE (label 00008/0)\n");
    EXPECT_EQ(identifier_on_diskette(image), test::ebcdic("ARCHIVE-2024-JUNE"));
    EXPECT_EQ(test::image_tool({"extract", image, "ARCHIVE-2024-JUNE"}).out, "june\n");
    // And back to a short name: the rest of the identifier blank again.
    r = test::image_tool({"rename", image, "ARCHIVE-2024-JUNE", "JUNE"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(identifier_on_diskette(image), test::ebcdic("JUNE             "));
    expect_consistent(image, 2);
}

// A kanji name goes into the label as its Shift-JIS bytes, each through the single-byte table,
// as hostdisk writes a kanji file name; kana are single-byte characters of the page.
TEST(DataSetNames, KanjiAndKanaAreWrittenByteByByteWithAWarning) {
    std::string dir = test::make_temp_dir();
    std::string source = dir + "/src";
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    source_file(source, "漢字.txt", "kanji\n");
    // What hostdisk writes for the file 漢字.TXT, and what put --name 漢字 writes.
    std::string by_hostdisk = test::formatted_diskette({.path = dir + "/h.d88"}).path;
    test::run_result r =
        test::run_program({test::hostdisk_bin, "a:*.*", "b:"},
                          {{"KC", "<unset>"}, {"HOSTDISK_A", source}, {"HOSTDISK_B", by_hostdisk}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string kanji_sjis = "\x8A\xBF\x8E\x9A";  // 漢字
    ASSERT_EQ(identifier_on_diskette(by_hostdisk), test::ebcdic(kanji_sjis + std::string(13, ' ')));

    std::string image = test::formatted_diskette({.path = dir + "/p.d88"}).path;
    r = test::image_tool({"put", image, source + "/漢字.txt", "--name", "漢字"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err,
              "hostdisk-image put: warning: data set name '漢字' holds kanji: the label holds its "
              "Shift-JIS bytes one by one, each through the code page's single-byte table as "
              "hostdisk writes a kanji file name, so other systems read other characters there\n");
    EXPECT_EQ(identifier_on_diskette(image), identifier_on_diskette(by_hostdisk));

    // Longer than eight bytes, with kana, and a kanji whose second byte is a lower-case letter
    // (ッ is 83 62, "b"), which stays as it is: 漢字ッｶﾅ1 is nine bytes.
    r = test::image_tool({"put", image, source + "/漢字.txt", "--name", "漢字ッｶﾅ1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(identifier_on_diskette(image, 1), test::ebcdic(kanji_sjis +
                                                             "\x83\x62\xB6\xC5"
                                                             "1" +
                                                             std::string(8, ' ')));
    r = test::image_tool({"list", image, "--json"});
    EXPECT_NE(r.out.find("\"name\": \"漢字ッｶﾅ1\""), std::string::npos) << r.out;
    EXPECT_EQ(test::image_tool({"extract", image, "漢字ッｶﾅ1"}).out, "kanji\n");
    // Kana alone warn of nothing.
    r = test::image_tool({"rename", image, "漢字ッｶﾅ1", "ｶﾅ"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(identifier_on_diskette(image, 1), test::ebcdic("\xB6\xC5" + std::string(15, ' ')));
    expect_consistent(image, 2);

    // Nine kanji are eighteen bytes; code page 037 has no kana.
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"put", image, source + "/漢字.txt", "--name",
                                   "漢字漢字漢字漢字漢"},
          std::vector<std::string>{"put", image, source + "/漢字.txt", "--name", "ｶﾅ2",
                                   "--code-page", "037"},
          std::vector<std::string>{"rename", image, "ｶﾅ", "ｶﾅ3", "--code-page", "037"}}) {
        r = test::image_tool(refused);
        EXPECT_EQ(r.exit_code, 2) << refused[4];
        EXPECT_NE(r.err.find("invalid value"), std::string::npos) << r.err;
    }
}

// delete, undelete and rename find a name, and rename writes one, in the labels' code page:
// "A#B@C$D" of a diskette in 037 reads "A#B@C\D" in EBCDIK.
TEST(DataSetNames, DeleteUndeleteAndRenameInTheLabelsCodePage) {
    std::string dir = test::make_temp_dir();
    std::string image = dir + "/d.d88";
    ASSERT_EQ(test::image_tool({"create", image, "--code-page", "037"}).exit_code, 0);
    std::string file = source_file(dir, "t.txt", "text\n");
    test::run_result r =
        test::image_tool({"put", image, file, "--code-page", "037", "--name", "A#B@C$D"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // In 037 (as Python's cp037 has them): A C1, # 7B, B C2, @ 7C, C C3, $ 5B, D C4.
    EXPECT_EQ(identifier_on_diskette(image),
              std::string("\xC1\x7B\xC2\x7C\xC3\x5B\xC4") + std::string(10, '\x40'));

    r = test::image_tool({"delete", image, "A#B@C$D"});
    EXPECT_EQ(r.exit_code, 1) << "not that name in EBCDIK";
    struct step {
        std::vector<std::string> arguments;
        std::string out_begins;
    };
    const std::vector<step> steps = {
        {{"delete", image, "A#B@C$D", "--code-page", "037"}, image + ": A#B@C$D deleted"},
        {{"undelete", image, "a#b@c$d", "--code-page=037"}, image + ": A#B@C$D is active again"},
        {{"rename", image, "A#B@C$D", "x$y", "--code-page", "037"},
         image + ": A#B@C$D renamed X$Y (label 00008/0)\n"},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.arguments[0]);
        r = test::image_tool(s.arguments);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, s.out_begins.size()), s.out_begins) << r.out;
    }
    // X E7, $ 5B, Y E8.
    EXPECT_EQ(identifier_on_diskette(image), std::string("\xE7\x5B\xE8") + std::string(14, '\x40'));
    EXPECT_EQ(test::image_tool({"extract", image, "X$Y", "--code-page", "037"}).out, "text\n");
    r = test::image_tool({"check", image, "--code-page", "037"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    r = test::image_tool({"delete", image, "X$Y", "--code-page", "850"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("invalid value '850' for --code-page"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// A label that an earlier program reused for a name of eight characters or fewer keeps what
// stood behind them in positions 14-22: the data set is still found by its name.
TEST(DataSetNames, AShortNameIsFoundWhateverFollowsItsEightPositions) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::formatted_diskette({.path = dir + "/d.d88"}).path;
    test::run_result r = test::image_tool(
        {"put", image, source_file(dir, "stock.txt", "stock\n"), "--name", "STOCK"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    {
        test::diskette_drive drive(image, 256);
        std::string label = drive.label_sector(8);
        label.replace(13, 9, "OLD DATA ");  // positions 14-22, in the PC code
        drive.write_label_sector(8, label);
        flush_sectors(test::drives(), drive.number);
    }
    EXPECT_EQ(identifier_on_diskette(image), test::ebcdic("STOCK   OLD DATA "));
    EXPECT_EQ(test::image_tool({"extract", image, "stock"}).out, "stock\n");
    r = test::image_tool({"rename", image, "STOCK", "GOODS"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(identifier_on_diskette(image), test::ebcdic("GOODS            "));
}

}  // namespace
