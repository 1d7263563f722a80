// SPDX-License-Identifier: MIT
#include "console/console_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr char escape = '\033';

// How many bytes the character at the start of a text has, and how many columns it takes.
struct character_shape {
    std::size_t bytes;
    std::size_t columns;
};

character_shape shape_of(console_encoding encoding, std::string_view text) {
    auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80 || encoding == console_encoding::ascii) return {1, 1};
    if (encoding == console_encoding::shift_jis) {
        bool double_byte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        return double_byte ? character_shape{2, 2} : character_shape{1, 1};
    }
    if (encoding == console_encoding::euc_jp) {
        if (lead == 0x8E) return {2, 1};  // SS2: a half-width katakana
        if (lead == 0x8F) return {3, 2};  // SS3: JIS X 0212
        return lead >= 0xA1 && lead <= 0xFE ? character_shape{2, 2} : character_shape{1, 1};
    }
    std::size_t length = (lead >> 5) == 0x6    ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    if (length == 1 || text.size() < length) return {length, 1};
    std::uint32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        cp = cp << 6 | (static_cast<unsigned char>(text[k]) & 0x3F);
    bool half_width = cp < 0x1100 || (cp >= 0xFF61 && cp <= 0xFF9F);
    return {length, half_width ? 1u : 2u};
}

// A single-byte character of one column: no line end, carriage return or escape.
bool is_plain(char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != '\n' && c != '\r' && c != escape;
}

constexpr console_cell blank_cell{};
constexpr console_cell second_column{{}, 0};

// Clears the character that covers the column, both its columns if it is a wide one.
void clear_column(console_lines& lines, std::size_t column) {
    if (column >= lines.cells.size()) return;
    if (lines.cells[column].size == 0 && column > 0) lines.cells[column - 1] = blank_cell;
    if (column + 1 < lines.cells.size() && lines.cells[column + 1].size == 0)
        lines.cells[column + 1] = blank_cell;
    lines.cells[column] = blank_cell;
}

void put_character(console_lines& lines, std::string_view bytes, std::size_t columns) {
    console_cell cell{};
    std::copy(bytes.begin(), bytes.end(), cell.bytes.begin());
    cell.size = static_cast<std::uint8_t>(bytes.size());
    std::size_t end = lines.column + columns;
    if (lines.column == lines.cells.size()) {  // at the line's end: nothing is written over
        lines.cells.push_back(cell);
        for (std::size_t c = lines.column + 1; c < end; ++c) lines.cells.push_back(second_column);
        lines.column = end;
        return;
    }
    if (lines.cells.size() < end) lines.cells.resize(end, blank_cell);
    for (std::size_t c = lines.column; c < end; ++c) clear_column(lines, c);
    lines.cells[lines.column] = cell;
    for (std::size_t c = lines.column + 1; c < end; ++c) lines.cells[c] = second_column;
    lines.column = end;
}

// A control sequence ESC [ parameters final: the cursor back (D) and the erase to the end of
// the line (K) change the line; every other one (the highlight) leaves no trace.
void apply_escape(console_lines& lines, std::string_view sequence) {
    char final = sequence.back();
    std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    std::size_t n = 0;
    for (char c : parameters)
        n = c >= '0' && c <= '9' ? n * 10 + static_cast<std::size_t>(c - '0') : n;
    if (final == 'D') lines.column -= std::min(lines.column, std::max<std::size_t>(n, 1));
    if (final == 'K' && n == 0 && lines.cells.size() > lines.column) {
        clear_column(lines, lines.column);
        lines.cells.resize(lines.column);
    }
}

// The length of the escape sequence at the start of text; 0 while it is incomplete.
std::size_t escape_length(std::string_view text) {
    if (text.size() < 2) return 0;
    if (text[1] != '[') return 2;
    for (std::size_t i = 2; i < text.size(); ++i)
        if (text[i] >= 0x40 && text[i] <= 0x7E) return i + 1;
    return 0;
}

void append_shown(const console_lines& lines, std::string& out) {
    std::size_t bytes = 0;
    for (const console_cell& cell : lines.cells) bytes += cell.size;
    // Each cell's four bytes are copied, and the next cell's go behind its own.
    const std::size_t at = out.size();
    out.resize(at + bytes + sizeof(console_cell::bytes));
    char* to = out.data() + at;
    for (const console_cell& cell : lines.cells) {
        std::memcpy(to, cell.bytes.data(), sizeof cell.bytes);
        to += cell.size;
    }
    out.resize(at + bytes);
}

void end_line(console_lines& lines, std::string& out) {
    out.push_back('\n');
    lines.cells.clear();
    lines.column = 0;
    lines.written.clear();
}

void write_line(console_lines& lines, std::string& out, bool ended) {
    if (ended && lines.written.empty()) {  // the common case: none of the line went out yet
        append_shown(lines, out);
        end_line(lines, out);
        return;
    }
    std::string line;
    append_shown(lines, line);
    if (!lines.written.empty() && line.starts_with(lines.written)) {
        out.append(line, lines.written.size());
    } else {
        if (!lines.written.empty()) out.push_back('\n');
        out += line;
    }
    if (ended)
        end_line(lines, out);
    else
        lines.written = line;
}

}  // namespace

void console_lines_feed(console_lines& lines, std::string_view bytes, std::string& out) {
    std::string joined;
    if (!lines.unfinished.empty()) {
        joined = lines.unfinished + std::string(bytes);
        bytes = joined;
        lines.unfinished.clear();
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::string_view rest = bytes.substr(i);
        if (rest[0] == '\n') {
            write_line(lines, out, true);
            ++i;
        } else if (rest[0] == '\r') {
            lines.column = 0;
            ++i;
        } else if (is_plain(rest[0]) && lines.column == lines.cells.size()) {
            // The common case: one-column characters at the line's end, written over nothing.
            for (; i < bytes.size() && is_plain(bytes[i]); ++i)
                lines.cells.push_back({{bytes[i]}, 1});
            lines.column = lines.cells.size();
        } else if (rest[0] == escape) {
            std::size_t length = escape_length(rest);
            if (length == 0) break;  // the rest comes with the next bytes
            apply_escape(lines, rest.substr(0, length));
            i += length;
        } else {
            character_shape shape = shape_of(lines.encoding, rest);
            if (shape.bytes > rest.size()) break;  // likewise
            put_character(lines, rest.substr(0, shape.bytes), shape.columns);
            i += shape.bytes;
        }
    }
    if (i < bytes.size()) lines.unfinished.assign(bytes.substr(i));  // it is empty here
}

void console_lines_flush(console_lines& lines, std::string& out) {
    if (lines.cells.empty() && lines.written.empty()) return;
    write_line(lines, out, false);
}
