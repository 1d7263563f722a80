// SPDX-License-Identifier: MIT
// Shift-JIS text helpers over the program's table: character lengths, UTF-8 both ways, the
// console form of a name.
#include "text/sjis.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/test_support.h"

namespace {

TEST(Sjis, CharacterLengths) {
    // ソ's trail byte is 5Ch, a backslash on its own; a lead byte at the end stands alone.
    const std::string text = "A\x83\x5C\xB1\x83";
    EXPECT_EQ(sjis_char_length(text, 0), 1u);
    EXPECT_EQ(sjis_char_length(text, 1), 2u);
    EXPECT_EQ(sjis_char_length(text, 3), 1u);
    EXPECT_EQ(sjis_char_length(text, 4), 1u);
    EXPECT_EQ(sjis_char_length("\x81\x7F", 0), 1u);  // 7Fh is no trail byte
}

TEST(Sjis, ToUtf8) {
    EXPECT_EQ(sjis_to_utf8("A\xB1\x89\xEF\x8B\x63\x83\x5C"), "Aｱ会議ソ");
    // Bytes of no character: one replacement each, so the columns stay.
    EXPECT_EQ(sjis_to_utf8("\x80\xA0\xFD\x83"), "????");
    EXPECT_EQ(sjis_to_utf8("\x85\x40", "#"), "##");  // a pair the table does not have
    // Against the C library, over every character the table has.
    std::string all;
    for (unsigned lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead == 0xA0) lead = 0xE0;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F && sjis_to_utf8(std::string{char(lead), char(trail)}) != "??")
                all += std::string{char(lead), char(trail)};
    }
    EXPECT_EQ(sjis_to_utf8(all), test::iconv_convert(all, "CP932", "UTF-8"));
}

// Whole texts through the table: every code the table has as the C library converts it, ASCII
// runs included; a byte that is no character, and a lead byte whose pair is none, replaced in
// each of the two ways.
TEST(Sjis, WholeTextsToUtf8) {
    std::string all;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead == 0xA0) lead = 0xE0;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            std::string pair{char(lead), char(trail)};
            if (trail != 0x7F && sjis_to_utf8(pair) != "??") all += pair;
        }
    }
    for (unsigned c = 0x20; c < 0x100; ++c)
        if (c < 0x7F || (c >= 0xA1 && c <= 0xDF)) all += char(c);
    all += "a longer run of ASCII than eight bytes";
    std::string utf8 = "kept";
    EXPECT_EQ(append_sjis_as_utf8(utf8, all, "?", sjis_unknown::first_byte), 0u);
    EXPECT_EQ(utf8, "kept" + test::iconv_convert(all, "CP932", "UTF-8"));
    // 80, A0, 85 40 (a pair the table lacks), FC FC, 81 before a blank, FD, a lead byte at the end.
    const std::string odd("\x80\xA0\x85\x40\xFC\xFC\x81\x20\xFD\x81", 10);
    utf8.clear();
    EXPECT_EQ(append_sjis_as_utf8(utf8, odd, "#", sjis_unknown::first_byte), 8u);
    EXPECT_EQ(utf8, "###@### ##");
    utf8.clear();
    EXPECT_EQ(append_sjis_as_utf8(utf8, odd, "#", sjis_unknown::each_byte), 9u);
    EXPECT_EQ(utf8, "####### ##");
}

// A long text of characters and of pieces that are none, in runs of every length: converted
// at once it gives what its pieces give one by one, however the runs meet the working room's
// end and the text's.
TEST(Sjis, LongMixedTextsConvertAsTheirPieces) {
    const std::vector<std::string> pieces = {"a",        "\xb1",     "\x88\x9f", "\x81\x40",
                                             "\x83\x5c", "\xea\xa4", "\x85\x40", "\x80",
                                             "\xfd",     "\x81\x20", "\xfc\xfc"};
    std::mt19937 random(3);  // 32-bit draws
    for (sjis_unknown unknown : {sjis_unknown::first_byte, sjis_unknown::each_byte})
        for (int round = 0; round < 40; ++round) {
            std::string text, expected;
            std::size_t expected_count = 0;
            const std::size_t length = random() % 12000;
            while (text.size() < length) {
                const std::string& piece = pieces[random() % pieces.size()];
                for (std::size_t n = random() % 3 == 0 ? random() % 400 : 1; n > 0; --n) {
                    text += piece;
                    expected_count += append_sjis_as_utf8(expected, piece, "?", unknown);
                }
            }
            if (round % 2 == 1) {  // a lead byte at the end
                text += '\x88';
                expected_count += append_sjis_as_utf8(expected, "\x88", "?", unknown);
            }
            std::string utf8;
            EXPECT_EQ(append_sjis_as_utf8(utf8, text, "?", unknown), expected_count);
            ASSERT_EQ(utf8, expected) << "round " << round;
        }
}

