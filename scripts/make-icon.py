#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico file.

The picture is defined here as shapes on a 1 x 1 square: a blue rounded
tile with a white letter K and a yellow exclamation mark. Every size is
rendered from the shapes with 4 x 4 supersampling, so edges stay smooth.

Usage: make-icon.py OUT.ico
"""
import struct
import sys

SIZES = (16, 20, 24, 32, 40, 48, 64)
BLUE_TOP = (0x3A, 0x7B, 0xD5)
BLUE_BOTTOM = (0x1F, 0x4E, 0x9A)
WHITE = (0xFF, 0xFF, 0xFF)
YELLOW = (0xFF, 0xC8, 0x2E)


def in_rounded_tile(x, y):
    margin, radius = 0.04, 0.18
    lo, hi = margin, 1 - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def near_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2


def colour_at(x, y):
    """The colour of the point (x, y), y downwards; None outside the tile."""
    if not in_rounded_tile(x, y):
        return None
    w = 0.075
    # The letter K.
    if (near_segment(x, y, 0.24, 0.22, 0.24, 0.78, w)
            or near_segment(x, y, 0.27, 0.52, 0.60, 0.22, w)
            or near_segment(x, y, 0.36, 0.44, 0.62, 0.78, w)):
        return WHITE
    # The exclamation mark.
    if near_segment(x, y, 0.78, 0.22, 0.78, 0.58, w * 0.9):
        return YELLOW
    if (x - 0.78) ** 2 + (y - 0.74) ** 2 <= (w * 1.05) ** 2:
        return YELLOW
    t = y
    return tuple(round(a + (b - a) * t) for a, b in zip(BLUE_TOP, BLUE_BOTTOM))


def render(size):
    """BGRA rows, bottom row first, as an icon's bitmap holds them."""
    n = 4
    rows = []
    for row in range(size - 1, -1, -1):
        line = bytearray()
        for col in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((col + (sx + 0.5) / n) / size, (row + (sy + 0.5) / n) / size)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a:
                line += bytes((b // a, g // a, r // a, a * 255 // (n * n)))
            else:
                line += bytes(4)
        rows.append(bytes(line))
    return b"".join(rows)


def icon_image(size):
    pixels = render(size)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(pixels) + mask_row * size, 0, 0, 0, 0)
    return header + pixels + bytes(mask_row * size)


def main():
    images = [icon_image(s) for s in SIZES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        dim = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
