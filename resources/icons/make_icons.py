#!/usr/bin/env python3
"""Draws the program's icons, 107 (32 x 32) and 108 (16 x 16), and the icon at every other size
that launchers use, as 16-color PNG files.

The picture is the program's own display in small: striped blue bars rising from the outer edges
toward the middle, the left channel on the left and the right channel mirrored, on black.
48 is 108 and 64, 128 and 256 are 107 enlarged by whole pixels, so that they stay as crisp;
22 and 24, no whole multiple of either, are drawn at their own size in the same style.
Run it from anywhere; it writes kalvestrin-SIZE.png beside itself.
"""
import os
import struct
import zlib

# Sixteen entries exactly, so that each image is a 4-bit indexed PNG.
PALETTE = [
    (0, 0, 0),        # 0 background
    (0, 91, 242),     # 1 bar blue, the display's pen
    (110, 170, 255),  # 2 bar top
    (64, 64, 64),     # 3 frame
    (24, 24, 24),     # 4 stripe gap inside a bar
    (160, 160, 160),  # 5 base line
] + [(0, 0, 0)] * 10

BACKGROUND, BAR, TOP, FRAME, GAP, BASE = range(6)


def draw(size, bars, bar_width):
    """bars: (x, height) pairs; height in rows above the base line."""
    img = [[BACKGROUND] * size for _ in range(size)]
    for i in range(size):
        img[0][i] = img[size - 1][i] = img[i][0] = img[i][size - 1] = FRAME
    base = size - 3
    for x in range(1, size - 1):
        img[base + 1][x] = BASE
    for x0, height in bars:
        for r in range(height):
            y = base - r
            # Two lit rows, then a dark one, counted from the bottom, like the display.
            color = GAP if r % 3 == 2 else BAR
            if r == height - 1:
                color = TOP
            for x in range(x0, x0 + bar_width):
                img[y][x] = color
    return img


def mirrored(size, left, bar_width, pitch, first_x):
    """Left bars from the left edge inward; the right channel mirrored from the right edge."""
    bars = []
    for i, (lh, rh) in enumerate(left):
        x = first_x + i * pitch
        bars.append((x, lh))
        bars.append((size - x - bar_width, rh))
    return bars


def enlarged(img, factor):
    """Each pixel as a factor x factor square."""
    return [[v for v in row for _ in range(factor)] for row in img for _ in range(factor)]


def write_png(path, img):
    size = len(img)
    raw = bytearray()
    for row in img:
        raw.append(0)  # filter: none
        for x in range(0, size, 2):
            raw.append((row[x] << 4) | row[x + 1])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0))
    png += chunk(b"PLTE", bytes(c for rgb in PALETTE for c in rgb))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    big = draw(32, mirrored(32, [(23, 19), (16, 12), (9, 6)], 3, 4, 2), 3)
    small = draw(16, mirrored(16, [(11, 9), (6, 5)], 2, 3, 2), 2)
    pictures = {
        16: small,
        22: draw(22, mirrored(22, [(15, 12), (10, 8), (5, 4)], 2, 3, 2), 2),
        24: draw(24, mirrored(24, [(17, 14), (12, 9), (6, 4)], 2, 3, 2), 2),
        32: big,
        48: enlarged(small, 3),
        64: enlarged(big, 2),
        128: enlarged(big, 4),
        256: enlarged(big, 8),
    }
    for size, img in pictures.items():
        write_png(os.path.join(here, f"kalvestrin-{size}.png"), img)


if __name__ == "__main__":
    main()
