// Conversion of one text record from the PC code into the mainframe's code.
//
// The PC text is Shift-JIS: ASCII (0x20-0x7E) and half-width katakana (0xA1-0xDF) take one
// byte, a kanji takes a lead byte (0x81-0x9F, 0xE0-0xFC) and a trail byte (0x40-0x7E,
// 0x80-0xFC). A pair is read as its JIS X 0208 code J, row byte J1 and cell byte J2, both in
// 0x21-0x7E: with s1 = (lead - (lead < 0xA0 ? 0x70 : 0xB0)) * 2, a trail below 0x9F gives
// J1 = s1 - 1 and J2 = trail - (trail < 0x80 ? 0x1F : 0x20), any other trail J1 = s1 and
// J2 = trail - 0x7E. Single-byte characters become EBCDIC with katakana through ank_to_ebcdic;
// the other bytes (controls, 0x7F, 0x80, 0xA0, 0xFD-0xFF) are dropped, leaving no blank.
//
// JEF: a kanji is J1 and J2 with the top bit set (J | 0x8080, the bytes EUC-JP gives a JIS X
// 0208 character), except the ideographic space, which is two EBCDIC blanks 0x40 0x40. A run of
// kanji opens with the shift-in 0x28 and closes with the shift-out 0x29.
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
// The shift state starts afresh with every record, and a record never ends in a shift-out.
// A record is filled with 0x40 behind the last character. The bytes that one input character
// gives (with the shift code in front of it) are never cut at the record end when the record
// already holds output: the character is left for the next record instead. Only a character
// that does not fit even into an empty record is cut, so that every record makes progress.
#include "convert/convert_record.h"

#include <cstring>

#include "convert/code_tables.h"
#include "driver/settings.h"

namespace {

constexpr bool is_lead_byte(unsigned c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
constexpr bool is_trail_byte(unsigned t) {
    return t >= 0x40 && t <= 0xFC && t != 0x7F;
}
constexpr bool is_single_byte(unsigned c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
}

constexpr std::uint16_t jis_of_pair(unsigned lead, unsigned trail) {
    if (!is_lead_byte(lead) || !is_trail_byte(trail)) return 0;
    unsigned row = (lead - (lead < 0xA0 ? 0x70 : 0xB0)) * 2;
    unsigned cell = trail - 0x7E;
    if (trail < 0x9F) {
        row -= 1;
        cell = trail - (trail < 0x80 ? 0x1F : 0x20);
    }
    return static_cast<std::uint16_t>(row << 8 | cell);
}

// The fast form of jis_of_pair for the loops below: lead_row[lead] + trail_part[trail] is J
// with its bytes swapped (J1 in the low byte), valid when trail_part is not 0. lead_row is 0
// for every byte that is no lead byte.
constexpr byte_table make_lead_row() {
    byte_table table{};
    for (unsigned c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(jis_of_pair(c, 0x40) >> 8);
    return table;
}

constexpr std::array<std::uint16_t, 256> make_trail_part() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned t = 0; t < 256; ++t) {
        std::uint16_t j = jis_of_pair(0x81, t);
        if (j != 0) table[t] = static_cast<std::uint16_t>((j & 0xFF) << 8 | ((j >> 8) - 0x21));
    }
    return table;
}

constexpr byte_table lead_row = make_lead_row();
constexpr std::array<std::uint16_t, 256> trail_part = make_trail_part();

constexpr unsigned swapped_jis(unsigned lead, unsigned trail) {
    unsigned part = trail_part[trail];
    return part != 0 ? lead_row[lead] + part : 0;
}

constexpr bool fast_form_is_exact() {
    for (unsigned lead = 0x80; lead < 256; ++lead) {
        if (!is_lead_byte(lead)) continue;
        for (unsigned t = 0; t < 256; ++t) {
            unsigned j = jis_of_pair(lead, t), s = swapped_jis(lead, t);
            if ((s >> 8 | (s & 0xFF) << 8) != j) return false;
        }
    }
    return true;
}
static_assert(fast_form_is_exact());

// What one byte is, as the loops see it.
enum : std::uint8_t { dropped = 0, single = 1, lead = 2 };

constexpr byte_table make_byte_classes(bool pairs) {
    byte_table table{};
    for (unsigned c = 0; c < 256; ++c) {
        if (is_lead_byte(c))
            table[c] = pairs ? lead : single;
        else if (is_single_byte(c))
            table[c] = single;
    }
    return table;
}

constexpr byte_table classes_with_pairs = make_byte_classes(true);
constexpr byte_table classes_without_pairs = make_byte_classes(false);

// The single-byte character of INTERNAL: upper case, and a blank where the code could be read
// as the first byte of a kanji.
constexpr byte_table make_internal_single() {
    byte_table table{};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned f = c >= 0x61 && c <= 0x7A ? c - 0x20 : c;
        table[c] = ank_to_jis_row[f] != 0 ? 0x40 : ank_to_ebcdic[f];
    }
    return table;
}

