// SPDX-License-Identifier: MIT
// Whole data sets back to text, fast: the records of JEF, KEIS and EJSE with shift codes (what
// hostdisk writes by default) go through byte tables and a pointer into the text, in Shift-JIS
// or straight in UTF-8.
//
// The reading is the one of decode.cpp, which stays its definition: a record that holds
// anything but single-byte characters, shift codes around runs of valid kanji and the fill
// after the last kanji (a byte that is no character, a cut shift code, EJSE's 1A 71 that may
// be the kanji 0xF9EA) is decoded again there, as is every record of the other codes and
// shift modes. decode_test.cpp compares both on every record of its corpus.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/code_pages.h"
#include "base/code_tables.h"
#include "base/kanji_code_table.h"
#include "base/settings.h"
#include "image_tool/decode.h"
#include "text/sjis.h"

namespace {

constexpr std::uint8_t fill_byte = 0x40;

// What the fast reading needs of a kanji code: each byte's single-byte character (0 for a
// byte that is none), and the Shift-JIS pair of a kanji's two bytes in two lookups: the lead
// byte and the row's parity from the first byte, the trail byte from the second.
struct fast_tables {
    shift_codes codes;
    std::array<std::uint8_t, 256> single{};
    std::array<std::uint8_t, 256> lead{};      // 0: the byte begins no kanji
    std::array<std::uint8_t, 256> run_lead{};  // the same, 0 also for the shift-out's first
    std::array<std::uint8_t, 256> odd_row{};
    std::array<std::array<std::uint8_t, 256>, 2> trail{};  // by odd_row; 0: ends no kanji
};

// The JIS row and cell of a kanji's first and second byte, as decode.cpp reads them.
unsigned row_of(std::int16_t kanji_code, unsigned first) {
    if (kanji_code == kanji_ejse) return ebcdic_to_ank[first];
    if (first >= 0xA1) return first & 0x7Fu;
    return first >= 0x80 && first <= 0x98 ? first : 0;
}
unsigned cell_of(std::int16_t kanji_code, unsigned second) {
    if (kanji_code == kanji_ejse) return ebcdic_to_ank[second];
    return second >= 0xA1 && second <= 0xFE ? second & 0x7Fu : 0;
}

fast_tables make_tables(std::int16_t kanji_code) {
    fast_tables t;
    t.codes = shift_codes_of(kanji_code);
    for (unsigned b = 0; b < 256; ++b) {
        std::uint8_t pc = ebcdic_to_ank[b];
        bool shift = b == t.codes.shift_in[0] || b == t.codes.shift_out[0];
        t.single[b] = is_single_byte(pc) && !shift ? pc : 0;
        unsigned row = row_of(kanji_code, b);
        if (row >= 0x21 && row <= 0x98) {
            t.lead[b] = static_cast<std::uint8_t>(
                jis_to_sjis(static_cast<std::uint16_t>(row << 8 | 0x21)) >> 8);
            t.odd_row[b] = row & 1;
            t.run_lead[b] = b == t.codes.shift_out[0] ? 0 : t.lead[b];
        }
        unsigned cell = cell_of(kanji_code, b);
        if (cell >= 0x21 && cell <= 0x7E)
            for (unsigned odd = 0; odd < 2; ++odd) {
                unsigned row_of_parity = odd != 0 ? 0x21 : 0x22;
                t.trail[odd][b] = static_cast<std::uint8_t>(
                    jis_to_sjis(static_cast<std::uint16_t>(row_of_parity << 8 | cell)) & 0xFF);
            }
    }
    return t;
}

// By kanji code: the tables of each code with shift codes (the others have no fast reading).
using tables_by_code = std::array<fast_tables, kanji_codes.size()>;

const tables_by_code& fast_tables_by_code() {
    static const tables_by_code tables = [] {
        tables_by_code t{};
        for (const kanji_code_info& code : kanji_codes)
            if (code.shifts.length > 0)
                t[static_cast<std::size_t>(code.value)] = make_tables(code.value);
        return t;
    }();
    return tables;
}

const fast_tables& tables_of(std::int16_t kanji_code) {
    return fast_tables_by_code()[static_cast<std::size_t>(kanji_code)];
}

// The tables hold EBCDIK's characters and the 1983 order of JEF's kanji: the other code pages
// and the 1978 order are read the way of decode.cpp.
bool has_fast_reading(const decode_options& options) {
    return options.shift == kanji_shift::with_codes && has_shift_codes(options.kanji_code) &&
           options.code_page == code_page_ebcdik && options.jef_order == jef_order_1983;
}

bool starts_with(const std::uint8_t* at, const std::uint8_t* end,
                 const std::array<std::uint8_t, 2>& code, std::size_t length) {
    return static_cast<std::size_t>(end - at) >= length && at[0] == code[0] &&
           (length == 1 || at[1] == code[1]);
}

// EJSE's 1A 71 inside a run that decode.cpp may read as the kanji 0xF9EA: the next 0x1A
// behind it stands right behind it or begins another 1A 71.
bool maybe_ejse_f9ea(const std::uint8_t* at, const std::uint8_t* end) {
    const std::uint8_t* behind = at + 2;
    const void* next = std::memchr(behind, 0x1A, static_cast<std::size_t>(end - behind));
    if (next == nullptr) return false;
    const auto* k = static_cast<const std::uint8_t*>(next);
    return k == behind || (k + 1 < end && k[1] == 0x71);
}

// Where the 0x40 bytes at the record's end begin: outside a run the blanks that the line loses,
// inside one the fill behind the last kanji.
const std::uint8_t* fill_start(record_view record) {
    const std::uint8_t* start = record.data() + record.size();
    constexpr std::uint64_t eight_fill = 0x0101010101010101u * fill_byte;
    for (std::uint64_t eight; start - record.data() >= 8; start -= 8) {
        std::memcpy(&eight, start - 8, sizeof eight);
        if (eight != eight_fill) break;
    }
    while (start > record.data() && start[-1] == fill_byte) --start;
    return start;
}

// Where the fast reading puts the characters: their Shift-JIS bytes.
struct sjis_writer {
    char* put;
    void singles(const fast_tables& t, const std::uint8_t* at, int count) {
        for (int k = 0; k < count; ++k) put[k] = static_cast<char>(t.single[at[k]]);
        put += count;
    }
    bool pair(std::uint8_t lead, std::uint8_t trail) {
        put[0] = static_cast<char>(lead);
        put[1] = static_cast<char>(trail);
        put += 2;
        return true;
    }
};

// Or straight their UTF-8, as sjis_to_utf8 would write it of their Shift-JIS bytes; false for
// a kanji that has none.
struct utf8_writer {
    char* put;
    const std::array<std::uint32_t, 256>& single;  // by the record's byte
    const std::uint32_t* utf8;                     // sjis_packed_utf8, sjis_pair_rows
    const std::uint16_t* rows;
    void singles(const fast_tables&, const std::uint8_t* at, int count) {
        for (int k = 0; k < count; ++k) put = put_packed_utf8(put, single[at[k]]);
    }
    bool pair(std::uint8_t lead, std::uint8_t trail) {
        const std::uint32_t packed = utf8[rows[lead] + trail];
        if (packed == 0) return false;
        put = put_packed_utf8(put, packed);
        return true;
    }
};

// One record through the writer (room for three bytes of each of the record's); false when
// the record needs the full reading.
template <class writer>
bool decode_fast(const fast_tables& t, bool jef, bool ejse, record_view record, writer& out,
                 decode_notes& notes) {
    const std::uint8_t* at = record.data();
    const std::uint8_t* const end = at + record.size();
    const std::uint8_t* const fill = fill_start(record);
    const std::size_t code_length = t.codes.length;
    for (;;) {
        // Single-byte characters up to a shift-in, four at a time while they can.
        while (fill - at >= 4 && t.single[at[0]] != 0 && t.single[at[1]] != 0 &&
               t.single[at[2]] != 0 && t.single[at[3]] != 0) {
            out.singles(t, at, 4);
            at += 4;
        }
        while (at < fill && t.single[*at] != 0) out.singles(t, at++, 1);
        if (at == fill) return true;
        if (!starts_with(at, end, t.codes.shift_in, code_length)) return false;
        at += code_length;
        // Kanji up to a shift-out, or to the fill that ends the record.
        for (;;) {
            // Kanji whose first byte begins no shift-out and no ideographic space.
            while (fill - at >= 2) {
                std::uint8_t lead = t.run_lead[at[0]], trail = t.trail[t.odd_row[at[0]]][at[1]];
                if (lead == 0 || trail == 0) break;
                if (!out.pair(lead, trail)) return false;
                at += 2;
            }
            if (at >= fill) {
                if (at > fill) return false;  // a kanji's second byte is the fill's first
                notes.kanji_fill += jef && end - at >= 2 ? 1 : 0;
                return true;
            }
            if (*at == t.codes.shift_out[0] &&
                starts_with(at, end, t.codes.shift_out, code_length)) {
                if (ejse && maybe_ejse_f9ea(at, end)) return false;
                at += code_length;
                break;
            }
            if (at + 1 == end) return false;
            if (jef && at[0] == fill_byte && at[1] == fill_byte) {  // the ideographic space
                if (!out.pair(0x81, 0x40)) return false;
                at += 2;
                continue;
            }
            std::uint8_t lead = t.lead[at[0]], trail = t.trail[t.odd_row[at[0]]][at[1]];
            if (lead == 0 || trail == 0 || !out.pair(lead, trail)) return false;
            at += 2;
        }
    }
}

// What decoding a record takes: the fast tables when the code and shift mode have them, and
// the room of a line that needs the full reading.
struct record_decoding {
    const decode_options& options;
    const fast_tables* t = nullptr;
    bool jef = false, ejse = false;
    std::string line, utf8;
};

record_decoding decoding_of(const decode_options& options) {
    record_decoding d{options, nullptr, false, false, {}, {}};
    d.t = has_fast_reading(options) ? &tables_of(options.kanji_code) : nullptr;
    d.jef = options.kanji_code == kanji_jef;
    d.ejse = options.kanji_code == kanji_ejse;
    return d;
}

// The line of the fast reading from start to end, without its trailing blanks, and its line
// end; returns their end.
char* end_line(char* start, char* end) {
    while (end > start && end[-1] == ' ') --end;
    *end = '\n';
    return end + 1;
}

// One record's line and line end at out (room for the record's bytes and one more); returns
// their end.
char* put_line(record_decoding& d, record_view record, char* out, decode_notes& notes) {
    sjis_writer w{out};
    if (d.t != nullptr && decode_fast(*d.t, d.jef, d.ejse, record, w, notes))
        return end_line(out, w.put);
    d.line.clear();
    append_decoded_record(record.data(), record.size(), d.options, notes, d.line);
    char* line_end = std::copy(d.line.begin(), d.line.end(), out);
    *line_end = '\n';
    return line_end + 1;
}

// The UTF-8 of each byte's single-byte character under a kanji code (0 for a byte that is
// none), and whether every one of them has one that sjis_to_utf8 writes for it alone: ASCII as
// it is, half-width katakana from the table.
struct utf8_singles {
    std::array<std::uint32_t, 256> packed{};
    bool whole = true;
    const std::uint32_t* pairs = sjis_packed_utf8();  // the UTF-8 of the kanji
    const std::uint16_t* rows = sjis_pair_rows();
};

utf8_singles make_utf8_singles(const fast_tables& t) {
    utf8_singles u;
    const std::uint32_t* utf8 = sjis_packed_utf8();
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned c = t.single[b];
        if (c == 0) continue;
        u.packed[b] = c < 0x80 ? 1u << 24 | c : utf8[c];
        if (u.packed[b] == 0 || is_lead_byte(c)) u.whole = false;
    }
    return u;
}

