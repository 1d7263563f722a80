// The text that extract makes of records: decoded, read for a hint on how they were written,
// turned into UTF-8.
#include "image_tool/extract_text.h"

#include <cstdio>
#include <optional>

#include "base/settings.h"
#include "image_tool/texts.h"
#include "platform/sjis_table.h"

namespace {

// UTF-8 text that went through hostdisk as if it were Shift-JIS comes back as its own bytes,
// some of them lost: UTF-8 characters beyond ASCII at least as many as pieces that are none (a
// character cut short counts as one piece). Shift-JIS text has next to no UTF-8 characters.
bool mostly_utf8(const std::string& text) {
    long characters = 0, strays = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80                 ? 1
                             : c >= 0xC2 && c <= 0xDF ? 2
                             : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4
                                                      : 0;
        std::size_t k = 1;
        while (k < length && i + k < text.size() &&
               (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80)
            ++k;
        if (length > 1 && k == length)
            ++characters;
        else if (c >= 0x80)
            ++strays;
        i += k;
    }
    return characters >= 2 && characters >= strays;
}

// The kanji code and shift mode under which the records have the fewest bytes that are no
// character, when that is clearly fewer than now.
std::optional<decode_options> better_reading(const std::vector<std::string>& records,
                                             const decode_options& now, long unknown_now) {
    std::optional<decode_options> best;
    long fewest = unknown_now / 2;
    for (std::int16_t code = kanji_jef; code <= kanji_internal; ++code)
        for (kanji_shift shift :
             {kanji_shift::with_codes, kanji_shift::without_codes, kanji_shift::not_converted}) {
            decode_options other{code, shift};
            if (code == now.kanji_code && shift == now.shift) continue;
            decode_notes notes;
            decoded_text(records, other, notes);
            if (notes.unknown_bytes < fewest) {
                fewest = notes.unknown_bytes;
                best = other;
            }
        }
    return best;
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

}  // namespace

std::string decoded_text(const std::vector<std::string>& records, const decode_options& options,
                         decode_notes& notes) {
    std::string sjis;
    std::size_t bytes = 0;
    for (const std::string& record : records) bytes += record.size() + 1;
    sjis.reserve(bytes);  // a line has at most its record's bytes
    for (const std::string& record : records) {
        append_decoded_record(reinterpret_cast<const std::uint8_t*>(record.data()), record.size(),
                              options, notes, sjis);
        sjis += '\n';
    }
    return sjis;
}

// What the text suggests about how the records were written, when it does not read well.
void give_hint(const decode_notes& notes, const decode_options& decoding, const std::string& text,
               const std::vector<std::string>& records) {
    if (mostly_utf8(text)) {
        std::fputs(image_text::hint_utf8_source, stderr);
        return;
    }
    if (notes.unknown_bytes == 0) return;
    if (std::optional<decode_options> better =
            better_reading(records, decoding, notes.unknown_bytes)) {
        int shift = better->shift == kanji_shift::with_codes      ? 0
                    : better->shift == kanji_shift::without_codes ? 1
                                                                  : 2;
        std::fprintf(stderr, image_text::hint_other_code, kanji_code_names[better->kanji_code],
                     shift);
    }
}

// Shift-JIS to UTF-8 (CP932, so that 0x5C stays a backslash and 0x7E a tilde). A byte that is
// no character becomes U+FFFD and is counted.
std::string sjis_to_utf8(const std::string& sjis, long& unconverted) {
    const std::uint16_t* code_points = sjis_code_points();
    std::string utf8;
    utf8.reserve(sjis.size() * 3 / 2);
    char chunk[4096];  // filled through a pointer, appended when full
    char* out = chunk;
    const auto* in = reinterpret_cast<const unsigned char*>(sjis.data());
    const std::size_t size = sjis.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (out > chunk + sizeof chunk - 3) {
            utf8.append(chunk, static_cast<std::size_t>(out - chunk));
            out = chunk;
        }
        unsigned c = in[i];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        unsigned code = c;
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead && i + 1 < size) code = c << 8 | in[i + 1];
        std::uint32_t cp = code_points[code];
        if (cp == 0) {
            out = put_utf8(out, 0xFFFD);
            ++unconverted;
            continue;
        }
        if (code >= 0x100) ++i;
        out = put_utf8(out, cp);
    }
    utf8.append(chunk, static_cast<std::size_t>(out - chunk));
    return utf8;
}
