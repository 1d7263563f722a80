// SPDX-License-Identifier: MIT
// UTF-8 files through HOSTDISK_SOURCE=utf-8 hostdisk and back through extract --all: the text
// comes back less trailing blanks, with the geta mark where a character has no Shift-JIS form;
// the warnings about codes, each once; the files of extract --all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "image_tool/output_files.h"
#include "image_tool/texts.h"
#include "image_tool/tool_support.h"
#include "support/diskette.h"
#include "support/test_support.h"
#include "text/sjis.h"

namespace {

// Counts overlapping matches too, because the search resumes one byte after the last hit: "aa"
// occurs twice in "aaa". The tests use it to tell a warning given once from one that is repeated
// or absent.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Encodes each code point of the inclusive range by hand as three UTF-8 bytes, which is valid only
// from U+0800 to U+FFFF. U+FF61 gives EF BD A1: the top 4 bits, the middle 6 and the low 6.
std::string half_width_katakana(unsigned from, unsigned to) {
    std::string all;
    for (unsigned cp = from; cp <= to; ++cp)
        all += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                static_cast<char>(0x80 | (cp & 0x3F))};
    return all;
}

// Only BackThroughExtractAll compares the field back. The other tests leave it empty and check
// their results themselves.
struct source_file {
    const char* name;  // also the data set's name, less ".TXT"
    std::string utf8;
    std::string back;  // what extract --encoding utf-8 gives
};

// One kind of character per file; every line fits one record with its shift codes.
std::vector<source_file> source_files() {
    // The 63 half-width characters are split into lines of 31 and 32. The second line ends in CR
    // LF in the source but is expected back with LF alone, so this file covers that line ending as
    // well.
    const std::string kana1 = half_width_katakana(0xFF61, 0xFF7F);
    const std::string kana2 = half_width_katakana(0xFF80, 0xFF9F);
    return {
        {"ASCII.TXT", "Hello, world   \n  indented\n!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n",
         "Hello, world\n  indented\n!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n"},
        {"KANJI.TXT", "漢字とかなカナ\n全角ＡＢＣ　空白\n①Ⅹ㈱髙﨑\n",
         "漢字とかなカナ\n全角ＡＢＣ　空白\n①Ⅹ㈱髙﨑\n"},
        {"KANA.TXT", kana1 + "\n" + kana2 + "\r\n", kana1 + "\n" + kana2 + "\n"},
        {"OUTSIDE.TXT", "euro € emoji 😀\nplain\nhangul 한글 é\n",
         "euro 〓 emoji 〓\nplain\nhangul 〓〓 〓\n"},
        {"BOM.TXT",
         "\xEF\xBB\xBF"
         "first 一\nsecond\n",
         "first 一\nsecond\n"},
        {"FOLDS.TXT", "〜 ¥100\n", "～ \\100\n"},  // written as look-alikes
    };
}

struct workspace {
    std::string dir, source, image;
};

// Writes the files below a new temporary directory and formats an empty diskette image beside
// them, so no two workspaces share state. A failed mkdir is recorded with EXPECT, which does not
// stop the calling test.
workspace make_workspace(const std::vector<source_file>& files) {
    workspace w;
    w.dir = test::make_temp_dir();
    w.source = w.dir + "/source";
    w.image = w.dir + "/disk.d88";
    EXPECT_EQ(test::run_program({"/bin/mkdir", w.source}).exit_code, 0);
    for (const source_file& f : files) test::write_file(w.source + "/" + f.name, f.utf8);
    test::formatted_diskette({.path = w.image});
    return w;
}

// Runs the converter from drive a: to drive b:, which the environment maps to the source directory
// and the image. KC goes in front of the caller's variables, so a KC that a test passes comes
// later in the list, as the case with KC=KIES needs. The environment is taken by value, so the
// caller's list stays unchanged.
test::run_result hostdisk(const workspace& w, std::vector<std::string> options,
                          test::environment env) {
    std::vector<std::string> argv = {test::hostdisk_bin, "a:*.TXT", "b:"};
    argv.insert(argv.end(), options.begin(), options.end());
    env.insert(env.begin(), {"KC", "<unset>"});
    env.insert(env.end(), {{"HOSTDISK_A", w.source}, {"HOSTDISK_B", w.image}});
    return test::run_program(argv, env);
}

// The expected messages are UTF-8 literals in this source, so they match the program's output only
// when its console encoding is UTF-8 too.
const test::environment utf8_console = {{"HOSTDISK_CONSOLE", "utf-8"}};

