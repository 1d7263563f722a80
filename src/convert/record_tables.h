// SPDX-License-Identifier: MIT
// Lookup tables of the record conversion's loops, all derived from the code tables and the
// Shift-JIS arithmetic while compiling, and the kanji bytes written from them. Only
// convert_record.cpp uses them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/code_pages.h"
#include "base/code_tables.h"
#include "base/kanji_code_table.h"
#include "base/settings.h"

namespace record_tables {

// Shift-JIS to JIS X 0208: with s1 = (lead - (lead < 0xA0 ? 0x70 : 0xB0)) * 2, a trail byte
// below 0x9F gives J1 = s1 - 1 and J2 = trail - (trail < 0x80 ? 0x1F : 0x20), any other trail
// byte J1 = s1 and J2 = trail - 0x7E. Lead bytes 0xF0-0xFC give J1 0x7F-0x98, beyond the 94
// rows; they are converted all the same. An invalid pair gives 0.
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

using word_table = std::array<std::uint16_t, 256>;
using sum_table = std::array<std::uint32_t, 256>;

// Single-byte loop: the EBCDIC byte of a single-byte character, else one of these marks.
inline constexpr std::uint16_t dropped_mark = 0x100;  // control bytes and the like
inline constexpr std::uint16_t lead_mark = 0x200;     // a kanji lead byte

// With pairs a lead byte is marked; without (no kanji conversion) it is a byte like the others
// and goes through the code page's table. INTERNAL makes lower-case letters upper case and
// blanks a single-byte character that could be read as the first byte of a kanji (not a lead
// byte). A character that the code page does not have becomes its substitute 0x3F.
constexpr word_table make_single_table(bool internal, bool pairs, int page = code_page_ebcdik) {
    const byte_table& to_ebcdic = *code_page_info_of(page).to_ebcdic;
    word_table table{};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned f = internal && c >= 0x61 && c <= 0x7A ? c - 0x20 : c;
        if (is_lead_byte(c))
            table[c] = pairs ? lead_mark : to_ebcdic[c];
        else if (!is_single_byte(c))
            table[c] = dropped_mark;
        else if (internal && ank_to_jis_row[f] != 0)
            table[c] = 0x40;
        else if (!page_writes(page, f))
            table[c] = ebcdic_substitute;
        else
            table[c] = to_ebcdic[f];
    }
    return table;
}

inline constexpr word_table ebcdic_single = make_single_table(false, true);
inline constexpr word_table internal_single = make_single_table(true, true);
inline constexpr word_table ebcdic_bytes = make_single_table(false, false);
inline constexpr word_table internal_bytes = make_single_table(true, false);

// The four tables above for each code page: by page, then [INTERNAL][without pairs].
using single_tables_of_page = std::array<std::array<word_table, 2>, 2>;
template <std::size_t... pages>
constexpr std::array<single_tables_of_page, sizeof...(pages)> make_single_tables(
    std::index_sequence<pages...>) {
    return {single_tables_of_page{
        {{make_single_table(false, true, pages), make_single_table(false, false, pages)},
         {make_single_table(true, true, pages), make_single_table(true, false, pages)}}}...};
}
inline constexpr auto single_tables =
    make_single_tables(std::make_index_sequence<code_pages.size()>{});

// Pair loop: lead_part[lead] + trail_part[trail] is above 0xFFFF when the loop leaves the pair
// to the careful way (an invalid pair; lead byte 0xF0, whose J1 0x7F | 0x80 would carry in the
// sum; under JEF trail byte 0x40, to keep the test for the ideographic space 0x8140 out of the
// loop); else its low byte is J1 (JEF and KEIS: J1 | 0x80) and its high byte the second
// kanji byte (JEF and KEIS: J2 | 0x80; EJSE and INTERNAL: ank_to_ebcdic[J2]).
inline constexpr std::uint32_t refused = 0x10000;

