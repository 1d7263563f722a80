// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "console/messages.h"
#include "drive/disk_status.h"
#include "support/test_support.h"
#include "text/sjis_table.h"

namespace {

// Every text of the program converts completely, and to exactly the bytes that the C
// library's own converter gives.
void expect_console_bytes(const char* utf8) {
    bool complete = false;
    std::string ours = utf8_to_console_sjis(utf8, &complete);
    EXPECT_TRUE(complete) << utf8;
    EXPECT_EQ(ours, test::iconv_to_sjis(utf8))
        << test::first_difference(test::iconv_to_sjis(utf8), ours);
}

// Every text of messages.h.
std::vector<const char*> all_texts() {
    std::vector<const char*> all(std::begin(text::usage_screen), std::end(text::usage_screen));
    all.insert(all.end(), std::begin(text::examples_screen), std::end(text::examples_screen));
    for (const disk_status::detail& d : disk_status::details) all.push_back(d.message);
    all.insert(all.end(), {text::no_matching_file,
                           text::banner,
                           text::kanji_code_line,
                           text::bad_parameters,
                           text::quote_the_source,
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
                           text::disk_full_on_new_line,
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
                           text::duplicate_data_set_of_file,
                           text::alias_taken,
                           text::index_full,
                           text::files_not_converted,
                           text::record_count_done,
                           text::date_warning,
                           text::image_has_links,
                           text::trace_names_image,
                           text::trace_not_regular,
                           text::trace_cannot_open,
                           text::trace_write_failed,
                           text::unnamed_kanji_code_option,
                           text::unnamed_kanji_code_variable,
                           text::unnamed_source_encoding,
                           text::unnamed_jef_order,
                           text::source_looks_utf8,
                           text::source_chosen_utf8,
                           text::source_chosen_sjis,
                           text::source_unconverted,
                           text::source_unconverted_lines,
                           text::drives_file_unreadable,
                           text::drives_file_not_owned,
                           text::drives_file_writable,
                           text::drives_bad_line,
                           text::drives_letter_twice,
                           text::drives_cannot_expand,
                           text::version});
    return all;
}

TEST(Console, EveryTextConvertsToShiftJis) {
    for (const char* t : all_texts()) expect_console_bytes(t);
}

// The escape sequences and printf conversions of a text, in order: what its English must keep.
std::string controls_of(const std::string& text) {
    std::string controls;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\033' || text[i] == '\r') {
            controls += text[i];
        } else if (text[i] == '%') {
            std::size_t end = text.find_first_of("sd%", i + 1);
            controls += text.substr(i, end - i + 1);
            i = end;
        }
    }
    return controls;
}

bool is_ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// Under an English locale every text that is not plain ASCII has its English, once, with
// the same escape sequences and conversions, and nothing Japanese left in it.
TEST(Console, EveryJapaneseTextHasItsEnglish) {
    for (const char* t : all_texts()) {
        if (is_ascii(t)) continue;
        int rows = 0;
        for (const text::translation& row : text::english_texts) {
            if (std::string(row.japanese) != t) continue;
            ++rows;
            EXPECT_TRUE(is_ascii(row.english)) << row.english;
            EXPECT_EQ(controls_of(row.english), controls_of(t)) << row.english;
            if (row.english_one != nullptr) {
                EXPECT_TRUE(is_ascii(row.english_one)) << row.english_one;
                EXPECT_EQ(controls_of(row.english_one), controls_of(t)) << row.english_one;
            }
        }
        EXPECT_EQ(rows, 1) << t;
    }
}

// The man page explains every message (the help screens are shown as they are): the text up
// to its first conversion, without escape sequences, line ends and blanks at either end.
TEST(Console, EveryMessageIsInTheManPage) {
    std::string page = test::read_file(test::source_dir + "/man/hostdisk.1");
    std::size_t screens = std::size(text::usage_screen) + std::size(text::examples_screen);
    std::vector<const char*> texts = all_texts();
    for (std::size_t i = screens; i < texts.size(); ++i) {
        std::string message =
            std::regex_replace(texts[i], std::regex("\033\\[[0-9]*[A-Za-z]|[\r\n]"), "");
        message = message.substr(0, message.find('%'));
        message = std::regex_replace(message, std::regex("^ +| +$"), "");
        if (message.empty() || message == "-->") continue;
        EXPECT_NE(page.find(message), std::string::npos) << message;
    }
}

std::string utf8_of(std::uint32_t cp) {  // all of the table lies in U+0080..U+FFFF
    return cp < 0x800 ? std::string{char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))}
                      : std::string{char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)),
                                    char(0x80 | (cp & 0x3F))};
}

