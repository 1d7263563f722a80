// SPDX-License-Identifier: MIT
// MS-DOS paths, the directory search, text- and binary-mode reading, file dates.
#include "dos/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "drive/bios.h"
#include "host/drives.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

// Binds a drive letter for the length of a test.
struct bound_letter {
    ::bound_drive binding;
    // The letter becomes an index counted from 'A', so 'C' gives 2 and 'D' gives 3. Pass an
    // upper-case letter: 'c' would give 34.
    bound_letter(char letter, const std::string& path)
        : binding(test::drives(), letter - 'A', path) {}
};

// Runs a search to its end and returns the names in the order the search delivers them, which the
// callers compare exactly. Any nonzero result stops the loop, so a search that fails at once and
// one that matches nothing both give an empty list.
std::vector<std::string> found_names(const std::string& source_path) {
    dos_find_state state;
    std::vector<std::string> names;
    for (int r = dos_find_first(source_path, 0x01, state); r == 0; r = dos_find_next(state))
        names.push_back(state.name);
    return names;
}

std::string repeated(const std::string& piece, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += piece;
    return all;
}

// Reads byte by byte until a negative result, so an end and a read error both just finish the
// string. The text returned for a failed open keeps it apart from an empty file, which gives "".
std::string read_all(const std::string& dos_path, dos_open_mode mode) {
    auto file = dos_open(dos_path, mode);
    if (!file) return "(cannot open)";
    std::string all;
    for (int c = dos_read_byte(*file); c >= 0; c = dos_read_byte(*file))
        all.push_back(static_cast<char>(c));
    return all;
}

// Line by line, at most limit bytes a time: every piece but the last is limit bytes or ends
// with its one line end.
std::string read_all_by_lines(const std::string& dos_path, dos_open_mode mode, std::size_t limit) {
    auto file = dos_open(dos_path, mode);
    if (!file) return "(cannot open)";
    std::string all;
    std::vector<std::uint8_t> line(limit);
    // A count of 0 ends the loop for an end of file and for an error alike; the checks after the
    // loop tell the two apart.
    while (std::size_t n = dos_read_line(*file, line.data(), limit)) {
        std::string piece(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n));
        std::size_t end = piece.find('\n');
        // A piece without a line end must be full, or else be the last one, which one more byte
        // read proves by returning a negative value. With a line end, the first one found must be
        // the final byte, so a piece holding two lines fails too. For "A\rB" and limit 2 the
        // pieces are "A\r", which is full, and "B", which is short but last.
        EXPECT_TRUE(end == std::string::npos ? n == limit || dos_read_byte(*file) < 0
                                             : end == n - 1)
            << piece;
        all += piece;
    }
    EXPECT_FALSE(file->failed);
    EXPECT_TRUE(file->ended);
    return all;
}

// Seven does not divide 65536: 9362 full pieces cover 65534 bytes, so the next request straddles
// that offset. This exercises block reads over the same places where the byte reads cross.
std::string read_all_in_pieces(const std::string& dos_path, dos_open_mode mode) {
    auto file = dos_open(dos_path, mode);
    if (!file) return "(cannot open)";
    std::string all;
    std::uint8_t piece[7];
    while (std::size_t n = dos_read_bytes(*file, piece, sizeof piece))
        all.append(reinterpret_cast<const char*>(piece), n);
    EXPECT_FALSE(file->failed);
    return all;
}

TEST(DosPaths, HostPathOfADosPath) {
    std::string dir = test::make_temp_dir();
    bound_letter c('C', dir);
    bound_letter e('E', dir + "/diskette.d88");  // a diskette image, no directory
    // Index 3 is D, so "d:" is unbound here whatever was set before this test.
    drives_of_run().paths[3].clear();
    // Neither sub nor x.txt is created, so these results come from the path text alone. On a bound
    // drive ".." is folded and cannot climb above the root: in "c:sub/../../x.txt" the first ".."
    // removes sub and the second has nothing left to remove. A path with no drive letter just has
    // its backslashes turned round. A letter that is unbound, or bound to something other than a
    // directory, gives no path.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"c:*.txt", dir + "/*.txt"},
        {"C:*.txt", dir + "/*.txt"},
        {"c:\\sub\\x.txt", dir + "/sub/x.txt"},
        {"c:sub/x.txt", dir + "/sub/x.txt"},
        {"c:", dir},
        // ".." at the root of a drive stays at its root.
        {"c:..\\..\\..\\..\\etc\\hostname", dir + "/etc/hostname"},
        {"c:sub/../../x.txt", dir + "/x.txt"},
        {"c:\\..", dir},
        {"c:./sub/./x.txt", dir + "/sub/x.txt"},
        {"c:sub/../sub/", dir + "/sub/"},
        {"..\\x.txt", "../x.txt"},  // a host path: the host's own rules
        {"sub\\x.txt", "sub/x.txt"},
        {"\\data\\datafile", "/data/datafile"},
        {"/data/datafile", "/data/datafile"},
        {"x.txt", "x.txt"},
        {"d:x.txt", std::nullopt},
        {"e:x.txt", std::nullopt},
        {"q:x.txt", std::nullopt},
    };
    for (const auto& [dos_path, host] : cases) EXPECT_EQ(dos_host_path(dos_path), host) << dos_path;
}

