// The text that extract makes of records: decoded, read for a hint on how they were written,
// turned into UTF-8.
#include "image_tool/extract_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/settings.h"
#include "image_tool/texts.h"
#include "platform/sjis.h"

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080u;

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The continuation bytes that the lead byte at text[at] takes, up to as many as its character
// needs (0 for a byte that begins none).
std::size_t continuations_taken(const unsigned char* text, std::size_t size, std::size_t at,
                                std::size_t& needed) {
    needed = utf8_length_of(text[at]);
    needed = needed == 0 ? 0 : needed - 1;
    std::size_t k = 0;
    while (k < needed && at + 1 + k < size && is_continuation(text[at + 1 + k])) ++k;
    return k;
}

}  // namespace

// UTF-8 text that went through hostdisk as if it were Shift-JIS comes back as its own bytes,
// some of them lost: UTF-8 characters beyond ASCII at least as many as pieces that are none (a
// character cut short counts as one piece). Shift-JIS text has next to no UTF-8 characters.
// The pieces are those of utf8_character_at, told by the first byte and the continuation
// bytes behind it alone.
//
// Every byte from 0x80 on is a piece of its own unless a lead byte before it takes it as a
// continuation byte, so the pieces are the bytes from 0x80 on less those taken, and "at least
// as many characters as strays" is 2 * characters + taken >= bytes from 0x80 on. Only the lead
// bytes (from 0xC0 on) need a look, found eight bytes at a time. The walk stops once the bytes
// seen outweigh what is left: a character to come adds one at most and takes two bytes at
// least. Shift-JIS text is told after a part of it.
bool mostly_utf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    constexpr std::size_t words_a_block = 255;  // the byte lanes of the count stay below 256
    long characters = 0, taken = 0, high = 0;
    auto look_at_lead = [&](std::size_t at) {
        std::size_t needed = 0;
        std::size_t k = continuations_taken(bytes, size, at, needed);
        taken += static_cast<long>(k);
        characters += needed > 0 && k == needed ? 1 : 0;
    };
    std::size_t i = 0;
    while (size - i >= 8) {
        std::uint64_t lanes = 0;  // the bytes from 0x80 on, one count a byte lane
        for (std::size_t w = 0; w < words_a_block && size - i >= 8; ++w, i += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, bytes + i, sizeof eight);
            lanes += (eight & high_bits) >> 7;
            for (std::uint64_t leads = eight & eight << 1 & high_bits; leads != 0;
                 leads &= leads - 1) {
                auto lane = static_cast<std::size_t>(std::countr_zero(leads) / 8);
                if constexpr (std::endian::native == std::endian::big) lane = 7 - lane;
                look_at_lead(i + lane);
            }
        }
        lanes = (lanes & 0x00FF00FF00FF00FFu) + (lanes >> 8 & 0x00FF00FF00FF00FFu);
        high += static_cast<long>((lanes * 0x0001000100010001u) >> 48);
        if (2 * (high - 2 * characters - taken) > static_cast<long>(size - i)) return false;
    }
    for (; i < size; ++i) {
        high += bytes[i] >= 0x80 ? 1 : 0;
        if (bytes[i] >= 0xC0) look_at_lead(i);
    }
    return characters >= 2 && 2 * characters + taken >= high;
}

namespace {

// The kanji code and shift mode under which the records have the fewest bytes that are no
// character, when that is clearly fewer than now.
std::optional<decode_options> better_reading(std::span<const record_view> records,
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

}  // namespace

std::string decoded_text(std::span<const record_view> records, const decode_options& options,
                         decode_notes& notes) {
    std::string sjis;
    append_decoded_records(records, options, notes, sjis);
    return sjis;
}

// What the text suggests about how the records were written, when it does not read well.
void give_hint(const decode_notes& notes, const decode_options& decoding, const std::string& text,
               std::span<const record_view> records) {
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
    std::string utf8;
    utf8.reserve(sjis.size() * 3);  // a byte gives at most three: no second copy
    unconverted += static_cast<long>(
        append_sjis_as_utf8(utf8, sjis, "\xEF\xBF\xBD", sjis_unknown::first_byte));
    return utf8;
}
