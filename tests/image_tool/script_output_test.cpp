// SPDX-License-Identifier: MIT
// What a script reads from the programs is true: a standard output that cannot be written (a
// full disk, a closed pipe) fails the run with a message; put --json gives its document also
// when a file fails, and nothing else on standard output; names that are no UTF-8 are valid
// JSON that gives their bytes back; control bytes of names never reach the output raw.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "console/messages.h"
#include "image_tool/tool_support.h"
#include "support/diskette.h"
#include "support/json_check.h"
#include "support/test_support.h"

namespace {

// A diskette with HELLO on it, and a folder of sources beside it.
struct workspace {
    std::string dir = test::make_temp_dir();
    std::string image = dir + "/disk.d88";
    std::string sources = dir + "/src";
    workspace() {
        mkdir(sources.c_str(), 0777);
        test::write_file(sources + "/HELLO.TXT", "HELLO\r\nWORLD\r\n");
        test::formatted_diskette({.path = image});
        EXPECT_EQ(test::image_tool({"put", image, sources + "/HELLO.TXT"}).exit_code, 0);
    }
};

struct output_case {
    const char* what;
    bool hostdisk;  // else hostdisk-image
    std::vector<std::string> arguments;
    std::string message;  // on standard error
};

test::run_result run_case(const output_case& c, const workspace& w,
                          const std::function<void()>& before_start) {
    std::vector<std::string> argv{c.hostdisk ? test::hostdisk_bin : test::hostdisk_image_bin};
    for (const std::string& a : c.arguments) argv.push_back(a == "IMAGE" ? w.image : a);
    return test::run_program(argv, {{"HOSTDISK_CONSOLE", "utf-8"}, {"HOSTDISK_B", w.image}}, "",
                             w.sources, before_start);
}

TEST(ScriptOutput, StandardOutputThatCannotBeWrittenFailsTheRun) {
    const workspace w;
    const std::string full = "cannot write standard output: No space left on device\n";
    const std::vector<output_case> cases = {
        {"list", false, {"list", "IMAGE"}, "hostdisk-image list: " + full},
        {"list --json", false, {"list", "IMAGE", "--json"}, "hostdisk-image list: " + full},
        {"map", false, {"map", "IMAGE"}, "hostdisk-image map: " + full},
        {"check", false, {"check", "IMAGE"}, "hostdisk-image check: " + full},
        {"extract", false, {"extract", "IMAGE", "HELLO"}, "hostdisk-image extract: " + full},
        {"put --json",
         false,
         {"put", "IMAGE", "HELLO.TXT", "--name", "AGAIN", "--json"},
         "hostdisk-image put: " + full},
        {"--help", false, {"--help"}, "hostdisk-image: " + full},
        {"hostdisk --help", true, {"--help"}, text::stdout_failed},
        {"hostdisk --version", true, {"--version"}, text::stdout_failed},
    };
    for (const output_case& c : cases) {
        const std::string before = test::read_file(w.image);
        test::run_result r = run_case(c, w, [] { test::standard_output_to("/dev/full"); });
        EXPECT_EQ(r.exit_code, 1) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        if (c.arguments[0] == "put") {
            // The data set is stored all the same: only what was said of it is lost.
            test::run_result listed = test::image_tool({"list", w.image});
            EXPECT_NE(listed.out.find("AGAIN"), std::string::npos) << listed.out;
        } else {
            EXPECT_EQ(test::read_file(w.image), before) << c.what;
        }
    }
    // A pipe that nobody reads any more.
    test::run_result r = run_case({"list", false, {"list", "IMAGE"}, ""}, w,
                                  [] { test::standard_output_to_closed_pipe(); });
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err, "hostdisk-image list: cannot write standard output: Broken pipe\n");
}

