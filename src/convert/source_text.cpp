// SPDX-License-Identifier: MIT
#include "convert/source_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/kanji_code_table.h"
#include "text/sjis.h"
#include "text/sjis_table.h"

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

unsigned byte_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

// Double-byte characters that Japanese text is mostly made of: the non-kanji rows of
// JIS X 0208 (lead bytes 0x81-0x84) and the first level of kanji (0x889F-0x9872).
bool is_common_double_byte(std::uint16_t code) {
    return code < 0x8500 || (code >= 0x889F && code <= 0x9872);
}

bool mostly_common(long pairs, long common) {
    return pairs > 0 && 4 * common >= 3 * pairs;
}

// Letters of Latin script beyond ASCII: Latin-1 and Latin Extended-A and -B, but for the
// signs × and ÷.
bool is_latin_letter(std::uint32_t cp) {
    return cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7;
}

bool is_ascii_letter(std::uint32_t cp) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
}

// Whether valid UTF-8 reads as words in Latin script: every character beyond ASCII is a Latin
// letter in a word (a run of letters) that holds an ASCII letter too, as in "café" or "Ärger".
bool reads_as_latin_words(std::string_view text) {
    bool in_word = false, word_has_ascii = false, word_has_latin = false;
    for (std::size_t i = 0; i <= text.size();) {
        std::uint32_t cp = ' ';  // the end of the text ends its last word
        std::size_t length = 1;
        if (i < text.size()) {
            utf8_character c = utf8_character_at(text, i);
            cp = c.code_point.value_or(' ');  // a character cut at the end of a text's start
            length = c.length;
        }
        if (cp >= 0x80 && !is_latin_letter(cp)) return false;
        if (is_ascii_letter(cp) || is_latin_letter(cp)) {
            in_word = true;
            word_has_ascii = word_has_ascii || is_ascii_letter(cp);
            word_has_latin = word_has_latin || is_latin_letter(cp);
        } else if (in_word) {
            if (word_has_latin && !word_has_ascii) return false;
            in_word = word_has_ascii = word_has_latin = false;
        }
        i += length;
    }
    return true;
}

// Whether valid UTF-8 is plausible Shift-JIS as well: every byte is part of a character of the
// code, and either there is a double-byte character and at least three quarters of them are
// common ones, or there is none. UTF-8 Japanese read as Shift-JIS has a second-level kanji
// (lead bytes 0xE3-0xE9) in every second or third pair; UTF-8 of other scripts gives few pairs.
// Without pairs the text is ASCII and half-width katakana: UTF-8 only of two-byte characters
// whose second byte is 0xA1-0xBF (accented Latin letters, a few signs, some Greek and Cyrillic
// letters), and short katakana such as ﾏｲﾅｽ or ﾊｲ are such UTF-8 as well.
text_look look_of_valid_utf8(std::string_view text, bool complete) {
    long pairs = 0, common = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned c = byte_at(text, i);
        if (!is_lead_byte(c)) {
            if (!sjis_to_unicode(static_cast<std::uint16_t>(c))) return text_look::utf8;
            continue;
        }
        if (i + 1 == text.size())
            return !complete && mostly_common(pairs, common) ? text_look::shift_jis
                                                             : text_look::utf8;
        auto code = static_cast<std::uint16_t>(c << 8 | byte_at(text, ++i));
        if (!sjis_to_unicode(code)) return text_look::utf8;
        ++pairs;
        if (is_common_double_byte(code)) ++common;
    }
    if (pairs > 0) return mostly_common(pairs, common) ? text_look::shift_jis : text_look::utf8;
    // Katakana it is, but for words in Latin script (café): those are UTF-8.
    return reads_as_latin_words(text) ? text_look::utf8 : text_look::utf8_or_katakana;
}

}  // namespace

text_look look_of_text(std::string_view bytes, bool complete) {
    if (bytes.starts_with(byte_order_mark)) return text_look::utf8;
    bool beyond_ascii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        utf8_character c = utf8_character_at(bytes, i);
        if (!c.code_point) {
            if (c.cut && !complete) break;
            return text_look::shift_jis;
        }
        beyond_ascii = beyond_ascii || *c.code_point >= 0x80;
        i += c.length;
    }
    return beyond_ascii ? look_of_valid_utf8(bytes, complete) : text_look::shift_jis;
}

bool look_is_decided(std::string_view start, std::size_t& checked) {
    if (start.starts_with(byte_order_mark)) return true;
    while (checked < start.size()) {
        utf8_character c = utf8_character_at(start, checked);
        if (!c.code_point) return !c.cut;
        checked += c.length;
    }
    return false;
}

bool looks_like_utf8(std::string_view bytes, bool complete) {
    return look_of_text(bytes, complete) == text_look::utf8;
}

void utf8_to_sjis_piece(utf8_to_sjis_stream& stream, std::string_view piece, bool last,
                        std::string& out) {
    std::string joined;
    if (!stream.waiting.empty()) {
        joined = std::move(stream.waiting);
        stream.waiting.clear();
        joined.append(piece);
        piece = joined;
    }
    if (!stream.started) {
        // A piece too short to tell a byte order mark waits for more.
        if (!last && piece.size() < byte_order_mark.size() && byte_order_mark.starts_with(piece)) {
            stream.waiting.assign(piece);
            return;
        }
        stream.started = true;
        if (piece.starts_with(byte_order_mark)) piece.remove_prefix(byte_order_mark.size());
    }
    if (!last) {
        // The last character begins at the last byte that is no continuation byte, within
        // the length of the longest one; cut short, it waits.
        for (std::size_t back = 1; back <= 4 && back <= piece.size(); ++back) {
            std::size_t at = piece.size() - back;
            if ((byte_at(piece, at) & 0xC0) == 0x80) continue;
            if (utf8_character_at(piece, at).cut) {
                stream.waiting.assign(piece.substr(at));
                piece = piece.substr(0, at);
            }
            break;
        }
    }
    // Each geta mark written for a character is counted with the line it stands on.
    const std::size_t start = out.size();
    std::size_t counted = start;  // bytes whose line ends are counted in stream.line
    auto count_lines = [&] {
        stream.line += static_cast<long>(
            std::count(out.begin() + static_cast<std::ptrdiff_t>(counted), out.end(), '\n'));
        counted = out.size();
    };
    stream.unconverted += static_cast<long>(append_utf8_as_sjis(out, piece, geta_mark, [&] {
        count_lines();
        if ((stream.lines.empty() || stream.lines.back() != stream.line) &&
            stream.lines.size() < stream.kept_lines)
            stream.lines.push_back(stream.line);
    }));
    count_lines();
}

sjis_text utf8_to_sjis(std::string_view utf8) {
    sjis_text result;
    result.chosen = source_encoding::utf8;
    result.bom_dropped = utf8.starts_with(byte_order_mark);
    result.bytes.reserve(utf8.size());
    utf8_to_sjis_stream stream;
    utf8_to_sjis_piece(stream, utf8, true, result.bytes);
    result.unconverted = stream.unconverted;
    result.lines = std::move(stream.lines);
    return result;
}

sjis_text source_to_sjis(std::string_view source, source_encoding encoding) {
    if (encoding == source_encoding::utf8 ||
        (encoding == source_encoding::automatic && looks_like_utf8(source)))
        return utf8_to_sjis(source);
    sjis_text result;
    result.bytes = source;
    return result;
}
