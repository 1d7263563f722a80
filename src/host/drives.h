// SPDX-License-Identifier: MIT
// Drive letters A to P and the host paths they are bound to, with the seams of the drills, in
// one table per process. hostdisk fills it once at start from the drive configuration file and
// the environment (HOSTDISK_A ... HOSTDISK_P, HOSTDISK_TRACE, HOSTDISK_WRITE_LOG,
// HOSTDISK_FAULT, HOSTDISK_SYNC_INTERVAL); hostdisk-image and the tests bind letters with
// bind_drive (bios.h) and set the seams directly.
//
// A letter bound to a directory is a host directory drive; a letter bound to any other path
// (an existing file or none at all) is a 1 MB floppy drive whose diskette is that file. An
// unbound letter is neither.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int drive_count = 16;

// What makes the drive configuration file unfit to be read; the file and the line concerned.
enum class configuration_fault : std::uint8_t {
    none,
    unreadable,          // detail: the system's reason
    not_owned,           // the file belongs neither to the user nor to root
    writable_by_others,  // others than its owner and group may write it
    bad_line,            // detail: the line, which is no drive letter a: to p: and a path
    letter_twice,        // detail: "a:", bound on first_line already
    cannot_expand,       // detail: what cannot be expanded (~name, $NAME, ~ without a home)
};
struct configuration_problem {
    configuration_fault fault = configuration_fault::none;
    std::string file;
    int line = 0;  // from 1
    int first_line = 0;
    std::string detail;
};

struct drive_table {
    std::array<std::string, drive_count> paths;  // A ... P; empty for an unbound letter
    std::string configuration_file;              // the drive configuration file read; "": none
    // A configuration file that could not be read: nothing of it is bound, and the run stops
    // before it opens anything (end_reason::bad_drive_configuration).
    configuration_problem configuration;
    std::string trace;      // the BIOS call trace (bios.h); empty: none
    std::string write_log;  // the host I/O log (host_io.h); empty: none
    std::string fault;      // the host I/O fault "<n>:<kind>"; empty: none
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

// Fills the table from the drive configuration file and the environment; called once at
// program start. HOSTDISK_A ... HOSTDISK_P, when set, override the file's letters one by one
// (set and empty: the letter is unbound).
void read_drives_from_environment();

// The drive configuration file: the file that HOSTDISK_CONFIG names (set and empty: none), else
// the user's (hostdisk/drives in XDG_CONFIG_HOME when that is an absolute path, else in
// ~/.config), else the machine's (/etc/hostdisk/drives). Only the first that exists is read.
struct configuration_places {
    const char* named = nullptr;            // HOSTDISK_CONFIG
    const char* xdg_config_home = nullptr;  // XDG_CONFIG_HOME
    std::string home = {};                  // the user's home directory; "": none
    std::string machine_file = "/etc/hostdisk/drives";
};
// The file to read, "" for none. A file that HOSTDISK_CONFIG names is read whether it exists
// or not (so that a mistyped name is said).
std::string drive_configuration_file(const configuration_places& places);

// Reads a drive configuration file into paths: each line "a: PATH" (any letter a to p in
// either case, blanks around the path, a comment from a # that begins the line or follows a
// blank), with a leading ~ or ~/ and $HOME or ${HOME} anywhere in the path as home, and a
// relative path taken from the file's folder; blank lines and comments are skipped. The file
// must belong to the user or to root and must not be writable by others. On a problem nothing
// of the file is bound.
configuration_problem read_drive_configuration(const std::string& file, const std::string& home,
                                               std::array<std::string, drive_count>& paths);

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
