#!/bin/sh
# SPDX-License-Identifier: MIT
# Configures a build tree when it needs it:
#
#   tools/configure.sh BUILD_DIR [CMAKE_ARGUMENTS...]
#
# The tree is configured afresh when it has no build file (a first run, or a configure that
# failed half-way) or when it was configured with other arguments or another generator, so
# the arguments given are always the ones in effect. A tree that configured without
# GoogleTest is configured again once GoogleTest is there.
set -eu
build=$1
shift

if command -v ninja >/dev/null 2>&1; then
    generator=Ninja
    build_file=$build/build.ninja
else
    generator="Unix Makefiles"
    build_file=$build/Makefile
fi
wanted="$generator | $*"
stamp=$build/.configured-with

configured() {
    [ -f "$build_file" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] || return 1
    # Configured without the tests for want of GoogleTest, which is there now.
    if grep -q '^HOSTDISK_TESTS_LEFT_OUT:INTERNAL=ON' "$build/CMakeCache.txt" 2>/dev/null &&
        [ -f /usr/include/gtest/gtest.h ]; then
        return 1
    fi
    return 0
}

configured && exit 0
rm -f "$stamp" "$build/CMakeCache.txt"
cmake -S . -B "$build" -G "$generator" "$@"
echo "$wanted" >"$stamp"
