// SPDX-License-Identifier: MIT
// A log or a pipe gets each console line as a terminal shows it at its end.
#include "console/console_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Each case feeds its pieces in order to a fresh console_lines and compares all the text gathered
// with the expected lines. The piece "<flush>" is not fed but stands for a flush at that point,
// which is how a prompt goes out before its line has ended.
struct lines_case {
    const char* what;
    console_encoding encoding;
    std::vector<std::string> pieces;  // fed one after the other
    std::string expected;             // what comes out, the last line flushed
};

TEST(ConsoleLines, EachLineAsTheTerminalLeavesIt) {
    const auto utf8 = console_encoding::utf8;
    const auto sjis = console_encoding::shift_jis;
    // Converted from UTF-8 here, so that the cases can splice these bytes between escape
    // sequences, which are plain ASCII in every encoding.
    const std::string sjis_working = test::iconv_to_sjis("変換中");
    const std::string sjis_count = test::iconv_to_sjis("レコード数");
    const std::string euc_working = test::iconv_convert("変換中", "UTF-8", "EUC-JP");
    const std::string euc_count = test::iconv_convert("レコード数", "UTF-8", "EUC-JP");
    // The cursor moves are counted in columns, not bytes. "(    1)" is seven wide, so ESC[7D puts
    // the next counter exactly over it; ESC[13D also passes the three kanji, 6 + 7 = 13. In the
    // half-character case 中止 fills columns 0 to 3, and three back from column 4 is column 1, the
    // right half of 中: x lands there and column 0 turns blank.
    const std::vector<lines_case> cases = {
        {"the counter steps back over itself; the count replaces word and counter",
         utf8,
         {"   A.TXT --> ", "A         変換中       ", "\033[7D(    1)", "\033[7D(    2)",
          "\033[13Dレコード数 :     2\n"},
         "   A.TXT --> A         レコード数 :     2\n"},
        {"the same in Shift-JIS, where a kanji is two bytes and two columns",
         sjis,
         {"A  " + sjis_working + "       ", "\033[7D(    1)",
          "\033[13D" + sjis_count + " :     1\n"},
         "A  " + sjis_count + " :     1\n"},
        {"the same in EUC-JP, and a half-width katakana behind SS2 is one column",
         console_encoding::euc_jp,
         {"\x8E\xB1 " + euc_working + "       ", "\033[7D(    1)",
          "\033[13D" + euc_count + " :     1\n"},
         "\x8E\xB1 " + euc_count + " :     1\n"},
        {"half-width katakana take one column", utf8, {"ｶﾅ  abc", "\033[3DXYZ\n"}, "ｶﾅ  XYZ\n"},
        {"a carriage return and an erase leave only the disk-full message",
         utf8,
         {"   B.TXT --> B    (   40)", "\r\033[1mディスクが一杯です.\033[0m\033[0K\n"},
         "ディスクが一杯です.\n"},
        {"writing over half of a wide character blanks the other half",
         utf8,
         {"中止", "\033[3Dx\n"},
         " x止\n"},
        {"an escape sequence and a character split between two writes",
         utf8,
         {"ab\033[", "1D", "c\xE4\xB8", "\xAD\n"},
         "ac中\n"},
        {"a prompt that went out before the key; what replaces it starts a new line",
         utf8,
         {"\033[1mよろしいですか [y/n] \033[0m", "<flush>", "\r\033[0K初期化中", "\r\033[0K",
          "   A.TXT --> A\n"},
         "よろしいですか [y/n] \n   A.TXT --> A\n"},
        {"a flushed line that only grows is not repeated",
         utf8,
         {"abc", "<flush>", "def\n"},
         "abcdef\n"},
        {"a screen that ends without a line end comes out at the end",
         utf8,
         {"first\n", "last"},
         "first\nlast"},
    };
    for (const lines_case& c : cases) {
        console_lines lines;
        // Set before the first piece, since the same bytes are different characters in another
        // encoding.
        lines.encoding = c.encoding;
        std::string out;
        for (const std::string& piece : c.pieces) {
            if (piece == "<flush>")
                console_lines_flush(lines, out);
            else
                console_lines_feed(lines, piece, out);
        }
        // Brings out a last line that has no line end, such as "last"; after a piece ending in a
        // newline it must add nothing.
        console_lines_flush(lines, out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

}  // namespace
