// SPDX-License-Identifier: MIT
// MS-DOS paths on the host, the directory search, and the wildcard match.
#include "dos/dos.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>

#include "dos/dos_names.h"
#include "host/drives.h"
#include "text/sjis.h"

namespace fs = std::filesystem;

namespace {

// The entry that the latest find first / find next reported: opening that name in that
// directory opens this host file, whatever else the directory holds.
struct found_entry {
    std::string dos_directory;  // the directory part of the search, as it was written
    std::string binding;        // what its drive letter was bound to then
    std::string host_directory;
    std::string name;
    std::string host_name;
};
found_entry last_found;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string dos_style_name(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), upper_case);
    return name;
}

bool exists(const std::string& host_path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(host_path, error));
}

std::string joined(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory == ".") return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The first entry of the directory (in host-name order) whose name equals name, letter case
// aside.
std::optional<std::string> entry_letter_case_aside(const std::string& directory,
                                                   const std::string& name) {
    std::error_code error;
    std::optional<std::string> best;
    std::string wanted = dos_style_name(name);
    for (fs::directory_iterator it(directory.empty() ? "." : directory, error), end;
         !error && it != end; it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (dos_style_name(entry) == wanted && (!best || entry < *best)) best = entry;
    }
    return best;
}

// The host path with every component that does not exist as written replaced by an entry of
// its directory that equals it letter case aside.
std::string resolve_letter_case(const std::string& host_path) {
    if (host_path.empty() || exists(host_path)) return host_path;
    std::string resolved = host_path.front() == '/' ? "/" : "";
    std::size_t start = 0;
    while (start <= host_path.size()) {
        std::size_t end = host_path.find('/', start);
        if (end == std::string::npos) end = host_path.size();
        std::string component = host_path.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        std::string candidate = joined(resolved, component);
        if (!exists(candidate)) {
            if (auto entry = entry_letter_case_aside(resolved, component))
                candidate = joined(resolved, *entry);
        }
        resolved = candidate;
    }
    return resolved;
}

// What the drive letter of an MS-DOS path is bound to ("" without a letter or a binding).
std::string_view binding_of(std::string_view dos_path) {
    if (dos_path.size() < 2 || dos_path[1] != ':') return "";
    char letter = upper_case(dos_path[0]);
    if (letter < 'A' || letter >= 'A' + drive_count) return "";
    return drives_of_run().paths[static_cast<std::size_t>(letter - 'A')];
}

// An MS-DOS path split into its directory (drive part and directories) and its last component.
struct dos_path_parts {
    std::string directory;
    std::string last;
};
dos_path_parts split_dos_path(const std::string& dos_path) {
    std::size_t drive_length = dos_path.size() >= 2 && dos_path[1] == ':' ? 2 : 0;
    std::size_t split = drive_length;
    for (std::size_t i = drive_length; i < dos_path.size(); ++i)
        if (is_separator(dos_path[i])) split = i + 1;
    std::string last = dos_path.substr(split);
    if (last == "." || last == "..") return {dos_path + "/", ""};  // a directory, not a file
    return {dos_path.substr(0, split), last};
}

// The resolved host directory of the directory part of an MS-DOS path; no trailing '/' (but
// for the root). Nothing when the drive letter is not bound to a directory.
std::optional<std::string> host_directory_of(const std::string& dos_directory) {
    std::optional<std::string> host = dos_host_path(dos_directory);
    if (!host) return std::nullopt;
    std::string directory = resolve_letter_case(host->empty() ? "." : *host);
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return directory;
}

bool same_character(std::string_view a, std::string_view b) {
    return a.size() == 1 && b.size() == 1 ? upper_case(a[0]) == upper_case(b[0]) : a == b;
}

// One part (name or extension) against its pattern part, character by character (one or two
// bytes each in Shift-JIS).
bool part_matches(std::string_view pattern, std::string_view part) {
    std::size_t j = 0;  // where the part's next character begins
    for (std::size_t i = 0; i < pattern.size();) {
        std::string_view p = pattern.substr(i, sjis_char_length(pattern, i));
        i += p.size();
        if (p == "*") return true;
        if (p == "?") {
            if (j < part.size()) j += sjis_char_length(part, j);  // at the end '?' matches nothing
            continue;
        }
        if (j >= part.size()) return false;
        std::string_view c = part.substr(j, sjis_char_length(part, j));
        if (!same_character(p, c)) return false;
        j += c.size();
    }
    return j == part.size();
}

