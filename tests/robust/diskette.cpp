// SPDX-License-Identifier: MIT
// What hostdisk-image finds on a diskette.
#include "robust/scenario.h"

namespace robust {

namespace {

// The values of "name" in the data_sets of the JSON document of hostdisk-image list --json, in
// order.
std::vector<std::string> names_in_listing(const std::string& json) {
    std::vector<std::string> names;
    const std::string key = "\"name\"";
    // Starting at "data_sets" passes over any "name" key that comes earlier in the document;
    // without that key the list is empty.
    std::size_t from = json.find("\"data_sets\"");
    if (from == std::string::npos) return names;
    for (std::size_t at = json.find(key, from); at != std::string::npos;
         at = json.find(key, at + 1)) {
        // Goes from the key to its colon and then to the quotes around the value, so "name": "ABC"
        // yields ABC whatever blanks stand between.
        std::size_t open = json.find('"', json.find(':', at + key.size()) + 1);
        std::size_t close = json.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos) break;
        names.push_back(json.substr(open + 1, close - open - 1));
    }
    return names;
}

// Drops the blanks that pad a name, "ABC  " becoming "ABC"; a name of blanks only becomes "".
std::string trimmed(const std::string& name) {
    std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? "" : name.substr(0, end + 1);
}

}  // namespace

// Runs check, list and then extract, and gathers their complaints in problems. A failed check does
// not end the reading, so the data sets are still compared; a failed list does, as there are no
// names to go on with. The extracted files are written beside the image, under its name plus
// ".all" or ".records".
diskette_contents read_diskette(const std::string& image) {
    diskette_contents contents;
    test::run_result check = image_tool({"check", image});
    contents.consistent = check.exit_code == 0;
    if (!contents.consistent) contents.problems = "check: " + check.out + check.err;
    test::run_result list = image_tool({"list", image, "--json"});
    if (list.exit_code != 0) {
        contents.consistent = false;
        contents.problems += "list: " + list.err;
        return contents;
    }
    std::vector<std::string> names = names_in_listing(list.out);
    // Up to 8 data sets are extracted by one program start each; from 9 on a single start fetches
    // them all, which keeps drills with many files quick.
    if (names.size() > 8) {
        // Many data sets: all of them with one extract (their names are plain ones).
        std::string dir = image + ".all";
        test::run_result all =
            image_tool({"extract", image, "--all", "--raw", "--force", "--output-dir", dir});
        if (all.exit_code != 0) {
            contents.consistent = false;
            contents.problems += "extract --all: " + all.err;
            return contents;
        }
        for (const std::string& name : names)
            contents.data_sets[trimmed(name)] = test::read_file(dir + "/" + trimmed(name) + ".bin");
        return contents;
    }
    std::string records = image + ".records";
    for (const std::string& name : names) {
        test::run_result extract =
            image_tool({"extract", image, trimmed(name), "--raw", "--output", records});
        if (extract.exit_code != 0) {
            contents.consistent = false;
            contents.problems += "extract " + name + ": " + extract.err;
            // One data set that cannot be extracted marks the diskette inconsistent, but the
            // others are still read.
            continue;
        }
        // Read at once, because the next extract writes to the same file.
        contents.data_sets[trimmed(name)] = test::read_file(records);
    }
    return contents;
}

// Returns "" when all data sets found match the reference. The check goes one way: a data set of
// the reference that is missing from the diskette is not reported, so a caller that needs it there
// must look for it.
std::string compare_with(const diskette_contents& found,
                         const std::map<std::string, std::string>& reference) {
    std::string problems = found.consistent ? "" : found.problems + "; ";
    for (const auto& [name, records] : found.data_sets) {
        auto it = reference.find(name);
        if (it == reference.end())
            problems += "an unknown data set " + name + "; ";
        else if (it->second != records)
            problems += name + " differs: " + test::first_difference(it->second, records) + "; ";
    }
    return problems;
}

}  // namespace robust
