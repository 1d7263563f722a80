// Host file names as MS-DOS sees them: Shift-JIS, 8.3 names kept, aliases for the rest, and
// the names through whole runs onto D88 and IMD diskettes.
#include "platform/dos_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/diskette_fixture.h"
#include "support/test_support.h"

namespace {

std::string sjis(const std::string& utf8) {
    return test::iconv_to_sjis(utf8);
}

// One directory's names and the MS-DOS name each gets.
struct listing_case {
    std::vector<std::pair<std::string, std::string>> names;  // host name, MS-DOS name
};

TEST(DosNames, OneDirectoryEach) {
    const std::vector<listing_case> cases = {
        {{{"README", "README"}, {"readme.txt", "README.TXT"}, {"Mixed.Txt", "MIXED.TXT"}}},
        // Half-width katakana and kanji from UTF-8, in Shift-JIS; 8.3 in bytes.
        {{{"ｳﾘｱｹﾞ.txt", sjis("ｳﾘｱｹﾞ.TXT")}, {"会議.txt", sjis("会議.TXT")}}},
        // Too long: the basis cut for ~N, never inside a double-byte character.
        {{{"invoice_2024_01.txt", "INVOIC~1.TXT"},
          {"invoice_2024_02.txt", "INVOIC~2.TXT"},
          {"会議資料まとめ.txt", sjis("会議資~1.TXT")},
          {"A会議資料.text", sjis("A会議~1.TEX")},
          {"toolongname", "TOOLON~1"}}},
        // A second name that folds to the same 8.3 name: the one already upper-case keeps it.
        {{{"memo.txt", "MEMO~1.TXT"}, {"MEMO.TXT", "MEMO.TXT"}}},
        {{{"foo.txt", "FOO~2.TXT"}, {"Foo.txt", "FOO~1.TXT"}, {"FOO.TXT", "FOO.TXT"}}},
        {{{"Foo.txt", "FOO.TXT"}, {"foo.txt", "FOO~1.TXT"}}},
        // An alias never takes a name that a file has.
        {{{"foo.txt", "FOO~2.TXT"}, {"FOO.TXT", "FOO.TXT"}, {"FOO~1.TXT", "FOO~1.TXT"}}},
        // Characters that MS-DOS forbids, blanks and dots.
        {{{"my file.txt", "MYFILE~1.TXT"},
          {"a*b?.txt", "A_B_~1.TXT"},
          {"line\nend", "LINE_E~1"},
          {"back\\slash.c", "BACK_S~1.C"},
          {"A.B.C", "AB~1.C"},
          {"v1.2.tar.gz", "V12TAR~1.GZ"},
          {"foo.", "FOO~1"},
          {"[x]=1;2", "_X__1_~1"},
          {" .txt", "~1.TXT"}}},
        // Not representable in Shift-JIS, or bytes of neither code.
        {{{"é.txt", "_~1.TXT"}, {"\xFF\xFE.txt", "__~1.TXT"}, {"¥100", "_100~1"}}},
        // Not UTF-8: taken as Shift-JIS; the trail byte 5Ch of ソ is no separator.
        {{{"\x83\x41\x83\x43.txt", "\x83\x41\x83\x43.TXT"}, {"ソ.txt", "\x83\x5C.TXT"}}},
        // The same Shift-JIS name from UTF-8 and from Shift-JIS bytes.
        {{{"アイ.TXT", "\x83\x41\x83\x43.TXT"},
          {"\x83\x41\x83\x43.txt", "\x83\x41\x83\x43~1.TXT"}}},
        // Full-width letters are not folded.
        {{{"ａ.txt", sjis("ａ.TXT")}}},
    };
    for (const listing_case& c : cases) {
        std::vector<std::string> hosts, expected;
        for (const auto& [host, dos] : c.names) {
            hosts.push_back(host);
            expected.push_back(dos);
        }
        EXPECT_EQ(dos_names_of(hosts), expected) << hosts.front();
        // The same set in another order gives the same names.
        std::vector<std::string> reversed(hosts.rbegin(), hosts.rend());
        std::vector<std::string> names = dos_names_of(reversed);
        std::reverse(names.begin(), names.end());
        EXPECT_EQ(names, expected) << hosts.front();
    }
}

TEST(DosNames, ManyAliasesOfOneBasis) {
    std::vector<std::string> hosts;
    for (int k = 0; k < 120; ++k) hosts.push_back("report_" + std::to_string(1000 + k) + ".txt");
    std::vector<std::string> names = dos_names_of(hosts);
    EXPECT_EQ(names[0], "REPORT~1.TXT");
    EXPECT_EQ(names[8], "REPORT~9.TXT");
    EXPECT_EQ(names[9], "REPOR~10.TXT");
    EXPECT_EQ(names[119], "REPO~120.TXT");
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (const std::string& name : names) EXPECT_TRUE(is_short_name(name)) << name;
}

TEST(DosNames, ShortNames) {
    for (const std::string& name :
         {std::string("A"), std::string("ABCDEFGH.XYZ"), std::string("!#$%&'().-@^"),
          std::string("{}~`_"), sjis("ｱｲｳｴｵｶｷｸ.ｹｺｻ"), sjis("漢字四字.漢")})
        EXPECT_TRUE(is_short_name(name)) << name;
    for (const std::string& name :
         {std::string(""), std::string("ABCDEFGHI"), std::string("A.ABCD"), std::string(".A"),
          std::string("A."), std::string("A.B.C"), std::string("a.TXT"), std::string("A B"),
          std::string("A+B"), std::string("A\x7F"), std::string("\x80"), sjis("漢字四字五.A"),
          std::string("\x83")})
        EXPECT_FALSE(is_short_name(name)) << name;
}

// Whole runs: each host file becomes the data set of its MS-DOS name, and the file opened is
// the one the name stands for (file k has k lines, so k records).
using HostNamesRun = fixture::diskette_run;

struct run_case {
    std::string host;
    std::string dos;
    std::string data_set;
};

TEST_F(HostNamesRun, EveryNameConvertsUnderItsMsDosName) {
    const std::vector<run_case> cases = {
        {"README", "README", "README  "},
        {"LONGNAME.DAT", "LONGNAME.DAT", "LONGNAME"},
        {"A.B.C", "AB~1.C", "AB~1    "},
        {"ｳﾘｱｹﾞ.txt", sjis("ｳﾘｱｹﾞ.TXT"), sjis("ｳﾘｱｹﾞ   ")},
        {"会議.txt", sjis("会議.TXT"), sjis("会議    ")},
        {"会議資料まとめ.txt", sjis("会議資~1.TXT"), sjis("会議資~1")},
        {"A会議資料.txt", sjis("A会議~1.TXT"), sjis("A会議~1 ")},
        {"invoice_2024_01.txt", "INVOIC~1.TXT", "INVOIC~1"},
        {"invoice_2024_02.txt", "INVOIC~2.TXT", "INVOIC~2"},
        {"MEMO.TXT", "MEMO.TXT", "MEMO    "},
        {"memo.txt", "MEMO~1.TXT", "MEMO~1  "},
        {"my file.txt", "MYFILE~1.TXT", "MYFILE~1"},
        {"a*b?.txt", "A_B_~1.TXT", "A_B_~1  "},
        {"line\nend.txt", "LINE_E~1.TXT", "LINE_E~1"},
        {"back\\slash.txt", "BACK_S~1.TXT", "BACK_S~1"},
        {"ソ.txt", "\x83\x5C.TXT", "\x83\x5C      "},
        {"\xB1\xB2.txt", "\xB1\xB2.TXT", "\xB1\xB2      "},  // ｱｲ as Shift-JIS bytes
        {"é.txt", "_~1.TXT", "_~1     "},
    };
    for (const char* format : {"d88", "imd"}) {
        SCOPED_TRACE(format);
        std::filesystem::remove_all(source);
        std::filesystem::create_directory(source);
        create_image(256, 0, format);
        for (std::size_t k = 0; k < cases.size(); ++k) {
            std::string lines;
            for (std::size_t n = 0; n <= k; ++n) lines += "LINE\r\n";
            source_file(cases[k].host, lines);
        }
        test::run_result r = hostdisk({"a:*.*", "b:"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::size_t> order(cases.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return cases[a].dos < cases[b].dos; });
        std::string expected = fixture::banner();
        for (std::size_t k : order)
            expected +=
                fixture::file_line(cases[k].dos, cases[k].data_set, static_cast<int>(k) + 1);
        EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
        auto disk = reader();
        auto places = fixture::label_places(0);
        for (std::size_t n = 0; n < order.size(); ++n)
            EXPECT_EQ(disk.label(places[n].first, places[n].second).name(),
                      cases[order[n]].data_set)
                << cases[order[n]].host;
    }
}

TEST_F(HostNamesRun, UpperAndLowerCaseTwinsBothConvert) {
    create_image();
    source_file("FOO.TXT", "UPPER\r\n");
    source_file("foo.txt", "LOWER\r\nLOWER\r\n");
    if (test::read_file(source + "/FOO.TXT") != "UPPER\r\n")
        GTEST_SKIP() << "case-insensitive file system";
    test::run_result r = hostdisk({"a:*.TXT", "b:"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string expected = fixture::banner() + fixture::file_line("FOO.TXT", "FOO     ", 1) +
                           fixture::file_line("FOO~1.TXT", "FOO~1   ", 2);
    EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
    // A pattern matches MS-DOS names: foo.txt is FOO.TXT, the upper-case file.
    create_image();
    r = hostdisk({"a:foo.txt", "b:"});
    EXPECT_EQ(r.err, fixture::banner() + fixture::file_line("FOO.TXT", "FOO     ", 1));
}

TEST_F(HostNamesRun, ALongNameGivenWholeFindsItsFile) {
    create_image();
    source_file("invoice_2024_01.txt", "A\r\n");
    source_file("invoice_2024_02.txt", "B\r\nB\r\n");
    test::run_result r = hostdisk({"a:invoice_2024_02.txt", "b:"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, fixture::banner() + fixture::file_line("INVOIC~2.TXT", "INVOIC~2", 2));
    r = hostdisk({"a:INVOIC~1.TXT", "b:"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, fixture::banner() + fixture::file_line("INVOIC~1.TXT", "INVOIC~1", 1));
}

// As on MS-DOS, ".." at the root of a drive stays there: no source path leaves the directory
// bound to its letter.
TEST_F(HostNamesRun, DotDotStaysAtTheRootOfTheDrive) {
    create_image();
    test::write_file(directory + "/secret.txt", "OUTSIDE\r\n");
    for (const char* path : {"a:../../../../etc/hostname", "a:..\\secret.txt", "a:sub/../../*.*"}) {
        test::run_result r = hostdisk({path, "b:"});
        EXPECT_EQ(r.exit_code, 1) << path;
        EXPECT_EQ(r.err, sjis("指定されたファイルがありません\n")) << path;
    }
    // A symbolic link inside the drive may lead out of it.
    ASSERT_EQ(symlink(directory.c_str(), (source + "/outside").c_str()), 0);
    test::run_result linked = hostdisk({"a:outside/secret.txt", "b:"});
    ASSERT_EQ(linked.exit_code, 0) << linked.err;
    EXPECT_EQ(linked.err, fixture::banner() + fixture::file_line("SECRET.TXT", "SECRET  ", 1));
    create_image();
    // Inside the drive the same path names the drive's own files.
    std::filesystem::create_directories(source + "/etc");
    test::write_file(source + "/etc/hostname", "INSIDE\r\n");
    test::run_result r = hostdisk({"a:../../../../etc/hostname", "b:"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, fixture::banner() + fixture::file_line("HOSTNAME", "HOSTNAME", 1));
}

TEST_F(HostNamesRun, UtfEightConsoleShowsTheNamesInUtfEight) {
    create_image();
    source_file("ｳﾘｱｹﾞ.txt", "X\r\n");
    std::vector<std::string> arguments = {test::hostdisk_bin, "a:*.*", "b:"};
    test::run_result r = test::run_program(arguments, {{"HOSTDISK_A", source},
                                                       {"HOSTDISK_B", image},
                                                       {"HOSTDISK_CONSOLE", "utf-8"},
                                                       {"KC", "<unset>"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Right-aligned in twelve columns: three blanks before nine one-column characters.
    EXPECT_NE(r.err.find("\n   ｳﾘｱｹﾞ.TXT --> ｳﾘｱｹﾞ     変換中"), std::string::npos) << r.err;
}

}  // namespace
