// SPDX-License-Identifier: MIT
#include "image_tool/decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_tables.h"
#include "base/kanji_code_table.h"
#include "base/settings.h"
#include "convert/convert_record.h"
#include "disk/run.h"
#include "image_tool/extract_text.h"
#include "support/test_support.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

record_view view_of(const std::string& record) {
    return {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()};
}

bool operator==(const decode_notes& a, const decode_notes& b) {
    return a.unknown_bytes == b.unknown_bytes && a.guessed_kanji == b.guessed_kanji &&
           a.folded_letters == b.folded_letters && a.blanked_symbols == b.blanked_symbols &&
           a.kanji_fill == b.kanji_fill && a.ejse_f9ea == b.ejse_f9ea;
}

// The records one by one through decode_record, and all at once through the fast reading of
// a data set: the same lines and the same notes.
std::string decode_and_compare(const std::vector<std::string>& records,
                               const decode_options& options, decode_notes& notes) {
    std::string lines;
    std::vector<record_view> views;
    for (const std::string& record : records) {
        lines += decode_record(view_of(record).data(), record.size(), options, notes) + "\n";
        views.push_back(view_of(record));
    }
    decode_notes fast_notes;
    std::string fast;
    append_decoded_records(views, options, fast_notes, fast);
    EXPECT_EQ(fast, lines) << kanji_code_name(options.kanji_code) << " shift "
                           << static_cast<int>(options.shift) << ": "
                           << test::first_difference(lines, fast);
    EXPECT_TRUE(fast_notes == notes) << kanji_code_name(options.kanji_code);
    return lines;
}

std::string decode(const std::string& record, std::int16_t code, kanji_shift shift,
                   decode_notes* notes_out = nullptr) {
    decode_notes notes;
    std::string line = decode_and_compare({record}, {code, shift}, notes);
    if (notes_out != nullptr) *notes_out = notes;
    return line.substr(0, line.size() - 1);
}

// Records of the line "A" あ (ideographic space) "b", ten bytes, as each code writes them.
struct record_case {
    std::int16_t code;
    kanji_shift shift;
    std::string record;
    std::string line;  // Shift-JIS
};

const std::string a_hiragana_space_b = bytes({0x41, 0x82, 0xA0, 0x81, 0x40, 0x62});

TEST(Decode, RecordsOfEveryCodeAndShiftMode) {
    const std::vector<record_case> cases = {
        {kanji_jef, kanji_shift::with_codes,
         bytes({0xC1, 0x28, 0xA4, 0xA2, 0x40, 0x40, 0x29, 0x59, 0x40, 0x40}), a_hiragana_space_b},
        {kanji_keis, kanji_shift::with_codes,
         bytes({0xC1, 0x0A, 0x42, 0xA4, 0xA2, 0xA1, 0xA1, 0x0A, 0x41, 0x59}), a_hiragana_space_b},
        {kanji_ejse, kanji_shift::with_codes,
         bytes({0xC1, 0x1A, 0x70, 0xE0, 0x7F, 0x4F, 0x4F, 0x1A, 0x71, 0x59}), a_hiragana_space_b},
        // INTERNAL has no shift codes and folds the letter b.
        {kanji_internal, kanji_shift::with_codes,
         bytes({0xC1, 0x62, 0x7F, 0x79, 0x4F, 0xC2, 0x40, 0x40, 0x40, 0x40}),
         bytes({0x41, 0x82, 0xA0, 0x81, 0x40, 0x42})},
        {kanji_internal, kanji_shift::without_codes,
         bytes({0xC1, 0x62, 0x7F, 0x79, 0x4F, 0xC2, 0x40, 0x40, 0x40, 0x40}),
         bytes({0x41, 0x82, 0xA0, 0x81, 0x40, 0x42})},
        // Without shift codes the likeliest reading: JEF's ideographic space is two blanks.
        {kanji_jef, kanji_shift::without_codes,
         bytes({0xC1, 0xA4, 0xA2, 0x40, 0x40, 0x59, 0x40, 0x40, 0x40, 0x40}),
         bytes({0x41, 0x82, 0xA0, 0x20, 0x20, 0x62})},
        {kanji_keis, kanji_shift::without_codes,
         bytes({0xC1, 0xA4, 0xA2, 0xA1, 0xA1, 0x59, 0x40, 0x40, 0x40, 0x40}), a_hiragana_space_b},
        // Without kanji conversion every byte comes back as its PC code (the trail byte 0xA0
        // was dropped when the record was written).
        {kanji_jef, kanji_shift::not_converted,
         bytes({0xC1, 0x22, 0x21, 0x7C, 0x59, 0x40, 0x40, 0x40, 0x40, 0x40}),
         bytes({0x41, 0x82, 0x81, 0x40, 0x62})},
    };
    for (const record_case& c : cases)
        EXPECT_EQ(decode(c.record, c.code, c.shift), c.line)
            << kanji_code_name(c.code) << " shift " << static_cast<int>(c.shift) << ": "
            << test::first_difference(c.line, decode(c.record, c.code, c.shift));
}

