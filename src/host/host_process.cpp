// SPDX-License-Identifier: MIT
#include "host/host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace {

std::array<bool, 3> closed_at_start{};

}  // namespace

bool host_process_start() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closed_at_start[static_cast<std::size_t>(fd)] = true;
        // The lower ones are open, so this is the lowest free descriptor: fd itself.
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0) return false;
        if (opened != fd) {
            if (dup2(opened, fd) < 0) return false;
            close(opened);
        }
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    return true;
}

bool host_memory_available() {
    // More than the runtime's reserve for exceptions asks for when the program starts: when
    // this much can be had, that reserve was there, and every later failure can be reported.
    constexpr std::size_t probe = 256 * 1024;
    void* volatile room = std::malloc(probe);  // made, not left out by the compiler
    if (room == nullptr) return false;
    std::free(room);
    return true;
}

bool host_descriptor_was_closed(int fd) {
    return fd >= STDIN_FILENO && fd <= STDERR_FILENO &&
           closed_at_start[static_cast<std::size_t>(fd)];
}
