#!/usr/bin/env python3
"""Reads `callgrind_annotate --inclusive=yes` of a whole run on standard input and prints the
program's total instruction count and the inclusive count of each part of the run:

    instructions TOTAL
    part NAME COUNT

A part is the largest inclusive count among the functions its pattern matches, summed over
its patterns; a part whose functions are not found (renamed, inlined) counts 0.
"""
import re
import sys

PARTS = [
    ("sector_writes", [r"\bwrite_sectors\("]),
    ("conversion", [r"\bconvert_record\(\)"]),
    ("console_counter", [r"\bconsole_format\("]),
    ("input_reading", [r"\bdos_read_line\("]),
    ("image_load", [r"\bload_diskette\(|\bdrive_state\("]),
    ("loader", [r":_dl_start\b"]),
    ("teardown", [r"\bbios_release_drives\(", r":__run_exit_handlers\b"]),
]

total = 0
counts = {name: [0] * len(patterns) for name, patterns in PARTS}
for line in sys.stdin:
    m = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(.*)", line)
    if not m:
        continue
    count, function = int(m.group(1).replace(",", "")), m.group(2)
    if function.startswith("PROGRAM TOTALS"):
        total = count
    for name, patterns in PARTS:
        for i, pattern in enumerate(patterns):
            if re.search(pattern, function):
                counts[name][i] = max(counts[name][i], count)
print("instructions", total)
for name, _ in PARTS:
    print("part", name, sum(counts[name]))
