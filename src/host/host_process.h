// SPDX-License-Identifier: MIT
// The process as the host hands it over, made safe before anything else is opened.
#pragma once

// Makes sure that standard input, output and error are open: a closed one is opened on
// /dev/null, so that no file the program opens later (an image) becomes one of them. Ignores
// SIGPIPE (a console that cannot be written no longer matters to the run) and SIGXFSZ (a write
// beyond the file size limit fails like any other host failure). False when /dev/null cannot
// be opened.
bool host_process_start();

// Whether the process has memory to work with at all. At the very edge of an address-space
// limit (ulimit -v) not even the C++ runtime's reserve for exceptions could be had, and a
// failed allocation would end the process at once: false then, and the program says so and
// ends before it allocates anything.
bool host_memory_available();

// Whether the descriptor (0, 1 or 2) was closed when host_process_start opened it on
// /dev/null: a closed standard input has nothing to read, which an empty one has not.
bool host_descriptor_was_closed(int fd);
