// SPDX-License-Identifier: MIT
// What the locale console says besides a stop's message: a full diskette keeps the line of the
// file that did not fit and counts the matched files left unconverted, in a log and on a
// terminal, and INDEX FULL counts them too; a command line that a shell's expansion of a
// wildcard made gets the hint to quote the source. The original console keeps its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "convert/diskette_fixture.h"
#include "support/console_texts.h"
#include "support/test_support.h"

namespace {

// Runs the program against diskettes and command lines that make it stop, and compares the exit
// code and the error text with what is expected. The fixture adds two things to the diskette run:
// an environment that binds drive a: to the source folder and b: to the image under a chosen
// language, and a step that leaves the diskette almost full. The tests prepare an image and source
// files, run the program on the locale console, then run it again on the original console, where
// the message must come without the count or the hint.
struct StopConsole : fixture::diskette_run {
    test::environment locale(const std::string& lang) const {
        return test::locale_console(lang, {{"HOSTDISK_A", source},
                                           {"HOSTDISK_B", image},
                                           {"KC", "<unset>"},
                                           {"HOSTDISK_TRACE", "<unset>"}});
    }
    // A diskette whose data area has room for six sectors only: an old data set ends at 74120.
    void nearly_full_diskette() {
        // The image is made anew, so a file saved by an earlier run cannot take part in the next,
        // and it must exist before the label is written into it.
        create_image();
        reader().put_label(
            8, 0, fixture::active_label_over(fixture::free_label(256, 8), "OLD", "74120", "01001"));
    }
};

TEST_F(StopConsole, AFullDisketteKeepsTheFileLineAndCountsTheFilesLeft) {
    // A.TXT is the file that has to outgrow the six free sectors. B.TXT and C.TXT are tiny and
    // only have to match the wildcard, so that they can be counted.
    source_file("A.TXT", fixture::numbered_lines(100));
    source_file("B.TXT", "B\r\n");
    source_file("C.TXT", "C\r\n");
    struct full_case {
        const char* lang;
        const char* pattern;
        bool terminal;
        std::string saving, full, left;  // the lines of the stop, in UTF-8
    };
    // The count includes the file that did not fit: a:*.TXT matches A, B and C and gives 3, while
    // a:A.TXT gives 1 and the singular wording.
    const std::vector<full_case> cases = {
        {"en_US.UTF-8", "a:*.TXT", false, "       A.TXT --> A         saving(",
         "The diskette is full.", "3 files were not converted."},
        {"en_US.UTF-8", "a:*.TXT", true, "       A.TXT --> A         saving(",
         "The diskette is full.", "3 files were not converted."},
        {"en_US.UTF-8", "a:A.TXT", false, "       A.TXT --> A         saving(",
         "The diskette is full.", "1 file was not converted."},
        {"C.UTF-8", "a:*.TXT", true, "       A.TXT --> A         変換中(", "ディスクが一杯です.",
         "3 個のファイルは変換されていません."},
        {"C", "a:*.TXT", false, "       A.TXT --> A         saving(", "The diskette is full.",
         "3 files were not converted."},
    };
    for (const full_case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.pattern + (c.terminal ? " terminal" : " log"));
        nearly_full_diskette();
        std::vector<std::string> argv = {test::hostdisk_bin, c.pattern, "b:"};
        test::run_result r = c.terminal ? test::run_on_terminal(argv, locale(c.lang))
                                        : test::run_program(argv, locale(c.lang));
        EXPECT_EQ(r.exit_code, 1);
        std::string shown = test::shown_lines(r.err, console_encoding::utf8);
        // The newline in front ties the match to the start of a line. The text stops at the
        // opening bracket, so what follows it on that line is not compared.
        std::size_t line = shown.find("\n" + c.saving);
        ASSERT_NE(line, std::string::npos) << shown;
        // line is the newline before the file's line, so the search starts one past it and finds
        // the newline that ends that line.
        std::size_t next = shown.find('\n', line + 1);
        // Comparing from there to the end of the output also proves that nothing comes between the
        // two messages or after the count.
        EXPECT_EQ(shown.substr(next), "\n" + c.full + "\n" + c.left + "\n") << shown;
    }
    // The original console: the seed's bytes, the message over the file's line, no count.
    nearly_full_diskette();
    test::run_result r = hostdisk({"a:*.TXT", "b:"});
    EXPECT_EQ(r.exit_code, 1);
    const std::string full = test::sjis_of(text::disk_full);
    // The sizes are unsigned: with a shorter output the subtraction below would wrap and substr
    // would throw, so the test stops here first.
    ASSERT_GE(r.err.size(), full.size());
    EXPECT_EQ(r.err.substr(r.err.size() - full.size()), full) << r.err;
    // The find gives the place of the bracket and adding 1 gives the carriage return, where the
    // message must begin and then fill the rest of the output. If nothing is found, npos + 1 wraps
    // to 0 and the sizes differ, as a file line stands before the message.
    EXPECT_EQ(r.err.find(")\r\033[1m") + 1 + full.size(), r.err.size()) << r.err;
}

