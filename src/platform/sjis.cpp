#include "platform/sjis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/sjis_table.h"

namespace {

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The UTF-8 bytes of a character of the Basic Multilingual Plane at out; returns their end.
char* put_utf8(char* out, std::uint32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | cp >> 6);
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | cp >> 12);
        *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The UTF-8 bytes of a character of the Basic Multilingual Plane packed for three stores: from
// the lowest byte up, their count in the highest byte.
std::uint32_t packed_utf8(std::uint32_t cp) {
    char bytes[3] = {};
    auto count = static_cast<std::uint32_t>(put_utf8(bytes, cp) - bytes);
    return count << 24 | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
           static_cast<unsigned char>(bytes[0]);
}

// The bytes of packed_utf8 at out (four stored, as many kept as it counts); returns their end.
char* put_packed(char* out, std::uint32_t packed) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &packed, sizeof packed);
    } else {
        out[0] = static_cast<char>(packed & 0xFF);
        out[1] = static_cast<char>(packed >> 8 & 0xFF);
        out[2] = static_cast<char>(packed >> 16 & 0xFF);
    }
    return out + (packed >> 24);
}

// Where the pairs of a lead byte begin in utf8_of_codes (256 for each of the 60 lead bytes,
// behind the 256 single bytes); 0 for a byte that is no lead byte.
constexpr std::array<std::uint16_t, 256> pair_rows = [] {
    std::array<std::uint16_t, 256> rows{};
    for (unsigned lead = 0x81, number = 0; lead <= 0xFC; ++lead)
        if (lead <= 0x9F || lead >= 0xE0)
            rows[lead] = static_cast<std::uint16_t>(256 + 256 * number++);
    return rows;
}();

// The packed UTF-8 of every Shift-JIS code from 0x80 on (single bytes and pairs), 0 for a code
// that is no character: the table's code points (sjis_code_points) encoded once.
const std::vector<std::uint32_t>& utf8_of_codes() {
    static const std::vector<std::uint32_t> table = [] {
        const std::uint16_t* code_points = sjis_code_points();
        std::vector<std::uint32_t> t(256 + 60 * 256, 0);  // the 60 lead bytes of pair_rows
        for (unsigned c = 0x80; c < 0x100; ++c)
            if (code_points[c] != 0) t[c] = packed_utf8(code_points[c]);
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!sjis_lead_byte(static_cast<unsigned char>(lead))) continue;
            for (unsigned trail = 0; trail < 0x100; ++trail)
                if (std::uint16_t cp = code_points[lead << 8 | trail]; cp != 0)
                    t[pair_rows[lead] + trail] = packed_utf8(cp);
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

bool sjis_lead_byte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool sjis_trail_byte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

std::size_t sjis_char_length(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && sjis_lead_byte(static_cast<unsigned char>(text[at])) &&
                   sjis_trail_byte(static_cast<unsigned char>(text[at + 1]))
               ? 2
               : 1;
}

std::optional<std::uint32_t> next_utf8_code_point(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return text[at++];
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    std::uint32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (!continuation(byte(at + k))) return std::nullopt;
        cp = cp << 6 | (byte(at + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return std::nullopt;
    at += length;
    return cp;
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();)
        if (!next_utf8_code_point(text, at)) return false;
    return true;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
    } else {
        if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
        } else {
            out.push_back(static_cast<char>(0xF0 | cp >> 18));
            out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

std::string sjis_to_utf8(std::string_view sjis, std::string_view replacement) {
    std::string out;
    out.reserve(sjis.size() * 3 / 2);
    for (std::size_t at = 0; at < sjis.size();) {
        std::size_t length = sjis_char_length(sjis, at);
        auto first = static_cast<unsigned char>(sjis[at]);
        auto code = static_cast<std::uint16_t>(
            length == 1 ? first : first << 8 | static_cast<unsigned char>(sjis[at + 1]));
        if (std::optional<std::uint32_t> cp = sjis_to_unicode(code))
            append_utf8(out, *cp);
        else
            for (std::size_t k = 0; k < length; ++k) out += replacement;
        at += length;
    }
    return out;
}

std::size_t append_sjis_as_utf8(std::string_view sjis, std::string& out) {
    const std::vector<std::uint32_t>& utf8 = utf8_of_codes();
    const std::uint32_t replacement = packed_utf8(0xFFFD);
    out.reserve(out.size() + sjis.size() * 3);  // a byte gives at most three: no second copy
    char chunk[8192];  // filled through a pointer, appended when nearly full
    const auto* in = reinterpret_cast<const unsigned char*>(sjis.data());
    const auto* const end = in + sjis.size();
    std::size_t unconverted = 0;
    while (in < end) {
        // As many bytes as surely fit into the chunk: none gives more than three.
        char* put = chunk;
        const auto* const stop =
            in + std::min<std::size_t>(static_cast<std::size_t>(end - in), (sizeof chunk - 16) / 3);
        while (in < stop) {
            unsigned code = *in;
            if (code < 0x80) {
                *put++ = static_cast<char>(*in++);
                if (end - in >= 8 && copy_eight_ascii(in, put)) {
                    in += 8;
                    put += 8;
                }
                continue;
            }
            std::uint32_t packed;
            std::size_t taken = 1;
            if (unsigned row = pair_rows[code]; row != 0 && in + 1 < end) {
                packed = utf8[row + in[1]];
                taken = 2;
            } else {
                packed = utf8[code];
            }
            if (packed == 0) {
                packed = replacement;
                taken = 1;
                ++unconverted;
            }
            put = put_packed(put, packed);
            in += taken;
        }
        out.append(chunk, static_cast<std::size_t>(put - chunk));
    }
    return unconverted;
}

std::string sjis_for_console(std::string_view sjis, std::size_t width) {
    std::string padded(width > sjis.size() ? width - sjis.size() : 0, ' ');
    padded += sjis;
    if (console_current_encoding() == console_encoding::shift_jis) return padded;
    return sjis_to_utf8(padded);
}
