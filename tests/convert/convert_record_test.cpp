// SPDX-License-Identifier: MIT
#include "convert/convert_record.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/code_pages.h"
#include "base/code_tables.h"
#include "base/settings.h"
#include "convert/convert_support.h"

namespace {

using test::convert_text;
using test::to_hex;

constexpr int text_codes[] = {kanji_jef, kanji_keis, kanji_ejse, kanji_internal};

struct record_case {
    const char* what;
    std::string text;
    int record_length;
    int kanji_code;
    int shift_mode;
    const char* expected;  // the record in hex
    int consumed = -1;     // -1: not checked
};

void expect_records(const std::vector<record_case>& cases) {
    for (const record_case& c : cases) {
        test::converted_record r =
            convert_text(c.text, c.record_length, c.kanji_code, c.shift_mode);
        EXPECT_EQ(to_hex(r.bytes), c.expected)
            << c.what << " (" << kanji_code_name(c.kanji_code) << ", shift_mode " << c.shift_mode
            << ", record_length " << c.record_length << ")";
        if (c.consumed >= 0) {
            EXPECT_EQ(r.consumed, c.consumed) << c.what;
        }
    }
}

// A, the kanji あ, the ideographic space, b, a line end.
const std::string example_line = "\x41\x82\xA0\x81\x40\x62\x0A";

TEST(ConvertRecord, WorkedExampleForEveryCodeAndShiftMode) {
    const char* expected[4][3] = {
        {"C1 28 A4 A2 40 40 29 59 40 40", "C1 A4 A2 40 40 59 40 40 40 40",
         "C1 22 21 7C 59 40 40 40 40 40"},
        {"C1 0A 42 A4 A2 A1 A1 0A 41 59", "C1 A4 A2 A1 A1 59 40 40 40 40",
         "C1 22 21 7C 59 40 40 40 40 40"},
        {"C1 1A 70 E0 7F 4F 4F 1A 71 59", "C1 E0 7F 4F 4F 59 40 40 40 40",
         "C1 22 21 7C 59 40 40 40 40 40"},
        {"C1 62 7F 79 4F C2 40 40 40 40", "C1 62 7F 79 4F C2 40 40 40 40",
         "C1 22 21 7C C2 40 40 40 40 40"},
    };
    for (int code = 0; code < 4; ++code) {
        for (int mode = 0; mode < 3; ++mode) {
            test::converted_record r = convert_text(example_line, 10, text_codes[code], mode);
            EXPECT_EQ(to_hex(r.bytes), expected[code][mode])
                << kanji_code_name(text_codes[code]) << ", shift_mode " << mode;
        }
    }
}

TEST(ConvertRecord, ShiftModesOtherThanOneAndTwoBehaveAsZero) {
    for (int code : text_codes) {
        std::string with_shifts = convert_text(example_line, 10, code, 0).bytes;
        for (int mode : {3, -1, 255})
            EXPECT_EQ(convert_text(example_line, 10, code, mode).bytes, with_shifts);
    }
}

TEST(ConvertRecord, EmptyLineAndDroppedControlBytes) {
    const std::string controls =
        "A\tB\rC\x01"
        "D\x7F\x80\xA0\xFD\xFE\xFF"
        "E";
    for (int code : text_codes) {
        for (int mode = 0; mode < 3; ++mode) {
            EXPECT_EQ(convert_text("\n", 80, code, mode).bytes, std::string(80, '\x40'));
            // The letters move up with no blank in place of a dropped byte.
            EXPECT_EQ(to_hex(convert_text(controls, 16, code, mode).bytes),
                      "C1 C2 C3 C4 C5 40 40 40 40 40 40 40 40 40 40 40");
        }
    }
}

TEST(ConvertRecord, KanjiCodesAndTheirSpecialCases) {
    expect_records({
        // A record filled exactly by kanji ends without a shift-out.
        {"filled by kanji", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6", 7, kanji_jef, 0,
         "28 A4 A2 A4 A4 A4 A6", 6},
        {"filled by kanji", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8", 10, kanji_keis, 0,
         "0A 42 A4 A2 A4 A4 A4 A6 A4 A8", 8},
        // The next record opens its run with a shift-in of its own.
        {"rest of the line", "\x82\xA6", 7, kanji_jef, 0, "28 A4 A8 29 40 40 40"},
        {"ideographic space", "\x81\x40", 2, kanji_jef, 1, "40 40", 2},
        {"ideographic space", "\x81\x40", 2, kanji_keis, 1, "A1 A1", 2},
        {"ideographic space", "\x81\x40", 2, kanji_ejse, 1, "4F 4F", 2},
        {"ideographic space", "\x81\x40", 2, kanji_internal, 1, "79 4F", 2},
        // An invalid pair takes both bytes and gives JIS 0, shift-in and all.
        {"lead and blank", "\x82 A", 6, kanji_jef, 0, "28 80 80 29 C1 40", 4},
        {"lead and blank", "\x82 A", 8, kanji_keis, 0, "0A 42 80 80 0A 41 C1 40"},
        {"lead and blank", "\x82 A", 8, kanji_ejse, 0, "1A 70 00 00 1A 71 C1 40"},
        {"lead and line end", "\x88\nA", 4, kanji_internal, 0, "00 00 C1 40"},
        // Lead bytes 0xF0-0xFC give first bytes beyond the 94 rows.
        {"lead F0-FC", "\xF0\x40\xFC\xFC", 4, kanji_jef, 1, "FF A1 98 FE"},
        {"lead F0-FC", "\xF0\x40\xFC\xFC", 4, kanji_keis, 1, "FF A1 98 FE"},
        {"lead F0-FC", "\xF0\x40\xFC\xFC", 4, kanji_ejse, 1, "07 4F 38 A1"},
        {"lead F0-FC", "\xF0\x40\xFC\xFC", 4, kanji_internal, 1, "00 4F 00 A1"},
        // A lead byte at the last input position takes its partner from the byte behind.
        {"lead at the end", std::string("\tA\x82\xA0"), 3, kanji_jef, 1, "C1 A4 A2", 4},
        {"lead at the end", std::string("\t\t\x82\xA0"), 3, kanji_jef, 0, "28 A4 A2", 4},
        // Without kanji conversion every byte stands alone; 0x80 and 0xA0 are dropped.
        {"bytes one by one", "\x82\xA0\x82\x61\xE0\x80", 6, kanji_jef, 2, "22 22 57 B2 40 40"},
    });
}

TEST(ConvertRecord, InternalSingleByteRules) {
    expect_records({
        // Upper case; a blank for 0x60, 0x7B, 0x7C, 0x7E; 0x7D and the katakana unchanged.
        {"letters and symbols", "aA`{|}~z@_\xB1\xDF\xA1", 14, kanji_internal, 0,
         "C1 C1 40 40 40 D0 40 E9 7C 6D 81 BF 41 40"},
        {"no shift codes",
         "A\x82\xA0"
         "b",
         5, kanji_internal, 0, "C1 62 7F C2 40"},
        // Without kanji conversion a lead byte is not blanked, a printable trail byte is.
        {"bytes one by one", "\x82\x61\x82\x7B", 4, kanji_internal, 2, "22 C1 22 40"},
        {"bytes one by one", "\x82\x61\x82\x7B", 4, kanji_jef, 2, "22 57 22 C0"},
    });
}

TEST(ConvertRecord, BinaryCopiesTheRecordUnchanged) {
    const std::string bytes("\x00\x0A\x82\xA0\xFFz\x1A\x20", 8);
    for (int mode = 0; mode < 3; ++mode) {
        test::converted_record r = convert_text(bytes, 8, kanji_binary, mode);
        EXPECT_EQ(r.bytes, bytes);
        EXPECT_EQ(r.consumed, 8);
    }
}

// A character's bytes are never cut in a record that already holds output: the character
// waits for the next record, and the record is filled with blanks (behind the shift-out that
// closes a run of kanji, where it fits).
TEST(ConvertRecord, CharacterThatWouldBeCutMovesToTheNextRecord) {
    expect_records({
        {"kanji", "\x82\xA0\x82\xA2", 4, kanji_jef, 0, "28 A4 A2 29", 2},
        {"next record", "\x82\xA2", 4, kanji_jef, 0, "28 A4 A4 29", 2},
        {"kanji", "A\x82\xA0\x82\xA2", 5, kanji_jef, 1, "C1 A4 A2 A4 A4", 5},
        {"kanji", "A\x82\xA0\x82\xA2", 4, kanji_jef, 1, "C1 A4 A2 40", 3},
        {"kanji", "A\x82\xA0\x82\xA2", 2, kanji_internal, 1, "C1 40", 1},
        {"shift-in and kanji", "A\x82\xA0", 4, kanji_keis, 0, "C1 40 40 40", 1},
        {"kanji", "A\x82\xA0\x82\xA2", 7, kanji_keis, 0, "C1 0A 42 A4 A2 A4 A4", 5},
        {"kanji", "A\x82\xA0\x82\xA2", 6, kanji_keis, 0, "C1 0A 42 A4 A2 40", 3},
        {"kanji", "A\x82\xA0\x82\xA2", 6, kanji_ejse, 0, "C1 1A 70 E0 7F 40", 3},
    });
}

// Room left behind a run of kanji, at the end of the line and before a letter: a letter that
// does not fit with its shift-out waits for the next record, but the shift-out is written when
// it fits whole; only with less room than the shift-out is the rest fill.
TEST(ConvertRecord, ShiftOutAtTheEndOfTheRecord) {
    const std::string end_of_line = "\x82\xA0\n";
    const std::string letter =
        "\x82\xA0"
        "A\n";
    expect_records({
        {"room 0, end of line", end_of_line, 3, kanji_jef, 0, "28 A4 A2", 2},
        {"room 1, end of line", end_of_line, 4, kanji_jef, 0, "28 A4 A2 29", 3},
        {"room 2, end of line", end_of_line, 5, kanji_jef, 0, "28 A4 A2 29 40", 4},
        {"room 3, end of line", end_of_line, 6, kanji_jef, 0, "28 A4 A2 29 40 40", 5},
        {"room 0, letter", letter, 3, kanji_jef, 0, "28 A4 A2", 2},
        {"room 1, letter", letter, 4, kanji_jef, 0, "28 A4 A2 29", 2},
        {"room 2, letter", letter, 5, kanji_jef, 0, "28 A4 A2 29 C1", 3},
        {"room 3, letter", letter, 6, kanji_jef, 0, "28 A4 A2 29 C1 40", 5},

        {"room 0, end of line", end_of_line, 4, kanji_keis, 0, "0A 42 A4 A2", 2},
        {"room 1, end of line", end_of_line, 5, kanji_keis, 0, "0A 42 A4 A2 40", 3},
        {"room 2, end of line", end_of_line, 6, kanji_keis, 0, "0A 42 A4 A2 0A 41", 3},
        {"room 3, end of line", end_of_line, 7, kanji_keis, 0, "0A 42 A4 A2 0A 41 40", 4},
        {"room 0, letter", letter, 4, kanji_keis, 0, "0A 42 A4 A2", 2},
        {"room 1, letter", letter, 5, kanji_keis, 0, "0A 42 A4 A2 40", 2},
        {"room 2, letter", letter, 6, kanji_keis, 0, "0A 42 A4 A2 0A 41", 2},
        {"room 3, letter", letter, 7, kanji_keis, 0, "0A 42 A4 A2 0A 41 C1", 3},

        {"room 0, end of line", end_of_line, 4, kanji_ejse, 0, "1A 70 E0 7F", 2},
        {"room 1, end of line", end_of_line, 5, kanji_ejse, 0, "1A 70 E0 7F 40", 3},
        {"room 2, end of line", end_of_line, 6, kanji_ejse, 0, "1A 70 E0 7F 1A 71", 3},
        {"room 3, end of line", end_of_line, 7, kanji_ejse, 0, "1A 70 E0 7F 1A 71 40", 4},
        {"room 0, letter", letter, 4, kanji_ejse, 0, "1A 70 E0 7F", 2},
        {"room 1, letter", letter, 5, kanji_ejse, 0, "1A 70 E0 7F 40", 2},
        {"room 2, letter", letter, 6, kanji_ejse, 0, "1A 70 E0 7F 1A 71", 2},
        {"room 3, letter", letter, 7, kanji_ejse, 0, "1A 70 E0 7F 1A 71 C1", 3},

        // Before a kanji that waits, when the input of the record is used up by dropped bytes,
        // and behind a kanji whose lead byte stood at the last position: the run is closed
        // where the shift-out fits, JEF's one byte where KEIS's and EJSE's two may not.
        {"room 1, kanji", "\x82\xA0\x82\xA2", 4, kanji_jef, 0, "28 A4 A2 29", 2},
        {"room 1, kanji", "\x82\xA0\x82\xA2", 5, kanji_keis, 0, "0A 42 A4 A2 40", 2},
        {"room 1, kanji", "\x82\xA0\x82\xA2", 5, kanji_ejse, 0, "1A 70 E0 7F 40", 2},
        {"dropped bytes to the end", "\x82\xA0\t\t\t\t", 6, kanji_jef, 0, "28 A4 A2 29 40 40", 6},
        {"dropped bytes to the end", "\x82\xA0\t\t\t\t", 6, kanji_keis, 0, "0A 42 A4 A2 0A 41", 6},
        {"dropped bytes to the end", "\x82\xA0\r\x7F\t\t\n", 7, kanji_ejse, 0,
         "1A 70 E0 7F 1A 71 40", 7},
        {"lead byte at the last position", "\t\t\t\x82\xA0", 4, kanji_jef, 0, "28 A4 A2 29", 5},
        {"lead byte at the last position", "\t\t\t\t\x82\xA0", 5, kanji_keis, 0, "0A 42 A4 A2 40",
         6},

        // Behind a letter, after the first kanji of a line, and without shift codes.
        {"letter, kanji, room 1", "A\x82\xA0\n", 5, kanji_jef, 0, "C1 28 A4 A2 29", 4},
        {"second kanji, room 2",
         "\x82\xA0\x82\xA0"
         "B",
         8, kanji_keis, 0, "0A 42 A4 A2 A4 A2 0A 41", 4},
        {"no shift codes",
         "\x82\xA0"
         "A",
         2, kanji_keis, 1, "A4 A2", 2},
    });
}

// A record too short for any kanji still makes progress: the pair is taken and cut.
TEST(ConvertRecord, RecordLengthOne) {
    expect_records({
        {"shift-in cut", "\x82\xA0", 1, kanji_keis, 0, "0A", 2},
        {"shift-in cut", "\x82\xA0", 1, kanji_ejse, 0, "1A", 2},
        {"shift-in cut", "\x82\xA0", 1, kanji_jef, 0, "28", 2},
        {"kanji cut", "\x82\xA0", 1, kanji_jef, 1, "A4", 2},
        {"kanji cut", "\x82\xA0", 1, kanji_internal, 0, "62", 2},
        {"letter", "AB", 1, kanji_keis, 0, "C1", 1},
        {"shift-in cut in an empty record", "\t\t\x82\xA0", 3, kanji_keis, 0, "0A 42 A4", 4},
    });
}

// The step-by-step conversion on the same input as convert_text gives it.
test::converted_record convert_slowly(const std::vector<std::uint8_t>& in, int length, int code,
                                      int mode, int page, int order) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
    conversion_options options{static_cast<std::int16_t>(length), static_cast<std::int16_t>(code),
                               static_cast<std::int16_t>(mode), static_cast<std::int16_t>(page),
                               static_cast<std::int16_t>(order)};
    int consumed = convert_record_step_by_step(in, out, options);
    return {std::string(out.begin(), out.end()), consumed, {}};
}

