/*
 * Runs the extract command on diskette images built in temporary directories and compares exit
 * code, standard output, standard error and any output file with what is expected. Many cases read
 * the data sets of one hand-made diskette; others place records of their own, let hostdisk write
 * them, or mark a sector as damaged. Warnings about inexact text go to standard error and leave
 * the exit code at 0, while a refusal gives a nonzero code and no text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_tool/tool_support.h"
#include "platform/image_formats.h"
#include "support/image_support.h"

namespace {

// Keeps a KC in the environment of whoever runs the tests from choosing the kanji code, so that
// the default is really tested.
const test::environment no_kc = {{"KC", "<unset>"}};

// A run that must succeed: the loop expects exit code 0 for each case, also for those with a
// warning.
struct extract_case {
    const char* what;
    std::vector<std::string> arguments;  // after "extract IMAGE"
    test::environment env;
    std::string out;
    std::string err_contains;  // "" for no message at all
};

// The text, the forms it can take and the defaults, on the hand-made diskette.
TEST(Extract, RecordsBackAsText) {
    const std::string image = test::hand_made_diskette(test::make_temp_dir());
    // FOO has two records of 80 bytes. The second begins 28 A4 A2 29: shift-in, one kanji and
    // shift-out under JEF, which gives 82 A0. Trailing blanks are dropped and each record ends in
    // a newline; with --raw the 160 bytes come out without either change.
    const std::string foo_sjis = "HELLO\n\x82\xA0\n";
    const std::vector<extract_case> cases = {
        {"JEF by default, Shift-JIS into a pipe", {"FOO"}, no_kc, foo_sjis, ""},
        {"UTF-8 when asked", {"FOO", "--encoding", "utf-8"}, no_kc, "HELLO\n\xE3\x81\x82\n", ""},
        {"the name in small letters", {"foo", "--kanji-code=jef"}, no_kc, foo_sjis, ""},
        {"records spanning sectors, and their trailing blanks", {"BAR"}, no_kc, "ABC\nXYZ\n", ""},
        {"the bytes as they are",
         {"FOO", "--raw"},
         no_kc,
         test::record(test::ebcdic("HELLO"), 80) + test::record("\x28\xA4\xA2\x29", 80),
         ""},
        // The records are JEF; read as KEIS their shift codes are no characters.
        {"KC as hostdisk reads it",
         {"FOO"},
         {{"KC", "keis"}},
         "HELLO\n?\xCF\xCD?\n",
         "2 bytes are no character of KEIS"},
        {"a count that cannot be exact is said",
         {"ODD"},
         no_kc,
         "\n\n\n",
         "ODD: the record count cannot be exact"},
    };
    for (const extract_case& c : cases) {
        std::vector<std::string> arguments = {"extract", image};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        test::run_result r = test::image_tool(arguments, c.env);
        EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.what << ": " << test::first_difference(c.out, r.out);
        // Searching for an empty text would succeed in any message, so a case that expects silence
        // needs its own exact comparison.
        if (c.err_contains.empty())
            EXPECT_EQ(r.err, "") << c.what;
        else
            EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << c.what << ": " << r.err;
    }
}

// INTERNAL and records without shift codes: the text comes back the documented best way, and
// standard error says what may differ.
TEST(Extract, WarnsWhereTheTextCannotBeExact) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::formatted_diskette({.path = dir + "/disk.d88"}).path;
    test::label_spec internal = test::figures("01001", "01002", "00080", "0080", ' ', "     ");
    internal.name = "UPPER";
    internal.eoe = "01001";
    // C1 40 C2 62 7F reads as A, a blank, B and the kanji 82 A0. These are the two letters and the
    // one inner blank that the warnings below count; the blanks filling the record up to 80 bytes
    // are not among them.
    test::put_data_set(image, 256, 8, 0, internal, test::record("\xC1\x40\xC2\x62\x7F", 80));
    test::label_spec jef = internal;
    jef.name = "NOSHIFT";
    // The label is a copy of UPPER's, so its addresses must be moved on by a sector. Otherwise
    // both data sets would name 01001.
    jef.boe = jef.eoe = "01002";
    jef.eod = "01003";
    test::put_data_set(image, 256, 9, 0, jef, test::record("\xC1\xA4\xA2", 80));

    test::run_result r =
        test::image_tool({"extract", image, "UPPER", "--kanji-code", "INTERNAL"}, no_kc);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "A B\x82\xA0\n");
    EXPECT_NE(r.err.find("2 letters come back upper case"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 blanks inside lines may have been one of them"), std::string::npos);

    // Without --kanji-code this is read as JEF. C1 becomes A, and A4 A2 is taken for a kanji
    // although no shift code announces it.
    r = test::image_tool({"extract", image, "NOSHIFT", "--shift-mode", "1"}, no_kc);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "A\x82\xA0\n");
    EXPECT_NE(r.err.find("read without shift codes"), std::string::npos) << r.err;
    // Read as though it had shift codes, the kanji bytes are katakana: no warning can know.
    r = test::image_tool({"extract", image, "NOSHIFT"}, no_kc);
    EXPECT_EQ(r.out, "A\xCF\xCD\n");
}

// EJSE's user-defined kanji F9EA has the bytes of the shift-out: written by hostdisk and
// extracted, it comes back where a shift-out cannot stand, with a warning.
TEST(Extract, EjseUserDefinedF9EA) {
    // The image is written by hostdisk itself here, so the whole way there and back is covered for
    // both image formats.
    for (const char* format : {"d88", "imd"}) {
        const std::string dir = test::make_temp_dir();
        const std::string image = test::formatted_diskette({.path = dir + "/disk." + format}).path;
        // F9EA stands between two other kanji. Its bytes 1A 71 are followed by the real shift-out
        // before the letter A, and a second shift-out cannot follow the first, so the first pair
        // must be the kanji. That is the single one the warning counts. The line goes in with CR
        // LF and comes out with LF alone.
        test::write_file(dir + "/E.TXT", "\x88\x9F\xF9\xEA\x88\x9F\x41\r\n");
        // The environment makes the directory drive a: and the image drive b: for this run.
        test::run_result r = test::run_program(
            {test::hostdisk_bin, "a:E.TXT", "b:", "/KC=EJSE"},
            {{"HOSTDISK_A", dir}, {"HOSTDISK_B", image}, {"HOSTDISK_CONSOLE", "sjis"}});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        r = test::image_tool({"extract", image, "E", "--kanji-code", "EJSE", "--encoding", "sjis"},
                             no_kc);
        EXPECT_EQ(r.exit_code, 0) << format;
        EXPECT_EQ(r.out, "\x88\x9F\xF9\xEA\x88\x9F\x41\n") << format;
        EXPECT_NE(r.err.find("E: EJSE writes the user-defined kanji F9EA as its shift-out 1A 71: "
                             "1 were read as F9EA"),
                  std::string::npos)
            << format << ": " << r.err;
    }
}

TEST(Extract, OutputFile) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::hand_made_diskette(dir);
    test::run_result r = test::image_tool({"extract", image, "BAR", "--output", dir + "/bar.txt"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::read_file(dir + "/bar.txt"), "ABC\nXYZ\n");
    // Never over the image itself.
    const std::string before = test::read_file(image);
    // The output path exists and is also the input, so opening it for writing too early would
    // destroy the diskette before it is read.
    r = test::image_tool({"extract", image, "BAR", "--output", image});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("it is the image itself"), std::string::npos) << r.err;
    // Comparing the first difference with an empty text keeps a failure message short, where
    // comparing the images directly would print both.
    EXPECT_EQ(test::first_difference(before, test::read_file(image)), "");
}

TEST(Extract, RefusesWhatItCannotDo) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::hand_made_diskette(dir);
    // Exit code 1 stands for a request that fails on the image or its data sets, 2 for a wrong
    // command line, which also gets the hint to try --help. The message is compared as a whole, so
    // a changed wording has to be changed here too.
    struct refusal {
        std::vector<std::string> arguments;
        int exit_code;
        std::string message;
    };
    const std::vector<refusal> refusals = {
        {{"extract", image, "NOPE"},
         1,
         "hostdisk-image extract: " + image + ": no active data set named 'NOPE'\n"},
        {{"extract", image},
         2,
         "hostdisk-image extract: no NAME given\nTry 'hostdisk-image extract --help'.\n"},
        {{"extract", image, "FOO", "--kanji-code", "SJIS"},
         2,
         "hostdisk-image extract: invalid value 'SJIS' for --kanji-code (JEF, KEIS, EJSE, "
         "INTERNAL or BINARY)\nTry 'hostdisk-image extract --help'.\n"},
        {{"extract", image, "FOO", "--encoding", "latin1"},
         2,
         "hostdisk-image extract: invalid value 'latin1' for --encoding (sjis or utf-8)\n"
         "Try 'hostdisk-image extract --help'.\n"},
        {{"extract", image, "FOO", "--shift-mode", "3"},
         2,
         "hostdisk-image extract: invalid value '3' for --shift-mode (0, 1 or 2)\n"
         "Try 'hostdisk-image extract --help'.\n"},
        {{"extract", dir + "/none.d88", "FOO"},
         1,
         "hostdisk-image extract: cannot open " + dir + "/none.d88: No such file or directory\n"},
    };
    for (const refusal& x : refusals) {
        test::run_result r = test::image_tool(x.arguments);
        EXPECT_EQ(r.exit_code, x.exit_code) << x.message;
        EXPECT_EQ(r.err, x.message);
        EXPECT_EQ(r.out, "");
    }
}

// A sector that cannot be read ends the extraction with a message in English, and no output
// file appears.
TEST(Extract, DamagedSectorGivesAMessageAndNoFile) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::hand_made_diskette(dir);
    std::string bytes = test::read_file(image);
    // The image is parsed into a model, changed there and saved over the same path, so the damage
    // is recorded in the file that extract opens.
    disk_image model;
    ASSERT_TRUE(
        d88_read({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, model));
    // This is sector 01003 of the message below, and it holds part of BAR.
    test::sector_of(model, 1, 0, 3).data_error = true;
    test::save_image(image, "d88", model);
    test::run_result r = test::image_tool({"extract", image, "BAR", "--output", dir + "/bar.txt"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "hostdisk-image extract: " + image +
                  ": reading sector 01003 failed: the sector has a data error (CRC error)\n");
    // A file with only the records read before the error could be taken for the complete text.
    EXPECT_FALSE(test::file_exists(dir + "/bar.txt"));
    // The other data sets still come out.
    EXPECT_EQ(test::image_tool({"extract", image, "FOO"}, no_kc).out, "HELLO\n\x82\xA0\n");
}

}  // namespace
