// SPDX-License-Identifier: MIT
#include "base/code_tables.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <stdexcept>
#include <string>

#include "base/settings.h"
#include "convert/convert_record.h"
#include "convert/convert_support.h"

namespace {

TEST(CodeTables, EbcdicToAnkIsTheExactInverse) {
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(ebcdic_to_ank[ank_to_ebcdic[c]], c) << "PC code " << c;
        EXPECT_EQ(ank_to_ebcdic[ebcdic_to_ank[c]], c) << "EBCDIC " << c;
    }
}

// The C library's Shift-JIS to EUC-JP conversion of one pair, or "" when it has none.
std::string iconv_euc_jp(iconv_t cd, unsigned lead, unsigned trail) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char out[8];
    char* in_ptr = in;
    char* out_ptr = out;
    std::size_t in_left = 2, out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
        return "";
    return std::string(out, sizeof out - out_left);
}

// For every pair that the C library converts to a JIS X 0208 character of EUC-JP (two bytes,
// both with the top bit set), JEF and KEIS give EUC-JP's bytes, EJSE and INTERNAL the EBCDIC
// forms of the JIS bytes, and sjis_to_jis the JIS code itself.
TEST(CodeTables, KanjiBytesAgreeWithIconv) {
    iconv_t cd = iconv_open("EUC-JP", "SHIFT_JIS");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int compared = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead < 0xE0) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            std::string euc = iconv_euc_jp(cd, lead, trail);
            if (euc.size() != 2 || (euc[0] & 0x80) == 0 || (euc[1] & 0x80) == 0 ||
                static_cast<unsigned char>(euc[0]) == 0x8E)
                continue;
            ++compared;
            std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            unsigned j1 = static_cast<unsigned char>(euc[0]) & 0x7F;
            unsigned j2 = static_cast<unsigned char>(euc[1]) & 0x7F;
            SCOPED_TRACE(test::to_hex(pair));
            EXPECT_EQ(sjis_to_jis(static_cast<std::uint16_t>(lead << 8 | trail)), j1 << 8 | j2);
            std::string jef = j1 == 0x21 && j2 == 0x21 ? std::string("\x40\x40") : euc;
            EXPECT_EQ(test::convert_text(pair, 2, kanji_jef, 1).bytes, jef);
            EXPECT_EQ(test::convert_text(pair, 2, kanji_keis, 1).bytes, euc);
            std::string ejse{static_cast<char>(ank_to_ebcdic[j1]),
                             static_cast<char>(ank_to_ebcdic[j2])};
            EXPECT_EQ(test::convert_text(pair, 2, kanji_ejse, 1).bytes, ejse);
            std::string internal{static_cast<char>(ank_to_ebcdic[jis_row_to_ank[j1]]),
                                 static_cast<char>(ank_to_ebcdic[j2])};
            EXPECT_EQ(test::convert_text(pair, 2, kanji_internal, 1).bytes, internal);
        }
    }
    iconv_close(cd);
    EXPECT_GT(compared, 6800);  // JIS X 0208 has 6879 characters
}

TEST(CodeTables, SjisToJisRefusesWhatIsNoPair) {
    for (unsigned pair = 0; pair < 0x10000; ++pair) {
        unsigned lead = pair >> 8, trail = pair & 0xFF;
        bool is_lead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        bool is_trail = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
        if (!is_lead || !is_trail) {
            EXPECT_EQ(sjis_to_jis(static_cast<std::uint16_t>(pair)), 0) << pair;
        }
    }
    // The lead bytes beyond the 94 rows are not refused.
    EXPECT_EQ(sjis_to_jis(0xF040), 0x7F21);
    EXPECT_EQ(sjis_to_jis(0xFCFC), 0x987E);
}

}  // namespace
