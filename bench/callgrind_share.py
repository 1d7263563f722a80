#!/usr/bin/env python3
"""Reads `callgrind_annotate --inclusive=yes` on standard input and prints the program's total
instruction count and the share (inclusive, in percent) of the label scan."""
import re
import sys

total = 0
scan = 0
for line in sys.stdin:
    m = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(?:PROGRAM TOTALS|\S+:(\S+))", line)
    if not m:
        continue
    count = int(m.group(1).replace(",", ""))
    if "PROGRAM TOTALS" in line:
        total = count
    elif m.group(2) and re.match(r"allocate_data_set", m.group(2)):
        scan = max(scan, count)
print(total, "%.2f%%" % (100.0 * scan / total) if total else "-")
