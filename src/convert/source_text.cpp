#include "convert/source_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/kanji_code_table.h"
#include "platform/sjis.h"
#include "platform/sjis_table.h"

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

// Plausible Shift-JIS: every byte is part of a character of the code, there is at least one
// double-byte character, and at least three quarters of them are common ones. UTF-8 Japanese
// read as Shift-JIS has a second-level kanji (lead bytes 0xE3-0xE9) in every second or third
// pair; UTF-8 of other scripts gives few pairs, or none.
bool plausible_sjis(std::string_view text, bool complete) {
    long pairs = 0, common = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned c = byte_at(text, i);
        if (!is_lead_byte(c)) {
            if (!sjis_to_unicode(static_cast<std::uint16_t>(c))) return false;
            continue;
        }
        if (i + 1 == text.size()) return !complete && mostly_common(pairs, common);
        auto code = static_cast<std::uint16_t>(c << 8 | byte_at(text, ++i));
        if (!sjis_to_unicode(code)) return false;
        ++pairs;
        if (is_common_double_byte(code)) ++common;
    }
    return mostly_common(pairs, common);
}

}  // namespace

bool looks_like_utf8(std::string_view bytes, bool complete) {
    if (bytes.starts_with(byte_order_mark)) return true;
    bool beyond_ascii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        utf8_character c = utf8_character_at(bytes, i);
        if (!c.code_point) {
            if (c.cut && !complete) break;
            return false;
        }
        beyond_ascii = beyond_ascii || *c.code_point >= 0x80;
        i += c.length;
    }
    return beyond_ascii && !plausible_sjis(bytes, complete);
}

sjis_text utf8_to_sjis(std::string_view utf8) {
    sjis_text result;
    result.chosen = source_encoding::utf8;
    if (utf8.starts_with(byte_order_mark)) {
        utf8.remove_prefix(byte_order_mark.size());
        result.bom_dropped = true;
    }
    result.bytes.reserve(utf8.size());
    // Each geta mark written for a character is counted with the line it stands on.
    long line = 1;
    std::size_t counted = 0;  // bytes whose line ends are counted in line
    result.unconverted = static_cast<long>(append_utf8_as_sjis(result.bytes, utf8, geta_mark, [&] {
        line += static_cast<long>(std::count(
            result.bytes.begin() + static_cast<std::ptrdiff_t>(counted), result.bytes.end(), '\n'));
        counted = result.bytes.size();
        if (result.lines.empty() || result.lines.back() != line) result.lines.push_back(line);
    }));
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
