// SPDX-License-Identifier: MIT
// The text of a source file in the code the records are made from: Shift-JIS.
//
// A source file is Shift-JIS unless it is said (or, with automatic choice, seen) to be UTF-8.
// UTF-8 text becomes Shift-JIS as Windows writes it (CP932): a byte order mark at the start is
// dropped, and a character that Shift-JIS has no form for, or a byte that is no part of a UTF-8
// character, becomes the geta mark 〓 (0x81 0xAC) and is counted with its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"

inline constexpr char geta_mark[] = "\x81\xAC";

struct sjis_text {
    std::string bytes;                                    // Shift-JIS
    source_encoding chosen = source_encoding::shift_jis;  // what the source was taken as
    bool bom_dropped = false;
    long unconverted = 0;     // characters written as the geta mark
    std::vector<long> lines;  // the lines (from 1) they stand on, each once, in order
};

// The text of a source, taken as the encoding says; automatic takes it as UTF-8 when it looks
// like UTF-8 (below), else as Shift-JIS. Shift-JIS text stays as it is.
sjis_text source_to_sjis(std::string_view source, source_encoding encoding);

// UTF-8 text in Shift-JIS.
sjis_text utf8_to_sjis(std::string_view utf8);

// The same conversion piece by piece, for a text read as a stream: the pieces in order give the
// bytes, the count and the lines that utf8_to_sjis gives for the whole text. A character that
// the end of a piece cuts waits for the next one; a byte order mark is dropped at the start of
// the text only. Of the lines, the first kept_lines are kept (the count goes on).
struct utf8_to_sjis_stream {
    std::size_t kept_lines = SIZE_MAX;
    bool started = false;  // the start of the text (its byte order mark) is behind
    std::string waiting;   // the start of a character cut by the end of the last piece
    long line = 1;         // the line the next byte stands on
    long unconverted = 0;
    std::vector<long> lines;
};
// Appends the Shift-JIS of the next piece to out; last: no piece follows (what waits is
// converted, a character cut at the end as a malformed piece).
void utf8_to_sjis_piece(utf8_to_sjis_stream& stream, std::string_view piece, bool last,
                        std::string& out);

// What a text's bytes look like: Shift-JIS (ASCII alone too; not valid UTF-8; or valid UTF-8
// that is plausible Shift-JIS with double-byte characters, mostly common ones), UTF-8 (they
// begin with a byte order mark, or they are valid UTF-8 with characters beyond ASCII and not
// plausible Shift-JIS), or both: valid UTF-8 beyond ASCII whose bytes are ASCII and half-width
// katakana alone, and not words in Latin script (café) as UTF-8. When the bytes are only the
// start of a text (complete false), a character cut at their end is no fault.
enum class text_look { shift_jis, utf8, utf8_or_katakana };
text_look look_of_text(std::string_view bytes, bool complete = true);

// Whether the start of a text decides its look whatever follows: it begins with a byte order
// mark, or it holds bytes that are no well-formed UTF-8 (other than a character cut at its
// end). checked: how much of the start was found well-formed before (0 at first); moved on, so
// that a start that grows is looked at once.
bool look_is_decided(std::string_view start, std::size_t& checked);

// Whether the bytes are to be read as UTF-8: look_of_text says UTF-8 (a text that is both
// is Shift-JIS).
bool looks_like_utf8(std::string_view bytes, bool complete = true);
