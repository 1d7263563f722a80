#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian packages that a make target needs and that are missing.
#
#   tools/setup.sh [--check] build|test|package|ci
#
# build: the compiler, CMake and nettle (hostdisk-image's SHA-256), enough for the programs.
# test: also GoogleTest and the peer tools that the tests compare our images with (MAME's
# floptool, libdsk), groff for the man pages. package: also dpkg-shlibdeps. ci: everything .ci/run uses.
#
# As root it runs apt-get; otherwise it uses sudo when there is one. With --check, or when
# neither works, it installs nothing: it names the one command that would and fails.
# On a machine without dpkg it does nothing.
set -eu

check_only=false
if [ "${1:-}" = "--check" ]; then
    check_only=true
    shift
fi

build="cmake ninja-build g++ make libnettle-dev"
test="$build libgtest-dev mame-tools libdsk-utils groff-base"
package="$build dpkg-dev file"
ci="$test dpkg-dev file libbenchmark-dev icu-devtools clang libclang-rt-14-dev clang-format lintian zsh"

case "${1:-}" in
build) wanted=$build ;;
test) wanted=$test ;;
package) wanted=$package ;;
ci) wanted=$ci ;;
*)
    echo "usage: tools/setup.sh [--check] build|test|package|ci" >&2
    exit 2
    ;;
esac

command -v dpkg-query >/dev/null 2>&1 || exit 0

# A package counts as there when what we use of it is there (a cmake from elsewhere will do),
# else when dpkg has it installed.
present() {
    case $1 in
    cmake) command -v cmake ;;
    ninja-build) command -v ninja ;;
    g++) command -v g++ ;;
    make) command -v make ;;
    libgtest-dev) test -f /usr/include/gtest/gtest.h && echo ;;
    libnettle-dev) test -f /usr/include/nettle/sha2.h && echo ;;
    mame-tools) command -v floptool ;;
    libdsk-utils) command -v dsktrans ;;
    groff-base) command -v groff ;;
    dpkg-dev) command -v dpkg-shlibdeps ;;
    file) command -v file ;;
    *) dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep "install ok installed" ;;
    esac
}

missing=""
for p in $wanted; do
    case " $missing " in *" $p "*) continue ;; esac
    present "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
missing=${missing# }

install="apt-get update && apt-get install -y $missing"
if ! $check_only; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "hostdisk: installing the missing packages: $missing"
        DEBIAN_FRONTEND=noninteractive sh -c "$install" && exit 0
    elif command -v sudo >/dev/null 2>&1; then
        # Without a terminal sudo must not wait for a password that nobody can type.
        if [ -t 0 ]; then sudo_="sudo"; else sudo_="sudo -n"; fi
        echo "hostdisk: installing the missing packages through sudo: $missing"
        $sudo_ env DEBIAN_FRONTEND=noninteractive sh -c "$install" && exit 0
    fi
fi
if command -v sudo >/dev/null 2>&1; then
    command="sudo sh -c '$install'"
else
    command="su -c '$install'"
fi
echo "hostdisk: missing packages: $missing" >&2
echo "hostdisk: they are installed by:" >&2
echo "    $command" >&2
exit 1
