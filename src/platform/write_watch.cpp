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
    if (inotify_add_watch(watch.fd, self.c_str(),
                          IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF) < 0)
        return host_file{};
    return watch;
}

write_notices write_watch_take(const host_file& watch) {
    // A file watch's notices carry no name, and one of a kind that nobody has read yet is
    // kept as one: a read that leaves room in the buffer has taken all there were.
    alignas(inotify_event) char buffer[16 * sizeof(inotify_event)];
    write_notices notices;
    for (;;) {
        ssize_t got = read(watch.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            notices.broken = notices.broken || got == 0 || errno != EAGAIN;
            return notices;
        }
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
            const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
            notices.written = notices.written || (notice->mask & IN_MODIFY) != 0;
            notices.renamed = notices.renamed || (notice->mask & (IN_ATTRIB | IN_MOVE_SELF)) != 0;
            notices.broken =
                notices.broken ||
                (notice->mask & (IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT | IN_Q_OVERFLOW)) != 0;
            at += sizeof(inotify_event) + notice->len;
        }
        if (static_cast<std::size_t>(got) < sizeof buffer) return notices;
    }
}

#else

host_file write_watch_open(const host_file&) {
    return host_file{};
}

write_notices write_watch_take(const host_file&) {
    return {.broken = true};
}

#endif
