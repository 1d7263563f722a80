// SPDX-License-Identifier: MIT
// Records back to text.
//
// Single-byte characters go back through the code page's table (ebcdic_to_ank for EBCDIK); a
// byte whose PC code is no printable ASCII character or half-width katakana of the page is no
// character of a text record and becomes '?'.
//
// JEF and KEIS kanji are the JIS X 0208 row and cell with the top bit set (JEF's ideographic
// space is 0x40 0x40; in the 1978 order the 22 exchanged pairs are read with each other's codes);
// EJSE kanji are the row and cell taken through ebcdic_to_ank; an INTERNAL
// kanji begins with a byte whose PC code jis_row_to_ank gives a row (ank_to_jis_row undoes it),
// and INTERNAL needs no shift codes because no single-byte character takes such a byte. The JIS
// code becomes Shift-JIS by the standard arithmetic.
//
// With shift codes (JEF 0x28 / 0x29, KEIS 0x0A 0x42 / 0x0A 0x41, EJSE 0x1A 0x70 / 0x1A 0x71)
// the reading is exact, but for EJSE's user-defined kanji 0xF9EA, whose bytes are the
// shift-out's (ejse_f9ea_here). A record that ends inside a run of kanji has no shift-out: what
// follows the last kanji there is the 0x40 fill, which for JEF could also be ideographic spaces; it
// is taken as fill. Without shift codes nothing marks a kanji: JEF and KEIS kanji bytes are also
// upper-case letters, digits and katakana, and EJSE kanji bytes are always two printable ASCII
// characters. The record is then read the likeliest way (decode_by_likelihood), and JEF's
// 0x40 0x40 is two blanks. INTERNAL reads exactly either way.
//
// Records written without kanji conversion give back each byte's PC code,
// lead and trail bytes of Shift-JIS included.
#include "image_tool/decode.h"

#include <array>
#include <vector>

#include "base/code_pages.h"
#include "base/code_tables.h"
#include "base/kanji_code_table.h"
#include "base/settings.h"

namespace {

bool is_cell(unsigned j) {
    return j >= 0x21 && j <= 0x7E;
}
bool is_row(unsigned j) {
    return j >= 0x21 && j <= 0x98;
}

// The JIS code of a kanji's two bytes in the code, 0 when they are none.
unsigned kanji_jis(const decode_options& options, std::uint8_t first, std::uint8_t second) {
    const std::int16_t kanji_code = options.kanji_code;
    switch (kanji_code) {
        case kanji_jef:
        case kanji_keis: {
            if (kanji_code == kanji_jef && first == 0x40 && second == 0x40) return 0x2121;
            if (second < 0xA1 || second > 0xFE) return 0;
            unsigned row = first >= 0xA1 ? first & 0x7Fu : first;  // 0xA1-0xFF, or 0x80-0x98
            if (first >= 0xA1 || (first >= 0x80 && first <= 0x98)) {
                unsigned jis = row << 8 | (second & 0x7Fu);
                if (kanji_code == kanji_jef && options.jef_order == jef_order_1978)
                    jis = jis_in_other_order(static_cast<std::uint16_t>(jis));
                return jis;
            }
            return 0;
        }
        case kanji_ejse: {
            unsigned row = ebcdic_to_ank[first], cell = ebcdic_to_ank[second];
            return is_row(row) && is_cell(cell) ? row << 8 | cell : 0;
        }
        case kanji_internal: {
            unsigned row = ank_to_jis_row[ebcdic_to_ank[first]], cell = ebcdic_to_ank[second];
            return row != 0 && is_cell(cell) ? row << 8 | cell : 0;
        }
        default:
            return 0;
    }
}

struct record_reader {
    const std::uint8_t* bytes;
    std::size_t length;
    std::size_t at = 0;
    std::string& line;        // the record's text is appended
    const byte_table& to_pc;  // the code page's
    int page;