TEST(Sjis, Utf8Decoding) {
    for (const std::string& bad :
         {std::string("\xC0\xAF"), std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80"),
          std::string("\xE3\x81"), std::string("\x80"), std::string("\xFF")})
        EXPECT_FALSE(is_utf8(bad)) << test::first_difference("", bad);
    EXPECT_TRUE(is_utf8("aé会\xF0\x9F\x98\x80"));
    std::string out;
    for (std::uint32_t cp : {0x41u, 0xE9u, 0x4F1Au, 0x1F600u}) append_utf8(out, cp);
    EXPECT_EQ(out, "Aé会\xF0\x9F\x98\x80");
}

// EUC-JP by the arithmetic of the two codes: every character of JIS X 0208 and every
// half-width katakana as the C library converts them, each other byte a '?'.
TEST(Sjis, ToEucJp) {
    std::string all;
    for (unsigned lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead == 0xA0) lead = 0xE0;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            std::string pair{char(lead), char(trail)};
            // The pairs that both of the C library's tables have: JIS X 0208 as it is.
            if (trail != 0x7F && !test::iconv_convert(pair, "SHIFT_JIS", "EUC-JP").empty())
                all += pair;
        }
    }
    ASSERT_GT(all.size(), 2u * 6800);
    for (unsigned c = 0x20; c < 0x100; ++c)
        if (c < 0x7F || (c >= 0xA1 && c <= 0xDF)) all += char(c);
    EXPECT_EQ(sjis_to_euc_jp(all), test::iconv_convert(all, "SHIFT_JIS", "EUC-JP"));
    // The NEC and IBM rows of CP932 (lead bytes F0 and up), a lead byte without its trail byte,
    // 80, A0, FD: a '?' for each byte.
    EXPECT_EQ(sjis_to_euc_jp("\xFA\x40"
                             "a\x80\xA0\xFD\x89"),
              "??a????");
}

// A name on each console: unchanged in Shift-JIS, converted to UTF-8 or EUC-JP, and on an
// ASCII console every byte of a character that is no ASCII escaped, the trail byte 63 of 議
// too; control bytes escaped on every locale console.
TEST(Sjis, ForEachConsole) {
    const std::string name = "\x89\xEF\x8B\x63\xB1\x1B.TXT";  // 会議ｱ, ESC
    struct console_case {
        const char* lang;
        std::string shown;
    };
    const std::vector<console_case> cases = {
        {"ja_JP.SJIS", "  \x89\xEF\x8B\x63\xB1\\e.TXT"},
        {"C.UTF-8", "  会議ｱ\\e.TXT"},
        {"ja_JP.eucJP", "  \xB2\xF1\xB5\xC4\x8E\xB1\\e.TXT"},
        {"C", "  \\x89\\xef\\x8b\\x63\\xb1\\e.TXT"},
    };
    for (const console_case& c : cases) {
        setenv("LANG", c.lang, 1);
        for (const char* name_variable : {"LC_ALL", "LC_CTYPE", "LANGUAGE", "HOSTDISK_CONSOLE"})
            unsetenv(name_variable);
        console_reset_encoding();
        EXPECT_EQ(sjis_for_console(name, 12), c.shown) << c.lang;
    }
    unsetenv("LANG");
    console_reset_encoding();
}

TEST(Sjis, ForTheConsoleRightAligned) {
    const std::string name = "\xB3\xD8\xB1\xB9\xDE.TXT";  // ｳﾘｱｹﾞ.TXT, nine columns
    test::console_outcome sjis =
        test::capture_console([&] { console_format("%s", sjis_for_console(name, 12).c_str()); });
    EXPECT_EQ(sjis.err, "   " + name);
    test::console_outcome utf8 = test::capture_console(
        [&] { console_format("%s", sjis_for_console(name, 12).c_str()); }, true);
    EXPECT_EQ(utf8.err, "   ｳﾘｱｹﾞ.TXT");
}

}  // namespace
