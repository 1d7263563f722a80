// SPDX-License-Identifier: MIT
// Conversion of one text record from the PC code into the mainframe's code.
//
// The PC text is Shift-JIS: ASCII (0x20-0x7E) and half-width katakana (0xA1-0xDF) take one
// byte, a kanji takes a lead byte (0x81-0x9F, 0xE0-0xFC) and a trail byte (0x40-0x7E,
// 0x80-0xFC); a pair is read as its JIS X 0208 code J, row byte J1 and cell byte J2 (the
// arithmetic is in record_tables.h). Single-byte characters become EBCDIC through the table of
// the record code page (EBCDIC with katakana, ank_to_ebcdic, by default; a character the page
// does not have becomes its substitute 0x3F); the other bytes (controls, 0x7F, 0x80, 0xA0,
// 0xFD-0xFF) are dropped, leaving no blank. The kanji bytes below do not depend on the page.
//
// JEF: a kanji is J1 and J2 with the top bit set (J | 0x8080, the bytes EUC-JP gives a JIS X
// 0208 character), except the ideographic space, which is two EBCDIC blanks 0x40 0x40. A run of
// kanji opens with the shift-in 0x28 and closes with the shift-out 0x29. In the 1978 order
// (jef_order 1) the 22 pairs of kanji whose codes JIS X 0208 exchanged in 1983 are written
// with each other's codes (jef_exchanged_pairs).
//
// KEIS: the same kanji bytes as JEF, the ideographic space included (0xA1 0xA1). The shift-in
// is the two bytes 0x0A 0x42, the shift-out 0x0A 0x41.
//
// EJSE: J1 and J2 each go through ank_to_ebcdic as though they were PC codes, so a kanji is
// two bytes of the EBCDIC range that printable ASCII occupies (the ideographic space is 0x4F
// 0x4F). The shift-in is 0x1A 0x70, the shift-out 0x1A 0x71.
//
// INTERNAL: no shift codes at all. The first byte is the EBCDIC value of the PC code that
// jis_row_to_ank gives J1, the second is ank_to_ebcdic[J2]. Since those first bytes are EBCDIC
// values that single-byte characters could take too, lower-case letters are made upper case
// and a single-byte character whose code is such a first byte (0x60, 0x7B, 0x7C, 0x7E among
// the printable ones) becomes a blank.
//
// BINARY: the record is the input bytes, unchanged.
//
// The shift state starts afresh with every record. Behind the last character a record is
// filled with 0x40. The bytes that one input character gives (with the shift code in front of
// it) are never cut at the record end when the record already holds output: the character is
// left for the next record instead. A record never ends inside a run of kanji when the
// shift-out fits whole in the room left: it is written there, whether the record ends because
// the next character waits, because the input of the record is used up (dropped bytes
// included) or because only blanks follow, and only the rest is fill. Only a character that
// does not fit even into an empty record is cut, so that every record makes progress.
#include "convert/convert_record.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "base/code_tables.h"
#include "base/settings.h"
#include "convert/record_tables.h"

namespace {

using namespace record_tables;

constexpr std::uint64_t eight_blanks = 0x2020202020202020u;

// How many of the eight bytes at the end of the word (the last ones in memory) are zero.
inline int zero_bytes_at_end(std::uint64_t x) {
    if constexpr (std::endian::native == std::endian::little) return std::countl_zero(x) / 8;
    return std::countr_zero(x) / 8;
}

inline std::uint64_t load8(const std::uint8_t* from) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    return word;
}

// The input index behind the last byte that is not a blank, searched from length down. The
// reader fills the input with blanks behind the line; they need not pass through the loops, as
// each would become one EBCDIC blank and the record's fill gives the same bytes. The search goes
// eight bytes at a time.
inline int text_end(const std::uint8_t* in, int length) {
    int end = length;
    if (end > 0 && in[end - 1] != 0x20) return end;  // mostly the line end, or a character
    for (; end >= 32; end -= 32) {
        if (load8(in + end - 8) != eight_blanks) goto last_word;
        if (load8(in + end - 16) != eight_blanks) {
            end -= 8;
            goto last_word;
        }
        if (load8(in + end - 24) != eight_blanks) {
            end -= 16;
            goto last_word;
        }
        if (load8(in + end - 32) != eight_blanks) {
            end -= 24;
            goto last_word;
        }
    }
    for (; end >= 8; end -= 8) {
        if (load8(in + end - 8) != eight_blanks) goto last_word;
    }
    while (end > 0 && in[end - 1] == 0x20) --end;
    return end;
last_word:
    return end - zero_bytes_at_end(load8(in + end - 8) ^ eight_blanks);
}

