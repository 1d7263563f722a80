// SPDX-License-Identifier: MIT
#include "robust/live_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace robust {

namespace {

// Reads what is there (waiting up to timeout_ms); false at the end of the stream.
bool read_some(live_process& process, int timeout_ms) {
    pollfd p{process.error_output, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) return true;
    // A timeout also returns true, as does an interrupted poll: the stream is still open, and the
    // caller decides from its deadline whether to go on.
    if (ready <= 0) return ready == 0;
    char buffer[4096];
    ssize_t n = read(process.error_output, buffer, sizeof buffer);
    if (n <= 0) return false;
    process.error_text.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// The descriptors become -1 once closed, and one that is already -1 is skipped, so wait_for_exit
// can close the input early without a second close here.
int reap(live_process& process) {
    int code = test::wait_for_child(process.pid);
    if (process.error_output >= 0) close(process.error_output);
    if (process.input >= 0) close(process.input);
    process.error_output = process.input = -1;
    process.pid = -1;
    return code;
}

}  // namespace

live_process start_program(const std::vector<std::string>& argv, const test::environment& env) {
    int in_pipe[2], err_pipe[2];
    // O_CLOEXEC closes the original descriptors at exec while the copies made by dup2 stay open.
    // Otherwise the child would hold the write end of its own input and never see it end.
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = test::start_child([&]() -> int {
        int null = open("/dev/null", O_WRONLY);
        dup2(in_pipe[0], 0);
        dup2(null, 1);
        dup2(err_pipe[1], 2);
        test::apply_environment(env);
        test::exec_program(argv);
    });
    // While the parent held the write end of the error pipe, reading it would never reach the end
    // of the stream.
    close(in_pipe[0]);
    close(err_pipe[1]);
    live_process process;
    process.pid = pid;
    process.input = in_pipe[1];
    process.error_output = err_pipe[0];
    return process;
}

bool wait_for_text(live_process& process, const std::string& text, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (process.error_text.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is worked out anew on each pass, so output that trickles in does not
        // extend the timeout.
        if (left.count() <= 0 || !read_some(process, static_cast<int>(left.count()))) return false;
    }
    return true;
}

void send_input(live_process& process, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(process.input, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

int wait_for_exit(live_process& process) {
    // Closing first lets a program that reads its input come to the end of it. Draining the errors
    // before the wait keeps the child from blocking on a full pipe.
    close(process.input);
    process.input = -1;
    while (read_some(process, -1)) {
    }
    return reap(process);
}

int kill_now(live_process& process) {
    kill(process.pid, SIGKILL);
    return reap(process);
}

}  // namespace robust
