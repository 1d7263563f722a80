// SPDX-License-Identifier: MIT
// The drive configuration file: where it is looked for, how its lines bind letters, what makes
// it unfit (the run then stops before it opens anything), and HOSTDISK_A ... HOSTDISK_P over it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/drives.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using drive_paths = std::array<std::string, drive_count>;

// Checks how a configuration file becomes a table of sixteen paths, one for each drive letter from
// a to p, and how that table steers a run of the program. The first tests call the reader and the
// search for the file directly, with the home folder and the places passed in as arguments. The
// later ones start the program with a prepared environment and judge it by its exit code, its
// messages and the images it leaves. Expected tables come from paths_of, which puts 'c' at index 2
// and leaves unnamed letters empty, so comparing whole tables also catches a letter bound by
// mistake.
drive_paths paths_of(std::initializer_list<std::pair<char, std::string>> bound) {
    drive_paths paths;
    for (const auto& [letter, path] : bound) paths[static_cast<std::size_t>(letter - 'a')] = path;
    return paths;
}

TEST(DriveConfiguration, LinesBindLetters) {
    const std::string dir = test::make_temp_dir();
    const std::string file = dir + "/drives";
    // Each line bends the form in another way: a capital letter, no space after the colon, tabs, a
    // carriage return, a last line without a newline. A # starts a comment at the start of a line
    // or after a space, so /srv/a#b stays whole, and the space inside "My Texts/" is kept while
    // those behind it go.
    test::write_file(file,
                     "# the drives of the week\n"
                     "\n"
                     "a: ~/texts\n"
                     "   B:$HOME/exchange.d88   # the diskette\n"
                     "c: disks/c.imd\r\n"
                     "\td:\t${HOME}/My Texts/  \n"
                     "e: /srv/a#b\n"
                     "p: ~\n"
                     "  # the end");
    drive_paths paths;
    configuration_problem problem = read_drive_configuration(file, "/home/u", paths);
    EXPECT_EQ(problem.fault, configuration_fault::none) << problem.line << " " << problem.detail;
    // The relative path disks/c.imd is taken from the folder of the configuration file, not from
    // the working folder of the run.
    EXPECT_EQ(paths, paths_of({{'a', "/home/u/texts"},
                               {'b', "/home/u/exchange.d88"},
                               {'c', dir + "/disks/c.imd"},
                               {'d', "/home/u/My Texts/"},
                               {'e', "/srv/a#b"},
                               {'p', "/home/u"}}));
}

// The example that is installed beside the README is a file that can be read.
TEST(DriveConfiguration, TheInstalledExampleReads) {
    drive_paths paths;
    configuration_problem problem =
        read_drive_configuration(test::source_dir + "/packaging/drives.example", "/home/u", paths);
    EXPECT_EQ(problem.fault, configuration_fault::none) << problem.line << " " << problem.detail;
    // The example must bind exactly a: and b:, so a change to its active lines has to be repeated
    // here.
    EXPECT_EQ(paths, paths_of({{'a', "/home/u/texts"}, {'b', "/home/u/exchange.d88"}}));
}

TEST(DriveConfiguration, ALineThatCannotBeReadNamesItself) {
    // line counts from 1, with comments and empty lines included. first_line stays 0 except for a
    // letter given twice, where it is the line that bound the letter first.
    struct bad_case {
        const char* text;
        configuration_fault fault;
        int line;
        std::string detail;
        int first_line = 0;
        std::string home = "/home/u";
    };
    // What detail holds depends on the fault. A bad line is given whole, with its comment; a
    // repeated letter is given in lower case, so "A: z" yields "a:"; a failed expansion gives just
    // the word that failed. $HOMEDIR is read as one name, not as $HOME followed by DIR, and ~
    // fails when the home folder is empty.
    const std::vector<bad_case> cases = {
        {"a: ~/texts\nq: ~/more\n", configuration_fault::bad_line, 2, "q: ~/more"},
        {"# drives\n\na ~/texts  # no colon\n", configuration_fault::bad_line, 3,
         "a ~/texts  # no colon"},
        {"a:\n", configuration_fault::bad_line, 1, "a:"},
        {"a:   # nothing\n", configuration_fault::bad_line, 1, "a:   # nothing"},
        {"ab: x\n", configuration_fault::bad_line, 1, "ab: x"},
        {"hostdisk 'a:*.TXT' b:\n", configuration_fault::bad_line, 1, "hostdisk 'a:*.TXT' b:"},
        {"a: x\nb: y\nA: z\n", configuration_fault::letter_twice, 3, "a:", 1},
        {"a: ~bob/texts\n", configuration_fault::cannot_expand, 1, "~bob"},
        {"a: $TMPDIR/x\n", configuration_fault::cannot_expand, 1, "$TMPDIR"},
        {"a: ${XDG_DATA_HOME}/x\n", configuration_fault::cannot_expand, 1, "${XDG_DATA_HOME}"},
        {"a: $HOMEDIR\n", configuration_fault::cannot_expand, 1, "$HOMEDIR"},
        {"a: ~/texts\n", configuration_fault::cannot_expand, 1, "~", 0, ""},
    };
    const std::string dir = test::make_temp_dir();
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.text);
        test::write_file(dir + "/drives", c.text);
        drive_paths paths = paths_of({{'a', "kept"}});
        configuration_problem problem = read_drive_configuration(dir + "/drives", c.home, paths);
        EXPECT_EQ(problem.fault, c.fault);
        EXPECT_EQ(problem.file, dir + "/drives");
        EXPECT_EQ(problem.line, c.line);
        EXPECT_EQ(problem.detail, c.detail);
        EXPECT_EQ(problem.first_line, c.first_line);
        EXPECT_EQ(paths, paths_of({{'a', "kept"}}));  // nothing of the file is bound
    }
}

