// SPDX-License-Identifier: MIT
// A program running beside the test: started with pipes for standard input and error, then
// talked to, waited for or killed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace robust {

struct live_process {
    pid_t pid = -1;
    int input = -1;          // write end of its standard input
    int error_output = -1;   // read end of its standard error
    std::string error_text;  // what it printed on standard error so far
};

// Standard output goes to /dev/null.
live_process start_program(const std::vector<std::string>& argv, const test::environment& env);

// Reads standard error until text appears in it; false when the program closed it first or
// timeout_ms passed.
bool wait_for_text(live_process& process, const std::string& text, int timeout_ms);

void send_input(live_process& process, const std::string& bytes);

// Closes standard input, reads standard error to its end and returns the exit code (128 +
// signal number when a signal ended it).
int wait_for_exit(live_process& process);

// SIGKILL, then waits.
int kill_now(live_process& process);

}  // namespace robust