TEST(Decode, RecordEndsAndOddBytes) {
    decode_notes notes;
    // A record that ends inside a run of kanji: the fill behind the last kanji is no text.
    EXPECT_EQ(
        decode(bytes({0x0A, 0x42, 0xA4, 0xA2, 0x40}), kanji_keis, kanji_shift::with_codes, &notes),
        bytes({0x82, 0xA0}));
    EXPECT_EQ(notes.kanji_fill, 0);
    // Under JEF that fill could also be ideographic spaces: it is taken as fill, and noted.
    EXPECT_EQ(
        decode(bytes({0x28, 0xA4, 0xA2, 0x40, 0x40}), kanji_jef, kanji_shift::with_codes, &notes),
        bytes({0x82, 0xA0}));
    EXPECT_EQ(notes.kanji_fill, 1);
    // A record filled exactly by kanji, and a shift code cut by the record end.
    EXPECT_EQ(decode(bytes({0x28, 0xA4, 0xA2, 0xA4, 0xA4}), kanji_jef, kanji_shift::with_codes),
              bytes({0x82, 0xA0, 0x82, 0xA2}));
    EXPECT_EQ(decode(bytes({0xC1, 0x0A}), kanji_keis, kanji_shift::with_codes), "A");
    // Bytes that are no character become '?' and are counted: a control code, an invalid
    // kanji pair (0x80 0x80) and half a kanji at the record end.
    EXPECT_EQ(decode(bytes({0xC1, 0x00, 0x28, 0x80, 0x80, 0xB4}), kanji_jef,
                     kanji_shift::with_codes, &notes),
              "A????");
    EXPECT_EQ(notes.unknown_bytes, 4);
    // Leading and inner blanks stay, trailing blanks go; half-width katakana come back.
    EXPECT_EQ(
        decode(bytes({0x40, 0x81, 0x40, 0xC1, 0x40, 0x40}), kanji_jef, kanji_shift::with_codes),
        bytes({0x20, 0xB1, 0x20, 0x41}));
}

TEST(Decode, WhatCannotBeExactIsCounted) {
    decode_notes notes;
    // INTERNAL: letters that may have been lower case, blanks that may have been ` { | ~.
    decode(bytes({0xC1, 0x40, 0xC2, 0x40, 0x40}), kanji_internal, kanji_shift::with_codes, &notes);
    EXPECT_EQ(notes.folded_letters, 2);
    EXPECT_EQ(notes.blanked_symbols, 1);
    // Without shift codes: upper-case letters stay letters (a tie goes to the single bytes),
    // digits are no kanji, kanji between them are read as kanji.
    std::string jef = bytes({0xC1, 0xC2, 0xF1, 0xF2, 0xB4, 0xC1, 0xA4, 0xA2, 0xC3});
    EXPECT_EQ(decode(jef, kanji_jef, kanji_shift::without_codes, &notes),
              "AB12" + bytes({0x8A, 0xBF, 0x82, 0xA0}) + "C");
    EXPECT_EQ(notes.guessed_kanji, 1);  // 0xA4 0xA2 could also be two half-width katakana
}