// As ssh reads its configuration: only a file of the user or of root that others cannot write.
TEST(DriveConfiguration, AFileOthersCouldHaveWrittenIsRefused) {
    const std::string dir = test::make_temp_dir();
    const std::string file = dir + "/drives";
    test::write_file(file, "a: /srv/texts\n");
    drive_paths paths;
    ASSERT_EQ(chmod(file.c_str(), 0664), 0);  // a group of the user's own may write it
    // The home folder may be empty here because the path in the file needs no expansion.
    EXPECT_EQ(read_drive_configuration(file, "", paths).fault, configuration_fault::none);
    EXPECT_EQ(paths[0], "/srv/texts");
    // Mode 0646 gives the write bit to others but not to the group, so the refusal can come from
    // that bit alone.
    ASSERT_EQ(chmod(file.c_str(), 0646), 0);
    EXPECT_EQ(read_drive_configuration(file, "", paths).fault,
              configuration_fault::writable_by_others);
    // Takes the write bit away again, so that the ownership check at the end meets a file with no
    // other fault.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    configuration_problem missing = read_drive_configuration(dir + "/none", "", paths);
    EXPECT_EQ(missing.fault, configuration_fault::unreadable);
    EXPECT_EQ(missing.detail, std::strerror(ENOENT));
    // A folder in the file's place counts as unreadable too.
    EXPECT_EQ(read_drive_configuration(dir, "", paths).fault, configuration_fault::unreadable);
    // The skip leaves the test here, after the checks above have run. Checks that do not need root
    // belong before this line.
    if (geteuid() != 0) GTEST_SKIP() << "not root: a file of another user cannot be made";
    // The test runs as root at this point, so the file now belongs to neither root nor the user of
    // the run.
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    EXPECT_EQ(read_drive_configuration(file, "", paths).fault, configuration_fault::not_owned);
}

// HOSTDISK_CONFIG, else the user's file (XDG_CONFIG_HOME when it is absolute, else
// ~/.config), else the machine's: the first that exists, and no other.
TEST(DriveConfiguration, TheFirstFileFoundIsTheOne) {
    const std::string dir = test::make_temp_dir();
    const std::string home = dir + "/home", xdg = dir + "/xdg", machine = dir + "/etc/drives";
    // Makes the folders above the path as well as the file, and hands the path back so that it can
    // be compared with the answer.
    auto make = [](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        test::write_file(path, "a: x\n");
        return path;
    };
    configuration_places places{.home = home, .machine_file = machine};
    // None of the places holds a file yet, and the answer is an empty path rather than an error.
    // The files are then made one by one, from the last place searched to the first, and none is
    // removed, so each new answer shows which place goes before another.
    EXPECT_EQ(drive_configuration_file(places), "");
    make(machine);
    EXPECT_EQ(drive_configuration_file(places), machine);
    const std::string user = make(home + "/.config/hostdisk/drives");
    EXPECT_EQ(drive_configuration_file(places), user);
    places.xdg_config_home = "xdg";  // relative: not a place to look
    EXPECT_EQ(drive_configuration_file(places), user);
    places.xdg_config_home = xdg.c_str();
    EXPECT_EQ(drive_configuration_file(places), machine);  // no ~/.config when XDG says
    // With neither a home folder nor a machine file given, the XDG folder is the one place left,
    // and its file is not made until the next step.
    EXPECT_EQ(drive_configuration_file({.xdg_config_home = xdg.c_str()}), "");
    const std::string xdg_file = make(xdg + "/hostdisk/drives");
    EXPECT_EQ(drive_configuration_file(places), xdg_file);
    // A named file is given back without a look at whether it exists, so a wrong name shows up as
    // unreadable later instead of being passed over for another file.
    places.named = "/named/but/missing";
    EXPECT_EQ(drive_configuration_file(places), "/named/but/missing");
    // An empty name differs from no name: it turns the search off, although the files of the user
    // and of the machine are both there.
    places.named = "";
    EXPECT_EQ(drive_configuration_file(places), "");
}

