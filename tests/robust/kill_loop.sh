#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# hostdisk killed 200 times per kind of run (HOSTDISK_DRILL_ROUNDS), see drill.sh.
exec "$(dirname "$0")/drill.sh" kill "$@"
