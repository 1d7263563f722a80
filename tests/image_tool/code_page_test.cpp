// SPDX-License-Identifier: MIT
// Diskettes in another code page than EBCDIK, and JEF in the 1978 order, through put, create,
// list and extract, against sources of their own: Python's codecs for the bytes of the labels
// and records of 037 and 500, iconv's EUC-JP for the codes of the 22 exchanged kanji pairs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "image_tool/tool_support.h"
#include "support/diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"

namespace {

const test::environment no_kc = {{"KC", "<unset>"}};

// The checks of the image file's bytes in Python: the record (the text in the code page,
// filled with EBCDIC blanks to 40 bytes), the data set label and VOL1's volume and owner
// identifiers, each as Python's codec writes it.
constexpr char python_check[] = R"(
import sys
image, page, text, name = sys.argv[1:5]
data = open(image, 'rb').read()
codec = 'cp' + page
record = text.encode(codec).ljust(40, b'\x40')
assert record in data, 'record'
assert ('HDR1 ' + name.ljust(17)).encode(codec) in data, 'label'
vol1 = data.find('VOL1A#B@C$'.encode(codec))
assert vol1 >= 0, 'volume identifier'
assert data[vol1 + 37:vol1 + 44] == 'J.SMITH'.encode(codec), 'owner'
)";

TEST(CodePage, LabelsAndRecordsAsPythonsCodecsWriteThem) {
    std::string python = test::find_program("python3");
    if (python.empty()) GTEST_SKIP() << "python3 is not installed";
    // The characters where 037 and 500 differ ([ ] ! ^ |) and those that EBCDIK writes
    // elsewhere ($ \ lower-case letters).
    const std::string text = "Hello World [a|b]! ^x A#B@C$D.E \\";
    for (const char* page : {"037", "500"}) {
        SCOPED_TRACE(page);
        const std::string dir = test::make_temp_dir();
        const std::string image = dir + "/disk.d88";
        test::run_result r = test::image_tool(
            {"create", image, "--code-page", page, "--volume-id", "A#B@C$", "--owner", "J.SMITH"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        test::write_file(dir + "/T.TXT", text + "\n");
        r = test::image_tool({"put", image, dir + "/T.TXT", "--code-page", page, "--name",
                              "A#B@C$D", "--record-length", "40"},
                             no_kc);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        r = test::run_program({python, "-c", python_check, image, page, text, "A#B@C$D"});
        EXPECT_EQ(r.exit_code, 0) << r.err;

        // Found by its name in the code page, and read back; in EBCDIK the name reads
        // otherwise, and the records too.
        r = test::image_tool({"extract", image, "A#B@C$D", "--code-page", page}, no_kc);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, text + "\n");
        r = test::image_tool({"extract", image, "A#B@C$D"}, no_kc);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("no active data set named 'A#B@C$D'"), std::string::npos) << r.err;
        r = test::image_tool(
            {"extract", image, "A#B@C$D", "--code-page", "ebcdik", "--label-code-page", page},
            no_kc);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out, text + "\n");

        r = test::image_tool({"list", image, "--code-page", page});
        EXPECT_NE(r.out.find(std::string("labels in code page ") + page + "\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("A#B@C$D "), std::string::npos) << r.out;
        r = test::image_tool({"list", image, "--json", "--code-page", page});
        EXPECT_NE(r.out.find(std::string("\"label_code_page\": \"") + page + "\""),
                  std::string::npos)
            << r.out;
        r = test::image_tool({"check", image, "--code-page", page});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    }
}

// A character that the record code page does not have is its substitute 0x3F, read back as
// '?' with the warning about bytes that are no character; a label field refuses it.
TEST(CodePage, CharactersThePageDoesNotHave) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::formatted_diskette({.path = dir + "/disk.d88"}).path;
    test::write_file(dir + "/K.TXT", "A\xB1Z\n");  // A, the half-width katakana a, Z
    test::run_result r =
        test::image_tool({"put", image, dir + "/K.TXT", "--code-page", "037", "--label-code-page",
                          "ebcdik", "--source-encoding", "sjis"},
                         no_kc);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = test::image_tool({"extract", image, "K", "--raw"}, no_kc);
    EXPECT_EQ(r.out.substr(0, 4), "\xC1\x3F\xE9\x40");
    r = test::image_tool({"extract", image, "K", "--code-page", "037", "--label-code-page",
                          "ebcdik", "--encoding", "sjis"},
                         no_kc);
    EXPECT_EQ(r.out, "A?Z\n");
    EXPECT_NE(r.err.find("1 byte is no character"), std::string::npos) << r.err;
    // 1027 has the katakana, at its own place.
    r = test::image_tool({"put", image, dir + "/K.TXT", "--code-page", "1027", "--label-code-page",
                          "ebcdik", "--source-encoding", "sjis", "--name", "K2"},
                         no_kc);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = test::image_tool({"extract", image, "K2", "--raw"}, no_kc);
    EXPECT_EQ(r.out.substr(0, 4),
              "\xC1" + test::iconv_convert("\xEF\xBD\xB1", "UTF-8", "IBM939") + "\xE9\x40");

    struct field_case {
        const char* page;
        const char* option;
        const char* value;
        bool taken;
    };
    const field_case cases[] = {
        {"ebcdik", "--volume-id", "ｱｲｳ", true},
        {"037", "--volume-id", "ｱｲｳ", false},
        {"1027", "--volume-id", "ｱｲｳ", true},
        {"037", "--volume-id", "ABCDEF", true},
        {"037", "--volume-id", "ABCDEFG", false},
        {"037", "--owner", "OWNER OF DISK", true},
        {"037", "--owner", "OWNER OF DISKET", false},
        {"037", "--owner", "", false},
        {"037", "--owner", "漢字", false},
    };
    int n = 0;
    for (const field_case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.option + " " + c.value);
        const std::string path = dir + "/f" + std::to_string(n++) + ".d88";
        r = test::image_tool({"create", path, "--code-page", c.page, c.option, c.value});
        EXPECT_EQ(r.exit_code, c.taken ? 0 : 2) << r.err;
        if (!c.taken) {
            EXPECT_NE(r.err.find("invalid value"), std::string::npos) << r.err;
        }
    }
}

