/*
 * Builds a quoted JSON string in one pass over the bytes, decoding Shift-JIS to UTF-8 only when
 * the caller says the text is in the PC code.
 */
#include "image_tool/json_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/sjis.h"
#include "platform/sjis_table.h"

std::string json_text(const std::string& bytes, bool pc_code) {
    std::string out = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = pc_code ? sjis_char_length(bytes, at) : 1;
        auto c = static_cast<unsigned char>(bytes[at]);
        std::optional<std::uint32_t> cp =
            length == 2 ? sjis_to_unicode(static_cast<std::uint16_t>(
                              c << 8 | static_cast<unsigned char>(bytes[at + 1])))
                        : std::nullopt;
        // A pair without a code point uses up one byte only, so its second byte is looked at again
        // on its own.
        if (!cp) length = 1;
        at += length;
        if (cp) {
            append_utf8(out, *cp);
        } else if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c < 0x80 || !pc_code) {
            out.push_back(static_cast<char>(c));
        } else {
            append_utf8(out, sjis_to_unicode(c).value_or(c));  // half-width katakana
        }
    }
    return out + "\"";
}
