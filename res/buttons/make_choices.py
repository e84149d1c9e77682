#!/usr/bin/env python3
"""Writes the pictures of Orvane's choice buttons into this folder as PNG files,
drawn with the shapes of make_buttons.py on the button-face grey:
910-916 the thematic map kinds (ranges, bar charts, pie charts, graduated
symbols, dot density, individual values, grid), 40 x 22 pixels;
920-928 and 930-938 where a pie or a bar chart stands around its object
(left, centre, right across; above, centre, below down), 34 x 26 pixels.
Run it again after a change."""
import os

import make_buttons as mb

KIND_SIZE = (40, 22)
PLACE_SIZE = (34, 26)
ORANGE = (0xFF, 0x80, 0)
PALE = (0xFF, 0xC0, 0xC0)
MID = (0xFF, 0x60, 0x60)
DARK = (0xB0, 0, 0)


def draw_rect(picture, width, high):
    img = [[mb.FACE] * width for _ in range(high)]
    px = min(width, high)
    for shape in picture:
        colour = shape[mb.colour_of(shape)]
        for j in range(high):
            for i in range(width):
                if mb.covers(shape, (i + 0.5) / width, (j + 0.5) / high, px):
                    img[j][i] = colour
    return img


def pie(cx, cy, rx, ry):
    # A disc of two colours: a quarter wedge in blue over red.
    wedge = [(cx, cy), (cx + rx, cy)] + [(cx + rx * mb.math.cos(a / 10.0), cy - ry * mb.math.sin(a / 10.0))
                                        for a in range(0, 16)] + [(cx, cy - ry)]
    return [("oval", cx, cy, rx, ry, mb.RED), mb.poly(wedge, mb.BLUE),
            ("ovalring", cx, cy, rx, ry, mb.BLACK, 0.05)]


def bars(x1, y1, x2, y2, edge=0.05):
    out = []
    colours = [mb.RED, mb.BLUE, mb.GREEN]
    heights = [0.55, 1.0, 0.75]
    step = (x2 - x1) / 3
    for k in range(3):
        top = y2 - (y2 - y1) * heights[k]
        pts = [(x1 + k * step, top), (x1 + (k + 1) * step, top), (x1 + (k + 1) * step, y2), (x1 + k * step, y2)]
        out += [mb.poly(pts, colours[k]), mb.line(pts + [pts[0]], mb.BLACK, edge)]
    return out


def kinds():
    ranges = mb.box(0.08, 0.2, 0.32, 0.8, PALE) + mb.box(0.38, 0.2, 0.62, 0.8, MID) + \
        mb.box(0.68, 0.2, 0.92, 0.8, DARK)
    bar = bars(0.25, 0.12, 0.75, 0.88) + [mb.line([(0.15, 0.9), (0.85, 0.9)], mb.BLACK, 0.06)]
    pies = pie(0.5, 0.5, 0.22, 0.38)
    # Round on the wide picture: the x radius is scaled by its height over its width.
    wide = KIND_SIZE[1] / KIND_SIZE[0]
    graduated = [("oval", x, y, r * wide, r, mb.RED) for x, y, r in [(0.2, 0.62, 0.14), (0.42, 0.56, 0.22),
                                                                    (0.73, 0.5, 0.34)]]
    outline = [(0.1, 0.2), (0.55, 0.1), (0.9, 0.3), (0.8, 0.85), (0.3, 0.9), (0.12, 0.6)]
    dots = [mb.poly(outline, mb.WHITE), mb.line(outline + [outline[0]], mb.BLACK, 0.05)]
    for x, y in [(0.3, 0.35), (0.45, 0.6), (0.6, 0.3), (0.7, 0.6), (0.35, 0.75), (0.55, 0.45)]:
        dots.append(mb.box(x - 0.02, y - 0.04, x + 0.02, y + 0.04, mb.BLACK)[0])
    values = mb.box(0.08, 0.2, 0.32, 0.8, mb.YELLOW) + mb.box(0.38, 0.2, 0.62, 0.8, mb.GREEN) + \
        mb.box(0.68, 0.2, 0.92, 0.8, mb.BLUE)
    grid = []
    shades = [mb.NAVY, mb.BLUE, mb.CYAN, mb.GREEN, mb.YELLOW, ORANGE, mb.RED, mb.DRED]
    for row in range(3):
        for col in range(6):
            colour = shades[min(7, row + col)]
            x, y = 0.08 + col * 0.14, 0.14 + row * 0.24
            grid.append(mb.poly([(x, y), (x + 0.14, y), (x + 0.14, y + 0.24), (x, y + 0.24)], colour))
    return [ranges, bar, pies, graduated, dots, values, grid]


def place(index, chart):
    # The chart in its cell of a 3 x 3 grid, the object a black dot in the middle.
    col, row = index % 3, index // 3
    x1, y1 = 0.06 + col * 0.3, 0.06 + row * 0.3
    cell = mb.box(0.06, 0.06, 0.94, 0.94, mb.WHITE, mb.DGREY)
    return cell + chart(x1, y1, x1 + 0.28, y1 + 0.28) + [mb.box(0.45, 0.44, 0.55, 0.56, mb.BLACK)[0]]


def main():
    here = mb.HERE
    for k, picture in enumerate(kinds()):
        mb.write_png(os.path.join(here, "%d.png" % (910 + k)), draw_rect(picture, *KIND_SIZE))
    charts = {920: lambda x1, y1, x2, y2: pie((x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2),
              930: lambda x1, y1, x2, y2: bars(x1 + 0.02, y1, x2 - 0.02, y2, 0.01)}
    for first, chart in charts.items():
        for i in range(9):
            mb.write_png(os.path.join(here, "%d.png" % (first + i)), draw_rect(place(i, chart), *PLACE_SIZE))


if __name__ == "__main__":
    main()
