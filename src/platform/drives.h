// Drive letters A to P, bound to host paths by the environment variables HOSTDISK_A ...
// HOSTDISK_P. A letter bound to a directory is a host directory drive; a letter bound to any
// other path (an existing file or none at all) is a 1 MB floppy drive whose diskette is that
// file. An unbound letter is neither.
#pragma once

#include <string>

enum class drive_kind { unbound, directory, floppy };

struct drive_binding {
    drive_kind kind = drive_kind::unbound;
    std::string path;  // the host path, as the variable gives it
};

// drive_number 0 = A ... 15 = P; any other number is unbound.
drive_binding drive_binding_for(int drive_number);

// Whether a letter is bound to the open file fd (the file itself, however it is named).
bool drive_binds_file(int fd);
