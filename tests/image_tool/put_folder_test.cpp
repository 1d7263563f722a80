// SPDX-License-Identifier: MIT
// hostdisk-image put with folders (-r), --dry-run, '--' in every command, and the names in put's
// lines in the console's encoding.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "image/disk_image.h"
#include "image/image_formats.h"
#include "image_tool/tool_support.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

void make_folder(const std::string& path) {
    ASSERT_EQ(mkdir(path.c_str(), 0777), 0) << path;
}

// A folder as a user has one: 8.3 names in both cases, a long name, two names that differ
// only in case (both take aliases), a link to a file, a FIFO, a dot file and a subfolder.
std::string make_notes(const std::string& dir) {
    const std::string notes = dir + "/notes";
    make_folder(notes);
    make_folder(notes + "/old");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"b.txt", "bee\n"},       {"A.TXT", "ay\n"},       {"long file name.txt", "one\ntwo\n"},
        {"memo.txt", "lower\n"},  {"MEMO.TXT", "upper\n"}, {".profile", "hidden\n"},
        {"old/OLD.TXT", "old\n"},
    };
    for (const auto& [name, text] : files) {
        test::write_file(notes + "/" + name, text);
        test::set_file_date(notes + "/" + name, 2024, 3, 15);
    }
    EXPECT_EQ(symlink("b.txt", (notes + "/link.txt").c_str()), 0);
    EXPECT_EQ(mkfifo((notes + "/pipe").c_str(), 0644), 0);
    return notes;
}

// put DIR stores what hostdisk's directory search gives: the same diskette, byte for byte, as
// hostdisk 'a:*.*' with A: bound to the folder; the subfolder is left out with a note.
TEST(PutFolder, SameDisketteAsHostdiskOnTheFolder) {
    const std::string dir = test::make_temp_dir();
    const std::string notes = make_notes(dir);
    const std::string by_hostdisk = dir + "/h.d88", by_put = dir + "/p.d88";
    for (const std::string& image : {by_hostdisk, by_put})
        test::formatted_diskette({.path = image});
    test::run_result h =
        test::run_program({test::hostdisk_bin, "a:*.*", "b:"}, {{"KC", "<unset>"},
                                                                {"HOSTDISK_SOURCE", "sjis"},
                                                                {"HOSTDISK_A", notes},
                                                                {"HOSTDISK_B", by_hostdisk}});
    ASSERT_EQ(h.exit_code, 0) << h.err;
    test::run_result p =
        test::image_tool({"put", by_put, notes, "--source-encoding", "sjis", "--json"});
    ASSERT_EQ(p.exit_code, 0) << p.err;
    std::string expected = test::read_file(by_hostdisk), actual = test::read_file(by_put);
    EXPECT_TRUE(expected == actual) << test::first_difference(expected, actual);

    // In MS-DOS name order; the FIFO, the dot file and the subfolder's file are not there.
    std::vector<std::string> order;
    std::smatch m;
    for (std::string rest = p.out; std::regex_search(
             rest, m, std::regex("\"file\": \"[^\"]*/([^\"/]*)\", \"name\": \"([^\"]*)\""));
         rest = m.suffix())
        order.push_back(m[1].str() + " " + m[2].str());
    ASSERT_EQ(order.size(), 6u) << p.out;
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
              (std::vector<std::string>{"A.TXT A", "b.txt B", "link.txt LINK",
                                        "long file name.txt LON~S7MC"}))
        << p.out;
    // Both MEMO names take an alias: their order is that of the aliases.
    EXPECT_TRUE((order[4].starts_with("MEMO.TXT MEM~") && order[5].starts_with("memo.txt MEM~")) ||
                (order[4].starts_with("memo.txt MEM~") && order[5].starts_with("MEMO.TXT MEM~")))
        << p.out;
    EXPECT_LT(order[4].substr(order[4].find(' ')), order[5].substr(order[5].find(' ')));
    EXPECT_NE(p.err.find("note: " + notes +
                         "/long file name.txt goes by the MS-DOS alias "
                         "LON~S7MC.TXT (data set LON~S7MC)\n"),
              std::string::npos)
        << p.err;
    EXPECT_NE(p.err.find("note: " + notes + ": 1 subfolder left out (-r puts their files too)\n"),
              std::string::npos)
        << p.err;
    EXPECT_EQ(p.out.find("OLD"), std::string::npos) << p.out;
}

