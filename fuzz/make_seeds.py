#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the small seed images of the D88 and IMD fuzz targets into corpus/<target>/.

A whole diskette is 1 MB; the fuzzer learns as much from a few short tracks that show every
kind of sector record the readers know."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def save(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def pattern(n, seed):
    return bytes((seed + 7 * i) & 0xFF for i in range(n))


# D88: header 0x2B0 bytes, then per track one 16-byte record header and the data per sector.
def d88_sector(c, h, r, n, count, data, fm=False, deleted=0, status=0, length=None):
    length = len(data) if length is None else length
    return (bytes([c, h, r, n]) + struct.pack("<H", count) +
            bytes([0x40 if fm else 0, deleted, status]) + bytes(5) +
            struct.pack("<H", length) + data)


def d88(tracks, name=b"SEED", protect=0, media=0x20, table_entries=164, size_delta=0):
    header_size = 0x20 + 4 * table_entries
    out = bytearray(header_size)
    out[0:len(name)] = name
    out[0x1A] = protect
    out[0x1B] = media
    body = bytearray()
    for k, track in tracks:
        struct.pack_into("<I", out, 0x20 + 4 * k, header_size + len(body))
        body += track
    out += body
    struct.pack_into("<I", out, 0x1C, len(out) + size_delta)
    return out


def d88_seeds():
    fm = b"".join(d88_sector(0, 0, r, 0, 3, pattern(128, r), fm=True) for r in (1, 2, 3))
    mfm = b"".join(d88_sector(0, 1, r, 1, 2, pattern(256, 16 + r)) for r in (1, 2))
    save("d88", "two_tracks", d88([(0, fm), (1, mfm)]))
    odd = (d88_sector(1, 0, 1, 0, 5, pattern(128, 1), deleted=0x10, status=0x10) +
           d88_sector(1, 0, 2, 0, 5, pattern(128, 2), status=0xB0) +
           d88_sector(1, 0, 3, 0, 5, b"", status=0xF0) +
           d88_sector(1, 0, 4, 1, 5, pattern(128, 4)) +  # shorter than N says
           d88_sector(1, 0, 5, 0, 5, pattern(128, 5), status=0xA0))
    save("d88", "odd_sectors", d88([(2, odd)], protect=0x10))
    save("d88", "short_table", d88([(0, fm), (1, mfm)], table_entries=4, name=b"IMD 1.18"))
    save("d88", "single_sided", d88([(0, fm), (1, fm)], media=0x30))
    save("d88", "truncated", d88([(0, fm), (1, mfm)])[:0x2B0 + 300])
    save("d88", "empty", d88([]))


# IMD: header line, comment, 1Ah, then track records.
imd_header = b"IMD 1.18: 20/12/2026 03:00:00\r\nseed\x1a"


def imd_track(mode, c, h, n, records, sector_map, cylinder_map=None, head_map=None):
    flags = h | (0x80 if cylinder_map else 0) | (0x40 if head_map else 0)
    out = bytearray([mode, c, flags, len(sector_map), n]) + bytes(sector_map)
    if cylinder_map:
        out += bytes(cylinder_map)
    if head_map:
        out += bytes(head_map)
    for kind, payload in records:
        out.append(kind)
        out += payload
    return out


def imd_seeds():
    fm = imd_track(0, 0, 0, 0, [(1, pattern(128, r)) for r in (1, 2, 3)], [1, 2, 3])
    mfm = imd_track(3, 0, 1, 1, [(1, pattern(256, 9)), (2, b"\xe5")], [1, 2])
    save("imd", "two_tracks", imd_header + fm + mfm)
    kinds = [(k, b"\x40" if k % 2 == 0 else pattern(128, k)) if k else (0, b"") for k in range(9)]
    odd = imd_track(4, 1, 0, 0, kinds, list(range(1, 10)))
    save("imd", "every_record_type", imd_header + odd)
    maps = imd_track(5, 2, 1, 0, [(2, b"\x00"), (2, b"\xff")], [7, 3], [2, 9], [1, 0])
    save("imd", "maps", imd_header + maps + fm)
    save("imd", "duplicate_track", imd_header + fm + fm)
    save("imd", "truncated", (imd_header + fm + mfm)[:200])
    save("imd", "header_only", imd_header)


# hostdisk-image: command (list, list --json, check, map, extract), image (0-2 the target's
# diskettes with data sets, 3 the rest of the input as the whole file), extract choices, the
# cut (high bit set: cut there), then patches (where, offset, length - 1, bytes), or with
# where 3 a label written through the image's format (label_fields).
def image_tool_input(command, image, extract=0, cut=0, patches=(), rest=b""):
    out = bytearray([command, image, extract])
    if image == 3:
        return out + rest
    out += struct.pack("<I", cut)
    for where, offset, data in patches:
        out.append(where)
        if where % 4 == 3:
            out += data
            continue
        out += struct.pack("<I", offset) if where % 2 == 0 else struct.pack("<H", offset)
        out.append(len(data) - 1)
        out += data
    return out


# One label for fuzz::patch_label_fields: its place in label order, its kind (0 free, 1
# neither, else active; kind // 8 % 4 the name), and the beginning of extent, end of extent
# and end of data, each a CCHSS (cylinder, head, sector) or five bytes as they stand.
def label_fields(place, kind, *positions):
    out = bytearray([place, kind])
    for p in positions:
        out += bytes([0]) + p if isinstance(p, bytes) else bytes([1]) + bytes(p)
    return bytes(out)


def image_tool_seeds():
    names = ["list", "json", "check", "map", "extract"]
    for command, name in enumerate(names):
        for image in range(3):
            save("image_tool", "%s_%d" % (name, image), image_tool_input(command, image, extract=image * 21))
    save("image_tool", "check_cut", image_tool_input(2, 0, cut=0x80000000 | 600000))
    save("image_tool", "json_cut_label_area", image_tool_input(1, 1, cut=0x80000000 | 9000))
    # A D88 track table entry and a volume label byte changed; an IMD track header changed.
    save("image_tool", "check_table", image_tool_input(2, 0, patches=[(1, 0x24, b"\xff\xff")]))
    save("image_tool", "extract_label", image_tool_input(4, 2, extract=0x40, patches=[(1, 0x2B0 + 6 * 144 + 16 + 75, b"\x00")]))
    save("image_tool", "map_imd_header", image_tool_input(3, 1, patches=[(1, 40, b"\x09\x00\x80")]))
    # Damaged labels behind the data sets: an end of extent before the beginning on the IMD
    # diskette, one that is no sector on the D88 one.
    before = label_fields(3, 2, (1, 0, 7), b"01000", (1, 0, 8))
    no_sector = label_fields(3, 2, (2, 0, 7), (2, 0, 27), (2, 0, 8))
    for command, name in ((0, "list"), (1, "json"), (2, "check")):
        save("image_tool", "%s_damaged_label_imd" % name, image_tool_input(command, 1, patches=[(3, 0, before)]))
        save("image_tool", "%s_damaged_label_d88" % name, image_tool_input(command, 0, patches=[(3, 0, no_sector)]))
    save("image_tool", "raw_d88_header", image_tool_input(2, 3, rest=d88([])[:0x100]))
    save("image_tool", "raw_imd", image_tool_input(1, 3, rest=imd_header + b"\x00\x00\x00\x01\x00\x01\x01"))


d88_seeds()
imd_seeds()
image_tool_seeds()
