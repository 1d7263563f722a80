// SPDX-License-Identifier: MIT
// The files that extract --all writes: one per data set, inside one directory.
#pragma once

#include <string>
#include <vector>

// A host file name for each data set name (PC code), in the same order: the name with every
// byte that has no place in a file name written as %XX (its hex digits): '/', '\', '%', control
// bytes, a leading '.', and the bytes beyond ASCII (Shift-JIS, half-width katakana); with utf8
// (a UTF-8 locale), each character beyond ASCII that Shift-JIS has is written as its UTF-8
// instead, and only a byte that begins no character as %XX. A blank name is "_". A name that
// two data sets would share (letter case aside) gets ~2, ~3, ... The extension (".txt")
// follows.
std::vector<std::string> output_file_names(const std::vector<std::string>& data_set_names,
                                           const std::string& extension, bool utf8 = false);

// Opens the directory, making it when it does not exist; -1 (errno set) when that fails.
int open_output_directory(const std::string& path);

// Writes the bytes to a new file of that name inside the directory, never through a symbolic
// link; with replace, a file of that name is replaced, unless it has other names (hard links).
// False (errno set) when it fails; EEXIST when the file exists and replace is false, EMLINK
// when it has other names.
bool write_output_file(int directory, const std::string& name, const std::string& bytes,
                       bool replace);

// Whether a file (or link) of that name is in the directory.
bool output_file_exists(int directory, const std::string& name);
