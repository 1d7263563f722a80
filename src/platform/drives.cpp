/*
 * Fills the drive table from environment variables and answers questions about its letters. The
 * table holds only paths: drive_binding_for asks the host at each call whether a path is a
 * directory, so the answer follows changes on the host. free_drive looks at the table alone, while
 * drive_binds_file compares the files behind the paths.
 */
#include "platform/drives.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

std::string text_of(const char* value) {
    // An unset variable arrives as null, which std::string cannot take; unset and empty both leave
    // a letter unbound.
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

void read_drives_from_environment() {
    drive_table& table = drives_of_run();
    for (int drive = 0; drive < drive_count; ++drive) {
        char name[] = "HOSTDISK_A";
        // sizeof counts the terminating NUL, so this is the final letter: drive 1 gives
        // HOSTDISK_B.
        name[sizeof name - 2] = static_cast<char>('A' + drive);
        table.paths[static_cast<std::size_t>(drive)] = text_of(std::getenv(name));
    }
    table.trace = text_of(std::getenv("HOSTDISK_TRACE"));
    table.write_log = text_of(std::getenv("HOSTDISK_WRITE_LOG"));
    table.fault = text_of(std::getenv("HOSTDISK_FAULT"));
    // Without a leading digit the earlier interval stays; "100ms" gives 100.
    if (const char* interval = std::getenv("HOSTDISK_SYNC_INTERVAL");
        interval != nullptr && *interval >= '0' && *interval <= '9')
        table.sync_interval_ms = std::strtol(interval, nullptr, 10);
}

drive_binding drive_binding_for(int drive_number) {
    if (drive_number < 0 || drive_number >= drive_count) return {};
    const std::string& path = drives_of_run().paths[static_cast<std::size_t>(drive_number)];
    if (path.empty()) return {};
    struct stat st {};
    bool is_directory = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return {is_directory ? drive_kind::directory : drive_kind::floppy, path};
}

int free_drive() {
    for (int drive = drive_count - 1; drive >= 0; --drive)
        if (drives_of_run().paths[static_cast<std::size_t>(drive)].empty()) return drive;
    return -1;
}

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
