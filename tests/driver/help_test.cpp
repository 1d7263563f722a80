// SPDX-License-Identifier: MIT
// Both help screens, byte for byte, from the lines as the screens are printed.
#include "driver/help.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "support/test_support.h"

namespace {

// One entry for each printed line, with its own line end. The text is written out here and not
// taken from the program, so a change to the screen fails the test until this table is changed
// too.
const char* const expected_usage[] = {
    "ＨＯＳＴＤＩＳＫ    MS-DOS ==> IBMﾌｫｰﾏｯﾄ   Ver. 2.00\n",
    "使用方法\n",
    "   hostdisk <source> <dest.> [/Rxx][/Bxx][/Kx][/Fx][/KC=xxx]\n",
    "   hostdisk /H\n",
    "      source : 転送元ファイル名(ﾜｲﾙﾄﾞｶｰﾄﾞ可)      必須\n",
    "      dest.  : 転送先ドライブ名                   必須\n",
    "      /Rxx   : レコード長(省略時 80 とみなす)\n",
    "      /Bxx   : ブロック化係数(省略時自動ブロッキングを行う)\n",
    "      /Kx    : 漢字シフトコード指定(省略時/K0とみなす）\n",
    "               K0 : 漢字をシフトコード付で変換\n",
    "               K1 : 漢字をシフトコード無で変換\n",
    "               K2 : 漢字コード無変換\n",
    "      /Fx    : 変換処理前に論理ﾌｫｰﾏｯﾄ(全ﾌｧｲﾙ消去)を行う\n",
    "               x : ラベル拡張数(単位ｼﾘﾝﾀﾞ x=0-3､ 256ﾊﾞｲﾄ/ｾｸﾀのみ有効)\n",
    "               xが0､または省略時ラベル拡張は行わない\n",
    "      /KC=xxx: 漢字コードの種類指定\n",
    "               xxx は JEF､KEIS､EJSE､INTERNAL､BINARY の何れか\n",
    "               省略時は環境変数 \"KC\" にｾｯﾄされているｺｰﾄﾞが用いられる\n",
    "      /H     : HELP表示\n",
    "               各パラメータの指定例の表示\n",
};

// Two line ends close each example and leave a blank line after it. The last entry has no line
// end, which ExamplesOnSlashH checks on the program itself.
const char* const expected_examples[] = {
    "ＨＯＳＴＤＩＳＫ    MS-DOS ==> IBMﾌｫｰﾏｯﾄ   Ver. 2.00\n",
    "パラメータ指定例\n",
    "   hostdisk a:*.* b: /B25\n",
    "      Aﾄﾞﾗｲﾌﾞの全てのﾌｧｲﾙを変換してBﾄﾞﾗｲﾌﾞへ格納\n",
    "      (ﾚｺｰﾄﾞ長80, ﾌﾞﾛｯｸ化係数25, 漢字をｼﾌﾄｺｰﾄﾞ付で変換)\n\n",
    "   hostdisk \\data\\datafile b: /R100 /K1\n",
    "      ｶﾚﾝﾄﾄﾞﾗｲﾌﾞのﾌｧｲﾙ\"\\DATA\\DATAFILE\"を変換してBﾄﾞﾗｲﾌﾞへ格納\n",
    "      (ﾚｺｰﾄﾞ長100, 漢字をｼﾌﾄｺｰﾄﾞ無しで変換)\n\n",
    "   hostdisk a:*.* b: /F\n",
    "      Aﾄﾞﾗｲﾌﾞの全てのﾌｧｲﾙを変換してBﾄﾞﾗｲﾌﾞへ格納\n",
    "      変換処理前にBﾄﾞﾗｲﾌﾞのﾌﾛｯﾋﾟｰを初期化する(ﾗﾍﾞﾙ拡張なし)\n\n",
    "   hostdisk a:*.* b: /F2\n",
    "      Aﾄﾞﾗｲﾌﾞの全てのﾌｧｲﾙを変換してBﾄﾞﾗｲﾌﾞへ格納\n",
    "      変換処理前にBﾄﾞﾗｲﾌﾞのﾌﾛｯﾋﾟｰを初期化する(ﾗﾍﾞﾙ拡張数=2)\n\n",
    "\"/\"で始まるパラメータは任意に組み合わせて使うことが出来ます\n",
    "初期化指定時のラベル拡張数は256ﾊﾞｲﾄ/ｾｸﾀのフロッピーでしか指定出来ません\n",
    "初期化はﾌﾛｯﾋﾟｰのｲﾝﾃﾞｯｸｽ･ｼﾘﾝﾀﾞの初期化のみを行います",
};

// Taking the array by reference keeps its length n, so the loop covers the whole table without a
// count beside it.
template <std::size_t n>
std::string screen_in_sjis(const char* const (&lines)[n]) {
    std::string all;
    for (const char* line : lines) all += test::iconv_to_sjis(line);
    return all;
}

std::string captured(void (*show)()) {
    std::string err;
    setenv("HOSTDISK_CONSOLE", "sjis", 1);
    console_capture(&err);
    show();
    console_capture(nullptr);
    return err;
}

// Starts the program as a process of its own, which gives an exit code and keeps standard output
// apart from standard error.
test::run_result run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {test::hostdisk_bin};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::run_program(argv, {{"HOSTDISK_CONSOLE", "sjis"}});
}

