# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

"""Writes looping-chain.doc: a small Word document whose main stream's sector chain loops.

The WordDocument stream's one sector points back at itself, and its size claims as many sectors
as the eight allocation sectors can name (1024 sectors, 512 KB, from a file of 6.5 KB). A reader
that follows the chain without noticing the loop gets the same sector 1024 times and reads the
text from the first; a careful one finds the file damaged. Everything else is a sound file: the
table stream is a mini stream, and the text is one 8-bit piece.

    python3 looping-chain.py ../looping-chain.doc
"""
import struct
import sys

SECTOR = 512
FAT_SECTORS = 8
FREE, END, FAT_SECT, NO_STREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
DIRECTORY, DOCUMENT, MINI_STREAM, MINI_FAT = 8, 9, 10, 11  # sectors after the FAT's 0-7
TEXT = b"A chain that loops.\r"
TEXT_AT = 0x1B0  # in the document stream, after the file information block


def header():
    h = bytearray(SECTOR)
    h[0:8] = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])
    struct.pack_into("<HHHHH", h, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIIII", h, 0x2C, FAT_SECTORS, DIRECTORY, 0, 4096, MINI_FAT, 1, END, 0,
                     0)
    difat = list(range(FAT_SECTORS)) + [FREE] * (109 - FAT_SECTORS)
    struct.pack_into("<109I", h, 0x4C, *difat)
    return h


def fat():
    entries = [FREE] * (FAT_SECTORS * SECTOR // 4)
    entries[0:FAT_SECTORS] = [FAT_SECT] * FAT_SECTORS
    entries[DIRECTORY] = END
    entries[DOCUMENT] = DOCUMENT  # the loop
    entries[MINI_STREAM] = END
    entries[MINI_FAT] = END
    return struct.pack(f"<{len(entries)}I", *entries)


def entry(name, kind, child, right, start, size):
    e = bytearray(128)
    encoded = name.encode("utf-16-le")
    e[0:len(encoded)] = encoded
    struct.pack_into("<HBB", e, 64, len(encoded) + 2 if name else 0, kind, 1)
    struct.pack_into("<III", e, 68, NO_STREAM, right, child)
    struct.pack_into("<III", e, 116, start, size, 0)
    return e


def table():
    # The Clx: one piece descriptor table of one 8-bit piece at TEXT_AT.
    clx = struct.pack("<BIIIHIH", 2, 16, 0, len(TEXT), 0, 0x40000000 | (TEXT_AT * 2), 0)
    return clx


def document():
    d = bytearray(SECTOR)
    struct.pack_into("<HH", d, 0, 0xA5EC, 193)  # Word 97, flags 0: the table is 0Table
    struct.pack_into("<H", d, 0x20, 14)  # csw
    struct.pack_into("<H", d, 0x3E, 22)  # cslw
    struct.pack_into("<i", d, 0x4C, len(TEXT))  # ccpText
    struct.pack_into("<H", d, 0x98, 93)  # cbRgFcLcb
    struct.pack_into("<II", d, 0x9A + 8 * 33, 0, len(table()))  # fcClx, lcbClx
    d[TEXT_AT:TEXT_AT + len(TEXT)] = TEXT
    return d


def main():
    claimed = FAT_SECTORS * SECTOR // 4 * SECTOR
    directory = (entry("Root Entry", 5, 1, NO_STREAM, MINI_STREAM, 64) +
                 entry("WordDocument", 2, NO_STREAM, 2, DOCUMENT, claimed) +
                 entry("0Table", 2, NO_STREAM, NO_STREAM, 0, len(table())) +
                 entry("", 0, NO_STREAM, NO_STREAM, 0, 0))
    mini_stream = table().ljust(SECTOR, b"\0")
    mini_fat = struct.pack("<I", END) + struct.pack("<I", FREE) * (SECTOR // 4 - 1)
    data = header() + fat() + directory + document() + mini_stream + mini_fat
    open(sys.argv[1], "wb").write(data)


main()
