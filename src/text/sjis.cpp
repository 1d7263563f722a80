// SPDX-License-Identifier: MIT
#include "text/sjis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "base/kanji_code_table.h"
#include "text/sjis_table.h"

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
    bool full(const char* put) const { return put > bytes + chunk_size - largest_piece; }
    char* flush(std::string& out, char* put) {
        out.append(bytes, static_cast<std::size_t>(put - bytes));
        return bytes;
    }
};

// Writes a replacement at put (a long one straight into out); returns the new put.
char* put_replacement(chunk& c, std::string& out, char* put, std::string_view replacement) {
    if (replacement.size() > largest_piece / 2) {
        put = c.flush(out, put);
        out += replacement;
        return put;
    }
    std::memcpy(put, replacement.data(), replacement.size());
    return put + replacement.size();
}

// The UTF-8 bytes of a code point packed for one store: from the lowest byte up, their count
// in the highest byte.
std::uint32_t packed_utf8(std::uint32_t cp) {
    char bytes[4] = {};
    auto count = static_cast<std::uint32_t>(put_utf8(bytes, cp) - bytes);
    return count << 24 | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
           static_cast<unsigned char>(bytes[0]);
}

// Where the pairs of a lead byte begin in utf8_of_codes (256 for each of the 60 lead bytes,
// behind the 256 single bytes); 0 for a byte that is no lead byte.
constexpr std::array<std::uint16_t, 256> pair_rows = [] {
    std::array<std::uint16_t, 256> rows{};
    for (unsigned byte = 0, number = 0; byte < 256; ++byte)
        if (is_lead_byte(byte)) rows[byte] = static_cast<std::uint16_t>(256 + 256 * number++);
    return rows;
}();

// The packed UTF-8 of every Shift-JIS code from 0x80 on (single bytes, then the pairs of each
// lead byte), 0 for a code that is no character: the table's code points encoded once, read
// the way sjis_code_points reads them (a later entry for a code wins), without the 128 KB of
// that table.
const std::vector<std::uint32_t>& utf8_of_codes() {
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> t(256 + 60 * 256, 0);
        for (std::size_t i = 0; i < sjis_table_size; ++i) {
            const unsigned code = sjis_table[i].sjis;
            const auto cp = static_cast<std::uint16_t>(sjis_table[i].code_point);
            std::size_t at =
                code < 0x80 ? 0
                : code < 0x100
                    ? code
                    : (pair_rows[code >> 8] == 0 ? 0 : pair_rows[code >> 8] + (code & 0xFFu));
            if (at != 0) t[at] = cp != 0 ? packed_utf8(cp) : 0;
        }
        return t;
    }();
    return table;
}

// Eight bytes of ASCII at in, copied to out at once; false (nothing copied) when one of them
// is not ASCII.
bool copy_eight_ascii(const unsigned char* in, char* out) {
    std::uint64_t eight;
    std::memcpy(&eight, in, sizeof eight);
    if ((eight & 0x8080808080808080u) != 0) return false;
    std::memcpy(out, &eight, sizeof eight);
    return true;
}

}  // namespace

const std::uint32_t* sjis_packed_utf8() {
    return utf8_of_codes().data();
}

const std::uint16_t* sjis_pair_rows() {
    return pair_rows.data();
}

std::size_t sjis_char_length(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && is_lead_byte(static_cast<unsigned char>(text[at])) &&
                   is_trail_byte(static_cast<unsigned char>(text[at + 1]))
               ? 2
               : 1;
}

utf8_character utf8_character_at(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, false, true};
    std::size_t length = utf8_length_of(lead);
    if (length == 0) return {};
    std::uint32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) return {std::nullopt, k, true};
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
    const std::uint32_t* utf8 = nullptr;  // made at the first byte that needs it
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
            // Then eight at a time, as far as the chunk has room for them.
            while (size - i >= 8 && !c.full(put) && copy_eight_ascii(in + i, put)) {
                i += 8;
                put += 8;
            }
            continue;
        }
        // A lead byte and the byte behind it as a pair (none is a character without a trail
        // byte), every other byte alone.
        if (utf8 == nullptr) utf8 = utf8_of_codes().data();
        // A run of characters that the table knows, as far as the chunk has room for three
        // bytes of each byte read and a byte stays behind for a trail byte.
        const std::size_t run_start = i;
        const std::size_t stop = std::min(
            size - 1, i + static_cast<std::size_t>(c.bytes + chunk_size - largest_piece - put) / 3);
        while (i < stop) {
            std::uint32_t packed;
            if (unsigned run_row = pair_rows[in[i]]; run_row != 0) {
                packed = utf8[run_row + in[i + 1]];
                if (packed == 0) break;
                i += 2;
            } else {
                packed = utf8[in[i]];  // 0 also for ASCII, which has its own way
                if (packed == 0) break;
                ++i;
            }
            put = put_packed_utf8(put, packed);
        }
        if (i != run_start) continue;
        unsigned row = i + 1 < size ? pair_rows[byte] : 0;
        if (row != 0) {
            if (std::uint32_t packed = utf8[row + in[i + 1]]; packed != 0) {
                put = put_packed_utf8(put, packed);
                i += 2;
                continue;
            }
        } else if (std::uint32_t packed = utf8[byte]; packed != 0) {
            put = put_packed_utf8(put, packed);
            ++i;
            continue;
        }
        bool pair = row != 0 && (unknown == sjis_unknown::first_byte || is_trail_byte(in[i + 1]));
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
        i += character.length;
        std::optional<std::uint16_t> code;
        if (character.code_point) code = unicode_to_sjis(*character.code_point);
        if (code) {
            if (*code >= 0x100) *put++ = static_cast<char>(*code >> 8);
            *put++ = static_cast<char>(*code & 0xFF);
            continue;
        }
        if (replaced) {
            put = c.flush(out, put);
            replaced();
        }
        put = put_replacement(c, out, put, replacement);
        ++count;
    }
    c.flush(out, put);
    return count;
}

std::size_t sjis_character_as_euc_jp(std::string_view character, char* out) {
    auto lead = static_cast<unsigned char>(character[0]);
    if (lead < 0x80) {
        out[0] = character[0];
        return 1;
    }
    if (lead >= 0xA1 && lead <= 0xDF) {  // half-width katakana
        out[0] = '\x8E';
        out[1] = character[0];
        return 2;
    }
    if (character.size() == 2 && lead <= 0xEF) {  // rows 1 to 94: lead bytes 81-9F, E0-EF
        auto trail = static_cast<unsigned>(static_cast<unsigned char>(character[1]));
        // Each lead byte holds two rows: trail bytes 40-9E the odd one (7F is none), 9F-FC
        // the even one.
        unsigned row = 2 * ((lead <= 0x9F ? lead - 0x81u : lead - 0xC1u)) + 1;
        unsigned cell = 0;
        if (trail >= 0x9F) {
            ++row;
            cell = trail - 0x9E;
        } else {
            cell = trail - (trail >= 0x80 ? 0x40u : 0x3Fu);
        }
        out[0] = static_cast<char>(row + 0xA0);
        out[1] = static_cast<char>(cell + 0xA0);
        return 2;
    }
    std::memset(out, '?', character.size());
    return character.size();
}

std::string sjis_to_euc_jp(std::string_view sjis) {
    std::string out;
    out.reserve(sjis.size() + sjis.size() / 4);
    char bytes[2];
    for (std::size_t at = 0; at < sjis.size();) {
        std::size_t length = sjis_char_length(sjis, at);
        out.append(bytes, sjis_character_as_euc_jp(sjis.substr(at, length), bytes));
        at += length;
    }
    return out;
}
