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

// The walk through UTF-8 pieces as a state machine over the bytes: the state is the number of
// continuation bytes that the character begun still needs (0 to 3); each entry holds the next
// state in bits 8-9 (ready to be or-ed with the next byte) and, from bit 10 on, the characters
// finished (bit 10) and the strays found (bits 42-43) by the byte. A byte that ends a piece
// cut short counts that piece and is then read anew.
constexpr int state_shift = 8, count_shift = 10, stray_shift = 32;
constexpr std::array<std::uint64_t, 4 * 256> utf8_walk = [] {
    std::array<std::uint64_t, 4 * 256> walk{};
    for (unsigned pending = 0; pending < 4; ++pending)
        for (unsigned c = 0; c < 256; ++c) {
            std::uint64_t characters = 0, strays = 0;
            unsigned next = 0;
            if (pending > 0 && (c & 0xC0) == 0x80) {
                next = pending - 1;
                characters = next == 0 ? 1 : 0;
            } else {
                strays = pending > 0 ? 1 : 0;  // the piece cut short
                std::size_t length = utf8_length_of(static_cast<unsigned char>(c));
                if (length == 0) ++strays;
                if (length > 1) next = static_cast<unsigned>(length - 1);
            }
            walk[pending << state_shift | c] =
                next << state_shift | (characters | strays << stray_shift) << count_shift;
        }
    return walk;
}();

}  // namespace

// UTF-8 text that went through hostdisk as if it were Shift-JIS comes back as its own bytes,
// some of them lost: UTF-8 characters beyond ASCII at least as many as pieces that are none (a
// character cut short counts as one piece). Shift-JIS text has next to no UTF-8 characters.
// The pieces are those of utf8_character_at, told by the first byte and the continuation
// bytes behind it alone. The text is walked a block at a time; the walk stops once the strays
// are more than the characters could still become (each takes two bytes at least, the one
// begun one more): Shift-JIS text is told after a part of it.
bool mostly_utf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    constexpr std::size_t block = 4096;
    std::uint64_t counts = 0;  // characters in the low half, strays in the high one
    unsigned state = 0;        // the pending continuation bytes, shifted by state_shift
    auto characters = [&] { return static_cast<long>(counts & 0xFFFFFFFFu); };
    auto strays = [&] { return static_cast<long>(counts >> stray_shift); };
    for (std::size_t i = 0; i < size;) {
        const std::size_t block_end = std::min(size, i + block);
        while (i < block_end) {
            if (state == 0 && block_end - i >= 8) {  // ASCII eight bytes at a time
                std::uint64_t eight;
                std::memcpy(&eight, bytes + i, sizeof eight);
                if ((eight & 0x8080808080808080u) == 0) {
                    i += 8;
                    continue;
                }
            }
            std::uint64_t step = utf8_walk[state | bytes[i++]];
            state = static_cast<unsigned>(step & 0x300u);
            counts += step >> count_shift;
        }
        if (strays() > characters() + 1 + static_cast<long>((size - i) / 2)) return false;
    }
    if (state != 0) counts += std::uint64_t{1} << stray_shift;  // cut short by the text's end
    return characters() >= 2 && characters() >= strays();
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