    // A byte's single-byte character in the page (its PC code), or 0 when it is none.
    std::uint8_t single_at(std::size_t k) const {
        std::uint8_t pc = to_pc[bytes[k]];
        return is_single_byte(pc) && page_writes(page, pc) ? pc : 0;
    }

    bool starts_with(const std::array<std::uint8_t, 2>& code, std::size_t code_length) const {
        if (code_length == 0 || at + code_length > length) return false;
        for (std::size_t k = 0; k < code_length; ++k)
            if (bytes[at + k] != code[k]) return false;
        return true;
    }
    // A shift code cut off by the end of the record (only an unmended writer leaves one).
    bool cut_shift_code(const shift_codes& codes) const {
        return codes.length == 2 && at + 1 == length &&
               (bytes[at] == codes.shift_in[0] || bytes[at] == codes.shift_out[0]);
    }
    bool rest_is_fill() const {
        for (std::size_t k = at; k < length; ++k)
            if (bytes[k] != 0x40) return false;
        return true;
    }
    void put_kanji(unsigned jis) {
        std::uint16_t pair = jis_to_sjis(static_cast<std::uint16_t>(jis));
        line.push_back(static_cast<char>(pair >> 8));
        line.push_back(static_cast<char>(pair & 0xFF));
        at += 2;
    }
    void put_unknown(decode_notes& notes) {
        line.push_back('?');
        ++notes.unknown_bytes;
        ++at;
    }
    void put_single(std::int16_t kanji_code, decode_notes& notes) {
        std::uint8_t pc = single_at(at);
        if (pc == 0) return put_unknown(notes);
        if (folds_single_bytes(kanji_code) && pc >= 'A' && pc <= 'Z') ++notes.folded_letters;
        line.push_back(static_cast<char>(pc));
        ++at;
    }
    unsigned pair_jis(const decode_options& options) const {
        return at + 1 < length ? kanji_jis(options, bytes[at], bytes[at + 1]) : 0;
    }
};

// EJSE writes the user-defined kanji 0xF9EA (JIS 0x926C) as 1A 71, the bytes of its shift-out.
// Inside a run they are that kanji where a shift-out cannot stand: right before another 0x1A
// (behind a shift-out come single-byte characters, which never take 0x1A, or the record's
// end), or when the next 0x1A begins a second shift-out (none is written outside a run); such
// a reading is noted. Elsewhere they are the shift-out, which they nearly always are; at the
// end of a record (before nothing, or one 0x40) they could also be the kanji, and nothing
// tells.
constexpr unsigned ejse_f9ea_jis = 0x926C;

bool ejse_f9ea_here(const record_reader& r, decode_notes& notes) {
    std::size_t behind = r.at + 2;
    for (std::size_t k = behind; k < r.length; ++k) {
        if (r.bytes[k] != 0x1A) continue;
        bool f9ea = k == behind || (k + 1 < r.length && r.bytes[k + 1] == 0x71);
        notes.ejse_f9ea += f9ea ? 1 : 0;
        return f9ea;
    }
    return false;
}

// The kanji of the pair inside a run; bytes that are none come out as a pair of unknowns.
void put_pair(record_reader& r, const decode_options& options, decode_notes& notes) {
    if (unsigned jis = r.pair_jis(options); jis != 0) {
        r.put_kanji(jis);
    } else {
        r.put_unknown(notes);  // bytes inside a run come in pairs
        if (r.at < r.length) r.put_unknown(notes);
    }
}

void decode_with_shift_codes(record_reader& r, const decode_options& options, decode_notes& notes) {
    const shift_codes codes = shift_codes_of(options.kanji_code);
    const bool ejse = options.kanji_code == kanji_ejse;
    // A byte that begins no shift code, outside a run: a single-byte character.
    auto plain = [&](std::uint8_t b) {
        return codes.length == 0 || (b != codes.shift_in[0] && b != codes.shift_out[0]);
    };
    bool in_kanji = false;
    while (r.at < r.length) {
        if (!in_kanji && plain(r.bytes[r.at])) {
            do r.put_single(options.kanji_code, notes);
            while (r.at < r.length && plain(r.bytes[r.at]));
            continue;
        }
        // Likewise inside a run, where such a byte but the fill's 0x40 begins a kanji.
        if (in_kanji && plain(r.bytes[r.at]) && r.bytes[r.at] != 0x40) {
            put_pair(r, options, notes);
            continue;
        }
        // Inside a run a shift-in is never written: there those bytes are a kanji (EJSE's
        // user-defined row 0x92 has such kanji). Outside a run a shift-out is never written.
        if (!in_kanji && r.starts_with(codes.shift_in, codes.length)) {
            in_kanji = true;
            r.at += codes.length;
        } else if (ejse && in_kanji && r.starts_with(codes.shift_out, codes.length) &&
                   ejse_f9ea_here(r, notes)) {
            r.put_kanji(ejse_f9ea_jis);
        } else if (r.starts_with(codes.shift_out, codes.length)) {
            in_kanji = false;
            r.at += codes.length;
        } else if (r.cut_shift_code(codes)) {
            break;
        } else if (!in_kanji) {
            r.put_single(options.kanji_code, notes);
        } else if (r.rest_is_fill()) {
            if (options.kanji_code == kanji_jef && r.length - r.at >= 2) ++notes.kanji_fill;
            break;
        } else {
            put_pair(r, options, notes);
        }
    }
}

// INTERNAL marks its kanji by their first byte: its records read the same with or without
// shift codes.
void decode_internal(record_reader& r, const decode_options& options, decode_notes& notes) {
    const std::int16_t kanji_code = options.kanji_code;
    while (r.at < r.length) {
        if (unsigned jis = r.pair_jis(options); jis != 0) {
            r.put_kanji(jis);
        } else if (ank_to_jis_row[ebcdic_to_ank[r.bytes[r.at]]] != 0) {
            r.put_unknown(notes);  // a kanji's first byte without a second
        } else {
            r.put_single(kanji_code, notes);
        }
    }
}

// How likely a reading is, per character: single_byte_likelihood and kanji_likelihood.
// Entering a run of kanji costs 4. So two upper-case letters or digits among single-byte
// characters stay single-byte (a tie goes to the single-byte reading), while kanji next to
// kanji, and a kanji whose bytes would otherwise be katakana, are read as kanji. Upper-case
// letters inside a run of kanji are the reading's weak point.
constexpr int entering_kanji = 4;

// Without shift codes, the reading of the whole record with the highest score: a dynamic
// program from the record's end over the position and the kind of the character before it
// (0 single-byte, 1 kanji; a record begins among single-byte characters). Shift codes met on
// the way are passed over; EJSE's are counted, as they are the bytes of the user-defined kanji
// 0xF9E9 and 0xF9EA too.
void decode_by_likelihood(record_reader& r, const decode_options& options, decode_notes& notes) {
    const shift_codes codes = shift_codes_of(options.kanji_code);
    const std::size_t n = r.length;
    std::vector<std::array<int, 2>> best(n + 2, {0, 0});
    std::vector<std::array<bool, 2>> kanji(n + 1, {false, false});  // the reading chosen
    auto is_shift_code = [&] {
        return r.starts_with(codes.shift_in, codes.length) ||
               r.starts_with(codes.shift_out, codes.length);
    };
    for (std::size_t i = n; i-- > 0;) {
        r.at = i;
        if (is_shift_code()) {
            best[i] = best[i + codes.length];
            continue;
        }
        int single = single_byte_likelihood(r.single_at(i));  // 0: none, -10
        unsigned jis = r.pair_jis(options);
        bool blanks = options.kanji_code == kanji_jef && jis == 0x2121;  // 0x40 0x40
        for (int before = 0; before < 2; ++before) {
            best[i][before] = single + best[i + 1][0];
            if (jis == 0 || blanks) continue;
            int as_kanji =
                kanji_likelihood(jis) - (before == 0 ? entering_kanji : 0) + best[i + 2][1];
            if (as_kanji > best[i][before]) {
                best[i][before] = as_kanji;
                kanji[i][before] = true;
            }
        }
    }
    r.at = 0;
    int before = 0;
    while (r.at < n) {
        if (is_shift_code()) {
            if (options.kanji_code == kanji_ejse) ++notes.ejse_shift_bytes;
            r.at += codes.length;
        } else if (kanji[r.at][before]) {
            if (r.single_at(r.at) != 0 && r.single_at(r.at + 1) != 0) ++notes.guessed_kanji;
            r.put_kanji(r.pair_jis(options));
            before = 1;
        } else {
            r.put_single(options.kanji_code, notes);
            before = 0;
        }
    }
}

// Each byte's PC code; Shift-JIS lead bytes and the single-byte characters are text.
void decode_not_converted(record_reader& r, const decode_options& options, decode_notes& notes) {
    while (r.at < r.length) {
        std::uint8_t pc = r.to_pc[r.bytes[r.at]];
        if (is_lead_byte(pc)) {
            r.line.push_back(static_cast<char>(pc));
            ++r.at;
        } else {
            r.put_single(options.kanji_code, notes);
        }
    }
}

}  // namespace

