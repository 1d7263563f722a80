#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every host I/O call of every kind of run failing once (see drill.sh).
exec "$(dirname "$0")/drill.sh" faults "$@"
