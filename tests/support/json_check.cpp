// SPDX-License-Identifier: MIT
#include "support/json_check.h"

#include <cstdint>

namespace test {

namespace {

// Recursive descent over one text: value looks at the first byte and hands over to string, word or
// number, or calls itself for the members of an object or array. They share the position i, which
// moves only forward, and problem, which holds the first failure. A parser that returns true
// leaves i just behind what it read; one that returns false ends the whole reading, as its callers
// return false in turn. The text is held by reference and must outlive the reader.
struct reader {
    const std::string& t;
    std::size_t i = 0;
    std::string problem;

    // Returns false so that a parser can report and give up in one statement. The offset is
    // wherever i stands at that moment, so parsers move i past a piece only once it is accepted if
    // the error is to point at its start.
    bool fail(const std::string& what) {
        if (problem.empty()) problem = what + " at offset " + std::to_string(i);
        return false;
    }
    bool more() const { return i < t.size(); }
    // The cast makes bytes from 80h up compare as 128 to 255 where char is signed. Needs more() to
    // be true.
    unsigned char at() const { return static_cast<unsigned char>(t[i]); }
    void blanks() {
        while (more() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\t' || t[i] == '\r')) ++i;
    }
    bool word(const std::string& w) {
        // A text that ends early compares unequal, so "tru" fails here. What follows the word is
        // left to the caller: in "truex" the x is reported as text behind the document.
        if (t.compare(i, w.size(), w) != 0) return fail("no value");
        i += w.size();
        return true;
    }
    bool hex4(std::uint32_t& value) {
        value = 0;
        for (int k = 0; k < 4; ++k, ++i) {
            if (!more()) return fail("a \\u escape cut short");
            char c = t[i];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return fail("a \\u escape with a byte that is no hex digit");
            // For "00e9" value goes 0, 0, 14, 233, which is E9h.
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }
    // One UTF-8 character that is no ASCII: its lead byte at i.
    bool utf8_character() {
        unsigned char c = at();
        // C0 and C1 could begin only overlong forms and F5 and up only code points past U+10FFFF,
        // so they are refused with the continuation bytes 80 to BF.
        std::size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                             : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4
                                                      : 0;
        if (length == 0) return fail("a byte that begins no UTF-8 character");
        // The shift leaves the lead byte's payload bits: 1Fh, 0Fh or 07h for lengths 2, 3 and 4.
        // E4 BC 9A gives 4, then 13Ch, then 4F1Ah.
        std::uint32_t cp = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= t.size() || (static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80)
                return fail("a UTF-8 character cut short");
            cp = cp << 6 | (static_cast<unsigned char>(t[i + k]) & 0x3F);
        }
        // The lead byte alone does not rule out an overlong form: E0 80 AF decodes to 2Fh, below
        // the 800h that three bytes must reach.
        std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return fail("an overlong form, a surrogate or a code point past U+10FFFF");
        i += length;
        return true;
    }
    bool string() {
        if (!more() || t[i] != '"') return fail("no string");
        for (++i; more();) {
            unsigned char c = at();
            if (c == '"') return ++i, true;
            if (c < 0x20) return fail("a control byte inside a string");
            if (c >= 0x80) {
                if (!utf8_character()) return false;
                continue;
            }
            ++i;
            if (c != '\\') continue;
            // A backslash as the last byte leaves the loop for the missing end below.
            if (!more()) break;
            char e = t[i++];
            if (e != 'u') {
                if (std::string("\"\\/bfnrt").find(e) == std::string::npos)
                    return fail("an unknown escape");
                continue;
            }
            std::uint32_t unit = 0;
            if (!hex4(unit)) return false;
            if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("a lone low surrogate");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                std::uint32_t low = 0;
                if (t.compare(i, 2, "\\u") != 0) return fail("a lone high surrogate");
                i += 2;
                if (!hex4(low)) return false;
                if (low < 0xDC00 || low > 0xDFFF) return fail("a lone high surrogate");
            }
        }
        return fail("a string without its end");
    }
    bool number() {
        std::size_t start = i;
        if (more() && t[i] == '-') ++i;
        if (!more() || t[i] < '0' || t[i] > '9') return fail("no value");
        // A leading zero stands alone: in "01" the number ends after the 0, and the 1 is reported
        // at offset 1.
        if (t[i] == '0')
            ++i;
        else
            while (more() && t[i] >= '0' && t[i] <= '9') ++i;
        if (more() && t[i] == '.') {
            ++i;
            std::size_t digits = i;
            while (more() && t[i] >= '0' && t[i] <= '9') ++i;
            if (i == digits) return fail("a fraction without digits");
        }
        if (more() && (t[i] == 'e' || t[i] == 'E')) {
            ++i;
            if (more() && (t[i] == '+' || t[i] == '-')) ++i;
            std::size_t digits = i;
            while (more() && t[i] >= '0' && t[i] <= '9') ++i;
            if (i == digits) return fail("an exponent without digits");
        }
        return i > start;
    }
    bool value(int depth) {
        // Bounds the recursion; the outermost value has depth 0, so depth 64 is the last one
        // accepted.
        if (depth > 64) return fail("nesting too deep");
        blanks();
        if (!more()) return fail("no value");
        char c = t[i];
        if (c == '"') return string();
        if (c == 't') return word("true");
        if (c == 'f') return word("false");
        if (c == 'n') return word("null");
        if (c != '{' && c != '[') return number();
        char close = c == '{' ? '}' : ']';
        ++i;
        blanks();
        // Only here may a container close without a member. After a comma the loop demands another
        // one, so "[1,]" fails with "no value" at the bracket.
        if (more() && t[i] == close) return ++i, true;
        for (;;) {
            if (close == '}') {
                blanks();
                if (!string()) return false;
                blanks();
                if (!more() || t[i] != ':') return fail("no ':' behind a key");
                ++i;
            }
            if (!value(depth + 1)) return false;
            blanks();
            if (more() && t[i] == close) return ++i, true;
            if (!more() || t[i] != ',') return fail("no ',' or end");
            ++i;
        }
    }
};

}  // namespace

std::string json_problem(const std::string& text) {
    reader r{text, 0, ""};
    if (!r.value(0)) return r.problem;
    r.blanks();
    if (r.more()) return "more behind the document at offset " + std::to_string(r.i);
    return "";
}

}  // namespace test
