// SPDX-License-Identifier: MIT
// Host file names as MS-DOS sees them: Shift-JIS, 8.3 names kept, aliases for the rest, and
// the names through whole runs onto D88 and IMD diskettes.
#include "dos/dos_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
        // Too long: three bytes of the basis, never half a double-byte character, '~' and the
        // hash digits.
        {{{"invoice_2024_01.txt", "INV~FNM7.TXT"},
          {"invoice_2024_02.txt", "INV~IWJ1.TXT"},
          {"会議資料まとめ.txt", sjis("会~DZEG8.TXT")},
          {"A会議資料.text", sjis("A会~RNDW.TEX")},
          {"AB会議資料.txt", "AB~MSVF8.TXT"},  // 会 would be cut in half
          {"ｱｲｳｴｵｶｷｸｹ.txt", sjis("ｱｲｳ~U49F.TXT")},
          {"toolongname", "TOO~46GX"}}},
        // Names that fold to the same 8.3 name all take their aliases.
        {{{"memo.txt", "MEM~DYRO.TXT"}, {"MEMO.TXT", "MEM~P7HK.TXT"}}},
        {{{"foo.txt", "FOO~XWJ8.TXT"}, {"Foo.txt", "FOO~57VM.TXT"}, {"FOO.TXT", "FOO~TXTJ.TXT"}}},
        {{{"Foo.txt", "FOO~57VM.TXT"}, {"foo.txt", "FOO~XWJ8.TXT"}, {"BAR.TXT", "BAR.TXT"}}},
        // Characters that MS-DOS forbids, blanks and dots.
        {{{"my file.txt", "MYF~HAPM.TXT"},
          {"a*b?.txt", "A_B~JYOS.TXT"},
          {"line\nend", "LIN~SM97"},
          {"back\\slash.c", "BAC~0KFV.C"},
          {"A.B.C", "AB~72DX0.C"},
          {"v1.2.tar.gz", "V12~KKJQ.GZ"},
          {"foo.", "FOO~F7FO"},
          {"[x]=1;2", "_X_~EBWA"},
          {" .txt", "~L989TO1.TXT"}}},
        // Not representable in Shift-JIS, or bytes of neither code.
        {{{"é.txt", "_~RZAWDE.TXT"}, {"\xFF\xFE.txt", "__~QZ4AY.TXT"}, {"¥100", "_10~7XL6"}}},
        // Not UTF-8: taken as Shift-JIS; the trail byte 5Ch of ソ is no separator.
        {{{"\x83\x41\x83\x43.txt", "\x83\x41\x83\x43.TXT"}, {"ソ.txt", "\x83\x5C.TXT"}}},
        // The same Shift-JIS name from UTF-8 and from Shift-JIS bytes: two aliases.
        {{{"アイ.TXT", sjis("ア~ZFR31.TXT")}, {"\x83\x41\x83\x43.txt", sjis("ア~L7TWR.TXT")}}},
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

// The alias comes from the name alone: FNV-1a of 32 bits over the host name's bytes, its
// base-36 digits lowest first. The figures come from a separate working of that
// definition, so that a change of the hash (which would rename every data set a user made)
// fails here.
TEST(DosNames, TheAliasIsTheHashOfTheWholeName) {
    EXPECT_EQ(dos_name_hash(""), 2166136261u);
    EXPECT_EQ(dos_name_hash("a"), 0xE40C292Cu);
    EXPECT_EQ(dos_name_hash("invoice_2024_01.txt"), 0x8746156Bu);
    // 0x8746156B = 2269517163: digits F N M 7 ... lowest first.
    EXPECT_EQ(dos_stable_alias("invoice_2024_01.txt"), "INV~FNM7.TXT");
    // A name without a basis has seven digits.
    EXPECT_EQ(dos_stable_alias(" .txt"), "~L989TO1.TXT");
    // Whatever the directory holds besides it.
    const std::vector<std::vector<std::string>> folders = {
        {"invoice_2024_01.txt"},
        {"invoice_2024_01.txt", "invoice_2024_02.txt"},
        {"invoice_2024_00.txt", "invoice_2024_01.txt", "INVOIC~1.TXT", "INV~1.TXT"},
    };
    for (const auto& folder : folders) {
        std::vector<std::string> names = dos_names_of(folder);
        auto at = std::find(folder.begin(), folder.end(), "invoice_2024_01.txt") - folder.begin();
        EXPECT_EQ(names[static_cast<std::size_t>(at)], "INV~FNM7.TXT") << folder.size();
    }
}

