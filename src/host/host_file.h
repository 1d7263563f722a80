// SPDX-License-Identifier: MIT
// The host file operations of the virtual drive, in one place: every byte that reaches or
// leaves an image file goes through here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Owns one open file descriptor; closing it releases the lock taken on it.
struct host_file {
    int fd = -1;
    host_file() = default;
    explicit host_file(int descriptor) : fd(descriptor) {}
    host_file(host_file&& other) noexcept : fd(other.fd) { other.fd = -1; }
    host_file& operator=(host_file&& other) noexcept;
    host_file(const host_file&) = delete;
    host_file& operator=(const host_file&) = delete;
    ~host_file();
    bool is_open() const { return fd >= 0; }
};

// Takes the exclusive lock of the run on the file without waiting; false when another run
// holds it.
bool host_lock(const host_file& file);

// Room for bytes that are about to be filled: large blocks come with their pages already
// mapped (one system call instead of a page fault for each page).
void* host_allocate_filled(std::size_t bytes);
void host_release_filled(void* room, std::size_t bytes) noexcept;

// Bytes whose room is not cleared when it grows: a file is read into it whole.
template <class T>
struct uncleared_allocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = uncleared_allocator<U>;
    };
    uncleared_allocator() = default;
    template <class U>
    uncleared_allocator(const uncleared_allocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    T* allocate(std::size_t n) { return static_cast<T*>(host_allocate_filled(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { host_release_filled(p, n * sizeof(T)); }
};
using file_bytes = std::vector<std::uint8_t, uncleared_allocator<std::uint8_t>>;

// The whole file, up to limit bytes; false on a read error or when it is larger.
bool host_read_all(const host_file& file, file_bytes& bytes, std::size_t limit);
bool host_read_all(const host_file& file, std::vector<std::uint8_t>& bytes, std::size_t limit);

// Reads or writes exactly the bytes at the offset; a short transfer is a failure.
bool host_read_at(const host_file& file, std::size_t offset, std::span<std::uint8_t> bytes);
bool host_write_at(const host_file& file, std::size_t offset, std::span<const std::uint8_t> bytes);

// Makes the data written so far durable.
bool host_sync(const host_file& file);

// A new empty file beside path (in its directory, so that a rename can put it in path's
// place), open, under a name that says whose it is: ".NAME.hostdisk-PID@HOST.XXXXXX". Returns
// the open file (mode 0600) and its name in temporary, or a closed file with errno set.
host_file host_create_temporary_beside(const std::string& path, std::string& temporary);

// Gives the file at from (e.g. /proc/self/fd/N of an unnamed file) a new name of that kind
// beside path, returned in temporary. False with errno set when it cannot.
bool host_link_beside(const std::string& from, const std::string& path, std::string& temporary);

// A new file that is to take path's place once it is complete. Where the file system allows
// it, it has no name until then (unnamed is a path that opens it, /proc/self/fd/N); elsewhere
// (O_TMPFILE answered EOPNOTSUPP, ENOSYS, EISDIR or EINVAL) it is a temporary file beside path
// as above (its name in temporary). Mode 0600 until filled.
struct host_new_file {
    host_file file;
    std::string temporary;  // its name beside path while it has one
    std::string unnamed;    // while it has no name
    // A path that opens it.
    const std::string& path() const { return unnamed.empty() ? temporary : unnamed; }
};

// Makes a new file for path; a closed file with errno set when none can be made.
host_new_file host_begin_new_file(const std::string& path);

// Gives the new file its mode and these bytes from its start. False with errno set.
bool host_fill_new_file(const host_new_file& file, mode_t mode,
                        std::span<const std::uint8_t> bytes);

// Gives the complete new file the name path in one step. With exclusive, a link that leaves an
// existing path alone (EEXIST; a file system without hard links gets the plain check instead);
// else a rename over path, which replaces only a regular file (ENOTSUP for anything else, a
// symbolic link included). An unnamed file that the file system cannot link (EPERM,
// EOPNOTSUPP, ENOSYS) is first copied into a temporary file beside path (mode, owner and group
// kept, made durable and locked), which file then is. Returns 0 or an errno value.
int host_name_new_file(host_new_file& file, const std::string& path, bool exclusive);

// Removes the new file's temporary name, if it still has one (the file itself goes when it is
// closed).
void host_discard_new_file(host_new_file& file);

// The mode of a new file: 0666 less the process's umask.
mode_t host_new_file_mode();

// Where a new file for path goes: path itself, or the file that a symbolic link there names,
// with exists telling whether there is a file. Returns 0, ENOTSUP when what is there is no
// regular file (a device, FIFO, socket, directory, or a link to one or to nothing), or the
// errno value of another failure.
int host_replacement_target(const std::string& path, std::string& target, bool& exists);

// Whether a run holds the regular file at path locked: an image is not taken away from under
// it.
bool host_locked_by_a_run(const std::string& path);
// The same for an open file: a shared lock is tried on it (which only a run's exclusive lock
// keeps off) and let go at once.
bool host_held_by_a_run(int fd);

// Makes the directory that holds path durable (its new names survive a power loss).
bool host_sync_directory_of(const std::string& path);

// Removes what a process that has ended left beside path: files named as above for path's
// name, made on this host by a process that no longer runs, and that nobody holds locked.
void host_remove_stale_temporaries(const std::string& path);

// Puts a new file with these bytes in the place of path: written beside it without a name
// where the file system allows it (else under a temporary name, above), made durable, locked,
// then given a temporary name and renamed over path (so an interruption leaves the old file
// whole, and nothing else but in the moment between the two) and the directory made durable. With
// exclusive, an existing path is left alone and the answer is EEXIST. keep_owner_of: a file whose
// owner and group the new one gets where this process may give them (else -1). Returns 0, or an
// errno value; replaced is the new file, open and locked, once the rename has happened (even when
// making the directory durable then failed).
int host_replace_file(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode,
                      bool exclusive, host_file& replaced, int keep_owner_of = -1);
