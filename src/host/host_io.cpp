// SPDX-License-Identifier: MIT
#include "host/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/drives.h"
#include "host/seam_log.h"

namespace {

// Wraps the system calls on host files so that each can be counted, made to fail on purpose and
// logged. A wrapper first raises the process-wide counter, then asks whether the configured fault
// names that number, makes the real call or an injected failure, and at last writes a log line.
// The counter must rise before the other two steps, because both use it as the number of the
// current call. Logging makes system calls of its own, so errno is saved before it and put back
// after it.
enum class fault_kind { none, eio, enospc, short_transfer };

long calls = 0;                   // calls made by this process
bool continuation_fails = false;  // a short write was injected: the next write fails

// The fault for the call just counted.
fault_kind fault_now() {
    if (continuation_fails) return fault_kind::none;  // the continuation is handled by the write
    const std::string& value = drives_of_run().fault;
    if (value.empty()) return fault_kind::none;
    char* end = nullptr;
    // With "3:eio" strtol gives 3 and leaves end at the colon, so the third call alone gets the
    // I/O error. Text without a colon right after the number, or with an unknown kind, injects
    // nothing. Numbering starts at 1, so index 0 matches no call.
    long index = std::strtol(value.c_str(), &end, 10);
    if (index != calls || *end != ':') return fault_kind::none;
    std::string kind = end + 1;
    if (kind == "eio") return fault_kind::eio;
    if (kind == "enospc") return fault_kind::enospc;
    if (kind == "short") return fault_kind::short_transfer;
    return fault_kind::none;
}

// Lets an injected failure look to the caller like a failed system call: -1, with the reason in
// errno.
int fail(int error) {
    errno = error;
    return -1;
}

long inode_of(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? static_cast<long>(st.st_ino) : -1;
}

long inode_of_path(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 ? static_cast<long>(st.st_ino) : -1;
}

bool logging() {
    return !drives_of_run().write_log.empty();
}

// Appends one line "<n>\t<call>\t<fields>" to the log (seam_log.h: which files it may be, and
// what is said when it cannot be written). subject: the file of the call, which the log must
// not be.
void log_call(const char* call, const std::string& fields, int subject = -1) {
    // Static, so the descriptor and the given-up state last from one line to the next.
    static seam_log log{"HOSTDISK_WRITE_LOG"};
    std::string line = std::to_string(calls) + '\t' + call + '\t' + fields + '\n';
    seam_log_append(log, drives_of_run().write_log, line, subject);
}

std::string hex(const void* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(2 * count, '0');
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
    return out;
}

// A failed transfer logs the count asked for, a successful one the count really moved. A 512-byte
// write cut to 256 therefore logs 256 and 512 hex digits. Reads pass null for bytes, so their
// content is not logged.
void log_transfer(const char* call, int fd, off_t offset, std::size_t count, ssize_t result,
                  const void* bytes) {
    if (!logging()) return;
    std::string fields = std::to_string(inode_of(fd)) + '\t' + std::to_string(offset) + '\t';
    if (result < 0) {
        fields += std::to_string(count) + "\tfail";
    } else {
        fields += std::to_string(result);
        if (bytes != nullptr) fields += '\t' + hex(bytes, static_cast<std::size_t>(result));
    }
    log_call(call, fields, fd);
}

int log_descriptor(const char* call, int fd, const char* path) {
    if (logging())
        log_call(call,
                 fd < 0 ? std::string("-1\tfail") : std::to_string(inode_of(fd)) + '\t' + path, fd);
    return fd;
}

// A short transfer ends up here when the call cannot be halved, and counts as an I/O error.
int failed_with(fault_kind fault) {
    return fail(fault == fault_kind::enospc ? ENOSPC : EIO);
}

}  // namespace

int host_io_open(const char* path, int flags) {
    ++calls;
    fault_kind fault = fault_now();
    int fd = fault == fault_kind::none ? open(path, flags) : failed_with(fault);
    // The log line may change errno, and the caller needs the value that belongs to the open.
    int error = errno;
    log_descriptor("open", fd, path);
    errno = error;
    return fd;
}

