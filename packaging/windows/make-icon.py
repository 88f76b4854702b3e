#!/usr/bin/env python3
"""Writes veldrask.exe's icon:

    make-icon.py OUTPUT.ico

The picture is the program's own: a yellow-on-red title bar over a grid of
palette colours (the 16 PC text colours, then a ramp through hues), on the
black of the text screen. Sizes 16, 32, 48 and 256 pixels, each a 32-bit
image with its transparency mask (the 256-pixel one as PNG, which keeps
it small), as Windows' icon files hold them. The
output depends on nothing but this script: the same bytes every build.
"""
import colorsys
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)
# The 16 PC text colours, as red, green, blue.
PC_COLOURS = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85),
    (255, 255, 255),
]
RED = PC_COLOURS[4]
YELLOW = PC_COLOURS[14]
BLACK = (0, 0, 0)
FRAME = (170, 170, 170)


def swatch(column, row):
    """The colour of the grid cell at (column, row), each 0..3."""
    if row == 0:
        return PC_COLOURS[8 + column * 2 + 1]
    hue = ((row - 1) * 4 + column) / 12.0
    red, green, blue = colorsys.hsv_to_rgb(hue, 0.85, 1.0)
    return (round(red * 255), round(green * 255), round(blue * 255))


def pixel(x, y, size):
    """The colour at pixel (x, y) of a size x size picture, top row 0."""
    unit = size / 16.0
    inside = int(unit) if size >= 32 else 1
    if x < inside // 2 or y < inside // 2 or x >= size - inside // 2 or y >= size - inside // 2:
        return FRAME  # a thin edge, so that the icon shows on a black desktop
    bar = round(4 * unit)
    if y < bar:
        # The title bar: a yellow stripe centred on red, as the program's
        # title sits on its bar.
        middle = bar / 2.0
        if abs(y + 0.5 - middle) <= max(unit, 1.0) and size / 4 <= x < size * 3 / 4:
            return YELLOW
        return RED
    # Below it, four by four swatches with black gaps between them.
    grid_top = bar + round(unit)
    cell = (size - grid_top) / 4.0
    column = min(int((x) / (size / 4.0)), 3)
    row = min(int((y - grid_top) / cell), 3) if y >= grid_top else -1
    if row < 0:
        return BLACK
    gap = max(round(unit * 0.75), 1)
    if (x % (size / 4.0)) < gap or ((y - grid_top) % cell) < gap:
        return BLACK
    return swatch(column, row)


def image(size):
    """One icon image: the BITMAPINFOHEADER, the pixels bottom-up as BGRA,
    then the AND mask (all opaque)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):
        rows.append(b"".join(struct.pack("BBBB", b, g, r, 255) for (r, g, b) in (pixel(x, y, size) for x in range(size))))
    mask_row = ((size + 31) // 32) * 4
    return header + b"".join(rows) + bytes(mask_row * size)


def png(size):
    """The picture as a PNG file: 8-bit RGBA, no filtering."""
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", r, g, b, 255) for (r, g, b) in
                                     (pixel(x, y, size) for x in range(size))) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        print("usage: make-icon.py OUTPUT.ico", file=sys.stderr)
        return 2
    images = [image(size) if size < 256 else png(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    for size, data in zip(SIZES, images):
        side = size if size < 256 else 0  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + b"".join(images))
    return 0


if __name__ == "__main__":
    sys.exit(main())
