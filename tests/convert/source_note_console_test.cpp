// SPDX-License-Identifier: MIT
// The notes on a source file's code name the file in the console's encoding (an ASCII console
// escapes it), and their English counts in the singular when there is one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/diskette_fixture.h"
#include "support/test_support.h"

namespace {

using SourceNoteConsole = fixture::diskette_run;

TEST_F(SourceNoteConsole, NamesInTheConsoleEncodingAndCountsInTheRightNumber) {
    const std::string face = "\xF0\x9F\x98\x80";  // no Shift-JIS form
    struct note_case {
        const char* what;
        const char* lang;
        const char* source;           // HOSTDISK_SOURCE
        std::string text;             // the UTF-8 file 会議.TXT
        std::string note;             // the note, in UTF-8 (or ASCII)
        const char* iconv = nullptr;  // the console's encoding, when it is not UTF-8
    };
    const std::vector<note_case> cases = {
        {"one character", "en_US.UTF-8", "utf-8", "a" + face + "\nb\n",
         "会議.TXT : 1 character with no Shift-JIS form became the geta mark (81 AC) (line 1)\n"},
        {"two on one line", "en_US.UTF-8", "utf-8", "a\n" + face + face + "\n",
         "会議.TXT : 2 characters with no Shift-JIS form became the geta mark (81 AC) (line 2)\n"},
        {"on two lines", "en_US.UTF-8", "utf-8", face + "\nb\n" + face + "\n",
         "会議.TXT : 2 characters with no Shift-JIS form became the geta mark (81 AC) (lines 1, "
         "3)\n"},
        {"Japanese", "C.UTF-8", "utf-8", "a" + face + "\n",
         "会議.TXT : Shift-JIS にない文字 1 個を〓にしました (行 1)\n"},
        {"EUC-JP", "ja_JP.eucJP", "utf-8", "a" + face + "\n",
         "会議.TXT : Shift-JIS にない文字 1 個を〓にしました (行 1)\n", "EUC-JP"},
        {"Shift-JIS", "ja_JP.SJIS", "auto", "日本語\n", "会議.TXT : UTF-8 から変換しました\n",
         "CP932"},
        {"looks like UTF-8", "en_US.UTF-8", "sjis", "日本語\n",
         "会議.TXT looks like UTF-8 but was converted as Shift-JIS (HOSTDISK_SOURCE=utf-8 converts "
         "from UTF-8)\n"},
        {"ASCII", "C", "auto", "日本語\n", "\\x89\\xef\\x8b\\x63.TXT : converted from UTF-8\n"},
    };
    for (const note_case& c : cases) {
        SCOPED_TRACE(c.what);
        create_image();
        source_file("会議.TXT", c.text);
        test::run_result r =
            test::run_program({test::hostdisk_bin, "a:*.TXT", "b:"},
                              test::locale_console(c.lang, {{"HOSTDISK_A", source},
                                                            {"HOSTDISK_B", image},
                                                            {"KC", "<unset>"},
                                                            {"HOSTDISK_TRACE", "<unset>"},
                                                            {"HOSTDISK_SOURCE", c.source}}));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::string note = c.iconv ? test::iconv_convert(c.note, "UTF-8", c.iconv) : c.note;
        ASSERT_FALSE(note.empty());
        EXPECT_NE(r.err.find("\n" + note), std::string::npos) << r.err;
    }
}

}  // namespace
