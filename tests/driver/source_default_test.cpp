// SPDX-License-Identifier: MIT
// hostdisk reads its sources with the automatic choice unless HOSTDISK_SOURCE names a code: a
// Shift-JIS file makes the very diskette that HOSTDISK_SOURCE=sjis makes (the test corpora,
// random Shift-JIS text, Shift-JIS that is valid UTF-8 too), and a UTF-8 file is converted from
// UTF-8, with its note.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "convert/source_text.h"
#include "support/diskette.h"
#include "support/image_support.h"
#include "support/test_support.h"
#include "text/sjis_table.h"

namespace {

namespace fs = std::filesystem;

struct reading {
    test::run_result run;
    std::string image;  // the diskette's bytes after the run
};

// 'a:*.*' from the folder onto a fresh diskette, with HOSTDISK_SOURCE as given ("<unset>": the
// default) and the original console in the encoding given.
reading read_as(const std::string& folder, const char* source, std::vector<std::string> options,
                const char* console = "sjis") {
    const std::string image = test::make_temp_dir() + "/disk.d88";
    test::formatted_diskette({.path = image});
    std::vector<std::string> argv = {test::hostdisk_bin, "a:*.*", "b:"};
    argv.insert(argv.end(), options.begin(), options.end());
    reading r;
    r.run = test::run_program(argv, {{"HOSTDISK_A", folder},
                                     {"HOSTDISK_B", image},
                                     {"HOSTDISK_CONSOLE", console},
                                     {"HOSTDISK_SOURCE", source},
                                     {"HOSTDISK_TRACE", "<unset>"},
                                     {"KC", "<unset>"}});
    r.image = test::read_file(image);
    return r;
}

// The console without the notes that a file looks like UTF-8: the default reading looks at the
// text as it is read, HOSTDISK_SOURCE=sjis at the start of the file's bytes.
std::string without_utf8_notes(const std::string& console) {
    const std::string note = test::iconv_to_sjis(" は UTF-8 のようですが");
    std::string kept;
    for (std::size_t at = 0; at < console.size();) {
        std::size_t end = console.find('\n', at);
        end = end == std::string::npos ? console.size() : end + 1;
        std::string line = console.substr(at, end - at);
        if (line.find(note) == std::string::npos) kept += line;
        at = end;
    }
    return kept;
}

// The same diskette and the same console from the default reading as from HOSTDISK_SOURCE=sjis,
// under two sets of options; the runs end with the exit code given.
void expect_read_as_shift_jis(const std::string& folder, int exit_code = 0) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"/KC=KEIS", "/K1", "/R100", "/B10"}}) {
        SCOPED_TRACE(folder + (options.empty() ? "" : " " + options[0]));
        reading by_default = read_as(folder, "<unset>", options);
        reading as_sjis = read_as(folder, "sjis", options);
        EXPECT_EQ(by_default.run.exit_code, exit_code) << by_default.run.err;
        EXPECT_EQ(as_sjis.run.exit_code, exit_code) << as_sjis.run.err;
        EXPECT_EQ(without_utf8_notes(by_default.run.err), without_utf8_notes(as_sjis.run.err))
            << test::first_difference(as_sjis.run.err, by_default.run.err);
        EXPECT_TRUE(by_default.image == as_sjis.image)
            << test::first_difference(as_sjis.image, by_default.image);
    }
}

TEST(SourceDefault, TheSamplesAndTheBenchmarkCorporaReadAsShiftJis) {
    expect_read_as_shift_jis(test::source_dir + "/samples");
    std::string python = test::find_program("python3");
    if (python.empty()) GTEST_SKIP() << "python3 is not installed: the corpora are skipped";
    const std::string script = test::source_dir + "/bench/make_corpus.py";
    const std::string dir = test::make_temp_dir();
    for (const std::vector<std::string>& corpus :
         {std::vector<std::string>{"files", dir + "/mixed", "12", "30", "mixed"},
          {"files", dir + "/kanji", "6", "40", "kanji"}}) {
        std::vector<std::string> argv = {python, script};
        argv.insert(argv.end(), corpus.begin(), corpus.end());
        ASSERT_EQ(test::run_program(argv).exit_code, 0);
        expect_read_as_shift_jis(corpus[1]);
    }
    // One text longer than the diskette: the choice looks at as much as could be stored.
    ASSERT_EQ(mkdir((dir + "/long").c_str(), 0755), 0);
    ASSERT_EQ(
        test::run_program({python, script, "file", dir + "/long/LONG.TXT", "1400000"}).exit_code,
        0);
    expect_read_as_shift_jis(dir + "/long", 1);  // the diskette is full
}

