// SPDX-License-Identifier: MIT
// The three robustness drills on whole runs of build/hostdisk: power loss at every point of
// the write log, every host I/O call failing once, and SIGKILL at random moments. Each one
// returns its figures and a note per failure; the tests sample them, the scripts under
// tests/robust/ run them whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "robust/scenario.h"

namespace robust {

struct drill_result {
    long cases = 0;     // crash states, injections or kills tried
    long distinct = 0;  // of them, distinct images checked (power loss)
    std::string note;   // further figures
    std::vector<std::string> failures;
};

// Power loss: a run with the write log, then for the prefixes chosen (every one when
// sampled_prefixes is 0, else that many by seed) the crash states of crash_model.h with
// `random` seeded subsets each, checked and extracted.
drill_result power_loss_drill(const run_setup& setup, std::size_t sampled_prefixes, int random,
                              std::uint32_t seed);

// Every host I/O call of a run fails once, with every kind of failure that fits the call
// (every call when sampled_calls is 0, else that many by seed).
drill_result fault_drill(const run_setup& setup, std::size_t sampled_calls, std::uint32_t seed);

// hostdisk killed at random moments of its run, rounds times; after each kill the image
// checks clean, a rerun completes it and no copy of the image is left beside it.
drill_result kill_drill(const run_setup& setup, int rounds, std::uint32_t seed);

// hostdisk /F killed rounds times: a third while it waits for the answer (the image must not
// have changed), the others after a random number of the format's writes (the old label area
// or the new one, consistent). After each kill a rerun formats again and completes.
drill_result format_kill_drill(const run_setup& setup, int rounds, std::uint32_t seed);

// hostdisk-image create (of a new image, and with --force over an image with data sets) killed
// rounds times at random moments: the path names nothing or the old image, or the new one
// whole; a create afterwards succeeds and nothing else is left beside the image.
drill_result create_kill_drill(const run_setup& setup, int rounds, std::uint32_t seed);

// A summary line of the figures and the first failures, for messages and the scripts.
std::string describe(const std::string& drill, const run_setup& setup, const drill_result& r);

}  // namespace robust
