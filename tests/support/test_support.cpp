// SPDX-License-Identifier: MIT
#include "support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/program_end.h"
#include "console/console.h"
#include "driver/end_message.h"

namespace test {

namespace {

// The tests bind their drive letters themselves: the programs they run read no drive
// configuration file of the user or of the machine (a test that wants one names it).
[[maybe_unused]] const bool no_drive_configuration = setenv("HOSTDISK_CONFIG", "", 1) == 0;

}  // namespace

environment locale_console(const std::string& lang, const environment& more) {
    environment env = {{"HOSTDISK_CONSOLE", "<unset>"}, {"LANGUAGE", "<unset>"},
                       {"LC_ALL", "<unset>"},           {"LC_MESSAGES", "<unset>"},
                       {"LC_CTYPE", "<unset>"},         {"LANG", lang}};
    // The variables of more come last, and apply_environment works in order, so they win over the
    // entries above: more can set LC_ALL again.
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

void apply_environment(const environment& env) {
    for (const auto& [name, value] : env) {
        // An empty value is not "<unset>": the variable then exists and is empty.
        if (value == "<unset>")
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

namespace {

// The directories this process made, removed with all they hold when it ends; not when a child
// of it ends, whose parent still uses them. HOSTDISK_KEEP_TEST_FILES keeps them for a look.
struct made_directories {
    // Taken when the object is first built, so a forked child carries its parent's number here and
    // getpid() differs from it.
    pid_t owner = getpid();
    std::vector<std::string> paths;
    ~made_directories() {
        if (getpid() != owner || std::getenv("HOSTDISK_KEEP_TEST_FILES") != nullptr) return;
        for (const std::string& path : paths) {
            std::error_code ignored;
            // The form with an error_code reports a failed removal there instead of throwing out
            // of a destructor; the other directories are still removed.
            std::filesystem::remove_all(path, ignored);
        }
    }
};

made_directories& made() {
    // Built at the first call and destroyed when the process exits normally, which is what starts
    // the removal.
    static made_directories directories;
    return directories;
}

}  // namespace

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/hostdisk-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern is the template before the
    // call and the path after it.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    made().paths.push_back(pattern);
    return pattern;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    // An empty file sets the fail bit of all, as nothing was inserted, but str() still gives the
    // right answer: "".
    all << in.rdbuf();
    return all.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) {
    struct stat st {};
    // Follows symbolic links, so a dangling link counts as missing; a directory counts as
    // existing.
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> directory_entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(d);
    // readdir promises no order; sorted names can be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void set_file_time(const std::string& path, std::time_t when) {
    timespec times[2] = {{when, 0}, {when, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + path);
}

void set_file_date(const std::string& path, int year, int month, int day) {
    std::tm local{};
    // tm counts years from 1900 and months from 0: 2024-03-05 becomes 124, 2, 5.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // Lets mktime find out whether summer time holds on that day; a fixed 0 would put summer dates
    // an hour off where it does.
    local.tm_isdst = -1;
    set_file_time(path, std::mktime(&local));
}

pid_t start_child(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // _exit runs no static destructors and flushes no stdio buffers, so output that the parent had
    // buffered at the fork is not written twice.
    if (pid == 0) _exit(body());
    return pid;
}

int wait_for_child(pid_t pid) {
    int status = 0;
    // A signal that interrupts the wait only repeats it; any other failure, such as no such child,
    // gives -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child killed by signal 9 gives 137. A program that itself exits with 137 looks the same.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int in_child(const std::function<int()>& body) {
    return wait_for_child(start_child(body));
}

// Two pipes join parent and child: ready carries the one-byte answer of hold, and release_pipe
// carries no data, its end of file being the sign to finish. The constructor returns only after
// the answer has come, so holds() is settled from then on.
holding_child::holding_child(const std::function<bool()>& hold) {
    int ready[2], release_pipe[2];
    if (pipe(ready) != 0 || pipe(release_pipe) != 0) throw std::runtime_error("pipe failed");
    pid = start_child([&] {
        close(ready[0]);
        // The child's own copy of the writing end must go, or its read below would never see the
        // end of file.
        close(release_pipe[1]);
        char c = hold() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release_pipe[0], &c, 1);  // until the end is closed
        return 0;
    });
    // With the parent's copy closed, a child that dies before answering ends the read below with 0
    // bytes, and holding becomes false instead of the parent waiting forever.
    close(ready[1]);
    close(release_pipe[0]);
    release_end = release_pipe[1];
    char answer = 'n';
    holding = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
}

holding_child::~holding_child() {
    release();
}

void holding_child::release() {
    // Makes a second call harmless, such as the destructor's after an explicit release().
    if (pid < 0) return;
    // Must come before the wait: the child ends only once this end is closed, so the other order
    // would never return.
    close(release_end);
    wait_for_child(pid);
    pid = -1;
}

void standard_output_to(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // These helpers run in the child, so they end it rather than throw. 126 keeps a failed
    // preparation apart from the 127 of exec_program.
    if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
    close(fd);
}

void standard_output_to_closed_pipe() {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) _exit(126);
    // Descriptor 1 keeps the writing end open through its duplicate, while closing this one leaves
    // the pipe without a reader.
    close(ends[0]);
    close(ends[1]);
}

void limit_address_space(std::size_t bytes) {
    // Sets the soft and the hard limit alike; the limit stays in force across exec.
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
}

void run_as_nobody_if_root() {
    constexpr gid_t nobody = 65534;
    if (geteuid() != 0) return;
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(126);
}

void exec_program(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers lead into the strings of argv, which outlive the call; execv does not write to
    // them, so the const_cast is sound.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Returns only on failure. It searches no PATH, so argv[0] has to be a path.
    execv(args[0], args.data());
    _exit(127);
}

// forkpty gives the child the terminal as descriptors 0, 1 and 2, so its output and error arrive
// mixed in one stream at master. That stream is read to its end before the wait, since a child
// blocked on a full terminal buffer would never end.
run_result run_on_terminal(const std::vector<std::string>& argv, const environment& env) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        apply_environment(env);
        exec_program(argv);
    }
    run_result result;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) result.err.append(buffer, static_cast<std::size_t>(n));
        if (n == 0 || (n < 0 && errno != EINTR)) break;  // EIO: the program has ended
    }
    close(master);
    result.exit_code = wait_for_child(pid);
    return result;
}