// The single-byte characters' UTF-8 when the fast reading goes straight to UTF-8; nullptr when
// it does not.
const utf8_singles* utf8_singles_of(const record_decoding& d) {
    if (d.t == nullptr) return nullptr;
    static const std::array<utf8_singles, kanji_codes.size()> singles = [] {
        std::array<utf8_singles, kanji_codes.size()> u{};
        for (const kanji_code_info& code : kanji_codes)
            if (code.shifts.length > 0)
                u[static_cast<std::size_t>(code.value)] = make_utf8_singles(tables_of(code.value));
        return u;
    }();
    const utf8_singles& u = singles[static_cast<std::size_t>(d.options.kanji_code)];
    return u.whole ? &u : nullptr;
}

// Both ways: the Shift-JIS for the hint and the UTF-8.
struct both_writer {
    sjis_writer sjis;
    utf8_writer utf8;
    void singles(const fast_tables& t, const std::uint8_t* at, int count) {
        sjis.singles(t, at, count);
        utf8.singles(t, at, count);
    }
    bool pair(std::uint8_t lead, std::uint8_t trail) {
        return utf8.pair(lead, trail) && sjis.pair(lead, trail);
    }
};

// Where a record's lines end: in UTF-8, and in Shift-JIS when it is made too.
struct line_ends {
    char* utf8;
    char* sjis;
};

