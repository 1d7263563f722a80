#include "platform/drives.h"

#include <sys/stat.h>

#include <cstdlib>

drive_binding drive_binding_for(int drive_number) {
    if (drive_number < 0 || drive_number > 15) return {};
    char name[] = "HOSTDISK_A";
    name[sizeof name - 2] = static_cast<char>('A' + drive_number);
    const char* path = std::getenv(name);
    if (path == nullptr || *path == '\0') return {};
    struct stat st {};
    bool is_directory = stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    return {is_directory ? drive_kind::directory : drive_kind::floppy, path};
}

bool drive_binds_file(int fd) {
    struct stat file {};
    if (fstat(fd, &file) != 0) return false;
    for (int drive = 0; drive < 16; ++drive) {
        drive_binding binding = drive_binding_for(drive);
        struct stat bound {};
        if (binding.kind != drive_kind::unbound && stat(binding.path.c_str(), &bound) == 0 &&
            bound.st_dev == file.st_dev && bound.st_ino == file.st_ino)
            return true;
    }
    return false;
}
