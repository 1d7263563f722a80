// SPDX-License-Identifier: MIT
// The robustness drills on whole runs: power loss at sampled points of the write log, sampled
// host I/O calls failing, SIGKILL at random moments. The DISABLED_ cases run every point;
// tests/robust/*.sh start them by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "robust/robustness.h"

namespace {

using robust::run_setup;

// Runs the robustness drills as parameterized tests, one instance for each run setup. The fixtures
// are empty, since the setup is all a case needs; they exist so that each drill can have its own
// list of setups, taken whole or filtered from the standard ones. Every case hands its drill's
// result to expect_no_failures, which prints the summary and judges it. The ordinary cases use
// small samples with fixed seeds, while the DISABLED_ ones go wider and read their counts and
// seeds, where they need them, from the environment.
class Drill : public testing::TestWithParam<run_setup> {};

// GoogleTest does not accept a dash in a parameter name, so "d88-256" becomes "d88_256". Setups
// within one list must still differ after this change, as test names have to be unique.
std::string setup_name(const testing::TestParamInfo<run_setup>& info) {
    std::string name;
    for (char c : info.param.name) name += (c == '-') ? '_' : c;
    return name;
}

// A figure from the environment for the by-hand runs, else the default.
long figure(const char* variable, long fallback) {
    // Unset and empty both give the fallback. Text that is no number gives 0, as atol does, and
    // not the fallback.
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? std::atol(value) : fallback;
}

void expect_no_failures(const std::string& drill, const run_setup& setup,
                        const robust::drill_result& r) {
    std::string summary = robust::describe(drill, setup, r);
    // The summary goes into the test report and to the error output even when the drill passes, so
    // its figures can be read from a good run too.
    testing::Test::RecordProperty("figures", summary);
    std::fprintf(stderr, "%s\n", summary.c_str());
    // A drill that tried nothing has no failures either; without this check it would pass.
    EXPECT_GT(r.cases, 0);
    EXPECT_TRUE(r.failures.empty()) << summary;
}

TEST_P(Drill, PowerLossAtSampledPointsLeavesAConsistentDiskette) {
    // Takes 8 points where the by-hand case below passes 0 for every point, with one random subset
    // and the fixed seed 11, so a failure can be repeated.
    expect_no_failures("power loss", GetParam(), robust::power_loss_drill(GetParam(), 8, 1, 11));
}

TEST_P(Drill, SampledHostCallsFailingEndTheRunCleanly) {
    // Ten injections drawn with seed 12. One call can be drawn more than once, each time with
    // another fault.
    expect_no_failures("faults", GetParam(), robust::fault_drill(GetParam(), 10, 12));
}

TEST_P(Drill, DISABLED_PowerLossAtEveryPoint) {
    auto seed = static_cast<std::uint32_t>(figure("HOSTDISK_DRILL_SEED", 1));
    int subsets = static_cast<int>(figure("HOSTDISK_DRILL_SUBSETS", 3));
    expect_no_failures("power loss", GetParam(),
                       robust::power_loss_drill(GetParam(), 0, subsets, seed));
}

TEST_P(Drill, DISABLED_EveryHostCallFailing) {
    // 0 turns sampling off, so every fault of every logged call is tried in order and the seed has
    // no effect.
    expect_no_failures("faults", GetParam(), robust::fault_drill(GetParam(), 0, 1));
}

INSTANTIATE_TEST_SUITE_P(Runs, Drill, testing::ValuesIn(robust::standard_setups()), setup_name);

// Power loss on runs of many files, whose labels wait in groups for their data.
class ManyFilesDrill : public testing::TestWithParam<run_setup> {};

TEST_P(ManyFilesDrill, PowerLossAtSampledPointsLeavesTheFirstFilesWhole) {
    expect_no_failures("power loss", GetParam(), robust::power_loss_drill(GetParam(), 8, 1, 13));
}

TEST_P(ManyFilesDrill, DISABLED_PowerLossAtEveryPoint) {
    auto seed = static_cast<std::uint32_t>(figure("HOSTDISK_DRILL_SEED", 1));
    int subsets = static_cast<int>(figure("HOSTDISK_DRILL_SUBSETS", 3));
    expect_no_failures("power loss", GetParam(),
                       robust::power_loss_drill(GetParam(), 0, subsets, seed));
}

INSTANTIATE_TEST_SUITE_P(Runs, ManyFilesDrill, testing::ValuesIn(robust::many_file_setups()),
                         setup_name);

// SIGKILL on the plain runs.
class KillDrill : public testing::TestWithParam<run_setup> {};

TEST_P(KillDrill, KilledRunsLeaveAConsistentDisketteThatARerunCompletes) {
    // Six kills from the fixed seed 21; the delays are the same on each run, but where they hit
    // the program depends on the machine's speed.
    expect_no_failures("kill", GetParam(), robust::kill_drill(GetParam(), 6, 21));
}

TEST_P(KillDrill, DISABLED_KilledManyTimes) {
    auto rounds = static_cast<int>(figure("HOSTDISK_DRILL_ROUNDS", 200));
    auto seed = static_cast<std::uint32_t>(figure("HOSTDISK_DRILL_SEED", 1));
    expect_no_failures("kill", GetParam(), robust::kill_drill(GetParam(), rounds, seed));
}

// The standard setups that do not format first. Together with format_setups it splits the standard
// list in two, so each setup gets exactly one of the two kill drills.
std::vector<run_setup> plain_setups() {
    std::vector<run_setup> plain;
    for (const run_setup& s : robust::standard_setups())
        if (!s.format_first) plain.push_back(s);
    return plain;
}

INSTANTIATE_TEST_SUITE_P(Runs, KillDrill, testing::ValuesIn(plain_setups()), setup_name);

// SIGKILL on the /F runs: at the question and while the label area is written.
class FormatKillDrill : public testing::TestWithParam<run_setup> {};

TEST_P(FormatKillDrill, KilledFormatsLeaveTheOldOrTheNewLabelArea) {
    expect_no_failures("kill /F", GetParam(), robust::format_kill_drill(GetParam(), 6, 22));
}

TEST_P(FormatKillDrill, DISABLED_KilledManyTimes) {
    auto rounds = static_cast<int>(figure("HOSTDISK_DRILL_ROUNDS", 200));
    auto seed = static_cast<std::uint32_t>(figure("HOSTDISK_DRILL_SEED", 1));
    expect_no_failures("kill /F", GetParam(), robust::format_kill_drill(GetParam(), rounds, seed));
}

// The other half of the split. These setups stop at a question before they write, so they need a
// drill that deals with it.
std::vector<run_setup> format_setups() {
    std::vector<run_setup> with_format;
    for (const run_setup& s : robust::standard_setups())
        if (s.format_first) with_format.push_back(s);
    return with_format;
}

INSTANTIATE_TEST_SUITE_P(Runs, FormatKillDrill, testing::ValuesIn(format_setups()), setup_name);

// SIGKILL on hostdisk-image create, once per image format and sector size.
class CreateKillDrill : public testing::TestWithParam<run_setup> {};

TEST_P(CreateKillDrill, KilledCreatesLeaveTheOldOrTheNewImage) {
    // Six rounds make three of each sort, as create_kill_drill uses --force in rounds 1, 3 and 5.
    expect_no_failures("kill create", GetParam(), robust::create_kill_drill(GetParam(), 6, 23));
}

TEST_P(CreateKillDrill, DISABLED_KilledManyTimes) {
    auto rounds = static_cast<int>(figure("HOSTDISK_DRILL_ROUNDS", 200));
    auto seed = static_cast<std::uint32_t>(figure("HOSTDISK_DRILL_SEED", 1));
    expect_no_failures("kill create", GetParam(),
                       robust::create_kill_drill(GetParam(), rounds, seed));
}

// Keeps the first plain setup of each pair of format and sector size. Only these two go into the
// create command, so a second setup with, say, d88 and 256 would repeat the same drill.
std::vector<run_setup> image_kinds() {
    std::vector<run_setup> kinds;
    for (const run_setup& s : plain_setups())
        if (std::none_of(kinds.begin(), kinds.end(), [&](const run_setup& k) {
                return k.format == s.format && k.sector_size == s.sector_size;
            }))
            kinds.push_back(s);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Runs, CreateKillDrill, testing::ValuesIn(image_kinds()), setup_name);

}  // namespace
