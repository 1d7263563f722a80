#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI: builds the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz and runs each for a short while (FUZZ_SECONDS, 30 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
test -f build-fuzz/CMakeCache.txt || cmake -S . -B build-fuzz "${generator[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOSTDISK_FUZZ=ON \
    -DHOSTDISK_TESTS=OFF
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)"
bash fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-30}"