// Through the program: the file's letters, one of them overridden by HOSTDISK_B.
struct ConfiguredRun : ::testing::Test {
    // This member has to stay first: members are initialised in the order of their declaration,
    // and the paths below are built from it.
    std::string dir = test::make_temp_dir();
    std::string home = dir + "/home";
    std::string config = dir + "/conf/drives";
    std::string image = dir + "/b.d88";

    // The two source folders hold files of different names, so a listing of the diskette tells
    // which letter was read. The image in conf/disks is the one that a relative path in the
    // configuration file leads to.
    void SetUp() override {
        fs::create_directories(home + "/texts");
        fs::create_directories(home + "/more");
        fs::create_directories(dir + "/conf/disks");
        test::write_file(home + "/texts/ALPHA.TXT", "ALPHA\r\n");
        test::write_file(home + "/more/GAMMA.TXT", "GAMMA\r\n");
        test::formatted_diskette({.path = image});
        test::formatted_diskette({.path = dir + "/conf/disks/d.d88"});
    }
    test::run_result hostdisk(std::vector<std::string> arguments, test::environment env) {
        arguments.insert(arguments.begin(), test::hostdisk_bin);
        // The defaults go in front of the caller's entries, and the tests count on the later entry
        // winning, as when HOSTDISK_B is unset here and then bound by the caller. HOSTDISK_CONFIG
        // has no default, so each call has to set it.
        env.insert(env.begin(), {{"HOME", home},
                                 {"HOSTDISK_CONSOLE", "utf-8"},
                                 {"XDG_CONFIG_HOME", "<unset>"},
                                 {"HOSTDISK_A", "<unset>"},
                                 {"HOSTDISK_B", "<unset>"},
                                 {"HOSTDISK_C", "<unset>"},
                                 {"HOSTDISK_D", "<unset>"},
                                 {"HOSTDISK_TRACE", "<unset>"},
                                 {"KC", "<unset>"}});
        return test::run_program(arguments, env);
    }
    // Asks the separate image tool for the contents, so the check does not rest on the program
    // under test. Its exit code is dropped: a failure shows as a name missing from the text.
    std::string listing(const std::string& path) {
        return test::run_program({test::hostdisk_image_bin, "list", path}).out;
    }
};

