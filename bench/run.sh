#!/usr/bin/env bash
# make bench: the whole-run benchmark.
#   bash bench/run.sh [build directory]      (make bench: build-bench)
set -euo pipefail
build=${1:-build-bench}
bash "$(dirname "$0")/diskette.sh" "$build"
