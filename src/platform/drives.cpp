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
