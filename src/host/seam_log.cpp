// SPDX-License-Identifier: MIT
#include "host/seam_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/messages.h"
#include "host/drives.h"
#include "host/host_file.h"
#include "image/image_formats.h"

namespace {

// The formats know an image by its beginning: the D88 header, the IMD signature and comment.
constexpr std::size_t probed_bytes = 64 * 1024;

// Whether the file's content is a diskette image that a format takes for its own, whole or
// damaged.
bool holds_an_image(int fd) {
    std::vector<std::uint8_t> start(probed_bytes);
    std::size_t got = 0;
    while (got < start.size()) {
        ssize_t n = pread(fd, start.data() + got, start.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    image_bytes bytes(start.data(), got);
    return recognise_image(bytes) != nullptr || damaged_image_format(bytes) != nullptr;
}

void give_up(seam_log& log) {
    if (log.fd >= 0) close(log.fd);
    log.fd = -1;
    log.given_up = true;
}

// Opens the log's file for appending when it is one that may be written; false (said once)
// when it is not.
bool open_log(seam_log& log) {
    struct stat st {};
    // A device or FIFO is not even opened (a FIFO without a reader would wait for ever).
    if (stat(log.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        console_format(text::trace_not_regular, log.variable);
        return false;
    }
    log.fd = open(log.path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                  0666);
    if (log.fd < 0) {
        int error = errno;
        if (stat(log.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            console_format(text::trace_not_regular, log.variable);
        else
            console_format(text::trace_cannot_open, log.variable, std::strerror(error));
        return false;
    }
    if (fstat(log.fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // it changed meanwhile
        console_format(text::trace_not_regular, log.variable);
        return false;
    }
    if (host_held_by_a_run(log.fd) || drive_binds_file(log.fd) || holds_an_image(log.fd)) {
        console_format(text::trace_names_image, log.variable);
        return false;
    }
    return true;
}

bool same_file(int one, int other) {
    struct stat a {
    }, b{};
    return fstat(one, &a) == 0 && fstat(other, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

void seam_log_append(seam_log& log, const std::string& path, std::string_view line, int subject) {
    if (path != log.path) {
        if (log.fd >= 0) close(log.fd);
        log = seam_log{log.variable, path};
    }
    if (log.given_up) return;
    if (log.fd < 0 && !open_log(log)) return give_up(log);
    if (drive_binds_file(log.fd) || (subject >= 0 && same_file(log.fd, subject))) {
        console_format(text::trace_names_image, log.variable);
        return give_up(log);
    }
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(log.fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            console_format(text::trace_write_failed, log.variable,
                           std::strerror(n < 0 ? errno : ENOSPC));
            return give_up(log);
        }
        done += static_cast<std::size_t>(n);
    }
}