TEST(ConvertRecord, AgreesWithTheStepByStepConversionOnRandomText) {
    std::mt19937 random(20240611);
    const std::vector<std::string> pieces = {
        "A", "z", " ", "        ", "Hello, world", "`{|}~", "\t", "\r", "\n", "\x7F", "\x80",
        "\xA0", "\xFF", "\xB1", "\xDF\xA1", "\x82\xA0", "\x88\x9F", "\x81\x40", "\xEA\xA4",
        "\xF0\x40", "\xFC\xFC", "\x82", "\x82 ", "\x9F\x7F", "\xE0\x80",
        // two kanji whose codes the 1978 order exchanges (JIS 4F36 and 6446), and a tilde and
        // a backslash, which some code pages do not have where others do
        "\x98\x55", "\xE2\xC4", "~\\"};
    const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 15, 16, 17, 24, 31, 32, 33, 65, 80, 200};
    for (int round = 0; round < 4000; ++round) {
        int length = lengths[random() % std::size(lengths)];
        // A line of any length up to record_length + 1, the rest of the input blanks.
        std::size_t text_length = random() % (static_cast<std::size_t>(length) + 2);
        std::string text;
        while (text.size() < text_length) text += pieces[random() % pieces.size()];
        text.resize(text_length);
        std::vector<std::uint8_t> in(text.begin(), text.end());
        in.resize(static_cast<std::size_t>(length) + 1, 0x20);
        // Any code page, either order of JEF's exchanged kanji.
        int page = static_cast<int>(random() % code_pages.size());
        int order = static_cast<int>(random() % 2);
        for (int code : {kanji_binary, kanji_jef, kanji_keis, kanji_ejse, kanji_internal}) {
            // Told nothing, or told how many bytes the reader took (the blanks behind them
            // need not be looked at).
            for (int mode : {0, 1, 2, 3}) {
                test::converted_record slow = convert_slowly(in, length, code, mode, page, order);
                for (int told : {whole_record, static_cast<int>(text.size())}) {
                    test::converted_record fast =
                        convert_text(text, length, code, mode, told, page, order);
                    ASSERT_EQ(to_hex(fast.bytes), to_hex(slow.bytes))
                        << "input " << to_hex(text) << ", " << kanji_code_name(code)
                        << ", shift_mode " << mode << ", told " << told << ", code page "
                        << code_pages[static_cast<std::size_t>(page)].name << ", order " << order;
                    ASSERT_EQ(fast.consumed, slow.consumed) << "input " << to_hex(text);
                    // Nothing is written beyond record_length + 2.
                    for (std::size_t at = static_cast<std::size_t>(length) + 3;
                         at < fast.output.size(); ++at)
                        ASSERT_EQ(fast.output[at], test::output_poison);
                }
            }
        }
    }
}

}  // namespace
