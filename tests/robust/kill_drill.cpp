// hostdisk killed at random moments of its run.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "robust/live_process.h"
#include "robust/robustness.h"

namespace robust {

namespace {

std::vector<std::string> temporary_copies(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.rfind(".b.", 0) == 0) names.push_back(name);
    }
    closedir(d);
    return names;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One kill after delay, then the check and the rerun; "" when all went as it should.
std::string kill_round(const workspace& w, const run_setup& setup,
                       const std::map<std::string, std::string>& reference,
                       std::chrono::microseconds delay, bool& killed) {
    live_process p = start_program(hostdisk_arguments(setup), hostdisk_environment(w));
    std::this_thread::sleep_for(delay);
    int code = kill_now(p);
    killed = code == 128 + 9;
    std::string problems;
    if (!killed && code != 0) problems += "exit code " + std::to_string(code) + "; ";
    diskette_contents after_kill = read_diskette(w.image);
    problems += compare_with(after_kill, reference);
    std::size_t done = 0;
    for (const std::string& name : data_set_names_of_sources())
        done += after_kill.data_sets.count(name);

    test::run_result rerun = run_hostdisk(w, setup);
    if (rerun.exit_code != 0) problems += "the rerun failed: " + rerun.err;
    std::size_t refused = count_of(rerun.err, "同名のファイルが既に存在するので変換しません");
    if (refused != done)
        problems += std::to_string(done) + " completed but " + std::to_string(refused) +
                    " refused as duplicates; ";
    diskette_contents final_contents = read_diskette(w.image);
    problems += compare_with(final_contents, reference);
    for (const std::string& name : data_set_names_of_sources())
        if (!final_contents.data_sets.count(name)) problems += name + " missing after the rerun; ";
    return problems;
}

}  // namespace

drill_result kill_drill(const run_setup& setup, int rounds, std::uint32_t seed) {
    drill_result result;
    workspace w = make_workspace(setup);
    std::string start = test::read_file(w.image);
    // The kills fall anywhere from the start to the end of a run as long as the shortest of
    // three (on a fresh image each).
    test::run_result run;
    std::chrono::microseconds took = std::chrono::hours(1);
    for (int k = 0; k < 3; ++k) {
        test::write_file(w.image, start);
        auto begin = std::chrono::steady_clock::now();
        run = run_hostdisk(w, setup);
        took = std::min(took, std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - begin));
    }
    diskette_contents full = read_diskette(w.image);
    if (run.exit_code != 0 || !full.consistent) {
        result.failures.push_back("the full run failed: " + run.err + full.problems);
        return result;
    }
    std::mt19937 generator(seed);
    std::uniform_int_distribution<long> moment(0, took.count());
    long killed_count = 0;
    long leftovers = 0;
    for (int round = 0; round < rounds; ++round) {
        test::write_file(w.image, start);
        ++result.cases;
        bool killed = false;
        std::chrono::microseconds delay(moment(generator));
        std::string problems = kill_round(w, setup, full.data_sets, delay, killed);
        killed_count += killed;
        for (const std::string& name : temporary_copies(w.dir)) {
            ++leftovers;  // a kill during a rewrite: the image is whole, the copy stays
            unlink((w.dir + "/" + name).c_str());
        }
        if (!problems.empty())
            result.failures.push_back("kill after " + std::to_string(delay.count()) +
                                      " us: " + problems);
    }
    result.note = std::to_string(killed_count) + " kills met the run, " +
                  std::to_string(leftovers) + " left a temporary copy of the image";
    return result;
}

}  // namespace robust
