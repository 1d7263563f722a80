// SPDX-License-Identifier: MIT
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
#include <vector>

#include "base/settings.h"
#include "convert/convert_record.h"
#include "image_tool/texts.h"
#include "text/sjis.h"

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";  // U+FFFD

// Sixteen bytes, each taken as a signed number (0x80 to 0xFF are -128 to -1), each operation
// done on all of them at once (the compiler's vector extension: SSE2 instructions on x86-64).
// A comparison gives -1 in the byte where it holds, 0 elsewhere.
using sixteen = std::int8_t __attribute__((vector_size(16)));

sixteen sixteen_at(const unsigned char* at) {
    sixteen bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

bool any_of(sixteen mask) {
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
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

// The counts of the sixteen bytes at text[at], with the nineteen behind them there, each added
// in the byte's lane of its counter.
struct count_lanes {
    sixteen high{}, characters{}, taken{};
};

void count_sixteen(const unsigned char* at, count_lanes& lanes) {
    const sixteen e = sixteen_at(at);
    // Lead bytes by length: C2 to DF, E0 to EF, F0 to F4 (-62 to -33, -32 to -17, -16 to -12).
    const sixteen two = (e > -63) & (e < -32);
    const sixteen three = (e > -33) & (e < -16);
    const sixteen four = (e > -17) & (e < -11);
    // Whether the first, second, third byte behind each is a continuation byte (80 to BF).
    const sixteen c1 = sixteen_at(at + 1) < -64, c2 = sixteen_at(at + 2) < -64,
                  c3 = sixteen_at(at + 3) < -64;
    const sixteen three_or_four = three | four, c12 = c1 & c2;
    const sixteen first = (two | three_or_four) & c1, second = three_or_four & c12,
                  third = four & c12 & c3;
    lanes.high -= e < 0;
    lanes.characters -= (two & c1) | (three & c12) | third;
    lanes.taken -= first;
    lanes.taken -= second;
    lanes.taken -= third;
}

// The sum of the byte lanes (each from 0 to 127).
long lane_sum(sixteen lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    long sum = 0;
    for (std::uint64_t half : halves) {
        half = (half & 0x00FF00FF00FF00FFu) + (half >> 8 & 0x00FF00FF00FF00FFu);
        sum += static_cast<long>((half * 0x0001000100010001u) >> 48);
    }
    return sum;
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
    constexpr std::size_t steps_a_block = 42;  // the lanes of taken bytes stay below 128
    utf8_pieces& p = c.p;
    std::size_t i = 0;
    while (size - i >= 16 + 3) {
        count_lanes lanes;
        for (std::size_t w = 0; w < steps_a_block && size - i >= 16 + 3; ++w, i += 16)
            if (any_of(sixteen_at(bytes + i) < 0)) count_sixteen(bytes + i, lanes);
        p.high += lane_sum(lanes.high);
        p.characters += lane_sum(lanes.characters);
        p.taken += lane_sum(lanes.taken);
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

// How a reading of records reads: the characters that do not read, and how likely the rest is.
struct reading_quality {
    // Bytes that are no character of the kanji code ('?'), and the pieces of the Shift-JIS
    // text that are no character of it (U+FFFD in UTF-8, as decoded_utf8_text counts them).
    long undecodable = 0;
    long likelihood = 0;  // the sum of single_byte_likelihood and kanji_likelihood
};

reading_quality quality_of(std::span<const record_view> records, const decode_options& options,
                           std::string& text) {
    text.clear();
    decode_notes notes;
    append_decoded_records(records, options, notes, text);
    reading_quality q;
    q.undecodable = notes.unknown_bytes;
    const std::uint32_t* utf8 = sjis_packed_utf8();
    const std::uint16_t* rows = sjis_pair_rows();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        const unsigned byte = bytes[at];
        if (byte < 0x80) {
            if (byte != '\n')
                q.likelihood += single_byte_likelihood(static_cast<std::uint8_t>(byte));
            ++at;
        } else if (rows[byte] != 0 && at + 1 < text.size() &&
                   utf8[rows[byte] + bytes[at + 1]] != 0) {
            q.likelihood += kanji_likelihood(
                sjis_to_jis(static_cast<std::uint16_t>(byte << 8 | bytes[at + 1])));
            at += 2;
        } else if (rows[byte] == 0 && utf8[byte] != 0) {
            q.likelihood += single_byte_likelihood(static_cast<std::uint8_t>(byte));
            ++at;
        } else {  // no character: its first byte alone, the next one read anew
            ++q.undecodable;
            q.likelihood += single_byte_likelihood(0);
            ++at;
        }
    }
    return q;
}

// The records that the hint reads: all of them up to sample_bytes, else stretches of about
// stretch_bytes each, spread evenly over the data set, so that a text that changes along the
// way is read in every part.
constexpr std::size_t sample_bytes = 64 * 1024;
constexpr std::size_t sample_stretches = 16;

std::vector<record_view> sample_of(std::span<const record_view> records) {
    std::size_t total = 0;
    for (record_view record : records) total += record.size();
    if (total <= sample_bytes) return {records.begin(), records.end()};
    std::vector<record_view> sample;
    const std::size_t stretch_bytes = sample_bytes / sample_stretches;
    for (std::size_t s = 0; s < sample_stretches; ++s) {
        std::size_t bytes = 0;
        for (std::size_t k = s * records.size() / sample_stretches;
             k < (s + 1) * records.size() / sample_stretches && bytes < stretch_bytes; ++k) {
            sample.push_back(records[k]);
            bytes += records[k].size();
        }
    }
    return sample;
}

bool same_reading(const decode_options& a, const decode_options& b) {
    if (a.shift == kanji_shift::not_converted || b.shift == kanji_shift::not_converted)
        return a.shift == b.shift;
    if (marks_kanji_by_first_byte(a.kanji_code)) return b.kanji_code == a.kanji_code;
    return a.kanji_code == b.kanji_code && a.shift == b.shift;
}

}  // namespace

std::vector<decode_options> readings_to_try(std::span<const kanji_code_info> codes,
                                            const decode_options& now) {
    std::vector<const kanji_code_info*> order;
    for (const kanji_code_info& code : codes)
        if (code.value == now.kanji_code) order.push_back(&code);
    for (const kanji_code_info& code : codes)
        if (code.has_kanji && code.value != now.kanji_code) order.push_back(&code);
    std::vector<decode_options> readings;
    for (kanji_shift shift : {kanji_shift::with_codes, kanji_shift::without_codes})
        for (const kanji_code_info* code : order)
            if (code->shifts.length > 0 || shift == kanji_shift::with_codes)
                readings.push_back({code->value, shift, now.code_page, now.jef_order});
    readings.push_back({now.kanji_code, kanji_shift::not_converted, now.code_page, now.jef_order});
    return readings;
}

std::optional<decode_options> better_reading(std::span<const record_view> records,
                                             const decode_options& now) {
    const std::vector<record_view> sample = sample_of(records);
    std::string text;
    text.reserve(sample.size() * (sample.empty() ? 0 : sample[0].size() + 1));
    const reading_quality current = quality_of(sample, now, text);
    std::optional<decode_options> best;
    reading_quality best_quality;
    for (const decode_options& other : readings_to_try(kanji_codes, now)) {
        if (same_reading(other, now)) continue;
        const reading_quality q = quality_of(sample, other, text);
        const bool better = !best || q.undecodable < best_quality.undecodable ||
                            (q.undecodable == best_quality.undecodable &&
                             other.shift == best->shift && q.likelihood > best_quality.likelihood);
        if (better) {
            best = other;
            best_quality = q;
        }
    }
    if (!best || best_quality.undecodable >= current.undecodable / 2) return std::nullopt;
    return best;
}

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
    if (std::optional<decode_options> better = better_reading(records, decoding)) {
        int shift = better->shift == kanji_shift::with_codes      ? 0
                    : better->shift == kanji_shift::without_codes ? 1
                                                                  : 2;
        std::fprintf(stderr, image_text::hint_other_code, kanji_code_name(better->kanji_code),
                     shift);
    }
}

// The records are decoded a stretch of a few kilobytes at a time into one room, straight to
// UTF-8, with their Shift-JIS beside it for the hint until the hint is told; only the UTF-8
// text takes pages of its own. A stretch ends with a line end, which no character of two bytes
// ends with, so the stretches turn into UTF-8 as the whole text would. The hint's count carries
// the few bytes it leaves at the end of a stretch in front of the next one, and stops as soon
// as the bytes seen outweigh the rest of the stretch and the room of the records to come.
utf8_text decoded_utf8_text(std::span<const record_view> records, const decode_options& options,
                            decode_notes& notes) {
    std::size_t room = 0, widest = 0;
    for (record_view record : records) {
        room += record.size() + 1;  // a line is never longer
        widest = std::max(widest, record.size() + 1);
    }
    constexpr std::size_t carry_room = 32;  // the count leaves fewer than nineteen bytes
    const std::size_t stretch = std::max<std::size_t>(16 * 1024, widest);
    // Room for a stretch of Shift-JIS and of its UTF-8, three bytes at most of each.
    auto buffer = std::make_unique_for_overwrite<char[]>(carry_room + 4 * stretch);
    char* const lines = buffer.get() + carry_room;
    char* const utf8_lines = lines + stretch;
    utf8_text made;
    made.text.reserve(room * 3);
    utf8_count count;
    std::size_t carried = 0, to_come = room;
    for (std::size_t first = 0; first < records.size();) {
        std::size_t end = first, bytes = 0;
        for (; end < records.size() && bytes + records[end].size() + 1 <= stretch; ++end)
            bytes += records[end].size() + 1;
        const std::span<const record_view> part = records.subspan(first, end - first);
        first = end;
        to_come -= bytes;
        if (count.ruled_out) {  // the hint is told: UTF-8 alone
            const char* utf8_end = put_decoded_utf8_records(part, options, replacement_character,
                                                            notes, made.unconverted, utf8_lines);
            made.text.append(utf8_lines, static_cast<std::size_t>(utf8_end - utf8_lines));
            continue;
        }
        char* lines_end = lines;
        const char* utf8_end = put_decoded_utf8_records(part, options, replacement_character, notes,
                                                        made.unconverted, utf8_lines, lines_end);
        made.text.append(utf8_lines, static_cast<std::size_t>(utf8_end - utf8_lines));
        const auto size = static_cast<std::size_t>(lines_end - lines);
        const auto* from = reinterpret_cast<const unsigned char*>(lines) - carried;
        const std::size_t counted = count_sixteens(count, from, carried + size, to_come);
        carried = carried + size - counted;
        if (!count.ruled_out) std::memmove(lines - carried, from + counted, carried);
    }
    made.looks_utf8 =
        utf8_answer(count, reinterpret_cast<const unsigned char*>(lines) - carried, carried);
    return made;
}

// Shift-JIS to UTF-8 (CP932, so that 0x5C stays a backslash and 0x7E a tilde). A byte that is
// no character becomes U+FFFD and is counted.
std::string sjis_to_utf8(const std::string& sjis, long& unconverted) {
    std::string utf8;
    utf8.reserve(sjis.size() * 3);  // a byte gives at most three: no second copy
    unconverted += static_cast<long>(
        append_sjis_as_utf8(utf8, sjis, replacement_character, sjis_unknown::first_byte));
    return utf8;
}