// Without pairs (no kanji conversion) a lead byte is a single byte and is not blanked.
constexpr byte_table make_internal_bytes() {
    byte_table table = make_internal_single();
    for (unsigned c = 0; c < 256; ++c) {
        if (is_lead_byte(c)) table[c] = ank_to_ebcdic[c];
    }
    return table;
}

constexpr byte_table internal_single = make_internal_single();
constexpr byte_table internal_bytes = make_internal_bytes();

constexpr byte_table make_internal_first() {
    byte_table table{};
    for (unsigned j1 = 0; j1 < 256; ++j1) table[j1] = ank_to_ebcdic[jis_row_to_ank[j1]];
    return table;
}

constexpr byte_table internal_first = make_internal_first();

struct shift_codes {
    int length;  // 0, 1 or 2 bytes
    std::uint8_t in[2];
    std::uint8_t out[2];
};

constexpr shift_codes shift_codes_of(int code) {
    switch (code) {
        case kanji_jef:
            return {1, {0x28, 0}, {0x29, 0}};
        case kanji_keis:
            return {2, {0x0A, 0x42}, {0x0A, 0x41}};
        case kanji_ejse:
            return {2, {0x1A, 0x70}, {0x1A, 0x71}};
        default:
            return {0, {0, 0}, {0, 0}};
    }
}

// The two kanji bytes of a pair.
template <int code>
inline void put_kanji(std::uint8_t* out, unsigned lead, unsigned trail) {
    unsigned j = swapped_jis(lead, trail);
    if constexpr (code == kanji_jef || code == kanji_keis) {
        j |= 0x8080;
        if (code == kanji_jef && j == 0xA1A1) j = 0x4040;  // the ideographic space
        out[0] = static_cast<std::uint8_t>(j);
        out[1] = static_cast<std::uint8_t>(j >> 8);
    } else if constexpr (code == kanji_ejse) {
        out[0] = ank_to_ebcdic[j & 0xFF];
        out[1] = ank_to_ebcdic[j >> 8];
    } else {
        out[0] = internal_first[j & 0xFF];
        out[1] = ank_to_ebcdic[j >> 8];
    }
}

constexpr std::uint64_t byte_times(std::uint64_t b) {
    return b * 0x0101010101010101u;
}

// Converts eight bytes at once while they are all printable ASCII (a run of blanks at one
// store), and as long as the input and the record both have eight positions left.
inline void convert_ascii_run(const std::uint8_t* in, std::uint8_t* out, int& i, int& k, int length,
                              const byte_table& table) {
    while (i + 8 <= length && k + 8 <= length) {
        std::uint64_t w;
        std::memcpy(&w, in + i, 8);
        if (w == byte_times(0x20)) {
            std::uint64_t blanks = byte_times(0x40);
            std::memcpy(out + k, &blanks, 8);
        } else {
            if (((w | (w + byte_times(0x01)) | (w - byte_times(0x20))) & byte_times(0x80)) != 0)
                return;
            for (int n = 0; n < 8; ++n) out[k + n] = table[in[i + n]];
        }
        i += 8;
        k += 8;
    }
}

// Converts a run of pairs as long as the record has room for them whole; i may end at
// length + 1 when the run's last lead byte stood at the last input position.
template <int code>
inline void convert_kanji_run(const std::uint8_t* in, std::uint8_t* out, int& i, int& k,
                              int length) {
    while (i < length && k + 2 <= length && lead_row[in[i]] != 0) {
        put_kanji<code>(out + k, in[i], in[i + 1]);
        i += 2;
        k += 2;
    }
}

