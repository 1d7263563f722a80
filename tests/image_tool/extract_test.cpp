// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_formats.h"
#include "image_tool/tool_support.h"
#include "support/image_support.h"

namespace {

// No KC, and a locale that is not UTF-8: extract writes Shift-JIS.
const test::environment no_kc = {
    {"KC", "<unset>"}, {"HOSTDISK_CONSOLE", "<unset>"}, {"LANGUAGE", "<unset>"}, {"LC_ALL", "C"}};

// The environment of a locale: LC_ALL (or, with lang, LANG alone) names it; no KC, and no
// HOSTDISK_CONSOLE.
test::environment locale_env(const std::string& name, bool lang = false) {
    return {{"KC", "<unset>"},
            {"HOSTDISK_CONSOLE", "<unset>"},
            {"LANGUAGE", "<unset>"},
            {"LC_CTYPE", "<unset>"},
            {"LC_ALL", lang ? "<unset>" : name},
            {"LANG", lang ? name : "<unset>"}};
}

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
    const std::string foo_sjis = "HELLO\n\x82\xA0\n";
    const std::vector<extract_case> cases = {
        {"JEF by default, Shift-JIS under a locale that is not UTF-8",
         {"FOO"},
         no_kc,
         foo_sjis,
         ""},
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
         {{"KC", "keis"}, {"HOSTDISK_CONSOLE", "<unset>"}, {"LC_ALL", "C"}},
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
    test::put_data_set(image, 256, 8, 0, internal, test::record("\xC1\x40\xC2\x62\x7F", 80));
    test::label_spec jef = internal;
    jef.name = "NOSHIFT";
    jef.boe = jef.eoe = "01002";
    jef.eod = "01003";
    test::put_data_set(image, 256, 9, 0, jef, test::record("\xC1\xA4\xA2", 80));

    test::run_result r =
        test::image_tool({"extract", image, "UPPER", "--kanji-code", "INTERNAL"}, no_kc);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "A B\x82\xA0\n");
    EXPECT_NE(r.err.find("2 letters come back upper case"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 blank inside a line may have been one of them"), std::string::npos);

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
    for (const char* format : {"d88", "imd"}) {
        const std::string dir = test::make_temp_dir();
        const std::string image = test::formatted_diskette({.path = dir + "/disk." + format}).path;
        test::write_file(dir + "/E.TXT", "\x88\x9F\xF9\xEA\x88\x9F\x41\r\n");
        test::run_result r = test::run_program(
            {test::hostdisk_bin, "a:E.TXT", "b:", "/KC=EJSE"},
            {{"HOSTDISK_A", dir}, {"HOSTDISK_B", image}, {"HOSTDISK_CONSOLE", "sjis"}});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        r = test::image_tool({"extract", image, "E", "--kanji-code", "EJSE", "--encoding", "sjis"},
                             no_kc);
        EXPECT_EQ(r.exit_code, 0) << format;
        EXPECT_EQ(r.out, "\x88\x9F\xF9\xEA\x88\x9F\x41\n") << format;
        EXPECT_NE(r.err.find("E: EJSE writes the user-defined kanji F9EA as its shift-out 1A 71: "
                             "1 was read as F9EA"),
                  std::string::npos)
            << format << ": " << r.err;
    }
}

// The text into a pipe and into a file is in the locale's encoding: UTF-8 under a UTF-8 locale
// (named by LC_ALL or LANG, installed or not), else Shift-JIS; --encoding chooses either way.
TEST(Extract, EncodingFollowsTheLocale) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::hand_made_diskette(dir);
    const std::string sjis = "HELLO\n\x82\xA0\n", utf8 = "HELLO\n\xE3\x81\x82\n";
    struct locale_case {
        std::string locale;
        bool lang;  // named by LANG, not LC_ALL
        std::vector<std::string> options;
        std::string out;
    };
    const std::vector<locale_case> cases = {
        {"C.UTF-8", false, {}, utf8},
        {"en_US.UTF-8", true, {}, utf8},
        {"ja_JP.utf8", true, {}, utf8},
        {"ja_JP.SJIS", false, {}, sjis},
        {"ja_JP.SJIS", true, {}, sjis},
        {"C", false, {}, sjis},
        {"POSIX", false, {}, sjis},
        {"C.UTF-8", false, {"--encoding", "sjis"}, sjis},
        {"C", false, {"--encoding", "utf-8"}, utf8},
    };
    for (const locale_case& c : cases) {
        SCOPED_TRACE(c.locale + (c.lang ? " (LANG)" : " (LC_ALL)") +
                     (c.options.empty() ? "" : " " + c.options[1]));
        std::vector<std::string> arguments = {"extract", image, "FOO"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        test::run_result piped = test::image_tool(arguments, locale_env(c.locale, c.lang));
        EXPECT_EQ(piped.exit_code, 0) << piped.err;
        EXPECT_EQ(piped.out, c.out) << test::first_difference(c.out, piped.out);
        EXPECT_EQ(piped.err, "");
        const std::string file = dir + "/foo.txt";
        arguments.insert(arguments.end(), {"--output", file});
        test::run_result to_file = test::image_tool(arguments, locale_env(c.locale, c.lang));
        EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
        EXPECT_EQ(test::read_file(file), c.out);
    }
}

// The names in extract's messages are in the console's encoding, control bytes escaped, and a
// count of one is said in the singular.
TEST(Extract, MessagesNameDataSetsInTheConsolesEncoding) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::formatted_diskette({.path = dir + "/disk.d88"}).path;
    const std::string kaigi_sjis = "\x89\xEF\x8B\x63", kaigi_utf8 = "会議";
    // 会議: one byte that is no character of JEF (0xFF); 会/\e: a name with a byte that no
    // file name takes and a control byte.
    test::label_spec spec = test::figures("01001", "01002", "00080", "0080", ' ', "00080");
    spec.name = kaigi_sjis;
    spec.eoe = "01001";
    test::put_data_set(image, 256, 8, 0, spec, test::record(test::ebcdic("A") + "\xFF", 80));
    spec.name = "\x89\xEF/\x1B";
    spec.boe = spec.eoe = "01002";
    spec.eod = "01003";
    test::put_data_set(image, 256, 9, 0, spec, test::record(test::ebcdic("B"), 80));
    struct console_case {
        std::string locale, kaigi, slash_name, slash_file;
    };
    const std::vector<console_case> cases = {
        {"C.UTF-8", kaigi_utf8, "会/\\e", "会%2F%1B.txt"},
        {"ja_JP.SJIS", kaigi_sjis, "\x89\xEF/\\e", "%89%EF%2F%1B.txt"},
    };
    for (const console_case& c : cases) {
        SCOPED_TRACE(c.locale);
        const test::environment env = locale_env(c.locale);
        test::run_result r = test::image_tool({"extract", image, kaigi_utf8}, env);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, "hostdisk-image extract: warning: " + c.kaigi +
                             ": 1 byte is no character of JEF and was written as '?'\n");
        const std::string out = dir + "/" + c.locale;
        r = test::image_tool({"extract", image, "--all", "--output-dir", out}, env);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.err.find("hostdisk-image extract: note: data set '" + c.slash_name +
                             "' is written as " + c.slash_file + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("warning: " + c.kaigi + ": 1 byte is"), std::string::npos) << r.err;
        EXPECT_TRUE(test::file_exists(out + "/" + c.slash_file));
    }
}

