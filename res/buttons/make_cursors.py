#!/usr/bin/env python3
"""Writes the program's own pointer pictures into ../data/cursor/: two
little-endian words (the hot spot's column and row) and then 32 by 32 pixels,
each a little-endian 0x00RRGGBB word, as the window layer reads them. The
button-face grey is see-through. 138 is the cross-hair of the drawing tools
and of the picture in the raster image window, where control points are
placed: black hairs with a white edge, a gap at the hot spot so that the pixel
under it stays in sight, and a ring round it. Run it again after a change."""
import os
import struct

from make_buttons import draw, line, ring

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "cursor")
BLACK = (0, 0, 0)
WHITE = (0xFF, 0xFF, 0xFF)
SIDE = 32
# The hot spot: the middle pixel of the hairs.
HOT = 15
MID = (HOT + 0.5) / SIDE


def hairs(colour, width):
    gap = 0.09
    return [line([(0.03, MID), (MID - gap, MID)], colour, width),
            line([(MID + gap, MID), (0.97, MID)], colour, width),
            line([(MID, 0.03), (MID, MID - gap)], colour, width),
            line([(MID, MID + gap), (MID, 0.97)], colour, width)]


def cursors():
    return {
        138: hairs(WHITE, 0.1) + [ring(MID, MID, 0.22, WHITE, 0.09)]
        + hairs(BLACK, 0.035) + [ring(MID, MID, 0.22, BLACK, 0.035)],
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    for number, picture in cursors().items():
        rows = draw(picture, SIDE)
        words = struct.pack("<II", HOT, HOT)
        words += b"".join(struct.pack("<I", (r << 16) | (g << 8) | b) for row in rows for (r, g, b) in row)
        with open(os.path.join(OUT, "%d.cur32" % number), "wb") as f:
            f.write(words)


if __name__ == "__main__":
    main()
