// The text that extract makes of records: decoded, read for a hint on how they were written,
// turned into UTF-8.
#include "image_tool/extract_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/settings.h"
#include "image_tool/texts.h"
#include "platform/sjis.h"

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080u;

// Bit k of every byte of a word, moved to the byte's bit 7 (the other bits cleared).
constexpr std::uint64_t bit_of_bytes(std::uint64_t word, int k) {
    return word << (7 - k) & high_bits;
}

std::uint64_t word_at(const unsigned char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The continuation bytes (10xxxxxx) of a word, at bit 7 of their byte.
std::uint64_t continuations(std::uint64_t word) {
    return word & ~(word << 1) & high_bits;
}

// The bytes from 0x80 on, the characters and the continuation bytes that lead bytes take.
struct utf8_pieces {
    long high = 0, characters = 0, taken = 0;
};

// One byte's share: a byte from 0x80 on, and a lead byte with the continuation bytes behind
// it that its character needs, as far as they are there.
void count_byte(const unsigned char* text, std::size_t size, std::size_t at, utf8_pieces& p) {
    if (text[at] < 0x80) return;
    ++p.high;
    std::size_t needed = utf8_length_of(text[at]);
    needed = needed == 0 ? 0 : needed - 1;
    std::size_t k = 0;
    while (k < needed && at + 1 + k < size && (text[at + 1 + k] & 0xC0) == 0x80) ++k;
    p.taken += static_cast<long>(k);
    p.characters += needed > 0 && k == needed ? 1 : 0;
}

// The same for the eight bytes at text[at], with the eleven behind them there, each count
// added at bit 7 of the byte's lane of the five counters (high bytes, characters, first,
// second and third continuation byte taken).
void count_eight(const unsigned char* at, std::array<std::uint64_t, 5>& lanes) {
    const std::uint64_t e = word_at(at);
    const std::uint64_t b6 = bit_of_bytes(e, 6), b5 = bit_of_bytes(e, 5), b4 = bit_of_bytes(e, 4),
                        b3 = bit_of_bytes(e, 3), b2 = bit_of_bytes(e, 2), b1 = bit_of_bytes(e, 1),
                        b0 = bit_of_bytes(e, 0);
    const std::uint64_t b7 = e & high_bits;
    // Lead bytes by length: 110xxxxx but C0 and C1, 1110xxxx, 11110xxx but F5 to F7.
    const std::uint64_t two = b7 & b6 & ~b5 & (b4 | b3 | b2 | b1);
    const std::uint64_t three = b7 & b6 & b5 & ~b4;
    const std::uint64_t four = b7 & b6 & b5 & b4 & ~b3 & ~(b2 & (b1 | b0));
    // Whether the first, second, third byte behind each is a continuation byte.
    const std::uint64_t c1 = continuations(word_at(at + 1)), c2 = continuations(word_at(at + 2)),
                        c3 = continuations(word_at(at + 3));
    const std::uint64_t first = (two | three | four) & c1, second = (three | four) & c1 & c2,
                        third = four & c1 & c2 & c3;
    lanes[0] += b7 >> 7;
    lanes[1] += ((two & first) | (three & second) | third) >> 7;
    lanes[2] += first >> 7;
    lanes[3] += second >> 7;
    lanes[4] += third >> 7;
}

// The sum of a word's eight byte lanes.
long lane_sum(std::uint64_t lanes) {
    lanes = (lanes & 0x00FF00FF00FF00FFu) + (lanes >> 8 & 0x00FF00FF00FF00FFu);
    return static_cast<long>((lanes * 0x0001000100010001u) >> 48);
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
// as many characters as strays" is 2 * characters + taken >= bytes from 0x80 on. That is
// counted eight bytes at a time. The count stops once the bytes seen outweigh what is left: a
// character to come adds one at most and takes two bytes at least. Shift-JIS text is told
// after a part of it.
[[gnu::noinline]] bool mostly_utf8(const std::string& text) {  // out of line: profiles show it
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    constexpr std::size_t words_a_block = 255;  // the byte lanes of the counts stay below 256
    utf8_pieces p;
    std::size_t i = 0;
    while (size - i >= 8 + 3) {
        std::array<std::uint64_t, 5> lanes{};
        for (std::size_t w = 0; w < words_a_block && size - i >= 8 + 3; ++w, i += 8)
            if ((word_at(bytes + i) & high_bits) != 0) count_eight(bytes + i, lanes);
        p.high += lane_sum(lanes[0]);
        p.characters += lane_sum(lanes[1]);
        p.taken += lane_sum(lanes[2]) + lane_sum(lanes[3]) + lane_sum(lanes[4]);
        if (2 * (p.high - 2 * p.characters - p.taken) > static_cast<long>(size - i)) return false;
    }
    for (; i < size; ++i) count_byte(bytes, size, i, p);
    return p.characters >= 2 && 2 * p.characters + p.taken >= p.high;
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
