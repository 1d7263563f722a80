// SPDX-License-Identifier: MIT
// hostdisk killed at random moments of its run.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "console/messages.h"
#include "robust/live_process.h"
#include "robust/robustness.h"

namespace robust {

namespace {

// Lists the entries of dir whose names begin with ".b.". The drill calls it once the rerun is
// over, so a name found here has outlived both the killed run and the one after it.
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

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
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
    // 137 means that SIGKILL ended the run. A run that finished within the delay stays unreaped
    // until kill_now, where the signal has no effect and its own exit code comes back.
    killed = code == 128 + 9;
    std::string problems;
    if (!killed && code != 0) problems += "exit code " + std::to_string(code) + "; ";
    diskette_contents after_kill = read_diskette(w.image);
    // The image is judged before the rerun touches it, against the data sets of a complete run.
    problems += compare_with(after_kill, reference);
    // Each source name adds 0 or 1, so this is the number of data sets that the killed run had
    // already brought into the labels.
    std::size_t done = 0;
    for (const std::string& name : data_set_names_of_sources())
        done += after_kill.data_sets.count(name);

    // The rerun starts from the image as the kill left it. It must still exit with 0 although it
    // refuses what is already there: if the kill came after two of three data sets, done is 2 and
    // the duplicate message must appear exactly twice.
    test::run_result rerun = run_hostdisk(w, setup);
    if (rerun.exit_code != 0) problems += "the rerun failed: " + rerun.err;
    std::size_t refused = count_of(rerun.err, text::duplicate_data_set);
    if (refused != done)
        problems += std::to_string(done) + " completed but " + std::to_string(refused) +
                    " refused as duplicates; ";
    diskette_contents final_contents = read_diskette(w.image);
    problems += compare_with(final_contents, reference);
    // It does not matter which of the two runs wrote a data set; together they must have brought
    // in every source.
    for (const std::string& name : data_set_names_of_sources())
        if (!final_contents.data_sets.count(name)) problems += name + " missing after the rerun; ";
    return problems;
}

}  // namespace

// Times the complete run, then in each round restores the starting image, kills a run at a random
// delay and lets a rerun finish the work. The seed fixes the generator, but the delays also depend
// on the measured time, so each failure text carries its own delay.
drill_result kill_drill(const run_setup& setup, int rounds, std::uint32_t seed) {
    drill_result result;
    workspace w = make_workspace(setup);
    std::string start = test::read_file(w.image);
    // The kills fall anywhere from the start to the end of a run as long as the shortest of
    // three (on a fresh image each).
    test::run_result run;
    // Starts far above a real run's time so that the first measurement replaces it.
    std::chrono::microseconds took = std::chrono::hours(1);
    for (int k = 0; k < 3; ++k) {
        // Without the restore the second and third runs would meet their own data sets as
        // duplicates and measure a different run.
        test::write_file(w.image, start);
        auto begin = std::chrono::steady_clock::now();
        run = run_hostdisk(w, setup);
        took = std::min(took, std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - begin));
    }
    // The image of the last timed run becomes the reference for all the rounds, so the drill stops
    // here if that run failed or left an inconsistent diskette.
    diskette_contents full = read_diskette(w.image);
    if (run.exit_code != 0 || !full.consistent) {
        result.failures.push_back("the full run failed: " + run.err + full.problems);
        return result;
    }
    std::mt19937 generator(seed);
    // Both ends are included: a delay near 0 can strike before the program has done anything, and
    // one near the top can come after it has ended.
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
        // Nothing of a rewrite that the kill met stays beside the image once the rerun is done.
        for (const std::string& name : temporary_copies(w.dir)) {
            ++leftovers;
            problems += name + " left beside the image; ";
            // Removed so that the next round does not find and count the same copy again.
            unlink((w.dir + "/" + name).c_str());
        }
        if (!problems.empty())
            result.failures.push_back("kill after " + std::to_string(delay.count()) +
                                      " us: " + problems);
    }
    // The first number shows how much the drill exercised, since a round whose run ended before
    // the kill tests no interruption.
    result.note = std::to_string(killed_count) + " kills met the run, " +
                  std::to_string(leftovers) + " left a copy of the image beside it";
    return result;
}

