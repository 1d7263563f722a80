// Text as a JSON string, for the --json output of the commands.
#pragma once

#include <string>

// The bytes as a quoted JSON string. Label text is in the PC code (pc_code): ASCII stays
// ASCII, half-width katakana become U+FF61-U+FF9F, a Shift-JIS double-byte character its own
// code point, every other byte the code point of its value (U+0080-U+00FF). Otherwise the
// bytes stay as they are. Control bytes, quotes and backslashes are escaped.
std::string json_text(const std::string& bytes, bool pc_code);
