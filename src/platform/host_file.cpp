/*
 * Owns host file descriptors and moves whole buffers through them. The bool helpers carry on after
 * an interrupted or partial transfer and report failure as false, while host_replace_file returns
 * an errno value, 0 for success. It writes, syncs and locks a temporary file before giving it the
 * final name, so that name never shows half-written contents.
 */
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// The descriptor held so far is closed first, and other is left at -1 so that only one object
// closes the one taken over.
host_file& host_file::operator=(host_file&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

host_file::~host_file() {
    if (fd >= 0) close(fd);
}

// LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
bool host_lock(const host_file& file) {
    while (flock(file.fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool host_read_all(const host_file& file, std::vector<std::uint8_t>& bytes, std::size_t limit) {
    struct stat st {};
    // The limit is checked before the resize, so an oversized file costs no memory.
    if (fstat(file.fd, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) > limit)
        return false;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    if (!host_read_at(file, 0, bytes)) return false;
    std::uint8_t more = 0;  // the file must not have grown meanwhile
    return pread(file.fd, &more, 1, st.st_size) == 0;
}

bool host_read_at(const host_file& file, std::size_t offset, std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(file.fd, bytes.data() + done, bytes.size() - done,
                          static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early: 10 bytes wanted at offset 4 of a 12-byte file give 8,
        // then 0, hence false.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool host_write_at(const host_file& file, std::size_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(file.fd, bytes.data() + done, bytes.size() - done,
                           static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool host_sync(const host_file& file) {
    while (fdatasync(file.fd) != 0)
        if (errno != EINTR) return false;
    return true;
}

namespace {

// "a" gives ".", "/a" gives "/" and "d/a" gives "d".
std::string directory_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool sync_directory(const std::string& directory) {
    host_file dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.is_open() && fsync(dir.fd) == 0;
}

}  // namespace

int host_replace_file(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode,
                      bool exclusive, host_file& replaced) {
    std::string directory = directory_of(path);
    std::string name = path.substr(path.find_last_of('/') + 1);
    // The temporary name lies in the target's directory because neither link() nor rename() can
    // cross file systems.
    std::string temporary = directory + "/." + name + ".XXXXXX";
    host_file file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.is_open()) return errno;
    // host_write_at can fail on a zero-length write that sets no errno; clearing it here lets EIO
    // stand for that case.
    errno = 0;
    int error = 0;
    // The lock is taken while the file still has its temporary name, so it appears under the final
    // one already locked.
    if (fchmod(file.fd, mode) != 0 || !host_write_at(file, 0, bytes) || fsync(file.fd) != 0 ||
        !host_lock(file))
        error = errno != 0 ? errno : EIO;
    bool renamed = false;
    if (error == 0 && exclusive) {
        // link() refuses an existing name, where rename() would replace it. A file system
        // without hard links gets the plain check instead.
        if (link(temporary.c_str(), path.c_str()) != 0) {
            error = errno;
            if (error != EEXIST && access(path.c_str(), F_OK) != 0) {
                renamed = rename(temporary.c_str(), path.c_str()) == 0;
                error = renamed ? 0 : errno;
            }
        }
    } else if (error == 0) {
        renamed = rename(temporary.c_str(), path.c_str()) == 0;
        if (!renamed) error = errno;
    }
    // After link() the file has two names and this drops the temporary one; after a failure it
    // removes the file itself.
    if (!renamed) unlink(temporary.c_str());
    if (error != 0) return error;
    replaced = std::move(file);
    // The new name is already in place here, so an error from this sync still leaves replaced
    // holding the open, locked file.
    return sync_directory(directory) ? 0 : errno;
}