// One record's line and line end in UTF-8 at utf8 (room for three bytes of each of the
// record's and one more), and with_sjis its Shift-JIS line at sjis (room for the record's bytes
// and one more); returns their ends. Without the fast reading, the line of the full reading
// through append_sjis_as_utf8; its replacements are counted. UTF-8 ends no character with a
// blank: the line loses the same blanks both ways.
template <bool with_sjis>
line_ends put_utf8_line(record_decoding& d, const utf8_singles* singles, record_view record,
                        char* utf8, char* sjis, std::string_view replacement, decode_notes& notes,
                        long& replaced) {
    if (singles != nullptr) {
        utf8_writer u{utf8, singles->packed, singles->pairs, singles->rows};
        if constexpr (with_sjis) {
            both_writer w{{sjis}, u};
            if (decode_fast(*d.t, d.jef, d.ejse, record, w, notes))
                return {end_line(utf8, w.utf8.put), end_line(sjis, w.sjis.put)};
        } else if (decode_fast(*d.t, d.jef, d.ejse, record, u, notes)) {
            return {end_line(utf8, u.put), nullptr};
        }
    }
    d.line.clear();
    append_decoded_record(record.data(), record.size(), d.options, notes, d.line);
    d.line += '\n';
    d.utf8.clear();
    replaced += static_cast<long>(
        append_sjis_as_utf8(d.utf8, d.line, replacement, sjis_unknown::first_byte));
    return {std::copy(d.utf8.begin(), d.utf8.end(), utf8),
            with_sjis ? std::copy(d.line.begin(), d.line.end(), sjis) : nullptr};
}

}  // namespace

