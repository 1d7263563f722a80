// SPDX-License-Identifier: MIT
#include "image_tool/json_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "text/sjis.h"
#include "text/sjis_table.h"

namespace {

// A byte below 0x80 as a JSON string holds it.
void append_ascii(std::string& out, unsigned char c) {
    // JSON allows neither character bare inside a string, so each is written with a backslash
    // before it.
    if (c == '"' || c == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
    } else {
        out.push_back(static_cast<char>(c));
    }
}

// UTF-8 text; what is no well-formed UTF-8 goes to stand_in, byte by byte.
template <typename StandIn>
std::string json_utf8(const std::string& bytes, StandIn stand_in) {
    std::string out = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[at]);
        if (c < 0x80) {
            // The flag tells stand_in that this byte is a percent sign and not a bad byte:
            // json_text then keeps it, while json_host_name writes %25.
            if (c == '%')
                stand_in(out, c, true);
            else
                append_ascii(out, c);
            ++at;
            continue;
        }
        // Both branches below move on by character.length, so it must be at least 1 for a bad
        // sequence too, or the loop would never end.
        utf8_character character = utf8_character_at(bytes, at);
        if (character.code_point) {
            out.append(bytes, at, character.length);
        } else {
            for (std::size_t k = 0; k < character.length; ++k)
                stand_in(out, static_cast<unsigned char>(bytes[at + k]), false);
        }
        at += character.length;
    }
    return out + "\"";
}

}  // namespace

std::string json_text(const std::string& bytes, bool pc_code) {
    if (!pc_code)
        return json_utf8(bytes, [](std::string& out, unsigned char c, bool percent) {
            if (percent)
                out.push_back(static_cast<char>(c));
            else
                append_utf8(out, 0xFFFD);
        });
    std::string out = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = sjis_char_length(bytes, at);
        auto c = static_cast<unsigned char>(bytes[at]);
        // The two bytes are joined with the lead byte on top, so 0x82 0xA0 is looked up as 0x82A0.
        std::optional<std::uint32_t> cp =
            length == 2 ? sjis_to_unicode(static_cast<std::uint16_t>(
                              c << 8 | static_cast<unsigned char>(bytes[at + 1])))
                        : std::nullopt;
        // A pair without a code point uses up its lead byte alone. The second byte is then read
        // afresh, so a backslash there is still escaped.
        if (!cp) length = 1;
        at += length;
        if (cp)
            append_utf8(out, *cp);
        else if (c < 0x80)
            append_ascii(out, c);
        else
            append_utf8(out, sjis_to_unicode(c).value_or(c));  // half-width katakana
    }
    return out + "\"";
}

std::string json_host_name(const std::string& bytes) {
    return json_utf8(bytes, [](std::string& out, unsigned char c, bool) {
        // Upper nibble first: 0xE3 gives %E3. The byte is unsigned, so the shift brings in no sign
        // bits and the index stays within 0 to 15.
        static constexpr char hex[] = "0123456789ABCDEF";
        out.push_back('%');
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0x0F]);
    });
}