inline void put_shift(std::uint8_t* out, int& k, const std::uint8_t* bytes, int length) {
    for (int n = 0; n < length; ++n) out[k++] = bytes[n];
}

// Every kanji code but BINARY, with pairs (shift_mode 0 or 1). Outside a run of kanji and
// inside one the loops differ only in what a shift code costs.
template <int code, bool with_shifts>
int convert_text(const std::uint8_t* in, std::uint8_t* out, int length) {
    constexpr shift_codes shift = with_shifts ? shift_codes_of(code) : shift_codes{0, {}, {}};
    const byte_table& single_table = code == kanji_internal ? internal_single : ank_to_ebcdic;
    int i = 0, k = 0;
    bool in_kanji = false;
    while (i < length && k < length) {
        if (!in_kanji) convert_ascii_run(in, out, i, k, length, single_table);
        if (i >= length || k >= length) break;
        unsigned c = in[i];
        std::uint8_t kind = classes_with_pairs[c];
        if (kind == dropped) {
            ++i;
        } else if (kind == single) {
            int shift_length = in_kanji ? shift.length : 0;
            if (k > 0 && k + shift_length + 1 > length) break;
            if (in_kanji) put_shift(out, k, shift.out, shift.length);
            in_kanji = false;
            out[k++] = single_table[c];
            ++i;
        } else {
            int shift_length = in_kanji ? 0 : shift.length;
            if (k > 0 && k + shift_length + 2 > length) break;
            if (!in_kanji) put_shift(out, k, shift.in, shift.length);
            in_kanji = shift.length != 0;
            put_kanji<code>(out + k, c, in[i + 1]);
            i += 2;
            k += 2;
            convert_kanji_run<code>(in, out, i, k, length);
        }
    }
    if (k < length) std::memset(out + k, 0x40, static_cast<std::size_t>(length - k));
    return i;
}

// shift_mode 2: every byte by itself.
int convert_bytes(const std::uint8_t* in, std::uint8_t* out, int length,
                  const byte_table& ascii_table, const byte_table& byte_table_of_code) {
    int i = 0, k = 0;
    while (i < length && k < length) {
        convert_ascii_run(in, out, i, k, length, ascii_table);
        if (i >= length || k >= length) break;
        unsigned c = in[i++];
        if (classes_without_pairs[c] != dropped) out[k++] = byte_table_of_code[c];
    }
    if (k < length) std::memset(out + k, 0x40, static_cast<std::size_t>(length - k));
    return i;
}

template <int code>
int convert_with_mode(const std::uint8_t* in, std::uint8_t* out, int length, int shift_mode) {
    if (shift_mode == 2) {
        if (code == kanji_internal)
            return convert_bytes(in, out, length, internal_single, internal_bytes);
        return convert_bytes(in, out, length, ank_to_ebcdic, ank_to_ebcdic);
    }
    if (shift_mode == 1) return convert_text<code, false>(in, out, length);
    return convert_text<code, true>(in, out, length);
}

}  // namespace

std::uint16_t sjis_to_jis(std::uint16_t pair) {
    return jis_of_pair(pair >> 8, pair & 0xFF);
}

int convert_record() {
    const std::uint8_t* in = settings.input_record_buffer.data();
    std::uint8_t* out = settings.output_record_buffer.data();
    int length = settings.record_length;
    switch (settings.kanji_code) {
        case kanji_binary:
            std::memcpy(out, in, static_cast<std::size_t>(length));
            return length;
        case kanji_jef:
            return convert_with_mode<kanji_jef>(in, out, length, settings.shift_mode);
        case kanji_keis:
            return convert_with_mode<kanji_keis>(in, out, length, settings.shift_mode);
        case kanji_ejse:
            return convert_with_mode<kanji_ejse>(in, out, length, settings.shift_mode);
        case kanji_internal:
            return convert_with_mode<kanji_internal>(in, out, length, settings.shift_mode);
        default:  // the command line admits no other code; take the default one
            return convert_with_mode<kanji_jef>(in, out, length, settings.shift_mode);
    }
}
