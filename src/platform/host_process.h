// The process as the host hands it over, made safe before anything else is opened.
#pragma once

// Makes sure that standard input, output and error are open: a closed one is opened on
// /dev/null, so that no file the program opens later (an image) becomes one of them. Ignores
// SIGPIPE (a console that cannot be written no longer matters to the run) and SIGXFSZ (a write
// beyond the file size limit fails like any other host failure). False when /dev/null cannot
// be opened.
bool host_process_start();
