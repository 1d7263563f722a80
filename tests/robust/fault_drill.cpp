// SPDX-License-Identifier: MIT
// Every host I/O call of a run fails once.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "console/messages.h"
#include "robust/crash_model.h"
#include "robust/robustness.h"

namespace robust {

namespace {

// Makes the host I/O calls of a run fail one at a time and checks what each failure leaves.
// fault_drill logs one good run, turns the log into injections and, for each, restores the
// starting image and lets check_injection run again with that fault. The diskette is then compared
// with the data sets known from before and after the good run, and with those that the failed
// run's own log shows to be durable. Call numbers come from the good run, so a run must repeat the
// same calls up to the fault.
struct injection {
    long call;
    std::string call_kind;  // open, create, read, write, sync, dirsync, rename
    std::string fault;      // eio, enospc, short
};

// The failures that each kind of call can meet.
std::vector<std::string> faults_for(const std::string& call_kind) {
    if (call_kind == "read") return {"eio", "short"};
    if (call_kind == "write") return {"eio", "enospc", "short"};
    if (call_kind == "create" || call_kind == "rename") return {"eio", "enospc"};
    // Covers open, sync and dirsync, which move no data that could come up short.
    return {"eio"};
}

// One log line can give several injections: a write with call number 3 yields 3:eio, 3:enospc and
// 3:short.
std::vector<injection> injections_of(const std::string& log) {
    std::vector<injection> all;
    for (const std::string& line : lines_of(test::read_file(log))) {
        std::size_t tab = line.find('\t');
        std::size_t next = line.find('\t', tab + 1);
        std::string kind = line.substr(tab + 1, next - tab - 1);
        for (const std::string& fault : faults_for(kind))
            all.push_back({std::stol(line.substr(0, tab)), kind, fault});
    }
    return all;
}

// Temporary copies of the image that a failed rewrite left behind: none should be.
void remove_leftovers(const std::string& dir, std::vector<std::string>* found) {
    // The files are removed in any case, so the next injection is not blamed for them; found may
    // be null when their names are not wanted.
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.rfind(".b.", 0) != 0) continue;
        if (found != nullptr) found->push_back(name);
        unlink((dir + "/" + name).c_str());
    }
    closedir(d);
}

// The messages a failed run may end with: a disk error, or the source file's read error.
bool ends_with_known_message(const std::string& err) {
    const std::string read_error(text::file_read_error);
    const std::string endings[] = {
        text::disk_error_not_ready,
        text::disk_error_data_lost,
        text::disk_error_write_protected,
        read_error.substr(0, read_error.find("%s")),
    };
    for (const std::string& e : endings)
        if (err.find(e) != std::string::npos) return true;
    return false;
}

std::string check_injection(const workspace& w, const run_setup& setup, const injection& i,
                            const std::map<std::string, std::string>& reference,
                            const std::string& start) {
    std::string log = w.dir + "/failed.log";
    // Without this, a run that ends before it logs anything would be judged by the log of the
    // injection before it.
    std::remove(log.c_str());
    test::run_result r = run_hostdisk(
        w, setup,
        {{"HOSTDISK_FAULT", std::to_string(i.call) + ":" + i.fault}, {"HOSTDISK_WRITE_LOG", log}});
    std::vector<std::string> leftovers;
    remove_leftovers(w.dir, &leftovers);
    std::string problems;
    // Two cases may end with exit 0: a short read, as the rest can be fetched by another call, and
    // a failure that the run itself reported as "setftime err".
    bool harmless = (i.call_kind == "read" && i.fault == "short") ||
                    r.out.find("setftime err") != std::string::npos;
    if (r.exit_code == 1 && !ends_with_known_message(r.err))
        problems += "exit 1 without a disk error or read message; ";
    if (r.exit_code == 0 && !harmless) problems += "exit 0 although the call failed; ";
    if (r.exit_code != 0 && r.exit_code != 1)
        problems += "exit code " + std::to_string(r.exit_code) + "; ";
    if (!leftovers.empty()) problems += "left " + leftovers.front() + " behind; ";
    diskette_contents found = read_diskette(w.image);
    // This finds wrong or unknown data sets only; missing ones are looked for further down.
    problems += compare_with(found, reference);
    // Every data set that the failed run made durable stays: those of the image that its own
    // synced writes give (the files of its last group may be gone, their lines shown).
    bytes first(start.begin(), start.end());
    std::vector<log_event> events = read_write_log(log);
    // With no pending event surviving, this is the least that the failed run's syncs guarantee, as
    // if the power went right after its last logged call.
    bytes durable =
        crash_image(events, events.size(), w.image, first, [](std::size_t) { return false; });
    std::string durable_path = w.dir + "/durable." + setup.format;
    test::write_file(durable_path, std::string(durable.begin(), durable.end()));
    std::vector<std::string> expected;
    // A run that formats first is meant to remove OLD, so that one need not survive; the other
    // durable data sets must.
    for (const auto& entry : read_diskette(durable_path).data_sets)
        if (!setup.format_first || entry.first != "OLD") expected.push_back(entry.first);
    // Exit 0 claims that the whole run succeeded, so every source's data set is required, not just
    // the durable ones.
    if (r.exit_code == 0) expected = data_set_names_of_sources();
    for (const std::string& name : expected)
        if (!found.data_sets.count(name)) problems += "durable " + name + " is gone; ";
    return problems;
}

}  // namespace

drill_result fault_drill(const run_setup& setup, std::size_t sampled_calls, std::uint32_t seed) {
    drill_result result;
    workspace w = make_workspace(setup);
    std::string start = test::read_file(w.image);
    std::map<std::string, std::string> reference = read_diskette(w.image).data_sets;
    std::string log = w.dir + "/calls.log";
    test::run_result run = run_hostdisk(w, setup, {{"HOSTDISK_WRITE_LOG", log}});
    diskette_contents full = read_diskette(w.image);
    if (run.exit_code != 0 || !full.consistent) {
        result.failures.push_back("the full run failed: " + run.err + full.problems);
        return result;
    }
    // Data sets from before the run stay in the reference, as a failed run may leave them in
    // place; where a name occurs in both, the new records count.
    for (const auto& [name, records] : full.data_sets) reference[name] = records;
    std::vector<injection> all = injections_of(log);
    // Shuffling and cutting draws without repeats. The number counts injections, not calls: 10 out
    // of 40 leaves 10 pairs of call and fault. With 0, or a number not below the total, all run in
    // the order of the log.
    if (sampled_calls != 0 && sampled_calls < all.size()) {
        std::mt19937 generator(seed);
        std::shuffle(all.begin(), all.end(), generator);
        all.resize(sampled_calls);
    }
    for (const injection& i : all) {
        // The run before may have changed the image; from any other start the call numbers would
        // no longer mean the same calls.
        test::write_file(w.image, start);
        ++result.cases;
        std::string problems = check_injection(w, setup, i, reference, start);
        if (!problems.empty())
            result.failures.push_back("call " + std::to_string(i.call) + " (" + i.call_kind + ") " +
                                      i.fault + ": " + problems);
    }
    return result;
}

}  // namespace robust
