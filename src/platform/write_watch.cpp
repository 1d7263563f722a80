#include "platform/write_watch.h"

#include <cerrno>
#include <cstddef>
#include <string>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

#if defined(__linux__)

host_file write_watch_open(const host_file& file) {
    host_file watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch.is_open()) return watch;
    // The descriptor's own name in /proc is the open inode itself, even when the path that
    // opened it names another file by now.
    std::string self = "/proc/self/fd/" + std::to_string(file.fd);
    if (inotify_add_watch(watch.fd, self.c_str(), IN_MODIFY) < 0) return host_file{};
    return watch;
}

bool write_watch_take(const host_file& watch) {
    // Notices of one kind on one file that nobody has read yet are kept as one; a read that
    // leaves room in the buffer has taken all there were.
    alignas(inotify_event) char notices[16 * sizeof(inotify_event)];
    bool written = false;
    for (;;) {
        ssize_t got = read(watch.fd, notices, sizeof notices);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return written || errno != EAGAIN;
        if (got == 0) return true;
        written = true;
        if (static_cast<std::size_t>(got) < sizeof notices) return true;
    }
}

#else

host_file write_watch_open(const host_file&) {
    return host_file{};
}

bool write_watch_take(const host_file&) {
    return true;
}

#endif
