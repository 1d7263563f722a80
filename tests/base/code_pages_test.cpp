// SPDX-License-Identifier: MIT
// The code pages against the C library's iconv, every byte both ways, and the 22 pairs of
// JEF's 1978 order against EUC-JP.
#include "base/code_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

struct iconv_page {
    code_page_value page;
    const char* iconv_name;
    bool latin;  // the PC codes 0xA0-0xFF stand for ISO 8859-1
};

constexpr iconv_page iconv_pages[] = {
    {code_page_037, "IBM037", true},
    {code_page_500, "IBM500", true},
    {code_page_1047, "IBM1047", true},
    {code_page_1027, "IBM939", false},
};

std::string one_byte(unsigned b) {
    return std::string(1, static_cast<char>(b));
}

// The character (UTF-8) that a PC code stands for in the table of the page: ASCII and the C1
// controls as ISO 8859-1 has them, then ISO 8859-1 (a Latin page) or the half-width katakana
// of Shift-JIS; "" for none.
std::string pc_character(unsigned pc, bool latin) {
    if (pc < 0xA0 || latin) return test::iconv_convert(one_byte(pc), "ISO-8859-1", "UTF-8");
    if (pc >= 0xA1 && pc <= 0xDF) return test::iconv_convert(one_byte(pc), "CP932", "UTF-8");
    return "";
}

// The character of a text that a PC code is in Shift-JIS (printable ASCII, half-width
// katakana); "" for a byte that is none.
std::string text_character(unsigned pc) {
    if (!(pc >= 0x20 && pc <= 0x7E) && !(pc >= 0xA1 && pc <= 0xDF)) return "";
    return test::iconv_convert(one_byte(pc), "CP932", "UTF-8");
}

TEST(CodePages, EveryByteAgreesWithIconvBothWays) {
    for (const iconv_page& p : iconv_pages) {
        const code_page_info& page = code_page_info_of(p.page);
        SCOPED_TRACE(page.name);
        ASSERT_EQ(page.value, p.page);
        int read = 0, written = 0;
        for (unsigned pc = 0; pc < 256; ++pc) {
            const std::uint8_t e = (*page.to_ebcdic)[pc];
            EXPECT_EQ((*page.to_pc)[e], pc);
            // IBM939's 0x0E and 0x0F are its shift-out and shift-in, no characters.
            if (p.page == code_page_1027 && (pc == 0x0E || pc == 0x0F)) continue;
            // The page's byte for the character: the table's, whenever iconv has one, but
            // where iconv writes the character with the byte of another that it reads there
            // (IBM939 writes \ and ~ as the yen sign and the overline, whose bytes it reads
            // as those): the table holds the byte that iconv reads as the character.
            std::string c = pc_character(pc, p.latin);
            std::string in_page = c.empty() ? "" : test::iconv_convert(c, "UTF-8", p.iconv_name);
            if (in_page.size() == 1) {
                if (test::iconv_convert(in_page, p.iconv_name, "UTF-8") == c)
                    EXPECT_EQ(static_cast<std::uint8_t>(in_page[0]), e) << "PC code " << pc;
                else
                    EXPECT_EQ(test::iconv_convert(one_byte(e), p.iconv_name, "UTF-8"), c)
                        << "PC code " << pc;
                ++written;
            }
            // EBCDIC to the PC code: iconv's character of the byte is the PC code's.
            std::string back = test::iconv_convert(one_byte(pc), p.iconv_name, "UTF-8");
            if (back.empty()) continue;
            for (unsigned other = 0; other < 256; ++other)
                if (pc_character(other, p.latin) == back) {
                    EXPECT_EQ((*page.to_pc)[pc], other) << "byte " << pc;
                    ++read;
                    break;
                }
        }
        // The characters of a text that the page writes: those iconv writes in one byte.
        for (unsigned pc = 0; pc < 256; ++pc) {
            std::string c = text_character(pc);
            bool writes = !c.empty() && test::iconv_convert(c, "UTF-8", p.iconv_name).size() == 1;
            EXPECT_EQ(page_writes(p.page, pc), writes) << "PC code " << pc;
        }
        EXPECT_GE(written, p.latin ? 256 : 190);
        EXPECT_GE(read, p.latin ? 256 : 190);
    }
}

TEST(CodePages, NamesAndTheirList) {
    EXPECT_EQ(code_page_list(), "ebcdik, 037, 500, 1047 or 1027");
    for (const code_page_info& page : code_pages) EXPECT_EQ(code_page_named(page.name), page.value);
    EXPECT_EQ(code_page_named("EBCDIK"), code_page_ebcdik);
    EXPECT_EQ(code_page_named("37"), -1);
    EXPECT_EQ(code_page_named(""), -1);
}

// The pairs as the 1983 edition of JIS X 0208 has them (EUC-JP): the 1978 order writes each
// character with its partner's code.
const char* const exchanged_pairs[] = {
    "鯵鰺", "鴬鶯", "蛎蠣", "撹攪", "竃竈", "潅灌", "諌諫", "頚頸", "砿礦", "蕊蘂", "靭靱",
    "賎賤", "壷壺", "砺礪", "梼檮", "涛濤", "迩邇", "蝿蠅", "桧檜", "侭儘", "薮藪", "篭籠"};

TEST(CodePages, TheTwentyTwoPairsOfThe1978Order) {
    int exchanged = 0;
    for (const char* pair : exchanged_pairs) {
        std::string text = pair;
        ASSERT_EQ(text.size(), 6u);
        std::string first = test::iconv_convert(text.substr(0, 3), "UTF-8", "EUC-JP");
        std::string second = test::iconv_convert(text.substr(3), "UTF-8", "EUC-JP");
        ASSERT_EQ(first.size(), 2u);
        ASSERT_EQ(second.size(), 2u);
        auto jis = [](const std::string& euc) {
            return static_cast<std::uint16_t>((static_cast<unsigned char>(euc[0]) & 0x7F) << 8 |
                                              (static_cast<unsigned char>(euc[1]) & 0x7F));
        };
        EXPECT_EQ(jis_in_other_order(jis(first)), jis(second)) << pair;
        EXPECT_EQ(jis_in_other_order(jis(second)), jis(first)) << pair;
        ++exchanged;
    }
    EXPECT_EQ(exchanged, 22);
    // Every other code stays: the neighbours of a pair, and the codes of no pair.
    for (unsigned jis : {0x3032u, 0x3034u, 0x4F35u, 0x4F37u, 0x2422u, 0x3021u})
        EXPECT_EQ(jis_in_other_order(static_cast<std::uint16_t>(jis)), jis);
}

}  // namespace
