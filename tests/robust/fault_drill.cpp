// Every host I/O call of a run fails once.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "platform/messages.h"
#include "robust/robustness.h"

namespace robust {

namespace {

// The pair of call and fault becomes the HOSTDISK_FAULT value, such as "5:eio" for call 5.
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
    return {"eio"};
}

// Unlike read_write_log, this keeps the reads, since they can fail too. The line "3, write, 7,
// ..." with tabs between its fields gives call 3 and kind write, hence three injections: eio,
// enospc and short.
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

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Temporary copies of the image that a failed rewrite left behind: none should be.
void remove_leftovers(const std::string& dir, std::vector<std::string>* found) {
    // Deleting the files as well as naming them keeps one injection's leftover from being blamed
    // on the next.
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
    // The message is a format with a file name in it, so only the part before "%s" can be searched
    // for.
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

// Expects the image to be back at its starting state. The diskette is judged whatever the exit
// code, because a failed run must leave it consistent too.
std::string check_injection(const workspace& w, const run_setup& setup, const injection& i,
                            const std::map<std::string, std::string>& reference) {
    test::run_result r =
        run_hostdisk(w, setup, {{"HOSTDISK_FAULT", std::to_string(i.call) + ":" + i.fault}});
    std::vector<std::string> leftovers;
    remove_leftovers(w.dir, &leftovers);
    std::string problems;
    // Exit 0 is accepted in two cases: a short read, and a run whose output holds the setftime
    // error. With other faults it would mean that the failure went unnoticed.
    bool harmless = (i.call_kind == "read" && i.fault == "short") ||
                    r.out.find("setftime err") != std::string::npos;
    if (r.exit_code == 1 && !ends_with_known_message(r.err))
        problems += "exit 1 without a disk error or read message; ";
    if (r.exit_code == 0 && !harmless) problems += "exit 0 although the call failed; ";
    if (r.exit_code != 0 && r.exit_code != 1)
        problems += "exit code " + std::to_string(r.exit_code) + "; ";
    if (!leftovers.empty()) problems += "left " + leftovers.front() + " behind; ";
    diskette_contents found = read_diskette(w.image);
    problems += compare_with(found, reference);
    // A run that failed part way is credited with one data set per record count line in its error
    // output. With two such lines the first two names must be on the diskette, so the names have
    // to come in the order in which the run copies them.
    std::size_t completed = count_of(r.err, "レコード数");
    std::vector<std::string> names = data_set_names_of_sources();
    if (r.exit_code == 0) completed = names.size();
    for (std::size_t k = 0; k < completed && k < names.size(); ++k)
        if (!found.data_sets.count(names[k])) problems += "completed " + names[k] + " is gone; ";
    return problems;
}

}  // namespace

drill_result fault_drill(const run_setup& setup, std::size_t sampled_calls, std::uint32_t seed) {
    drill_result result;
    workspace w = make_workspace(setup);
    std::string start = test::read_file(w.image);
    // The data sets from before the run stay in the reference, because a run that fails early
    // leaves them in place. Those of the full run are added below and replace entries of the same
    // name.
    std::map<std::string, std::string> reference = read_diskette(w.image).data_sets;
    std::string log = w.dir + "/calls.log";
    // The call numbers in this log fit the later runs because each of them starts from the same
    // image and does the same calls up to the one that fails.
    test::run_result run = run_hostdisk(w, setup, {{"HOSTDISK_WRITE_LOG", log}});
    diskette_contents full = read_diskette(w.image);
    if (run.exit_code != 0 || !full.consistent) {
        result.failures.push_back("the full run failed: " + run.err + full.problems);
        return result;
    }
    for (const auto& [name, records] : full.data_sets) reference[name] = records;
    std::vector<injection> all = injections_of(log);
    // With 0, or a number not below the size of the list, all injections run in the order of the
    // log. Otherwise the seeded shuffle picks which ones are kept.
    if (sampled_calls != 0 && sampled_calls < all.size()) {
        std::mt19937 generator(seed);
        std::shuffle(all.begin(), all.end(), generator);
        all.resize(sampled_calls);
    }
    for (const injection& i : all) {
        // Without this, data sets of the previous injection would still be on the diskette and be
        // refused as duplicates.
        test::write_file(w.image, start);
        ++result.cases;
        std::string problems = check_injection(w, setup, i, reference);
        if (!problems.empty())
            result.failures.push_back("call " + std::to_string(i.call) + " (" + i.call_kind + ") " +
                                      i.fault + ": " + problems);
    }
    return result;
}

}  // namespace robust
