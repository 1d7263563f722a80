// Host file names as MS-DOS sees them on a long-name file system: the names in Shift-JIS, an
// 8.3 name kept as it is (upper-cased), every other name under a short alias BASIS~N.EXT.
#pragma once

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

// The MS-DOS names of the entries of one directory, in the order of host_names (which must
// differ from one another). Each is unique, and the same for the same set of names:
//   - a name that already is an 8.3 name keeps it;
//   - then, in host byte order, a name that is one once upper-cased gets that name, unless an
//     earlier name has it;
//   - every other name gets BASIS~N.EXT: the name before its last dot and the three characters
//     after it, upper-cased, blanks and further dots left out, other characters that an 8.3
//     name cannot hold as '_', the basis cut to leave room for ~N, N the smallest that no other
//     name has. A double-byte character is never cut.
std::vector<std::string> dos_names_of(const std::vector<std::string>& host_names);