TEST(DosPaths, WildcardMatch) {
    struct match_case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Name and pattern are each split at their last dot and the two parts compared separately.
    // "A.B.C" is thus "A.B" plus "C", so "*.C" matches it and "A.*" does not. A missing extension
    // counts as empty, which is why "*.*" takes README while "*" refuses FOO.TXT. A '?' may stand
    // for nothing at the end of a part, as in "FOO?" with FOO, but not in the middle: in "F?O"
    // with FO it uses up the O and leaves none for the pattern's last letter.
    const std::vector<match_case> cases = {
        {"*.*", "FOO.TXT", true},
        {"*.*", "README", true},
        {"*.*", "A.B.C", true},
        {"*", "README", true},
        {"*", "FOO.TXT", false},
        {"*.", "README", true},
        {"*.TXT", "foo.txt", true},
        {"*.txt", "FOO.TXT", true},
        {"*.TXT", "FOO.TX", false},
        {"*.TXT", "FOO.TXTX", false},
        {"F*.TXT", "FOO.TXT", true},
        {"F*.TXT", "BAR.TXT", false},
        {"FOO.TXT", "foo.txt", true},
        {"FOO.TXT", "FOO.TXT2", false},
        {"FOO", "FOO.TXT", false},
        {"FOO", "FOO", true},
        {"F?O.TXT", "FAO.TXT", true},
        {"F?O.TXT", "FO.TXT", false},
        {"FOO?.TXT", "FOO.TXT", true},
        {"FOO??", "FOO", true},
        {"FOO?", "FOOBA", false},
        {"??", "A", true},
        {"?", "A", true},
        {"*.T?T", "A.TXT", true},
        {"*.T??", "A.T", true},
        {"*.?", "A", true},
        {"A*B.TXT", "AXYZ.TXT", true},
        {"*X.TXT", "ABC.TXT", true},  // what follows '*' in its part plays no part
        {"*.*", "a.b.c", true},
        {"*.C", "A.B.C", true},
        {"A.B.*", "A.B.C", true},
        {"A.*", "A.B.C", false},
        {"LONGNAME.TEXT", "longname.text", true},
        {"FOO.", "FOO", true},
        {"FOO.", "FOO.", true},
        {"*.TXT", ".TXT", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos_name_matches(c.pattern, c.name), c.matches)
            << "pattern " << c.pattern << ", name " << c.name;
}

TEST(DosFind, RegularFilesSortedUnderUpperCaseNames) {
    std::string dir = test::make_temp_dir();
    for (const char* name : {"b.txt", "A.TXT", "c.Txt", "readme", ".hidden.txt", "zz.doc", "a_1",
                             "A1", "\xC3\xA9.txt", "Z.TXT"})
        test::write_file(dir + "/" + name, name);
    // The directory's name fits "*.txt", so its type alone has to keep it out of the results.
    std::filesystem::create_directory(dir + "/dir.txt");
    symlink((dir + "/zz.doc").c_str(), (dir + "/link.txt").c_str());  // a link to a file counts
    mkfifo((dir + "/pipe.txt").c_str(), 0600);                        // not a regular file
    // é has no Shift-JIS code: its file is _~RZAWDE.TXT.
    const std::vector<std::string> txt = {"A.TXT",    "B.TXT", "C.TXT",
                                          "LINK.TXT", "Z.TXT", "_~RZAWDE.TXT"};
    EXPECT_EQ(found_names(dir + "/*.txt"), txt);
    EXPECT_EQ(found_names(dir + "\\*.TXT"), txt);
    // "*" has an empty extension part, so just the names without an extension come back. The order
    // is by byte value, with '1' before '_'.
    EXPECT_EQ(found_names(dir + "/*"), (std::vector<std::string>{"A1", "A_1", "README"}));
    // Sorting uses the upper-case names: '.' comes before '1', which puts A.TXT ahead of A1, and
    // '_' comes after 'Z', which puts the made-up name last.
    EXPECT_EQ(found_names(dir + "/*.*"),
              (std::vector<std::string>{"A.TXT", "A1", "A_1", "B.TXT", "C.TXT", "LINK.TXT",
                                        "README", "Z.TXT", "ZZ.DOC", "_~RZAWDE.TXT"}));
    EXPECT_EQ(found_names(dir + "/README"), (std::vector<std::string>{"README"}));
    EXPECT_TRUE(found_names(dir + "/dir.txt").empty());
    // A name that starts with a dot stays hidden even when it is asked for exactly.
    EXPECT_TRUE(found_names(dir + "/.hidden.txt").empty());
    // A path that ends in a separator leaves an empty pattern, which matches nothing.
    EXPECT_TRUE(found_names(dir + "/").empty());
    EXPECT_TRUE(found_names(dir + "/missing/*.*").empty());
}

TEST(DosFind, DriveLetters) {
    std::string dir = test::make_temp_dir();
    std::filesystem::create_directory(dir + "/sub");
    test::write_file(dir + "/one.txt", "1");
    test::write_file(dir + "/sub/two.txt", "2");
    bound_letter c('C', dir);
    bound_letter e('E', dir + "/one.txt");  // bound to a file: a floppy drive
    drives_of_run().paths[3].clear();
    EXPECT_EQ(found_names("c:*.txt"), (std::vector<std::string>{"ONE.TXT"}));
    EXPECT_EQ(found_names("C:\\*.*"), (std::vector<std::string>{"ONE.TXT"}));
    EXPECT_EQ(found_names("c:\\sub\\*.txt"), (std::vector<std::string>{"TWO.TXT"}));
    // Letter case is ignored in the directory part as well as in the file name: the host directory
    // is called sub.
    EXPECT_EQ(found_names("c:\\SUB\\*.txt"), (std::vector<std::string>{"TWO.TXT"}));
    EXPECT_EQ(read_all("c:\\SUB\\TWO.TXT", dos_open_mode::text), "2");
    EXPECT_TRUE(found_names("d:*.*").empty());
    EXPECT_TRUE(found_names("e:*.*").empty());
    EXPECT_EQ(dos_open("d:one.txt", dos_open_mode::text), nullptr);
}

TEST(DosFind, RelativeToTheCurrentDirectory) {
    std::string dir = test::make_temp_dir();
    std::filesystem::create_directory(dir + "/data");
    test::write_file(dir + "/data/datafile", "x");
    test::write_file(dir + "/top.txt", "t");
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end.
    std::string previous = std::filesystem::current_path();
    // Stops the test on failure, since the relative names below would otherwise be looked up in
    // some other directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(found_names("*.txt"), (std::vector<std::string>{"TOP.TXT"}));
    EXPECT_EQ(read_all("TOP.TXT", dos_open_mode::text), "t");
    EXPECT_EQ(found_names("data\\datafile"), (std::vector<std::string>{"DATAFILE"}));
    EXPECT_EQ(read_all("data\\DATAFILE", dos_open_mode::text), "x");
    EXPECT_EQ(found_names("data/*.*"), (std::vector<std::string>{"DATAFILE"}));
    // Failed EXPECT checks above still reach this line. An ASSERT placed among them would return
    // early and leave later tests running in the temporary directory.
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

TEST(DosFind, TheFoundFileIsTheOneOpened) {
    std::string dir = test::make_temp_dir();
    test::write_file(dir + "/foo.txt", "lower");
    test::write_file(dir + "/FOO.TXT", "upper");
    test::write_file(dir + "/bar.txt", "bar");
    // Where letter case is ignored, the second write replaced the first file's content, so foo.txt
    // reads "upper" and there is no pair of names to tell apart.
    if (test::read_file(dir + "/foo.txt") != "lower")
        GTEST_SKIP() << "case-insensitive file system";
    std::string prefix = dir + "/";
    dos_find_state state;
    std::vector<std::string> contents;
    // Each file is opened and read between two steps of the search, so the search state has to
    // survive other file calls.
    for (int r = dos_find_first(prefix + "*.TXT", 0x01, state); r == 0; r = dos_find_next(state))
        contents.push_back(state.name + "=" + read_all(prefix + state.name, dos_open_mode::text));
    // Both files would become FOO.TXT in upper case, so neither gets that plain name and each
    // receives a distinct one with a tilde. Reading through those names must reach the matching
    // content.
    EXPECT_EQ(contents, (std::vector<std::string>{"BAR.TXT=bar", "FOO~TXTJ.TXT=upper",
                                                  "FOO~XWJ8.TXT=lower"}));
    // A name that was not found by a search is still opened letter case aside.
    EXPECT_EQ(read_all(prefix + "BAR.TXT", dos_open_mode::text), "bar");
    // Without a search, a name is looked up as an MS-DOS name first, then as a host name.
    EXPECT_EQ(read_all(prefix + "foo~xwj8.txt", dos_open_mode::text), "lower");
    EXPECT_EQ(read_all(prefix + "foo.txt", dos_open_mode::text), "lower");
    // No file has FOO.TXT as its MS-DOS name here, so the exact host name decides which of the two
    // is opened.
    EXPECT_EQ(read_all(prefix + "FOO.TXT", dos_open_mode::text), "upper");
    EXPECT_EQ(dos_open(prefix + "NONE.TXT", dos_open_mode::text), nullptr);
    EXPECT_EQ(dos_open(dir, dos_open_mode::binary), nullptr);  // a directory is no file
    bound_letter c('C', dir);
    EXPECT_EQ(dos_resolve_file("c:.."), dir + "/");  // the root, a directory: opens nothing
    EXPECT_EQ(dos_open("c:sub\\..\\..", dos_open_mode::binary), nullptr);
}

TEST(DosFind, AFoundNameOpensWhereItsDriveIsBoundNow) {
    std::string first = test::make_temp_dir();
    std::string second = test::make_temp_dir();
    test::write_file(first + "/A.TXT", "first");
    test::write_file(second + "/A.TXT", "second");
    dos_find_state state;
    {
        // The inner block ends this binding before C is bound to the second directory, while the
        // search state lives on outside it.
        bound_letter c('C', first);
        ASSERT_EQ(dos_find_first("c:*.TXT", 0x01, state), 0);
        EXPECT_EQ(read_all("c:" + state.name, dos_open_mode::text), "first");
    }
    bound_letter c('C', second);
    // The search result carries over just the name A.TXT; the drive is resolved again on each
    // open. A host path remembered from the search would give "first" here.
    EXPECT_EQ(read_all("c:" + state.name, dos_open_mode::text), "second");
}

TEST(DosRead, TextAndBinaryMode) {
    struct read_case {
        std::string bytes;
        std::string text;
    };
    // In text mode a carriage return is dropped when a line feed directly follows it, so "\r\r\n"
    // keeps its first one, and 0x1A ends the file, leaving a carriage return before it in place.
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\x1A" followed by "CD" would otherwise be one escape. The repeated case is 25000 times 8
    // bytes, 200000 in all, and so crosses three multiples of 65536.
    const std::vector<read_case> cases = {
        {"A\r\nB\r\n", "A\nB\n"},
        {"A\rB", "A\rB"},
        {"A\r\r\nB", "A\r\nB"},
        {"A\n\rB\r", "A\n\rB\r"},
        {"AB\x1A"
         "CD\r\n",
         "AB"},
        {"A\r\x1A"
         "B",
         "A\r"},
        {"\x1A", ""},
        {"", ""},
        {"\xE6\x97\xA5\r\n\xB1\x00\xFF", "\xE6\x97\xA5\n\xB1\x00\xFF"},
        {std::string(65535, 'x') + "\r\n" + "y", std::string(65535, 'x') + "\ny"},  // CR LF split
        {std::string(65536, 'x') + "\r\n", std::string(65536, 'x') + "\n"},
        {std::string(200000, 'z') + "\x1A", std::string(200000, 'z')},
        // Carriage returns on every line, across the refills; one early, 0x1A late.
        {repeated("ab\r\nc\rd\n", 25000), repeated("ab\nc\rd\n", 25000)},
        {"x\r\n" + std::string(70000, 'y') + "\r\x1A" + "z",
         "x\n" + std::string(70000, 'y') + "\r"},
    };
    std::string dir = test::make_temp_dir();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string path = dir + "/F" + std::to_string(i);
        test::write_file(path, cases[i].bytes);
        // Many checks sit inside the helpers, where a failure would not say which case was being
        // read.
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(read_all(path, dos_open_mode::text), cases[i].text);
        EXPECT_EQ(read_all_in_pieces(path, dos_open_mode::text), cases[i].text);
        EXPECT_EQ(read_all(path, dos_open_mode::binary), cases[i].bytes);
        EXPECT_EQ(read_all_in_pieces(path, dos_open_mode::binary), cases[i].bytes);
        // Limit 1 cuts after every byte and 2 can separate a carriage return from what follows it,
        // while 70000 asks for more than 65536 bytes at once. In text mode the 200000 z's come
        // back with that limit as 70000, 70000 and 60000.
        for (std::size_t limit : {1, 2, 81, 70000}) {
            EXPECT_EQ(read_all_by_lines(path, dos_open_mode::text, limit), cases[i].text) << limit;
            EXPECT_EQ(read_all_by_lines(path, dos_open_mode::binary, limit), cases[i].bytes)
                << limit;
        }
    }
}

TEST(DosRead, EndStaysEndAndAnErrorIsNoEnd) {
    std::string dir = test::make_temp_dir();
    test::write_file(dir + "/F",
                     "a\x1A"
                     "b");
    auto file = dos_open(dir + "/F", dos_open_mode::text);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dos_read_byte(*file), 'a');
    EXPECT_EQ(dos_read_byte(*file), dos_end_of_file);
    // A second read must not move past the 0x1A and return the 'b' stored after it.
    EXPECT_EQ(dos_read_byte(*file), dos_end_of_file);
    EXPECT_TRUE(file->ended);
    EXPECT_FALSE(file->failed);

    // Reading this process's memory from address 0 fails with an I/O error.
    for (dos_open_mode mode : {dos_open_mode::text, dos_open_mode::binary}) {
        // The open itself succeeds and the failure shows up at the first read, which is what
        // separates this from a file that cannot be opened.
        auto broken = dos_open("/proc/self/mem", mode);
        ASSERT_NE(broken, nullptr);
        EXPECT_EQ(dos_read_byte(*broken), dos_read_error);
        EXPECT_TRUE(broken->failed);
        EXPECT_EQ(dos_read_byte(*broken), dos_read_error);
        // Each reading function gets a newly opened file, because the first one already carries
        // its failed flag.
        auto again = dos_open("/proc/self/mem", mode);
        std::uint8_t piece[16];
        EXPECT_EQ(dos_read_bytes(*again, piece, sizeof piece), 0u);
        EXPECT_TRUE(again->failed);
        auto by_line = dos_open("/proc/self/mem", mode);
        EXPECT_EQ(dos_read_line(*by_line, piece, sizeof piece), 0u);
        EXPECT_TRUE(by_line->failed);
        // A count of 0 alone does not say why reading stopped. After an error failed is set and
        // ended stays clear, so a caller that loops until 0 can tell a broken read from a complete
        // one.
        EXPECT_FALSE(by_line->ended);
    }
}

