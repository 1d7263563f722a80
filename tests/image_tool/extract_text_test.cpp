// SPDX-License-Identifier: MIT
// Shift-JIS to UTF-8 for extract: every character through the program's own table, what is
// no character as U+FFFD, counted, and a text longer than the converter's working room.
#include "image_tool/extract_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/sjis.h"
#include "text/sjis_table.h"

namespace {

TEST(ExtractText, ShiftJisBecomesUtf8) {
    long unconverted = 0;
    // ASCII with its backslash and tilde, a half-width katakana, a kanji, an ideographic space.
    EXPECT_EQ(sjis_to_utf8("a\\~\xb1\x8a\xbf\x81\x40\n", unconverted),
              "a\\~\xef\xbd\xb1\xe6\xbc\xa2\xe3\x80\x80\n");
    EXPECT_EQ(unconverted, 0);
    // A byte that is no character, a pair that is none, a lead byte at the end.
    EXPECT_EQ(sjis_to_utf8(std::string("\x80x\x81\x20\x81", 5), unconverted),
              "\xef\xbf\xbdx\xef\xbf\xbd \xef\xbf\xbd");
    EXPECT_EQ(unconverted, 3);
    // Far longer than any working room, each character as its table says.
    std::string long_text, expected;
    for (int i = 0; i < 5000; ++i) {
        long_text += "\x88\x9f\xb1z";
        expected += "\xe4\xba\x9c\xef\xbd\xb1z";
    }
    EXPECT_EQ(sjis_to_utf8(long_text, unconverted), expected);
    EXPECT_EQ(unconverted, 3);
    EXPECT_EQ(*sjis_to_unicode(0x889F), 0x4E9Cu);
}

// The hint's reading of a text, walked to its end piece by piece as utf8_character_at reads
// them: a lead byte with all its continuation bytes is a character, whatever their value.
bool mostly_utf8_walked(std::string_view text) {
    long characters = 0, strays = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        utf8_character c = utf8_character_at(text, at);
        (c.whole_form ? characters : strays) += 1;
        at += c.length;
    }
    return characters >= 2 && characters >= strays;
}

TEST(ExtractText, Utf8HintReadsEveryPiece) {
    const std::string kanji_utf8 = "\xe6\xbc\xa2", sjis = "\x8a\xbf";
    const std::vector<std::string> texts = {
        "",
        "abc",
        kanji_utf8,
        kanji_utf8 + kanji_utf8,
        kanji_utf8 + "x" + kanji_utf8 + "\xe6\xbc",
        kanji_utf8 + kanji_utf8 + "\xe6",
        kanji_utf8 + kanji_utf8 + "\x80\x80\xff",
        "\xc0\x80\xc0\x80",
        "\xf0\x80\x80\x80\xf4\xbf\xbf\xbf",
        sjis + sjis + sjis,
        std::string(5000, 'a') + kanji_utf8 + kanji_utf8,
        std::string(9000, 'a') + sjis,
    };
    for (const std::string& text : texts)
        EXPECT_EQ(mostly_utf8(text), mostly_utf8_walked(text)) << testing::PrintToString(text);
    // Strays first, then as many characters as strays or one fewer: the walk must not give up
    // while the characters to come can still outweigh them, even when each takes two bytes only.
    for (const std::string& character : {std::string("\xc3\xa9"), kanji_utf8})
        for (std::size_t strays : {2039u, 2040u, 5000u}) {
            std::string balanced = std::string(strays, '\x80');
            for (std::size_t k = 0; k + 1 < strays; ++k) balanced += character;
            EXPECT_FALSE(mostly_utf8(balanced)) << strays;
            EXPECT_TRUE(mostly_utf8(balanced + character)) << strays;
        }
    // Texts of many kilobytes from bytes that make UTF-8 and Shift-JIS and their mixes, so that
    // the walk's early stop and its pieces across block ends meet both answers.
    std::mt19937 random(14);  // 32-bit draws
    // Whole characters (also an overlong form, a surrogate, the last code point), and pieces
    // that are none (also the lead bytes C0, C1, F5 and F8, which begin no character).
    const std::vector<std::string> characters = {"a",
                                                 "\n",
                                                 kanji_utf8,
                                                 "\xc3\xa9",
                                                 "\xf0\x9f\x98\x80",
                                                 "\xe0\x80\x80",
                                                 "\xed\xa0\x80",
                                                 "\xf4\x8f\xbf\xbf"};
    const std::vector<std::string> strays = {
        sjis,       "\xb1",     "\x81\x40",         "\x80",    "\xe6\xbc", "\xff",
        "\xc0\x80", "\xc1\xbf", "\xf5\x80\x80\x80", "\xf8\x80"};
    int utf8_texts = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const std::size_t length = random() % 20000;
        const auto stray_share = static_cast<unsigned>(random() % 8);  // of 8
        while (text.size() < length) {
            const std::vector<std::string>& from = random() % 8 < stray_share ? strays : characters;
            text += from[random() % from.size()];
        }
        bool expected = mostly_utf8_walked(text);
        utf8_texts += expected ? 1 : 0;
        ASSERT_EQ(mostly_utf8(text), expected) << "round " << round;
    }
    EXPECT_GT(utf8_texts, 40);
    EXPECT_LT(utf8_texts, 360);
}

}  // namespace