// Fills the output from one position up to another with EBCDIC blanks: stores of sixteen
// bytes, overlapping, for the tail of a record of up to 96 bytes (the common case, cheaper than
// a call of memset).
[[gnu::always_inline]] inline void fill_with_blanks(std::uint8_t* from, std::uint8_t* stop) {
    static constexpr std::uint8_t blanks[16] = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
                                                0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
    std::ptrdiff_t n = stop - from;
    if (n > 96) {
        std::memset(from, 0x40, static_cast<std::size_t>(n));
    } else if (n >= 16) {  // two to six stores of sixteen, overlapping
        std::memcpy(from, blanks, 16);
        std::memcpy(stop - 16, blanks, 16);
        if (n > 32) {
            std::memcpy(from + 16, blanks, 16);
            std::memcpy(stop - 32, blanks, 16);
            if (n > 64) {
                std::memcpy(from + 32, blanks, 16);
                std::memcpy(stop - 48, blanks, 16);
            }
        }
    } else if (n >= 8) {
        std::memcpy(from, blanks, 8);
        std::memcpy(stop - 8, blanks, 8);
    } else if (n >= 4) {
        std::memcpy(from, blanks, 4);
        std::memcpy(stop - 4, blanks, 4);
    } else {  // none to three: stores, not a loop that the compiler makes a call of memset
        if (n > 0) from[0] = 0x40;
        if (n > 1) from[1] = 0x40;
        if (n > 2) from[2] = 0x40;
    }
}

// The runs below convert from p to q while input and output advance in step, for at most n
// input bytes. They read and write up to three bytes past that and take no character there:
// n never reaches beyond input index record_length, the input buffer holds record_length + 10
// bytes, the output buffer may be written up to index record_length + 2, and what they write
// past the limit lies behind the record's next output position, where a later character or the
// blank fill writes over it, or behind the record.

// Single-byte characters until a byte that is not one: returns that byte's table value (a
// mark), or 0 at the limit.
inline unsigned convert_single_run(const std::uint8_t*& p, std::uint8_t*& q, std::ptrdiff_t n,
                                   const std::uint16_t* table) {
    const std::uint8_t* from = p;
    const std::uint8_t* const limit = p + n;
    std::uint8_t* to = q;
    auto stop = [&](int at, unsigned v) {
        if (from + at >= limit) {
            p = limit;
            q += n;
            return 0u;
        }
        p = from + at;
        q = to + at;
        return v;
    };
    for (; from < limit; from += 4, to += 4) {
        unsigned v = table[from[0]];
        if (v > 0xFF) return stop(0, v);
        to[0] = static_cast<std::uint8_t>(v);
        v = table[from[1]];
        if (v > 0xFF) return stop(1, v);
        to[1] = static_cast<std::uint8_t>(v);
        v = table[from[2]];
        if (v > 0xFF) return stop(2, v);
        to[2] = static_cast<std::uint8_t>(v);
        v = table[from[3]];
        if (v > 0xFF) return stop(3, v);
        to[3] = static_cast<std::uint8_t>(v);
    }
    return stop(0, 0);
}

// Pairs until one that the loop's tables refuse (not a pair, or left to the careful way), or
// the limit; a pair may begin at any of the n positions, so p may end one past them.
template <int code, bool old_order>
inline void convert_pair_run(const std::uint8_t*& p, std::uint8_t*& q, std::ptrdiff_t n) {
    const std::uint8_t* from = p;
    std::uint8_t* to = q;
    const std::ptrdiff_t bytes = (n + 1) & ~std::ptrdiff_t{1};  // what the pairs may take
    std::ptrdiff_t j = 0;
    for (; j < bytes; j += 4) {
        std::uint32_t sum = pair_sum<code, old_order>(from[j], from[j + 1]);
        if (sum >= refused) break;
        put_kanji_sum<code>(to + j, sum);
        sum = pair_sum<code, old_order>(from[j + 2], from[j + 3]);
        if (sum >= refused) {
            j += 2;
            break;
        }
        put_kanji_sum<code>(to + j + 2, sum);
    }
    j = std::min(j, bytes);
    p = from + j;
    q = to + j;
}