TEST(DosDates, LastWriteDatePacked) {
    std::string dir = test::make_temp_dir();
    std::string path = dir + "/dated.txt";
    test::write_file(path, "x");
    struct date_case {
        int year, month, day;
        std::uint16_t packed;
    };
    // The year counts from 1980 in the bits above the lowest nine, then come the month from bit 5
    // and the day in the low five bits. In 16 bits that leaves seven for the year, so 2107 is the
    // last one: 2108 would need 128 << 9, which is 65536. Dates outside the range give 0, which no
    // real date can produce since months and days start at 1.
    const std::vector<date_case> cases = {
        {2005, 3, 12, (25 << 9) | (3 << 5) | 12},
        {1980, 1, 1, (1 << 5) | 1},
        {2107, 12, 31, (127 << 9) | (12 << 5) | 31},
        {1979, 12, 31, 0},
        {1970, 1, 1, 0},
        {2108, 1, 1, 0},
    };
    for (const auto& c : cases) {
        test::set_file_date(path, c.year, c.month, c.day);
        EXPECT_EQ(dos_file_date(path), std::optional<std::uint16_t>(c.packed)) << c.year;
        std::unique_ptr<dos_file> open = dos_open(path, dos_open_mode::text);
        ASSERT_TRUE(open);
        EXPECT_EQ(dos_file_date(*open), c.packed) << c.year;  // the same date, from the open file
    }
    // A missing file gives no value at all, unlike a file with a date out of range, which gives 0.
    EXPECT_EQ(dos_file_date(dir + "/missing.txt"), std::nullopt);
    // The loop left the file dated 2108, so a date within the range is set again. It packs to 25 *
    // 512 + 3 * 32 + 12 = 12908, and is asked for through a name in the other letter case.
    test::set_file_date(path, 2005, 3, 12);
    EXPECT_EQ(dos_file_date(dir + "/DATED.TXT"), std::optional<std::uint16_t>(12908));
}

TEST(DosDates, SystemDateIsToday) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The expected date is in local time, not UTC; the two can differ by a day.
    localtime_r(&now, &local);
    dos_date today = dos_system_date();
    // The C library counts years from 1900 and months from 0, while dos_date holds the full year
    // and months from 1.
    EXPECT_EQ(today.year, local.tm_year + 1900);
    EXPECT_EQ(today.month, local.tm_mon + 1);
    EXPECT_EQ(today.day, local.tm_mday);
}

}  // namespace
