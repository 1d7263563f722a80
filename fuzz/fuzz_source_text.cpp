// SPDX-License-Identifier: MIT
// UTF-8 source text into Shift-JIS, and the look of a file's code, for any bytes. The Shift-JIS
// is whole characters of the table (each reads back and is written again with the same code),
// keeps the line ends, and takes at most two bytes for each input byte; the geta marks are at
// least as many as the characters counted, whose lines rise and lie inside the text. A byte
// order mark makes any text look like UTF-8.
//
// Input: the bytes of the text.
#include <algorithm>
#include <string>
#include <string_view>

#include "convert/source_text.h"
#include "support.h"
#include "text/sjis_table.h"

namespace {

bool is_lead(unsigned c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Checks that the bytes are whole characters of the table; returns the geta marks among them.
long check_whole_characters(const std::string& sjis) {
    long geta = 0;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        auto c = static_cast<unsigned char>(sjis[i]);
        auto code = static_cast<std::uint16_t>(c);
        if (is_lead(c)) {
            fuzz::check(i + 1 < sjis.size(), "a lead byte ends the text");
            code = static_cast<std::uint16_t>(c << 8 | static_cast<unsigned char>(sjis[++i]));
        }
        std::optional<std::uint32_t> cp = sjis_to_unicode(code);
        fuzz::check(cp.has_value(), "a code that is no character");
        fuzz::check(unicode_to_sjis(*cp) == code, "a character written with another code");
        if (code == 0x81AC) ++geta;
    }
    return geta;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    sjis_text t = utf8_to_sjis(text);
    fuzz::check(t.bytes.size() <= 2 * size, "more than two bytes for an input byte");
    std::string_view body = t.bom_dropped ? text.substr(3) : text;
    auto line_ends = std::count(body.begin(), body.end(), '\n');
    fuzz::check(std::count(t.bytes.begin(), t.bytes.end(), '\n') == line_ends, "line ends");
    fuzz::check(check_whole_characters(t.bytes) >= t.unconverted, "fewer geta marks than counted");
    fuzz::check(t.lines.empty() == (t.unconverted == 0), "lines without characters");
    fuzz::check(std::is_sorted(t.lines.begin(), t.lines.end()) &&
                    std::adjacent_find(t.lines.begin(), t.lines.end()) == t.lines.end(),
                "lines out of order");
    fuzz::check(t.lines.empty() || (t.lines.front() >= 1 && t.lines.back() <= line_ends + 1),
                "a line outside the text");
    // A text that begins with a byte order mark looks like UTF-8, whole or cut.
    bool bom = text.starts_with("\xEF\xBB\xBF");
    fuzz::check(!bom || (looks_like_utf8(text, true) && looks_like_utf8(text, false)), "BOM");
    looks_like_utf8(text, false);  // memory safety on a cut text
    return 0;
}
