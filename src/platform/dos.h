// MS-DOS-like file services over the host file system.
//
// Paths are MS-DOS paths: an optional drive letter and colon, then components separated by
// '\' or '/'. A path with a drive letter bound to a directory lies inside that directory; a
// path without a drive letter is a host path relative to the current directory (one that
// begins with '\' or '/' starts at the host's root).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The host path of an MS-DOS path; nothing when its drive letter is not bound to a directory.
std::optional<std::string> dos_host_path(const std::string& dos_path);

// Directory search, attribute mask 01h: regular files only, no names beginning with a dot.
// Results are sorted by their MS-DOS-style names (a-z upper-cased), byte by byte.
struct dos_find_state {
    std::vector<std::string> names;       // MS-DOS-style names, sorted
    std::vector<std::string> host_names;  // the host names they stand for, same order
    std::size_t next = 0;
    std::string name;  // the entry found last (MS-DOS-style)
};
// 0 when an entry was found (its name in state.name), non-zero otherwise.
int dos_find_first(const std::string& source_path, int attributes, dos_find_state& state);
int dos_find_next(dos_find_state& state);

// MS-DOS wildcard match of a name against a pattern, letter case aside.
bool dos_name_matches(const std::string& pattern, const std::string& name);

// Open files. Text mode: a CR followed by LF is delivered as the LF alone, any other CR stays,
// 0x1A ends the file. Binary mode: every byte as it is.
enum class dos_open_mode { text, binary };
struct dos_file {
    std::FILE* handle = nullptr;
    dos_open_mode mode = dos_open_mode::text;
    bool ended = false;   // 0x1A or end of file seen (text mode)
    bool failed = false;  // a read error happened
    int pending = -1;     // a byte read ahead (text mode, after a CR)
    dos_file() = default;
    dos_file(const dos_file&) = delete;
    dos_file& operator=(const dos_file&) = delete;
    ~dos_file();  // closes the handle
};
// Opens the file at an MS-DOS path; nullptr when it cannot be opened. A name that
// dos_find_first reported is opened under its host name, also on a case-sensitive file system.
std::unique_ptr<dos_file> dos_open(const std::string& dos_path, dos_open_mode mode);

inline constexpr int dos_end_of_file = -1;
inline constexpr int dos_read_error = -2;
// The next byte (0..255), dos_end_of_file, or dos_read_error.
int dos_read_byte(dos_file& file);
// Up to count bytes; returns how many were read. file.failed tells a read error from the end.
std::size_t dos_read_bytes(dos_file& file, std::uint8_t* buffer, std::size_t count);

// The last-write date of a file as the packed MS-DOS date (bits 15-9 years since 1980, 8-5
// month, 4-0 day), in local time. Nothing when the file cannot be opened. A time outside the
// years 1980 to 2107 gives 0 (an invalid date).
std::optional<std::uint16_t> dos_file_date(const std::string& dos_path);

struct dos_date {
    int year;  // e.g. 2026
    int month;
    int day;
};
dos_date dos_system_date();

// One key without echo: raw mode on a terminal (restored on every way out), else one byte of
// standard input. -1 when standard input has ended or cannot be read.
int dos_read_key();

// Restores the terminal if dos_read_key changed it (called at the end of the program).
void dos_restore_terminal();
