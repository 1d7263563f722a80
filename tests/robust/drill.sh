#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one robustness drill whole, on every kind of run, and prints its figures:
#   tests/robust/drill.sh power|faults|kill [build directory]
# power: every prefix of the write log (HOSTDISK_DRILL_SUBSETS random subsets each, 3), on
# every kind of run and on runs of 300 files,
# faults: every host I/O call failing in every way that fits it,
# kill: HOSTDISK_DRILL_ROUNDS SIGKILLs (200) per kind of run, of /F at its question and in
# its label area, and of hostdisk-image create per kind of image.
# HOSTDISK_DRILL_SEED changes the random choices (1).
set -euo pipefail
cd "$(dirname "$0")/../.."
drill=${1:?power, faults or kill}
build=${2:-build}
case $drill in
    power) filter='Runs/*Drill.DISABLED_PowerLossAtEveryPoint/*' ;;
    faults) filter='Runs/Drill.DISABLED_EveryHostCallFailing/*' ;;
    kill) filter='Runs/*KillDrill.DISABLED_KilledManyTimes/*' ;;
    *) echo "unknown drill: $drill" >&2; exit 2 ;;
esac
cmake --build "$build" --target hostdisk_tests hostdisk hostdisk-image >/dev/null
"$build/tests/hostdisk_tests" --gtest_also_run_disabled_tests --gtest_filter="$filter" 2>&1 |
    grep -E '^(power loss|faults|kill) |^  |^\[  (PASSED|FAILED)|FAILED'