// The --json document of put: the data sets stored, those refused, the failures.
TEST(ScriptOutput, PutJsonGivesItsDocumentWhenAFileFails) {
    const workspace w;
    std::string big;  // more than the whole data area
    while (big.size() < 1'400'000) big += std::string(70, 'x') + "\r\n";
    test::write_file(w.sources + "/BIG.TXT", big);
    test::write_file(w.sources + "/MEMO.TXT", "MEMO\r\n");
    test::write_file(w.sources + "/LAST.TXT", "LAST\r\n");
    test::run_result r = test::run_program(
        {test::hostdisk_image_bin, "put", w.image, "MEMO.TXT", "BIG.TXT", "LAST.TXT", "--json"}, {},
        "", w.sources);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(test::json_problem(r.out), "") << r.out;
    const std::string expected =
        "{\n  \"image\": \"" + w.image +
        "\",\n  \"data_sets\": [\n"
        "    {\"file\": \"MEMO.TXT\", \"name\": \"MEMO\", \"label\": \"00009/0\", "
        "\"beginning_of_extent\": \"01002\", \"end_of_extent\": \"01002\", "
        "\"end_of_data\": \"01003\", \"records\": 1, \"blocks\": 1}\n"
        "  ],\n  \"refused\": [],\n  \"failed\": [\n"
        "    {\"file\": \"BIG.TXT\", \"reason\": \"the diskette is full\"}\n  ]\n}\n";
    EXPECT_EQ(r.out, expected) << test::first_difference(expected, r.out);
    EXPECT_EQ(r.err, "hostdisk-image put: " + w.image +
                         ": writing BIG.TXT failed: the diskette is full\n");
    test::run_result listed = test::image_tool({"list", w.image});
    EXPECT_NE(listed.out.find("MEMO"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("LAST"), std::string::npos) << listed.out;

    // A FILE that is not there and the image that cannot be opened are failures too.
    r = test::run_program(
        {test::hostdisk_image_bin, "put", w.dir + "/none.d88", "MEMO.TXT", "GONE.TXT", "--json"},
        {}, "", w.sources);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out,
              "{\n  \"image\": \"" + w.dir +
                  "/none.d88\",\n  \"data_sets\": [],\n  \"refused\": [],\n  \"failed\": [\n"
                  "    {\"file\": \"GONE.TXT\", \"reason\": \"no such regular file\"}\n  ]\n}\n");
    r = test::run_program(
        {test::hostdisk_image_bin, "put", w.dir + "/none.d88", "MEMO.TXT", "--json"}, {}, "",
        w.sources);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("{\"file\": null, \"reason\": \"the image cannot be opened: No such "
                         "file or directory\"}"),
              std::string::npos)
        << r.out;
}

// A file that cannot be read: the core's date warning ("setftime err") stays off standard
// output, which holds the JSON document alone; the failure says that the file cannot be read.
TEST(ScriptOutput, PutJsonOfAFileThatCannotBeReadIsTheDocumentAlone) {
    const workspace w;
    chmod(w.dir.c_str(), 0777);
    chmod(w.image.c_str(), 0666);
    test::write_file(w.sources + "/SECRET.TXT", "SECRET\r\n");
    chmod((w.sources + "/SECRET.TXT").c_str(), 0);
    const std::string before = test::read_file(w.image);
    test::run_result r =
        test::run_program({test::hostdisk_image_bin, "put", w.image, "SECRET.TXT", "--json"}, {},
                          "", w.sources, [] { test::run_as_nobody_if_root(); });
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const std::string expected =
        "{\n  \"image\": \"" + w.image +
        "\",\n  \"data_sets\": [],\n  \"refused\": [],\n  \"failed\": [\n"
        "    {\"file\": \"SECRET.TXT\", \"reason\": \"the file cannot be read\"}\n  ]\n}\n";
    EXPECT_EQ(r.out, expected) << test::first_difference(expected, r.out);
    EXPECT_EQ(r.err, "hostdisk-image put: " + w.image +
                         ": writing SECRET.TXT failed: the file cannot be read\n");
    EXPECT_EQ(test::read_file(w.image), before);
}

// Host names that are no UTF-8: %XX for each such byte, %25 for '%', so the string gives the
// name's bytes back.
std::string percent_decoded(const std::string& text) {
    std::string bytes;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '%' && k + 2 < text.size()) {
            bytes.push_back(static_cast<char>(std::stoi(text.substr(k + 1, 2), nullptr, 16)));
            k += 2;
        } else {
            bytes.push_back(text[k]);
        }
    }
    return bytes;
}

