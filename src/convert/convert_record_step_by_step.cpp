// SPDX-License-Identifier: MIT
// The record conversion one character at a time, as convert_record.cpp's comments describe it.
// Nothing here is fast; everything is in the order a reader follows the record format.
#include <algorithm>
#include <array>
#include <string>

#include "base/code_pages.h"
#include "base/code_tables.h"
#include "base/kanji_code_table.h"
#include "convert/convert_record.h"

namespace {

std::string as_text(const std::array<std::uint8_t, 2>& bytes, std::size_t length) {
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// The two bytes of the kanji with JIS X 0208 code j (JEF in the 1978 order: the code of its
// partner when it is one of the 22 exchanged pairs).
std::string kanji_bytes(int code, unsigned j, int jef_order) {
    std::string bytes;
    if (code == kanji_jef && jef_order == jef_order_1978)
        j = jis_in_other_order(static_cast<std::uint16_t>(j));
    if (code == kanji_jef && j == 0x2121) {
        bytes = "\x40\x40";
    } else if (code == kanji_jef || code == kanji_keis) {
        bytes += static_cast<char>(j >> 8 | 0x80);
        bytes += static_cast<char>(j | 0x80);
    } else {
        unsigned first = code == kanji_ejse ? j >> 8 : jis_row_to_ank[j >> 8];
        bytes += static_cast<char>(ank_to_ebcdic[first]);
        bytes += static_cast<char>(ank_to_ebcdic[j & 0xFF]);
    }
    return bytes;
}

// The EBCDIC byte of a single-byte character in the code page (or of a lone lead byte under
// /K2); the page's substitute for a character it does not have.
char single_byte(int code, unsigned c, int page) {
    unsigned f = c;
    if (folds_single_bytes(code) && !is_lead_byte(c)) {
        if (c >= 0x61 && c <= 0x7A) f = c - 0x20;
        if (ank_to_jis_row[f] != 0) f = 0x20;
    }
    if (!is_lead_byte(f) && !page_writes(page, f)) return static_cast<char>(ebcdic_substitute);
    return static_cast<char>((*code_page_info_of(page).to_ebcdic)[f]);
}

int text_step_by_step(std::span<const std::uint8_t> in, std::span<std::uint8_t> record, int length,
                      int code, int mode, int page, int jef_order) {
    shift_codes codes = shift_codes_of(code);
    std::string shift_in = as_text(codes.shift_in, codes.length);
    std::string shift_out = as_text(codes.shift_out, codes.length);
    bool shifts = mode != 1 && mode != 2 && has_shift_codes(code);
    auto limit = static_cast<std::size_t>(length);
    std::string out;
    std::size_t i = 0;
    bool in_kanji = false;
    while (i < limit && out.size() < limit) {
        unsigned c = in[i];
        std::string bytes;
        std::size_t take = 1;
        bool next_in_kanji = in_kanji;
        if (is_lead_byte(c) && mode != 2) {
            take = 2;
            unsigned j = sjis_to_jis(static_cast<std::uint16_t>(c << 8 | in[i + 1]));
            if (shifts && !in_kanji) bytes += shift_in;
            next_in_kanji = shifts;
            bytes += kanji_bytes(code, j, jef_order);
        } else if (is_single_byte(c) || is_lead_byte(c)) {
            if (in_kanji) bytes += shift_out;
            next_in_kanji = false;
            bytes += single_byte(code, c, page);
        }
        // The character waits for the next record.
        if (!out.empty() && out.size() + bytes.size() > limit) break;
        out += bytes;
        i += take;
        in_kanji = next_in_kanji;
    }
    // The record ends: inside a run of kanji, the shift-out is written if it fits whole.
    if (in_kanji && out.size() + shift_out.size() <= limit) out += shift_out;
    out.resize(std::max(out.size(), limit), '\x40');
    std::copy_n(out.begin(), limit, record.begin());
    return static_cast<int>(i);
}

}  // namespace

int convert_record_step_by_step(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                                const conversion_options& options) {
    int code = options.kanji_code;
    if (!is_kanji_code(code)) code = kanji_jef;
    int mode = options.shift_mode == 1 || options.shift_mode == 2 ? options.shift_mode : 0;
    auto length = static_cast<std::size_t>(options.record_length);
    if (!kanji_code_info_of(code).has_kanji) {
        std::copy_n(input.begin(), length, output.begin());
        return options.record_length;
    }
    return text_step_by_step(input, output, options.record_length, code, mode, options.code_page,
                             options.jef_order);
}
