#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Power loss at every point of the write log of every kind of run (see drill.sh).
exec "$(dirname "$0")/drill.sh" power "$@"