// Two names of one directory with the same alias: the later in host byte order takes the next
// free form (the hash counted up by one), and so does an alias that a file's own 8.3 name
// holds.
TEST(DosNames, AnAliasTakenGoesToTheNextFreeForm) {
    ASSERT_EQ(dos_stable_alias("report_04770.txt"), "REP~8NPE.TXT");
    ASSERT_EQ(dos_stable_alias("report_08882.txt"), "REP~8NPE.TXT");
    struct collision_case {
        std::vector<std::string> hosts;
        std::vector<std::string> names;
        std::vector<dos_directory_names::moved_alias> moved;
    };
    const std::vector<collision_case> cases = {
        {{"report_08882.txt", "report_04770.txt"},
         {"REP~9NPE.TXT", "REP~8NPE.TXT"},
         {{0, "REP~8NPE.TXT", 1}}},
        // A file whose own name is the alias keeps it; both others move on, in byte order.
        {{"report_04770.txt", "REP~8NPE.TXT", "report_08882.txt"},
         {"REP~9NPE.TXT", "REP~8NPE.TXT", "REP~ANPE.TXT"},
         {{0, "REP~8NPE.TXT", 1}, {2, "REP~8NPE.TXT", 1}}},
        // The next form is taken too: the one after it.
        {{"report_08882.txt", "REP~9NPE.TXT", "report_04770.txt"},
         {"REP~ANPE.TXT", "REP~9NPE.TXT", "REP~8NPE.TXT"},
         {{0, "REP~8NPE.TXT", 2}}},
    };
    for (const collision_case& c : cases) {
        dos_directory_names found = dos_directory_names_of(c.hosts);
        EXPECT_EQ(found.names, c.names) << c.hosts.front();
        ASSERT_EQ(found.moved.size(), c.moved.size()) << c.hosts.front();
        for (std::size_t k = 0; k < c.moved.size(); ++k) {
            EXPECT_EQ(found.moved[k].entry, c.moved[k].entry);
            EXPECT_EQ(found.moved[k].alias, c.moved[k].alias);
            EXPECT_EQ(found.moved[k].holder, c.moved[k].holder);
        }
    }
}