constexpr sum_table make_lead_part(bool top_bit) {
    sum_table table{};
    for (unsigned c = 0; c < 256; ++c) {
        unsigned j1 = jis_of_pair(c, 0x40) >> 8;  // the row of a trail byte below 0x9F
        table[c] = j1 == 0 || (top_bit && c == 0xF0) ? refused : top_bit ? j1 | 0x80 : j1;
    }
    return table;
}

constexpr sum_table make_trail_part(bool top_bit, bool refuse_0x40 = false) {
    sum_table table{};
    for (unsigned t = 0; t < 256; ++t) {
        unsigned j = refuse_0x40 && t == 0x40 ? 0 : jis_of_pair(0x81, t);
        unsigned step = (j >> 8) - 0x21;  // 1 where the trail byte takes the pair's even row
        unsigned second = top_bit ? (j & 0xFF) | 0x80 : ank_to_ebcdic[j & 0xFF];
        table[t] = j == 0 ? refused : second << 8 | step;
    }
    return table;
}

inline constexpr sum_table lead_with_top_bit = make_lead_part(true);
inline constexpr sum_table trail_with_top_bit = make_trail_part(true);
inline constexpr sum_table trail_jef = make_trail_part(true, true);
inline constexpr sum_table lead_plain = make_lead_part(false);
inline constexpr sum_table trail_ebcdic = make_trail_part(false);

constexpr byte_table make_internal_first() {
    byte_table table{};
    for (unsigned j1 = 0; j1 < 256; ++j1) table[j1] = ank_to_ebcdic[jis_row_to_ank[j1]];
    return table;
}

// INTERNAL's first kanji byte by J1 (EJSE's is ank_to_ebcdic[J1]).
inline constexpr byte_table internal_first = make_internal_first();

// The two kanji bytes of J, the careful way (any pair, invalid ones included); old_order: JEF
// in the 1978 order, the 22 exchanged pairs written with each other's codes.
template <int code, bool old_order = false>
constexpr void put_kanji(std::uint8_t* out, unsigned j) {
    if constexpr (old_order) j = jis_in_other_order(static_cast<std::uint16_t>(j));
    unsigned j1 = j >> 8, j2 = j & 0xFF;
    if (code == kanji_jef && j == 0x2121) {
        out[0] = out[1] = 0x40;  // the ideographic space
    } else if (code == kanji_jef || code == kanji_keis) {
        out[0] = static_cast<std::uint8_t>(j1 | 0x80);
        out[1] = static_cast<std::uint8_t>(j2 | 0x80);
    } else {
        out[0] = code == kanji_ejse ? ank_to_ebcdic[j1] : internal_first[j1];
        out[1] = ank_to_ebcdic[j2];
    }
}

// The same from the sum of the pair loop's tables, when they do not refuse the pair (they
// refuse JEF's ideographic space, so it needs no test here).
template <int code>
constexpr void put_kanji_sum(std::uint8_t* out, std::uint32_t sum) {
    if constexpr (code == kanji_jef || code == kanji_keis) {
        if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
            out[0] = static_cast<std::uint8_t>(sum);
            out[1] = static_cast<std::uint8_t>(sum >> 8);
        } else {
            std::uint16_t bytes = static_cast<std::uint16_t>(sum);  // J1 first in memory
            std::memcpy(out, &bytes, 2);
        }
    } else {
        out[0] = code == kanji_ejse ? ank_to_ebcdic[sum & 0xFF] : internal_first[sum & 0xFF];
        out[1] = static_cast<std::uint8_t>(sum >> 8);
    }
}

// The kanji of JEF's 1978 order that the pair loop leaves to the careful way: bit J % 64 of word
// J / 64 for the JIS code J | 0x8080 of each of the 44 codes (the low 16 bits of a JEF sum,
// J1 | 0x80 in the low byte).
constexpr std::array<std::uint64_t, 1024> make_exchanged_sums() {
    std::array<std::uint64_t, 1024> bits{};
    for (const auto& pair : jef_exchanged_pairs)
        for (unsigned j : pair) {
            unsigned sum = ((j & 0xFF) | 0x80) << 8 | ((j >> 8) | 0x80);
            bits[sum / 64] |= std::uint64_t{1} << (sum % 64);
        }
    return bits;
}
inline constexpr std::array<std::uint64_t, 1024> exchanged_sums = make_exchanged_sums();