// The 22 pairs of kanji that the 1983 edition of JIS X 0208 exchanged, each character with its
// 1983 code from EUC-JP: JEF in the 1978 order writes each with its partner's code.
TEST(CodePage, JefInThe1978Order) {
    const std::string pairs =
        "鯵鰺鴬鶯蛎蠣撹攪竃竈潅灌諌諫頚頸砿礦蕊蘂靭靱賎賤壷壺砺礪梼檮涛濤迩邇蝿蠅桧檜侭儘薮藪篭籠";
    std::string swapped, euc, euc_swapped;
    for (std::size_t at = 0; at < pairs.size(); at += 6) {
        std::string first = pairs.substr(at, 3), second = pairs.substr(at + 3, 3);
        swapped += second + first;
        euc += test::iconv_convert(first, "UTF-8", "EUC-JP") +
               test::iconv_convert(second, "UTF-8", "EUC-JP");
        euc_swapped += test::iconv_convert(second, "UTF-8", "EUC-JP") +
                       test::iconv_convert(first, "UTF-8", "EUC-JP");
    }
    ASSERT_EQ(euc.size(), 88u);
    const std::string dir = test::make_temp_dir();
    const std::string image = test::formatted_diskette({.path = dir + "/disk.d88"}).path;
    test::write_file(dir + "/P.TXT", test::iconv_convert(pairs, "UTF-8", "CP932") + "\r\n");
    // With shift codes: one record of 90 bytes holds the line.
    test::run_result r = test::image_tool(
        {"put", image, dir + "/P.TXT", "--jef-order", "1978", "--record-length", "90"}, no_kc);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = test::image_tool({"put", image, dir + "/P.TXT", "--name", "P1983", "--record-length", "90"},
                         no_kc);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // hostdisk with HOSTDISK_JEF_ORDER=1978 writes what put --jef-order 1978 writes.
    auto hostdisk = [&](const std::string& image_path, const char* order) {
        return test::run_program({test::hostdisk_bin, "a:H.TXT", "b:", "/R90"},
                                 {{"HOSTDISK_A", dir + "/h"},
                                  {"HOSTDISK_B", image_path},
                                  {"HOSTDISK_CONSOLE", "utf-8"},
                                  {"KC", "<unset>"},
                                  {"HOSTDISK_JEF_ORDER", order}});
    };
    ASSERT_EQ(mkdir((dir + "/h").c_str(), 0755), 0);
    test::write_file(dir + "/h/H.TXT", test::iconv_convert(pairs, "UTF-8", "CP932") + "\r\n");
    r = hostdisk(image, "1978");
    ASSERT_EQ(r.exit_code, 0) << r.err;

    for (const char* name : {"P", "H"}) {
        SCOPED_TRACE(name);
        r = test::image_tool({"extract", image, name, "--raw"}, no_kc);
        EXPECT_EQ(r.out, "\x28" + euc_swapped + "\x29");
        r = test::image_tool({"extract", image, name, "--jef-order", "1978", "--encoding", "utf-8"},
                             no_kc);
        EXPECT_EQ(r.out, pairs + "\n");
        r = test::image_tool({"extract", image, name, "--encoding", "utf-8"}, no_kc);
        EXPECT_EQ(r.out, swapped + "\n");
    }
    r = test::image_tool({"extract", image, "P1983", "--raw"}, no_kc);
    EXPECT_EQ(r.out, "\x28" + euc + "\x29");
    // Another value of the variable is said, and converts in the 1983 order.
    const std::string other = test::formatted_diskette({.path = dir + "/other.d88"}).path;
    r = hostdisk(other, "1979");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("環境変数 \"HOSTDISK_JEF_ORDER\" の値 \"1979\""), std::string::npos)
        << r.err;
    r = test::image_tool({"extract", other, "H", "--raw"}, no_kc);
    EXPECT_EQ(r.out, "\x28" + euc + "\x29");
}

// Without shift codes EJSE's 1A 70 and 1A 71, the bytes of the user-defined kanji F9E9 and F9EA,
// are passed over as shift codes, and the warning says so.
TEST(CodePage, EjseShiftCodesWithoutShiftCodesAreSaid) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::formatted_diskette({.path = dir + "/disk.d88"}).path;
    test::write_file(dir + "/E.TXT",
                     "A\xF9\xE9"
                     "B\xF9\xEA"
                     "C\r\n");
    test::run_result r = test::image_tool({"put", image, dir + "/E.TXT", "--kanji-code", "EJSE",
                                           "--shift-mode", "1", "--source-encoding", "sjis"},
                                          no_kc);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = test::image_tool(
        {"extract", image, "E", "--kanji-code", "EJSE", "--shift-mode", "1", "--encoding", "sjis"},
        no_kc);
    EXPECT_EQ(r.out, "ABC\n");
    EXPECT_NE(r.err.find("E: EJSE writes the user-defined kanji F9E9 and F9EA as its shift codes "
                         "1A 70 and 1A 71: 2 were passed over as shift codes"),
              std::string::npos)
        << r.err;
}

}  // namespace
