// SPDX-License-Identifier: MIT
// MS-DOS-like file services over the host file system.
//
// Paths are MS-DOS paths: an optional drive letter and colon, then components separated by
// '\' or '/'. A path with a drive letter bound to a directory (drives.h) lies inside that
// directory; a letter that is unbound or bound to a diskette image names no file. A path
// without a drive letter is a host path relative to the current directory (one that begins
// with '\' or '/' starts at the host's root). As on MS-DOS, ".." at the root of a drive stays
// at its root, so no path of a drive names a file outside its directory (a symbolic link inside
// it may lead elsewhere). Letter case does not matter: a directory that does not exist as
// written is looked up with a-z and A-Z taken as equal.
//
// Files appear under their MS-DOS names (dos_names.h): Shift-JIS, 8.3, unique in their
// directory; the host file opened is the one the name stands for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_file.h"

// The host path of an MS-DOS path, as written (no letter-case lookup); nothing when its drive
// letter is not bound to a directory.
std::optional<std::string> dos_host_path(const std::string& dos_path);

// The host file that an MS-DOS path names: the file the latest find first / find next reported
// under that name, else the file with that MS-DOS name, else the host file of that name (as
// written, then letter case aside). Nothing when the drive letter is not bound to a directory.
std::optional<std::string> dos_resolve_file(const std::string& dos_path);
// Whether the host file or directory that an MS-DOS path names (dos_resolve_file) exists.
bool dos_path_exists(const std::string& dos_path);

// Directory search with the attribute mask 01h, the only one used: regular files only (no
// subdirectories, no names beginning with a dot, nothing that is not a regular file). The
// pattern is the last component of the source path, taken into Shift-JIS as a host name is;
// it is matched against the MS-DOS names. A pattern without wildcards also finds the host file
// of exactly that name, else the one host file whose name it is with the letter case of a-z
// aside (none when two or more are). Results are sorted by MS-DOS name, byte by byte. A file found
// that could not take its own alias (another file of the directory has it) is kept in
// moved_aliases, for the front end to say.
struct dos_moved_alias {
    std::string host_name;  // the file found
    std::string alias;      // the alias it could not take
    std::string holder;     // the host name of the file that has it
    std::string name;       // the MS-DOS name it was found under
};
struct dos_find_state {
    std::string dos_directory;            // the directory part of the search, as written
    std::string host_directory;           // the directory searched
    std::vector<std::string> names;       // MS-DOS names, sorted
    std::vector<std::string> host_names;  // the host names they stand for, same order
    std::size_t next = 0;
    std::string name;                            // the entry found last (its MS-DOS name)
    std::vector<dos_moved_alias> moved_aliases;  // of the files found, in the order of names
};
inline constexpr int dos_no_more_files = 18;
// 0 when an entry was found (its name in state.name), dos_no_more_files otherwise.
int dos_find_first(const std::string& source_path, int attributes, dos_find_state& state);
int dos_find_next(dos_find_state& state);

// MS-DOS wildcard match of a name against a pattern (both Shift-JIS), letter case of a-z aside.
// Both are split at their last dot into name and extension; '*' matches the rest of its part,
// '?' any one character (a double-byte one too) or nothing at the end of a part. "*.*" matches
// every name, "*" only names without an extension.
bool dos_name_matches(const std::string& pattern, const std::string& name);

// Open files, read through a buffer. Text mode: a CR followed by LF is delivered as the LF
// alone, any other CR stays, 0x1A ends the file. Binary mode: every byte as it is.
enum class dos_open_mode { text, binary };
struct dos_file {
    int descriptor = -1;
    dos_open_mode mode = dos_open_mode::text;
    bool ended = false;        // the end of the file (or, in text mode, 0x1A) has been reached
    bool failed = false;       // a read error happened; every later read reports it again
    file_bytes buffer;         // its room not cleared: every read fills what is looked at
    std::size_t position = 0;  // next byte in buffer
    std::size_t filled = 0;    // bytes in buffer
    // In text mode, where the next carriage return and end-of-text byte lie in the buffer
    // (filled when there is none), so that each is looked for once and not on every line, and
    // the nearer of the two; a value below position or above filled is not known.
    static constexpr std::size_t not_known = SIZE_MAX;
    std::size_t next_return = not_known;
    std::size_t next_end_of_text = not_known;
    std::size_t next_special = not_known;
    std::int64_t last_write = 0;     // the host file's modification time (seconds), read at open
    std::int64_t size_at_open = -1;  // a regular file's size when it was opened; -1 for others
    // Without a descriptor: what gives the bytes, read into buffer (see dos_open_producer).
    std::function<long(std::uint8_t*, std::size_t)> producer;
    dos_file() = default;
    dos_file(const dos_file&) = delete;
    dos_file& operator=(const dos_file&) = delete;
    ~dos_file();  // closes the descriptor
};
// Opens the file at an MS-DOS path (dos_resolve_file); nullptr when it cannot be opened or is
// a directory.
std::unique_ptr<dos_file> dos_open(const std::string& dos_path, dos_open_mode mode);

// Standard input as an open file, dated today; nullptr when it was closed when the program
// started (host_process.h) or cannot be taken.
std::unique_ptr<dos_file> dos_open_standard_input(dos_open_mode mode);

// A file read as a binary file whose bytes come from produce (descriptor -1): text converted on
// its way into records. produce fills at most count bytes at its pointer and returns how many,
// 0 at the end, or -1 for a read error.
std::unique_ptr<dos_file> dos_open_producer(
    std::function<long(std::uint8_t*, std::size_t)> produce);

// Whether a regular file's size is no longer the one it had when it was opened: it grew or
// was cut while it was read. Always false for anything else (a pipe, a terminal).
bool dos_file_changed_size(const dos_file& file);

// The bytes from the start of the file as its first read gives them (up to 64 KB), before any
// is taken; empty at the end of the file or on a read error (file.failed).
std::string_view dos_peek(dos_file& file);

inline constexpr int dos_end_of_file = -1;
inline constexpr int dos_read_error = -2;
// The next byte (0..255), dos_end_of_file, or dos_read_error.
int dos_read_byte(dos_file& file);
// Up to count bytes; returns how many were read. file.failed tells a read error from the end.
std::size_t dos_read_bytes(dos_file& file, std::uint8_t* buffer, std::size_t count);
// The bytes that dos_read_byte would give one by one, up to count of them or through the first
// line end, whichever comes first; returns how many were read (0 at the end of the file).
// file.failed tells a read error from the end.
std::size_t dos_read_line(dos_file& file, std::uint8_t* buffer, std::size_t count);

// The last-write date of a file as the packed MS-DOS date (bits 15-9 years since 1980, 8-5
// month, 4-0 day), in local time. Nothing when the file cannot be opened. A time outside the
// years 1980 to 2107 gives 0 (an invalid date: month and day 0).
std::optional<std::uint16_t> dos_file_date(const std::string& dos_path);
// The same date of a file already open (taken when it was opened: no second open).
std::uint16_t dos_file_date(const dos_file& file);

struct dos_date {
    int year;  // e.g. 2026
    int month;
    int day;
};
// Today in local time.
dos_date dos_system_date();

// One key without echo: on a terminal, raw mode without echo for the one key (restored at
// once, by any signal that ends the program while it waits, and for the time of a stop; entered
// again when the program continues), else one byte of standard input. -1 when standard input
// has ended or cannot be read.
int dos_read_key();

// Restores the terminal if dos_read_key changed it (called at the end of the program).
void dos_restore_terminal();