namespace {

// The tabs on both sides make this match a whole field of a log line, not the word inside other
// text.
std::size_t writes_in(const std::string& log_text) {
    return count_of(log_text, "\twrite\t");
}

// Waits until the run's write log holds `writes` writes (or the run ended), then kills it.
int kill_after_writes(live_process& p, const std::string& log, std::size_t writes) {
    // The loop polls without sleeping to strike soon after the wanted write. More writes may still
    // slip in before the signal, so the count is a lower bound. After 20 seconds the run is killed
    // wherever it is.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (test::file_exists(log) && writes_in(test::read_file(log)) >= writes) break;
        siginfo_t ended{};
        // WNOWAIT leaves an ended child unreaped, so that kill_now can still collect its exit
        // code. With WNOHANG, waitid also returns 0 when nothing has ended; si_pid, zeroed
        // beforehand, tells the two apart.
        if (waitid(P_PID, static_cast<id_t>(p.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid != 0)
            break;  // it ended before: nothing to wait for
    }
    return kill_now(p);
}

// After a kill during /F: the old label area (with OLD) or the new one, consistent; then the
// rerun formats again and completes.
std::string format_kill_round(const workspace& w, const run_setup& setup,
                              const std::map<std::string, std::string>& before_and_after,
                              const std::map<std::string, std::string>& reference, int code) {
    std::string problems;
    if (code != 128 + 9 && code != 0) problems += "exit code " + std::to_string(code) + "; ";
    // before_and_after holds OLD as well as the new data sets, because the kill may fall on either
    // side of the format.
    problems += compare_with(read_diskette(w.image), before_and_after);
    test::run_result rerun = run_hostdisk(w, setup);
    if (rerun.exit_code != 0) problems += "the rerun failed: " + rerun.err;
    diskette_contents final_contents = read_diskette(w.image);
    problems += compare_with(final_contents, reference);
    for (const std::string& name : data_set_names_of_sources())
        if (!final_contents.data_sets.count(name)) problems += name + " missing after the rerun; ";
    if (final_contents.data_sets.count("OLD")) problems += "OLD survived the rerun's format; ";
    return problems;
}

}  // namespace

// Every third round kills at the format question, the others after a random number of the format's
// writes. The first of setup.options is used alone for the counting run, so the list must not be
// empty and must begin with the format option.
drill_result format_kill_drill(const run_setup& setup, int rounds, std::uint32_t seed) {
    drill_result result;
    workspace w = make_workspace(setup);  // holds OLD
    std::string start = test::read_file(w.image);
    std::map<std::string, std::string> before_and_after = read_diskette(w.image).data_sets;
    // The writes of the format alone: a run of the one empty source file adds only its label.
    std::string log = w.dir + "/write.log";
    test::run_result format_only =
        test::run_program({test::hostdisk_bin, "a:C.TXT", "b:", setup.options.front()},
                          hostdisk_environment(w, {{"HOSTDISK_WRITE_LOG", log}}), "y");
    std::size_t format_writes = writes_in(test::read_file(log));
    test::write_file(w.image, start);
    test::run_result run = run_hostdisk(w, setup);
    diskette_contents full = read_diskette(w.image);
    // With fewer than two writes the range below would be empty, such as 1 to 0, which the
    // distribution does not allow.
    if (format_only.exit_code != 0 || run.exit_code != 0 || !full.consistent || format_writes < 2) {
        result.failures.push_back("the full run failed: " + format_only.err + run.err +
                                  full.problems);
        return result;
    }
    // The new records replace those of a data set of the same name; the others, such as OLD, stay
    // in the map.
    for (const auto& [name, records] : full.data_sets) before_and_after[name] = records;
    std::mt19937 generator(seed);
    std::uniform_int_distribution<std::size_t> moment(1, format_writes - 1);
    long at_question = 0, in_label_area = 0, met = 0;
    for (int round = 0; round < rounds; ++round) {
        test::write_file(w.image, start);
        // A log left from the run before would already hold enough writes, and kill_after_writes
        // would strike at once.
        unlink(log.c_str());
        ++result.cases;
        live_process p = start_program(hostdisk_arguments(setup),
                                       hostdisk_environment(w, {{"HOSTDISK_WRITE_LOG", log}}));
        std::string what, problems;
        int code = 0;
        // The question must be seen before either kind of kill. When it does not come, the child
        // is still killed and reaped before the round is given up.
        if (!wait_for_text(p, "[y/n]", 10000)) {
            code = kill_now(p);
            result.failures.push_back("no format question: " + p.error_text);
            continue;
        }
        // Rounds 0, 3, 6 and so on stop at the question; of 10 rounds, 4 do.
        if (round % 3 == 0) {
            // Killed while it waits for the answer: nothing may have changed.
            ++at_question;
            what = "kill at the question";
            code = kill_now(p);
            if (test::read_file(w.image) != start) problems += "the image changed; ";
        } else {
            ++in_label_area;
            std::size_t writes = moment(generator);
            what = "kill after " + std::to_string(writes) + " writes of the format";
            send_input(p, "y");
            code = kill_after_writes(p, log, writes);
            // Adds 1 only if SIGKILL ended the run; it may have completed first.
            met += code == 128 + 9;
        }
        problems += format_kill_round(w, setup, before_and_after, full.data_sets, code);
        if (!problems.empty()) result.failures.push_back(what + ": " + problems);
    }
    result.note =
        std::to_string(at_question) + " kills at the question, " + std::to_string(in_label_area) +
        " after 1 to " + std::to_string(format_writes - 1) + " of the format's " +
        std::to_string(format_writes) + " writes (" + std::to_string(met) + " met the run)";
    return result;
}

}  // namespace robust
