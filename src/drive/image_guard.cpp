// SPDX-License-Identifier: MIT
// The image guard: nothing but the run may change the image file it holds, and its bound path
// must name it. The run's own writes take the file's change time after them; every check wants
// that time and the run's own size.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "drive/floppy_drive.h"

namespace floppy_internal {

namespace {

// What a look at the held file or its path tells: identity, size and change time.
struct named_file {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    timespec change{};
};

// Looks at the path (one statx, or stat).
bool look_at(const std::string& path, named_file& named) {
#if defined(__linux__)
    constexpr unsigned int mask = STATX_INO | STATX_SIZE | STATX_CTIME;
    struct statx got = {};
    if (statx(AT_FDCWD, path.c_str(), 0, mask, &got) != 0 || (got.stx_mask & mask) != mask)
        return false;
    named = {makedev(got.stx_dev_major, got.stx_dev_minor),
             got.stx_ino,
             got.stx_size,
             {got.stx_ctime.tv_sec, got.stx_ctime.tv_nsec}};
#else
    struct stat got = {};
    if (stat(path.c_str(), &got) != 0 || got.st_size < 0) return false;
    named = {got.st_dev, got.st_ino, static_cast<std::uint64_t>(got.st_size), got.st_ctim};
#endif
    return true;
}

// Whether what was looked at is the held file with the size and the change time that the
// run's own last write left.
bool is_held_file_as_left(const floppy_drive& d, const named_file& named) {
    return named.device == d.held_device && named.inode == d.held_inode &&
           named.size == d.bytes.size() && named.change.tv_sec == d.last_change.tv_sec &&
           named.change.tv_nsec == d.last_change.tv_nsec;
}

}  // namespace

bool hold_file(floppy_drive& d, struct stat& st) {
    if (fstat(d.file.fd, &st) != 0) return false;
    d.last_change = st.st_ctim;
    d.held_device = st.st_dev;
    d.held_inode = st.st_ino;
    return true;
}

// Whether the file that the run holds is still as the run left it, and at a barrier
// (at_barrier: a flush, the end, writing the file anew) also whether its bound path still
// names it. One rule from the run's first write to its end: the change time, which every
// write (also one through a shared mapping), a cut, a touch, a change of mode or of links
// moves on and no program can set back, is the one taken right after the run's own last
// write (note_own_change), and the size is the run's. Between barriers the held file itself
// is looked at (one fstat); at a barrier its path (one statx), where also a link or directory
// on the way that changed since is found. The file is looked at before each write of the
// run's own too, so that the time taken after it never takes in a change made before it.
// When not, the drive never writes again: its file may be another diskette now, or one cut
// short.
//
// Left unseen: a change made in the moment between one of the run's own writes and the look
// right after it, when the host gives both the same time (a file system with coarse times,
// FAT's two seconds say; on Linux 6.13 on, where a looked-at time makes the next change take
// a fine-grained one, only within the same clock tick); and a write through a mapping whose
// page was already written through it since the file was last made durable (no page fault,
// so no new time; on a tmpfs that never writes pages back, every write after its first).
//
// What the looks cost: a file whose time has been looked at gets a fine-grained time at its
// next write (Linux 6.13 on), so that every sync writes the inode as well (some 0.04 ms a sync
// on ext4 here). Any comparison of times at every barrier has that cost, however few the
// looks; the host's notices of writes (inotify) would spare the looks between barriers but
// give none for writes through a mapping, and the end of a watch makes the process wait for
// the kernel (0.2 ms, at times many).
bool still_the_held_file(floppy_drive& d, bool at_barrier) {
    if (d.lost || d.in_memory) return !d.lost;
    named_file named;
    if (at_barrier) {
        d.lost = !look_at(d.bound_path, named) || !is_held_file_as_left(d, named);
        return !d.lost;
    }
    struct stat st = {};
    d.lost = fstat(d.file.fd, &st) != 0 || st.st_size < 0 ||
             !is_held_file_as_left(d, {d.held_device, d.held_inode,
                                       static_cast<std::uint64_t>(st.st_size), st.st_ctim});
    return !d.lost;
}

// After a write of the run's own (or its failure): the change time it left is the one to
// expect. A file that cannot be looked at is not written again.
void note_own_change(floppy_drive& d) {
    struct stat st = {};
    if (fstat(d.file.fd, &st) == 0)
        d.last_change = st.st_ctim;
    else
        d.lost = true;
}

}  // namespace floppy_internal
