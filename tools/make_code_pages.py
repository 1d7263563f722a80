#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes src/base/code_page_tables.h: the single-byte EBCDIC code pages other than EBCDIK (the
Japanese EBCDIC with katakana, typed by hand in code_tables.h), each as a permutation of the
256 PC codes onto the 256 EBCDIC bytes, taken from the C library's iconv.

The PC code is Shift-JIS's single-byte part: ASCII 0x00-0x7F and the half-width katakana
0xA1-0xDF. Each PC code stands for one character: ASCII for 0x00-0x7F, half-width katakana
for 0xA1-0xDF, the C1 controls U+0080-U+009F for 0x80-0x9F, and, where the code page is a
Latin one (037, 500, 1047), ISO 8859-1 for 0xA0-0xFF in place of the katakana, which the page
does not have. Where the page has that character (iconv reads one of its bytes as it), the PC
code goes to that byte; the PC codes left over and the bytes left over are paired in increasing
order, so that label sectors translate both ways without loss. The single-byte characters of
the text (printable ASCII and the half-width katakana) that the page has are marked: a record
writes the others as the page's substitute 0x3F, and a label cannot hold them.

1027 is the single-byte part of IBM's Japanese code page 939 (EBCDIC with lower-case letters
and the half-width katakana moved), read from iconv's IBM939 outside a shift-out; its 0x0E and
0x0F are the shift-out and shift-in of that code, here the same controls as in every page."""
import ctypes
import ctypes.util
import pathlib

root = pathlib.Path(__file__).resolve().parent.parent
libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


def iconv_bytes(source, target, data):
    """The converted bytes, or None when iconv refuses or leaves input."""
    handle = libc.iconv_open(target.encode(), source.encode())
    if handle in (None, ctypes.c_void_p(-1).value):
        raise SystemExit(f"iconv has no {source} -> {target}")
    inbuf = ctypes.create_string_buffer(data, len(data))
    out = ctypes.create_string_buffer(64)
    in_ptr = ctypes.c_char_p(ctypes.addressof(inbuf))
    in_left = ctypes.c_size_t(len(data))
    out_ptr = ctypes.c_char_p(ctypes.addressof(out))
    out_left = ctypes.c_size_t(64)
    result = libc.iconv(handle, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr),
                        ctypes.byref(out_left))
    flushed = libc.iconv(handle, None, None, ctypes.byref(out_ptr), ctypes.byref(out_left))
    libc.iconv_close(handle)
    if result == ctypes.c_size_t(-1).value or flushed == ctypes.c_size_t(-1).value or in_left.value:
        return None
    return out.raw[:64 - out_left.value]


def char_of_byte(page, b):
    """The character iconv reads the page's byte b as, or None."""
    if page == "IBM939" and b in (0x0E, 0x0F):
        return chr(b)
    got = iconv_bytes(page, "UTF-32BE", bytes([b]))
    if got is None or len(got) != 4:
        return None
    return chr(int.from_bytes(got, "big"))


def char_of_pc(pc, latin):
    if pc < 0xA0 or (latin and pc >= 0xA0):
        return chr(pc)
    if 0xA1 <= pc <= 0xDF:
        return chr(0xFF61 + pc - 0xA1)
    return None


# (name in the table, iconv's name, Latin)
pages = [("037", "IBM037", True), ("500", "IBM500", True), ("1047", "IBM1047", True),
         ("1027", "IBM939", False)]


def make_page(iconv_name, latin):
    byte_of_char = {}
    for b in range(256):
        c = char_of_byte(iconv_name, b)
        if c is not None and c not in byte_of_char:
            byte_of_char[c] = b
    to_ebcdic = [None] * 256
    writes = [False] * 256
    for pc in range(256):
        c = char_of_pc(pc, latin)
        if c is not None and c in byte_of_char:
            to_ebcdic[pc] = byte_of_char[c]
        # A character of the text: what the PC code means in Shift-JIS.
        writes[pc] = (0x20 <= pc <= 0x7E or 0xA1 <= pc <= 0xDF) and char_of_pc(pc, False) in byte_of_char
    free = sorted(set(range(256)) - set(b for b in to_ebcdic if b is not None))
    for pc in range(256):
        if to_ebcdic[pc] is None:
            to_ebcdic[pc] = free.pop(0)
    assert sorted(to_ebcdic) == list(range(256))
    return to_ebcdic, writes


def byte_rows(values):
    lines = []
    for at in range(0, 256, 16):
        cells = ", ".join(f"0x{v:02X}" for v in values[at:at + 16])
        lines.append(f"    /* 0x{at:02X} */ {cells},")
    return "\n".join(lines)


def bit_rows(flags):
    words = []
    for at in range(0, 256, 64):
        word = sum(1 << k for k in range(64) if flags[at + k])
        words.append(f"0x{word:016X}u")
    return "{" + ", ".join(words) + "}"


parts = []
for name, iconv_name, latin in pages:
    to_ebcdic, writes = make_page(iconv_name, latin)
    parts.append(
        f"// {name}: iconv's {iconv_name}.\n"
        f"inline constexpr byte_table pc_to_cp{name} = {{\n{byte_rows(to_ebcdic)}\n}};\n"
        f"inline constexpr character_set cp{name}_writes = {bit_rows(writes)};\n")

out = root / "src/base/code_page_tables.h"
out.write_text(
    "// SPDX-License-Identifier: MIT\n"
    "// Generated by tools/make_code_pages.py: do not edit by hand.\n"
    "// Each table takes a PC code to its EBCDIC byte in the code page; each set marks the PC\n"
    "// codes whose character the page has (bit c % 64 of word c / 64).\n"
    "#pragma once\n\n"
    "#include <array>\n#include <cstdint>\n\n"
    "using byte_table = std::array<std::uint8_t, 256>;\n"
    "using character_set = std::array<std::uint64_t, 4>;\n\n"
    "// clang-format off\n" + "\n".join(parts) + "// clang-format on\n",
    "utf-8",
)
print(f"{len(pages)} code pages")