// The child puts the pipes on its descriptors 0 to 2, applies env, changes to cwd, calls
// before_start and becomes the program, in that order. A relative argv[0] is therefore looked up
// from cwd, and before_start can redirect output that would otherwise go to the pipes.
run_result run_program(const std::vector<std::string>& argv, const environment& env,
                       const std::string& input, const std::string& cwd,
                       const std::function<void()>& before_start) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = start_child([&] {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The duplicates on 0 to 2 are enough. If the program kept the writing end of its own
        // input, it would never see the end of that input.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        apply_environment(env);
        // Gives the same code as a program that cannot be started.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) return 127;
        if (before_start) before_start();
        exec_program(argv);
    });
    // The parent must drop the child's ends, or its reads of output and error would never reach
    // the end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    run_result result;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    // Nothing to send: closing at once lets a program that reads its input see the end
    // immediately.
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    // Output and error are polled together, as reading one to its end first could leave the
    // program blocked on the other's full pipe. The loop ends when both are closed, even if part
    // of input was never taken.
    while (out_open || err_open) {
        std::vector<pollfd> fds;
        if (out_open) fds.push_back({out_pipe[0], POLLIN, 0});
        if (err_open) fds.push_back({err_pipe[0], POLLIN, 0});
        if (in_fd >= 0) fds.push_back({in_fd, POLLOUT, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        for (const auto& p : fds) {
            // A hang-up also sets revents, without POLLIN; the read below then returns 0 and marks
            // that pipe closed.
            if (p.revents == 0) continue;
            if (p.fd == in_fd) {
                ssize_t n = write(in_fd, input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                if (n <= 0 || written == input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t n = read(p.fd, buffer, sizeof buffer);
            std::string& target = p.fd == out_pipe[0] ? result.out : result.err;
            if (n > 0) {
                target.append(buffer, static_cast<std::size_t>(n));
            } else {
                (p.fd == out_pipe[0] ? out_open : err_open) = false;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // Comes after both pipes have ended, so the output is complete when the exit code is fetched.
    result.exit_code = wait_for_child(pid);
    return result;
}

std::string first_difference(const std::string& expected, const std::string& actual) {
    std::size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    // i stops at the first unequal byte or at the shorter length; reaching both lengths means the
    // strings are equal.
    if (i == expected.size() && i == actual.size()) return "";
    auto show = [i](const std::string& s) {
        std::string r;
        char hex[8];
        // At most 16 bytes from the difference on. "ABC" against "ABD" gives offset 2, expected
        // 43, actual 44; a string that ended there shows "(end)".
        for (std::size_t k = i; k < s.size() && k < i + 16; ++k) {
            std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(s[k]));
            r += hex;
        }
        return r.empty() ? std::string("(end)") : r;
    };
    return "first difference at offset " + std::to_string(i) + ": expected " + show(expected) +
           "| actual " + show(actual) + "(sizes " + std::to_string(expected.size()) + " and " +
           std::to_string(actual.size()) + ")";
}

std::string iconv_convert(const std::string& text, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    // iconv takes a non-const input pointer, hence the copy. The output has room for four bytes
    // for each byte of input and 8 more.
    std::string in = text, out(text.size() * 4 + 8, '\0');
    char* in_ptr = in.data();
    char* out_ptr = out.data();
    std::size_t in_left = in.size(), out_left = out.size();
    std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    // Bytes that are invalid or cut short, characters the target lacks and a full output buffer
    // all make iconv return -1.
    if (done == static_cast<std::size_t>(-1) || in_left != 0) return "";
    out.resize(out.size() - out_left);
    return out;
}

std::string iconv_to_sjis(const std::string& utf8) {
    std::string out = iconv_convert(utf8, "UTF-8", "SHIFT_JIS");
    // An empty result is an error only for a text that was not empty, since "" converts to "".
    if (out.empty() && !utf8.empty()) throw std::runtime_error("iconv failed on " + utf8);
    return out;
}

console_outcome capture_console(const std::function<void()>& call, bool utf8) {
    console_outcome outcome;
    if (utf8)
        setenv("HOSTDISK_CONSOLE", "utf-8", 1);
    else
        unsetenv("HOSTDISK_CONSOLE");
    console_capture(&outcome.err, &outcome.out);
    try {
        call();
    } catch (const program_end& end) {
        // Said before the capture is switched off below, so that the message lands in outcome too.
        console_end_message(end);  // as hostdisk says it
        outcome.code = end.code;
    }
    console_capture(nullptr);
    // HOSTDISK_CONSOLE is unset afterwards whatever it held before; a test that needs a value has
    // to set it again.
    unsetenv("HOSTDISK_CONSOLE");
    console_reset_encoding();
    return outcome;
}

}  // namespace test
