// SPDX-License-Identifier: MIT
// What put and hostdisk read: standard input and files as streams, never more of them kept
// than the diskette can take, no copy left behind by a killed run, a closed standard input
// refused, a source that grows while it is read stopped; and one hold on the diskette for the
// whole of a put.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "console/messages.h"
#include "host/drives.h"
#include "image_tool/image_tool.h"
#include "image_tool/tool_support.h"
#include "support/console_texts.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_space_can_be_limited = false;  // the sanitizer reserves terabytes
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_space_can_be_limited = false;
#else
constexpr bool address_space_can_be_limited = true;
#endif
#else
constexpr bool address_space_can_be_limited = true;
#endif

constexpr rlim_t address_space_limit = 256u << 20;  // a 2 GB file read whole does not fit
constexpr rlim_t file_size_limit = 64u << 20;       // a copy of the input stops there
constexpr std::uint64_t most_fed = 32u << 20;       // what a bounded reader takes, at most

// Executes argv in this (child) process with standard input from fd and standard error to
// err, the environment changed by env, its memory and file size limited.
[[noreturn]] void exec_limited(const std::vector<std::string>& argv, const test::environment& env,
                               int input, const std::string& err) {
    dup2(input, STDIN_FILENO);
    if (input != STDIN_FILENO) close(input);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err_fd, STDERR_FILENO);
    int out_fd = open("/dev/null", O_WRONLY);
    dup2(out_fd, STDOUT_FILENO);
    rlimit size{file_size_limit, file_size_limit};
    setrlimit(RLIMIT_FSIZE, &size);
    if (address_space_can_be_limited) {
        rlimit memory{address_space_limit, address_space_limit};
        setrlimit(RLIMIT_AS, &memory);
    }
    test::apply_environment(env);
    test::exec_program(argv);
}

