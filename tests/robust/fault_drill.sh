#!/usr/bin/env bash
# Every host I/O call of every kind of run failing once (see drill.sh).
exec "$(dirname "$0")/drill.sh" faults "$@"
