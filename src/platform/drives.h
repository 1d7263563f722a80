// Drive letters A to P and the host paths they are bound to, with the seams of the drills, in
// one table per process. hostdisk fills it once at start from the environment (HOSTDISK_A ...
// HOSTDISK_P, HOSTDISK_TRACE, HOSTDISK_WRITE_LOG, HOSTDISK_FAULT, HOSTDISK_SYNC_INTERVAL);
// hostdisk-image and the
// tests bind letters with bind_drive (bios.h) and set the seams directly.
//
// A letter bound to a directory is a host directory drive; a letter bound to any other path
// (an existing file or none at all) is a 1 MB floppy drive whose diskette is that file. An
// unbound letter is neither.
#pragma once

#include <array>
#include <string>

inline constexpr int drive_count = 16;

struct drive_table {
    std::array<std::string, drive_count> paths;  // A ... P; empty for an unbound letter
    std::string trace;                           // the BIOS call trace (bios.h); empty: none
    std::string write_log;                       // the host I/O log (host_io.h); empty: none
    std::string fault;                           // the host I/O fault "<n>:<kind>"; empty: none
    // The least time in milliseconds between two syncs of an image that a run of many data
    // sets may take (floppy.h); -1: the drive's own (250).
    long sync_interval_ms = -1;
    // Tests only (no variable sets them): new files made as on a file system without files
    // that have no name (O_TMPFILE fails with this errno value) or without hard links (linkat
    // and link fail with it), such as a FUSE mount of a FAT file system; 0: as the host answers.
    int unnamed_file_error = 0;
    int hard_link_error = 0;
};

// The table of this process; empty until it is filled.
[[gnu::always_inline]] inline drive_table& drives_of_run() {
    static drive_table table;
    return table;
}

// Fills the table from the environment; called once at program start.
void read_drives_from_environment();

enum class drive_kind { unbound, directory, floppy };

struct drive_binding {
    drive_kind kind = drive_kind::unbound;
    std::string path;  // the host path, as the table gives it
};

// drive_number 0 = A ... 15 = P; any other number is unbound.
drive_binding drive_binding_for(int drive_number);

// The highest letter the table leaves unbound (P first), -1 when all sixteen are bound.
int free_drive();

// Whether a letter is bound to the open file fd (the file itself, however it is named).
bool drive_binds_file(int fd);
