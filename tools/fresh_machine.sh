#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The fresh-machine check, run by hand as root: a minimal Debian 12 root (debootstrap
# --variant=minbase) with nothing in it but make and a clone of this repository's HEAD, where
# first an ordinary user without sudo runs `make test` (which must stop before building and
# name the command that installs the packages), then root runs `make demo` and `make test`
# with no standard input, as a new user would, and installs the programs.
#
#   tools/fresh_machine.sh [ROOT_DIR]      (default /var/tmp/hostdisk-fresh)
#
# The root is made once and kept as ROOT_DIR.tar, so a second check starts from the same
# pristine root without the download. MIRROR chooses the Debian mirror.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-/var/tmp/hostdisk-fresh}
mirror=${MIRROR:-http://deb.debian.org/debian}
log() { printf '\n==== %s: %s\n' "$(date -u +%H:%M:%S)" "$*"; }

[ "$(id -u)" -eq 0 ] || { echo "fresh_machine.sh: run it as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "fresh_machine.sh: apt-get install debootstrap" >&2; exit 2; }

unmount() {
    for m in dev/pts dev proc; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done
    return 0
}
trap unmount EXIT

unmount
rm -rf "$root"
if [ -f "$root.tar" ]; then
    log "pristine root from $root.tar"
    mkdir -p "$root" && tar -C "$root" -xf "$root.tar"
else
    log "debootstrap bookworm from $mirror"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
        { tail -20 "$root.debootstrap.log"; echo "fresh_machine.sh: debootstrap failed" >&2; exit 1; }
    tar -C "$root" -cf "$root.tar" .
fi

cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" </dev/null; }

log "make, the one thing besides the clone"
in_root sh -c 'apt-get update -qq && apt-get install -y -qq make >/dev/null'
git clone -q "$repo" "$root/home/newcomer/hostdisk"
in_root useradd --home-dir /home/newcomer newcomer
in_root chown -R newcomer /home/newcomer

log "an ordinary user without sudo: make test stops and names the command"
set +e
in_root su newcomer -s /bin/sh -c 'cd ~/hostdisk && make test' >"$root.user.log" 2>&1
status=$?
set -e
cat "$root.user.log"
if [ "$status" -eq 0 ] || ! grep -q "apt-get install -y" "$root.user.log" || [ -d "$root/home/newcomer/hostdisk/build" ]; then
    echo "fresh_machine.sh: FAILED: make test as a user without sudo did not stop before building" >&2
    exit 1
fi

log "root: make demo (the compiler alone: the programs build, the tests are left out)"
in_root sh -c 'cd /home/newcomer/hostdisk && make demo' 2>&1 | tee "$root.demo.log" | tail -40
grep -q "the tests are left out" "$root.demo.log" ||
    { echo "fresh_machine.sh: FAILED: make demo did not build without GoogleTest" >&2; exit 1; }
log "root: make test"
in_root sh -c 'cd /home/newcomer/hostdisk && make test JOBS=4' 2>&1 | tee "$root.test.log" | tail -15
log "root: make install, then the installed programs"
in_root sh -c 'cd /home/newcomer/hostdisk && make install >/dev/null && hostdisk --version &&
    hostdisk-image --version && test -f /usr/local/share/man/man1/hostdisk.1.gz'
log "fresh_machine.sh: PASSED (logs: $root.*.log)"