TEST_F(StopConsole, IndexFullCountsTheFilesLeft) {
    create_image();
    {
        // The inner block ends the reader's life before the program is run on the same image.
        auto disk = reader();
        int n = 0;
        // Puts a data set in each label place that label_places gives, under the distinct names
        // S0, S1 and so on, so that no label is left for a new file.
        for (auto [cchss, half] : fixture::label_places(0))
            disk.put_label(cchss, half,
                           fixture::active_label_over(fixture::free_label(256, 8),
                                                      "S" + std::to_string(n++), "01001"));
    }
    source_file("NEW1.TXT", "1\r\n");
    source_file("NEW2.TXT", "2\r\n");
    test::run_result r =
        test::run_program({test::hostdisk_bin, "a:*.TXT", "b:"}, locale("en_US.UTF-8"));
    EXPECT_EQ(r.exit_code, 1);
    // The run ends at NEW1, so NEW2 gets no line of its own, yet both are counted as left.
    const std::string tail =
        "\n    NEW1.TXT --> NEW1      The file cannot be made (INDEX FULL)\n"
        "2 files were not converted.\n";
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    // The original console says INDEX FULL alone.
    r = hostdisk({"a:*.TXT", "b:"});
    EXPECT_EQ(r.exit_code, 1);
    // The image is not made again for this second run: it relies on the first one having left the
    // index full. As this is compared with the end of the output, a count after it would fail.
    const std::string index_full = text::cursor_back_13 + test::sjis_of(text::index_full);
    ASSERT_GE(r.err.size(), index_full.size());
    EXPECT_EQ(r.err.substr(r.err.size() - index_full.size()), index_full) << r.err;
}

TEST_F(StopConsole, AWildcardThatTheShellExpandedIsToBeQuoted) {
    create_image();
    // The files live in a folder that is handed to the program as its working folder, so bare
    // names such as f1.txt can be found there.
    std::string folder = directory + "/work";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::vector<std::string> eight;
    for (int n = 1; n <= 8; ++n) {
        eight.push_back("f" + std::to_string(n) + ".txt");
        test::write_file(folder + "/" + eight.back(), "x\n");
    }
    const std::string hint =
        "The source seems to have been expanded into file names by the shell: quote it (for "
        "example hostdisk 'a:*.TXT' b:)\n";
    struct hint_case {
        std::vector<std::string> arguments;
        std::string message;
        bool hint;
    };
    std::vector<std::string> many = eight;
    // Eight names, b: and /R80 make ten arguments, as a shell would pass them for an unquoted
    // wildcard.
    many.insert(many.end(), {"b:", "/R80"});
    // The hint needs more than a wrong command line. f1.txt with missing.txt gets none because one
    // name is no file, the letters a to g get none because they name no files, and b: in second
    // place leads to the option message without it.
    const std::vector<hint_case> cases = {
        {many, "The parameters are wrong\n", true},                              // too many
        {{"f1.txt", "f2.txt", "b:"}, "The destination drive is wrong\n", true},  // two files
        {{"f1.txt", "missing.txt", "b:"}, "The destination drive is wrong\n", false},
        {{"f1.txt", "b:", "f2.txt"}, "An option is written wrongly\n", false},
        {{"a", "b", "c", "d", "e", "f", "g", "b:"}, "The parameters are wrong\n", false},
    };
    for (const hint_case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        std::vector<std::string> argv = c.arguments;
        argv.insert(argv.begin(), test::hostdisk_bin);
        test::run_result r = test::run_program(argv, locale("en_US.UTF-8"), "", folder);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.message + (c.hint ? hint : "")) << r.err;
        // The original console: the message alone.
        test::environment original = locale("en_US.UTF-8");
        original.push_back({"HOSTDISK_CONSOLE", "sjis"});
        r = test::run_program(argv, original, "", folder);
        // Maps the English message to its original text. Whatever is not one of the two named
        // messages counts as the destination drive message, so a case with a fourth message needs
        // a branch here.
        EXPECT_EQ(r.err,
                  test::sjis_of(c.message == "The parameters are wrong\n" ? text::bad_parameters
                                : c.message == "An option is written wrongly\n"
                                    ? text::bad_option
                                    : text::bad_destination_drive))
            << r.err;
    }
}

}  // namespace
