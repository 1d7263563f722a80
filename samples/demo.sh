#!/usr/bin/env bash
# make demo: converts the sample files onto a fresh diskette image.
set -euo pipefail
build=${1:-build}
demo_dir="$build/demo"
mkdir -p "$demo_dir"
image="$demo_dir/demo.d88"
"$build/hostdisk-image" create --force "$image"
"$build/hostdisk" || true
