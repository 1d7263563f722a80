#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads `callgrind_annotate --inclusive=yes` of one process on standard input and prints its
total instruction count and the inclusive count of each part of the kind of run:

    callgrind_share.py CASE KIND        KIND: run (hostdisk) or image_tool (hostdisk-image)
    CASE instructions TOTAL
    CASE part NAME COUNT

A part is the largest inclusive count among the functions its pattern matches, summed over
its patterns; a part whose functions are not found (renamed, inlined) counts 0.
"""
import re
import sys

LOADER = ("dynamic loader", [r":_dl_start\b"])
PARTS = {
    "run": [
        ("sector write path", [r"\bwrite_sectors\("]),
        # The Release build inlines convert_run_record across files: its converters then.
        ("conversion", [r"\bconvert_run_record\(|\bconvert_text<|\bconvert_bytes_of<|\bconvert_binary\("]),
        ("console counter", [r"\bconsole_format\(", r"\bconsole_record_counter\("]),
        ("input reading", [r"\bdos_read_line\("]),
        ("source file opening", [r"\bdos_open\("]),
        ("image load", [r"\bload_diskette\(|\bdrive_state\(|\bfind_drive\("]),
        LOADER,
        ("teardown", [r"\bbios_release_drives\(", r":__run_exit_handlers\b"]),
        ("label scan", [r"\ballocate_data_set\(|\bwalk_labels\("]),
    ],
    "image_tool": [
        ("image load", [r"\bopen_diskette\("]),
        ("sector reading", [r"\bread_data_sectors\("]),
        # In UTF-8 the records are decoded straight to UTF-8 (with the Shift-JIS for the hint,
        # then without): decoding holds the UTF-8 of the fast reading, "to UTF-8" only the
        # lines of the full reading.
        ("decoding", [r"\bappend_decoded_records?\(",
                      r"\bput_decoded_utf8_records\([^)]*char\*&\)",
                      r"\bput_decoded_utf8_records\((?![^)]*char\*&\))"]),
        ("hint", [r"\bgive_hint\(|\bmostly_utf8\(|\bcount_sixteens\("]),
        ("to UTF-8", [r"/iconv\.c:iconv\b", r"\bappend_sjis_as_utf8\("]),
        LOADER,
    ],
}

case, kind = sys.argv[1], sys.argv[2]
total = 0
counts = {name: [0] * len(patterns) for name, patterns in PARTS[kind]}
for line in sys.stdin:
    m = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(.*)", line)
    if not m:
        continue
    count, function = int(m.group(1).replace(",", "")), m.group(2)
    if function.startswith("PROGRAM TOTALS"):
        total = count
    for name, patterns in PARTS[kind]:
        for i, pattern in enumerate(patterns):
            if re.search(pattern, function):
                counts[name][i] = max(counts[name][i], count)
if total == 0:
    sys.exit("callgrind_share.py: no program total in the annotation of " + case)
print(case, "instructions", total)
for name, _ in PARTS[kind]:
    print(case, "part", name.replace(" ", "_"), sum(counts[name]))