std::string sjis_bytes(std::uint16_t code) {
    if (code < 0x100) return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Every row against the C library's CP932 converter, both ways: the code reads back as the
// character, and the first code of a character is the one the converter writes. The
// look-alikes are written as the converter writes them, and read back as another character.
TEST(Console, TableMatchesIconvBothWays) {
    for (std::size_t i = 0; i < sjis_table_size; ++i) {
        const sjis_table_entry& e = sjis_table[i];
        if (i > 0) {
            EXPECT_LE(sjis_table[i - 1].code_point, e.code_point);
        }
        EXPECT_EQ(test::iconv_convert(sjis_bytes(e.sjis), "CP932", "UTF-8"), utf8_of(e.code_point))
            << std::hex << e.sjis;
        EXPECT_EQ(sjis_to_unicode(e.sjis), e.code_point) << std::hex << e.sjis;
        if (i == 0 || sjis_table[i - 1].code_point != e.code_point) {
            EXPECT_EQ(test::iconv_convert(utf8_of(e.code_point), "UTF-8", "CP932"),
                      sjis_bytes(e.sjis))
                << std::hex << e.code_point;
        }
    }
    for (std::size_t i = 0; i < sjis_fold_table_size; ++i) {
        const sjis_table_entry& e = sjis_fold_table[i];
        EXPECT_EQ(test::iconv_convert(utf8_of(e.code_point), "UTF-8", "CP932"), sjis_bytes(e.sjis));
        EXPECT_EQ(unicode_to_sjis(e.code_point), e.sjis);
        EXPECT_NE(sjis_to_unicode(e.sjis), e.code_point);
    }
    EXPECT_FALSE(sjis_to_unicode(0x80));
    EXPECT_FALSE(sjis_to_unicode(0x8540));  // no character on lead byte 0x85
    EXPECT_FALSE(unicode_to_sjis(0x20AC));  // the euro sign
}

TEST(Console, KnownBytes) {
    // The full-width space of the format prompt, a half-width katakana, ASCII backslash.
    EXPECT_EQ(utf8_to_console_sjis("　ﾌ\\"), std::string("\x81\x40\xCC\x5C"));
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
    console_reset_encoding();
    console_format(" (%s)", "JEF");
    console_text("中止");
    console_capture(nullptr);
    EXPECT_EQ(err, "中止 (JEF)" + test::iconv_to_sjis("中止"));
}

// The texts' own conversions are formatted without printf: the same bytes as printf gives,
// and every other conversion still goes to printf.
TEST(Console, FormatsAsPrintfDoes) {
    std::string err;
    setenv("HOSTDISK_CONSOLE", "sjis", 1);
    console_capture(&err);
    struct number_case {
        const char* format;
        int value;
    };
    for (number_case c : std::initializer_list<number_case>{{"\033[7D(%5d)", 0},
                                                            {"\033[7D(%5d)", 32767},
                                                            {"(%5d)", 123456},
                                                            {"%5d", -12},
                                                            {"%d%%", 7},
                                                            {"%05d", 42},
                                                            {"%-5d|", 42},
                                                            {"%x", 255}}) {
        err.clear();
        console_format(c.format, c.value);
        char expected[64];
        std::snprintf(expected, sizeof expected, c.format, c.value);
        EXPECT_EQ(err, expected) << c.format;
    }
    for (const char* value : {"", "BIG.TXT", "ABCDEFGHIJKLM.TXT"}) {
        err.clear();
        console_format("%12s --> %8s  %s.", value, value, value);
        char expected[128];
        std::snprintf(expected, sizeof expected, "%12s --> %8s  %s.", value, value, value);
        EXPECT_EQ(err, expected) << value;
    }
    console_capture(nullptr);
    unsetenv("HOSTDISK_CONSOLE");
    console_reset_encoding();
}

// Standard error may hold back a piece of a line, but never past a line end, a text for
// standard output, a key read or the end of the program; and nothing is cut or reordered.
TEST(Console, PendingTextComesOutWholeAndInOrder) {
    std::string dir = test::make_temp_dir();
    std::string err_path = dir + "/err";
    std::string out_path = dir + "/out";
    std::fflush(stderr);
    std::fflush(stdout);
    int saved_err = dup(STDERR_FILENO);
    int saved_out = dup(STDOUT_FILENO);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    dup2(out, STDOUT_FILENO);
    setenv("HOSTDISK_CONSOLE", "sjis", 1);
    console_reset_encoding();

    std::string name(300, 'N');  // longer than the formatting buffer
    for (int i = 1; i <= 3; ++i) console_format(text::record_counter, i);
    console_format("%s --> ", name.c_str());
    console_text("\n");
    std::string after_line = test::read_file(err_path);
    console_text("ab");
    console_stdout_text("setftime err\n");
    std::string before_stdout = test::read_file(err_path);
    console_text("cd");
    console_flush();
    std::string flushed = test::read_file(err_path);

    std::fflush(stdout);
    dup2(saved_err, STDERR_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    close(saved_err);
    close(saved_out);
    close(err);
    close(out);
    unsetenv("HOSTDISK_CONSOLE");
    console_reset_encoding();

    std::string line = "\033[7D(    1)\033[7D(    2)\033[7D(    3)" + name + " --> \n";
    EXPECT_EQ(after_line, line);
    EXPECT_EQ(before_stdout, line + "ab");
    EXPECT_EQ(flushed, line + "abcd");
    EXPECT_EQ(test::read_file(out_path), "setftime err\n");
}

}  // namespace