template <int length>
inline void put_shift(std::uint8_t* out, const std::array<std::uint8_t, 2>& bytes) {
    if constexpr (length >= 1) out[0] = bytes[0];
    if constexpr (length == 2) out[1] = bytes[1];
}

// Every kanji code but BINARY, with pairs (shift_mode 0 or 1): runs of single-byte characters
// and runs of kanji in turn, with a shift code (where there are any) at each change, where the
// room left is checked. Behind the text only blanks are left.
template <int code, bool with_shifts, bool old_order = false>
int convert_text(const std::uint8_t* in, std::uint8_t* out, int length, int text,
                 const std::uint16_t* single) {
    constexpr shift_codes shift = with_shifts ? shift_codes_of(code) : shift_codes{};
    constexpr int shift_length = static_cast<int>(shift.length);
    const std::uint8_t* const text_stop = in + text;
    std::uint8_t* const record_stop = out + length;
    const std::uint8_t* p = in;
    std::uint8_t* q = out;
single_bytes:
    for (;;) {
        unsigned v = convert_single_run(p, q, std::min(text_stop - p, record_stop - q), single);
        if (v == lead_mark) break;
        if (v == 0) {
            if (q == record_stop) return static_cast<int>(p - in);
            goto blanks;
        }
        if (++p == text_stop) goto blanks;  // a dropped byte, often the line end
    }
    // A lead byte: the shift-in goes only with the first kanji, whole. In an empty record they
    // are cut if they must be, and they end the record.
    if (record_stop - q < shift_length + 2) {
        if (q != out) goto fill;
        put_shift<shift_length>(q, shift.shift_in);
        put_kanji<code, old_order>(q + shift_length, jis_of_pair(p[0], p[1]));
        return static_cast<int>(p - in) + 2;
    }
    put_shift<shift_length>(q, shift.shift_in);
    q += shift_length;
    for (;;) {
        convert_pair_run<code, old_order>(p, q, std::min(text_stop - p, record_stop - q - 1));
        if (q >= record_stop) return static_cast<int>(p - in);
        if (p >= text_stop) goto blanks_after_kanji;
        unsigned v = single[*p];
        if (v <= 0xFF) {  // the shift-out goes with the character after it, whole
            if (record_stop - q < shift_length + 1) goto shift_out_and_fill;
            put_shift<shift_length>(q, shift.shift_out);
            q[shift_length] = static_cast<std::uint8_t>(v);
            q += shift_length + 1;
            ++p;
            goto single_bytes;
        }
        if (v == dropped_mark) {
            if (++p == text_stop) goto blanks_after_kanji;
            continue;
        }
        // A pair that the loop leaves to the careful way, or one without room.
        if (record_stop - q < 2) goto shift_out_and_fill;
        put_refused_pair<code, old_order>(q, p[0], p[1]);
        p += 2;
        q += 2;
    }
blanks_after_kanji:  // the run is closed where the shift-out fits, also at the input's end
    if (record_stop - q < shift_length) goto fill;
    put_shift<shift_length>(q, shift.shift_out);
    q += shift_length;
    if (p - in >= length) goto fill;
blanks:  // each blank would take one output position, and the fill gives their bytes
    fill_with_blanks(q, record_stop);
    return static_cast<int>(p - in + std::min(in + length - p, record_stop - q));
shift_out_and_fill:  // the character waits for the next record, but the run is closed
    if (record_stop - q >= shift_length) {
        put_shift<shift_length>(q, shift.shift_out);
        q += shift_length;
    }
fill:
    fill_with_blanks(q, record_stop);
    return static_cast<int>(p - in);
}

// shift_mode 2: every byte by itself; only dropped bytes interrupt a run.
int convert_bytes(const std::uint8_t* in, std::uint8_t* out, int length, int text,
                  const std::uint16_t* table) {
    const std::uint8_t* const text_stop = in + text;
    std::uint8_t* const record_stop = out + length;
    const std::uint8_t* p = in;
    std::uint8_t* q = out;
    while (convert_single_run(p, q, std::min(text_stop - p, record_stop - q), table) != 0) ++p;
    fill_with_blanks(q, record_stop);
    if (q == record_stop) return static_cast<int>(p - in);
    return static_cast<int>(p - in + std::min(in + length - p, record_stop - q));  // the blanks
}

int convert_binary(const std::uint8_t* in, std::uint8_t* out, int length, int,
                   const std::uint16_t*) {
    std::memcpy(out, in, static_cast<std::size_t>(length));
    return length;
}

