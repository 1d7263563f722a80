// SPDX-License-Identifier: MIT
// Host file names as MS-DOS sees them on a long-name file system: the names in Shift-JIS, an
// 8.3 name kept as it is (upper-cased), every other name under a short alias BAS~HHHH.EXT whose
// characters after the ~ come from a hash of the whole host name, so that a file keeps its
// alias whatever else its directory holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A host name (UTF-8, as Linux keeps names; a name that is not UTF-8 is taken as Shift-JIS) in
// Shift-JIS. A character that has no Shift-JIS code, or a byte that is no character of either,
// becomes stand_in, and exact is false.
struct sjis_name {
    std::string bytes;
    bool exact = true;
};
sjis_name host_name_in_sjis(std::string_view host_name, char stand_in = '_');

// a-z as A-Z; the bytes of double-byte characters stay as they are.
std::string dos_upper_case(std::string_view sjis);

// An 8.3 name: one to eight characters, optionally a dot and one to three more, none of them
// a control character, a blank or one of " * + , . / : ; < = > ? [ \ ] | or a lower-case letter.
bool is_short_name(std::string_view sjis);

// The hash of a host name that its alias is made from: FNV-1a of 32 bits over the name's bytes
// (offset basis 2166136261, prime 16777619). Fixed for good: the data sets of earlier runs bear
// the aliases made from it.
std::uint32_t dos_name_hash(std::string_view host_name);

// The alias of a host name, on its own: the basis (the name before its last dot, upper-cased,
// blanks and further dots left out, other characters that an 8.3 name cannot hold as '_', cut
// to at most three bytes, never inside a double-byte character), '~', and base-36 digits
// (0-9, A-Z) of dos_name_hash, lowest first, up to eight bytes in all; then a dot and the first
// three characters after the last dot, made the same way, if there are any.
//   invoice_2024_02.txt -> INV~IWJ1.TXT     memo.txt -> MEM~DYRO.TXT
std::string dos_stable_alias(std::string_view host_name);

// The MS-DOS names of the entries of one directory, in the order of host_names (which must
// differ from one another). Each is unique, and the same for the same set of names:
//   - a name that is an 8.3 name once upper-cased gets that name while no other name of the
//     directory is the same 8.3 name once upper-cased (MEMO.TXT and memo.txt, or the same
//     Shift-JIS name from UTF-8 and from Shift-JIS bytes): such names all take their aliases;
//   - every other name gets its alias (dos_stable_alias), which depends on nothing but the
//     name itself;
//   - only when that alias is already taken (by a name of the first kind, or by the alias of a
//     name earlier in host byte order) does it take the next free form: the hash counted up by
//     one, and so on (the basis a character shorter once every form of its length is taken).
struct dos_directory_names {
    std::vector<std::string> names;
    // A name that could not take its own alias.
    struct moved_alias {
        std::size_t entry;   // its index in host_names
        std::string alias;   // its own alias, taken by
        std::size_t holder;  // this entry
    };
    std::vector<moved_alias> moved;  // in host byte order of the entries
};
dos_directory_names dos_directory_names_of(const std::vector<std::string>& host_names);
// Only the names.
std::vector<std::string> dos_names_of(const std::vector<std::string>& host_names);

// A host name as the console writes it: unchanged on a UTF-8 console when it is UTF-8, else
// through its Shift-JIS form ('?' for what has none).
std::string host_name_for_console(std::string_view host_name);