void append_decoded_records(std::span<const record_view> records, const decode_options& options,
                            decode_notes& notes, std::string& out) {
    std::size_t room = 0;
    for (record_view record : records) room += record.size() + 1;  // a line is never longer
    const std::size_t room_end = out.size() + room;
    out.reserve(room_end);
    // The text grows a stretch at a time, so that only the pages it fills are touched.
    constexpr std::size_t stretch = 64 * 1024;
    std::size_t used = out.size();
    record_decoding d = decoding_of(options);
    for (record_view record : records) {
        if (out.size() - used < record.size() + 1)
            out.resize(std::min(used + std::max(record.size() + 1, stretch), room_end));
        used = static_cast<std::size_t>(put_line(d, record, out.data() + used, notes) - out.data());
    }
    out.resize(used);
}

// Out of line, so that profiles show it.
[[gnu::noinline]] char* put_decoded_utf8_records(std::span<const record_view> records,
                                                 const decode_options& options,
                                                 std::string_view replacement, decode_notes& notes,
                                                 long& replaced, char* out) {
    record_decoding d = decoding_of(options);
    const utf8_singles* singles = utf8_singles_of(d);
    for (record_view record : records)
        out = put_utf8_line<false>(d, singles, record, out, nullptr, replacement, notes, replaced)
                  .utf8;
    return out;
}

[[gnu::noinline]] char* put_decoded_utf8_records(std::span<const record_view> records,
                                                 const decode_options& options,
                                                 std::string_view replacement, decode_notes& notes,
                                                 long& replaced, char* out, char*& sjis) {
    record_decoding d = decoding_of(options);
    const utf8_singles* singles = utf8_singles_of(d);
    for (record_view record : records) {
        line_ends ends =
            put_utf8_line<true>(d, singles, record, out, sjis, replacement, notes, replaced);
        out = ends.utf8;
        sjis = ends.sjis;
    }
    return out;
}