TEST(Utf8Source, BackThroughExtractAll) {
    for (const char* code : {"JEF", "KEIS", "EJSE"}) {
        SCOPED_TRACE(code);
        const std::vector<source_file> files = source_files();
        // Each code gets a new workspace. With a shared output directory, extract --all would
        // refuse to replace the files of the previous round.
        workspace w = make_workspace(files);
        test::environment env = utf8_console;
        env.push_back({"HOSTDISK_SOURCE", "utf-8"});
        test::run_result run = hostdisk(w, {std::string("/KC=") + code}, env);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        // The first count excludes such a warning for any other file, and the second pins down its
        // text. The five characters are the euro sign, the emoji, two hangul syllables and the e
        // with acute. The emoji counts once although it takes four bytes in UTF-8. FOLDS.TXT must
        // not warn, although its text changes.
        EXPECT_EQ(count_of(run.err, "〓にしました"), 1u) << run.err;
        EXPECT_EQ(
            count_of(run.err, "OUTSIDE.TXT : Shift-JIS にない文字 5 個を〓にしました (行 1, 3)\n"),
            1u)
            << run.err;
        // With the source encoding named explicitly, no message about the encoding is expected.
        EXPECT_EQ(count_of(run.err, "UTF-8"), 0u) << run.err;

        const std::string out = w.dir + "/out";
        test::run_result extracted =
            test::image_tool({"extract", w.image, "--all", "--output-dir", out, "--kanji-code",
                              code, "--encoding", "utf8"});
        ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
        EXPECT_EQ(extracted.err, "");
        for (const source_file& f : files) {
            // The data set name has no extension, so the four characters of ".TXT" are cut off and
            // extract's own ".txt" is added: KANJI.TXT comes back as KANJI.txt.
            std::string name = f.name;
            std::string path = out + "/" + name.substr(0, name.size() - 4) + ".txt";
            std::string back = test::read_file(path);
            EXPECT_EQ(back, f.back) << path << ": " << test::first_difference(f.back, back);
        }
    }
}

// The warning of a Shift-JIS run on UTF-8 files, the choice of auto, and the names that name no
// code: each once, and none where nothing is wrong.
TEST(Utf8Source, WarningsEachOnce) {
    const std::string japanese = "日本語のテキスト\n";
    const std::vector<source_file> files = {
        {"U.TXT", japanese, ""},
        {"S.TXT", test::iconv_convert(japanese, "UTF-8", "CP932"), ""},
        {"B.TXT", "\xEF\xBB\xBFplain\n", ""},
        {"A.TXT", "plain\n", ""},
    };
    struct warning_case {
        const char* what;
        std::vector<std::string> options;
        test::environment env;
        std::vector<std::string> once;  // each exactly once
        std::vector<std::string> never;
    };
    const std::string looks =
        " は UTF-8 のようですが Shift-JIS として変換しました "
        "(HOSTDISK_SOURCE=utf-8 で UTF-8 から変換)\n";
    const std::vector<warning_case> cases = {
        {"a Shift-JIS run on UTF-8 files",
         {},
         {{"HOSTDISK_SOURCE", "sjis"}},
         {"\nU.TXT" + looks, "\nB.TXT" + looks},
         {"S.TXT" + looks, "A.TXT" + looks, "ありません", "から変換しました"}},
        {"the automatic choice by default says UTF-8 only",
         {},
         {},
         {"\nU.TXT : UTF-8 から変換しました\n", "\nB.TXT : UTF-8 から変換しました\n"},
         {"Shift-JIS から変換しました", "のようですが", "ありません"}},
        {"auto says what it chose",
         {},
         {{"HOSTDISK_SOURCE", "auto"}},
         {"U.TXT : UTF-8 から変換しました\n", "B.TXT : UTF-8 から変換しました\n",
          "S.TXT : Shift-JIS から変換しました\n", "A.TXT : Shift-JIS から変換しました\n"},
         {"のようですが"}},
        {"/KC= naming nothing",
         {"/KC=KIES"},
         {},
         {"/KC=KIES は漢字コードの種類ではありません. JEF で変換します\n"},
         {"環境変数"}},
        {"KC naming nothing",
         {},
         {{"KC", "KIES"}},
         {"環境変数 \"KC\" の値 \"KIES\" は漢字コードの種類ではありません. JEF で変換します\n"},
         {}},
        {"KC naming nothing, but /KC= names a code",
         {"/KC=EJSE"},
         {{"KC", "KIES"}},
         {" (漢字ｺｰﾄﾞ : EJSE)\n"},
         {"漢字コードの種類ではありません"}},
        {"HOSTDISK_SOURCE naming nothing",
         {},
         {{"HOSTDISK_SOURCE", "latin1"}},
         {"環境変数 \"HOSTDISK_SOURCE\" の値 \"latin1\" は sjis､utf-8､auto の何れでもありません. "
          "Shift-JIS として変換します\n"},
         {}},
    };
    for (const warning_case& c : cases) {
        workspace w = make_workspace(files);
        test::environment env = utf8_console;
        env.insert(env.end(), c.env.begin(), c.env.end());
        if (c.env.empty() || c.env[0].first != "HOSTDISK_SOURCE")
            env.push_back({"HOSTDISK_SOURCE", "<unset>"});
        test::run_result r = hostdisk(w, c.options, env);
        EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
        for (const std::string& text : c.once)
            EXPECT_EQ(count_of(r.err, text), 1u) << c.what << ": " << text << " in\n" << r.err;
        for (const std::string& text : c.never)
            EXPECT_EQ(count_of(r.err, text), 0u) << c.what << ": " << text << " in\n" << r.err;
    }
}