// A process that writes the line into the pipe over and over until nobody reads it any more
// (EPIPE), then reports how many bytes went in through report.
pid_t endless_writer(const int (&pipe_ends)[2], const std::string& line, int report) {
    return test::start_child([&] {
        close(pipe_ends[0]);
        const int fd = pipe_ends[1];
        signal(SIGPIPE, SIG_IGN);
        std::string chunk;
        while (chunk.size() < 65536) chunk += line;
        std::uint64_t fed = 0;
        for (;;) {
            ssize_t n = write(fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            fed += static_cast<std::uint64_t>(n);
        }
        ssize_t told = write(report, &fed, sizeof fed);
        return told == sizeof fed ? 0 : 1;
    });
}

struct fed_run {
    int exit_code = -1;
    std::string err;
    std::uint64_t fed = 0;  // bytes the program took from the endless input
};

// Runs argv under the limits with standard input an endless pipe of line (or, when file is
// given, that file).
fed_run run_fed(const std::vector<std::string>& argv, const test::environment& env,
                const std::string& line, const std::string& file = "") {
    const std::string err = test::make_temp_dir() + "/err";
    int data[2], report[2];
    EXPECT_EQ(pipe(data), 0);
    EXPECT_EQ(pipe(report), 0);
    pid_t writer = -1;
    if (file.empty()) {
        writer = endless_writer(data, line, report[1]);
        close(data[1]);
    } else {
        close(data[1]);
        close(data[0]);
        data[0] = open(file.c_str(), O_RDONLY);
    }
    close(report[1]);
    fed_run r;
    r.exit_code = test::in_child([&] {
        close(report[0]);
        exec_limited(argv, env, data[0], err);
        return 127;
    });
    close(data[0]);  // the writer now meets EPIPE
    if (writer > 0) {
        test::wait_for_child(writer);
        EXPECT_EQ(read(report[0], &r.fed, sizeof r.fed), static_cast<ssize_t>(sizeof r.fed));
    }
    close(report[0]);
    r.err = test::read_file(err);
    return r;
}

std::vector<std::string> put_arguments(const std::string& image,
                                       const std::vector<std::string>& more) {
    std::vector<std::string> argv = {test::hostdisk_image_bin, "put", image};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
}

struct endless_row {
    const char* what;
    bool hostdisk;                  // else put
    std::vector<std::string> more;  // put's arguments after the image, or hostdisk's options
    const char* source;             // HOSTDISK_SOURCE
    bool from_big_file;             // a 2 GB file of zero bytes and line ends, else an endless
                                    // pipe of lines
};

// An input without end, or far larger than the diskette: the run ends at disk full having
// taken little of it, its memory bounded (under a limit of the address space).
TEST(PutInput, EndlessInputEndsAtDiskFull) {
    const endless_row rows[] = {
        {"put -, automatic", false, {"-", "--name", "Y"}, "", false},
        {"put -, UTF-8", false, {"-", "--name", "Y", "--source-encoding", "utf-8"}, "", false},
        {"put -, Shift-JIS", false, {"-", "--name", "Y", "--source-encoding", "sjis"}, "", false},
        {"put -, binary", false, {"-", "--name", "Y", "--kanji-code", "BINARY"}, "", false},
        {"put a 2 GB file, UTF-8", false, {"BIG.TXT", "--source-encoding", "utf-8"}, "", true},
        {"put a 2 GB file, automatic", false, {"BIG.TXT"}, "", true},
        {"hostdisk, a 2 GB file, UTF-8", true, {}, "utf-8", true},
    };
    const std::string dir = test::make_temp_dir();
    const std::string big = dir + "/BIG.TXT";
    {
        int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{2} << 30), 0);  // sparse: zero bytes, no room taken
        // Zero bytes are dropped, and those behind a record are its fill as blanks are: the
        // line ends in the file's first 32 MB make more lines than the diskette holds records.
        for (off_t at = 1023; at < off_t{32} << 20; at += 1024)
            ASSERT_EQ(pwrite(fd, "\n", 1, at), 1);
        close(fd);
    }
    int n = 0;
    for (const endless_row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string image =
            test::formatted_diskette({.path = dir + "/d" + std::to_string(n++) + ".d88"}).path;
        std::vector<std::string> argv;
        test::environment env = {{"KC", "<unset>"}, {"HOSTDISK_CONSOLE", "sjis"}};
        if (row.hostdisk) {
            argv = {test::hostdisk_bin, "a:BIG.TXT", "b:"};
            env.push_back({"HOSTDISK_A", dir});
            env.push_back({"HOSTDISK_B", image});
            env.push_back({"HOSTDISK_SOURCE", row.source});
        } else {
            std::vector<std::string> more = row.more;
            if (more[0] == "BIG.TXT") more[0] = big;
            argv = put_arguments(image, more);
        }
        fed_run r = run_fed(argv, env, "x\n", row.from_big_file ? big : "");
        EXPECT_EQ(r.exit_code, 1) << r.err;
        if (row.hostdisk)
            EXPECT_NE(r.err.find(test::sjis_of(text::disk_full)), std::string::npos) << r.err;
        else
            EXPECT_NE(r.err.find("failed: the diskette is full"), std::string::npos) << r.err;
        EXPECT_LT(r.fed, most_fed);
    }
}

// The targets of a process's open descriptors that are paths.
std::vector<std::string> open_paths(pid_t pid) {
    std::vector<std::string> paths;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : test::directory_entries(fds)) {
        char target[PATH_MAX] = {};
        ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
        if (n > 0 && target[0] == '/') paths.emplace_back(target, static_cast<std::size_t>(n));
    }
    return paths;
}

