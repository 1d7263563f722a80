// SPDX-License-Identifier: MIT
#include "host/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>

#include "host/drives.h"
#include "host/host_io.h"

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

namespace {

// Under AddressSanitizer every block comes from operator new, so that it is watched.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t largest_small_room = SIZE_MAX;
#else
constexpr std::size_t largest_small_room = 256 * 1024;
#endif

}  // namespace

void* host_allocate_filled(std::size_t bytes) {
    if (bytes >= largest_small_room) {
#ifdef MAP_POPULATE
        constexpr int populate = MAP_POPULATE;
#else
        constexpr int populate = 0;
#endif
        void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
        if (room == MAP_FAILED) throw std::bad_alloc();
        return room;
    }
    return ::operator new(bytes);
}

void host_release_filled(void* room, std::size_t bytes) noexcept {
    if (bytes >= largest_small_room)
        munmap(room, bytes);
    else
        ::operator delete(room);
}

bool host_lock(const host_file& file) {
    while (flock(file.fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return false;
    return true;
}

namespace {

template <class bytes_type>
bool read_all(const host_file& file, bytes_type& bytes, std::size_t limit) {
    struct stat st {};
    if (fstat(file.fd, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) > limit)
        return false;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    if (!host_read_at(file, 0, bytes)) return false;
    std::uint8_t more = 0;  // the file must not have grown meanwhile
    return host_io_pread(file.fd, &more, 1, st.st_size) == 0;
}

}  // namespace

bool host_read_all(const host_file& file, file_bytes& bytes, std::size_t limit) {
    return read_all(file, bytes, limit);
}

bool host_read_all(const host_file& file, std::vector<std::uint8_t>& bytes, std::size_t limit) {
    return read_all(file, bytes, limit);
}

bool host_read_at(const host_file& file, std::size_t offset, std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = host_io_pread(file.fd, bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool host_write_at(const host_file& file, std::size_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = host_io_pwrite(file.fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool host_sync(const host_file& file) {
    while (host_io_sync(file.fd, true) != 0)
        if (errno != EINTR) return false;
    return true;
}

namespace {

std::string directory_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

bool sync_directory(const std::string& directory) {
    host_file dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.is_open() && host_io_sync(dir.fd, false) == 0;
}

std::string this_host() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    for (char* c = name; *c != '\0'; ++c)
        if (*c == '/') *c = '_';
    return name;
}

// ".NAME.hostdisk-": what the temporary files beside path begin with.
std::string temporary_prefix(const std::string& path) {
    std::string prefix(1, '.');  // not "." + ..., which GCC 12 warns about (-Wrestrict)
    prefix += name_of(path);
    return prefix + ".hostdisk-";
}

// Whether an entry that begins with the prefix is a temporary file whose maker has ended: it
// was made on this host ("PID@HOST.XXXXXX" follows) by a process that does not run any more.
bool made_by_an_ended_process(const std::string& rest, const std::string& host) {
    std::size_t at = rest.find('@');
    std::size_t dot = rest.rfind('.');
    if (at == std::string::npos || at == 0 || dot == std::string::npos || dot < at ||
        rest.size() - dot != 7 || rest.compare(at + 1, dot - at - 1, host) != 0)
        return false;
    long pid = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (rest[i] < '0' || rest[i] > '9' || pid > 1'000'000'000) return false;
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Gives the file the owner and group of the other one, or at least the group, where this
// process may; otherwise the file keeps the process's own.
void take_owner(const host_file& file, int keep_owner_of) {
    struct stat other {};
    if (keep_owner_of < 0 || fstat(keep_owner_of, &other) != 0) return;
    if (fchown(file.fd, other.st_uid, other.st_gid) != 0)
        (void)!fchown(file.fd, static_cast<uid_t>(-1), other.st_gid);
}

}  // namespace

host_file host_create_temporary_beside(const std::string& path, std::string& temporary) {
    temporary = directory_of(path) + "/" + temporary_prefix(path) + std::to_string(getpid()) + "@" +
                this_host() + ".XXXXXX";
    return host_file(host_io_create_temporary(temporary.data(), O_CLOEXEC));
}

namespace {

// linkat following a link at from (/proc/self/fd/N of an unnamed file), or the failure that the
// drive table's seam asks for.
int link_file(const char* from, const char* to) {
    if (int error = drives_of_run().hard_link_error; error != 0) {
        errno = error;
        return -1;
    }
    return linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

// What a file system answers that has no hard links (FAT, many FUSE mounts).
bool no_hard_links(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// What a file system answers that makes no files without a name (O_TMPFILE).
bool no_unnamed_files(int error) {
    return error == EOPNOTSUPP || error == ENOSYS || error == EISDIR || error == EINVAL;
}

}  // namespace

bool host_link_beside(const std::string& from, const std::string& path, std::string& temporary) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string stem = directory_of(path) + "/" + temporary_prefix(path) +
                       std::to_string(getpid()) + "@" + this_host() + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem;
        for (int i = 0; i < 6; ++i) temporary += letters[random() % (sizeof letters - 1)];
        if (link_file(from.c_str(), temporary.c_str()) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

host_new_file host_begin_new_file(const std::string& path) {
    host_new_file made;
    made.file = host_file(host_io_create_unnamed(directory_of(path).c_str(), 0600));
    if (made.file.is_open()) {
        made.unnamed = "/proc/self/fd/" + std::to_string(made.file.fd);
        if (access(made.unnamed.c_str(), F_OK) == 0) return made;
        made.unnamed.clear();
        made.file = host_file();  // it could never be given a name
    } else if (!no_unnamed_files(errno)) {
        return made;
    }
    made.file = host_create_temporary_beside(path, made.temporary);
    return made;
}

bool host_fill_new_file(const host_new_file& file, mode_t mode,
                        std::span<const std::uint8_t> bytes) {
    return fchmod(file.file.fd, mode) == 0 && host_write_at(file.file, 0, bytes);
}

void host_discard_new_file(host_new_file& file) {
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
    file.temporary.clear();
}

mode_t host_new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int host_replacement_target(const std::string& path, std::string& target, bool& exists) {
    struct stat st {};
    exists = lstat(path.c_str(), &st) == 0;
    target = path;
    if (!exists) return errno == ENOENT ? 0 : errno;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ENOTSUP;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return errno;
    target = resolved;
    return 0;
}

bool host_locked_by_a_run(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;  // a device or FIFO is not even opened
    host_file existing(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    return existing.is_open() && host_held_by_a_run(existing.fd);
}

bool host_held_by_a_run(int fd) {
    // A shared lock: it fails only under a run's exclusive one, never under another look.
    while (flock(fd, LOCK_SH | LOCK_NB) != 0)
        if (errno != EINTR) return true;
    flock(fd, LOCK_UN);
    return false;
}

bool host_sync_directory_of(const std::string& path) {
    return sync_directory(directory_of(path));
}

void host_remove_stale_temporaries(const std::string& path) {
    std::string directory = directory_of(path);
    std::string prefix = temporary_prefix(path);
    std::string host = this_host();
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 ||
            !made_by_an_ended_process(name.substr(prefix.size()), host))
            continue;
        host_file stale(openat(dirfd(dir), name.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (stale.is_open() && fstat(stale.fd, &st) == 0 && S_ISREG(st.st_mode) && host_lock(stale))
            unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}

namespace {

bool is_regular_or_absent(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? S_ISREG(st.st_mode) : errno == ENOENT;
}

}  // namespace

namespace {

// For a file system that makes files without a name but cannot link one into place: the new
// file's bytes, mode, owner and group go into a temporary file beside path, made durable and
// locked, which stands for it from then on. False with errno set (the copy removed).
bool name_by_copy(host_new_file& file, const std::string& path) {
    struct stat st {};
    file_bytes bytes;
    if (fstat(file.file.fd, &st) != 0 || st.st_size < 0 ||
        !host_read_all(file.file, bytes, static_cast<std::size_t>(st.st_size)))
        return false;
    std::string temporary;
    host_file copy = host_create_temporary_beside(path, temporary);
    if (!copy.is_open()) return false;
    take_owner(copy, file.file.fd);
    errno = 0;
    if (fchmod(copy.fd, st.st_mode & 07777) != 0 || !host_write_at(copy, 0, bytes) ||
        host_io_sync(copy.fd, false) != 0 || !host_lock(copy)) {
        int error = errno != 0 ? errno : EIO;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    file.file = std::move(copy);
    file.unnamed.clear();
    file.temporary = temporary;
    return true;
}

}  // namespace

int host_name_new_file(host_new_file& file, const std::string& path, bool exclusive) {
    if (!file.unnamed.empty()) {
        if (exclusive) {
            if (link_file(file.unnamed.c_str(), path.c_str()) == 0) return 0;
        } else if (!is_regular_or_absent(path)) {  // something else took its place meanwhile
            return ENOTSUP;
        } else if (host_link_beside(file.unnamed, path, file.temporary)) {
            if (host_io_rename(file.temporary.c_str(), path.c_str()) != 0) return errno;
            file.temporary.clear();  // renamed: it is path now
            return 0;
        } else {
            file.temporary.clear();  // no such name was made
        }
        if (!no_hard_links(errno)) return errno;
        if (!name_by_copy(file, path)) return errno;
    }
    if (exclusive) {
        if (link_file(file.temporary.c_str(), path.c_str()) == 0) {
            host_discard_new_file(file);  // path is its name now
            return 0;
        }
        if (errno == EEXIST || access(path.c_str(), F_OK) == 0) return EEXIST;
    } else if (!is_regular_or_absent(path)) {  // something else took its place meanwhile
        return ENOTSUP;
    }
    if (host_io_rename(file.temporary.c_str(), path.c_str()) != 0) return errno;
    file.temporary.clear();  // renamed: it is path now
    return 0;
}

int host_replace_file(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode,
                      bool exclusive, host_file& replaced, int keep_owner_of) {
    host_new_file file = host_begin_new_file(path);
    if (!file.file.is_open()) return errno;
    errno = 0;
    int error = 0;
    if (!host_lock(file.file)) error = errno != 0 ? errno : EIO;
    take_owner(file.file, keep_owner_of);
    if (error == 0 &&
        (!host_fill_new_file(file, mode, bytes) || host_io_sync(file.file.fd, false) != 0))
        error = errno != 0 ? errno : EIO;
    if (error == 0) error = host_name_new_file(file, path, exclusive);
    host_discard_new_file(file);
    if (error != 0) return error;
    replaced = std::move(file.file);
    return host_sync_directory_of(path) ? 0 : errno;
}
