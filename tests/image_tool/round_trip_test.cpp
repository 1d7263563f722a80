// SPDX-License-Identifier: MIT
// The whole path, both ways: random Shift-JIS text files converted onto a diskette image by
// hostdisk with each kanji code (shift codes on), then extracted by hostdisk-image, give back
// their lines less trailing blanks. INTERNAL has no lower-case letters and writes ` { | ~ as
// blanks, so its lines come back with the letters upper case and those symbols blank.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "image_tool/tool_support.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

// Every double-byte character of JIS X 0208 (lead bytes up to 0xEA) that both Shift-JIS
// converters of the C library know: valid characters only.
const std::vector<std::string>& kanji_pool() {
    static const std::vector<std::string> pool = [] {
        std::vector<std::string> p;
        for (int lead = 0x81; lead <= 0xEA; ++lead) {
            if (lead > 0x9F && lead < 0xE0) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F) continue;
                std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
                if (test::iconv_convert(pair, "SHIFT_JIS", "UTF-8").empty() ||
                    test::iconv_convert(pair, "CP932", "UTF-8").empty())
                    continue;
                p.push_back(pair);
            }
        }
        return p;
    }();
    return pool;
}

// Bytes a record takes for the line: single-byte characters one, kanji two, and the shift
// codes around each run of kanji (two bytes each under KEIS and EJSE, one under JEF, none
// under INTERNAL).
struct record_budget {
    int shift_bytes;
    int used = 0;
    bool in_kanji = false;

    int cost(bool kanji) const {
        if (kanji) return 2 + (in_kanji ? 0 : shift_bytes);
        return 1 + (in_kanji ? shift_bytes : 0);
    }
    void take(bool kanji) {
        used += cost(kanji);
        in_kanji = kanji;
    }
};

// Random lines whose records fit: room is always left for the shift-out and one blank behind
// the line, so that every line is one record.
std::vector<std::string> random_lines(std::mt19937& random, int count, int record_length,
                                      int shift_bytes) {
    const auto& pool = kanji_pool();
    std::vector<std::string> lines;
    for (int n = 0; n < count; ++n) {
        std::string line;
        record_budget budget{shift_bytes};
        int wanted = static_cast<int>(random() % static_cast<unsigned>(record_length));
        while (budget.used < wanted) {
            auto kind = static_cast<unsigned>(random() % 10);
            bool kanji = kind >= 6;
            if (budget.used + budget.cost(kanji) + shift_bytes + 1 > record_length) break;
            budget.take(kanji);
            if (kanji)
                line += pool[random() % pool.size()];
            else if (kind >= 4)
                line.push_back(static_cast<char>(0xA1 + random() % 63));  // half-width katakana
            else
                line.push_back(static_cast<char>(0x20 + random() % 95));  // ASCII, blank included
        }
        lines.push_back(line);
    }
    return lines;
}

