// The console follows the locale: its character set chooses the encoding, terminal or not;
// its language chooses English or Japanese; only a terminal sees the record counter move.
// HOSTDISK_CONSOLE gives the original bytes wherever they go. Checked with the real program
// on a pseudo-terminal and on a pipe.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/diskette.h"
#include "support/test_support.h"

namespace {

// Runs the program with standard error (and output) on a new pseudo-terminal; returns what
// the terminal received. The variables are set on top of the test's environment.
std::string run_on_terminal(const std::vector<std::string>& argv, const test::environment& env) {
    // forkpty makes the new terminal the child's standard input, output and error, so the text
    // returned mixes output and error in the order they were written.
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // This runs in the child only, so the variables of the test process stay as they are for
        // later cases.
        test::apply_environment(env);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the argument list by this null pointer.
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit leaves at once, so the child's copy of the test
        // program does not run its exit handlers or carry on with the tests.
        _exit(127);
    }
    std::string received;
    char buffer[4096];
    // Reading has to come before waitpid: a program that fills the terminal's buffer blocks until
    // someone reads, and waiting for its end first would then hang both sides.
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        if (n == 0 || (n < 0 && errno != EINTR)) break;  // EIO: the program has ended
    }
    close(master);
    int status = 0;
    // Collecting the child keeps it from staying behind as a zombie; its exit status is not passed
    // on to the caller.
    waitpid(pid, &status, 0);
    return received;
}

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
        // Both passes start from a newly created image, so the data set written by the first run
        // is not there for the second.
        ASSERT_EQ(
            test::run_program({test::hostdisk_image_bin, "create", "--force", image}).exit_code, 0);
        std::string err =
            run_on_terminal({test::hostdisk_bin, "a:*.TXT", "b:"}, {{"LANGUAGE", "<unset>"},
                                                                    {"LC_ALL", "<unset>"},
                                                                    {"LC_MESSAGES", "<unset>"},
                                                                    {"LC_CTYPE", "<unset>"},
                                                                    {"LANG", "C"},
                                                                    {"HOSTDISK_CONSOLE", forced},
                                                                    {"KC", "<unset>"},
                                                                    {"HOSTDISK_A", dir},
                                                                    {"HOSTDISK_B", image}});
        std::size_t draws = 0, last = std::string::npos;
        // ESC [7D moves the cursor back seven columns, the width of "(10000)", so each match is
        // one redraw of the counter over the previous one.
        for (std::size_t at = err.find("\033[7D("); at != std::string::npos;
             at = err.find("\033[7D(", at + 1))
            ++draws, last = at;
        // substr below would throw if no redraw was found, so the test stops here and shows the
        // received text.
        ASSERT_NE(last, std::string::npos) << err;
        // The 11 characters are four for the escape sequence and seven for "(10000)".
        EXPECT_EQ(err.substr(last, 11), "\033[7D(10000)");
        // The forced console draws once for each of the 10000 records. At one draw per 40 ms, 1000
        // draws would take 40 seconds, so the other limit leaves ample room for a slow machine.
        if (std::string(forced) == "sjis")
            EXPECT_EQ(draws, 10000u);
        else
            EXPECT_LT(draws, 1000u);
    }
}

enum class where { terminal, pipe };

// One row gives the settings laid over a neutral environment, where the output goes, and what must
// be seen there. When utf8 is false, Shift-JIS is expected.
struct locale_case {
    test::environment env;
    where output;
    bool utf8;
    bool counter;  // the counter steps with the records
    bool english;
};

TEST(ConsoleLocale, EncodingCounterAndLanguage) {
    std::string dir = test::make_temp_dir();
    test::write_file(dir + "/A.TXT", "one\ntwo\nthree\n");
    std::string image = test::formatted_diskette().path;

    // The rows also fix which setting wins: LC_ALL and LANGUAGE each override LANG for the
    // language, and C.UTF-8 changes the encoding but leaves the text Japanese. Where
    // HOSTDISK_CONSOLE is set, the text is Japanese and the counter moves, even on a pipe under
    // en_US.UTF-8.
    const std::vector<locale_case> cases = {
        {{{"LANG", "C"}}, where::pipe, false, false, false},
        {{{"LANG", "C"}}, where::terminal, false, true, false},
        {{{"LANG", "C.UTF-8"}}, where::pipe, true, false, false},
        {{{"LANG", "C.UTF-8"}}, where::terminal, true, true, false},
        {{{"LANG", "en_US.UTF-8"}}, where::pipe, true, false, true},
        {{{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, where::terminal, true, true, true},
        {{{"LC_MESSAGES", "en_US"}, {"LANG", "C"}}, where::pipe, false, false, true},
        {{{"LANGUAGE", "en"}, {"LANG", "ja_JP.SJIS"}}, where::terminal, false, true, true},
        {{{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, where::pipe, true, false, false},
        {{{"HOSTDISK_CONSOLE", "sjis"}, {"LANG", "en_US.UTF-8"}}, where::pipe, false, true, false},
        {{{"HOSTDISK_CONSOLE", "utf-8"}, {"LANG", "C"}}, where::pipe, true, true, false},
        {{{"HOSTDISK_CONSOLE", "sjis"}, {"LANG", "C.UTF-8"}}, where::terminal, false, true, false},
    };
    for (const locale_case& c : cases) {
        test::environment env = {
            {"LANGUAGE", "<unset>"}, {"LC_ALL", "<unset>"}, {"LC_MESSAGES", "<unset>"},
            {"LC_CTYPE", "<unset>"}, {"LANG", "<unset>"},   {"HOSTDISK_CONSOLE", "<unset>"},
            {"KC", "<unset>"},       {"HOSTDISK_A", dir},   {"HOSTDISK_B", image}};
        std::string what = c.output == where::terminal ? "terminal" : "pipe";
        for (const auto& setting : c.env) {
            // The row's settings follow the neutral entries of the same name, so the test relies
            // on the later entry taking effect.
            env.push_back(setting);
            what += " " + setting.first + "=" + setting.second;
        }
        SCOPED_TRACE(what);
        ASSERT_EQ(
            test::run_program({test::hostdisk_image_bin, "create", "--force", image}).exit_code, 0);
        std::vector<std::string> argv = {test::hostdisk_bin, "a:*.TXT", "b:"};
        std::string err = c.output == where::terminal ? run_on_terminal(argv, env)
                                                      : test::run_program(argv, env).err;

        std::string count = c.english ? "records    :     3" : "レコード数 :     3";
        std::string encoded = c.utf8 ? count : test::iconv_to_sjis(count);
        EXPECT_NE(err.find(encoded), std::string::npos) << err;
        std::string other_language = c.english ? "変換中" : "saving";
        // Only a Japanese word needs converting; "saving" is ASCII and has the same bytes in both
        // encodings.
        if (!c.utf8 && c.english) other_language = test::iconv_to_sjis(other_language);
        EXPECT_EQ(err.find(other_language), std::string::npos) << err;
        // Comparing the search result with the flag checks both directions: the counter must
        // appear where expected and be absent elsewhere.
        EXPECT_EQ(err.find("\033[7D(    3)") != std::string::npos, c.counter) << err;
        // Without the counter a pipe must get plain text: no escape character at all, and the
        // file's line in one unbroken piece ending with the count.
        if (c.output == where::pipe && !c.counter) {
            EXPECT_EQ(err.find('\033'), std::string::npos) << err;
            EXPECT_NE(err.find("       A.TXT --> A         " + encoded + "\n"), std::string::npos)
                << err;
        }
    }
}

}  // namespace
