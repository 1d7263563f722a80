// SPDX-License-Identifier: MIT
// Shared helpers of the tests: temporary directories, files, running a program.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test {

using environment = std::vector<std::pair<std::string, std::string>>;

struct run_result {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// A new empty directory under $TMPDIR (or /tmp), removed with what it holds when the test
// process ends (HOSTDISK_KEEP_TEST_FILES=1 keeps it for a look).
std::string make_temp_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// The names in a directory, "." and ".." left out, sorted.
std::vector<std::string> directory_entries(const std::string& dir);

// Sets a file's last-write (and last-access) time; to noon, local time, of a day. A file whose
// time cannot be set is an error of the test (std::runtime_error).
void set_file_time(const std::string& path, std::time_t when);
void set_file_date(const std::string& path, int year, int month, int day);

// Starts body in a child process (a fresh drive state of its own), which ends with body's
// value through _exit and never returns into the runner.
pid_t start_child(const std::function<int()>& body);
// Waits for a child's end: its exit code, or 128 + the signal that ended it (-1 for no child).
int wait_for_child(pid_t pid);
// Runs body in a child process and waits for it: start_child, then wait_for_child.
int in_child(const std::function<int()>& body);

// A child process that takes hold of something (an image, a lock) and keeps it until it is let
// go: hold runs in the child and says whether it took hold; the child then waits until
// release() or the end of this object, and ends.
class holding_child {
  public:
    explicit holding_child(const std::function<bool()>& hold);
    ~holding_child();
    holding_child(const holding_child&) = delete;
    holding_child& operator=(const holding_child&) = delete;
    bool holds() const { return holding; }  // what hold said
    void release();                         // and waits for the child's end

  private:
    pid_t pid = -1;
    int release_end = -1;  // the child waits until it is closed
    bool holding = false;
};

// Sets the variables in this process's environment; a value "<unset>" removes its variable.
// For a child about to run a program.
void apply_environment(const environment& env);

// The console that the locale lang gives: every other variable that chooses the console's
// encoding and language (HOSTDISK_CONSOLE, LANGUAGE, LC_ALL, LC_MESSAGES, LC_CTYPE) unset, LANG
// set to lang ("<unset>" too), then the variables of more.
environment locale_console(const std::string& lang, const environment& more = {});

// Runs a program (argv[0] is its path) with standard input fed from input, the given variables
// added to (or, with an empty value "<unset>", removed from) the environment, in cwd if given.
// before_start, when given, runs in the child just before the program starts (see below).
run_result run_program(const std::vector<std::string>& argv, const environment& env = {},
                       const std::string& input = "", const std::string& cwd = "",
                       const std::function<void()>& before_start = {});

// In a child process: replaces it with the program argv names (argv[0] is its path), or ends
// it with exit code 127 when that program cannot be started.
[[noreturn]] void exec_program(const std::vector<std::string>& argv);

// Runs a program with standard input, output and error on a new pseudo-terminal (whose line
// discipline turns each line end into CR LF); err is what the terminal received, out stays
// empty.
run_result run_on_terminal(const std::vector<std::string>& argv, const environment& env = {});

// For before_start: standard output onto a file opened for writing (such as /dev/full), or
// onto a pipe whose reading end is closed (every write fails with EPIPE); the address space
// limited to so many bytes (RLIMIT_AS); the program run as the user nobody when the tests run
// as root (so that a file of mode 000 cannot be read).
void standard_output_to(const std::string& path);
void standard_output_to_closed_pipe();
void limit_address_space(std::size_t bytes);
void run_as_nobody_if_root();

// The built programs.
inline const std::string hostdisk_bin = HOSTDISK_BIN;
inline const std::string hostdisk_image_bin = HOSTDISK_IMAGE_BIN;
inline const std::string source_dir = HOSTDISK_SOURCE_DIR;

// Describes the first difference between two byte strings ("" when equal), for messages.
std::string first_difference(const std::string& expected, const std::string& actual);

// UTF-8 -> Shift-JIS through the C library's iconv, an independent source for the tests.
std::string iconv_to_sjis(const std::string& utf8);

// Any conversion through the C library's iconv; "" when it cannot convert the whole text.
std::string iconv_convert(const std::string& text, const char* from, const char* to);

// Runs a call in this process with the console captured, in Shift-JIS or (utf8) UTF-8; a stop
// of the program is said as hostdisk says it (console_end_message).
// code is the exit code the call ended the program with, -1 when it returned.
struct console_outcome {
    std::string err;
    std::string out;
    int code = -1;
};
console_outcome capture_console(const std::function<void()>& call, bool utf8 = false);

}  // namespace test