std::string without_trailing_blanks(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// What INTERNAL gives back of a line: letters upper case, ` { | ~ blank.
std::string as_internal(const std::string& line) {
    std::string out;
    for (std::size_t k = 0; k < line.size(); ++k) {
        auto c = static_cast<unsigned char>(line[k]);
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead) {
            out += line.substr(k, 2);
            ++k;
        } else if (c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if (c == '`' || c == '{' || c == '|' || c == '~') {
            out.push_back(' ');
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

struct conversion {
    int record_length;
    int blocking_factor;  // 0: no /B
};

struct diskette_case {
    int sector_size;
    std::vector<conversion> conversions;
};

// A diskette per sector size; on each, several files with their own record length and
// blocking (records packed in a sector, blocked, and spanning sectors).
const std::vector<diskette_case> diskettes = {
    {256, {{80, 0}, {40, 25}, {300, 0}, {120, 1}}},
    {512, {{80, 0}, {100, 12}, {600, 0}}},
    {1024, {{72, 0}, {200, 7}, {1500, 0}}},
};

void expect_round_trip(const char* kanji_code, int shift_bytes, bool internal) {
    const std::string dir = test::make_temp_dir();
    const std::string source = dir + "/source";
    ASSERT_EQ(test::run_program({"/bin/mkdir", source}).exit_code, 0);
    unsigned seed = 1;
    for (const diskette_case& disk : diskettes) {
        const std::string image = dir + "/disk" + std::to_string(disk.sector_size) + ".d88";
        test::formatted_diskette({.sector_size = disk.sector_size, .path = image});
        std::vector<int> line_counts;
        for (const conversion& c : disk.conversions) {
            std::mt19937 random(seed++);
            std::vector<std::string> lines = random_lines(
                random, 5 + static_cast<int>(random() % 40), c.record_length, shift_bytes);
            line_counts.push_back(static_cast<int>(lines.size()));
            const std::string name =
                "R" + std::to_string(c.record_length) + "B" + std::to_string(c.blocking_factor);
            test::write_file(source + "/" + name + ".TXT", joined(lines));
            std::vector<std::string> argv = {test::hostdisk_bin,
                                             "a:" + name + ".TXT",
                                             "b:",
                                             "/R" + std::to_string(c.record_length),
                                             "/K0",
                                             std::string("/KC=") + kanji_code};
            if (c.blocking_factor > 0) argv.push_back("/B" + std::to_string(c.blocking_factor));
            auto converted =
                test::run_program(argv, {{"HOSTDISK_A", source}, {"HOSTDISK_B", image}});
            ASSERT_EQ(converted.exit_code, 0) << converted.err;

            std::string repeat = std::string(kanji_code) + " seed " + std::to_string(seed - 1) +
                                 " on " + image + " data set " + name;
            auto extracted = test::run_program({test::hostdisk_image_bin, "extract", image, name,
                                                "--kanji-code", kanji_code, "--encoding", "sjis"});
            ASSERT_EQ(extracted.exit_code, 0) << repeat << ": " << extracted.err;
            std::vector<std::string> expected;
            for (const std::string& line : lines)
                expected.push_back(without_trailing_blanks(internal ? as_internal(line) : line));
            EXPECT_EQ(extracted.out, joined(expected))
                << repeat << ": " << test::first_difference(joined(expected), extracted.out);
            if (!internal) {
                EXPECT_EQ(extracted.err, "") << repeat;  // exact: nothing to warn about
            }
            auto utf8 = test::run_program({test::hostdisk_image_bin, "extract", image, name,
                                           "--kanji-code", kanji_code, "--encoding", "utf-8"});
            EXPECT_EQ(utf8.out, test::iconv_convert(joined(expected), "CP932", "UTF-8")) << repeat;
        }
        // The record counts that list derives from the labels are the numbers of lines.
        auto listed = test::run_program({test::hostdisk_image_bin, "list", image, "--json"});
        for (std::size_t k = 0; k < disk.conversions.size(); ++k) {
            const conversion& c = disk.conversions[k];
            std::string name = "\"name\": \"R" + std::to_string(c.record_length) + "B" +
                               std::to_string(c.blocking_factor) + "\"";
            std::size_t at = listed.out.find(name);
            ASSERT_NE(at, std::string::npos) << listed.out;
            at = listed.out.find("\"records\": ", at);
            EXPECT_EQ(std::stoi(listed.out.substr(at + 11)), line_counts[k]) << name;
        }
        auto checked = test::run_program({test::hostdisk_image_bin, "check", image});
        EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    }
}

TEST(RoundTrip, Jef) {
    expect_round_trip("JEF", 1, false);
}
TEST(RoundTrip, Keis) {
    expect_round_trip("KEIS", 2, false);
}
TEST(RoundTrip, Ejse) {
    expect_round_trip("EJSE", 2, false);
}
TEST(RoundTrip, Internal) {
    expect_round_trip("INTERNAL", 0, true);
}

// A text written by put with each kanji code and shift mode, and extracted with neither: the
// hint names the code and mode it was written with (nothing when the default reads it), and
// extracting with those gives the text back. INTERNAL writes no shift codes in any mode;
// without shift codes KEIS and JEF differ only in the ideographic space (which JEF writes as
// 0x40 0x40 and reads back as two blanks); EJSE without shift codes is bytes of ASCII text, in
// which no reading finds a byte that is no character, so no hint can see it.
TEST(RoundTrip, HintNamesHowTheRecordsWereWritten) {
    const std::string dir = test::make_temp_dir();
    const std::string text =
        "議事録　第３回 会議\n出席者: 山田、佐藤 (敬称略)\nDATE 2024-05-01 ｶﾀｶﾅ\n";
    std::string long_text;  // some 300 KB of records: the hint reads stretches of them
    for (int k = 0; k < 1300; ++k) long_text += k % 2 == 0 ? "ABC 123\n" : text;
    std::mt19937 random(21);
    const std::string random_text = joined(random_lines(random, 300, 72, 2));
    test::write_file(dir + "/SHORT.TXT", test::iconv_convert(text, "UTF-8", "CP932"));
    test::write_file(dir + "/LONG.TXT", test::iconv_convert(long_text, "UTF-8", "CP932"));
    test::write_file(dir + "/RANDOM.TXT", random_text);
    struct hint_case {
        const char* code;
        const char* mode;
        std::string hint;  // "" for none
    };
    const std::vector<hint_case> cases = {
        {"JEF", "0", ""},
        {"JEF", "1", "JEF --shift-mode 1"},
        {"JEF", "2", "JEF --shift-mode 2"},
        {"KEIS", "0", "KEIS --shift-mode 0"},
        {"KEIS", "1", "KEIS --shift-mode 1"},
        {"EJSE", "0", "EJSE --shift-mode 0"},
        {"EJSE", "1", ""},
        {"INTERNAL", "0", "INTERNAL --shift-mode 0"},
        {"INTERNAL", "1", "INTERNAL --shift-mode 0"},
    };
    const test::environment env = {{"KC", "<unset>"},
                                   {"HOSTDISK_CONSOLE", "<unset>"},
                                   {"LANGUAGE", "<unset>"},
                                   {"LC_ALL", "C.UTF-8"}};
    const std::string hint_start =
        "hostdisk-image extract: (the records read better with --kanji-code ";
    int n = 0;
    for (const hint_case& c : cases) {
        for (const char* file : {"SHORT", "LONG", "RANDOM"}) {
            SCOPED_TRACE(std::string(c.code) + " " + c.mode + " " + file);
            const std::string image = dir + "/disk" + std::to_string(n++) + ".d88";
            test::formatted_diskette({.path = image});
            test::run_result put =
                test::image_tool({"put", image, dir + "/" + file + ".TXT", "--kanji-code", c.code,
                                  "--shift-mode", c.mode, "--quiet"},
                                 env);
            ASSERT_EQ(put.exit_code, 0) << put.err;
            test::run_result plain = test::image_tool({"extract", image, file}, env);
            EXPECT_EQ(plain.exit_code, 0);
            const std::size_t at = plain.err.find(hint_start);
            if (c.hint.empty()) {
                EXPECT_EQ(at, std::string::npos) << plain.err;
                continue;
            }
            ASSERT_NE(at, std::string::npos) << plain.err;
            const std::size_t from = at + hint_start.size();
            const std::string named = plain.err.substr(from, plain.err.find('\n', from) - from);
            if (std::string(file) == "RANDOM") {
                // Random ASCII has "~~", which JEF and KEIS both write as A1 A1, and which reads
                // likelier as KEIS's ideographic space; random kanji seldom bring one, and then
                // JEF and KEIS records are the same bytes.
                if (std::string(c.mode) == "1" && c.hint != "INTERNAL --shift-mode 0")
                    EXPECT_TRUE(named == "JEF --shift-mode 1)" || named == "KEIS --shift-mode 1)")
                        << plain.err;
                else
                    EXPECT_EQ(named, c.hint + ")") << plain.err;
                continue;
            }
            EXPECT_EQ(named, c.hint + ")") << plain.err;
            const std::string mode = c.hint.substr(c.hint.size() - 1);
            test::run_result hinted =
                test::image_tool({"extract", image, file, "--kanji-code",
                                  c.hint.substr(0, c.hint.find(' ')), "--shift-mode", mode},
                                 env);
            std::string expected = std::string(file) == "SHORT" ? text : long_text;
            if (std::string(c.code) == "JEF" && mode == "1")  // the ideographic spaces
                for (std::size_t k; (k = expected.find("　")) != std::string::npos;)
                    expected.replace(k, 3, "  ");
            EXPECT_EQ(hinted.out, expected) << test::first_difference(expected, hinted.out);
        }
    }
}

// BINARY records are the file's bytes; the last piece is padded with zero bytes.
TEST(RoundTrip, Binary) {
    const std::string dir = test::make_temp_dir();
    const std::string image = dir + "/disk.imd";
    test::formatted_diskette({.path = image});
    std::mt19937 random(99);
    std::string bytes;
    for (int k = 0; k < 5000; ++k) bytes.push_back(static_cast<char>(random()));
    test::write_file(dir + "/DATA.BIN", bytes);
    auto converted =
        test::run_program({test::hostdisk_bin, "a:DATA.BIN", "b:", "/R300", "/KC=BINARY"},
                          {{"HOSTDISK_A", dir}, {"HOSTDISK_B", image}});
    ASSERT_EQ(converted.exit_code, 0) << converted.err;
    std::string padded = bytes + std::string(300 - bytes.size() % 300, '\0');
    for (const char* option : {"--raw", "--kanji-code=BINARY"}) {
        auto extracted =
            test::run_program({test::hostdisk_image_bin, "extract", image, "DATA", option});
        ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
        EXPECT_EQ(extracted.out, padded)
            << option << ": " << test::first_difference(padded, extracted.out);
    }
}

}  // namespace