// A byte that is no character is no sign of another code: no hint, though 0x21 and the 'A'
// behind it read as the Shift-JIS pair 81 41 (、) when not converted.
TEST(Extract, NoHintForAStrayByte) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::formatted_diskette({.path = dir + "/disk.d88"}).path;
    test::label_spec spec = test::figures("01001", "01002", "00080", "0080", ' ', "00080");
    spec.eoe = "01001";
    test::put_data_set(image, 256, 8, 0, spec,
                       test::record(test::ebcdic("HELLO") + "\x21" + test::ebcdic("A"), 80));
    test::run_result r = test::image_tool({"extract", image, "FOO"}, no_kc);
    EXPECT_EQ(r.out, "HELLO?A\n");
    EXPECT_EQ(r.err,
              "hostdisk-image extract: warning: FOO: 1 byte is no character of JEF and was "
              "written as '?'\n");
    r = test::image_tool({"extract", image, "FOO", "--shift-mode", "2"}, no_kc);
    EXPECT_EQ(r.out, "HELLO\x81\x41\n");
    EXPECT_EQ(r.err, "");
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
    disk_image model;
    ASSERT_TRUE(image_format_named("d88")->read(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, model));
    test::sector_of(model, 1, 0, 3).data_error = true;
    test::save_image(image, "d88", model);
    test::run_result r = test::image_tool({"extract", image, "BAR", "--output", dir + "/bar.txt"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "hostdisk-image extract: " + image +
                  ": reading sector 01003 failed: the sector has a data error (CRC error)\n");
    EXPECT_FALSE(test::file_exists(dir + "/bar.txt"));
    // The other data sets still come out.
    EXPECT_EQ(test::image_tool({"extract", image, "FOO"}, no_kc).out, "HELLO\n\x82\xA0\n");
}

}  // namespace