template <int code, bool old_order = false>
constexpr std::uint32_t pair_sum(unsigned lead, unsigned trail) {
    if constexpr (old_order) {
        std::uint32_t sum = lead_with_top_bit[lead] + trail_jef[trail];
        if (sum < refused && (exchanged_sums[sum / 64 % 1024] >> (sum % 64) & 1u) != 0)
            return refused;
        return sum;
    }
    if constexpr (code == kanji_jef) return lead_with_top_bit[lead] + trail_jef[trail];
    if constexpr (code == kanji_keis) return lead_with_top_bit[lead] + trail_with_top_bit[trail];
    return lead_plain[lead] + trail_ebcdic[trail];
}

// A pair that the pair loop refuses. JEF's trail byte 0x40 (among them the ideographic space)
// is common enough to take KEIS's tables rather than the arithmetic.
template <int code, bool old_order = false>
inline void put_refused_pair(std::uint8_t* out, unsigned lead, unsigned trail) {
    if constexpr (old_order) {
        put_kanji<code, true>(out, jis_of_pair(lead, trail));
        return;
    }
    if constexpr (code == kanji_jef) {
        std::uint32_t sum = pair_sum<kanji_keis>(lead, trail);
        if (sum < refused) {
            put_kanji_sum<code>(out, sum == 0xA1A1 ? 0x4040 : sum);
            return;
        }
    }
    put_kanji<code>(out, jis_of_pair(lead, trail));
}

// The pair loop takes every valid pair but JEF's and KEIS's lead byte 0xF0 and JEF's trail
// byte 0x40, and agrees with the careful way on each.
template <int code>
constexpr bool pair_loop_is_exact() {
    constexpr bool top_bit = code == kanji_jef || code == kanji_keis;
    for (unsigned c = 0; c < 256; ++c) {
        bool lead_taken = is_lead_byte(c) && !(top_bit && c == 0xF0);
        bool trail_taken = is_trail_byte(c) && !(code == kanji_jef && c == 0x40);
        if ((pair_sum<code>(c, 0x41) < refused) != lead_taken) return false;
        if ((pair_sum<code>(0x88, c) < refused) != trail_taken) return false;
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            std::uint32_t sum = pair_sum<code>(lead, trail);
            if (sum >= refused) continue;
            std::uint8_t fast[2] = {}, careful[2] = {};
            put_kanji_sum<code>(fast, sum);
            put_kanji<code>(careful, jis_of_pair(lead, trail));
            if (fast[0] != careful[0] || fast[1] != careful[1]) return false;
        }
    }
    return true;
}
// One check a code, each its own constant expression: one for all of them would go past the
// steps that a compiler allows one evaluation (clang's 1,048,576).
template <std::size_t code>
struct pair_loop_check {
    static_assert(!kanji_codes[code].has_kanji || pair_loop_is_exact<static_cast<int>(code)>());
};
template <std::size_t... codes>
constexpr bool pair_loops_checked(std::index_sequence<codes...>) {
    return ((sizeof(pair_loop_check<codes>) > 0) && ...);
}
static_assert(pair_loops_checked(std::make_index_sequence<kanji_codes.size()>{}));

// JEF's 1978 order: the pair loop leaves exactly the 44 exchanged codes to the careful way
// and takes every other pair as the 1983 order does.
constexpr bool old_order_loop_is_exact() {
    int left = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            std::uint32_t old_sum = pair_sum<kanji_jef, true>(lead, trail);
            std::uint32_t sum = pair_sum<kanji_jef>(lead, trail);
            if (old_sum == sum) continue;
            unsigned j = jis_of_pair(lead, trail);
            if (old_sum != refused || jis_in_other_order(static_cast<std::uint16_t>(j)) == j)
                return false;
            ++left;
        }
    }
    return left == 44;
}
static_assert(old_order_loop_is_exact());

}  // namespace record_tables