// Split at the last dot: a dot is never the trail byte of a double-byte character.
std::pair<std::string_view, std::string_view> split_at_last_dot(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Whether an entry of the directory is a regular file; a symbolic link counts as the file it
// leads to.
bool is_regular_file(const std::string& directory, const dirent& entry) {
    if (entry.d_type == DT_REG) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat status {};
    return stat(joined(directory, entry.d_name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The files a search can see in a directory (regular files, no names beginning with a dot),
// each under its MS-DOS name; sorted by MS-DOS name.
struct directory_listing {
    std::vector<std::string> names;       // MS-DOS names (Shift-JIS)
    std::vector<std::string> host_names;  // the host names they stand for
    // The entries that could not take their own alias: the alias, and whose it is.
    struct moved_alias {
        std::string alias;
        std::string holder;  // host name
    };
    std::map<std::size_t, moved_alias> moved;  // by index into names
};
directory_listing listing_of(const std::string& directory) {
    std::vector<std::string> host_names;
    if (DIR* entries = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(entries)) {
            std::string_view host_name = entry->d_name;
            if (!host_name.empty() && host_name[0] != '.' && is_regular_file(directory, *entry))
                host_names.emplace_back(host_name);
        }
        closedir(entries);
    } else if (errno == ENOMEM) {
        throw std::bad_alloc();  // (its room for the entries): not an empty directory
    }
    dos_directory_names found = dos_directory_names_of(host_names);
    std::vector<std::string>& names = found.names;
    std::vector<std::size_t> order(names.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    std::vector<std::size_t> place(names.size());
    for (std::size_t n = 0; n < order.size(); ++n) place[order[n]] = n;
    directory_listing listing;
    for (const dos_directory_names::moved_alias& m : found.moved)
        listing.moved[place[m.entry]] = {m.alias, host_names[m.holder]};
    for (std::size_t k : order) {
        listing.names.push_back(std::move(names[k]));
        listing.host_names.push_back(std::move(host_names[k]));
    }
    return listing;
}

// The file that a name without wildcards names by its host name: the file of exactly that
// name, else the one file whose name is that name with the letter case of a-z aside, as
// MS-DOS names are matched; nothing when none is, or when more than one is.
std::optional<std::size_t> host_file_named(const directory_listing& listing,
                                           const std::string& name) {
    const std::string wanted = dos_style_name(name);
    std::optional<std::size_t> folded;
    int folding = 0;
    for (std::size_t k = 0; k < listing.host_names.size(); ++k) {
        if (listing.host_names[k] == name) return k;
        if (dos_style_name(listing.host_names[k]) == wanted) {
            folded = k;
            ++folding;
        }
    }
    return folding == 1 ? folded : std::nullopt;
}

// A file that the search found under another name than its own alias, because that alias is
// another file's: kept in the search's state for the front end to say.
void note_moved_alias(const directory_listing& listing, std::size_t k, dos_find_state& state) {
    auto moved = listing.moved.find(k);
    if (moved == listing.moved.end()) return;
    state.moved_aliases.push_back(
        {listing.host_names[k], moved->second.alias, moved->second.holder, listing.names[k]});
}

// The components of a path below a drive's root with "." and ".." taken away: as on MS-DOS,
// ".." at the root stays at the root.
std::string below_root(const std::string& path) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(std::move(component));
        }
    }
    std::string out;
    for (const std::string& c : components) out += (out.empty() ? "" : "/") + c;
    if (!path.empty() && path.back() == '/' && !out.empty()) out += '/';
    return out;
}

// The directory of dos_path when dos_path is that directory's MS-DOS path followed by name.
// Written as the latest search's own directory, with its drive bound as it was then, it is the
// directory that search resolved, and is not looked up again.
std::optional<std::string> directory_before(const std::string& dos_path, const std::string& name) {
    if (name.empty() || !dos_path.ends_with(name)) return std::nullopt;
    std::string_view before = std::string_view(dos_path).substr(0, dos_path.size() - name.size());
    bool whole_directory =
        before.empty() || is_separator(before.back()) || (before.size() == 2 && before[1] == ':');
    if (!whole_directory) return std::nullopt;
    if (before == last_found.dos_directory && binding_of(before) == last_found.binding)
        return last_found.host_directory;
    return host_directory_of(std::string(before));
}

}  // namespace

