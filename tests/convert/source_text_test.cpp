// SPDX-License-Identifier: MIT
// UTF-8 source text into Shift-JIS, and the look of a file's code, against the C library's
// CP932 converter.
#include "convert/source_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::string cp932(const std::string& utf8) {
    return test::iconv_convert(utf8, "UTF-8", "CP932");
}

// Every half-width katakana, U+FF61 to U+FF9F.
std::string half_width_katakana() {
    std::string all;
    // Three UTF-8 bytes hold any code point of this range, so one layout serves them all. U+FF61
    // becomes EF BD A1: F from the top four bits, 3D from the middle six and 21 from the last six,
    // each under its marker bits.
    for (unsigned cp = 0xFF61; cp <= 0xFF9F; ++cp)
        all += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                static_cast<char>(0x80 | (cp & 0x3F))};
    return all;
}

struct conversion_case {
    const char* what;
    std::string utf8;
    std::string sjis;  // expected
    long unconverted;
    std::vector<long> lines;
    bool bom;
};

TEST(SourceText, Utf8ToShiftJis) {
    const std::string geta = geta_mark;
    // Among the bytes that are no UTF-8, the cut E3 81 costs one mark and so does the surrogate ED
    // A0 80, while C0 AF costs two; with the stray 80 that makes five. The byte order mark is a
    // literal of its own because its last hex escape would otherwise take the A as one more digit.
    const std::vector<conversion_case> cases = {
        {"ASCII as it is, control bytes too", "ab\\~\t\r\n\x1A", "ab\\~\t\r\n\x1A", 0, {}, false},
        {"kanji, kana and symbols",
         "漢字かなカナ①、。ー",
         cp932("漢字かなカナ①、。ー"),
         0,
         {},
         false},
        {"every half-width katakana, one byte each",
         half_width_katakana(),
         cp932(half_width_katakana()),
         0,
         {},
         false},
        {"IBM extension kanji as Windows writes them", "髙﨑", "\xFB\xFC\xFA\xB1", 0, {}, false},
        {"look-alikes: wave dash, yen sign, em dash", "〜¥—", "\x81\x60\x5C\x81\x5C", 0, {}, false},
        {"a byte order mark at the start is dropped",
         "\xEF\xBB\xBF"
         "A",
         "A",
         0,
         {},
         true},
        {"one further in is no character of Shift-JIS", "A\xEF\xBB\xBF", "A" + geta, 1, {1}, false},
        {"characters outside Shift-JIS, counted with their lines",
         "€\nok\né😀x\n\n한",
         geta + "\nok\n" + geta + geta + "x\n\n" + geta,
         4,
         {1, 3, 5},
         false},
        {"bytes that are no UTF-8: a stray continuation, a cut sequence, an overlong form",
         "\x80|\xE3\x81|\xC0\xAF|\xED\xA0\x80",
         geta + "|" + geta + "|" + geta + geta + "|" + geta,
         5,
         {1},
         false},
    };
    for (const conversion_case& c : cases) {
        sjis_text t = utf8_to_sjis(c.utf8);
        EXPECT_EQ(t.bytes, c.sjis) << c.what << ": " << test::first_difference(c.sjis, t.bytes);
        EXPECT_EQ(t.unconverted, c.unconverted) << c.what;
        EXPECT_EQ(t.lines, c.lines) << c.what;
        EXPECT_EQ(t.bom_dropped, c.bom) << c.what;
    }
}

// The conversion of a text read as a stream, piece by piece, cut anywhere: in the middle of a
// character, of the byte order mark, of a malformed sequence, at a line end.
TEST(SourceText, PiecesGiveTheConversionOfTheWhole) {
    const std::vector<std::string> texts = {
        "\xEF\xBB\xBF"
        "漢字 ｶﾅ €\n😀\nok\n",
        "\xEF\xBB",  // the start of a byte order mark, and no more
        "A\xEF\xBB\xBF|\x80|\xE3\x81|\xC0\xAF|\xED\xA0\x80|\xF0\x9F\x98",
        "é\n\n한글\r\nx\xE3",
    };
    for (const std::string& text : texts) {
        const sjis_text whole = utf8_to_sjis(text);
        for (std::size_t first = 0; first <= text.size(); ++first)
            for (std::size_t second = first; second <= text.size(); ++second) {
                utf8_to_sjis_stream stream;
                std::string out;
                utf8_to_sjis_piece(stream, std::string_view(text).substr(0, first), false, out);
                utf8_to_sjis_piece(stream, std::string_view(text).substr(first, second - first),
                                   false, out);
                utf8_to_sjis_piece(stream, std::string_view(text).substr(second), true, out);
                SCOPED_TRACE("cut at " + std::to_string(first) + " and " + std::to_string(second));
                EXPECT_EQ(out, whole.bytes) << test::first_difference(whole.bytes, out);
                EXPECT_EQ(stream.unconverted, whole.unconverted);
                EXPECT_EQ(stream.lines, whole.lines);
            }
    }
    // Only the first lines are kept when asked, the count goes on.
    utf8_to_sjis_stream stream;
    stream.kept_lines = 2;
    std::string out;
    utf8_to_sjis_piece(stream, "€\n€\n€€\n€\n", true, out);
    EXPECT_EQ(stream.unconverted, 5);
    EXPECT_EQ(stream.lines, (std::vector<long>{1, 2}));
}

