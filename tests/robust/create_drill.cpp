// SPDX-License-Identifier: MIT
// hostdisk-image create killed at random moments.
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

// Files beside the image that a create of `name` made and left (".NAME.*").
std::vector<std::string> leftovers_of(const std::string& dir, const std::string& name) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        // rfind with position 0 is a test for a prefix: for "new.d88" it takes ".new.d88.x" but
        // not "new.d88" itself.
        if (entry.rfind("." + name + ".", 0) == 0) names.push_back(entry);
    }
    closedir(d);
    return names;
}

// "" when the path holds a freshly created diskette: whole, consistent, no data sets.
std::string fresh_problems(const std::string& path) {
    diskette_contents found = read_diskette(path);
    if (!found.consistent) return "a damaged new image: " + found.problems;
    if (!found.data_sets.empty()) return "the new image holds data sets; ";
    return "";
}

}  // namespace

// Kills creates at random moments and checks what the path then holds. Even rounds create on a
// path that does not exist, odd rounds use --force over an old image with data sets. After each
// kill an undisturbed create must succeed and clear up. If the preparation fails, that is the one
// failure returned, as the rounds would prove nothing.
drill_result create_kill_drill(const run_setup& setup, int rounds, std::uint32_t seed) {
    drill_result result;
    workspace w = make_workspace(setup);
    test::run_result filled = run_hostdisk(w, setup);
    std::string old = test::read_file(w.image);  // an image with data sets, for --force
    const std::string name = "new." + setup.format;
    const std::string path = w.dir + "/" + name;
    std::vector<std::string> argv = {
        test::hostdisk_image_bin,         "create", path, "--format", setup.format, "--sector-size",
        std::to_string(setup.sector_size)};
    std::vector<std::string> forced = argv;
    forced.push_back("--force");
    // The variables are given as unset so that a log, fault or trace setting of the calling shell
    // does not reach the creates and alter their timing or outcome.
    const test::environment env = {{"HOSTDISK_WRITE_LOG", "<unset>"},
                                   {"HOSTDISK_FAULT", "<unset>"},
                                   {"HOSTDISK_TRACE", "<unset>"}};
    // The kills fall anywhere in the shortest of three creates.
    std::chrono::microseconds took = std::chrono::hours(1);
    test::run_result created;
    for (int k = 0; k < 3; ++k) {
        auto begin = std::chrono::steady_clock::now();
        // --force lets the second and third create replace the image that the one before them
        // left.
        created = test::run_program(forced, env);
        took = std::min(took, std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - begin));
    }
    std::string problems = filled.exit_code != 0 ? "the run failed: " + filled.err : "";
    if (created.exit_code != 0) problems += "create failed: " + created.err;
    problems += fresh_problems(path);
    if (!problems.empty()) {
        result.failures.push_back(problems);
        return result;
    }
    std::mt19937 generator(seed);
    // Both ends are included: 0 kills right after the start, the upper end about when the fastest
    // create was done.
    std::uniform_int_distribution<long> moment(0, took.count());
    long killed_count = 0, left = 0;
    for (int round = 0; round < rounds; ++round) {
        bool force = round % 2 == 1;
        if (force)
            test::write_file(path, old);
        else
            unlink(path.c_str());
        ++result.cases;
        std::chrono::microseconds delay(moment(generator));
        live_process p = start_program(force ? forced : argv, env);
        std::this_thread::sleep_for(delay);
        int code = kill_now(p);
        // 128 + 9 = 137 stands for an end by SIGKILL. A code of 0 means that create finished
        // before the kill, which is no failure but is left out of the count.
        killed_count += code == 128 + 9;
        problems.clear();
        if (code != 128 + 9 && code != 0) problems += "exit code " + std::to_string(code) + "; ";
        // Without --force a missing file is a fair result of a kill. With it the path must hold
        // either the old bytes unchanged or a whole new image, so a missing file is a failure.
        if (!test::file_exists(path)) {
            if (force) problems += "the old image is gone; ";
        } else if (!force || test::read_file(path) != old) {
            problems += fresh_problems(path);
        }
        // Files left right after the kill are only counted for the note; they become a failure if
        // the next create does not remove them.
        left += static_cast<long>(leftovers_of(w.dir, name).size());
        // A create afterwards succeeds and leaves nothing of the killed one behind.
        test::run_result again = test::run_program(forced, env);
        if (again.exit_code != 0) problems += "the create after it failed: " + again.err;
        problems += fresh_problems(path);
        for (const std::string& entry : leftovers_of(w.dir, name)) {
            problems += entry + " left beside the image; ";
            // Removed here so that a later round does not report the same file again.
            unlink((w.dir + "/" + entry).c_str());
        }
        if (!problems.empty())
            result.failures.push_back(
                (force ? "create --force killed after " : "create killed after ") +
                std::to_string(delay.count()) + " us: " + problems);
    }
    result.note = std::to_string(killed_count) + " kills met create, " + std::to_string(left) +
                  " files left beside the image right after a kill";
    return result;
}

}  // namespace robust
