#include "convert/source_text.h"

#include <cstdint>
#include <optional>

#include "platform/sjis_table.h"

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

unsigned byte_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

// One UTF-8 character at text[i]: its code point and length. Malformed bytes (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF) give
// nothing and the length of the malformed piece, at least 1. `cut` tells a sequence that the
// end of the bytes cut short.
struct utf8_character {
    std::optional<std::uint32_t> code_point;
    std::size_t length = 1;
    bool cut = false;
};

utf8_character next_utf8(std::string_view text, std::size_t i) {
    unsigned lead = byte_at(text, i);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0) return {};
    std::uint32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) return {std::nullopt, k, true};
        unsigned next = byte_at(text, i + k);
        if ((next & 0xC0) != 0x80) return {std::nullopt, k};
        cp = cp << 6 | (next & 0x3F);
    }
    bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return {std::nullopt, length};
    return {cp, length};
}

bool is_lead_byte(unsigned c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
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

void append_sjis(std::string& out, std::uint16_t code) {
    if (code >= 0x100) out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

bool looks_like_utf8(std::string_view bytes, bool complete) {
    if (bytes.starts_with(byte_order_mark)) return true;
    bool beyond_ascii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        utf8_character c = next_utf8(bytes, i);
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
    long line = 1;
    for (std::size_t i = 0; i < utf8.size();) {
        utf8_character c = next_utf8(utf8, i);
        i += c.length;
        std::optional<std::uint16_t> code;
        if (c.code_point) code = unicode_to_sjis(*c.code_point);
        if (code) {
            append_sjis(result.bytes, *code);
            if (*code == '\n') ++line;
            continue;
        }
        result.bytes += geta_mark;
        ++result.unconverted;
        if (result.lines.empty() || result.lines.back() != line) result.lines.push_back(line);
    }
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
