# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

"""Rewrites a LibreOffice .doc whose text is one UTF-16 piece into an 8-bit piece, in place.

The 8-bit text goes into the first half of the piece's own bytes and the piece descriptor gets
the compressed flag with the byte offset doubled, as Word's format has it. '#' becomes a line
feed (10). Only characters Word stores in 8-bit pieces may occur (ASCII, Latin-1, and the
Windows-1252 punctuation in 0x80-0x9F).
"""
import struct
import sys

path = sys.argv[1]
data = bytearray(open(path, "rb").read())

# The Clx's piece table: 0x02, its size 16 (two positions, one descriptor), from CP 0.
clx = [i for i in range(len(data) - 23)
       if data[i] == 2 and struct.unpack_from("<II", data, i + 1) == (16, 0)]
if len(clx) != 1:
    sys.exit(f"{path}: expected one single-piece table, found {len(clx)}")
at = clx[0]
count = struct.unpack_from("<I", data, at + 9)[0]
fc = struct.unpack_from("<I", data, at + 15)[0]
if fc & 0x40000000:
    sys.exit(f"{path}: already 8-bit")

first = "First".encode("utf-16-le")
start = data.find(first)
text = data[start:start + 2 * count].decode("utf-16-le")
eight = text.replace("#", "\n").encode("cp1252")
data[start:start + len(eight)] = eight
struct.pack_into("<I", data, at + 15, (fc * 2) | 0x40000000)
open(path, "wb").write(data)