TEST_F(ConfiguredRun, TheFileBindsTheLettersAndTheVariablesOverrideIt) {
    test::write_file(config,
                     "# drives of the test\n"
                     "a: ~/texts\n"
                     "b: nowhere.d88        # HOSTDISK_B overrides it\n"
                     "c: $HOME/more\n"
                     "\n"
                     "D: disks/d.d88\n");
    test::run_result r =
        hostdisk({"a:*.TXT", "b:"}, {{"HOSTDISK_CONFIG", config}, {"HOSTDISK_B", image}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(listing(image).find("ALPHA"), std::string::npos) << listing(image);
    // The path that the file gives for b: must stay untouched, not merely lose to the variable.
    EXPECT_FALSE(test::file_exists(dir + "/conf/nowhere.d88"));
    // HOSTDISK_B is unset this time, so b: is bound to an image that does not exist. That must not
    // disturb a run that uses c: and d: alone.
    r = hostdisk({"c:*.TXT", "d:"}, {{"HOSTDISK_CONFIG", config}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(listing(dir + "/conf/disks/d.d88").find("GAMMA"), std::string::npos);
    // Without HOSTDISK_CONFIG, the user's file; a letter set empty is unbound.
    fs::create_directories(home + "/.config/hostdisk");
    // The file moves with its text unchanged, so its relative path for d: now points below the new
    // folder. That is why another diskette is made there.
    fs::rename(config, home + "/.config/hostdisk/drives");
    fs::create_directories(home + "/.config/hostdisk/disks");
    test::formatted_diskette({.path = home + "/.config/hostdisk/disks/d.d88"});
    r = hostdisk({"a:*.TXT", "d:"}, {{"HOSTDISK_CONFIG", "<unset>"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // ALPHA in this image proves both that the user's file was found and that its relative path
    // followed it.
    EXPECT_NE(listing(home + "/.config/hostdisk/disks/d.d88").find("ALPHA"), std::string::npos);
    // The file still binds a:, so the failure shows that an empty variable takes the binding away
    // instead of giving way to the file.
    r = hostdisk({"a:*.TXT", "d:"}, {{"HOSTDISK_CONFIG", "<unset>"}, {"HOSTDISK_A", ""}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "指定されたファイルがありません\n");
    // HOSTDISK_CONFIG set and empty: no file.
    r = hostdisk({"a:*.TXT", "b:"}, {{"HOSTDISK_CONFIG", ""}, {"HOSTDISK_B", image}});
    // The user's file is still in its place and would bind a:, so this failure shows that the
    // empty name kept it from being read.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "指定されたファイルがありません\n");
}

// A file that cannot be read stops the run with one line that names it (and the line), on
// the original console too, before anything is opened: the destination, bound to a missing
// image, is neither made nor said to be not ready.
TEST_F(ConfiguredRun, AnUnfitFileStopsTheRunBeforeAnythingIsOpened) {
    // The mode is the usual one unless the case is about permissions. The message is the whole
    // error output expected, in UTF-8.
    struct unfit_case {
        std::string text;
        std::string message;
        mode_t mode = 0644;
    };
    const std::vector<unfit_case> cases = {
        {"a: ~/texts\nb:~/x.d88\nz: ~/more\n",
         config + " の 3 行目 \"z: ~/more\" はドライブ名 (a: から p:) とパスの形ではありません\n"},
        {"a: ~/texts\n# b: below\nA: ~/more\n",
         config + " の 3 行目: a: は 1 行目で指定済みです\n"},
        {"a: ~someone/texts\n",
         config + " の 1 行目: ~someone は展開できません (展開するのは ~ と $HOME だけです)\n"},
        {"a: ~/texts\n",
         "ドライブ設定ファイル " + config +
             " は他のユーザーが書き込めるので読みません (chmod o-w で直ります)\n",
         0666},
        {"a: ~/texts\n",
         "ドライブ設定ファイル " + config + " が読めません (" + std::strerror(EACCES) + ")\n", 0},
    };
    const std::string missing = dir + "/missing.d88";
    for (const unfit_case& c : cases) {
        SCOPED_TRACE(c.text);
        test::write_file(config, c.text);
        ASSERT_EQ(chmod(config.c_str(), c.mode), 0);
        // This also passes over the mode reset at the end of the loop, which root can do without.
        if (c.mode == 0 && geteuid() == 0) continue;  // root reads it all the same
        for (const char* console : {"utf-8", "sjis"}) {
            test::run_result r = hostdisk({"a:*.TXT", "b:"}, {{"HOSTDISK_CONFIG", config},
                                                              {"HOSTDISK_B", missing},
                                                              {"HOSTDISK_CONSOLE", console}});
            EXPECT_EQ(r.exit_code, 1);
            const std::string expected =
                std::string(console) == "sjis" ? test::iconv_to_sjis(c.message) : c.message;
            // The comparison covers the whole output, so a second message, such as one about the
            // destination drive, would fail here.
            EXPECT_EQ(r.err, expected) << test::first_difference(expected, r.err);
            EXPECT_FALSE(test::file_exists(missing));
        }
        // The help screens need no drive.
        EXPECT_EQ(hostdisk({"--help"}, {{"HOSTDISK_CONFIG", config}}).exit_code, 0);
        EXPECT_EQ(hostdisk({"/H"}, {{"HOSTDISK_CONFIG", config}}).exit_code, 0);
        // Gives the owner the right to write again, so that a case with mode 0 cannot keep the
        // next one from writing its text.
        ASSERT_EQ(chmod(config.c_str(), 0644), 0);
    }
    // A named file that is missing ends the run with the system's reason, and no other place is
    // tried.
    test::run_result r = hostdisk({"a:*.TXT", "b:"}, {{"HOSTDISK_CONFIG", dir + "/none"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "ドライブ設定ファイル " + dir + "/none が読めません (" +
                         std::strerror(ENOENT) + ")\n");
}

}  // namespace