int host_io_create_temporary(char* path_template, int flags) {
    ++calls;
    fault_kind fault = fault_now();
    int fd = fault == fault_kind::none ? mkostemp(path_template, flags) : failed_with(fault);
    int error = errno;
    // mkostemp has by now put the chosen name into path_template, so the log shows the real file
    // name.
    log_descriptor("create", fd, path_template);
    errno = error;
    return fd;
}

int host_io_create_unnamed(const char* directory, mode_t mode) {
    ++calls;
    fault_kind fault = fault_now();
    // A nonzero value makes the call fail with that errno, as on a file system without unnamed
    // files. An injected fault goes before it.
    int unsupported = drives_of_run().unnamed_file_error;
#ifdef O_TMPFILE
    int fd = fault != fault_kind::none ? failed_with(fault)
             : unsupported != 0        ? fail(unsupported)
                                       : open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
#else
    (void)unsupported;
    int fd = fault == fault_kind::none ? fail(EOPNOTSUPP) : failed_with(fault);
#endif
    int error = errno;
    log_descriptor("create", fd, directory);
    errno = error;
    return fd;
}

ssize_t host_io_pread(int fd, void* buffer, std::size_t count, off_t offset) {
    ++calls;
    fault_kind fault = fault_now();
    ssize_t n = -1;
    // Half of a one-byte read would be 0 bytes, which a caller would take for the end of the file,
    // so short needs a count above 1 and otherwise becomes EIO.
    if (fault == fault_kind::none)
        n = pread(fd, buffer, count, offset);
    else if (fault == fault_kind::short_transfer && count > 1)
        n = pread(fd, buffer, count / 2, offset);
    else
        n = failed_with(fault);
    int error = errno;
    log_transfer("read", fd, offset, count, n, nullptr);
    errno = error;
    return n;
}

ssize_t host_io_read(int fd, void* buffer, std::size_t count) {
    ++calls;
    fault_kind fault = fault_now();
    ssize_t n = -1;
    if (fault == fault_kind::none)
        n = read(fd, buffer, count);
    else if (fault == fault_kind::short_transfer && count > 1)
        n = read(fd, buffer, count / 2);
    else
        n = failed_with(fault);
    int error = errno;
    log_transfer("read", fd, -1, count, n, nullptr);
    errno = error;
    return n;
}

ssize_t host_io_pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
    ++calls;
    fault_kind fault = fault_now();
    ssize_t n = -1;
    // Tested first, as fault_now answers none while the flag is set. Clearing it here limits the
    // failure to one write, and nothing reaches the file.
    if (continuation_fails) {
        continuation_fails = false;
        n = fail(ENOSPC);
    } else if (fault == fault_kind::none) {
        n = pwrite(fd, buffer, count, offset);
    } else if (fault == fault_kind::short_transfer && count > 1) {
        n = pwrite(fd, buffer, count / 2, offset);
        // Set only when some bytes were written: a half write that itself failed has no
        // continuation to break.
        continuation_fails = n > 0;
    } else {
        n = failed_with(fault);
    }
    int error = errno;
    log_transfer("write", fd, offset, count, n, buffer);
    errno = error;
    return n;
}

int host_io_sync(int fd, bool data_only) {
    ++calls;
    fault_kind fault = fault_now();
    int result = fault != fault_kind::none ? failed_with(fault)
                 : data_only               ? fdatasync(fd)
                                           : fsync(fd);
    int error = errno;
    if (logging()) {
        struct stat st {};
        // The descriptor's type, not data_only, decides which name the log line gets.
        bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        log_call(directory ? "dirsync" : "sync",
                 std::to_string(inode_of(fd)) + (result != 0 ? "\tfail" : ""), fd);
    }
    errno = error;
    return result;
}

int host_io_rename(const char* from, const char* to) {
    ++calls;
    fault_kind fault = fault_now();
    // Looked up before the rename, since afterwards the old name no longer leads to the file.
    long inode = logging() ? inode_of_path(from) : -1;
    int result = fault == fault_kind::none ? rename(from, to) : failed_with(fault);
    int error = errno;
    if (logging())
        log_call("rename", std::to_string(inode) + '\t' +
                               (result != 0 ? std::string("fail") : std::string(from) + '\t' + to));
    errno = error;
    return result;
}

long host_io_calls_made() {
    return calls;
}
