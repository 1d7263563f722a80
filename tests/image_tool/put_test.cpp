// SPDX-License-Identifier: MIT
// hostdisk-image put: the same diskette as a hostdisk run on the same files and options, on both
// image formats and every sector size; the exit codes of its failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "image/disk_image.h"
#include "image/image_formats.h"
#include "image_tool/tool_support.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

// Two paths of one scratch tree: source is a subdirectory of dir and holds just the input files.
// The images are made in dir itself, so that hostdisk's a:*.* over source does not pick them up as
// files to copy.
struct files_dir {
    std::string dir, source;
};

// Shift-JIS text with kanji, katakana and a long line; a name that is no 8.3 name.
files_dir make_sources() {
    // EXPECT is used in here because the function returns a value, and gtest's ASSERT macros work
    // only in functions that return void. A failed mkdir is therefore reported while the function
    // runs on.
    files_dir f;
    f.dir = test::make_temp_dir();
    f.source = f.dir + "/source";
    EXPECT_EQ(test::run_program({"/bin/mkdir", f.source}).exit_code, 0);
    // At 300 characters this line is longer than most of the record lengths used below, so it has
    // to be divided over several records. With /R120, for example, it needs three: 120, 120 and 60
    // characters.
    std::string long_line(300, 'x');
    test::write_file(
        f.source + "/ALPHA.TXT",
        test::iconv_convert("漢字とｶﾀｶﾅ mixed\nplain\n\n" + long_line + "\n", "UTF-8", "CP932"));
    std::string many;
    // Numbering the lines makes each one different, so a record that is lost, doubled or out of
    // place changes the image and shows up in a byte comparison.
    for (int i = 0; i < 200; ++i) many += "record " + std::to_string(i) + " 日本\n";
    test::write_file(f.source + "/beta.txt", test::iconv_convert(many, "UTF-8", "CP932"));
    test::write_file(f.source + "/long file name.txt", "one\ntwo\n");
    // A fixed date keeps the files' modification dates independent of the day on which the tests
    // run.
    for (const char* name : {"ALPHA.TXT", "beta.txt", "long file name.txt"})
        test::set_file_date(f.source + "/" + name, 2024, 3, 15);
    return f;
}

// One row of the comparison. The two option lists must say the same thing in each program's own
// syntax, as /B25 and --blocking-factor 25 do; if they drift apart, the images differ for a reason
// that has nothing to do with put.
struct same_case {
    const char* format;  // d88 or imd
    int sector_size;
    std::vector<std::string> hostdisk_options;
    std::vector<std::string> put_options;
};

