// The Shift-JIS table against the C library's code page 932, and the conversions on it.
#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sjis_table.h"
#include "support/test_support.h"

namespace {

std::string code_bytes(std::uint16_t code) {
    if (code < 0x100) return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::string utf8_of(std::uint32_t cp) {
    std::string out;
    append_utf8(out, cp);
    return out;
}

TEST(Sjis, TablesAgreeWithTheCLibrary) {
    for (std::size_t i = 0; i < sjis_decode_table_size; ++i) {
        const sjis_table_entry& e = sjis_decode_table[i];
        if (i > 0) {
            EXPECT_LT(sjis_decode_table[i - 1].sjis, e.sjis);
        }
        EXPECT_EQ(test::iconv_convert(code_bytes(e.sjis), "CP932", "UTF-8"), utf8_of(e.code_point))
            << std::hex << e.sjis;
    }
    for (std::size_t i = 0; i < sjis_table_size; ++i) {
        const sjis_table_entry& e = sjis_table[i];
        if (i > 0) {
            EXPECT_LT(sjis_table[i - 1].code_point, e.code_point);
        }
        EXPECT_EQ(test::iconv_convert(utf8_of(e.code_point), "UTF-8", "CP932"), code_bytes(e.sjis))
            << std::hex << e.code_point;
    }
    // Both conventions of 8160h and its kind come in; code page 932's comes out.
    EXPECT_EQ(sjis_code_of(0x301C), 0x8160);  // WAVE DASH (JIS)
    EXPECT_EQ(sjis_code_of(0xFF5E), 0x8160);  // FULLWIDTH TILDE (code page 932)
    EXPECT_EQ(code_point_of_sjis(0x8160), 0xFF5Eu);
    EXPECT_EQ(sjis_code_of(0x2170), 0xFA40);        // small roman one: the IBM code, as Windows
    EXPECT_EQ(sjis_code_of(0x00A5), std::nullopt);  // YEN SIGN: 5Ch is the backslash
}

TEST(Sjis, ToUtf8) {
    EXPECT_EQ(sjis_to_utf8("A\xB1\x89\xEF\x8B\x63\x83\x5C"), "Aｱ会議ソ");
    // Bytes of no character: one replacement each, so the columns stay.
    EXPECT_EQ(sjis_to_utf8("\x80\xA0\xFD\xF0\x40\x83"), "??????");
    EXPECT_EQ(sjis_to_utf8("\x85\x40", "#"), "##");  // a pair the table does not have
}

TEST(Sjis, Utf8Decoding) {
    for (const std::string& bad :
         {std::string("\xC0\xAF"), std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80"),
          std::string("\xE3\x81"), std::string("\x80"), std::string("\xFF")})
        EXPECT_FALSE(is_utf8(bad)) << test::first_difference("", bad);
    EXPECT_TRUE(is_utf8("aé会\xF0\x9F\x98\x80"));
}

}  // namespace