// A kanji code's conversions by shift mode: 0 with shift codes, 1 without, 2 no kanji
// conversion; the record's bytes as they are for a code without kanji.
using converter_row = std::array<record_converter::function, 3>;
template <int code>
constexpr converter_row converters_of() {
    if constexpr (!kanji_codes[code].has_kanji)
        return {convert_binary, convert_binary, convert_binary};
    else
        return {convert_text<code, true>, convert_text<code, false>, convert_bytes};
}

template <std::size_t... codes>
constexpr std::array<converter_row, sizeof...(codes)> converters_by_code(
    std::index_sequence<codes...>) {
    return {converters_of<static_cast<int>(codes)>()...};
}

// By kanji code, then by shift mode.
constexpr std::array<converter_row, kanji_codes.size()> converters =
    converters_by_code(std::make_index_sequence<kanji_codes.size()>{});

// JEF in the 1978 order.
constexpr converter_row jef_1978_converters = {convert_text<kanji_jef, true, true>,
                                               convert_text<kanji_jef, false, true>, convert_bytes};

// A short text of single-byte characters only, the blanks behind it the record's fill (most
// often the rest of a line that the record before could not hold): converted here, without
// the setup of the converter's loops (for a text shorter than shortest_long_text). False when
// the text holds a lead byte; the output may then hold some of its characters, which the
// converter writes over.
constexpr int shortest_long_text = 16;
inline bool convert_short_text(const std::uint16_t* single, const std::uint8_t* in,
                               std::uint8_t* out, int length, int text) {
    std::uint8_t* q = out;
    for (int i = 0; i < text; ++i) {
        unsigned v = single[in[i]];
        if (v <= 0xFF)
            *q++ = static_cast<std::uint8_t>(v);
        else if (v == lead_mark)
            return false;
    }
    fill_with_blanks(q, out + length);
    return true;
}

// The record with the text's end found first (a binary record has no use for it, but looking
// costs it little and saves the text records a test).
[[gnu::always_inline]] inline int convert_with(const record_converter& converter,
                                               const std::uint8_t* input, std::uint8_t* output,
                                               int text_length) {
    int length = converter.record_length;
    int text = text_end(input, std::min(text_length, length));
    // The whole text fits, and every blank behind it counts as consumed.
    if (text < shortest_long_text && converter.single != nullptr &&
        convert_short_text(converter.single, input, output, length, text))
        return length;
    return converter.convert(input, output, length, text, converter.single);
}

}  // namespace

std::uint16_t sjis_to_jis(std::uint16_t pair) {
    return jis_of_pair(pair >> 8, pair & 0xFF);
}

conversion_options run_conversion_options(const settings_record& settings) {
    return {settings.record_length, settings.kanji_code, settings.shift_mode, settings.code_page,
            settings.jef_order};
}

record_converter record_converter_for(const conversion_options& options) {
    int code = options.kanji_code;
    if (!is_kanji_code(code)) code = kanji_jef;  // none the command line gives
    int mode = options.shift_mode == 1 || options.shift_mode == 2 ? options.shift_mode : 0;
    const bool folds = folds_single_bytes(code);
    const word_table& single =
        single_tables[static_cast<std::size_t>(code_page_info_of(options.code_page).value)]
                     [folds ? 1 : 0][mode == 2 ? 1 : 0];
    const converter_row& row = code == kanji_jef && options.jef_order == jef_order_1978
                                   ? jef_1978_converters
                                   : converters[static_cast<std::size_t>(code)];
    return {row[static_cast<std::size_t>(mode)], options.record_length,
            kanji_code_info_of(code).has_kanji ? single.data() : nullptr};
}

int convert_run_record(run_state_record& state, const record_converter& converter,
                       int text_length) {
    return convert_with(converter, state.input_record_buffer.data(),
                        state.output_record_buffer.data(), text_length);
}

int convert_run_record(const run_state_record& state, const record_converter& converter,
                       int text_length, std::uint8_t* output) {
    return convert_with(converter, state.input_record_buffer.data(), output, text_length);
}

int convert_run_record(run_state_record& state, const settings_record& settings, int text_length) {
    return convert_run_record(state, record_converter_for(run_conversion_options(settings)),
                              text_length);
}

int convert_record(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                   const conversion_options& options, int text_length) {
    return convert_with(record_converter_for(options), input.data(), output.data(), text_length);
}