// For each row two diskettes are formatted alike, one is filled by hostdisk and the other by put,
// and the image files are compared byte for byte. No expected bytes are kept here: hostdisk's
// result is the reference.
TEST(Put, SameDisketteAsHostdisk) {
    // A block is the record length times the blocking factor, so the rows reach different layouts:
    // 120 times 10 gives 1200 bytes, more than two sectors of 512, while 40 times 3 gives 120
    // bytes, well inside one. The last imd row also tries the --option=value spelling.
    const std::vector<same_case> cases = {
        {"d88", 256, {}, {}},
        {"imd", 256, {"/KC=KEIS", "/B25"}, {"--kanji-code", "KEIS", "--blocking-factor", "25"}},
        {"d88",
         512,
         {"/KC=EJSE", "/R120", "/B10"},
         {"--kanji-code", "EJSE", "--record-length", "120", "--blocking-factor", "10"}},
        {"imd", 1024, {"/KC=INTERNAL", "/K1"}, {"--kanji-code", "INTERNAL", "--shift-mode", "1"}},
        {"d88",
         1024,
         {"/KC=BINARY", "/R128"},
         {"--kanji-code", "BINARY", "--record-length", "128"}},
        {"imd",
         512,
         {"/K2", "/R40", "/B3"},
         {"--shift-mode", "2", "--record-length=40", "--blocking-factor=3"}},
        {"d88", 256, {"/R300"}, {"--record-length", "300"}},  // a record over two sectors
    };
    const files_dir f = make_sources();
    int n = 0;
    for (const same_case& c : cases) {
        std::string trace = std::string(c.format) + " " + std::to_string(c.sector_size);
        for (const std::string& o : c.put_options) trace += " " + o;
        SCOPED_TRACE(trace);
        // The extension is the sole way the row's format reaches formatted_diskette, which gets
        // just a sector size and a path. The number keeps the images of different rows apart.
        std::string by_hostdisk = f.dir + "/h" + std::to_string(n) + "." + c.format;
        std::string by_put = f.dir + "/p" + std::to_string(n) + "." + c.format;
        ++n;
        for (const std::string& image : {by_hostdisk, by_put})
            test::formatted_diskette({.sector_size = c.sector_size, .path = image});
        std::vector<std::string> argv = {test::hostdisk_bin, "a:*.*", "b:"};
        argv.insert(argv.end(), c.hostdisk_options.begin(), c.hostdisk_options.end());
        // KC is removed from the environment so that a value set where the tests run does not
        // reach hostdisk and change its side of the comparison.
        test::run_result h = test::run_program(
            argv, {{"KC", "<unset>"}, {"HOSTDISK_A", f.source}, {"HOSTDISK_B", by_hostdisk}});
        ASSERT_EQ(h.exit_code, 0) << h.err;
        // In the order of hostdisk's directory search: by MS-DOS name.
        std::vector<std::string> put = {"put",
                                        by_put,
                                        f.source + "/ALPHA.TXT",
                                        f.source + "/beta.txt",
                                        f.source + "/long file name.txt",
                                        "--source-encoding",
                                        "sjis"};
        put.insert(put.end(), c.put_options.begin(), c.put_options.end());
        test::run_result p = test::image_tool(put);
        ASSERT_EQ(p.exit_code, 0) << p.err;
        EXPECT_EQ(p.err, "");  // no terminal: no progress lines
        std::string expected = test::read_file(by_hostdisk);
        std::string actual = test::read_file(by_put);
        // An IMD file's comment holds the time of its creation: the tracks come after it.
        if (std::string(c.format) == "imd") {
            // The byte 0x1A ends the comment of an IMD file. Erasing up to its position, but not
            // the byte itself, leaves both strings starting at that mark, with the tracks behind
            // it.
            expected.erase(0, expected.find('\x1A'));
            actual.erase(0, actual.find('\x1A'));
        }
        // The sizes are compared on their own so that a difference in length is reported as two
        // numbers. The contents go through EXPECT_TRUE, as EXPECT_EQ would print two whole binary
        // images on a failure.
        EXPECT_EQ(expected.size(), actual.size());
        EXPECT_TRUE(expected == actual) << test::first_difference(expected, actual);
    }
}

// UTF-8 files: put's automatic choice and hostdisk's HOSTDISK_SOURCE=utf-8 make the same records.
TEST(Put, Utf8SameAsHostdisk) {
    files_dir f;
    f.dir = test::make_temp_dir();
    f.source = f.dir + "/source";
    ASSERT_EQ(test::run_program({"/bin/mkdir", f.source}).exit_code, 0);
    test::write_file(f.source + "/U.TXT", "\xEF\xBB\xBF日本語 € ｶﾅ\nplain\n");
    test::set_file_date(f.source + "/U.TXT", 2024, 3, 15);
    const std::string h_image = f.dir + "/h.d88", p_image = f.dir + "/p.d88";
    for (const std::string& image : {h_image, p_image}) test::formatted_diskette({.path = image});
    test::run_result h =
        test::run_program({test::hostdisk_bin, "a:U.TXT", "b:"}, {{"KC", "<unset>"},
                                                                  {"HOSTDISK_SOURCE", "utf-8"},
                                                                  {"HOSTDISK_A", f.source},
                                                                  {"HOSTDISK_B", h_image}});
    ASSERT_EQ(h.exit_code, 0) << h.err;
    test::run_result p = test::image_tool({"put", p_image, f.source + "/U.TXT"});
    ASSERT_EQ(p.exit_code, 0) << p.err;
    EXPECT_TRUE(test::read_file(h_image) == test::read_file(p_image));
    // The whole of standard error is compared: the count of 1 also shows that the byte order mark
    // is not reported as a lost character, and that put's own choice of UTF-8 brings no further
    // message.
    EXPECT_EQ(p.err, "hostdisk-image put: warning: " + f.source +
                         "/U.TXT: 1 character with no Shift-JIS form written as the geta mark "
                         "(line 1)\n");
    // The same file goes onto the same diskette again, so it needs another name: U is taken by the
    // first put. Naming the wrong encoding is obeyed, with a warning and exit code 0.
    test::run_result s = test::image_tool(
        {"put", p_image, f.source + "/U.TXT", "--source-encoding", "sjis", "--name", "AGAIN"});
    EXPECT_EQ(s.exit_code, 0) << s.err;
    EXPECT_NE(s.err.find("U.TXT looks like UTF-8 but was converted as Shift-JIS"),
              std::string::npos)
        << s.err;
}

