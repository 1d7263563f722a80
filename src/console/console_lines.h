// SPDX-License-Identifier: MIT
// What a terminal finally shows of the console's bytes, line by line, for a log or a pipe.
//
// The console rewrites its lines: the record counter steps the cursor back and writes over
// itself, the disk-full message returns to the line's start and erases what follows. Where
// standard error is no terminal, these bytes go through console_lines instead, and what comes
// out is each line as a terminal would show it at its end: no escape sequences, no counter
// steps. The bytes of each character stay as they are (Shift-JIS, EUC-JP or UTF-8).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

// One column of the line: the bytes of the character that begins there (one to four), or none
// in a wide character's second column.
struct console_cell {
    std::array<char, 4> bytes{' '};
    std::uint8_t size = 1;
};

struct console_lines {
    console_encoding encoding = console_encoding::shift_jis;
    std::vector<console_cell> cells;  // one per column
    std::size_t column = 0;
    std::string unfinished;  // a character or escape sequence whose bytes have not all come
    std::string written;     // what of the current line went out already (a prompt)
};

// Takes the console's bytes; appends every line that they complete to out.
void console_lines_feed(console_lines& lines, std::string_view bytes, std::string& out);

// Appends the current line as it stands, without a line end: a prompt before a key is read,
// or the last line at the end of the program. Later changes to the line follow on a new line.
void console_lines_flush(console_lines& lines, std::string& out);
