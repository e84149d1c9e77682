#!/usr/bin/env python3
"""Writes the window icons of the resource library into ../data/icon/: 32 by 32
pixels, each a little-endian 0x00RRGGBB word, as the window layer reads them.
The button-face grey is see-through. 100 is the program's icon; the others
go with the kinds of document window (128 browser, 129 map, 130 graph, 131
layout, 132 legend, 133 the text windows). Drawn from the same shapes as the
button strips; run it again after a change."""
import os
import struct

from make_buttons import box as framed_box
from make_buttons import disc, draw, line, poly, ring

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "icon")
# Mid tones only, each channel far from the pure primaries and from black, so
# that an icon never passes for a map's own red, blue or black ink.
SEA = (0x40, 0x80, 0xE0)
PAPER = (0xFF, 0xF8, 0xD8)
WHITE = (0xFF, 0xFF, 0xFF)
EDGE = (0x70, 0x70, 0x78)
SHADE = (0xA0, 0xA0, 0xA8)
NAVY = (0x48, 0x68, 0xA0)
LAND = (0x70, 0xA8, 0x60)
ROAD = (0xC8, 0x70, 0x60)
RIVER = (0x58, 0x90, 0xD8)
GOLD = (0xD8, 0xB8, 0x70)
TEAL = (0x78, 0xB8, 0xC0)
BRICK = (0x98, 0x48, 0x40)


def box(x1, y1, x2, y2, fill, edge=EDGE):
    return framed_box(x1, y1, x2, y2, fill, edge)


def page(x1, y1, x2, y2):
    return box(x1, y1, x2, y2, WHITE, EDGE)


def icons():
    return {
        # The program: a globe with its land and a meridian.
        100: [disc(0.5, 0.5, 0.45, SEA),
              poly([(0.25, 0.25), (0.45, 0.15), (0.55, 0.3), (0.42, 0.5), (0.3, 0.45)], LAND),
              poly([(0.55, 0.55), (0.8, 0.45), (0.85, 0.65), (0.65, 0.85), (0.55, 0.75)], LAND),
              ring(0.5, 0.5, 0.45, NAVY, 0.06), ("ovalring", 0.5, 0.5, 0.2, 0.45, NAVY, 0.04),
              line([(0.05, 0.5), (0.95, 0.5)], NAVY, 0.04)],
        # A browser: rows and columns under a header.
        128: page(0.08, 0.12, 0.92, 0.88) + [poly([(0.08, 0.12), (0.92, 0.12), (0.92, 0.3), (0.08, 0.3)], NAVY)]
        + [line([(0.08, y), (0.92, y)], SHADE, 0.04) for y in (0.45, 0.6, 0.75)]
        + [line([(x, 0.3), (x, 0.88)], SHADE, 0.04) for x in (0.36, 0.64)],
        # A map: a sheet with a coast, a river and a road.
        129: box(0.08, 0.12, 0.92, 0.88, PAPER, EDGE)
        + [poly([(0.08, 0.12), (0.45, 0.12), (0.35, 0.4), (0.08, 0.5)], SEA),
           line([(0.3, 0.88), (0.45, 0.6), (0.7, 0.5), (0.92, 0.3)], RIVER, 0.06),
           line([(0.1, 0.75), (0.5, 0.7), (0.88, 0.82)], ROAD, 0.08), disc(0.62, 0.35, 0.07, EDGE)],
        # A graph: three bars on their axes.
        130: page(0.08, 0.12, 0.92, 0.88)
        + box(0.22, 0.5, 0.36, 0.8, ROAD) + box(0.43, 0.3, 0.57, 0.8, RIVER) + box(0.64, 0.6, 0.78, 0.8, LAND)
        + [line([(0.16, 0.2), (0.16, 0.8), (0.86, 0.8)], EDGE, 0.05)],
        # A layout: a page with a map frame and lines of text.
        131: page(0.18, 0.06, 0.82, 0.94) + box(0.28, 0.16, 0.72, 0.55, PAPER)
        + [poly([(0.28, 0.16), (0.5, 0.16), (0.42, 0.36), (0.28, 0.4)], SEA)]
        + [line([(0.3, y), (0.7, y)], SHADE, 0.04) for y in (0.66, 0.75, 0.84)],
        # A legend: swatches with their texts.
        132: page(0.12, 0.08, 0.88, 0.92)
        + box(0.22, 0.18, 0.38, 0.32, ROAD) + box(0.22, 0.43, 0.38, 0.57, GOLD) + box(0.22, 0.68, 0.38, 0.82, TEAL)
        + [line([(0.46, y), (0.78, y)], EDGE, 0.05) for y in (0.25, 0.5, 0.75)],
        # The text windows (statements, messages, information).
        133: page(0.1, 0.1, 0.9, 0.9) + [poly([(0.1, 0.1), (0.9, 0.1), (0.9, 0.24), (0.1, 0.24)], BRICK)]
        + [line([(0.2, y), (x, y)], EDGE, 0.05) for y, x in ((0.38, 0.8), (0.52, 0.7), (0.66, 0.78), (0.8, 0.55))],
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    for number, picture in icons().items():
        rows = draw(picture, 32)
        words = b"".join(struct.pack("<I", (r << 16) | (g << 8) | b) for row in rows for (r, g, b) in row)
        with open(os.path.join(OUT, "%d.ico32" % number), "wb") as f:
            f.write(words)


if __name__ == "__main__":
    main()
