// SPDX-License-Identifier: MIT
// A run as cron, a shell pipeline or an unlucky user starts it: standard descriptors closed,
// its console a pipe that nobody reads, a file size limit, a trace that names the diskette, the
// diskette replaced while the run waits at the format question.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/image_formats.h"
#include "robust/live_process.h"
#include "support/console_texts.h"
#include "support/diskette.h"
#include "support/test_support.h"

namespace {

// What a standard descriptor of the run is.
enum class descriptor { closed, null, broken_pipe, file };

struct run_setup {
    descriptor in = descriptor::null;
    descriptor out = descriptor::null;
    descriptor err = descriptor::file;
    rlim_t file_size_limit = RLIM_INFINITY;
    unsigned deadline_seconds = 0;  // a run still going then ends by SIGALRM; 0 none
};

// Runs the program with the descriptors as set up (the file one: error_file) and its signals
// as a fresh process has them; its exit code (128 + signal when one ended it).
int run_as(const run_setup& setup, const std::vector<std::string>& argv,
           const test::environment& env, const std::string& error_file) {
    int broken[2];
    if (pipe(broken) != 0) return -1;
    close(broken[0]);  // nobody reads it
    int code = test::in_child([&]() -> int {
        for (int s : {SIGPIPE, SIGXFSZ}) signal(s, SIG_DFL);
        const descriptor plan[3] = {setup.in, setup.out, setup.err};
        for (int fd = 0; fd < 3; ++fd) {
            int opened = -1;
            if (plan[fd] == descriptor::null) opened = open("/dev/null", O_RDWR);
            if (plan[fd] == descriptor::file)
                opened = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (plan[fd] == descriptor::broken_pipe) opened = dup(broken[1]);
            if (opened >= 0) dup2(opened, fd);
            if (opened > 2) close(opened);
        }
        close(broken[1]);
        for (int fd = 0; fd < 3; ++fd)
            if (plan[fd] == descriptor::closed) close(fd);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        rlimit limit{setup.file_size_limit, setup.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (setup.deadline_seconds != 0) alarm(setup.deadline_seconds);  // kept across exec
        test::exec_program(argv);
    });
    close(broken[1]);
    return code;
}

struct diskette_run {
    std::string dir;
    std::string image;
    std::string before;  // the image before the run
};

diskette_run prepare(const char* name, sector_storage storage = sector_storage::full) {
    diskette_run d;
    d.dir = test::make_temp_dir();
    d.image = d.dir + "/" + name;
    test::formatted_diskette({.path = d.image});
    if (storage == sector_storage::compact) {  // as another program writes it: blank sectors
        std::string bytes = test::read_file(d.image);  // kept as one byte
        disk_image model;
        EXPECT_TRUE(image_format_named("imd")->read(
            std::vector<std::uint8_t>(bytes.begin(), bytes.end()), model));
        std::vector<std::uint8_t> compact = image_format_named("imd")->write(model, storage);
        test::write_file(d.image, std::string(compact.begin(), compact.end()));
    }
    d.before = test::read_file(d.image);
    EXPECT_EQ(mkdir((d.dir + "/src").c_str(), 0755), 0);
    test::write_file(d.dir + "/src/FOO.TXT", "HELLO\r\n");
    return d;
}

std::vector<std::string> hostdisk_argv(const diskette_run& d, const std::string& option = "") {
    std::vector<std::string> argv{test::hostdisk_bin, d.dir + "/src/*.TXT", "b:"};
    if (!option.empty()) argv.push_back(option);
    return argv;
}

// The data set FOO is on the diskette, and the diskette is consistent.
bool holds_foo(const std::string& image) {
    test::run_result list = test::run_program({test::hostdisk_image_bin, "list", image});
    test::run_result check = test::run_program({test::hostdisk_image_bin, "check", image});
    return list.exit_code == 0 && list.out.find("FOO ") != std::string::npos &&
           check.exit_code == 0;
}

const std::string data_lost_line = test::sjis_of(text::disk_error_data_lost);
const std::string aborted_line = test::sjis_of(text::format_aborted);

TEST(HostileRun, StandardDescriptorsSignalsAndLimits) {
    struct row {
        const char* what;
        run_setup setup;
        std::string option;
        sector_storage storage;
        int exit_code;
        bool written;            // FOO on the diskette; else the image unchanged
        std::string error_text;  // in standard error (when it goes to the file)
    };
    const row rows[] = {
        {"standard error closed",
         {descriptor::null, descriptor::null, descriptor::closed},
         "",
         sector_storage::full,
         0,
         true,
         ""},
        {"standard input closed at the /F question",
         {descriptor::closed, descriptor::null, descriptor::file},
         "/F",
         sector_storage::full,
         1,
         false,
         aborted_line},
        {"standard error a pipe that nobody reads",
         {descriptor::null, descriptor::null, descriptor::broken_pipe},
         "",
         sector_storage::full,
         0,
         true,
         ""},
        {"a file size limit below the image written anew",
         {descriptor::null, descriptor::null, descriptor::file, 500 * 1024},
         "",
         sector_storage::compact,
         1,
         false,
         data_lost_line},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        diskette_run d = prepare("b.imd", r.storage);
        std::string error_file = test::make_temp_dir() + "/err";
        int code = run_as(r.setup, hostdisk_argv(d, r.option),
                          {{"HOSTDISK_B", d.image}, {"HOSTDISK_CONSOLE", "sjis"}}, error_file);
        EXPECT_EQ(code, r.exit_code);
        if (r.written) {
            EXPECT_TRUE(holds_foo(d.image));
        } else {
            EXPECT_TRUE(test::read_file(d.image) == d.before);
        }
        if (!r.error_text.empty()) {
            EXPECT_NE(test::read_file(error_file).find(r.error_text), std::string::npos)
                << test::read_file(error_file);
        }
        // Nothing but the image and the source directory beside it.
        test::run_result names = test::run_program({"/bin/ls", "-A", d.dir});
        EXPECT_EQ(names.out, "b.imd\nsrc\n");
    }
}

// A warning about a trace or log variable, as the console writes it in UTF-8.
std::string warning_of(const char* format, const char* variable, const char* reason = "") {
    char line[512];
    std::snprintf(line, sizeof line, format, variable, reason);
    return line;
}

// The diskette as a run without a trace or log writes it.
std::string diskette_of_a_plain_run() {
    diskette_run plain = prepare("b.d88");
    EXPECT_EQ(run_as({}, hostdisk_argv(plain), {{"HOSTDISK_B", plain.image}},
                     test::make_temp_dir() + "/err"),
              0);
    return test::read_file(plain.image);
}

// HOSTDISK_TRACE or HOSTDISK_WRITE_LOG that names the diskette (by its name, through a link,
// or by another hard link) gets nothing: a warning says so, and the run writes the same
// diskette as a run without it.
TEST(HostileRun, ATraceThatNamesTheDisketteIsRefused) {
    std::string expected = diskette_of_a_plain_run();
    for (const char* variable : {"HOSTDISK_TRACE", "HOSTDISK_WRITE_LOG"}) {
        for (const char* name : {"b.d88", "link.d88", "hard.d88"}) {
            SCOPED_TRACE(std::string(variable) + "=" + name);
            diskette_run d = prepare("b.d88");
            ASSERT_EQ(symlink("b.d88", (d.dir + "/link.d88").c_str()), 0);
            ASSERT_EQ(link(d.image.c_str(), (d.dir + "/hard.d88").c_str()), 0);
            std::string error_file = test::make_temp_dir() + "/err";
            int code = run_as({}, hostdisk_argv(d),
                              {{"HOSTDISK_B", d.image},
                               {variable, d.dir + "/" + name},
                               {"HOSTDISK_CONSOLE", "utf-8"}},
                              error_file);
            EXPECT_EQ(code, 0);
            std::string after = test::read_file(d.image);
            EXPECT_TRUE(after == expected) << test::first_difference(expected, after);
            std::string said = test::read_file(error_file);
            std::string warning = warning_of(text::trace_names_image, variable);
            EXPECT_NE(said.find(warning), std::string::npos) << said;
            EXPECT_EQ(said.find(warning), said.rfind(warning)) << "said more than once";
        }
    }
}

// A trace or log whose file may not or cannot be written: the run goes on (bounded by a
// deadline: a FIFO without a reader would wait for ever), writes the same diskette as a run
// without it, says so in one warning, and leaves the file as it was.
TEST(HostileRun, TraceAndLogFilesThatCannotBeWrittenAreLeftAlone) {
    constexpr rlim_t limit = 2 << 20;  // above the diskette, at the file that is full
    struct target {
        const char* what;
        std::function<std::string(const std::string& dir)> make;  // the path to name
        const char* warning;
        std::string reason = "";
        rlim_t file_size_limit = RLIM_INFINITY;
    };
    const target targets[] = {
        {"a D88 image by its content",
         [](const std::string& dir) {
             test::formatted_diskette({.path = dir + "/other.d88"});
             return dir + "/other.d88";
         },
         text::trace_names_image},
        {"a FIFO without a reader",
         [](const std::string& dir) {
             EXPECT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
             return dir + "/fifo";
         },
         text::trace_not_regular},
        {"/dev/full", [](const std::string&) { return std::string("/dev/full"); },
         text::trace_not_regular},
        {"a directory",
         [](const std::string& dir) {
             EXPECT_EQ(mkdir((dir + "/log").c_str(), 0755), 0);
             return dir + "/log";
         },
         text::trace_not_regular},
        {"an over-long path",
         [](const std::string& dir) { return dir + "/" + std::string(300, 'x'); },
         text::trace_cannot_open, std::strerror(ENAMETOOLONG)},
        {"a file that cannot grow (the disk is full)",
         [](const std::string& dir) {
             test::write_file(dir + "/log", std::string(limit, '\n'));
             return dir + "/log";
         },
         text::trace_write_failed, std::strerror(EFBIG), limit},
    };
    std::string expected = diskette_of_a_plain_run();
    for (const char* variable : {"HOSTDISK_TRACE", "HOSTDISK_WRITE_LOG"}) {
        for (const target& t : targets) {
            SCOPED_TRACE(std::string(variable) + " names " + t.what);
            diskette_run d = prepare("b.d88");
            std::string target_dir = test::make_temp_dir();
            std::string path = t.make(target_dir);
            struct stat st {};
            bool regular = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            std::string target_before = regular ? test::read_file(path) : "";
            std::vector<std::string> names = test::directory_entries(target_dir);
            std::string error_file = test::make_temp_dir() + "/err";
            run_setup setup{.file_size_limit = t.file_size_limit, .deadline_seconds = 60};
            int code =
                run_as(setup, hostdisk_argv(d),
                       {{"HOSTDISK_B", d.image}, {variable, path}, {"HOSTDISK_CONSOLE", "utf-8"}},
                       error_file);
            EXPECT_EQ(code, 0);
            std::string after = test::read_file(d.image);
            EXPECT_TRUE(after == expected) << test::first_difference(expected, after);
            std::string said = test::read_file(error_file);
            std::string warning = warning_of(t.warning, variable, t.reason.c_str());
            EXPECT_NE(said.find(warning), std::string::npos) << said;
            EXPECT_EQ(said.find("警告"), said.rfind("警告")) << "said more than once";
            EXPECT_EQ(test::directory_entries(target_dir), names);
            if (regular) {
                EXPECT_TRUE(test::read_file(path) == target_before) << "the file was written";
            }
        }
    }
}

// A trace or log that names the diskette of another run, which holds it (here waiting at
// the format question): nothing is written to it, and that run goes on and ends well.
TEST(HostileRun, ATraceOnTheDisketteOfAnotherRunIsRefused) {
    for (const char* variable : {"HOSTDISK_TRACE", "HOSTDISK_WRITE_LOG"}) {
        SCOPED_TRACE(variable);
        diskette_run held = prepare("held.d88");
        robust::live_process other = robust::start_program(
            hostdisk_argv(held, "/F"), {{"HOSTDISK_B", held.image}, {"HOSTDISK_CONSOLE", "utf-8"}});
        ASSERT_TRUE(robust::wait_for_text(other, "[y/n]", 10000)) << other.error_text;
        diskette_run d = prepare("b.d88");
        std::string error_file = test::make_temp_dir() + "/err";
        int code =
            run_as({.deadline_seconds = 60}, hostdisk_argv(d),
                   {{"HOSTDISK_B", d.image}, {variable, held.image}, {"HOSTDISK_CONSOLE", "utf-8"}},
                   error_file);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(holds_foo(d.image));
        std::string said = test::read_file(error_file);
        EXPECT_NE(said.find(warning_of(text::trace_names_image, variable)), std::string::npos)
            << said;
        EXPECT_TRUE(test::read_file(held.image) == held.before) << "the held diskette was written";
        robust::send_input(other, "y");
        EXPECT_EQ(robust::wait_for_exit(other), 0) << other.error_text;
        EXPECT_TRUE(holds_foo(held.image));
    }
}

// The diskette is changed while the run waits at the format question: when the answer comes,
// the format's first write is a disk error, exit code 1, and the file now at the path (or cut
// short) gets nothing.
TEST(HostileRun, ADisketteChangedWhileTheRunWaits) {
    struct change {
        const char* what;
        std::function<void(const diskette_run&, const std::string& other)> make;
    };
    const change changes[] = {
        {"truncate -s 0", [](const diskette_run& d,
                             const std::string&) { ASSERT_EQ(truncate(d.image.c_str(), 0), 0); }},
        {"a shorter truncate",
         [](const diskette_run& d, const std::string&) {
             ASSERT_EQ(truncate(d.image.c_str(), 4096), 0);
         }},
        {"mv of another diskette over it",
         [](const diskette_run& d, const std::string& other) {
             ASSERT_EQ(rename(other.c_str(), d.image.c_str()), 0);
         }},
        {"cp of another diskette over it",
         [](const diskette_run& d, const std::string& other) {
             test::write_file(d.image, test::read_file(other));
         }},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        diskette_run d = prepare("b.d88");
        // Another diskette of the same size, with a data set of its own.
        std::string other = d.dir + "/other.d88";
        test::formatted_diskette({.path = other});
        ASSERT_EQ(run_as({}, hostdisk_argv(d), {{"HOSTDISK_B", other}}, d.dir + "/err"), 0);
        std::string other_bytes = test::read_file(other);
        robust::live_process run = robust::start_program(
            hostdisk_argv(d, "/F"), {{"HOSTDISK_B", d.image}, {"HOSTDISK_CONSOLE", "utf-8"}});
        ASSERT_TRUE(robust::wait_for_text(run, "[y/n]", 10000)) << run.error_text;
        c.make(d, other);
        std::string changed = test::read_file(d.image);
        robust::send_input(run, "y");
        EXPECT_EQ(robust::wait_for_exit(run), 1);
        EXPECT_NE(run.error_text.find(text::disk_error_data_lost), std::string::npos)
            << run.error_text;
        std::string after = test::read_file(d.image);
        EXPECT_TRUE(after == changed) << test::first_difference(changed, after);
        if (std::string(c.what).find("other") != std::string::npos) {
            EXPECT_TRUE(after == other_bytes) << "the other diskette was written";
        }
    }
}

}  // namespace
