#!/usr/bin/env bash
# make demo: converts the sample files (drive A: is this folder) onto the diskette image in
# drive B: (demo-out/DEMO.D88).
set -uo pipefail
build=${1:-build}
samples=$(cd "$(dirname "$0")" && pwd)
mkdir -p demo-out
export HOSTDISK_A="$samples" HOSTDISK_B="$PWD/demo-out/DEMO.D88"

# A fresh diskette: 256-byte data sectors, no label extension cylinders.
"$build/hostdisk-image" create --force "$HOSTDISK_B" || exit 1

"$build/hostdisk" 'a:*.TXT' b:
status=$?
echo
echo "hostdisk a:*.TXT b: ended with exit code $status"
exit 0
