#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Deterministic Shift-JIS text for the whole-run benchmark, in two mixes.

    make_corpus.py file PATH BYTES [MIX]        one text file of at least BYTES bytes
    make_corpus.py files DIR COUNT LINES [MIX]  COUNT files F0001.TXT ... of LINES lines each
    make_corpus.py line PATH [MIX]              one line of the mix, the first of "file"

mixed (the default): every line is 77 or 78 bytes before its line end and holds one run of
full-width characters (hiragana and level-1 kanji), a run of half-width katakana and ASCII
words, so that under JEF with shift codes each line becomes exactly one 80-byte record.
kanji: lines of 40 to 320 bytes, mostly runs of kanji of both levels and hiragana, with runs
of half-width katakana and a few ASCII words; most lines take two to four records.
The same seed gives the same bytes on every machine (a plain linear congruential generator,
no library randomness).
"""
import os
import sys


class lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def below(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % n


def jis_to_sjis(row, cell):
    lead = (row - 1) // 2 + (0x81 if row <= 62 else 0xC1)
    if row % 2:
        trail = cell + (0x3F if cell <= 63 else 0x40)
    else:
        trail = cell + 0x9E
    return bytes([lead, trail])


WORDS = [b"DATA", b"record", b"Shift-JIS", b"IBM", b"0123", b"file", b"TOTAL", b"=", b"42",
         b"line", b"kanji", b"EBCDIC", b"(A)", b"sum:", b"1999", b"next", b"CODE", b"+", b"end"]


def full_width(rng):
    if rng.below(4) == 0:
        return jis_to_sjis(4, 1 + rng.below(83))  # hiragana
    row = 16 + rng.below(32)
    return jis_to_sjis(row, 1 + rng.below(51 if row == 47 else 94))


def line(rng):
    length = 77 + rng.below(2)
    kanji = b"".join(full_width(rng) for _ in range(3 + rng.below(10)))
    katakana = bytes(0xA6 + rng.below(0xDF - 0xA6 + 1) for _ in range(2 + rng.below(8)))
    head = b""
    while len(head) < 8 + rng.below(12):
        head += WORDS[rng.below(len(WORDS))] + b" "
    text = head + kanji + b" " + katakana + b" "
    while len(text) < length:
        text += WORDS[rng.below(len(WORDS))] + b" "
    return text[:length] + b"\n"


def kanji_line(rng):
    length = 40 + rng.below(281)
    pieces, size = [], 0
    while True:
        kind = rng.below(20)
        if kind < 13:  # kanji of both levels (rows 16-83) with hiragana
            run = []
            for _ in range(4 + rng.below(27)):
                if rng.below(3) == 0:
                    run.append(jis_to_sjis(4, 1 + rng.below(83)))
                else:
                    row = 16 + rng.below(68)
                    run.append(jis_to_sjis(row, 1 + rng.below(51 if row == 47 else 94)))
        elif kind < 18:  # half-width katakana
            run = [bytes([0xA6 + rng.below(0xDF - 0xA6 + 1)]) for _ in range(3 + rng.below(18))]
        else:
            run = [WORDS[rng.below(len(WORDS))] + b" "]
        for piece in run:  # cut at the line's length, never inside a character
            if size + len(piece) > length:
                return b"".join(pieces) + b"\n"
            pieces.append(piece)
            size += len(piece)


MIXES = {"mixed": line, "kanji": kanji_line}


def main():
    args = sys.argv[1:]
    mix = MIXES.get(args[-1]) if args and args[-1] in MIXES else None
    if mix:
        args = args[:-1]
    mix = mix or line
    if len(args) == 3 and args[0] == "file":
        rng, out, target = lcg(1), bytearray(), int(args[2])
        while len(out) < target:
            out += mix(rng)
        with open(args[1], "wb") as f:
            f.write(out)
    elif len(args) == 2 and args[0] == "line":
        with open(args[1], "wb") as f:
            f.write(mix(lcg(1)))
    elif len(args) == 4 and args[0] == "files":
        rng = lcg(2)
        os.makedirs(args[1], exist_ok=True)
        for i in range(int(args[2])):
            with open(os.path.join(args[1], "F%04d.TXT" % (i + 1)), "wb") as f:
                f.write(b"".join(mix(rng) for _ in range(int(args[3]))))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
