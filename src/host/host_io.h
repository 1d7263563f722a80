// SPDX-License-Identifier: MIT
// The host system calls that read, write or make durable an image file or read a source file,
// behind one thin layer so that tests can watch and break them. Unless the drive table's seams
// (drives.h) switch them on, each one is the plain system call; hostdisk reads them from:
//
// HOSTDISK_WRITE_LOG=<file>: every call is appended to the file as one line of tab-separated
// fields, numbered from 1 in the order of the calls of the process:
//   <n> open    <inode> <path>              an image or source file opened
//   <n> create  <inode> <path>              a temporary file made (the new copy of an image;
//                                           one without a name: its directory)
//   <n> read    <inode> <offset> <length>   a read (offset -1: at the file position)
//   <n> write   <inode> <offset> <length> <bytes in hex>
//   <n> sync    <inode>                     the file's data made durable
//   <n> dirsync <inode>                     a directory's entries made durable
//   <n> rename  <inode> <from> <to>         atomic; the inode is that of the file renamed
// A call that fails is logged as well, with "fail" in place of the bytes or path fields.
//
// HOSTDISK_FAULT=<n>:<kind>: call n fails. kind is eio (an I/O error), enospc (the disk is
// full) or short (a read or write transfers only the first half; the continuation of a write
// then fails with ENOSPC; any other call fails with EIO).
#pragma once

#include <sys/types.h>

#include <cstddef>

int host_io_open(const char* path, int flags);
int host_io_create_temporary(char* path_template, int flags);  // mkostemp
// A file without a name in the directory (O_TMPFILE, read and write), or -1 (errno).
int host_io_create_unnamed(const char* directory, mode_t mode);
ssize_t host_io_pread(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t host_io_read(int fd, void* buffer, std::size_t count);
ssize_t host_io_pwrite(int fd, const void* buffer, std::size_t count, off_t offset);
// fdatasync, or fsync with data_only false (as a directory is always made durable).
int host_io_sync(int fd, bool data_only);
int host_io_rename(const char* from, const char* to);

// How many calls this process has made so far (the n of the last one).
long host_io_calls_made();
