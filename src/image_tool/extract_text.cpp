// The text that extract makes of records: decoded, read for a hint on how they were written,
// turned into UTF-8.
#include "image_tool/extract_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "base/settings.h"
#include "image_tool/texts.h"
#include "platform/sjis.h"

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080u;

// Sixteen bytes as two 64-bit halves, each operation done on both halves at once (the
// compiler's vector extension: one SSE2 instruction on x86-64).
using sixteen = std::uint64_t __attribute__((vector_size(16)));

// Bit k of every byte, moved to the byte's bit 7 (the other bits cleared).
sixteen bit_of_bytes(sixteen bytes, int k) {
    return bytes << (7 - k) & high_bits;
}

sixteen sixteen_at(const unsigned char* at) {
    sixteen bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

// The continuation bytes (10xxxxxx), at bit 7 of their byte.
sixteen continuations(sixteen bytes) {
    return bytes & ~(bytes << 1) & high_bits;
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

// The same for the sixteen bytes at text[at], with the nineteen behind them there, each count
// added at bit 7 of the byte's lane of the five counters (high bytes, characters, first,
// second and third continuation byte taken).
void count_sixteen(const unsigned char* at, std::array<sixteen, 5>& lanes) {
    const sixteen e = sixteen_at(at);
    const sixteen b6 = bit_of_bytes(e, 6), b5 = bit_of_bytes(e, 5), b4 = bit_of_bytes(e, 4),
                  b3 = bit_of_bytes(e, 3), b2 = bit_of_bytes(e, 2), b1 = bit_of_bytes(e, 1),
                  b0 = bit_of_bytes(e, 0);
    const sixteen b7 = e & high_bits;
    // Lead bytes by length: 110xxxxx but C0 and C1, 1110xxxx, 11110xxx but F5 to F7.
    const sixteen two = b7 & b6 & ~b5 & (b4 | b3 | b2 | b1);
    const sixteen three = b7 & b6 & b5 & ~b4;
    const sixteen four = b7 & b6 & b5 & b4 & ~b3 & ~(b2 & (b1 | b0));
    // Whether the first, second, third byte behind each is a continuation byte.
    const sixteen c1 = continuations(sixteen_at(at + 1)), c2 = continuations(sixteen_at(at + 2)),
                  c3 = continuations(sixteen_at(at + 3));
    const sixteen first = (two | three | four) & c1, second = (three | four) & c1 & c2,
                  third = four & c1 & c2 & c3;
    lanes[0] += b7 >> 7;
    lanes[1] += ((two & first) | (three & second) | third) >> 7;
    lanes[2] += first >> 7;
    lanes[3] += second >> 7;
    lanes[4] += third >> 7;
}

// The sum of the byte lanes.
long lane_sum(sixteen lanes) {
    lanes = (lanes & 0x00FF00FF00FF00FFu) + (lanes >> 8 & 0x00FF00FF00FF00FFu);
    lanes = (lanes * 0x0001000100010001u) >> 48;
    return static_cast<long>(lanes[0] + lanes[1]);
}

// UTF-8 text that went through hostdisk as if it were Shift-JIS comes back as its own bytes,
// some of them lost: UTF-8 characters beyond ASCII at least as many as pieces that are none (a
// character cut short counts as one piece). Shift-JIS text has next to no UTF-8 characters.
// The pieces are those of utf8_character_at, told by the first byte and the continuation
// bytes behind it alone.
//
// Every byte from 0x80 on is a piece of its own unless a lead byte before it takes it as a
// continuation byte, so the pieces are the bytes from 0x80 on less those taken, and "at least
// as many characters as strays" is 2 * characters + taken >= bytes from 0x80 on. That is
// counted sixteen bytes at a time. The count stops once the bytes seen outweigh what is left: a
// character to come adds one at most and takes two bytes at least. Shift-JIS text is told
// after a part of it.
struct utf8_count {
    utf8_pieces p;
    bool ruled_out = false;  // the bytes seen outweigh all that can come
};

// Counts the bytes sixteen at a time while they and the three bytes behind them (those their
// lead bytes may take) are there; returns how many it counted. At most still_to_come bytes follow
// these.
[[gnu::noinline]] std::size_t count_sixteens(utf8_count& c, const unsigned char* bytes,
                                             std::size_t size, std::size_t still_to_come) {
    constexpr std::size_t steps_a_block = 255;  // the byte lanes of the counts stay below 256
    utf8_pieces& p = c.p;
    std::size_t i = 0;
    while (size - i >= 16 + 3) {
        std::array<sixteen, 5> lanes{};
        for (std::size_t w = 0; w < steps_a_block && size - i >= 16 + 3; ++w, i += 16) {
            const sixteen high = sixteen_at(bytes + i) & high_bits;
            if ((high[0] | high[1]) != 0) count_sixteen(bytes + i, lanes);
        }
        p.high += lane_sum(lanes[0]);
        p.characters += lane_sum(lanes[1]);
        p.taken += lane_sum(lanes[2]) + lane_sum(lanes[3]) + lane_sum(lanes[4]);
        if (2 * (p.high - 2 * p.characters - p.taken) >
            static_cast<long>(size - i + still_to_come)) {
            c.ruled_out = true;
            return i;
        }
    }
    return i;
}

// The answer, with the last bytes of the text (those count_sixteens left) counted one by one.
bool utf8_answer(utf8_count& c, const unsigned char* last, std::size_t size) {
    if (c.ruled_out) return false;
    for (std::size_t i = 0; i < size; ++i) count_byte(last, size, i, c.p);
    return c.p.characters >= 2 && 2 * c.p.characters + c.p.taken >= c.p.high;
}

}  // namespace

[[gnu::noinline]] bool mostly_utf8(const std::string& text) {  // out of line: profiles show it
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    utf8_count c;
    const std::size_t counted = count_sixteens(c, bytes, text.size(), 0);
    return utf8_answer(c, bytes + counted, text.size() - counted);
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
void give_hint(const decode_notes& notes, const decode_options& decoding, bool looks_utf8,
               std::span<const record_view> records) {
    if (looks_utf8) {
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

// The Shift-JIS text is made a few kilobytes at a time in one room, read for the hint and
// turned into UTF-8 while it is fresh in the cache; only the UTF-8 text takes pages of its own.
// A stretch ends with a line end, which no character of two bytes ends with, so the stretches
// turn into UTF-8 as the whole text would. The hint's count carries the few bytes it leaves
// at the end of a stretch in front of the next one.
utf8_text decoded_utf8_text(std::span<const record_view> records, const decode_options& options,
                            decode_notes& notes) {
    std::size_t room = 0, widest = 0;
    for (record_view record : records) {
        room += record.size() + 1;  // a line is never longer
        widest = std::max(widest, record.size() + 1);
    }
    constexpr std::size_t carry_room = 32;  // the count leaves fewer than nineteen bytes
    const std::size_t stretch = std::max<std::size_t>(16 * 1024, widest);
    auto buffer = std::make_unique_for_overwrite<char[]>(carry_room + stretch);
    char* const sjis = buffer.get() + carry_room;
    utf8_text made;
    made.text.reserve(room * 3);  // a byte gives at most three: no second copy
    utf8_count count;
    std::size_t carried = 0, to_come = room;
    for (std::size_t first = 0; first < records.size();) {
        std::size_t end = first, bytes = 0;
        for (; end < records.size() && bytes + records[end].size() + 1 <= stretch; ++end)
            bytes += records[end].size() + 1;
        const char* line_end =
            put_decoded_records(records.subspan(first, end - first), options, notes, sjis);
        first = end;
        to_come -= bytes;
        const auto size = static_cast<std::size_t>(line_end - sjis);
        made.unconverted += static_cast<long>(
            append_sjis_as_utf8(made.text, {sjis, size}, "\xEF\xBF\xBD", sjis_unknown::first_byte));
        if (count.ruled_out) continue;
        const auto* from = reinterpret_cast<const unsigned char*>(sjis) - carried;
        const std::size_t counted = count_sixteens(count, from, carried + size, to_come);
        carried = carried + size - counted;
        if (!count.ruled_out) std::memmove(sjis - carried, from + counted, carried);
    }
    made.looks_utf8 =
        utf8_answer(count, reinterpret_cast<const unsigned char*>(sjis) - carried, carried);
    return made;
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
