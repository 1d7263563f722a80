/*
 * Checks the conversion of UTF-8 text to Shift-JIS console bytes and the choice of encoding for
 * console output. The program's texts and each entry of the conversion table are compared with
 * iconv as an independent reference, while a few characters are checked against bytes written out
 * by hand. The last test collects console output in a string and changes the encoding between
 * writes, so the order of its calls matters.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/sjis_table.h"
#include "support/test_support.h"

namespace {

// Every text of the program converts completely, and to exactly the bytes that the C
// library's own converter gives.
void expect_console_bytes(const char* utf8) {
    // Starting from false means that the converter has to report success itself for the test to
    // pass.
    bool complete = false;
    std::string ours = utf8_to_console_sjis(utf8, &complete);
    EXPECT_TRUE(complete) << utf8;
    EXPECT_EQ(ours, test::iconv_to_sjis(utf8))
        << test::first_difference(test::iconv_to_sjis(utf8), ours);
}

// The screens are walked line by line, but single messages are listed by name, so a new message is
// covered only once it is added to this list.
TEST(Console, EveryTextConvertsToShiftJis) {
    for (const char* line : text::usage_screen) expect_console_bytes(line);
    for (const char* line : text::examples_screen) expect_console_bytes(line);
    for (const char* line : text::disk_error_bits) expect_console_bytes(line);
    for (const char* t : {text::no_matching_file,
                          text::banner,
                          text::kanji_code_line,
                          text::bad_parameters,
                          text::bad_destination_drive,
                          text::bad_option,
                          text::bad_record_length,
                          text::too_many_extensions,
                          text::extension_not_possible,
                          text::blocking_factor_too_large,
                          text::not_enough_memory,
                          text::disk_error_begin,
                          text::disk_error_end,
                          text::disk_error_drive_number,
                          text::not_a_1mb_floppy,
                          text::disk_full,
                          text::bad_volume_label,
                          text::bad_extension_indicator,
                          text::extension_on_other_sector_size,
                          text::format_warning,
                          text::format_question,
                          text::format_aborted,
                          text::erase_line,
                          text::formatting_index,
                          text::file_line_name,
                          text::file_line_data_set,
                          text::record_counter,
                          text::cursor_back_13,
                          text::file_read_error,
                          text::duplicate_data_set,
                          text::index_full,
                          text::record_count_done,
                          text::date_warning})
        expect_console_bytes(t);
}

TEST(Console, TableIsSortedAndMatchesIconv) {
    for (std::size_t i = 0; i < sjis_table_size; ++i) {
        if (i > 0) {
            // Strictly less also rules out two entries for the same code point.
            EXPECT_LT(sjis_table[i - 1].code_point, sjis_table[i].code_point);
        }
        std::uint32_t cp = sjis_table[i].code_point;  // all of them lie in U+0080..U+FFFF
        // Encodes the code point by hand, in two bytes below U+0800 and three from there on.
        // U+3042, for example, gives E3 81 82: the top four bits, the middle six and the low six.
        std::string utf8 = cp < 0x800
                               ? std::string{char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))}
                               : std::string{char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)),
                                             char(0x80 | (cp & 0x3F))};
        EXPECT_EQ(utf8_to_console_sjis(utf8), test::iconv_to_sjis(utf8)) << std::hex << cp;
    }
}

TEST(Console, KnownBytes) {
    // The full-width space of the format prompt, a half-width katakana, ASCII backslash.
    EXPECT_EQ(utf8_to_console_sjis("　ﾌ\\"), std::string("\x81\x40\xCC\x5C"));
    // Starts as true, so the false expected below must come from the converter. The euro sign has
    // no code in this Shift-JIS set and becomes a single question mark.
    bool complete = true;
    EXPECT_EQ(utf8_to_console_sjis("€", &complete), "?");
    EXPECT_FALSE(complete);
}

TEST(Console, CaptureAndForcedEncoding) {
    std::string err;
    setenv("HOSTDISK_CONSOLE", "utf-8", 1);
    console_capture(&err);
    console_text("中止");
    unsetenv("HOSTDISK_CONSOLE");
    // The variable alone is not enough: the encoding is reset after the change, so that the second
    // 中止 comes out in Shift-JIS although the first was UTF-8.
    console_reset_encoding();
    // This piece is plain ASCII, with the same bytes in either encoding, so only the text around
    // it shows which one was used.
    console_format(" (%s)", "JEF");
    console_text("中止");
    console_capture(nullptr);
    EXPECT_EQ(err, "中止 (JEF)" + test::iconv_to_sjis("中止"));
}

}  // namespace
