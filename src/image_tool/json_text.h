// SPDX-License-Identifier: MIT
// Text as a JSON string, for the --json output of the commands.
#pragma once

#include <string>

// The bytes as a quoted JSON string. Label text is in the PC code (pc_code): ASCII stays
// ASCII, half-width katakana become U+FF61-U+FF9F, a Shift-JIS double-byte character its own
// code point, every other byte the code point of its value (U+0080-U+00FF). Otherwise the
// bytes are UTF-8 text, each byte that is no part of well-formed UTF-8 written as U+FFFD.
// Control bytes, quotes and backslashes are escaped.
std::string json_text(const std::string& bytes, bool pc_code);

// A host path (the image, a FILE) as a quoted JSON string that gives its bytes back: UTF-8 as
// it is, each byte that is no part of well-formed UTF-8 as %XX (two upper-case hex digits)
// and '%' itself as %25, so that percent-decoding the string's UTF-8 gives the path; control
// bytes, quotes and backslashes escaped as JSON escapes them.
std::string json_host_name(const std::string& bytes);