TEST(ScriptOutput, NamesThatAreNoUtf8AreValidJson) {
    const workspace w;
    const std::string odd_file = "\xFF\xFE%.TXT";
    const std::string odd_image = w.dir + "/d\xE9sk.d88";
    test::write_file(w.sources + "/" + odd_file, "ODD\r\n");
    test::formatted_diskette({.path = odd_image});
    test::run_result put = test::run_program(
        {test::hostdisk_image_bin, "put", odd_image, odd_file, "--json"}, {}, "", w.sources);
    EXPECT_EQ(put.exit_code, 0) << put.err;
    EXPECT_EQ(test::json_problem(put.out), "") << put.out;
    EXPECT_NE(put.out.find("\"file\": \"%FF%FE%25.TXT\""), std::string::npos) << put.out;
    EXPECT_EQ(percent_decoded("%FF%FE%25.TXT"), odd_file);
    test::run_result listed = test::image_tool({"list", odd_image, "--json"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(test::json_problem(listed.out), "") << listed.out;
    EXPECT_NE(listed.out.find("\"image\": \"" + w.dir + "/d%E9sk.d88\""), std::string::npos)
        << listed.out;
    // A data set name with bytes that are no character and control bytes.
    test::label_spec odd = test::figures("01003", "01003", "00080", "0080", 'B', "00080");
    odd.name = "A\x1B\n\xFD\x81";
    odd.eoe = "01002";
    test::put_data_set(odd_image, 256, 10, 0, odd);
    listed = test::image_tool({"list", odd_image, "--json"});
    EXPECT_EQ(test::json_problem(listed.out), "") << listed.out;
}

// A name with ESC and a line end: escaped wherever a message or a text output shows it.
TEST(ScriptOutput, ControlBytesOfNamesAreShownEscaped) {
    const workspace w;
    test::label_spec odd = test::figures("01002", "01002", "     ", "0080", 'B', "00080");
    odd.name = "E\x1B[31mX\n";
    odd.eoe = "01002";
    test::put_data_set(w.image, 256, 10, 0, odd);
    test::run_result checked = test::image_tool({"check", w.image});
    EXPECT_EQ(checked.exit_code, 1);
    EXPECT_NE(checked.out.find("00010/0 E\\e[31mX\\n"), std::string::npos) << checked.out;
    test::run_result listed = test::image_tool({"list", w.image});
    for (const test::run_result* r : {&checked, &listed}) {
        EXPECT_EQ(r->out.find('\x1B'), std::string::npos) << r->out;
        EXPECT_EQ(r->out.find("X\n"), std::string::npos) << r->out;
    }

    const std::string host_name = "N\x1B]0;owned\a\tX\n.TXT";
    test::run_result put =
        test::run_program({test::hostdisk_image_bin, "put", w.image, host_name}, {}, "", w.sources);
    EXPECT_EQ(put.exit_code, 1);
    EXPECT_EQ(put.err, "hostdisk-image put: N\\e]0;owned\\x07\\tX\\n.TXT: no such regular file\n");

    // hostdisk: the locale console escapes; HOSTDISK_CONSOLE keeps the original's bytes.
    const std::string folder = "d\x1B\n";
    mkdir((w.sources + "/" + folder).c_str(), 0777);
    // Reading this process's memory at offset 0 fails with an I/O error.
    ASSERT_EQ(symlink("/proc/self/mem", (w.sources + "/" + folder + "/ZZ.TXT").c_str()), 0);
    const std::vector<std::string> run = {test::hostdisk_bin, "a:" + folder + "/*.TXT", "b:"};
    test::run_result shown = test::run_program(run, {{"HOSTDISK_A", w.sources},
                                                     {"HOSTDISK_B", w.image},
                                                     {"HOSTDISK_CONSOLE", "<unset>"},
                                                     {"LC_ALL", "<unset>"},
                                                     {"LC_CTYPE", "<unset>"},
                                                     {"LANG", "C.UTF-8"}});
    EXPECT_EQ(shown.exit_code, 1);
    EXPECT_NE(shown.err.find("a:d\\e\\n/ZZ.TXT\n"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.find('\x1B'), std::string::npos) << shown.err;
    test::run_result bytes = test::run_program(
        run, {{"HOSTDISK_A", w.sources}, {"HOSTDISK_B", w.image}, {"HOSTDISK_CONSOLE", "utf-8"}});
    EXPECT_NE(bytes.err.find("a:" + folder + "/ZZ.TXT\n"), std::string::npos) << bytes.err;

    // The host file that a duplicate refusal names.
    mkdir((w.sources + "/dup").c_str(), 0777);
    test::write_file(w.sources + "/dup/m\x1B[2J.txt", "X\n");
    const std::vector<std::string> twice = {test::hostdisk_bin, "a:dup/*.TXT", "b:"};
    const test::environment locale = {{"HOSTDISK_A", w.sources},       {"HOSTDISK_B", w.image},
                                      {"HOSTDISK_CONSOLE", "<unset>"}, {"LC_ALL", "<unset>"},
                                      {"LC_CTYPE", "<unset>"},         {"LANG", "C.UTF-8"}};
    ASSERT_EQ(test::run_program(twice, locale).exit_code, 0);
    test::run_result refused = test::run_program(twice, locale);
    EXPECT_EQ(refused.exit_code, 0);
    EXPECT_NE(refused.err.find("m\\e[2J.txt"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find('\x1B'), std::string::npos) << refused.err;
}

}  // namespace
