#!/usr/bin/env bash
# Runs the conversion benchmark, then counts with callgrind the instructions that the record
# conversion (convert_record and what it calls) executes over one pass of the text (skipped
# when valgrind is not installed); then the whole-run benchmark (diskette.sh).
#   bash bench/run.sh [build directory]      (make bench: build-bench)
set -euo pipefail
build=${1:-build-bench}
bench="$build/bench/hostdisk_bench"

# Repetitions in random order, so that the conversions and iconv meet the same machine load.
"$bench" --benchmark_min_time=0.2 --benchmark_repetitions=10 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

if command -v valgrind >/dev/null 2>&1; then
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions executed inside the functions matching $1 (and what they call) over one pass.
instructions() {  # pattern code mode
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect="$1" \
        "$bench" --once "$2" "$3" >"$out/sizes" 2>/dev/null
    awk '/^(summary|totals):/ {print $2}' "$out/cg" | tail -1
}

echo
echo "instructions per byte (callgrind); text: the Shift-JIS text; input: the bytes the"
echo "conversion consumed, the reader's blanks behind each line included"
printf "%-12s %14s %14s %20s\n" "conversion" "per text byte" "per input byte" "with reader, per text"
for run in "JEF 0" "JEF 1" "JEF 2" "KEIS 0" "KEIS 1" "EJSE 0" "INTERNAL 0" "BINARY 0"; do
    set -- $run
    converting=$(instructions 'convert_record*' "$1" "$2")
    read -r text consumed _ <"$out/sizes"
    reading=$(instructions '*convert_corpus*' "$1" "$2")
    awk -v name="$1/K$2" -v c="$converting" -v r="$reading" -v t="$text" -v i="$consumed" \
        'BEGIN {printf "%-12s %14.2f %14.2f %20.2f\n", name, c / t, c / i, r / t}'
done
else
    echo "valgrind not installed: no instruction counts"
fi

bash "$(dirname "$0")/diskette.sh" "$build"
