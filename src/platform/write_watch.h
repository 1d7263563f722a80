// Notices of the writes that reach an open file, from whatever process makes them, where the
// host gives them (Linux: inotify). A drive holding an image takes the notices of its own
// writes right after making them; a notice found at any other time is another program's write.
//
// Where the host gives none, the caller compares the file's modification time instead. That
// costs more than it seems: a file system with fine-grained change times (Linux 6.13 on) gives
// a file whose time has been looked at a new time at its next write, so that every sync
// writes the inode as well.
#pragma once

#include "platform/host_file.h"

// A watch on the writes to the open file (its inode, whatever its names); not open when the
// host cannot give one.
host_file write_watch_open(const host_file& file);

// Whether a write reached the file since the last call (or since the watch began); takes every
// notice there is. A watch whose notices cannot be read, or were too many to keep, answers yes.
bool write_watch_take(const host_file& watch);
