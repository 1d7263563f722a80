// SPDX-License-Identifier: MIT
// The console texts of messages.h as a run shows them: filled in as printf fills them, in
// Shift-JIS. The texts themselves are pinned byte for byte in tests/console/messages_test.cpp.
#pragma once

#include <cstdio>
#include <string>

#include "console/console_lines.h"
#include "console/messages.h"
#include "support/test_support.h"

namespace test {

// What a terminal that reads the encoding shows of console bytes, line by line: each line in
// its final form (the counter's steps and the escape sequences applied), every line ended.
inline std::string shown_lines(const std::string& bytes, console_encoding encoding) {
    console_lines lines;
    lines.encoding = encoding;
    std::string shown;
    console_lines_feed(lines, bytes, shown);
    console_lines_flush(lines, shown);
    if (!shown.empty() && shown.back() != '\n') shown += '\n';
    return shown;
}

// A text with its conversions filled in (UTF-8).
template <typename... Values>
std::string filled(const char* format, Values... values) {
    int length = std::snprintf(nullptr, 0, format, values...);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

// The Shift-JIS bytes of a text, then filled in with the values as they are (names are
// Shift-JIS already), as the console fills them.
template <typename... Values>
std::string sjis_of(const char* format, Values... values) {
    if constexpr (sizeof...(values) == 0)
        return iconv_to_sjis(format);
    else
        return filled(iconv_to_sjis(format).c_str(), values...);
}

}  // namespace test
