// The text that extract makes of records: decoded, read for a hint on how they were written,
// turned into UTF-8.
#include "image_tool/extract_text.h"

#include <cstdio>
#include <optional>

#include "base/settings.h"
#include "image_tool/texts.h"
#include "platform/sjis.h"

namespace {

// UTF-8 text that went through hostdisk as if it were Shift-JIS comes back as its own bytes,
// some of them lost: UTF-8 characters beyond ASCII at least as many as pieces that are none (a
// character cut short counts as one piece). Shift-JIS text has next to no UTF-8 characters.
// The pieces are those of utf8_character_at, told by the first byte and the continuation
// bytes behind it alone; the count stops once the strays are more than the characters could
// still become (each takes two bytes at least): Shift-JIS text is told after a part of it.
bool mostly_utf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    long characters = 0, strays = 0;
    for (std::size_t i = 0, look_again = 0; i < size;) {
        unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (i >= look_again) {  // every few kilobytes
            if (strays > characters + static_cast<long>((size - i) / 2)) return false;
            look_again = i + 4096;
        }
        std::size_t length = utf8_length_of(c);
        if (length == 0) {  // no character begins here
            ++strays;
            ++i;
            continue;
        }
        std::size_t k = 1;
        while (k < length && i + k < size && (bytes[i + k] & 0xC0) == 0x80) ++k;
        if (k == length)
            ++characters;
        else
            ++strays;
        i += k;
    }
    return characters >= 2 && characters >= strays;
}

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
