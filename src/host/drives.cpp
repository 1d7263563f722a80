// SPDX-License-Identifier: MIT
#include "host/drives.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Fills the process's drive table from a configuration file and the environment, then tells what a
// letter is bound to. read_drives_from_environment finds the home directory, picks the file, has
// it parsed and only then lays the HOSTDISK_ variables over the result, so the environment wins.
// The parser cuts comments and blanks from each line, expands the path and gives the bindings back
// only once the whole file has passed. The lookups at the end read that table, so it must be
// filled first; drive_binding_for and drive_binds_file also ask the host's file system at each
// call.
std::string text_of(const char* value) {
    return value == nullptr ? std::string() : std::string(value);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, which must outlive it. A carriage return is dropped
// at the end only, so lines ending in CRLF parse like the others.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The line without its comment: from a # that begins it or follows a blank.
std::string_view without_comment(std::string_view line) {
    // A # inside a word belongs to the path: "a: /x#1" stays whole, while "a: /x #1" is cut after
    // the blank.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || is_blank(line[i - 1]))) return line.substr(0, i);
    return line;
}

// The user's home directory: HOME, else the password database's entry.
std::string home_directory() {
    // An empty HOME counts as unset and falls through to the password database.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

bool exists(const std::string& path) {
    // lstat does not follow a symbolic link, so a dangling one counts as existing: it is chosen,
    // and its failed open is reported instead of the next place being tried.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The file's bytes, or the errno of the failure; the owner and mode of what was opened.
struct file_read {
    std::string bytes;
    int error = 0;
    struct stat status {};
};
file_read read_whole_file(const std::string& path) {
    file_read r;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // The status comes from the descriptor, not the path, so it belongs to the same file as the
    // bytes even if the path is replaced meanwhile.
    if (fd < 0 || fstat(fd, &r.status) != 0) {
        // Saved before close, which may change errno.
        r.error = errno;
        if (fd >= 0) close(fd);
        return r;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Bytes read before the error stay in the result, so the caller must look at error first.
        if (got < 0) r.error = errno;
        if (got <= 0) break;
        r.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return r;
}

// A path of the file with ~ and $HOME made the home directory, and a relative path made one
// from the file's folder; the problem (cannot_expand) in detail when one cannot be expanded.
struct expanded_path {
    std::string path;
    std::string cannot_expand;
};
// Copies written character by character, putting home in where it is named, and stops at the first
// thing it cannot expand. The path is then incomplete, so cannot_expand must be checked before
// path is used.
expanded_path expand_path(std::string_view written, const std::string& home,
                          const std::string& folder) {
    expanded_path out;
    std::string& path = out.path;
    std::size_t i = 0;
    if (!written.empty() && written[0] == '~') {
        std::size_t end = written.find('/');
        if (end == std::string_view::npos) end = written.size();
        // end is the length of the leading ~ word: 1 for "~" and "~/x", but 4 for "~abc/x", which
        // is refused as "~abc".
        if (end != 1 || home.empty()) {
            out.cannot_expand = written.substr(0, end);
            return out;
        }
        path = home;
        i = 1;
    }
    while (i < written.size()) {
        if (written[i] != '$') {
            path += written[i++];
            continue;
        }
        std::string_view rest = written.substr(i);
        std::size_t length = rest.starts_with("${HOME}") ? 7 : rest.starts_with("$HOME") ? 5 : 0;
        // "$HOMEDIR" names another variable, so $HOME counts only when no letter, digit or
        // underscore follows. "${HOME}" is closed by its brace and needs no such test.
        bool name_goes_on = length == 5 && rest.size() > 5 &&
                            (std::isalnum(static_cast<unsigned char>(rest[5])) || rest[5] == '_');
        if (length == 0 || name_goes_on || home.empty()) {
            // Finds how much to quote in the problem: "$DATA/x" gives "$DATA", "${X}/y" gives
            // "${X}", an unclosed brace takes the rest, and a lone $ stands for itself.
            std::size_t end = 1;
            if (rest.size() > 1 && rest[1] == '{') {
                end = rest.find('}');
                end = end == std::string_view::npos ? rest.size() : end + 1;
            } else {
                while (end < rest.size() &&
                       (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_'))
                    ++end;
            }
            out.cannot_expand = rest.substr(0, end);
            return out;
        }
        path += home;
        i += length;
    }
    // Done after expansion, so a path that began with an absolute home is left alone. With folder
    // "/etc/hostdisk", "a.img" becomes "/etc/hostdisk/a.img".
    if (!path.empty() && path[0] != '/' && !folder.empty()) path = folder + "/" + path;
    return out;
}

}  // namespace

std::string drive_configuration_file(const configuration_places& places) {
    if (places.named != nullptr) return places.named;
    std::string user;
    if (places.xdg_config_home != nullptr && places.xdg_config_home[0] == '/')
        user = std::string(places.xdg_config_home) + "/hostdisk/drives";
    else if (!places.home.empty())
        user = places.home + "/.config/hostdisk/drives";
    if (!user.empty() && exists(user)) return user;
    return exists(places.machine_file) ? places.machine_file : "";
}

configuration_problem read_drive_configuration(const std::string& file, const std::string& home,
                                               std::array<std::string, drive_count>& paths) {
    configuration_problem problem;
    problem.file = file;
    file_read r = read_whole_file(file);
    if (r.error != 0) {
        problem.fault = configuration_fault::unreadable;
        problem.detail = std::strerror(r.error);
        return problem;
    }
    // As ssh takes its configuration: only from a file that no other user may have written.
    if (r.status.st_uid != getuid() && r.status.st_uid != 0) {
        problem.fault = configuration_fault::not_owned;
        return problem;
    }
    if ((r.status.st_mode & S_IWOTH) != 0) {
        problem.fault = configuration_fault::writable_by_others;
        return problem;
    }
    std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash);
    // Parsing works on this copy, so a fault halfway leaves paths untouched. Letters the file does
    // not mention keep what paths held.
    std::array<std::string, drive_count> bound = paths;
    // Line on which each letter was bound; 0 can mean not yet because lines count from 1.
    std::array<int, drive_count> bound_on{};
    std::string_view text = r.bytes;
    for (int line = 1; !text.empty(); ++line) {
        std::size_t end = text.find('\n');
        std::string_view whole = text.substr(0, end);
        // A last line without a newline takes all that remains, which empties text and ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string_view entry = trimmed(without_comment(whole));
        if (entry.empty()) continue;
        // Set before the checks, so that each fault below carries its line.
        problem.line = line;
        char letter = entry[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        // The size test keeps substr from throwing on a one-character entry. "a:" with nothing
        // after it gives an empty path, refused below.
        std::string_view written = entry.size() >= 2 ? trimmed(entry.substr(2)) : "";
        // Refuses everything outside A to P before the letter becomes an array index.
        if (letter < 'A' || letter >= 'A' + drive_count || entry.size() < 2 || entry[1] != ':' ||
            written.empty()) {
            problem.fault = configuration_fault::bad_line;
            problem.detail = trimmed(whole);
            return problem;
        }
        auto drive = static_cast<std::size_t>(letter - 'A');
        if (bound_on[drive] != 0) {
            problem.fault = configuration_fault::letter_twice;
            // Told in lower case however the file writes it, as "A:" and "a:" are the same letter.
            problem.detail = {static_cast<char>(letter - 'A' + 'a'), ':'};
            problem.first_line = bound_on[drive];
            return problem;
        }
        expanded_path path = expand_path(written, home, folder);
        if (!path.cannot_expand.empty()) {
            problem.fault = configuration_fault::cannot_expand;
            problem.detail = path.cannot_expand;
            return problem;
        }
        bound[drive] = path.path;
        bound_on[drive] = line;
    }
    paths = bound;
    // A fresh record, because problem already holds the file name and the last entry's line.
    return {};
}

void read_drives_from_environment() {
    drive_table& table = drives_of_run();
    const std::string home = home_directory();
    table.configuration_file = drive_configuration_file(
        {std::getenv("HOSTDISK_CONFIG"), std::getenv("XDG_CONFIG_HOME"), home});
    if (!table.configuration_file.empty())
        table.configuration = read_drive_configuration(table.configuration_file, home, table.paths);
    for (int drive = 0; drive < drive_count; ++drive) {
        char name[] = "HOSTDISK_A";
        // sizeof counts the closing null, so 11 - 2 = 9 is the index of the final A; drive 15
        // makes it HOSTDISK_P.
        name[sizeof name - 2] = static_cast<char>('A' + drive);
        // The value is taken as written: ~ and $HOME are not expanded here, and a relative path is
        // not joined to the configuration file's folder.
        if (const char* value = std::getenv(name))
            table.paths[static_cast<std::size_t>(drive)] = value;
    }
    table.trace = text_of(std::getenv("HOSTDISK_TRACE"));
    table.write_log = text_of(std::getenv("HOSTDISK_WRITE_LOG"));
    table.fault = text_of(std::getenv("HOSTDISK_FAULT"));
    // The first character must be a digit, so "", "-5" and "fast" keep the default of -1. strtol
    // stops at the first non-digit: "250ms" gives 250.
    if (const char* interval = std::getenv("HOSTDISK_SYNC_INTERVAL");
        interval != nullptr && *interval >= '0' && *interval <= '9')
        table.sync_interval_ms = std::strtol(interval, nullptr, 10);
}

drive_binding drive_binding_for(int drive_number) {
    if (drive_number < 0 || drive_number >= drive_count) return {};
    const std::string& path = drives_of_run().paths[static_cast<std::size_t>(drive_number)];
    if (path.empty()) return {};
    struct stat st {};
    // stat follows links, so a link to a directory is a directory drive. A path that cannot be
    // examined, such as a missing one, counts as a floppy.
    bool is_directory = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return {is_directory ? drive_kind::directory : drive_kind::floppy, path};
}

int free_drive() {
    // An empty path is the mark of an unbound letter, so one that a set but empty variable cleared
    // is free too.
    for (int drive = drive_count - 1; drive >= 0; --drive)
        if (drives_of_run().paths[static_cast<std::size_t>(drive)].empty()) return drive;
    return -1;
}

// Compares device and inode numbers, which together identify a file, so symbolic and hard links
// match as well. Letters whose path cannot be examined are passed over, and a descriptor that
// fstat refuses gives false.
bool drive_binds_file(int fd) {
    struct stat file {};
    if (fstat(fd, &file) != 0) return false;
    for (int drive = 0; drive < drive_count; ++drive) {
        drive_binding binding = drive_binding_for(drive);
        struct stat bound {};
        if (binding.kind != drive_kind::unbound && stat(binding.path.c_str(), &bound) == 0 &&
            bound.st_dev == file.st_dev && bound.st_ino == file.st_ino)
            return true;
    }
    return false;
}
