// SPDX-License-Identifier: MIT
#include "dos/dos_names.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

#include "console/console.h"
#include "text/sjis.h"
#include "text/sjis_table.h"

namespace {

constexpr std::size_t basis_limit = 8;
constexpr std::size_t extension_limit = 3;
// The bytes of the host name's own characters at the front of an alias; the other five (or
// more) are '~' and at least four hash digits, so that two names of the same first characters
// and extension share an alias once in 36 to the fourth (1,679,616).
constexpr std::size_t alias_basis_limit = 3;
constexpr char alias_digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::uint64_t alias_radix = sizeof alias_digits - 1;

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
    if (part.empty() || part.size() > limit) return false;
    for (std::size_t at = 0; at < part.size();) {
        std::size_t length = sjis_char_length(part, at);
        auto c = static_cast<unsigned char>(part[at]);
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
    std::size_t dot = sjis.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? sjis : sjis.substr(0, dot);
    alias_base base{alias_part(stem, basis_limit), ""};
    if (dot != std::string_view::npos) {
        std::string extension = alias_part(sjis.substr(dot + 1), extension_limit);
        if (!extension.empty()) base.extension = "." + extension;
    }
    return base;
}

// The basis cut to at most room bytes, never inside a double-byte character.
std::string cut_basis(const std::string& basis, std::size_t room) {
    std::size_t kept = 0;
    while (kept < basis.size()) {
        std::size_t length = sjis_char_length(basis, kept);
        if (kept + length > room) break;
        kept += length;
    }
    return basis.substr(0, kept);
}

// The basis, '~' and the base-36 digits of number, lowest first, to eight bytes; then the
// extension.
std::string alias_form(const std::string& basis, std::uint64_t number,
                       const std::string& extension) {
    std::string alias = basis;
    alias += '~';
    while (alias.size() < basis_limit) {
        alias += alias_digits[number % alias_radix];
        number /= alias_radix;
    }
    return alias + extension;
}

// How many forms an alias with this basis has.
std::uint64_t forms_of(const std::string& basis) {
    std::uint64_t forms = 1;
    for (std::size_t k = basis.size() + 1; k < basis_limit; ++k) forms *= alias_radix;
    return forms;
}

struct alias_parts {
    std::string basis;  // at most alias_basis_limit bytes
    std::string extension;
    std::uint32_t hash = 0;
};

alias_parts alias_parts_of(std::string_view host_name) {
    alias_base base = alias_base_of(host_name_in_sjis(host_name).bytes);
    return {cut_basis(base.basis, alias_basis_limit), base.extension, dos_name_hash(host_name)};
}

}  // namespace
sjis_name host_name_in_sjis(std::string_view host_name, char stand_in) {
    sjis_name name;
    if (is_utf8(host_name)) {
        name.exact =
            append_utf8_as_sjis(name.bytes, host_name, std::string_view(&stand_in, 1)) == 0;
        return name;
    }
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
    std::size_t dot = sjis.find('.');
    if (dot == std::string_view::npos) return short_part(sjis, basis_limit);
    return short_part(sjis.substr(0, dot), basis_limit) &&
           short_part(sjis.substr(dot + 1), extension_limit);
}

std::uint32_t dos_name_hash(std::string_view host_name) {
    std::uint32_t hash = 2166136261u;
    for (char c : host_name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string dos_stable_alias(std::string_view host_name) {
    alias_parts parts = alias_parts_of(host_name);
    return alias_form(parts.basis, parts.hash, parts.extension);
}

dos_directory_names dos_directory_names_of(const std::vector<std::string>& host_names) {
    std::vector<std::size_t> order(host_names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return host_names[a] < host_names[b]; });

    // The 8.3 name each name is once upper-cased, if it is one, and how many names are each.
    std::vector<std::string> short_forms(host_names.size());
    std::map<std::string, std::size_t> names_of_form;
    for (std::size_t k = 0; k < host_names.size(); ++k) {
        sjis_name sjis = host_name_in_sjis(host_names[k]);
        std::string upper = dos_upper_case(sjis.bytes);
        if (!sjis.exact || !is_short_name(upper)) continue;
        short_forms[k] = upper;
        ++names_of_form[upper];
    }

    dos_directory_names result;
    result.names.resize(host_names.size());
    std::map<std::string, std::size_t> holder_of;  // each name given, and whose it is
    for (std::size_t k : order) {
        if (short_forms[k].empty() || names_of_form[short_forms[k]] != 1) continue;
        result.names[k] = short_forms[k];
        holder_of.emplace(short_forms[k], k);
    }
    for (std::size_t k : order) {
        if (!result.names[k].empty()) continue;
        alias_parts parts = alias_parts_of(host_names[k]);
        std::string alias = alias_form(parts.basis, parts.hash, parts.extension);
        auto own = holder_of.find(alias);
        if (own != holder_of.end()) {
            result.moved.push_back({k, alias, own->second});
            // The next free form; the basis a character shorter once every form of its
            // length is taken. A directory cannot hold every form of an alias without a basis
            // (36 to the seventh), so this ends.
            std::uint64_t step = 0;
            while (holder_of.contains(alias)) {
                if (++step == forms_of(parts.basis)) {
                    parts.basis = cut_basis(parts.basis, parts.basis.size() - 1);
                    step = 0;
                }
                alias = alias_form(parts.basis, parts.hash + step, parts.extension);
            }
        }
        result.names[k] = alias;
        holder_of.emplace(alias, k);
    }
    return result;
}

std::vector<std::string> dos_names_of(const std::vector<std::string>& host_names) {
    return dos_directory_names_of(host_names).names;
}

std::string host_name_for_console(std::string_view host_name) {
    const console_encoding encoding = console_current_encoding();
    // An ASCII console shows the host's own bytes, those that are no ASCII escaped, as ls does.
    if (encoding == console_encoding::ascii ||
        (encoding == console_encoding::utf8 && is_utf8(host_name)))
        return console_shown_name(host_name);
    return sjis_for_console(host_name_in_sjis(host_name, '?').bytes);
}