TEST(HelpScreens, ByteForByte) {
    std::string usage = screen_in_sjis(expected_usage);
    std::string examples = screen_in_sjis(expected_examples);
    // The text after << is built only when the comparison fails, so the second captured call,
    // which shows the screen again, does not run on success.
    EXPECT_EQ(captured(show_usage), usage) << test::first_difference(usage, captured(show_usage));
    EXPECT_EQ(captured(show_examples), examples)
        << test::first_difference(examples, captured(show_examples));
    // The backslashes of the examples stay ASCII backslashes.
    EXPECT_NE(examples.find("hostdisk \\data\\datafile b:"), std::string::npos);
}

TEST(HelpScreens, UsageOnTooFewArguments) {
    std::string usage = screen_in_sjis(expected_usage);
    // No argument, or one that is not /H, is too few. /HELP and / are in the list because only the
    // whole word /H asks for the examples.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"a:*.*"}, {"/HELP"}, {"/"}}) {
        test::run_result result = run(arguments);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, usage) << test::first_difference(usage, result.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST(HelpScreens, ExamplesOnSlashH) {
    std::string examples = screen_in_sjis(expected_examples);
    const std::string tail = test::iconv_to_sjis("行います");
    // /H in first place is answered before the rest is checked: the bad drive q:, the bad /R0 and
    // ten arguments in all change nothing. The exit code is 0, where the usage screen for too few
    // arguments gives 1.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/h", "anything"},
          {"/H"},
          {"/h"},
          {"/H", "q:", "/R0", "x"},
          {"/H", "1", "2", "3", "4", "5", "6", "7", "8", "9"}}) {
        test::run_result result = run(arguments);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.err, examples) << test::first_difference(examples, result.err);
        // An ASSERT, because with a shorter text the subtraction below would wrap round and substr
        // would throw.
        ASSERT_GE(result.err.size(), tail.size());
        EXPECT_EQ(result.err.substr(result.err.size() - tail.size()), tail);  // no line end
        EXPECT_EQ(result.out, "");
    }
}

TEST(HelpScreens, RunReturnsTheCodesInProcess) {
    std::string err;
    setenv("HOSTDISK_CONSOLE", "sjis", 1);
    console_capture(&err);
    // Writable arrays, since argv takes char* and a string literal does not convert to it. The
    // null pointer at the end is the form main receives.
    char program[] = "hostdisk";
    char help[] = "/h";
    char* with_help[] = {program, help, nullptr};
    char* alone[] = {program, nullptr};
    EXPECT_EQ(run_hostdisk(2, with_help), 0);
    EXPECT_EQ(err, screen_in_sjis(expected_examples));
    // The capture stays on for both calls and goes on adding to the same string.
    err.clear();
    EXPECT_EQ(run_hostdisk(1, alone), 1);
    EXPECT_EQ(err, screen_in_sjis(expected_usage));
    console_capture(nullptr);
}

}  // namespace

namespace {

// --help and --version (-h and -V) answer on standard output with exit code 0; neither is a
// source path.
TEST(HelpScreens, LongOptionsOnStandardOutput) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"-h", "b:"}}) {
        // Here the usage screen is the answer that was asked for, so it goes to standard output
        // with exit code 0. The row with b: has enough arguments for a run, so it shows that -h is
        // not taken as the source.
        test::run_result help = run(arguments);
        EXPECT_EQ(help.exit_code, 0) << arguments[0];
        EXPECT_EQ(help.out, screen_in_sjis(expected_usage))
            << arguments[0] << ": "
            << test::first_difference(screen_in_sjis(expected_usage), help.out);
        EXPECT_EQ(help.err, "") << arguments[0];
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version", "b:"}, {"-V"}, {"-V", "b:"}}) {
        test::run_result version = run(arguments);
        EXPECT_EQ(version.exit_code, 0) << arguments[0];
        EXPECT_EQ(version.out, "hostdisk 2.0.0\n") << arguments[0];
        EXPECT_EQ(version.err, "") << arguments[0];
    }
}

}  // namespace
