/*
 * Converts text between Shift-JIS and UTF-8, and checks and decodes UTF-8 one character at a time.
 * Both bulk converters copy ASCII directly, look other characters up in a table, and write a
 * replacement where the lookup or the decoding fails. Their output collects in a chunk on the
 * stack, which must be flushed before anything else is appended to the caller's string and once
 * more at the end. The string helpers for callers and for the console are built on these loops.
 */
#include "platform/sjis.h"

#include <cstring>

#include "base/kanji_code_table.h"
#include "platform/console.h"
#include "platform/sjis_table.h"

namespace {

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Converted text is gathered in a chunk through a pointer that the loop keeps (a member would
// be read again after every byte written) and appended to the caller's string when full.
constexpr std::size_t chunk_size = 4096;
constexpr std::size_t largest_piece = 16;  // a character's bytes, or a short replacement

struct chunk {
    char bytes[chunk_size];
    // True once fewer than 16 bytes are left. The converters ask once per round, so a round must
    // not write more than largest_piece bytes into the chunk.
    bool full(const char* put) const { return put > bytes + chunk_size - largest_piece; }
    // The caller must go on from the returned pointer; with the old one, the next flush would
    // append the same bytes again.
    char* flush(std::string& out, char* put) {
        out.append(bytes, static_cast<std::size_t>(put - bytes));
        return bytes;
    }
};

// Writes a replacement at put (a long one straight into out); returns the new put.
char* put_replacement(chunk& c, std::string& out, char* put, std::string_view replacement) {
    // Half of largest_piece, because an unknown pair writes two replacements in one round: 2 * 8
    // bytes just fit the 16 that full() keeps free.
    if (replacement.size() > largest_piece / 2) {
        put = c.flush(out, put);
        out += replacement;
        return put;
    }
    std::memcpy(put, replacement.data(), replacement.size());
    return put + replacement.size();
}

}  // namespace

std::size_t sjis_char_length(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && is_lead_byte(static_cast<unsigned char>(text[at])) &&
                   is_trail_byte(static_cast<unsigned char>(text[at + 1]))
               ? 2
               : 1;
}

utf8_character utf8_character_at(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // Read without a check, so at must be below text.size().
    unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, false, true};
    // C0 and C1 could begin only overlong forms, so two-byte sequences need no overlong test
    // below.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0) return {};
    // Keeps the payload bits of the lead byte: E3 81 82 gives 3, then C1h, then U+3042.
    std::uint32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) return {std::nullopt, k, true};
        // The offending byte is not counted, so the caller reads it anew: in E3 41 the piece is
        // one byte long and the A survives.
        if (!continuation(byte(at + k))) return {std::nullopt, k};
        cp = cp << 6 | (byte(at + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return {std::nullopt, length, false, true};
    return {cp, length, false, true};
}

std::optional<std::uint32_t> next_utf8_code_point(std::string_view text, std::size_t& at) {
    utf8_character c = utf8_character_at(text, at);
    if (c.code_point) at += c.length;
    return c.code_point;
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();)
        if (!next_utf8_code_point(text, at)) return false;
    return true;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(put_utf8(bytes, cp) - bytes));
}

std::size_t append_sjis_as_utf8(std::string& out, std::string_view sjis,
                                std::string_view replacement, sjis_unknown unknown) {
    const std::uint16_t* code_points = nullptr;  // made at the first byte that needs it
    const auto* in = reinterpret_cast<const unsigned char*>(sjis.data());
    const std::size_t size = sjis.size();
    std::size_t replaced = 0;
    chunk c;
    char* put = c.bytes;
    for (std::size_t i = 0; i < size;) {
        if (c.full(put)) put = c.flush(out, put);
        unsigned byte = in[i];
        if (byte < 0x80) {
            *put++ = static_cast<char>(byte);
            ++i;
            continue;
        }
        // With each_byte, a lead byte without a trail byte is looked up alone; with first_byte,
        // any byte behind it joins the lookup.
        bool pair = i + 1 < size && is_lead_byte(byte) &&
                    (unknown == sjis_unknown::first_byte || is_trail_byte(in[i + 1]));
        unsigned code = pair ? byte << 8 | in[i + 1] : byte;
        if (code_points == nullptr) code_points = sjis_code_points();
        if (std::uint32_t cp = code_points[code]; cp != 0) {
            put = put_utf8(put, cp);
            i += pair ? 2 : 1;
            continue;
        }
        // A failed pair under first_byte uses up only its lead byte, and the next round reads the
        // second byte by itself.
        std::size_t bytes = pair && unknown == sjis_unknown::each_byte ? 2 : 1;
        for (std::size_t k = 0; k < bytes; ++k) put = put_replacement(c, out, put, replacement);
        replaced += bytes;
        i += bytes;
    }
    c.flush(out, put);
    return replaced;
}

std::string sjis_to_utf8(std::string_view sjis, std::string_view replacement) {
    std::string out;
    // Two bytes often become three; half-width katakana grow from one to three, so the string may
    // still have to grow.
    out.reserve(sjis.size() * 3 / 2);
    append_sjis_as_utf8(out, sjis, replacement, sjis_unknown::each_byte);
    return out;
}

std::size_t append_utf8_as_sjis(std::string& out, std::string_view utf8,
                                std::string_view replacement,
                                const std::function<void()>& replaced) {
    std::size_t count = 0;
    chunk c;
    char* put = c.bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        if (c.full(put)) put = c.flush(out, put);
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            *put++ = utf8[i++];
            continue;
        }
        utf8_character character = utf8_character_at(utf8, i);
        // Malformed pieces are stepped over here too, which keeps the loop moving.
        i += character.length;
        std::optional<std::uint16_t> code;
        if (character.code_point) code = unicode_to_sjis(*character.code_point);
        if (code) {
            if (*code >= 0x100) *put++ = static_cast<char>(*code >> 8);
            *put++ = static_cast<char>(*code & 0xFF);
            continue;
        }
        if (replaced) {
            // The callback must find in out everything that precedes the replacement.
            put = c.flush(out, put);
            replaced();
        }
        put = put_replacement(c, out, put, replacement);
        ++count;
    }
    c.flush(out, put);
    return count;
}

std::string sjis_for_console(std::string_view sjis, std::size_t width) {
    // Padding is counted in Shift-JIS bytes, which equal columns, so it comes before the
    // conversion: two kanji in width 8 get four spaces. Longer text is not cut.
    std::string padded(width > sjis.size() ? width - sjis.size() : 0, ' ');
    padded += sjis;
    if (console_current_encoding() == console_encoding::shift_jis) return padded;
    return sjis_to_utf8(padded);
}