std::optional<std::string> dos_host_path(const std::string& dos_path) {
    bool has_drive = dos_path.size() >= 2 && dos_path[1] == ':';
    std::string rest = has_drive ? dos_path.substr(2) : dos_path;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (!has_drive) return rest;
    char letter = upper_case(dos_path[0]);
    int drive_number = letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
    drive_binding binding = drive_binding_for(drive_number);
    if (binding.kind != drive_kind::directory) return std::nullopt;
    // The drive's root and its current directory are both the bound directory, and no path
    // of the drive leads out of it.
    rest = below_root(rest);
    if (rest.empty()) return binding.path;
    return joined(binding.path, rest);
}

std::optional<std::string> dos_resolve_file(const std::string& dos_path) {
    // The name the latest search reported: the path is built from it (and a Shift-JIS name may
    // hold the byte of a backslash inside a double-byte character, so it is not split).
    std::optional<std::string> found_in = directory_before(dos_path, last_found.name);
    if (found_in && *found_in == last_found.host_directory)
        return joined(*found_in, last_found.host_name);
    dos_path_parts parts = split_dos_path(dos_path);
    std::optional<std::string> directory = host_directory_of(parts.directory);
    if (!directory) return std::nullopt;
    std::string path = joined(*directory, parts.last);
    if (parts.last.empty()) return path;
    directory_listing listing = listing_of(*directory);
    std::string wanted = dos_upper_case(host_name_in_sjis(parts.last).bytes);
    for (std::size_t k = 0; k < listing.names.size(); ++k)
        if (listing.names[k] == wanted) return joined(*directory, listing.host_names[k]);
    if (exists(path)) return path;
    if (auto entry = entry_letter_case_aside(*directory, parts.last))
        return joined(*directory, *entry);
    return path;
}

bool dos_name_matches(const std::string& pattern, const std::string& name) {
    auto [pattern_name, pattern_extension] = split_at_last_dot(pattern);
    auto [name_part, extension] = split_at_last_dot(name);
    return part_matches(pattern_name, name_part) && part_matches(pattern_extension, extension);
}

int dos_find_first(const std::string& source_path, int /*attributes: always 01h*/,
                   dos_find_state& state) {
    state = {};
    dos_path_parts parts = split_dos_path(source_path);
    std::optional<std::string> directory = host_directory_of(parts.directory);
    if (!directory || parts.last.empty()) return dos_no_more_files;
    // The pattern as MS-DOS would get it: in Shift-JIS, a character without a code as a byte
    // that no MS-DOS name holds. A pattern without wildcards also names a host file by its
    // name (host_file_named), found under its MS-DOS name: a name that cannot be an MS-DOS
    // name, or one of two files whose names differ only in letter case (both under their
    // aliases).
    std::string pattern = host_name_in_sjis(parts.last, '\x7F').bytes;
    directory_listing listing = listing_of(*directory);
    std::optional<std::size_t> named;
    if (parts.last.find_first_of("*?") == std::string::npos)
        named = host_file_named(listing, parts.last);
    state.host_directory = *directory;
    state.dos_directory = parts.directory;
    for (std::size_t k = 0; k < listing.names.size(); ++k) {
        if (dos_name_matches(pattern, listing.names[k]) || k == named) {
            state.names.push_back(listing.names[k]);
            state.host_names.push_back(listing.host_names[k]);
            note_moved_alias(listing, k, state);
        }
    }
    return dos_find_next(state);
}

bool dos_path_exists(const std::string& dos_path) {
    std::optional<std::string> host = dos_resolve_file(dos_path);
    struct stat status {};
    return host && ::stat(host->c_str(), &status) == 0;
}

int dos_find_next(dos_find_state& state) {
    if (state.next >= state.names.size()) return dos_no_more_files;
    state.name = state.names[state.next];
    // Each part assigned in its place, so that the strings keep their room from entry to entry.
    last_found.dos_directory = state.dos_directory;
    last_found.binding = binding_of(state.dos_directory);
    last_found.host_directory = state.host_directory;
    last_found.name = state.name;
    last_found.host_name = state.host_names[state.next];
    ++state.next;
    return 0;
}
