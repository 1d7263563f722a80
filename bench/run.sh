#!/usr/bin/env bash
# Runs the conversion benchmark, then counts the instructions per byte of text that the record
# conversion takes, with callgrind (skipped when valgrind is not installed).
#   bash bench/run.sh [build directory]      (make bench: build-bench)
set -euo pipefail
build=${1:-build-bench}
bench="$build/bench/hostdisk_bench"

"$bench" --benchmark_min_time=0.5

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind not installed: no instruction counts"
    exit 0
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions executed inside one function (and what it calls) over one pass of the text.
count() {  # function code mode
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect="$1" \
        "$bench" --once "$2" "$3" >"$out/size" 2>/dev/null
    local bytes instructions
    bytes=$(awk '{print $1}' "$out/size")
    instructions=$(awk '/^(summary|totals):/ {print $2}' "$out/cg" | tail -1)
    awk -v i="$instructions" -v b="$bytes" 'BEGIN {printf "%.2f", i / b}'
}

echo
echo "instructions per byte of text (callgrind)"
printf "%-18s %16s %16s\n" "conversion" "convert_record" "with the reader"
for run in "JEF 0" "JEF 1" "JEF 2" "KEIS 0" "EJSE 0" "INTERNAL 0" "BINARY 0"; do
    set -- $run
    printf "%-18s %16s %16s\n" "$1/K$2" "$(count 'convert_record*' "$1" "$2")" \
        "$(count '*convert_corpus*' "$1" "$2")"
done