// Valid Shift-JIS text from a seeded generator: ASCII words, runs of blanks and tabs,
// half-width katakana, double-byte characters of every part of the code, CR LF, LF and lone CR
// line ends, and in some files 0x1A with anything behind it. Some files are short katakana
// whose bytes are valid UTF-8 too.
class sjis_generator {
  public:
    explicit sjis_generator(std::uint32_t seed) : engine_(seed) {}

    std::string file() {
        if (below(6) == 0) return katakana_that_is_utf8();
        std::string text;
        // ASCII alone for more than the first piece that the choice reads (64 KB), with long
        // runs of blanks, before the Shift-JIS: the choice reads ahead to the Shift-JIS.
        if (below(5) == 0) text = ascii_lines(64 * 1024 + below(70000));
        const std::size_t length = text.size() + (below(4) == 0 ? below(40) : below(6000));
        while (text.size() < length) text += piece();
        if (below(5) == 0) {
            text += '\x1A';
            for (unsigned n = below(30); n > 0; --n) text += static_cast<char>(below(256));
        }
        return text;
    }

  private:
    unsigned below(unsigned n) { return static_cast<unsigned>(engine_() % n); }

    std::string double_byte() {
        struct range {
            unsigned first, last;
        };
        static constexpr range ranges[] = {
            {0x8140, 0x84BE}, {0x8740, 0x879C}, {0x889F, 0x9872}, {0x989F, 0x9FFC},
            {0xE040, 0xEAA4}, {0xED40, 0xEEFC}, {0xFA40, 0xFC4B},
        };
        for (;;) {
            const range& r = ranges[below(sizeof ranges / sizeof ranges[0])];
            auto code = static_cast<std::uint16_t>(r.first + below(r.last - r.first + 1));
            if (sjis_to_unicode(code))
                return {static_cast<char>(code >> 8), static_cast<char>(code)};
        }
    }

    std::string piece() {
        static const char* const words[] = {"DATA", "record", "TOTAL", "=", "42", "(A)", "end"};
        std::string p;
        switch (below(9)) {
            case 0:
                return words[below(7)];
            case 1:
                return std::string(1 + below(20), ' ');
            case 2:
                return "\t";
            case 3:
                for (unsigned n = 1 + below(8); n > 0; --n)
                    p += static_cast<char>(0xA1 + below(0xDF - 0xA1 + 1));
                return p;
            case 4:
            case 5:
                for (unsigned n = 1 + below(12); n > 0; --n) p += double_byte();
                return p;
            case 6:
                return "\r\n";
            case 7:
                return "\n";
            default:
                return below(4) == 0 ? "\r" : " ";
        }
    }

    std::string ascii_lines(std::size_t length) {
        std::string text;
        while (text.size() < length) {
            text += below(3) == 0 ? std::string(1 + below(60), ' ') : "DATA 0123 ";
            if (below(4) == 0) text += below(2) == 0 ? "\r\n" : "\n";
        }
        return text;
    }

    // Pairs of a katakana from 0xC2-0xDF and one from 0xA1-0xBF (in UTF-8, a two-byte
    // character), with ASCII between them.
    std::string katakana_that_is_utf8() {
        std::string text;
        for (unsigned n = 1 + below(4); n > 0; --n) {
            text += static_cast<char>(0xC2 + below(0xDF - 0xC2 + 1));
            text += static_cast<char>(0xA1 + below(0xBF - 0xA1 + 1));
            if (below(3) == 0) text += below(2) == 0 ? "\r\n" : " 1";
        }
        return text;
    }

    std::mt19937 engine_;
};

TEST(SourceDefault, RandomShiftJisReadsAsShiftJis) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        sjis_generator generate(seed);
        const std::string folder = test::make_temp_dir();
        int valid_utf8 = 0;
        for (int k = 0; k < 24; ++k) {
            std::string text = generate.file();
            valid_utf8 += look_of_text(text) != text_look::shift_jis ? 1 : 0;
            test::write_file(folder + "/F" + std::to_string(k) + ".TXT", text);
        }
        EXPECT_GT(valid_utf8, 0);  // the case that matters is among them
        expect_read_as_shift_jis(folder);
    }
}

