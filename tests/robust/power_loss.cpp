// SPDX-License-Identifier: MIT
// Power loss at every point of a run's write log.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "robust/crash_model.h"
#include "robust/robustness.h"

namespace robust {

namespace {

// What was found on one crash image. It is kept apart from the prefix, so that equal images can
// share it while the durability checks still run for each case.
struct verdict {
    std::string problem;  // "" when the crash image is sound
    std::set<std::string> names;
};

std::size_t hash_of(const bytes& image) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

// A log of 10 events has 11 prefixes, from nothing written to everything; sampled 0 means all of
// them. A sample is sorted again after the shuffle because the drill compares each prefix with an
// earlier one.
std::vector<std::size_t> chosen_prefixes(std::size_t events, std::size_t sampled,
                                         std::uint32_t seed) {
    std::vector<std::size_t> all(events + 1);
    for (std::size_t i = 0; i <= events; ++i) all[i] = i;
    if (sampled == 0 || sampled >= all.size()) return all;
    std::mt19937 generator(seed);
    std::shuffle(all.begin(), all.end(), generator);
    all.resize(sampled);
    std::sort(all.begin(), all.end());
    return all;
}

// std::includes needs both ranges sorted, which std::set provides. An empty smaller set is always
// included.
bool includes(const std::set<std::string>& larger, const std::set<std::string>& smaller) {
    return std::includes(larger.begin(), larger.end(), smaller.begin(), smaller.end());
}

}  // namespace

// Logs one complete run, then rebuilds the images that a power loss after each chosen prefix could
// leave and checks each of them for sound contents, for the order of the data sets and for the
// loss of durable ones.
drill_result power_loss_drill(const run_setup& setup, std::size_t sampled_prefixes, int random,
                              std::uint32_t seed) {
    drill_result result;
    workspace w = make_workspace(setup);
    std::string start_text = test::read_file(w.image);
    bytes start(start_text.begin(), start_text.end());
    // Read before the run, so that data sets already on the diskette are known to the comparison;
    // those of the full run are added further down.
    std::map<std::string, std::string> reference = read_diskette(w.image).data_sets;
    std::string log = w.dir + "/write.log";
    test::run_result run = run_hostdisk(w, setup, {{"HOSTDISK_WRITE_LOG", log}});
    diskette_contents full = read_diskette(w.image);
    if (run.exit_code != 0 || !full.consistent) {
        result.failures.push_back("the full run failed: " + run.err + full.problems);
        return result;
    }
    std::vector<std::string> names = data_set_names_of_sources(setup);
    for (const std::string& name : names)
        if (!full.data_sets.count(name)) result.failures.push_back("the full run lacks " + name);
    for (const auto& [name, records] : full.data_sets) reference[name] = records;

    std::vector<log_event> events = read_write_log(log);
    std::map<std::size_t, verdict> seen;
    std::set<std::string> durable_before;  // listed by the "none" state of the prefix before
    std::string crash_path = w.dir + "/crash." + setup.format;
    for (std::size_t prefix : chosen_prefixes(events.size(), sampled_prefixes, seed)) {
        // Filled by the "none" state and then demanded of the prefix's other states. "none"
        // therefore has to come first: against an empty set the check would pass whatever the
        // image holds.
        std::set<std::string> durable;
        for (const crash_state& state :
             crash_states(events, prefix, w.image, start, random, seed)) {
            ++result.cases;
            std::size_t key = hash_of(state.image);
            auto it = seen.find(key);
            // Different prefixes and subsets can give the same image, so it is written out and
            // read only the first time its hash turns up.
            if (it == seen.end()) {
                ++result.distinct;
                test::write_file(crash_path, std::string(state.image.begin(), state.image.end()));
                diskette_contents found = read_diskette(crash_path);
                verdict v{compare_with(found, reference), {}};
                for (const auto& entry : found.data_sets) v.names.insert(entry.first);
                it = seen.emplace(key, std::move(v)).first;
            }
            const verdict& v = it->second;
            // The last event inside the prefix is at prefix - 1; the empty prefix has none and
            // shows call 0.
            std::string where = "prefix " + std::to_string(prefix) + " (call " +
                                (prefix > 0 ? std::to_string(events[prefix - 1].call) : "0") +
                                ") " + state.subset + ": ";
            if (!v.problem.empty()) result.failures.push_back(where + v.problem);
            // The run's data sets that are there are those of its first files, in order.
            std::size_t first = 0;
            while (first < names.size() && v.names.count(names[first])) ++first;
            // With sources A, B and C of which A and C are there, first stops at 1, and C is
            // reported as being there without B.
            for (std::size_t k = first; k < names.size(); ++k)
                if (v.names.count(names[k]))
                    result.failures.push_back(where + names[k] + " is there without " +
                                              names[first]);
            if (state.subset == "none") {
                durable = v.names;
                // OLD may be durable in one state and rightly gone in another of the same prefix,
                // so it is not demanded of them.
                if (setup.format_first) durable.erase("OLD");  // the format erases it
                // The format erases what was there; after it nothing durable goes away.
                if (!setup.format_first && !includes(durable, durable_before))
                    result.failures.push_back(where + "a data set made durable before is gone");
                // Carried to the next chosen prefix, which is a longer one, so whatever is durable
                // now must still be there then.
                durable_before = durable;
            } else if (!includes(v.names, durable)) {
                result.failures.push_back(where + "a durable data set is gone");
            }
        }
    }
    return result;
}

// Only the first five failures are spelled out, though the count covers them all. The distinct
// images appear only for a drill that counts them.
std::string describe(const std::string& drill, const run_setup& setup, const drill_result& r) {
    std::string text = drill + " " + setup.name + ": " + std::to_string(r.cases) + " cases";
    if (r.distinct != 0) text += " (" + std::to_string(r.distinct) + " distinct images)";
    if (!r.note.empty()) text += ", " + r.note;
    text += ", " + std::to_string(r.failures.size()) + " failures";
    for (std::size_t i = 0; i < r.failures.size() && i < 5; ++i) text += "\n  " + r.failures[i];
    return text;
}

}  // namespace robust