// Encodes one line with the record conversion as hostdisk does.
std::string encode(const std::string& line, std::int16_t code, std::int16_t record_length,
                   std::int16_t shift_mode = 0) {
    run of_run;
    settings_record& settings = of_run.settings;
    run_state_record& run_state = of_run.state;
    settings.record_length = record_length;
    settings.kanji_code = code;
    settings.shift_mode = shift_mode;
    run_state.input_record_buffer.assign(static_cast<std::size_t>(record_length) + 10, ' ');
    run_state.output_record_buffer.assign(static_cast<std::size_t>(record_length) * 3 + 3, 0);
    std::memcpy(run_state.input_record_buffer.data(), line.data(), line.size());
    run_state.input_record_buffer[line.size()] = '\n';
    convert_run_record(run_state, settings);
    return std::string(reinterpret_cast<const char*>(run_state.output_record_buffer.data()),
                       static_cast<std::size_t>(record_length));
}

bool is_lead(int c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
bool is_trail(int t) {
    return t >= 0x40 && t <= 0xFC && t != 0x7F;
}

// Every Shift-JIS pair, written by the record conversion with shift codes between two letters,
// decodes back to itself under every kanji code. INTERNAL has no bytes for the lead bytes
// 0xF0-0xFC.
TEST(Decode, EveryKanjiComesBack) {
    for (std::int16_t code : {kanji_jef, kanji_keis, kanji_ejse, kanji_internal}) {
        int failures = 0;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!is_lead(lead) || (code == kanji_internal && lead >= 0xF0)) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!is_trail(trail)) continue;
                std::string line = "x" + bytes({lead, trail}) + "y";
                std::string expected =
                    code == kanji_internal ? "X" + bytes({lead, trail}) + "Y" : line;
                std::string record = encode(line, code, 12);
                std::string got = decode(record, code, kanji_shift::with_codes);
                if (got != expected && ++failures <= 3)
                    ADD_FAILURE() << kanji_code_name(code) << std::hex << " pair " << lead << trail
                                  << ": " << test::first_difference(expected, got);
            }
        }
        EXPECT_EQ(failures, 0) << kanji_code_name(code);
    }
}

// EJSE writes the user-defined kanji F9EA as 1A 71, the bytes of its shift-out. Where a
// shift-out cannot stand (before another 0x1A, or when a second shift-out follows) they are
// the kanji, and noted; at a record's end they are read as the shift-out.
TEST(Decode, EjseUserDefinedF9EA) {
    struct row {
        const char* what;
        std::string line;  // Shift-JIS
        std::int16_t record_length;
        std::string decoded;
        long noted;
    };
    const std::string a = "\x88\x9F";  // 亜
    const std::string f9ea = "\xF9\xEA", f9e9 = "\xF9\xE9";
    const row rows[] = {
        {"between kanji", a + f9ea + a + "A", 20, a + f9ea + a + "A", 1},
        {"first in its run", f9ea + "A", 20, f9ea + "A", 1},
        {"twice, last in its run", "B" + f9ea + f9ea + "C", 20, "B" + f9ea + f9ea + "C", 2},
        {"before the shift-out", a + f9ea, 20, a + f9ea, 1},
        {"F9E9 is a kanji inside a run", a + f9e9 + "A", 20, a + f9e9 + "A", 0},
        {"no F9EA", a + "A" + a, 20, a + "A" + a, 0},
        {"at the record's end", a + f9ea, 6, a, 0},
    };
    for (const row& r : rows) {
        decode_notes notes;
        std::string got = decode(encode(r.line, kanji_ejse, r.record_length), kanji_ejse,
                                 kanji_shift::with_codes, &notes);
        EXPECT_EQ(got, r.decoded) << r.what << ": " << test::first_difference(r.decoded, got);
        EXPECT_EQ(notes.ejse_f9ea, r.noted) << r.what;
    }
}

// Without shift codes the likeliest reading gives back ordinary mixed lines under JEF and KEIS
// (JEF's ideographic space as two blanks). Its weak point, upper-case letters right behind
// kanji ("ABC" behind 番号 reads as a kanji and C), is no case here.
TEST(Decode, WithoutShiftCodesTheLikeliestReading) {
    const char* exact[] = {
        "会議メモ 2005年3月12日",     "出席者：山田、鈴木",   "CODE  ITEM-1   4   237",
        "在庫は50個です。",           "ｶﾀｶﾅ ﾃｷｽﾄ (半角カナ)", "社員番号 A0012 山田太郎",
        "顧客コード　ＣＵＳＴ００１",
    };
    for (std::int16_t code : {kanji_jef, kanji_keis}) {
        for (const char* utf8 : exact) {
            std::string line = test::iconv_convert(utf8, "UTF-8", "CP932");
            std::string expected = line;
            if (code == kanji_jef)
                for (std::size_t at; (at = expected.find("\x81\x40")) != std::string::npos;)
                    expected.replace(at, 2, "  ");
            std::string record = encode(line, code, 60, 1);
            EXPECT_EQ(decode(record, code, kanji_shift::without_codes), expected)
                << kanji_code_name(code) << ": " << utf8;
        }
    }
}

