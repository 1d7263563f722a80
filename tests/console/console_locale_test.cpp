// SPDX-License-Identifier: MIT
// The console follows the locale: its character set chooses the encoding (UTF-8, Shift-JIS,
// EUC-JP, else English in ASCII), terminal or not; its language chooses English or Japanese;
// only a terminal sees the record counter move, and what the terminal finally shows of each
// line is right in its encoding. HOSTDISK_CONSOLE gives the original bytes wherever they go.
// Checked with the real program on a pseudo-terminal and on a pipe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "support/console_texts.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

// A terminal is shown the record counter at most every 40 ms, and its last value before the
// line goes on; HOSTDISK_CONSOLE keeps the counter of every record.
TEST(ConsoleLocale, CounterOnATerminal) {
    std::string dir = test::make_temp_dir();
    std::string lines;
    for (int k = 0; k < 10000; ++k) lines += "line\n";
    test::write_file(dir + "/A.TXT", lines);
    std::string image = test::formatted_diskette().path;
    for (const char* forced : {"<unset>", "sjis"}) {
        SCOPED_TRACE(std::string("HOSTDISK_CONSOLE=") + forced);
        ASSERT_EQ(
            test::run_program({test::hostdisk_image_bin, "create", "--force", image}).exit_code, 0);
        std::string err = test::run_on_terminal({test::hostdisk_bin, "a:*.TXT", "b:"},
                                                {{"LANGUAGE", "<unset>"},
                                                 {"LC_ALL", "<unset>"},
                                                 {"LC_MESSAGES", "<unset>"},
                                                 {"LC_CTYPE", "<unset>"},
                                                 {"LANG", "C"},
                                                 {"HOSTDISK_CONSOLE", forced},
                                                 {"KC", "<unset>"},
                                                 {"HOSTDISK_A", dir},
                                                 {"HOSTDISK_B", image}})
                              .err;
        std::size_t draws = 0, last = std::string::npos;
        for (std::size_t at = err.find("\033[7D("); at != std::string::npos;
             at = err.find("\033[7D(", at + 1))
            ++draws, last = at;
        ASSERT_NE(last, std::string::npos) << err;
        EXPECT_EQ(err.substr(last, 11), "\033[7D(10000)");
        if (std::string(forced) == "sjis")
            EXPECT_EQ(draws, 10000u);
        else
            EXPECT_LT(draws, 1000u);
    }
}

enum class where { terminal, pipe };

struct locale_case {
    test::environment env;
    where output;
    console_encoding encoding;
    bool english;
    bool original = false;  // HOSTDISK_CONSOLE: the counter wherever it goes
};

// A UTF-8 text in the console's encoding, by the C library's converter.
std::string encoded(const std::string& utf8, console_encoding encoding) {
    if (encoding == console_encoding::shift_jis) return test::iconv_to_sjis(utf8);
    if (encoding == console_encoding::euc_jp) return test::iconv_convert(utf8, "UTF-8", "EUC-JP");
    return utf8;
}