// Shift-JIS text that is valid UTF-8 as well stays Shift-JIS (its note says how to read it as
// UTF-8); UTF-8 text that is Shift-JIS only by accident is UTF-8.
TEST(SourceDefault, TextValidInBothCodes) {
    struct both_case {
        const char* what;
        std::string bytes;
        text_look look;
    };
    const std::vector<both_case> cases = {
        {"ﾏｲﾅｽ (UTF-8: ϲŽ)", "\xCF\xB2\xC5\xBD\r\n", text_look::utf8_or_katakana},
        {"ﾊｲ (UTF-8: ʲ)", "\xCA\xB2", text_look::utf8_or_katakana},
        {"ﾐｷ and ﾎｼ (UTF-8: з, μ)", "\xD0\xB7\r\n\xCE\xBC\r\n", text_look::utf8_or_katakana},
        {"ﾃｨ (UTF-8: è, no word)", "\xC3\xA8 1\r\n", text_look::utf8_or_katakana},
        {"ﾃ、 (UTF-8: ÁA), a common pair", "\xC3\x81\x41\r\n", text_look::shift_jis},
        {"ｱｲｳ is no UTF-8", "\xB1\xB2\xB3\r\n", text_look::shift_jis},
        {"café crème in UTF-8 (Shift-JIS: cafﾃｩ crﾃｨme)", "caf\xC3\xA9 cr\xC3\xA8me\n",
         text_look::utf8},
    };
    for (const both_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(look_of_text(c.bytes), c.look);
        const std::string folder = test::make_temp_dir();
        test::write_file(folder + "/BOTH.TXT", c.bytes);
        reading by_default = read_as(folder, "<unset>", {}, "utf-8");
        ASSERT_EQ(by_default.run.exit_code, 0) << by_default.run.err;
        const char* same_as = c.look == text_look::utf8 ? "utf-8" : "sjis";
        reading expected = read_as(folder, same_as, {}, "utf-8");
        EXPECT_TRUE(by_default.image == expected.image)
            << same_as << ": " << test::first_difference(expected.image, by_default.image);
        const std::string note =
            "BOTH.TXT は UTF-8 のようですが Shift-JIS として変換しました (HOSTDISK_SOURCE=utf-8 で "
            "UTF-8 から変換)\n";
        EXPECT_EQ(by_default.run.err.find(note) != std::string::npos,
                  c.look == text_look::utf8_or_katakana)
            << by_default.run.err;
        EXPECT_EQ(
            by_default.run.err.find("BOTH.TXT : UTF-8 から変換しました\n") != std::string::npos,
            c.look == text_look::utf8)
            << by_default.run.err;
    }
}

// A UTF-8 file, which HOSTDISK_SOURCE=sjis garbles, is converted from UTF-8 and says so; it comes
// back through extract as it was.
TEST(SourceDefault, Utf8FileArrivesRight) {
    const std::string folder = test::make_temp_dir();
    const std::string text = "会議の資料です\r\nｶﾀｶﾅ and ASCII\r\n";
    test::write_file(folder + "/MEETING.TXT", text);
    reading by_default = read_as(folder, "<unset>", {}, "utf-8");
    ASSERT_EQ(by_default.run.exit_code, 0) << by_default.run.err;
    EXPECT_NE(by_default.run.err.find("\nMEETING.TXT : UTF-8 から変換しました\n"),
              std::string::npos)
        << by_default.run.err;
    EXPECT_EQ(by_default.run.err.find("のようですが"), std::string::npos) << by_default.run.err;
    EXPECT_TRUE(by_default.image == read_as(folder, "utf-8", {}, "utf-8").image);
    EXPECT_FALSE(by_default.image == read_as(folder, "sjis", {}, "utf-8").image);
    const std::string image = test::make_temp_dir() + "/back.d88";
    test::write_file(image, by_default.image);
    test::run_result back = test::run_program(
        {test::hostdisk_image_bin, "extract", image, "MEETING", "--encoding", "utf-8"});
    EXPECT_EQ(back.exit_code, 0) << back.err;
    EXPECT_EQ(back.out, "会議の資料です\nｶﾀｶﾅ and ASCII\n");
}

}  // namespace