// put - killed while it reads: no file of its own is left, in TMPDIR or anywhere else.
TEST(PutInput, KilledWhileReadingLeavesNoFile) {
    const std::string dir = test::make_temp_dir();
    const std::string temporary = dir + "/tmp";
    ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
    const std::string image = test::formatted_diskette({.path = dir + "/d.d88"}).path;
    const std::string err = dir + "/err";
    int data[2];
    ASSERT_EQ(pipe(data), 0);
    // One-byte records: the megabyte below fits the diskette, so put goes on reading.
    const std::vector<std::string> argv =
        put_arguments(image, {"-", "--name", "Y", "--record-length", "1"});
    pid_t pid = test::start_child([&]() -> int {
        close(data[1]);
        exec_limited(argv, {{"TMPDIR", temporary}}, data[0], err);
    });
    close(data[0]);
    std::string megabyte;
    while (megabyte.size() < (1u << 20)) megabyte += "x\n";
    // The write returns when put has taken all but what the pipe holds.
    for (std::size_t done = 0; done < megabyte.size();) {
        ssize_t n = write(data[1], megabyte.data() + done, megabyte.size() - done);
        ASSERT_GT(n, 0);
        done += static_cast<std::size_t>(n);
    }
    std::vector<std::string> held = open_paths(pid);
    const std::vector<std::string> inherited = open_paths(getpid());  // from the test's runner
    kill(pid, SIGKILL);
    int code = test::wait_for_child(pid);
    close(data[1]);
    ASSERT_EQ(code, 128 + SIGKILL) << test::read_file(err);
    EXPECT_EQ(test::directory_entries(temporary), std::vector<std::string>{});
    for (const std::string& path : held) {
        if (path == image || path == err || path.starts_with("/dev/") ||
            std::find(inherited.begin(), inherited.end(), path) != inherited.end())
            continue;
        EXPECT_FALSE(test::file_exists(path)) << path << " outlived put";
    }
}

// A closed standard input is an error, an empty one an empty data set.
TEST(PutInput, ClosedStandardInputIsAnError) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::formatted_diskette({.path = dir + "/d.d88"}).path;
    const std::string before = test::read_file(image);
    test::run_result closed =
        test::run_program({"/bin/sh", "-c", "\"$0\" put \"$1\" - --name CLOSED <&-",
                           test::hostdisk_image_bin, image});
    EXPECT_EQ(closed.exit_code, 1);
    EXPECT_EQ(closed.err, "hostdisk-image put: cannot read standard input: Bad file descriptor\n");
    EXPECT_TRUE(test::read_file(image) == before);
    test::run_result empty =
        test::run_program({"/bin/sh", "-c", "\"$0\" put \"$1\" - --name EMPTY </dev/null",
                           test::hostdisk_image_bin, image});
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    EXPECT_NE(test::image_tool({"list", image}).out.find("EMPTY"), std::string::npos);
}

// Runs put in a child process with the drive table's seams set as given (hostdisk-image reads
// none from the environment), standard error into err; its exit code.
int put_in_child(const std::vector<std::string>& arguments, const std::string& trace,
                 const std::string& write_log, const std::string& err = "/dev/null") {
    return test::in_child([&] {
        drives_of_run().trace = trace;
        drives_of_run().write_log = write_log;
        std::vector<std::string> words = {"hostdisk-image", "put"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err_fd, STDERR_FILENO);
        return run_image_tool(static_cast<int>(argv.size()), argv.data());
    });
}

// The diskette is opened (and locked) once for the whole put, not once for each file: no
// other run can take it between two files.
TEST(PutInput, OneHoldOnTheDisketteForAllFiles) {
    const std::string dir = test::make_temp_dir();
    const std::string image = test::formatted_diskette({.path = dir + "/d.d88"}).path;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) test::write_file(dir + "/" + name, "x\n");
    const std::string log = dir + "/log";
    ASSERT_EQ(put_in_child({image, dir + "/A.TXT", dir + "/B.TXT", dir + "/C.TXT"}, "", log), 0);
    int opens = 0;
    const std::string opened_image = "\topen\t";
    std::string lines = test::read_file(log);
    for (std::size_t at = 0; (at = lines.find(opened_image, at)) != std::string::npos; ++at) {
        std::size_t end = lines.find('\n', at);
        if (lines.substr(at, end - at).ends_with("\t" + image)) ++opens;
    }
    EXPECT_EQ(opens, 1) << lines.substr(0, 2000);
    test::run_result list = test::image_tool({"list", image});
    for (const char* name : {"A ", "B ", "C "}) EXPECT_NE(list.out.find(name), std::string::npos);
}

