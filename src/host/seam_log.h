// SPDX-License-Identifier: MIT
// The files that the seams of the drive table append lines to: the BIOS trace (HOSTDISK_TRACE,
// bios.cpp) and the host I/O log (HOSTDISK_WRITE_LOG, host_io.cpp).
//
// A log never costs the run a diskette or its progress. The file that a log names is opened
// once, without waiting (a FIFO without a reader, a device), for appending, and taken only when
// it is a regular file (an existing one, or one made now; a symbolic link to one is followed)
// that no run holds locked and that no image format takes for its own. At every line it must
// still be no file that a drive letter binds, nor the file that the line is about. A file
// refused, or one that cannot be opened or later written (a full disk), is said once on the
// console, and nothing more is written to it; the run goes on in every case.
#pragma once

#include <string>
#include <string_view>

struct seam_log {
    const char* variable;   // "HOSTDISK_TRACE": the warnings name it
    std::string path = {};  // the file that fd was opened for
    int fd = -1;            // open from the first line on
    bool given_up = false;  // refused or failed: nothing more is written
};

// Appends the line to the file that path names. subject: an open file that the line is about
// (the file of a host I/O call), -1 for none. A new path starts afresh (the tests change it).
void seam_log_append(seam_log& log, const std::string& path, std::string_view line,
                     int subject = -1);