TEST(ConsoleLocale, EncodingCounterAndLanguage) {
    std::string dir = test::make_temp_dir();
    test::write_file(dir + "/A.TXT", "one\ntwo\nthree\n");
    test::write_file(dir + "/会議.TXT", "kaigi\n");
    std::string image = test::formatted_diskette().path;

    using enum console_encoding;
    const std::vector<locale_case> cases = {
        {{}, where::pipe, ascii, true},
        {{}, where::terminal, ascii, true},
        {{{"LANG", "C"}}, where::pipe, ascii, true},
        {{{"LANG", "C"}}, where::terminal, ascii, true},
        {{{"LANG", "POSIX"}}, where::terminal, ascii, true},
        {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, where::pipe, ascii, true},
        {{{"LANGUAGE", "ja"}, {"LANG", "C"}}, where::terminal, ascii, true},
        {{{"LANG", "de_DE.ISO-8859-1"}}, where::pipe, ascii, true},
        {{{"LANG", "C.UTF-8"}}, where::pipe, utf8, false},
        {{{"LANG", "C.UTF-8"}}, where::terminal, utf8, false},
        {{{"LANG", "ja_JP.eucJP"}}, where::pipe, euc_jp, false},
        {{{"LANG", "ja_JP.eucJP"}}, where::terminal, euc_jp, false},
        {{{"LC_CTYPE", "ja_JP.EUC-JP"}, {"LANG", "C"}}, where::terminal, euc_jp, false},
        {{{"LANG", "ja_JP.SJIS"}}, where::pipe, shift_jis, false},
        {{{"LANG", "ja_JP.SJIS"}}, where::terminal, shift_jis, false},
        {{{"LANG", "en_US.UTF-8"}}, where::pipe, utf8, true},
        {{{"LANG", "en_US.UTF-8"}}, where::terminal, utf8, true},
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, where::terminal, utf8, true},
        {{{"LANGUAGE", "en"}, {"LANG", "ja_JP.SJIS"}}, where::terminal, shift_jis, true},
        {{{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, where::pipe, utf8, false},
        {{{"HOSTDISK_CONSOLE", "sjis"}, {"LANG", "en_US.UTF-8"}},
         where::pipe,
         shift_jis,
         false,
         true},
        {{{"HOSTDISK_CONSOLE", "utf-8"}, {"LANG", "C"}}, where::pipe, utf8, false, true},
        {{{"HOSTDISK_CONSOLE", "sjis"}, {"LANG", "C.UTF-8"}},
         where::terminal,
         shift_jis,
         false,
         true},
    };
    for (const locale_case& c : cases) {
        test::environment env = {
            {"LANGUAGE", "<unset>"}, {"LC_ALL", "<unset>"}, {"LC_MESSAGES", "<unset>"},
            {"LC_CTYPE", "<unset>"}, {"LANG", "<unset>"},   {"HOSTDISK_CONSOLE", "<unset>"},
            {"KC", "<unset>"},       {"HOSTDISK_A", dir},   {"HOSTDISK_B", image}};
        std::string what = c.output == where::terminal ? "terminal" : "pipe";
        for (const auto& setting : c.env) {
            env.push_back(setting);
            what += " " + setting.first + "=" + setting.second;
        }
        SCOPED_TRACE(what);
        ASSERT_EQ(
            test::run_program({test::hostdisk_image_bin, "create", "--force", image}).exit_code, 0);
        std::vector<std::string> argv = {test::hostdisk_bin, "a:*.TXT", "b:"};
        test::run_result r = c.output == where::terminal ? test::run_on_terminal(argv, env)
                                                         : test::run_program(argv, env);
        const std::string& err = r.err;
        EXPECT_EQ(r.exit_code, 0) << err;

        // Each file's line as a terminal reading that encoding finally shows it (an ASCII
        // console on a UTF-8 terminal): the count in place of 変換中 and the counter, the
        // names in the console's encoding or, on an ASCII console, escaped.
        auto done = [&](int records) {
            return test::filled(c.english ? "records    : %5d" : "レコード数 : %5d", records);
        };
        std::string first = encoded("       A.TXT --> A         " + done(3), c.encoding);
        std::string second =
            c.encoding == ascii
                ? "    \\x89\\xef\\x8b\\x63.TXT --> \\x89\\xef\\x8b\\x63      " + done(1)
                : encoded("    会議.TXT --> 会議      " + done(1), c.encoding);
        std::string shown = test::shown_lines(err, c.encoding == ascii ? utf8 : c.encoding);
        EXPECT_NE(shown.find("\n" + first + "\n" + second + "\n"), std::string::npos) << shown;

        std::string other_language = encoded(c.english ? "変換中" : "saving", c.encoding);
        EXPECT_EQ(err.find(other_language), std::string::npos) << err;
        if (c.encoding == ascii) {
            for (char byte : err) ASSERT_EQ(byte & 0x80, 0) << err;
        }
        const bool counter = c.output == where::terminal || c.original;
        EXPECT_EQ(err.find("\033[7D(    3)") != std::string::npos, counter) << err;
        if (!counter) {
            EXPECT_EQ(err.find('\033'), std::string::npos) << err;
        }
    }
}

}  // namespace
