#!/usr/bin/env python3
"""Writes the two bitmap files of the test resource module (run once; the files are kept):
single.bmp, a "BM" file with the 12-byte header, 4 bits per pel, 3 x 2 pels whose indexes
1..6 map to red, green, blue, yellow, cyan, magenta; and array.bmp, a "BA" file whose first
entry (any display) is 2 x 2 pels of 1 bit, a checkerboard of black (bottom-left) and white,
and whose second entry (1024 x 768 displays) has the 64-byte header, 24 bits, 3 x 3 pels of
0x123456 with 0xABCDEF at the bottom-left."""
import struct

# single.bmp: bottom row indexes 1 2 3, top row 4 5 6.
palette = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255),
           (255, 0, 255)] + [(0, 0, 0)] * 9
table = b''.join(bytes((b, g, r)) for r, g, b in palette)
rows = bytes((0x12, 0x30, 0, 0)) + bytes((0x45, 0x60, 0, 0))
off = 14 + 12 + len(table)
single = (b'BM' + struct.pack('<IhhI', off + len(rows), 0, 0, off) +
          struct.pack('<IHHHH', 12, 3, 2, 1, 4) + table + rows)
open('single.bmp', 'wb').write(single)

# array.bmp: two array headers, then the pel data.
e1_table = bytes((0, 0, 0)) + bytes((255, 255, 255))
e1_rows = bytes((0x40, 0, 0, 0)) + bytes((0x80, 0, 0, 0))  # bottom: black white; top: white black
e2_rows = b''
for y in range(3):
    row = b''.join(bytes((0xEF, 0xCD, 0xAB)) if (x, y) == (0, 0) else bytes((0x56, 0x34, 0x12))
                   for x in range(3))
    e2_rows += row + bytes(3)  # 9 bytes padded to 12
h1 = 14 + 14 + 12 + len(e1_table)  # array header 1 with its file header, info, table
h2_at = h1
h2 = 14 + 14 + 64
data1 = h2_at + h2
data2 = data1 + len(e1_rows)
e1 = (b'BA' + struct.pack('<IIHH', 40, h2_at, 0, 0) +
      b'BM' + struct.pack('<IhhI', 26, 0, 0, data1) + struct.pack('<IHHHH', 12, 2, 2, 1, 1) +
      e1_table)
e2 = (b'BA' + struct.pack('<IIHH', 92, 0, 1024, 768) +
      b'BM' + struct.pack('<IhhI', 78, 0, 0, data2) +
      struct.pack('<IIIHH', 64, 3, 3, 1, 24) + bytes(48))
array = e1 + e2 + e1_rows + e2_rows
assert len(e1) == h2_at and len(e1 + e2) == data1
open('array.bmp', 'wb').write(array)