// Independent of our tables: JEF and KEIS kanji bytes are the EUC-JP bytes of the character.
TEST(Decode, JefAndKeisKanjiAreEucJpBytes) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xEF; ++lead) {
        if (!is_lead(lead)) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!is_trail(trail)) continue;
            std::string sjis = bytes({lead, trail});
            std::string euc = test::iconv_convert(sjis, "SHIFT_JIS", "EUC-JP");
            if (euc.size() != 2) continue;
            ++checked;
            std::string keis = bytes({0x0A, 0x42}) + euc + bytes({0x0A, 0x41});
            EXPECT_EQ(decode(keis, kanji_keis, kanji_shift::with_codes), sjis)
                << std::hex << lead << trail;
            if (sjis == bytes({0x81, 0x40}))
                continue;  // JEF writes the ideographic space as 0x40 0x40
            EXPECT_EQ(
                decode(bytes({0x28}) + euc + bytes({0x29}), kanji_jef, kanji_shift::with_codes),
                sjis);
        }
    }
    EXPECT_GT(checked, 6000);
}

// A small deterministic generator (xorshift64).
struct generator {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    unsigned below(unsigned n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<unsigned>(state % n);
    }
};

// Records made of the pieces that the readings tell apart: single-byte characters and bytes
// that are none, each code's shift codes, kanji bytes and invalid ones, the 0x40 fill, EJSE's
// 1A 71; and records of lines that the record conversion cut inside runs of kanji.
std::vector<std::string> mixed_records(generator& g, std::int16_t code) {
    const shift_codes codes = shift_codes_of(code);
    const std::string shift_in(codes.shift_in.begin(), codes.shift_in.begin() + codes.length);
    const std::string shift_out(codes.shift_out.begin(), codes.shift_out.begin() + codes.length);
    auto kanji_byte = [&] {
        unsigned jis = 0x21 + g.below(94);
        if (code == kanji_ejse) return static_cast<char>(ank_to_ebcdic[jis]);
        if (code == kanji_internal) return static_cast<char>(ank_to_ebcdic[jis_row_to_ank[jis]]);
        return static_cast<char>(jis | 0x80);
    };
    std::vector<std::string> records;
    auto single = [&] { return static_cast<char>(ank_to_ebcdic[0x20 + g.below(0x5F)]); };
    for (int n = 0; n < 4000; ++n) {
        const bool clean = n % 2 == 0;  // no byte that is no character, no odd kanji bytes
        std::string record;
        unsigned pieces = 1 + g.below(24);
        for (unsigned k = 0; k < pieces; ++k) {
            switch (g.below(10)) {
                case 0:
                    record += shift_in;
                    break;
                case 1:
                    record += shift_out;
                    break;
                case 2:
                    record += "\x40\x40";
                    break;
                case 3:
                    record += clean ? "\x40\x40\x40\x40" : "\x40";
                    break;
                case 4:
                    record += clean ? single() : static_cast<char>(g.below(256));
                    break;
                case 5:
                    record += code == kanji_ejse ? "\x1A\x71" : "\x1A";
                    break;
                default:
                    record += kanji_byte();
                    record +=
                        !clean && g.below(8) == 0 ? static_cast<char>(g.below(256)) : kanji_byte();
            }
            if (!clean && g.below(4) == 0) record += single();
        }
        records.push_back(record);
    }
    const char* kana[] = {"\x82\xA0", "\x88\x9F", "\x81\x40", "\xE0\x40", "\xEA\xA4",
                          "\xB1",     "\xDF",     "A",        " ",        "\xF9\xEA"};
    for (int n = 0; n < 300; ++n) {
        auto record_length = static_cast<std::int16_t>(10 + g.below(50));
        std::string line;  // up to a few bytes longer than the record: cut by the conversion
        while (line.size() < static_cast<std::size_t>(record_length) + 6 && g.below(30) != 0)
            line += kana[g.below(10)];
        records.push_back(encode(line, code, record_length));
    }
    return records;
}

