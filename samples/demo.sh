#!/usr/bin/env bash
# make demo: converts the sample files (drive A: is this folder) onto the diskette image in
# drive B: (demo-out/DEMO.D88).
set -uo pipefail
build=${1:-build}
samples=$(cd "$(dirname "$0")" && pwd)
mkdir -p demo-out
export HOSTDISK_A="$samples" HOSTDISK_B="$PWD/demo-out/DEMO.D88"
# What hostdisk prints follows the locale; without a UTF-8 locale it would be English in ASCII
# (or Shift-JIS, EUC-JP), so the demo asks for UTF-8 to show the original's Japanese.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_CTYPE=C.UTF-8 LC_ALL=

# A fresh diskette: 256-byte data sectors, no label extension cylinders.
"$build/hostdisk-image" create --force "$HOSTDISK_B" || exit 1

"$build/hostdisk" 'a:*.TXT' b:
status=$?
echo
echo "hostdisk a:*.TXT b: ended with exit code $status"

# ---- The same samples onto a second fresh diskette: 120-byte records, ten to a block, KEIS.
second="$PWD/demo-out/KEIS.D88"
"$build/hostdisk-image" create --force "$second" || exit 1
echo
echo "\$ hostdisk 'a:*.TXT' b: /R120 /B10 /KC=KEIS"
HOSTDISK_B="$second" "$build/hostdisk" 'a:*.TXT' b: /R120 /B10 /KC=KEIS
echo
echo "ended with exit code $?"

# ---- What is on the diskettes.
# Bytes of a sector of a D88 image with 256-byte data sectors: the tracks follow the 0x2B0-byte
# header, cylinder 0 head 0 with 26 x (16 + 128) bytes, every other track 26 x (16 + 256); each
# sector's data follows its 16 bytes of ID.
d88_sector() {  # cylinder head sector
    local track=$(($1 * 2 + $2)) size=256 offset=$((0x2B0))
    [ "$track" -eq 0 ] && size=128
    [ "$track" -ge 1 ] && offset=$((offset + 26 * 144 + (track - 1) * 26 * 272))
    dd if="$image" bs=1 skip=$((offset + ($3 - 1) * (16 + size) + 16)) count=$size 2>/dev/null
}
show_diskette() {
    image=$1
    echo
    echo "== $image"
    if "$build/hostdisk-image" list --help >/dev/null 2>&1; then
        "$build/hostdisk-image" list "$image"
        return
    fi
    echo "Labels of the first four data set places (EBCDIC shown as text):"
    for sector in 8 9 10 11; do
        d88_sector 0 0 $sector | iconv -f IBM037 -t UTF-8
        echo
    done
    echo "The first data sector, 01001:"
    d88_sector 1 0 1 | xxd | head -8
}
show_diskette "$HOSTDISK_B"
show_diskette "$second"
exit 0
