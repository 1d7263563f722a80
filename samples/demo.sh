#!/usr/bin/env bash
# make demo: converts the sample files onto a fresh diskette image.
set -euo pipefail
build=${1:-build}
"$build/hostdisk" || true