struct look_case {
    const char* what;
    std::string bytes;
    // False means the bytes are only the start of a file, where a character cut at the very end
    // does not count against UTF-8. The cut rows hold one whole character and the first byte of
    // the next.
    bool complete;
    // False does not mean invalid: plain ASCII gives false too, unless a byte order mark comes
    // first.
    bool utf8;
};

TEST(SourceText, LooksLikeUtf8) {
    const std::string japanese = "日本語のテキストです。漢字、ひらがな、カタカナ。\n";
    const std::vector<look_case> cases = {
        {"UTF-8 Japanese", japanese, true, true},
        {"UTF-8 Latin letters", "café crème\n", true, true},
        {"a byte order mark alone", "\xEF\xBB\xBFplain\n", true, true},
        {"ASCII only", "plain text\n", true, false},
        {"Shift-JIS Japanese", cp932(japanese), true, false},
        {"Shift-JIS half-width katakana", cp932("ﾃｽﾄ ﾌｧｲﾙ\n"), true, false},
        // C3 BD is both UTF-8 (ý) and two half-width katakana; with a kanji, Shift-JIS it is.
        {"both UTF-8 and plausible Shift-JIS", "\xC3\xBD\x88\x9F", true, false},
        {"UTF-8 cut at the end of a file's start", japanese.substr(0, 4), false, true},
        {"UTF-8 cut at the end of a whole file", japanese.substr(0, 4), true, false},
    };
    for (const look_case& c : cases)
        EXPECT_EQ(looks_like_utf8(c.bytes, c.complete), c.utf8) << c.what;
}

// Short katakana whose bytes are valid UTF-8 as well are Shift-JIS; words in Latin script are
// UTF-8. The katakana look like UTF-8 still, for the note of a Shift-JIS reading.
TEST(SourceText, KatakanaThatIsValidUtf8) {
    const std::vector<std::pair<std::string, text_look>> cases = {
        {cp932("ﾏｲﾅｽ\r\n"), text_look::utf8_or_katakana},  // ϲŽ
        {cp932("ﾊｲ"), text_look::utf8_or_katakana},        // ʲ
        {cp932("ﾐｷ ﾎｼ\n"), text_look::utf8_or_katakana},   // з μ
        {cp932("ﾃｨ 1"), text_look::utf8_or_katakana},      // è, a word without ASCII
        {cp932("ﾃｽﾄ"), text_look::shift_jis},              // no UTF-8
        {"café naïve", text_look::utf8},                   // cafﾃｩ naﾃｯve as Shift-JIS
        {"été\n", text_look::utf8},
        {"±5°C\n", text_look::utf8_or_katakana},  // no Latin word: ﾂｱ5ﾂｰC
    };
    for (const auto& [bytes, look] : cases) {
        EXPECT_EQ(look_of_text(bytes), look) << bytes;
        EXPECT_EQ(looks_like_utf8(bytes), look == text_look::utf8) << bytes;
        sjis_text read = source_to_sjis(bytes, source_encoding::automatic);
        if (look != text_look::utf8) {
            EXPECT_EQ(read.chosen, source_encoding::shift_jis) << bytes;
            EXPECT_EQ(read.bytes, bytes);
        }
    }
}

// The start of a text decides its look once it holds bytes that are no UTF-8, or begins with a
// byte order mark; a start that grows is looked at from where the last look ended.
TEST(SourceText, TheStartDecidesTheLook) {
    const std::string sjis = cp932("かな漢字\n");
    const std::string utf8 = "かな漢字\n";
    struct start_case {
        std::string start;
        bool decided;
    };
    for (const start_case& c : std::vector<start_case>{
             {sjis, true},
             {"\xEF\xBB\xBF"
              "abc",
              true},
             {utf8, false},
             {utf8.substr(0, 4), false},  // a character cut at the end
             {"plain\n", false},
             {"", false},
         }) {
        std::size_t checked = 0;
        EXPECT_EQ(look_is_decided(c.start, checked), c.decided) << c.start;
        if (!c.decided) {
            EXPECT_EQ(look_of_text(c.start + sjis, false), text_look::shift_jis) << c.start;
        }
    }
    std::string growing = utf8.substr(0, 4);
    std::size_t checked = 0;
    EXPECT_FALSE(look_is_decided(growing, checked));
    EXPECT_EQ(checked, 3u);
    growing += utf8.substr(4) + "\xE3";
    EXPECT_FALSE(look_is_decided(growing, checked));  // a character cut at the end
    EXPECT_EQ(checked, utf8.size());
    growing += "A";
    EXPECT_TRUE(look_is_decided(growing, checked));
}

TEST(SourceText, AutomaticChoice) {
    const std::string utf8 = "かな\n", sjis = cp932("かな\n");
    sjis_text from_utf8 = source_to_sjis(utf8, source_encoding::automatic);
    EXPECT_EQ(from_utf8.chosen, source_encoding::utf8);
    EXPECT_EQ(from_utf8.bytes, sjis);
    sjis_text from_sjis = source_to_sjis(sjis, source_encoding::automatic);
    EXPECT_EQ(from_sjis.chosen, source_encoding::shift_jis);
    EXPECT_EQ(from_sjis.bytes, sjis);
    EXPECT_EQ(source_to_sjis(sjis, source_encoding::shift_jis).bytes, sjis);
    // The input is 82 A9 82 C8 and a line feed. Three stray continuation bytes and a C8 without
    // its second byte count once each, and the line feed is not swallowed.
    EXPECT_EQ(source_to_sjis(sjis, source_encoding::utf8).unconverted, 4);  // no UTF-8 at all
}

}  // namespace
