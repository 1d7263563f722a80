#!/usr/bin/env python3
"""Deterministic Shift-JIS text for the whole-run benchmark.

    make_corpus.py file PATH BYTES        one text file of at least BYTES bytes
    make_corpus.py files DIR COUNT LINES  COUNT files F0001.TXT ... of LINES lines each

Every line is 77 or 78 bytes before its line end and holds one run of full-width characters
(hiragana and level-1 kanji), a run of half-width katakana and ASCII words, so that under JEF
with shift codes each line becomes exactly one 80-byte record. The same seed gives the same
bytes on every machine (a plain linear congruential generator, no library randomness).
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


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "file":
        rng, out, target = lcg(1), bytearray(), int(sys.argv[3])
        while len(out) < target:
            out += line(rng)
        with open(sys.argv[2], "wb") as f:
            f.write(out)
    elif len(sys.argv) == 5 and sys.argv[1] == "files":
        rng = lcg(2)
        os.makedirs(sys.argv[2], exist_ok=True)
        for i in range(int(sys.argv[3])):
            with open(os.path.join(sys.argv[2], "F%04d.TXT" % (i + 1)), "wb") as f:
                f.write(b"".join(line(rng) for _ in range(int(sys.argv[4]))))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