TEST(Put, ExitCodes) {
    // One diskette serves all the rows, and what one row stores is there for the next.
    const files_dir f = make_sources();
    const std::string image = f.dir + "/disk.d88";
    test::formatted_diskette({.path = image});
    const std::string alpha = f.source + "/ALPHA.TXT";
    // err_part is a piece of the expected standard error. An empty one together with exit code 0
    // means that nothing at all may be printed.
    struct exit_case {
        std::vector<std::string> arguments;
        int exit_code;
        const char* err_part;
    };
    // The order matters: the first row stores ALPHA, which the second then finds in the way and
    // the next two skip. Exit code 2 stands for arguments that are wrong in themselves, 1 for a
    // request that fails on the files or the diskette. A record length of 0 is thus a 2, but 7000,
    // a valid number too long for a track, is a 1; so is 100 times 70, the same 7000 bytes as a
    // block.
    const std::vector<exit_case> cases = {
        {{"put", image, alpha}, 0, ""},
        {{"put", image, alpha},
         1,
         "ALPHA.TXT: a data set of that name is already on the diskette\n"},
        {{"put", image, alpha, "--skip-existing"}, 0, "; skipped\n"},
        {{"put", image, alpha, "--skip-existing", "--quiet"}, 0, ""},
        {{"put", image, f.source + "/none.txt"}, 1, "none.txt: no such regular file\n"},
        {{"put", image, "/dev/null"}, 1, "/dev/null: no such regular file\n"},
        {{"put", image, f.source, "--name", "ONE"}, 2, "--name is for one FILE only\n"},
        {{"put", f.dir + "/missing.d88", alpha}, 1, "cannot open"},
        {{"put", image}, 2, "no FILE given\n"},
        {{"put"}, 2, "no IMAGE given\n"},
        {{"put", image, alpha, "--kanji-code", "KIES"}, 2, "invalid value 'KIES'"},
        {{"put", image, alpha, "--shift-mode", "3"}, 2, "invalid value '3'"},
        {{"put", image, alpha, "--record-length", "0"}, 2, "invalid value '0'"},
        {{"put", image, alpha, "--record-length", "12x"}, 2, "invalid value '12x'"},
        {{"put", image, alpha, "--source-encoding", "latin1"}, 2, "invalid value 'latin1'"},
        {{"put", image, alpha, "--bogus"}, 2, "--bogus"},
        {{"put", image, alpha, "--record-length", "7000"}, 1, "does not fit a track"},
        {{"put", image, "-"}, 2, "FILE '-' (standard input) needs --name\n"},
        {{"put", image, alpha, alpha, "--name", "TWO"}, 2, "--name is for one FILE only\n"},
        {{"put", image, alpha, "--name", "EIGHTEENCHARACTERS"},
         2,
         "invalid value 'EIGHTEENCHARACTERS'"},
        {{"put", image, alpha, "--name", "A.B"}, 2, "invalid value 'A.B'"},
        {{"put", image, alpha, "--name", ""}, 2, "invalid value ''"},
        {{"put", image, alpha, "--record-length", "100", "--blocking-factor", "70"},
         1,
         "a block of 7000 bytes does not fit"},
    };
    for (const exit_case& c : cases) {
        std::string trace;
        for (const std::string& a : c.arguments) trace += a + " ";
        SCOPED_TRACE(trace);
        test::run_result r = test::image_tool(c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        // Searching for an empty string succeeds in any text, so the silent rows need an exact
        // comparison instead.
        if (*c.err_part == '\0' && c.exit_code == 0)
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    }
}

// --name names the data set; FILE - reads standard input, a pipe here.
TEST(Put, NameAndStandardInput) {
    const files_dir f = make_sources();
    const std::string image = f.dir + "/disk.d88";
    test::formatted_diskette({.path = image});
    test::run_result named =
        test::image_tool({"put", image, f.source + "/ALPHA.TXT", "--name", "first"});
    ASSERT_EQ(named.exit_code, 0) << named.err;
    // The shell takes the words after the script as $0 and $1, so the program and image paths need
    // no quoting inside it. The doubled backslashes leave \n for printf to turn into line ends.
    test::run_result piped = test::run_program(
        {"/bin/sh", "-c", "printf 'from a pipe\\nsecond\\n' | \"$0\" put \"$1\" - --name PIPE",
         test::hostdisk_image_bin, image});
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    test::run_result list = test::image_tool({"list", image});
    // The name given as "first" is stored in capitals, and the two data sets take successive
    // labels, 00008 and 00009.
    EXPECT_NE(list.out.find("00008/0  FIRST "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("00009/0  PIPE "), std::string::npos) << list.out;
    test::run_result back = test::image_tool({"extract", image, "PIPE"});
    EXPECT_EQ(back.out, "from a pipe\nsecond\n");
    // A different file under a name already used is refused: the clash is decided by the data
    // set's name, not by the file's.
    test::run_result again =
        test::image_tool({"put", image, f.source + "/beta.txt", "--name", "FIRST"});
    EXPECT_EQ(again.exit_code, 1) << again.err;
}

TEST(Put, JsonSaysWhatWasWritten) {
    const files_dir f = make_sources();
    const std::string image = f.dir + "/disk.d88";
    test::formatted_diskette({.path = image});
    const std::string alpha = f.source + "/ALPHA.TXT";
    // ALPHA is given twice in one run. The second one meets the label written by the first and is
    // listed under refused, not failed; the exit code becomes 1, yet the two data sets written are
    // still reported.
    test::run_result r =
        test::image_tool({"put", image, alpha, f.source + "/long file name.txt", alpha, "--json"});
    EXPECT_EQ(r.exit_code, 1);
    // ALPHA's three blocks fill 01001 to 01003, its end of data is the next sector, 01004, and the
    // second data set begins right there. Of its 7 records, the three short lines take one each
    // and the line of 300 characters the other four.
    const std::string expected =
        "{\n  \"image\": \"" + image +
        "\",\n  \"data_sets\": [\n"
        "    {\"file\": \"" +
        alpha +
        "\", \"name\": \"ALPHA\", \"label\": \"00008/0\", "
        "\"beginning_of_extent\": \"01001\", \"end_of_extent\": \"01003\", "
        "\"end_of_data\": \"01004\", \"records\": 7, \"blocks\": 3},\n"
        "    {\"file\": \"" +
        f.source +
        "/long file name.txt\", \"name\": \"LON~S7MC\", "
        "\"label\": \"00009/0\", \"beginning_of_extent\": \"01004\", "
        "\"end_of_extent\": \"01004\", \"end_of_data\": \"01005\", \"records\": 2, "
        "\"blocks\": 1}\n  ],\n  \"refused\": [\"" +
        alpha + "\"],\n  \"failed\": []\n}\n";
    EXPECT_EQ(r.out, expected) << test::first_difference(expected, r.out);
}

// --format: refused without a terminal unless --yes; with it, the same diskette as hostdisk /F
// answered Y.
TEST(Put, FormatFirst) {
    const files_dir f = make_sources();
    const std::string by_hostdisk = f.dir + "/h.d88", by_put = f.dir + "/p.d88";
    const std::string alpha = f.source + "/ALPHA.TXT";
    // Both diskettes first get a data set, BETA, so that formatting has something to remove; the
    // last check of the test looks for its absence.
    for (const std::string& image : {by_hostdisk, by_put}) {
        test::formatted_diskette({.path = image});
        ASSERT_EQ(test::image_tool({"put", image, f.source + "/beta.txt"}).exit_code, 0);
    }
    const std::string before = test::read_file(by_put);
    test::run_result refused = test::image_tool({"put", by_put, alpha, "--format"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("--format without a terminal needs --yes"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(test::read_file(by_put) == before);
    test::run_result bad = test::image_tool({"put", by_put, alpha, "--format=4", "--yes"});
    EXPECT_EQ(bad.exit_code, 2);

    // The pipe supplies the Y that hostdisk asks for before it formats. The two drive settings
    // stand in front of the command, behind the pipe sign, so they apply to hostdisk.
    test::run_result h = test::run_program(
        {"/bin/sh", "-c",
         "printf Y | HOSTDISK_A=\"$1\" HOSTDISK_B=\"$2\" \"$0\" a:ALPHA.TXT b: /F1",
         test::hostdisk_bin, f.source, by_hostdisk},
        {{"KC", "<unset>"}});
    ASSERT_EQ(h.exit_code, 0) << h.err;
    test::run_result p = test::image_tool(
        {"put", by_put, alpha, "--format=1", "--yes", "--source-encoding", "sjis"});
    ASSERT_EQ(p.exit_code, 0) << p.err;
    std::string expected = test::read_file(by_hostdisk), actual = test::read_file(by_put);
    EXPECT_TRUE(expected == actual) << test::first_difference(expected, actual);
    test::run_result list = test::image_tool({"list", by_put});
    EXPECT_EQ(list.out.find("BETA"), std::string::npos) << list.out;
}

// A full diskette: the files stored before stay, the failure says why in English.
TEST(Put, DiskFullSaysSo) {
    files_dir f;
    f.dir = test::make_temp_dir();
    const std::string big = f.dir + "/BIG.TXT";
    std::string lines;
    // 20000 lines need at least as many records, more than the diskette holds. SMALL comes first
    // on the command line, so it is complete by the time BIG runs out of room.
    for (int i = 0; i < 20000; ++i) lines += "line " + std::to_string(i) + "\n";
    test::write_file(big, lines);
    test::write_file(f.dir + "/SMALL.TXT", "small\n");
    const std::string image = f.dir + "/disk.d88";
    test::formatted_diskette({.path = image});
    test::run_result r = test::image_tool({"put", image, f.dir + "/SMALL.TXT", big});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("writing " + big + " failed: the diskette is full"), std::string::npos)
        << r.err;
    test::run_result list = test::image_tool({"list", image});
    EXPECT_NE(list.out.find("SMALL"), std::string::npos) << list.out;
}

// An IMD that keeps sectors as one byte, with a second hard link: put would have to write it
// anew, which would leave the other name with the old diskette. Nothing is written, and the
// failure says why, as hostdisk's console does.
TEST(Put, AHardLinkedImdThatMustBeWrittenAnewSaysWhy) {
    const files_dir f = make_sources();
    const std::string image = f.dir + "/disk.imd", other = f.dir + "/other-name.imd";
    test::formatted_diskette({.path = image});
    std::string bytes = test::read_file(image);
    // The fresh image is read into the model and written out again with compact storage, which is
    // how it comes to hold sectors of one repeated byte as a single byte. Without a readable model
    // there is nothing to convert, hence the ASSERT.
    disk_image model;
    ASSERT_TRUE(image_format_named("imd")->read(
        std::vector<std::uint8_t>(bytes.begin(), bytes.end()), model));
    std::vector<std::uint8_t> compact =
        image_format_named("imd")->write(model, sector_storage::compact);
    test::write_file(image, std::string(compact.begin(), compact.end()));
    // The link is made after the compact file is in place, so both names lead to that same file
    // when put starts.
    ASSERT_EQ(link(image.c_str(), other.c_str()), 0);
    const std::string before = test::read_file(image);
    test::run_result r = test::image_tool({"put", image, f.source + "/ALPHA.TXT"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("failed: the image is write-protected: the image file has more than one "
                         "hard link, so it is not written"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(test::read_file(image) == before);
}

}  // namespace
