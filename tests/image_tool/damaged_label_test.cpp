// SPDX-License-Identifier: MIT
// A damaged active label on a diskette that hostdisk wrote: no program places a data set behind
// it, on the data of the damaged data set, and list and check name it with the same words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/diskette_fixture.h"
#include "image_tool/tool_support.h"

namespace {

using namespace fixture;

struct damage_row {
    const char* what;
    std::string end_of_extent;  // written over STOCK's (01007 to 01010, end of data 01011)
    const char* reason;         // after "label 00011/0 (STOCK) is damaged: "
};

const std::vector<damage_row> damage_rows = {
    {"a sector 0", "01000", "its end of extent 01000 lies before its beginning 01007"},
    {"blanks", "     ", "its end of extent is blank"},
    {"a byte that is no digit", "A178/", "its end of extent 'A178/' is not a number"},
    {"a sector before the beginning", "01003",
     "its end of extent 01003 lies before its beginning 01007"},
    {"sector 30 of a 26-sector track", "01030",
     "its end of extent 01030 is no sector of this diskette"},
};

struct DamagedLabel : diskette_run {
    std::string others = directory + "/others";

    // HELLO, KANA, MEMO and STOCK (00008/0 to 00011/0) of one, two, three and four sectors
    // from 01001, as hostdisk writes them; NEW.TXT waits in another folder.
    void SetUp() override {
        diskette_run::SetUp();
        source_file("HELLO.TXT", numbered_lines(3, 80));
        source_file("KANA.TXT", numbered_lines(6, 80));
        source_file("MEMO.TXT", numbered_lines(9, 80));
        source_file("STOCK.TXT", numbered_lines(12, 80));
        ASSERT_EQ(mkdir(others.c_str(), 0755), 0);
        test::write_file(others + "/NEW.TXT", numbered_lines(2, 80));
        fresh_diskette();
    }
    void fresh_diskette() {
        create_image();
        ASSERT_EQ(hostdisk({"a:*.TXT", "b:"}).exit_code, 0);
        label_text stock = reader().label(11, 0);
        ASSERT_EQ(stock.name(), "STOCK   ");
        ASSERT_EQ(stock.field(beginning_of_extent_field), "01007");
        ASSERT_EQ(stock.field(end_of_extent_field), "01010");
    }
    void damage_stock(const std::string& end_of_extent) {
        std::string stock = reader().label(11, 0).bytes;
        stock.replace(end_of_extent_field.offset, end_of_extent_field.width, end_of_extent);
        reader().put_label(11, 0, stock);
    }
    test::run_result hostdisk_new(const test::environment& console) {
        test::environment env = {{"HOSTDISK_A", others},
                                 {"HOSTDISK_B", image},
                                 {"HOSTDISK_TRACE", "<unset>"},
                                 {"KC", "<unset>"}};
        env.insert(env.end(), console.begin(), console.end());
        return test::run_program({test::hostdisk_bin, "a:*.TXT", "b:"}, env);
    }
};

TEST_F(DamagedLabel, NoProgramWritesBehindIt) {
    for (const damage_row& row : damage_rows) {
        SCOPED_TRACE(row.what);
        fresh_diskette();
        damage_stock(row.end_of_extent);
        const std::string before = test::read_file(image);
        const std::string damaged = std::string("label 00011/0 (STOCK) is damaged: ") + row.reason;

        // hostdisk: the disk-full stop of the original console, with nothing written.
        test::run_result r = hostdisk_new({{"HOSTDISK_CONSOLE", "sjis"}});
        EXPECT_EQ(r.exit_code, 1);
        std::string line = file_line("NEW.TXT", "NEW     ", 0);
        std::string expected =
            banner() + line.substr(0, line.rfind("\033[13D")) + test::sjis_of(text::disk_full);
        EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
        EXPECT_TRUE(test::read_file(image) == before) << "hostdisk changed the image";
        // On a console of the locale the file's line stays, one line more names the label and
        // one counts the file left unconverted.
        r = hostdisk_new(
            {{"HOSTDISK_CONSOLE", "<unset>"}, {"LANGUAGE", "<unset>"}, {"LC_ALL", "en_US.UTF-8"}});
        EXPECT_EQ(r.exit_code, 1);
        const std::string named =
            "     NEW.TXT --> NEW       saving       \nThe diskette is full.\nLabel 00011/0 STOCK "
            "is damaged, so nothing is written (see hostdisk-image check)\n1 file was not "
            "converted.\n";
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), named.size())), named)
            << r.err;
        EXPECT_TRUE(test::read_file(image) == before) << "hostdisk changed the image";

        // hostdisk-image put.
        r = test::image_tool({"put", image, others + "/NEW.TXT"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "hostdisk-image put: " + image + ": writing " + others +
                             "/NEW.TXT failed: " + damaged + "; run check\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(test::read_file(image) == before) << "put changed the image";

        // check and list name it alike.
        r = test::image_tool({"check", image});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, image + ": " + damaged + "\n");
        r = test::image_tool({"list", image});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find("Free data:   none: " + damaged +
                             "; hostdisk writes no data set to this diskette (see check)\n"),
                  std::string::npos)
            << r.out;
        r = test::image_tool({"list", image, "--json"});
        EXPECT_NE(r.out.find("\"damaged_label\": \"" + damaged + "\""), std::string::npos) << r.out;
    }
}

// A label that another system wrote with its end of extent on a sector the tracks do not have
// made every later file "disk full", and list said that the data area was full.
TEST_F(DamagedLabel, AForeignEndOfExtentIsNoFullDataArea) {
    damage_stock("01030");
    test::run_result r = test::image_tool({"list", image});
    EXPECT_EQ(r.out.find("the data area is full"), std::string::npos) << r.out;
    // Repaired, the diskette takes the new data set behind STOCK again.
    damage_stock("01010");
    r = test::image_tool({"put", image, others + "/NEW.TXT"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(reader().label(12, 0).field(beginning_of_extent_field), "01011");
    EXPECT_EQ(test::image_tool({"check", image}).exit_code, 0);
}

}  // namespace