// The records' UTF-8 text, made a stretch at a time: the lines of decoded_text through
// sjis_to_utf8, with the same notes, replacements and hint.
bool compare_utf8_text(const std::vector<std::string>& records, const decode_options& options) {
    std::vector<record_view> views;
    for (const std::string& record : records) views.push_back(view_of(record));
    decode_notes notes, utf8_notes;
    const std::string sjis = decoded_text(views, options, notes);
    long unconverted = 0;
    const std::string utf8 = sjis_to_utf8(sjis, unconverted);
    const utf8_text made = decoded_utf8_text(views, options, utf8_notes);
    EXPECT_EQ(made.text, utf8) << test::first_difference(utf8, made.text);
    EXPECT_EQ(made.unconverted, unconverted);
    EXPECT_EQ(made.looks_utf8, mostly_utf8(sjis));
    EXPECT_TRUE(utf8_notes == notes);
    return made.looks_utf8;
}

TEST(Decode, FastReadingOfDataSetsAgreesWithTheDefinition) {
    generator g;
    for (std::int16_t code : {kanji_jef, kanji_keis, kanji_ejse, kanji_internal}) {
        std::vector<std::string> records = mixed_records(g, code);
        for (kanji_shift shift :
             {kanji_shift::with_codes, kanji_shift::without_codes, kanji_shift::not_converted}) {
            decode_notes notes;
            decode_and_compare(records, {code, shift}, notes);
            compare_utf8_text(records, {code, shift});
        }
    }
}

// UTF-8 lines that went through hostdisk as Shift-JIS, many stretches of them, with few and
// with many bytes that are no UTF-8: the hint carried across the stretches says what it says of
// the whole text.
TEST(Decode, Utf8TextOfUtf8Lines) {
    generator g;
    const char* pieces[] = {"a",        "\xe6\xbc\xa2", "\xc3\xa9", "\xe3\x81\x82",
                            "\x8a\xbf", "\xb1",         "\x80"};
    int looks_utf8 = 0;
    for (unsigned strays_of_8 = 0; strays_of_8 < 8; ++strays_of_8) {
        std::vector<std::string> records;
        for (int n = 0; n < 1500; ++n) {
            std::string line;
            while (line.size() < 60)
                line += pieces[g.below(8) < strays_of_8 ? 4 + g.below(3) : g.below(4)];
            records.push_back(encode(line, kanji_jef, 80));
        }
        looks_utf8 += compare_utf8_text(records, {kanji_jef, kanji_shift::with_codes}) ? 1 : 0;
    }
    EXPECT_GT(looks_utf8, 0);
    EXPECT_LT(looks_utf8, 8);
    // Strays first, then exactly as many characters as outweigh them, or one fewer: every
    // byte counts, also those at the ends of the stretches.
    for (int fewer : {0, 1}) {
        std::vector<std::string> records(250, encode(std::string(60, '\xb1'), kanji_jef, 80));
        std::string twelve;
        for (int k = 0; k < 12; ++k) twelve += "\xe6\xbc\xa2";  // each outweighs a stray
        records.insert(records.end(), 5 * 250 - 1, encode(twelve, kanji_jef, 80));
        records.push_back(encode(twelve.substr(0, twelve.size() - 3 * fewer), kanji_jef, 80));
        EXPECT_EQ(compare_utf8_text(records, {kanji_jef, kanji_shift::with_codes}), fewer == 0);
    }
}

TEST(Decode, JisToShiftJisArithmetic) {
    EXPECT_EQ(jis_to_sjis(0x2121), 0x8140);
    EXPECT_EQ(jis_to_sjis(0x2422), 0x82A0);
    EXPECT_EQ(jis_to_sjis(0x5F21), 0xE040);
    EXPECT_EQ(jis_to_sjis(0x7F21), 0xF040);  // the first user-defined row
    EXPECT_EQ(jis_to_sjis(0x987E), 0xFCFC);
    EXPECT_EQ(jis_to_sjis(0x2020), 0);
    EXPECT_EQ(jis_to_sjis(0x997E), 0);
}

}  // namespace
