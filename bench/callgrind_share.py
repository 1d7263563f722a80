#!/usr/bin/env python3
"""Reads `callgrind_annotate --inclusive=yes` on standard input and prints the program's total
instruction count and the instructions (inclusive) of the label scan, allocate_data_set."""
import re
import sys

total = 0
scan = 0
for line in sys.stdin:
    m = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(.*)", line)
    if not m:
        continue
    count = int(m.group(1).replace(",", ""))
    if m.group(2).startswith("PROGRAM TOTALS"):
        total = count
    elif re.search(r"[:\s]allocate_data_set\(", m.group(2)):
        scan = max(scan, count)
print(total, scan)