TEST(DosNames, ManyAliasesOfOneBasis) {
    std::vector<std::string> hosts;
    for (int k = 0; k < 5000; ++k) hosts.push_back("report_" + std::to_string(10000 + k) + ".txt");
    dos_directory_names found = dos_directory_names_of(hosts);
    std::vector<std::string> sorted = found.names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    std::size_t moved = 0;
    for (std::size_t k = 0; k < hosts.size(); ++k) {
        EXPECT_TRUE(is_short_name(found.names[k])) << found.names[k];
        EXPECT_EQ(found.names[k].substr(0, 4), "REP~");
        bool is_moved = moved < found.moved.size() && found.moved[moved].entry == k;
        if (is_moved) ++moved;
        EXPECT_EQ(found.names[k] == dos_stable_alias(hosts[k]), !is_moved) << hosts[k];
    }
    EXPECT_EQ(moved, found.moved.size());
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
        {"A.B.C", "AB~72DX0.C", "AB~72DX0"},
        {"ｳﾘｱｹﾞ.txt", sjis("ｳﾘｱｹﾞ.TXT"), sjis("ｳﾘｱｹﾞ   ")},
        {"会議.txt", sjis("会議.TXT"), sjis("会議    ")},
        {"会議資料まとめ.txt", sjis("会~DZEG8.TXT"), sjis("会~DZEG8")},
        {"A会議資料.txt", sjis("A会~8G59.TXT"), sjis("A会~8G59")},
        {"invoice_2024_01.txt", "INV~FNM7.TXT", "INV~FNM7"},
        {"invoice_2024_02.txt", "INV~IWJ1.TXT", "INV~IWJ1"},
        {"MEMO.TXT", "MEM~P7HK.TXT", "MEM~P7HK"},
        {"memo.txt", "MEM~DYRO.TXT", "MEM~DYRO"},
        {"my file.txt", "MYF~HAPM.TXT", "MYF~HAPM"},
        {"a*b?.txt", "A_B~JYOS.TXT", "A_B~JYOS"},
        {"line\nend.txt", "LIN~QQ1E.TXT", "LIN~QQ1E"},
        {"back\\slash.txt", "BAC~5HXQ.TXT", "BAC~5HXQ"},
        {"ソ.txt", "\x83\x5C.TXT", "\x83\x5C      "},
        {"\xB1\xB2.txt", "\xB1\xB2.TXT", "\xB1\xB2      "},  // ｱｲ as Shift-JIS bytes
        {"é.txt", "_~RZAWDE.TXT", "_~RZAWDE"},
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
    std::string expected = fixture::banner() + fixture::file_line("FOO~TXTJ.TXT", "FOO~TXTJ", 1) +
                           fixture::file_line("FOO~XWJ8.TXT", "FOO~XWJ8", 2);
    EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
    // A pattern without wildcards that is one of the two names finds that file.
    for (const auto& [pattern, line] :
         {std::pair{"a:foo.txt", fixture::file_line("FOO~XWJ8.TXT", "FOO~XWJ8", 2)},
          std::pair{"a:FOO.TXT", fixture::file_line("FOO~TXTJ.TXT", "FOO~TXTJ", 1)}}) {
        create_image();
        r = hostdisk({pattern, "b:"});
        EXPECT_EQ(r.err, fixture::banner() + line) << pattern;
    }
    // Another letter case finds neither: each is one of two.
    create_image();
    r = hostdisk({"a:Foo.txt", "b:"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, sjis("指定されたファイルがありません\n"));
}

TEST_F(HostNamesRun, ALongNameGivenWholeFindsItsFile) {
    create_image();
    source_file("invoice_2024_01.txt", "A\r\n");
    source_file("invoice_2024_02.txt", "B\r\nB\r\n");
    test::run_result r = hostdisk({"a:invoice_2024_02.txt", "b:"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, fixture::banner() + fixture::file_line("INV~IWJ1.TXT", "INV~IWJ1", 2));
    r = hostdisk({"a:INV~FNM7.TXT", "b:"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, fixture::banner() + fixture::file_line("INV~FNM7.TXT", "INV~FNM7", 1));
}

// A host name given whole finds its file whatever the letter case of a-z, as MS-DOS names
// are found, when no other file of the folder has that name so; of two that have, only the
// one of exactly that name is found.
TEST_F(HostNamesRun, AHostNameGivenWholeFindsItsFileInAnyLetterCase) {
    source_file("my file.txt", "A\r\n");
    source_file("Report 2024.txt", "B\r\nB\r\n");
    source_file("case twin.txt", "C\r\nC\r\nC\r\n");
    source_file("Case Twin.txt", "D\r\nD\r\nD\r\nD\r\n");
    if (test::read_file(source + "/case twin.txt") != "C\r\nC\r\nC\r\n")
        GTEST_SKIP() << "case-insensitive file system";
    struct named_case {
        const char* source;
        int records;  // of the file found; 0: none is
    };
    const std::vector<named_case> cases = {
        {"a:my file.txt", 1},     {"a:MY FILE.TXT", 1},   {"a:My File.Txt", 1},
        {"a:report 2024.TXT", 2}, {"a:case twin.txt", 3}, {"a:Case Twin.txt", 4},
        {"a:CASE TWIN.TXT", 0},   {"a:my  file.txt", 0},  {"a:my file.txt.", 0},
    };
    for (const named_case& c : cases) {
        SCOPED_TRACE(c.source);
        create_image();
        test::run_result r = hostdisk({c.source, "b:"});
        if (c.records == 0) {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.err, sjis("指定されたファイルがありません\n"));
            continue;
        }
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string done = test::sjis_of(text::record_count_done, c.records);
        EXPECT_NE(r.err.find(done), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(" --> "), r.err.rfind(" --> ")) << r.err;  // one file
    }
}

// The active labels of the diskette, each with the sectors of its extent (small data sets,
// within one track), by data set name.
std::map<std::string, std::string> data_sets_on(const fixture::diskette_reader& disk) {
    std::map<std::string, std::string> found;
    for (const auto& [cchss, half] : fixture::label_places(0)) {
        fixture::label_text label = disk.label(cchss, half);
        if (label.state() != "HDR") continue;
        int begin = std::stoi(label.field(beginning_of_extent_field));
        int end = std::stoi(label.field(end_of_extent_field));
        EXPECT_EQ(begin / 100, end / 100) << label.name();
        found[label.name()] = label.bytes + disk.sectors(begin, end - begin + 1);
    }
    return found;
}

// A file added to the folder between two runs changes no other file's name: the second run
// stores the new file under a name of its own, every data set of the first run stays as it
// was, and no file is refused as a duplicate of a data set another file made. (A file of the
// first run whose name stays is refused as the duplicate of its own data set, as every rerun
// refuses it.)
TEST_F(HostNamesRun, AFileAddedBetweenRunsLeavesTheOtherNamesAlone) {
    struct stored {
        std::string host;
        int lines;
    };
    struct two_runs {
        std::vector<stored> first;
        stored added;
        std::string first_lines;             // the first run's console after the banner
        std::string second_lines;            // and the second's
        std::vector<std::string> data_sets;  // on the diskette at the end
    };
    auto lines_of = [](int count) {
        std::string lines;
        for (int n = 0; n < count; ++n) lines += "LINE\r\n";
        return lines;
    };
    auto data_set = [](const std::string& dos) {
        return (dos.substr(0, dos.find('.')) + "        ").substr(0, 8);
    };
    auto line = [&](const std::string& dos, int records) {
        return fixture::file_line(dos, data_set(dos), records);
    };
    auto refused = [&](const std::string& dos) {
        return fixture::file_line_head(dos, data_set(dos)) + text::cursor_back_13 +
               test::sjis_of(text::duplicate_data_set);
    };
    const std::vector<two_runs> cases = {
        {{{"invoice_2024_02.txt", 2}},
         {"invoice_2024_01.txt", 1},
         line("INV~IWJ1.TXT", 2),
         line("INV~FNM7.TXT", 1) + refused("INV~IWJ1.TXT"),
         {"INV~FNM7", "INV~IWJ1"}},
        // Case twins: both take their aliases once both are there, so the one that kept its
        // name is stored once more under its alias.
        {{{"MEMO.TXT", 1}},
         {"memo.txt", 2},
         line("MEMO.TXT", 1),
         line("MEM~DYRO.TXT", 2) + line("MEM~P7HK.TXT", 1),
         {"MEMO    ", "MEM~DYRO", "MEM~P7HK"}},
        {{{"memo.txt", 2}},
         {"MEMO.TXT", 1},
         line("MEMO.TXT", 2),
         line("MEM~DYRO.TXT", 2) + line("MEM~P7HK.TXT", 1),
         {"MEMO    ", "MEM~DYRO", "MEM~P7HK"}},
    };
    for (const two_runs& c : cases) {
        SCOPED_TRACE(c.added.host);
        std::filesystem::remove_all(source);
        std::filesystem::create_directory(source);
        create_image();
        for (const stored& f : c.first) source_file(f.host, lines_of(f.lines));
        test::run_result r = hostdisk({"a:*.TXT", "b:"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, fixture::banner() + c.first_lines);
        std::map<std::string, std::string> before = data_sets_on(reader());

        source_file(c.added.host, lines_of(c.added.lines));
        if (std::distance(std::filesystem::directory_iterator(source),
                          std::filesystem::directory_iterator()) != 2)
            GTEST_SKIP() << "case-insensitive file system";
        r = hostdisk({"a:*.TXT", "b:"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string expected = fixture::banner() + c.second_lines;
        EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
        std::map<std::string, std::string> after = data_sets_on(reader());
        for (const auto& [name, bytes] : before) EXPECT_EQ(after[name], bytes) << name;
        std::vector<std::string> names;
        for (const auto& [name, bytes] : after) names.push_back(name);
        EXPECT_EQ(names, c.data_sets);
    }
}

// On the locale console, a file that could not take its own alias is said before the banner,
// and a refusal names the data set and the host file; the original console has neither.
TEST_F(HostNamesRun, TheLocaleConsoleNamesTheHostFiles) {
    create_image();
    source_file("report_04770.txt", "A\r\n");
    source_file("report_08882.txt", "B\r\nB\r\n");
    source_file("会議資料まとめ.txt", "C\r\n");
    struct console_case {
        test::environment env;
        bool utf8;
        std::string moved;    // the line of the moved alias, in UTF-8
        std::string refused;  // the refusal of the kanji file in the second run, in UTF-8
    };
    const std::vector<console_case> cases = {
        {{{"LANG", "C.UTF-8"}},
         true,
         "report_08882.txt : 別名 REP~8NPE.TXT は report_04770.txt のものなので REP~9NPE.TXT "
         "とします\n",
         "同名のデータセット 会~DZEG8 が既に存在するので 会議資料まとめ.txt は変換しません.\n"},
        {{{"LANG", "ja_JP.SJIS"}},
         false,
         "report_08882.txt : 別名 REP~8NPE.TXT は report_04770.txt のものなので REP~9NPE.TXT "
         "とします\n",
         "同名のデータセット 会~DZEG8 が既に存在するので 会議資料まとめ.txt は変換しません.\n"},
        {{{"LANG", "en_US.UTF-8"}},
         true,
         "report_08882.txt : its alias REP~8NPE.TXT is the name of report_04770.txt, so it is "
         "REP~9NPE.TXT\n",
         "A data set 会~DZEG8 exists already: 会議資料まとめ.txt is not converted.\n"},
    };
    for (const console_case& c : cases) {
        SCOPED_TRACE(c.env.front().second);
        create_image();
        test::environment env = {
            {"LANGUAGE", "<unset>"}, {"LC_ALL", "<unset>"},           {"LC_MESSAGES", "<unset>"},
            {"LC_CTYPE", "<unset>"}, {"HOSTDISK_CONSOLE", "<unset>"}, {"HOSTDISK_TRACE", "<unset>"},
            {"KC", "<unset>"},       {"HOSTDISK_A", source},          {"HOSTDISK_B", image}};
        env.insert(env.end(), c.env.begin(), c.env.end());
        auto shown = [&](const std::string& utf8) {
            return c.utf8 ? utf8 : test::iconv_to_sjis(utf8);
        };
        std::vector<std::string> argv = {test::hostdisk_bin, "a:*.TXT", "b:"};
        test::run_result first = test::run_program(argv, env);
        ASSERT_EQ(first.exit_code, 0) << first.err;
        EXPECT_EQ(first.err.rfind(shown(c.moved), 0), 0u) << first.err;
        EXPECT_EQ(first.err.find(shown(c.moved), 1), std::string::npos) << first.err;
        test::run_result second = test::run_program(argv, env);
        ASSERT_EQ(second.exit_code, 0) << second.err;
        EXPECT_NE(second.err.find(shown(c.refused)), std::string::npos) << second.err;
        EXPECT_EQ(second.err.find(shown(c.utf8 ? "同名のファイル" : "A file of")),
                  std::string::npos)
            << second.err;
    }
    // The original console: the seed's lines alone.
    create_image();
    test::run_result first = hostdisk({"a:*.TXT", "b:"});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    std::string expected = fixture::banner() + fixture::file_line("REP~8NPE.TXT", "REP~8NPE", 1) +
                           fixture::file_line("REP~9NPE.TXT", "REP~9NPE", 2) +
                           fixture::file_line(sjis("会~DZEG8.TXT"), sjis("会~DZEG8"), 1);
    EXPECT_EQ(first.err, expected) << test::first_difference(expected, first.err);
    test::run_result second = hostdisk({"a:会議資料まとめ.txt", "b:"});
    EXPECT_EQ(second.err, fixture::banner() +
                              fixture::file_line_head(sjis("会~DZEG8.TXT"), sjis("会~DZEG8")) +
                              text::cursor_back_13 + test::sjis_of(text::duplicate_data_set));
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
