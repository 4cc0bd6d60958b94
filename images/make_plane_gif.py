#!/usr/bin/env python3
"""Writes plane.gif, the map's aircraft symbol: a white aeroplane seen from above, nose up, on a
transparent 24 x 24 background. Drawn here from a few rectangles so the art is our own.

The GIF is written without real compression: a clear code after every two pixels keeps every code
3 bits wide, which any decoder reads. Run: python3 make_plane_gif.py [output]"""
import struct
import sys

SIZE = 24


def shape(x, y):
    """True where the symbol is white. The centre block 10..13 is solid so that the sprite's
    centre pixels are white at every rotation's rounding."""
    if 10 <= x <= 13 and 1 <= y <= 22:              # fuselage
        return True
    if 8 <= y <= 12:                                # wings, swept a little
        return abs(x - 11.5) <= 11.5 - (y - 8)      # narrower toward the trailing edge
    if 18 <= y <= 20 and 6 <= x <= 17:              # tailplane
        return True
    return False


def lzw_uncompressed(pixels):
    clear, eoi = 4, 5
    codes = []
    for i in range(0, len(pixels), 2):
        codes.append(clear)
        codes.extend(pixels[i:i + 2])
    codes.append(eoi)
    out, acc, nbits = bytearray(), 0, 0
    for c in codes:
        acc |= c << nbits
        nbits += 3
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "plane.gif"
    pixels = [1 if shape(x, y) else 0 for y in range(SIZE) for x in range(SIZE)]
    data = lzw_uncompressed(pixels)
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", SIZE, SIZE, 0x81, 0, 0)        # global table of 4 colours
    gif += bytes([0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0])     # 0 transparent, 1 white
    gif += bytes([0x21, 0xF9, 4, 0x01, 0, 0, 0, 0])              # colour 0 is transparent
    gif += b"\x2c" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    gif += bytes([2])                                            # minimum code size
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        gif += bytes([len(chunk)]) + chunk
    gif += b"\x00\x3b"
    with open(path, "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    main()
