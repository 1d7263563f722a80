// MS-DOS paths on the host, the directory search, and the wildcard match.
#include "platform/dos.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/drives.h"

namespace fs = std::filesystem;

namespace {

// The entry that the latest find first / find next reported: opening that name in that
// directory opens this host file, whatever else the directory holds.
struct found_entry {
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
    return {dos_path.substr(0, split), dos_path.substr(split)};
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

// One part (name or extension) against its pattern part.
bool part_matches(const std::string& pattern, const std::string& part) {
    std::size_t j = 0;
    for (char p : pattern) {
        if (p == '*') return true;
        if (p == '?') {
            if (j < part.size()) ++j;  // at the end of the part '?' matches nothing
            continue;
        }
        if (j >= part.size() || upper_case(p) != upper_case(part[j])) return false;
        ++j;
    }
    return j == part.size();
}

std::pair<std::string, std::string> split_at_last_dot(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool is_regular_file(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error);  // follows a symbolic link to its file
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
    // The drive's root and its current directory are both the bound directory.
    std::size_t first = rest.find_first_not_of('/');
    rest.erase(0, first == std::string::npos ? rest.size() : first);
    if (rest.empty()) return binding.path;
    return joined(binding.path, rest);
}

std::optional<std::string> dos_resolve_file(const std::string& dos_path) {
    dos_path_parts parts = split_dos_path(dos_path);
    std::optional<std::string> directory = host_directory_of(parts.directory);
    if (!directory) return std::nullopt;
    if (!parts.last.empty() && *directory == last_found.host_directory &&
        dos_style_name(parts.last) == last_found.name)
        return joined(*directory, last_found.host_name);
    std::string path = joined(*directory, parts.last);
    if (parts.last.empty() || exists(path)) return path;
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
    std::vector<std::pair<std::string, std::string>> matches;  // MS-DOS name, host name
    std::error_code error;
    for (fs::directory_iterator it(*directory, error), end; !error && it != end;
         it.increment(error)) {
        std::string host_name = it->path().filename().string();
        if (host_name.empty() || host_name[0] == '.' || !is_regular_file(*it)) continue;
        if (dos_name_matches(parts.last, host_name))
            matches.emplace_back(dos_style_name(host_name), host_name);
    }
    std::sort(matches.begin(), matches.end());
    state.host_directory = *directory;
    for (auto& [name, host_name] : matches) {
        state.names.push_back(std::move(name));
        state.host_names.push_back(std::move(host_name));
    }
    return dos_find_next(state);
}

int dos_find_next(dos_find_state& state) {
    if (state.next >= state.names.size()) return dos_no_more_files;
    state.name = state.names[state.next];
    last_found = {state.host_directory, state.name, state.host_names[state.next]};
    ++state.next;
    return 0;
}