// On a Shift-JIS console the warning is Shift-JIS, and the UTF-8 file converted as Shift-JIS
// makes extract suggest HOSTDISK_SOURCE=utf-8.
TEST(Utf8Source, WarningInShiftJisAndExtractHint) {
    workspace w = make_workspace({{"U.TXT", "日本語のテキストです。かな漢字\n", ""}});
    test::run_result r =
        hostdisk(w, {}, {{"HOSTDISK_CONSOLE", "sjis"}, {"HOSTDISK_SOURCE", "sjis"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string warning = test::iconv_convert(
        "U.TXT は UTF-8 のようですが Shift-JIS として変換しました (HOSTDISK_SOURCE=utf-8 で UTF-8 "
        "から変換)\n",
        "UTF-8", "CP932");
    EXPECT_EQ(count_of(r.err, warning), 1u) << r.err;
    test::run_result x = test::image_tool({"extract", w.image, "U", "--kanji-code", "JEF"});
    EXPECT_EQ(x.exit_code, 0);
    EXPECT_EQ(count_of(x.err, "looks like UTF-8 that was converted as Shift-JIS"), 1u) << x.err;
    // Shift-JIS records in JEF read as KEIS: the hint names the code that reads them.
    test::write_file(w.source + "/S.TXT", test::iconv_convert("かな漢字です\n", "UTF-8", "CP932"));
    ASSERT_EQ(hostdisk(w, {"/KC=JEF"}, {{"HOSTDISK_SOURCE", "<unset>"}}).exit_code, 0);
    test::run_result keis = test::image_tool({"extract", w.image, "S", "--kanji-code", "KEIS"});
    EXPECT_EQ(count_of(keis.err, "read better with --kanji-code JEF --shift-mode 0"), 1u)
        << keis.err;
    EXPECT_EQ(count_of(keis.err, "UTF-8"), 0u) << keis.err;
}

TEST(Utf8Source, ExtractAllRefusesToOverwrite) {
    workspace w = make_workspace({{"A.TXT", "one\n", ""}, {"B.TXT", "two\n", ""}});
    ASSERT_EQ(hostdisk(w, {}, {}).exit_code, 0);
    const std::string out = w.dir + "/out";
    // The test does not create the output directory; extract --all has to make it.
    ASSERT_EQ(test::image_tool({"extract", w.image, "--all", "--output-dir", out}).exit_code, 0);
    EXPECT_EQ(test::read_file(out + "/A.txt"), "one\n");
    test::write_file(out + "/B.txt", "kept");
    // A.txt is removed while B.txt stays, so the refusal concerns the second file. If extract
    // checked each file just before writing it, A.txt would reappear; its absence below shows that
    // all targets are checked before the first write.
    unlink((out + "/A.txt").c_str());
    test::run_result again = test::image_tool({"extract", w.image, "--all", "--output-dir", out});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.err, "hostdisk-image extract: " + out +
                             "/B.txt already exists (use --force to replace it)\n");
    EXPECT_EQ(test::read_file(out + "/B.txt"), "kept");
    EXPECT_FALSE(test::file_exists(out + "/A.txt"));  // nothing written at all
    test::run_result forced =
        test::image_tool({"extract", w.image, "--all", "--output-dir", out, "--force"});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(test::read_file(out + "/B.txt"), "two\n");
    // --raw writes .bin files; '-' is standard output.
    test::run_result raw =
        test::image_tool({"extract", w.image, "--all", "--output-dir", out, "--raw"});
    // This succeeds without --force in the same directory, because the .bin names do not collide
    // with the .txt files already there.
    EXPECT_EQ(raw.exit_code, 0) << raw.err;
    EXPECT_EQ(test::read_file(out + "/A.bin"),
              test::record(test::ebcdic("one"), 80) + std::string(256 - 80, '\0').substr(0, 0));
    // With several data sets on standard output the texts follow each other in label order, with
    // no heading or separator between them.
    test::run_result piped = test::image_tool({"extract", w.image, "--all", "--output", "-"});
    EXPECT_EQ(piped.out, "one\ntwo\n");
    EXPECT_EQ(test::image_tool({"extract", w.image, "B", "--output", "-"}).out, "two\n");
}

// --force replaces no file that has other names (a hard link): writing it would change the file
// of its other names. The command is refused as a whole, as for a file that exists without
// --force; and the writing of one file itself refuses such a file if it appears meanwhile.
TEST(Utf8Source, ExtractAllForceRefusesAFileWithOtherNames) {
    workspace w = make_workspace({{"A.TXT", "one\n", ""}, {"B.TXT", "two\n", ""}});
    ASSERT_EQ(hostdisk(w, {}, {}).exit_code, 0);
    const std::string out = w.dir + "/out", elsewhere = w.dir + "/elsewhere";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    test::write_file(elsewhere, "precious");
    ASSERT_EQ(link(elsewhere.c_str(), (out + "/B.txt").c_str()), 0);
    test::run_result forced =
        test::image_tool({"extract", w.image, "--all", "--output-dir", out, "--force"});
    EXPECT_EQ(forced.exit_code, 1);
    EXPECT_EQ(forced.err, "hostdisk-image extract: cannot write " + out +
                              "/B.txt: " + image_text::output_has_other_names + "\n");
    EXPECT_EQ(test::read_file(elsewhere), "precious");
    EXPECT_FALSE(test::file_exists(out + "/A.txt"));  // nothing written at all

    int directory = open_output_directory(out);
    ASSERT_GE(directory, 0);
    errno = 0;
    EXPECT_FALSE(write_output_file(directory, "B.txt", "two\n", true));
    EXPECT_EQ(errno, EMLINK);
    EXPECT_TRUE(write_output_file(directory, "C.txt", "three\n", true));
    close(directory);
    EXPECT_EQ(test::read_file(elsewhere), "precious");
    EXPECT_EQ(test::read_file(out + "/C.txt"), "three\n");

    // A FIFO in the file's place is refused, not waited for (alarm: the command that waits on
    // it ends with SIGALRM).
    ASSERT_EQ(unlink((out + "/B.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((out + "/B.txt").c_str(), 0644), 0);
    test::run_result fifo = test::run_program(
        {test::hostdisk_image_bin, "extract", w.image, "--all", "--output-dir", out, "--force"}, {},
        "", "", [] { alarm(30); });
    EXPECT_EQ(fifo.exit_code, 1);
    EXPECT_EQ(fifo.err, "hostdisk-image extract: cannot write " + out +
                            "/B.txt: " + image_text::output_not_regular + "\n");
    directory = open_output_directory(out);
    ASSERT_GE(directory, 0);
    errno = 0;
    EXPECT_FALSE(write_output_file(directory, "B.txt", "two\n", true));
    EXPECT_EQ(errno, ENXIO);  // a FIFO without a reader: refused at once
    close(directory);
}

// Names that have no place in a file name, and names two data sets share: safe, unique, said.
// Under a locale that is not UTF-8 every byte beyond ASCII is %XX; under a UTF-8 locale the
// characters of Shift-JIS are their UTF-8, and the text is UTF-8 too.
TEST(Utf8Source, ExtractAllMakesSafeNames) {
    struct named {
        std::string name;
        std::string file;  // under a locale that is not UTF-8
        std::string utf8_file;
    };
    const std::vector<named> names = {
        {"../UP", "%2E.%2FUP.txt", "%2E.%2FUP.txt"},
        {"A/B", "A%2FB.txt", "A%2FB.txt"},
        {".HIDDEN", "%2EHIDDEN.txt", "%2EHIDDEN.txt"},
        {"\xB6\xC5", "%B6%C5.txt", "ｶﾅ.txt"},
        {"\x89\xEF\x8B\x63", "%89%EF%8Bc.txt", "会議.txt"},
        {"\x89\xEF/\x8B\x63", "%89%EF%2F%8Bc.txt", "会%2F議.txt"},
        {"\x80\x82\xA0\x1B", "%80%82%A0%1B.txt", "%80あ%1B.txt"},  // no character, control
        {"\x81", "%81.txt", "%81.txt"},  // a lead byte without its trail byte
        {"%\x82\xA0", "%25%82%A0.txt", "%25あ.txt"},
        {"DUP", "DUP.txt", "DUP.txt"},
        {"dup", "dup~2.txt", "dup~2.txt"},
    };
    struct locale_case {
        const char* locale;
        bool utf8;
    };
    for (const locale_case& l : {locale_case{"C", false}, locale_case{"C.UTF-8", true}}) {
        SCOPED_TRACE(l.locale);
        const test::environment env = {
            {"HOSTDISK_CONSOLE", "<unset>"}, {"LANGUAGE", "<unset>"}, {"LC_ALL", l.locale}};
        const std::string dir = test::make_temp_dir();
        const std::string image = test::formatted_diskette({.path = dir + "/disk.d88"}).path;
        for (std::size_t k = 0; k < names.size(); ++k) {
            test::label_spec spec = test::figures("01001", "01002", "00080", "0080", ' ', "00080");
            spec.name = names[k].name;
            spec.eoe = "01001";
            test::put_data_set(image, 256, static_cast<std::int32_t>(8 + k), 0, spec,
                               test::record(test::ebcdic("X") + "\x28\xA4\xA2\x29", 80));
        }
        const std::string out = dir + "/out";
        test::run_result r =
            test::image_tool({"extract", image, "--all", "--output-dir", out}, env);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::string text = l.utf8 ? "Xあ\n" : "X\x82\xA0\n";
        for (const named& n : names) {
            const std::string& file = l.utf8 ? n.utf8_file : n.file;
            EXPECT_EQ(test::read_file(out + "/" + file), text) << file;
            const bool as_named =
                l.utf8 ? file == sjis_to_utf8(n.name) + ".txt" : file == n.name + ".txt";
            EXPECT_EQ(count_of(r.err, "is written as " + file + "\n"), as_named ? 0u : 1u) << r.err;
        }
        EXPECT_EQ(test::directory_entries(out).size(), names.size());
        EXPECT_FALSE(test::file_exists(dir + "/UP.txt"));
        // A link in the directory is never followed, not even with --force.
        unlink((out + "/DUP.txt").c_str());
        ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), (out + "/DUP.txt").c_str()), 0);
        test::run_result forced =
            test::image_tool({"extract", image, "--all", "--output-dir", out, "--force"}, env);
        EXPECT_EQ(forced.exit_code, 1);
        EXPECT_NE(forced.err.find("cannot write " + out + "/DUP.txt"), std::string::npos)
            << forced.err;
        EXPECT_FALSE(test::file_exists(dir + "/elsewhere"));
    }
}

// BINARY copies the bytes as they are, whatever HOSTDISK_SOURCE says.
TEST(Utf8Source, BinaryFilesStayAsTheyAre) {
    // The bytes mix a byte order mark, a valid UTF-8 character, a lone 80 that is not valid UTF-8,
    // a line feed and 1A, so any text conversion would show. The literal is split before "abcdefg"
    // because the letters a to f would otherwise continue the hex escape \x1A.
    const std::string bytes =
        "\xEF\xBB\xBF\xE2\x82\xAC\x80\n\x1A"
        "abcdefg";
    workspace w = make_workspace({{"DATA.TXT", bytes, ""}});
    test::run_result r = hostdisk(w, {"/KC=BINARY", "/R8"}, {{"HOSTDISK_SOURCE", "utf-8"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    test::run_result x = test::image_tool({"extract", w.image, "DATA", "--raw"});
    // The content is exactly 16 bytes (3 + 3 + 1 + 1 + 1 + 7), so the padding is empty. It may be
    // shorter, but beyond 16 bytes the unsigned subtraction would wrap around.
    EXPECT_EQ(x.out, bytes + std::string(16 - bytes.size(), '\0'));
}

}  // namespace
