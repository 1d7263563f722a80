// SPDX-License-Identifier: MIT
// The MS-DOS names of one directory's host files, for any set of host names (any bytes but
// '/' and NUL). Checked: every name is an 8.3 name and unique; the same set in reverse order
// gets the same names; a host name that is an 8.3 name once upper-cased keeps it unless
// another one is the same 8.3 name once upper-cased; every other name has its own alias, which
// depends on that name alone, unless the directory's own 8.3 name or the alias of a name
// earlier in byte order has it (and then that one does); every name matches itself as a
// pattern; the part before the dot (the data set name) ends on a whole character.
//
// Input: host names separated by '/'.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_names.h"
#include "support.h"
#include "text/sjis.h"

namespace {

std::vector<std::string> host_names_of(fuzz::input& in) {
    std::set<std::string> unique;
    std::string current;
    for (std::uint8_t byte : in.rest()) {
        if (byte == '/') {
            unique.insert(current);
            current.clear();
        } else if (byte != '\0') {
            current.push_back(static_cast<char>(byte));
        }
    }
    unique.insert(current);
    for (const char* not_a_file : {"", ".", ".."}) unique.erase(not_a_file);
    return {unique.begin(), unique.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in{data, size};
    std::vector<std::string> hosts = host_names_of(in);
    if (hosts.size() > 200) return 0;
    std::vector<std::string> names = dos_names_of(hosts);
    fuzz::check(names.size() == hosts.size(), "one name per host file");
    std::vector<std::string> reversed(hosts.rbegin(), hosts.rend());
    std::vector<std::string> again = dos_names_of(reversed);
    std::reverse(again.begin(), again.end());
    fuzz::check(again == names, "the names do not depend on the order of the listing");
    // Two host names can give the same Shift-JIS bytes (one in UTF-8, one in Shift-JIS), and
    // two others the same once upper-cased.
    std::vector<std::string> short_forms(hosts.size());
    std::multiset<std::string> all_short_forms;
    for (std::size_t k = 0; k < hosts.size(); ++k) {
        sjis_name sjis = host_name_in_sjis(hosts[k]);
        std::string upper = dos_upper_case(sjis.bytes);
        if (!sjis.exact || !is_short_name(upper)) continue;
        short_forms[k] = upper;
        all_short_forms.insert(upper);
    }
    dos_directory_names found = dos_directory_names_of(hosts);
    fuzz::check(found.names == names, "the same names with the moved ones");
    std::vector<bool> moved(hosts.size(), false);
    for (const dos_directory_names::moved_alias& m : found.moved) {
        fuzz::check(m.entry < hosts.size() && m.holder < hosts.size(), "a moved name's entries");
        moved[m.entry] = true;
        fuzz::check(m.alias == dos_stable_alias(hosts[m.entry]), "a moved name's own alias");
        fuzz::check(names[m.holder] == m.alias, "the holder has the alias");
        bool holder_kept = names[m.holder] == short_forms[m.holder];
        fuzz::check(holder_kept || hosts[m.holder] < hosts[m.entry],
                    "the alias stays with the name earlier in byte order");
    }
    std::set<std::string> seen;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string& name = names[k];
        fuzz::check(is_short_name(name), "an 8.3 name");
        fuzz::check(seen.insert(name).second, "unique in the directory");
        fuzz::check(dos_name_matches(name, name), "a name matches itself");
        bool kept = !short_forms[k].empty() && all_short_forms.count(short_forms[k]) == 1;
        if (kept)
            fuzz::check(name == short_forms[k], "an 8.3 host name keeps it");
        else if (!moved[k])
            fuzz::check(name == dos_stable_alias(hosts[k]), "every other name has its own alias");
        std::string basis = name.substr(0, name.find('.'));
        std::size_t at = 0;
        while (at < basis.size()) at += sjis_char_length(basis, at);
        fuzz::check(at == basis.size(), "the data set name ends on a whole character");
    }
    return 0;
}