// -r: the folder's files, then each subfolder's; names flattened through the alias rule (a file
// deep down gets the name its own name gives, as when it is put on its own); the later of two
// files with the same name is refused, and the message names the one that took it.
TEST(PutFolder, RecursiveFlattensAndRefusesTheLaterOfTwoNames) {
    const std::string dir = test::make_temp_dir();
    const std::string top = dir + "/top";
    make_folder(top);
    make_folder(top + "/sub");
    make_folder(top + "/sub/deep");
    make_folder(top + "/zz");
    test::write_file(top + "/README.TXT", "top\n");
    test::write_file(top + "/sub/README.TXT", "sub\n");
    test::write_file(top + "/sub/notes.txt", "notes\n");
    test::write_file(top + "/sub/deep/long name.txt", "deep\n");
    test::write_file(top + "/zz/LAST.TXT", "last\n");
    ASSERT_EQ(symlink("sub", (top + "/again").c_str()), 0);
    const std::string image = test::formatted_diskette({.path = dir + "/disk.d88"}).path;
    test::run_result r = test::image_tool({"put", image, top, "-r", "--json"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const std::string one = test::formatted_diskette({.path = dir + "/one.d88"}).path;
    test::run_result alone =
        test::image_tool({"put", one, top + "/sub/deep/long name.txt", "--json"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(alone.out, m, std::regex("\"name\": \"([^\"]*)\"")));
    const std::string deep_name = m[1];
    std::string names;
    for (std::string rest = r.out; std::regex_search(
             rest, m, std::regex("\"file\": \"" + dir + "/([^\"]*)\", \"name\": \"([^\"]*)\""));
         rest = m.suffix())
        names += m[1].str() + "=" + m[2].str() + " ";
    EXPECT_EQ(names, "top/README.TXT=README top/sub/notes.txt=NOTES top/sub/deep/long name.txt=" +
                         deep_name + " top/zz/LAST.TXT=LAST ")
        << r.out;
    EXPECT_NE(r.out.find("\"refused\": [\"" + top + "/sub/README.TXT\"]"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("hostdisk-image put: " + top +
                         "/sub/README.TXT: its data set name "
                         "README is taken by " +
                         top +
                         "/README.TXT, stored before it in this "
                         "run (put it on its own with --name)\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("note: " + top + "/sub/deep/long name.txt goes by the MS-DOS alias " +
                         deep_name + ".TXT (data set " + deep_name + ")\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("note: " + top + "/again is a link to a folder; -r does not follow it\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(test::image_tool({"extract", image, "README"}).out, "top\n");

    // --skip-existing: the same refusal, not a failure.
    const std::string again = test::formatted_diskette({.path = dir + "/again.d88"}).path;
    test::run_result skipped = test::image_tool({"put", again, top, "-r", "--skip-existing"});
    EXPECT_EQ(skipped.exit_code, 0) << skipped.err;
    EXPECT_NE(skipped.err.find("stored before it in this run (put it on its own with --name); "
                               "skipped\n"),
              std::string::npos)
        << skipped.err;
}

// An IMD that keeps its blank sectors as one byte each: put writes it anew at its first write.
std::string compact_imd(const std::string& path, int sector_size) {
    test::formatted_diskette({.sector_size = sector_size, .path = path});
    std::string bytes = test::read_file(path);
    disk_image model;
    EXPECT_TRUE(image_format_named("imd")->read(
        std::vector<std::uint8_t>(bytes.begin(), bytes.end()), model));
    std::vector<std::uint8_t> compact =
        image_format_named("imd")->write(model, sector_storage::compact);
    test::write_file(path, std::string(compact.begin(), compact.end()));
    return path;
}

// A folder that cannot be read is a failure, not an empty folder; the others are stored.
TEST(PutFolder, AFolderThatCannotBeReadFails) {
    const std::string dir = test::make_temp_dir();
    chmod(dir.c_str(), 0777);
    make_folder(dir + "/top");
    make_folder(dir + "/top/shut");
    test::write_file(dir + "/top/OPEN.TXT", "open\n");
    test::write_file(dir + "/top/shut/SHUT.TXT", "shut\n");
    const std::string image = test::formatted_diskette({.path = dir + "/disk.d88"}).path;
    chmod(image.c_str(), 0666);
    chmod((dir + "/top/shut").c_str(), 0);
    test::run_result r =
        test::run_program({test::hostdisk_image_bin, "put", image, dir + "/top", "-r", "--json"},
                          {}, "", "", [] { test::run_as_nobody_if_root(); });
    chmod((dir + "/top/shut").c_str(), 0755);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err, "hostdisk-image put: " + dir +
                         "/top/shut: cannot read the folder: Permission denied\n");
    EXPECT_NE(r.out.find("\"name\": \"OPEN\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"file\": \"" + dir +
                         "/top/shut\", \"reason\": \"cannot read the folder: Permission denied\"}"),
              std::string::npos)
        << r.out;
}

// What the image is, to the last change: its bytes, its times and its inode.
struct image_state {
    std::string bytes;
    timespec modified{}, changed{};
    ino_t inode = 0;
    bool operator==(const image_state& o) const {
        return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec && inode == o.inode;
    }
};
image_state state_of(const std::string& path) {
    image_state s;
    s.bytes = test::read_file(path);
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    s.inode = st.st_ino;
    return s;
}

// The lines --dry-run prints, made from the JSON of a real put.
std::string lines_of(const std::string& json) {
    static const std::regex data_set(
        "\\{\"file\": \"([^\"]*)\", \"name\": \"([^\"]*)\", \"label\": \"([^\"]*)\", "
        "\"beginning_of_extent\": \"([^\"]*)\", \"end_of_extent\": \"([^\"]*)\", "
        "\"end_of_data\": \"([^\"]*)\", \"records\": ([0-9]+), \"blocks\": ([0-9]+)\\}");
    std::string lines;
    std::smatch m;
    for (std::string rest = json; std::regex_search(rest, m, data_set); rest = m.suffix()) {
        auto counted = [](const std::string& n, const char* what) {
            return n + " " + what + (n == "1" ? "" : "s");
        };
        lines += m[1].str() + " -> " + m[2].str() + ": label " + m[3].str() + ", extent " +
                 m[4].str() + " to " + m[5].str() + ", end of data " + m[6].str() + ", " +
                 counted(m[7], "record") + " in " + counted(m[8], "block") + "\n";
    }
    return lines;
}

struct dry_case {
    const char* what;
    std::string image;
    std::vector<std::string> arguments;  // after the image
    bool as_nobody = false;
};

// --dry-run opens the image for reading only and writes nothing (bytes, times and inode stay,
// no write and no open for writing is seen), and says what put then does: the same JSON, the
// same messages and exit code, its lines the figures of that JSON. Also where put fails: a
// full diskette, duplicates, an image that must be written anew with a second hard link, one
// that cannot be written, and an IMD that put writes anew in full.
TEST(PutDryRun, WritesNothingAndSaysWhatPutThenDoes) {
    const std::string dir = test::make_temp_dir();
    chmod(dir.c_str(), 0777);
    const std::string notes = make_notes(dir);
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "line " + std::to_string(i) + "\n";
    test::write_file(dir + "/BIG.TXT", lines);
    test::write_file(dir + "/SMALL.TXT", "small\n");

    const std::string used = test::formatted_diskette({.path = dir + "/used.d88"}).path;
    ASSERT_EQ(test::image_tool({"put", used, notes + "/A.TXT"}).exit_code, 0);
    const std::string linked = compact_imd(dir + "/linked.imd", 256);
    ASSERT_EQ(link(linked.c_str(), (dir + "/other-name.imd").c_str()), 0);
    const std::string locked = test::formatted_diskette({.path = dir + "/locked.d88"}).path;
    chmod(locked.c_str(), 0444);
    for (const std::string& f : {notes, notes + "/b.txt", dir + "/SMALL.TXT"})
        chmod(f.c_str(), 0755);

    const std::vector<dry_case> cases = {
        {"a folder with its subfolders",
         test::formatted_diskette({.path = dir + "/f.d88"}).path,
         {notes, "-r"}},
        {"an IMD of 512-byte sectors, written anew in full",
         compact_imd(dir + "/f.imd", 512),
         {notes, dir + "/SMALL.TXT", "--record-length", "120", "--kanji-code", "KEIS"}},
        {"a fresh label area first",
         test::formatted_diskette({.path = dir + "/g.d88"}).path,
         {dir + "/SMALL.TXT", "--format=2", "--yes"}},
        {"duplicates", used, {notes + "/A.TXT", dir + "/SMALL.TXT", notes}},
        {"a full diskette",
         test::formatted_diskette({.path = dir + "/full.d88"}).path,
         {dir + "/SMALL.TXT", dir + "/BIG.TXT"}},
        {"an IMD with a second hard link", linked, {dir + "/SMALL.TXT"}},
        {"an image that cannot be written", locked, {dir + "/SMALL.TXT"}, true},
    };
    for (const dry_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::function<void()> as_nobody = [] { test::run_as_nobody_if_root(); };
        auto put = [&](std::vector<std::string> more) {
            std::vector<std::string> argv = {test::hostdisk_image_bin, "put", c.image};
            argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
            argv.insert(argv.end(), more.begin(), more.end());
            return test::run_program(argv, {}, "", "", c.as_nobody ? as_nobody : nullptr);
        };
        const image_state before = state_of(c.image);
        int watch = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(
                      watch, c.image.c_str(),
                      IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF),
                  0);
        test::run_result dry_json = put({"--dry-run", "--json"});
        test::run_result dry = put({"--dry-run"});
        char events[4096];
        EXPECT_LT(read(watch, events, sizeof events), 0) << "the image was opened for writing";
        close(watch);
        EXPECT_TRUE(state_of(c.image) == before);

        test::run_result real = put({"--json"});
        EXPECT_EQ(dry_json.exit_code, real.exit_code);
        EXPECT_EQ(dry_json.out, real.out) << test::first_difference(real.out, dry_json.out);
        const std::string done =
            "hostdisk-image put: dry run: nothing was written to " + c.image + "\n";
        std::string said = dry_json.err;
        if (said.ends_with(done)) said.resize(said.size() - done.size());
        EXPECT_EQ(said, real.err);
        EXPECT_EQ(dry.exit_code, real.exit_code);
        EXPECT_EQ(dry.out, lines_of(real.out)) << real.out;
        EXPECT_EQ(dry.err, dry_json.err);
        if (real.exit_code == 0) {
            EXPECT_FALSE(state_of(c.image) == before);
            EXPECT_TRUE(dry.err.ends_with(done)) << dry.err;
        }
    }
}

// '--' ends the options of every command: an image, a data set and a file whose names begin
// with '-'.
TEST(DoubleDash, EndsTheOptionsOfEveryCommand) {
    const std::string dir = test::make_temp_dir();
    test::write_file(dir + "/-f", "dash file\n");
    test::write_file(dir + "/plain.txt", "dash data set\n");
    struct dash_case {
        std::vector<std::string> arguments;
        const char* out_part;
    };
    const std::vector<dash_case> cases = {
        {{"create", "--", "-disk.d88"}, "-disk.d88: D88 image"},
        {{"put", "--", "-disk.d88", "-f"}, ""},
        {{"put", "--name", "-DASH", "--", "-disk.d88", "plain.txt"}, ""},
        {{"list", "--", "-disk.d88"}, "-DASH "},
        {{"check", "--", "-disk.d88"}, "consistent: 2 data sets"},
        {{"map", "--", "-disk.d88"}, "-DASH"},
        {{"extract", "--", "-disk.d88", "-F"}, "dash file\n"},
        {{"extract", "--", "-disk.d88", "-DASH"}, "dash data set\n"},
        {{"create", "disk.d88"}, ""},
        {{"put", "disk.d88", "plain.txt", "--name", "-DASH"}, ""},
        {{"extract", "disk.d88", "--", "-DASH"}, "dash data set\n"},
    };
    for (const dash_case& c : cases) {
        std::vector<std::string> argv = {test::hostdisk_image_bin};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string trace;
        for (const std::string& a : c.arguments) trace += a + " ";
        SCOPED_TRACE(trace);
        test::run_result r = test::run_program(argv, {}, "", dir);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find(c.out_part), std::string::npos) << r.out;
    }
    // Without '--' a name that begins with '-' is an option.
    test::run_result r =
        test::run_program({test::hostdisk_image_bin, "extract", "disk.d88", "-DASH"}, {}, "", dir);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("unknown option '-DASH'"), std::string::npos) << r.err;
}

// The line of a stored file on a terminal names the file and the data set in the console's
// encoding: 会議 in UTF-8 under a UTF-8 locale, in Shift-JIS on the Shift-JIS console.
TEST(PutTerminal, NamesInTheConsolesEncoding) {
    const std::string dir = test::make_temp_dir();
    test::write_file(dir + "/会議.txt", "agenda\n");
    struct terminal_case {
        test::environment env;
        std::string line;
    };
    const std::vector<terminal_case> cases = {
        {{{"LANG", "C.UTF-8"}, {"LC_ALL", "<unset>"}, {"HOSTDISK_CONSOLE", "<unset>"}},
         "会議.txt -> 会議 (label 00008/0, 1 record)\r\n"},
        {{{"LANG", "C.UTF-8"}, {"LC_ALL", "<unset>"}, {"HOSTDISK_CONSOLE", "sjis"}},
         test::iconv_to_sjis("会議.txt -> 会議 (label 00008/0, 1 record)\r\n")},
    };
    int n = 0;
    for (const terminal_case& c : cases) {
        const std::string image =
            test::formatted_diskette({.path = dir + "/d" + std::to_string(n++) + ".d88"}).path;
        std::string shown = test::run_on_terminal({test::hostdisk_image_bin, "put", image,
                                                   dir + "/会議.txt", "--source-encoding", "sjis"},
                                                  c.env)
                                .err;
        EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
    }
}

}  // namespace
