/*
 * Gives the host files of one directory distinct MS-DOS names in Shift-JIS. dos_names_of converts
 * each host name with host_name_in_sjis, then hands out names in three passes: those already in
 * 8.3 form, those that are once upper-cased, and numbered ~N aliases for the rest. The passes
 * share one set of taken names, so an earlier pass wins a contested name and a later one must find
 * another.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_set>

#include "platform/sjis.h"
#include "platform/sjis_table.h"

namespace {

constexpr std::size_t basis_limit = 8;
constexpr std::size_t extension_limit = 3;

// Meant for single-byte characters only: '\' and '|' are also valid trail bytes, so callers check
// the character's length first.
bool forbidden_byte(unsigned char c) {
    return c < 0x20 || c == 0x7F || std::strchr(" \"*+,./:;<=>?[\\]|", c) != nullptr;
}

// A single byte that is no character: not ASCII, not half-width katakana, no lead byte with
// its trail byte.
bool stray_byte(unsigned char c) {
    return c >= 0x80 && !(c >= 0xA1 && c <= 0xDF);
}

// One part (basis or extension) of an 8.3 name.
bool short_part(std::string_view part, std::size_t limit) {
    // An empty part fails, so ".txt" and "readme." end up with an alias.
    if (part.empty() || part.size() > limit) return false;
    for (std::size_t at = 0; at < part.size();) {
        std::size_t length = sjis_char_length(part, at);
        auto c = static_cast<unsigned char>(part[at]);
        // Lower case fails here, which leaves "readme.txt" to the upper-casing pass.
        if (length == 1 && (forbidden_byte(c) || stray_byte(c) || (c >= 'a' && c <= 'z')))
            return false;
        at += length;
    }
    return true;
}

// A part of an alias: upper-cased, blanks and dots left out, other characters that an 8.3
// name cannot hold as '_', cut to at most limit bytes between two characters.
std::string alias_part(std::string_view text, std::size_t limit) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = sjis_char_length(text, at);
        std::string_view piece = text.substr(at, length);
        at += length;
        auto c = static_cast<unsigned char>(piece[0]);
        if (length == 1 && (c == ' ' || c == '.')) continue;
        if (length == 1 && (forbidden_byte(c) || stray_byte(c))) piece = "_";
        // Stops instead of skipping ahead: a double-byte character with one byte of room left ends
        // the part one byte short.
        if (out.size() + piece.size() > limit) break;
        out += dos_upper_case(piece);
    }
    return out;
}

struct alias_base {
    std::string basis;      // at most eight bytes, before it is cut for ~N
    std::string extension;  // with its dot, or empty
};

alias_base alias_base_of(std::string_view sjis) {
    // The last dot counts here: "a.tar.gz" gives ATAR and .GZ, hence ATAR~1.GZ.
    std::size_t dot = sjis.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? sjis : sjis.substr(0, dot);
    alias_base base{alias_part(stem, basis_limit), ""};
    if (dot != std::string_view::npos) {
        std::string extension = alias_part(sjis.substr(dot + 1), extension_limit);
        if (!extension.empty()) base.extension = "." + extension;
    }
    return base;
}

// The basis cut to leave room for the tail, never inside a double-byte character.
std::string cut_basis(const std::string& basis, std::size_t room) {
    std::size_t kept = 0;
    while (kept < basis.size()) {
        std::size_t length = sjis_char_length(basis, kept);
        if (kept + length > room) break;
        kept += length;
    }
    return basis.substr(0, kept);
}

}  // namespace

sjis_name host_name_in_sjis(std::string_view host_name, char stand_in) {
    sjis_name name;
    if (is_utf8(host_name)) {
        // A name that is not exact is kept out of the first two passes of dos_names_of, so it gets
        // an alias even if its bytes look like an 8.3 name.
        name.exact =
            append_utf8_as_sjis(name.bytes, host_name, std::string_view(&stand_in, 1)) == 0;
        return name;
    }
    // Not UTF-8, so the bytes are taken as Shift-JIS already and only stray ones are replaced.
    for (std::size_t at = 0; at < host_name.size();) {
        std::size_t length = sjis_char_length(host_name, at);
        if (length == 1 && stray_byte(static_cast<unsigned char>(host_name[at]))) {
            name.bytes.push_back(stand_in);
            name.exact = false;
        } else {
            name.bytes.append(host_name.substr(at, length));
        }
        at += length;
    }
    return name;
}

std::string dos_upper_case(std::string_view sjis) {
    std::string out(sjis);
    for (std::size_t at = 0; at < out.size();) {
        std::size_t length = sjis_char_length(out, at);
        if (length == 1 && out[at] >= 'a' && out[at] <= 'z')
            out[at] = static_cast<char>(out[at] - 0x20);
        at += length;
    }
    return out;
}

bool is_short_name(std::string_view sjis) {
    // Splitting at the first dot is enough: a second one falls into the extension, where it is a
    // forbidden byte.
    std::size_t dot = sjis.find('.');
    if (dot == std::string_view::npos) return short_part(sjis, basis_limit);
    return short_part(sjis.substr(0, dot), basis_limit) &&
           short_part(sjis.substr(dot + 1), extension_limit);
}

std::vector<std::string> dos_names_of(const std::vector<std::string>& host_names) {
    // Names are handed out in byte order of the host names, so the order of the list does not
    // decide who gets which; names[k] still belongs to host_names[k].
    std::vector<std::size_t> order(host_names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });
    std::vector<sjis_name> sjis;
    for (const std::string& host : host_names) sjis.push_back(host_name_in_sjis(host));

    std::vector<std::string> names(host_names.size());
    std::unordered_set<std::string> taken;
    // Leaves the file unnamed when the name is taken, for a later pass to deal with; an empty
    // entry means not named yet.
    auto claim = [&](std::size_t k, const std::string& name) {
        if (!names[k].empty() || taken.contains(name)) return;
        names[k] = name;
        taken.insert(name);
    };
    for (std::size_t k : order)  // already an 8.3 name
        if (sjis[k].exact && is_short_name(sjis[k].bytes)) claim(k, sjis[k].bytes);
    // With "Readme" and "readme", the first in byte order gets README and the other becomes
    // README~1.
    for (std::size_t k : order) {  // one once upper-cased
        if (!names[k].empty()) continue;
        std::string upper = dos_upper_case(sjis[k].bytes);
        if (sjis[k].exact && is_short_name(upper)) claim(k, upper);
    }
    std::map<std::string, unsigned> next_number;  // per basis and extension
    for (std::size_t k : order) {
        if (!names[k].empty()) continue;
        alias_base base = alias_base_of(sjis[k].bytes);
        // The key is the uncut basis, so LONGNAME and LONGNAMX count separately though both cut to
        // LONGNA~1; the loop then moves the second on to LONGNA~2.
        unsigned& n = next_number[base.basis + base.extension];
        std::string alias;
        do {
            std::string tail(1, '~');  // not "~" + ..., which GCC 12 warns about (-Wrestrict)
            tail += std::to_string(++n);
            // A longer number takes room from the basis: ~10 leaves five bytes. The min keeps the
            // unsigned subtraction from wrapping.
            std::size_t room = basis_limit - std::min(basis_limit, tail.size());
            alias = cut_basis(base.basis, room) + tail + base.extension;
        } while (taken.contains(alias));
        claim(k, alias);
    }
    return names;
}