// The automatic choice sees all of a text that the diskette can take: the evidence of its code
// far behind the start, behind runs of blanks at the end of a line and inside one. It chooses
// as the named code does, and the records are the same.
TEST(PutInput, AutomaticChoiceSeesTheWholeTextThatFits) {
    const std::string dir = test::make_temp_dir();
    std::string start;
    for (int n = 0; n < 7000; ++n) start += "ascii " + std::to_string(n) + "\n";
    start += "fill" + std::string(300000, ' ') + "\n" + "inside" + std::string(200, ' ') + "x\n";
    struct choice_row {
        const char* encoding;
        std::string last_line;
    };
    const choice_row rows[] = {{"utf-8", "日本語\n"},
                               {"sjis", test::iconv_convert("日本語\n", "UTF-8", "CP932")}};
    for (const choice_row& row : rows) {
        SCOPED_TRACE(row.encoding);
        const std::string file = dir + "/" + row.encoding + ".TXT";
        test::write_file(file, start + row.last_line);
        const std::string chosen = dir + "/" + row.encoding + "-auto.d88";
        const std::string named = dir + "/" + row.encoding + "-named.d88";
        test::formatted_diskette({.path = chosen});
        test::formatted_diskette({.path = named});
        test::run_result a = test::image_tool({"put", chosen, file});
        ASSERT_EQ(a.exit_code, 0) << a.err;
        test::run_result b =
            test::image_tool({"put", named, file, "--source-encoding", row.encoding});
        ASSERT_EQ(b.exit_code, 0) << b.err;
        const std::string expected = test::read_file(named), actual = test::read_file(chosen);
        EXPECT_TRUE(expected == actual) << test::first_difference(expected, actual);
    }
}

// A source that grows while it is read (here the trace of the run itself, which gets a line
// for every sector written) is not stored: a read error that names it, exit code 1, no label.
TEST(PutInput, SourceThatGrowsWhileReadIsNotStored) {
    const std::string dir = test::make_temp_dir();
    const std::string source = dir + "/source";
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    const std::string grows = source + "/GROWS.TXT";
    std::string lines;
    for (int n = 0; n < 200; ++n) lines += "line " + std::to_string(n) + "\n";
    for (const std::string encoding : {"sjis", "utf-8"}) {
        SCOPED_TRACE(encoding);
        const std::string image =
            test::formatted_diskette({.path = dir + "/" + encoding + ".d88"}).path;
        test::write_file(grows, lines);
        test::run_result h = test::run_program({test::hostdisk_bin, "a:GROWS.TXT", "b:"},
                                               {{"KC", "<unset>"},
                                                {"HOSTDISK_CONSOLE", "sjis"},
                                                {"HOSTDISK_A", source},
                                                {"HOSTDISK_B", image},
                                                {"HOSTDISK_SOURCE", encoding},
                                                {"HOSTDISK_TRACE", grows}});
        EXPECT_EQ(h.exit_code, 1);
        const std::string message = test::sjis_of(text::file_read_error, "a:GROWS.TXT");
        EXPECT_TRUE(h.err.ends_with(message)) << h.err;
        EXPECT_EQ(test::image_tool({"list", image}).out.find("GROWS"), std::string::npos);

        test::write_file(grows, lines);
        const std::string err = dir + "/err";
        EXPECT_EQ(put_in_child({image, grows, "--source-encoding", encoding}, grows, "", err), 1);
        EXPECT_EQ(test::read_file(err),
                  "hostdisk-image put: " + image + ": writing " + grows +
                      " failed: the file cannot be read: its size changed while it was read\n");
        EXPECT_EQ(test::image_tool({"list", image}).out.find("GROWS"), std::string::npos);
    }
}

}  // namespace
