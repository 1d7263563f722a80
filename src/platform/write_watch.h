// Notices of what happens to an open file, from whatever process does it, where the host gives
// them (Linux: inotify): writes, and changes of its names or attributes. A drive holding an
// image takes the notices of its own writes right after making them; a notice of a write found
// at any other time is another program's.
//
// Where the host gives none, the caller compares the file's modification time instead. That
// costs more than it seems: a file system with fine-grained change times (Linux 6.13 on) gives
// a file whose time has been looked at a new time at its next write, so that every sync
// writes the inode as well. A watch has its own cost: when it ends (at the latest when the
// process does), the kernel waits for its readers to be done with it, 0.2 ms and at times
// many.
#pragma once

#include "platform/host_file.h"

// A watch on the open file (its inode, whatever its names); not open when the host cannot give
// one.
host_file write_watch_open(const host_file& file);

// What the notices since the last take (or since the watch began) tell.
struct write_notices {
    bool written = false;  // the file was written or cut
    bool renamed = false;  // its names or attributes changed: its path may name another file
    bool broken = false;   // the notices cannot be trusted: unreadable, too many, or its end
};

// Takes every notice there is.
write_notices write_watch_take(const host_file& watch);
