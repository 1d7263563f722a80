// Shift-JIS to UTF-8 for extract: every character through the program's own table, what is
// no character as U+FFFD, counted, and a text longer than the converter's working room.
#include "image_tool/extract_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sjis_table.h"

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

}  // namespace
