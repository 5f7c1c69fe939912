#!/usr/bin/env python3
"""Reads a PNG file (8-bit RGB or RGBA, not interlaced, as Chromium writes
its screenshots) and prints its size, then each colour with its count of
pixels, most frequent first:
    1400x700
    ffffff 612345
    d9f2d9 20345
Only Python's standard library: zlib for the image data, the filters undone
by hand."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: depth {depth}, colour type {colour}, interlace {interlace}: not read here")
    return width, height, 3 if colour == 2 else 4, zlib.decompress(idat)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def rows(width, height, size, raw):
    stride = width * size
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - size] if i >= size else 0
            up = previous[i]
            corner = previous[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 255
        yield line
        previous = line


def main():
    width, height, size, raw = read_png(sys.argv[1])
    counts = {}
    for line in rows(width, height, size, raw):
        for x in range(0, width * size, size):
            colour = bytes(line[x:x + 3]).hex()
            counts[colour] = counts.get(colour, 0) + 1
    print(f"{width}x{height}")
    for colour, count in sorted(counts.items(), key=lambda item: -item[1]):
        print(colour, count)


main()
