#!/usr/bin/env python3
"""Writes Orvane's button picture strips into this folder as PNG files: pairs of
a small strip (16 pixels high, cells 18 wide) and a large one (24 high, cells
26 wide), numbered 9001/9002, 9003/9004, ... The pictures are drawn here from
simple shapes on the button-face grey, which the program treats as see-through.
Outlines use the dark colours (black, dark grey, navy, dark red) that the
disabled forms are embossed from. Run it again after a change."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

FACE = (0xC0, 0xC0, 0xC0)
BLACK = (0, 0, 0)
DGREY = (0x80, 0x80, 0x80)
NAVY = (0, 0, 0x80)
DRED = (0x80, 0, 0)
WHITE = (0xFF, 0xFF, 0xFF)
YELLOW = (0xFF, 0xFF, 0)
CYAN = (0, 0xFF, 0xFF)
GREEN = (0, 0xC0, 0)
RED = (0xFF, 0, 0)
BLUE = (0, 0, 0xFF)


# Shapes in a unit square (0,0 top-left, 1,1 bottom-right).
def poly(points, colour):
    return ("poly", points, colour)


def line(points, colour, width=0.09):
    return ("line", points, colour, width)


def disc(cx, cy, r, colour):
    return ("disc", cx, cy, r, colour)


def ring(cx, cy, r, colour, width=0.09):
    return ("ring", cx, cy, r, colour, width)


def box(x1, y1, x2, y2, fill, edge=BLACK):
    pts = [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]
    return [poly(pts, fill), line(pts + [pts[0]], edge)]


def arrow(colour=BLACK, fill=WHITE):
    pts = [(0.25, 0.08), (0.25, 0.85), (0.42, 0.68), (0.55, 0.95), (0.66, 0.9), (0.53, 0.63), (0.76, 0.63)]
    return [poly(pts, fill), line(pts + [pts[0]], colour, 0.07)]


def magnifier(sign):
    s = [disc(0.4, 0.4, 0.28, WHITE), ring(0.4, 0.4, 0.28, NAVY), line([(0.6, 0.6), (0.9, 0.9)], NAVY, 0.16)]
    if sign:
        s.append(line([(0.26, 0.4), (0.54, 0.4)], BLACK, 0.08))
    if sign == "+":
        s.append(line([(0.4, 0.26), (0.4, 0.54)], BLACK, 0.08))
    return s


def letter(strokes, colour=BLACK):
    return [line(s, colour, 0.12) for s in strokes]


def star(cx, cy, r1, r2, colour, edge=DRED):
    pts = []
    for i in range(10):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(-90 + 36 * i)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return [poly(pts, colour), line(pts + [pts[0]], edge, 0.06)]


def nodes(points):
    out = []
    for x, y in points:
        out += box(x - 0.07, y - 0.07, x + 0.07, y + 0.07, WHITE)
    return out


def pictures():
    """The pictures in strip order; index = icon number."""
    p = []
    p.append(arrow())                                                        # 0 select
    p.append([line([(0.1, 0.1), (0.9, 0.1), (0.9, 0.9), (0.1, 0.9), (0.1, 0.1)], BLACK, 0.07)]
             + arrow())                                                  # 1 marquee
    p.append([ring(0.5, 0.5, 0.38, BLACK, 0.07), disc(0.5, 0.5, 0.06, BLACK)])  # 2 radius
    p.append([poly([(0.1, 0.3), (0.5, 0.1), (0.9, 0.4), (0.7, 0.9), (0.2, 0.8)], YELLOW),
              line([(0.1, 0.3), (0.5, 0.1), (0.9, 0.4), (0.7, 0.9), (0.2, 0.8), (0.1, 0.3)], BLACK)])  # 3 polygon select
    p.append([poly([(0.1, 0.2), (0.8, 0.1), (0.9, 0.8), (0.3, 0.9)], GREEN),
              line([(0.1, 0.2), (0.8, 0.1), (0.9, 0.8), (0.3, 0.9), (0.1, 0.2)], DRED)] + arrow())  # 4 boundary
    p.append(arrow() + [line([(0.6, 0.1), (0.95, 0.45)], RED, 0.1), line([(0.95, 0.1), (0.6, 0.45)], RED, 0.1)])  # 5 unselect
    p.append(box(0.1, 0.1, 0.6, 0.6, BLACK) + box(0.4, 0.4, 0.9, 0.9, WHITE))  # 6 invert
    p.append(magnifier("+"))                                                 # 7 zoom in
    p.append(magnifier("-"))                                                 # 8 zoom out
    p.append(magnifier("") + [line([(0.3, 0.3), (0.5, 0.5)], BLACK, 0.06)])  # 9 change view
    p.append([poly([(0.25, 0.95), (0.15, 0.5), (0.3, 0.45), (0.35, 0.6), (0.35, 0.12), (0.47, 0.1),
                    (0.5, 0.45), (0.55, 0.08), (0.67, 0.1), (0.67, 0.45), (0.75, 0.15), (0.85, 0.2),
                    (0.82, 0.7), (0.7, 0.95)], WHITE),
              line([(0.25, 0.95), (0.15, 0.5), (0.3, 0.45), (0.35, 0.6), (0.35, 0.12), (0.47, 0.1),
                    (0.5, 0.45), (0.55, 0.08), (0.67, 0.1), (0.67, 0.45), (0.75, 0.15), (0.85, 0.2),
                    (0.82, 0.7), (0.7, 0.95), (0.25, 0.95)], BLACK, 0.06)])  # 10 grabber
    p.append([disc(0.5, 0.5, 0.42, NAVY), disc(0.5, 0.27, 0.07, WHITE),
              line([(0.5, 0.42), (0.5, 0.78)], WHITE, 0.12)])               # 11 info
    p.append(letter([[(0.15, 0.9), (0.5, 0.1), (0.85, 0.9)], [(0.3, 0.6), (0.7, 0.6)]]))  # 12 label
    p.append([poly([(0.05, 0.6), (0.6, 0.05), (0.95, 0.4), (0.4, 0.95)], YELLOW),
              line([(0.05, 0.6), (0.6, 0.05), (0.95, 0.4), (0.4, 0.95), (0.05, 0.6)], BLACK, 0.06)]
             + [line([(0.2 + 0.12 * i, 0.45 - 0.12 * i), (0.3 + 0.12 * i, 0.55 - 0.12 * i)], BLACK, 0.05)
                for i in range(4)])                                          # 13 ruler
    p.append(box(0.1, 0.2, 0.9, 0.85, WHITE) + [poly([(0.1, 0.2), (0.9, 0.2), (0.9, 0.35), (0.1, 0.35)], NAVY)])  # 14 window
    p.append([line([(0.2, 0.8), (0.5, 0.5)], BLACK, 0.09), ring(0.7, 0.3, 0.2, BLUE), disc(0.2, 0.8, 0.1, RED)])  # 15 hotlink
    p.append(star(0.5, 0.5, 0.42, 0.18, YELLOW))                             # 16 symbol
    p.append([line([(0.1, 0.9), (0.9, 0.1)], BLACK, 0.1)])                   # 17 line
    p.append([line([(0.1, 0.8), (0.35, 0.3), (0.6, 0.7), (0.9, 0.15)], BLACK, 0.1)])  # 18 polyline
    p.append([("arc", 0.5, 0.9, 0.7, 180, 360, BLACK, 0.1)])                 # 19 arc
    p.append([poly([(0.1, 0.35), (0.5, 0.1), (0.9, 0.4), (0.75, 0.9), (0.2, 0.85)], CYAN),
              line([(0.1, 0.35), (0.5, 0.1), (0.9, 0.4), (0.75, 0.9), (0.2, 0.85), (0.1, 0.35)], BLACK)])  # 20 polygon
    p.append([("oval", 0.5, 0.5, 0.42, 0.3, CYAN), ("ovalring", 0.5, 0.5, 0.42, 0.3, BLACK, 0.08)])  # 21 ellipse
    p.append(box(0.12, 0.2, 0.88, 0.8, CYAN))                                # 22 rectangle
    p.append(box(0.12, 0.2, 0.88, 0.8, CYAN) + [disc(0.12, 0.2, 0.1, FACE), disc(0.88, 0.2, 0.1, FACE),
                                                disc(0.12, 0.8, 0.1, FACE), disc(0.88, 0.8, 0.1, FACE)])  # 23 rounded
    p.append(letter([[(0.15, 0.15), (0.85, 0.15)], [(0.5, 0.15), (0.5, 0.9)]]))  # 24 text
    p.append(box(0.1, 0.1, 0.9, 0.9, WHITE) + box(0.25, 0.25, 0.75, 0.75, GREEN, DGREY))  # 25 frame
    p.append([line([(0.1, 0.8), (0.45, 0.25), (0.9, 0.7)], BLACK, 0.07)] + nodes([(0.1, 0.8), (0.45, 0.25), (0.9, 0.7)]))  # 26 reshape
    p.append([line([(0.1, 0.8), (0.9, 0.3)], BLACK, 0.07)] + nodes([(0.5, 0.55)])
             + [line([(0.7, 0.7), (0.7, 0.98)], DRED, 0.08), line([(0.56, 0.84), (0.84, 0.84)], DRED, 0.08)])  # 27 add node
    p.append(box(0.1, 0.1, 0.55, 0.55, YELLOW) + box(0.45, 0.45, 0.9, 0.9, CYAN))  # 28 layers
    p.append(box(0.1, 0.15, 0.9, 0.85, WHITE) + [line([(0.1, 0.38), (0.9, 0.38)], BLACK, 0.06),
                                                 line([(0.1, 0.61), (0.9, 0.61)], BLACK, 0.06),
                                                 line([(0.4, 0.15), (0.4, 0.85)], BLACK, 0.06)])  # 29 browser
    p.append(box(0.1, 0.1, 0.9, 0.9, WHITE) + [poly([(0.2, 0.85), (0.2, 0.5), (0.35, 0.5), (0.35, 0.85)], RED),
                                               poly([(0.45, 0.85), (0.45, 0.3), (0.6, 0.3), (0.6, 0.85)], BLUE),
                                               poly([(0.7, 0.85), (0.7, 0.6), (0.85, 0.6), (0.85, 0.85)], GREEN)])  # 30 graph
    p.append(box(0.15, 0.05, 0.85, 0.95, WHITE) + [line([(0.3, 0.3), (0.7, 0.3)], NAVY, 0.06),
                                                   line([(0.3, 0.5), (0.7, 0.5)], NAVY, 0.06),
                                                   line([(0.3, 0.7), (0.6, 0.7)], NAVY, 0.06)])  # 31 layout
    p.append(box(0.1, 0.3, 0.9, 0.7, WHITE) + [line([(0.25, 0.7), (0.25, 0.55)], BLACK, 0.05),
                                               line([(0.5, 0.7), (0.5, 0.5)], BLACK, 0.05),
                                               line([(0.75, 0.7), (0.75, 0.55)], BLACK, 0.05)])  # 32 scale bar
    p.append([line([(0.5, 0.1), (0.5, 0.9)], NAVY, 0.1), line([(0.1, 0.5), (0.9, 0.5)], NAVY, 0.1),
              ring(0.5, 0.5, 0.25, NAVY, 0.07)])                            # 33 crosshair
    p.append(star(0.5, 0.52, 0.45, 0.2, RED, BLACK))                         # 34 custom tool
    p.append([ring(0.5, 0.5, 0.38, DRED, 0.12), line([(0.22, 0.22), (0.78, 0.78)], DRED, 0.12)])  # 35 none
    p.append([poly([(0.5, 0.05), (0.95, 0.5), (0.7, 0.5), (0.7, 0.95), (0.3, 0.95), (0.3, 0.5), (0.05, 0.5)], GREEN),
              line([(0.5, 0.05), (0.95, 0.5), (0.7, 0.5), (0.7, 0.95), (0.3, 0.95), (0.3, 0.5), (0.05, 0.5), (0.5, 0.05)], BLACK, 0.06)])  # 36 up
    p.append([disc(0.5, 0.5, 0.4, YELLOW), ring(0.5, 0.5, 0.4, DRED, 0.07),
              line([(0.5, 0.5), (0.5, 0.2)], BLACK, 0.07), line([(0.5, 0.5), (0.72, 0.6)], BLACK, 0.07)])  # 37 clock
    p.append([line([(0.15, 0.85), (0.75, 0.25)], DRED, 0.16), poly([(0.72, 0.08), (0.92, 0.28), (0.82, 0.38), (0.62, 0.18)], BLACK)])  # 38 pencil
    p.append(box(0.2, 0.1, 0.8, 0.9, WHITE) + [poly([(0.6, 0.1), (0.8, 0.3), (0.6, 0.3)], DGREY)])  # 39 new
    p.append([poly([(0.05, 0.3), (0.4, 0.3), (0.5, 0.4), (0.95, 0.4), (0.95, 0.9), (0.05, 0.9)], YELLOW),
              line([(0.05, 0.3), (0.4, 0.3), (0.5, 0.4), (0.95, 0.4), (0.95, 0.9), (0.05, 0.9), (0.05, 0.3)], BLACK, 0.06)])  # 40 open
    p.append(box(0.1, 0.1, 0.9, 0.9, NAVY, BLACK) + box(0.25, 0.1, 0.75, 0.4, WHITE) + box(0.3, 0.6, 0.7, 0.9, DGREY))  # 41 save
    p.append(box(0.1, 0.45, 0.9, 0.8, DGREY) + box(0.25, 0.1, 0.75, 0.45, WHITE) + box(0.25, 0.7, 0.75, 0.95, WHITE))  # 42 print
    p.append([poly([(0.1, 0.2), (0.7, 0.2), (0.7, 0.9), (0.1, 0.9)], WHITE),
              line([(0.1, 0.2), (0.7, 0.2), (0.7, 0.9), (0.1, 0.9), (0.1, 0.2)], BLACK, 0.06),
              line([(0.3, 0.1), (0.9, 0.1), (0.9, 0.75)], BLACK, 0.06)])   # 43 copy
    p.append([line([(0.25, 0.1), (0.6, 0.9)], BLACK, 0.08), line([(0.75, 0.1), (0.4, 0.9)], BLACK, 0.08),
              ring(0.3, 0.8, 0.12, DRED), ring(0.7, 0.8, 0.12, DRED)])      # 44 cut
    p.append(box(0.15, 0.15, 0.85, 0.95, YELLOW) + box(0.35, 0.05, 0.65, 0.25, DGREY))  # 45 paste
    p.append([("arc", 0.5, 0.55, 0.32, 150, 420, NAVY, 0.1), poly([(0.05, 0.4), (0.35, 0.4), (0.2, 0.65)], NAVY)])  # 46 undo
    p.append([ring(0.5, 0.5, 0.4, DGREY, 0.08), line([(0.5, 0.5), (0.9, 0.5)], BLACK, 0.06),
              line([(0.5, 0.5), (0.3, 0.15)], BLACK, 0.06)])                # 47 angle
    return p


def inside_poly(pts, x, y):
    hit = False
    n = len(pts)
    for i in range(n):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            hit = not hit
    return hit


def seg_dist(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def covers(shape, x, y, px):
    kind = shape[0]
    # Lines are at least one pixel wide at every size.
    if kind == "poly":
        return inside_poly(shape[1], x, y)
    if kind == "line":
        w = max(shape[3], 1.0 / px) / 2
        pts = shape[1]
        return any(seg_dist(x, y, pts[i], pts[i + 1]) <= w for i in range(len(pts) - 1))
    if kind == "disc":
        return math.hypot(x - shape[1], y - shape[2]) <= shape[3]
    if kind == "ring":
        w = max(shape[5], 1.0 / px) / 2
        return abs(math.hypot(x - shape[1], y - shape[2]) - shape[3]) <= w
    if kind == "oval":
        return ((x - shape[1]) / shape[3]) ** 2 + ((y - shape[2]) / shape[4]) ** 2 <= 1
    if kind == "ovalring":
        w = max(shape[6], 1.0 / px)
        d = math.hypot((x - shape[1]) / shape[3], (y - shape[2]) / shape[4])
        return abs(d - 1) * min(shape[3], shape[4]) <= w / 2
    if kind == "arc":
        cx, cy, r, a0, a1, _, width = shape[1:]
        w = max(width, 1.0 / px) / 2
        if abs(math.hypot(x - cx, y - cy) - r) > w:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return any(a0 <= a + k * 360 <= a1 for k in (0, 1, 2))
    raise ValueError(kind)


def colour_of(shape):
    return {"poly": 2, "line": 2, "disc": 4, "ring": 4, "oval": 5, "ovalring": 5, "arc": 6}[shape[0]]


def draw(picture, size):
    img = [[FACE] * size for _ in range(size)]
    for shape in picture:
        colour = shape[colour_of(shape)]
        for j in range(size):
            for i in range(size):
                if covers(shape, (i + 0.5) / size, (j + 0.5) / size, size):
                    img[j][i] = colour
    return img


def strip(pics, cell, high):
    rows = [[FACE] * (cell * len(pics)) for _ in range(high)]
    for k, pic in enumerate(pics):
        img = draw(pic, high)
        x0 = k * cell + (cell - high) // 2
        for j in range(high):
            rows[j][x0:x0 + high] = img[j]
    return rows


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    pics = pictures()
    # Two pairs: the tools, then the commands.
    groups = [pics[:36], pics[36:]]
    for n, group in enumerate(groups):
        first = 9001 + 2 * n
        write_png(os.path.join(HERE, "%d.png" % first), strip(group, 18, 16))
        write_png(os.path.join(HERE, "%d.png" % (first + 1)), strip(group, 26, 24))


if __name__ == "__main__":
    main()
