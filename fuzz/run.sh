#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target of a build for a number of seconds each, one after the other.
#   bash fuzz/run.sh <build-dir> <seconds>
# Each target starts from its seeds (fuzz/corpus/<target>) and the inputs of earlier findings
# (fuzz/regressions/<target>); what it learns goes to <build-dir>/corpus/<target>, so the
# committed seeds stay small. A finding stops the script with the input's path.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
seconds=${2:-30}

status=0
for binary in "$build"/fuzz/fuzz_*; do
    [[ -x $binary ]] || continue
    target=$(basename "$binary")
    target=${target#fuzz_}
    corpus=$build/corpus/$target
    artifacts=$build/findings/$target
    mkdir -p "$corpus" "$artifacts"
    inputs=("$corpus")
    for dir in fuzz/corpus/$target fuzz/regressions/$target; do
        [[ -d $dir ]] && inputs+=("$dir")
    done
    echo "== $target: $seconds s"
    log=$build/fuzz-$target.log
    if "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "${inputs[@]}" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^#[0-9]+ +DONE' "$log" | tail -2
    else
        echo "FINDING in $target (log $log):"
        grep -E 'fuzz check failed|ERROR:|runtime error|Test unit written' "$log" | head -5
        status=1
    fi
done
exit $status