int single_byte_likelihood(std::uint8_t pc) {
    if (pc >= 0x20 && pc <= 0x7E) return 4;
    return is_single_byte(pc) ? 1 : -10;
}

int kanji_likelihood(unsigned jis) {
    unsigned row = jis >> 8;
    if (row == 0x21) return 12;
    if (row == 0x24 || row == 0x25 || (row >= 0x30 && row <= 0x4F)) return 10;
    if (row >= 0x70 && row <= 0x74) return 4;
    if ((row >= 0x22 && row <= 0x28) || (row >= 0x50 && row <= 0x6F)) return 8;
    return -1000;  // never chosen
}

std::uint16_t jis_to_sjis(std::uint16_t jis) {
    unsigned row = jis >> 8, cell = jis & 0xFFu;
    if (!is_row(row) || !is_cell(cell)) return 0;
    unsigned lead = ((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0);
    unsigned trail = (row & 1) != 0 ? cell + (cell < 0x60 ? 0x1F : 0x20) : cell + 0x7E;
    return static_cast<std::uint16_t>(lead << 8 | trail);
}

std::string decode_record(const std::uint8_t* record, std::size_t length,
                          const decode_options& options, decode_notes& notes) {
    std::string line;
    line.reserve(length);
    append_decoded_record(record, length, options, notes, line);
    return line;
}

void append_decoded_record(const std::uint8_t* record, std::size_t length,
                           const decode_options& options, decode_notes& notes, std::string& out) {
    const std::size_t start = out.size();
    const code_page_info& page = code_page_info_of(options.code_page);
    record_reader reader{record, length, 0, out, *page.to_pc, page.value};
    switch (options.shift) {
        case kanji_shift::with_codes:
            if (marks_kanji_by_first_byte(options.kanji_code))
                decode_internal(reader, options, notes);
            else
                decode_with_shift_codes(reader, options, notes);
            break;
        case kanji_shift::without_codes:
            if (marks_kanji_by_first_byte(options.kanji_code))
                decode_internal(reader, options, notes);
            else
                decode_by_likelihood(reader, options, notes);
            break;
        case kanji_shift::not_converted:
            decode_not_converted(reader, options, notes);
            break;
    }
    while (out.size() > start && out.back() == ' ') out.pop_back();
    // A blank inside the line may have been one of the symbols that INTERNAL blanks (a
    // Shift-JIS byte 0x20 is always a blank: no kanji byte takes that value).
    if (folds_single_bytes(options.kanji_code))
        for (std::size_t i = start; i < out.size(); ++i)
            notes.blanked_symbols += out[i] == ' ' ? 1 : 0;
}
