#!/usr/bin/env python3
"""Writes Orvane's own symbol files into this folder: the vector symbol file
orvane.FNT and a few custom bitmap symbols (.BMP). Run it again after a change."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def poly(n, r, start=90.0, cx=0, cy=0):
    pts = []
    for i in range(n + 1):
        a = math.radians(start + 360.0 * i / n)
        pts.append((round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
    return pts


def star(r1, r2, n=5):
    pts = []
    for i in range(2 * n + 1):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(90 + 180.0 * i / n)
        pts.append((round(r * math.cos(a)), round(r * math.sin(a))))
    return pts


def rect(x1, y1, x2, y2):
    return [(x1, y1), (x1, y2), (x2, y2), (x2, y1), (x1, y1)]


class Shape:
    def __init__(self):
        self.data = []

    def pen(self, m):
        self.data += [-1, m]
        return self

    def fill(self, pts, brush=0, pen=0):
        self.pen(pen)
        self.data += [brush, -1]
        return self.points(pts)

    def line(self, pts, pen=0):
        self.pen(pen)
        return self.points(pts)

    def points(self, pts):
        for x, y in pts:
            # -1 marks pens and brushes; points step round it.
            x = -2 if x == -1 else x
            y = -2 if y == -1 else y
            self.data += [x, y]
        self.data += [-1, 0]
        return self


def shapes():
    s = []
    sq, circ = rect(-35, -35, 35, 35), poly(24, 40)
    dia = [(0, 45), (45, 0), (0, -45), (-45, 0), (0, 45)]
    up = [(0, 42), (40, -30), (-40, -30), (0, 42)]
    down = [(0, -42), (40, 30), (-40, 30), (0, -42)]
    s.append(Shape().fill(sq))                                   # 32 square
    s.append(Shape().line(sq))                                   # 33 open square
    s.append(Shape().fill(circ))                                 # 34 disc
    s.append(Shape().line(circ))                                 # 35 circle
    s.append(Shape().fill(dia))                                  # 36 diamond
    s.append(Shape().line(dia))                                  # 37 open diamond
    s.append(Shape().fill(up))                                   # 38 triangle
    s.append(Shape().line(up))                                   # 39 open triangle
    s.append(Shape().fill(star(46, 19)))                         # 40 star
    s.append(Shape().line(star(46, 19)))                         # 41 open star
    s.append(Shape().fill(down))                                 # 42 triangle down
    s.append(Shape().line(down))                                 # 43 open triangle down
    s.append(Shape().line([(-40, 0), (40, 0)]).line([(0, -40), (0, 40)]))  # 44 plus
    s.append(Shape().line([(-35, -35), (35, 35)]).line([(-35, 35), (35, -35)]))  # 45 cross
    s.append(Shape().fill(circ, 0, 1))                           # 46 disc, black rim
    s.append(Shape().line(sq).line([(-35, -35), (35, 35)]).line([(-35, 35), (35, -35)]))  # 47 boxed cross
    s.append(Shape().fill(circ, 2, 0).fill(poly(12, 10), 0))     # 48 ring with centre
    s.append(Shape().fill(poly(6, 42, 0)))                       # 49 hexagon
    s.append(Shape().line(poly(6, 42, 0)))                       # 50 open hexagon
    s.append(Shape().line([(-25, -45), (-25, 45)]).fill([(-25, 45), (35, 25), (-25, 5), (-25, 45)]))  # 51 flag
    s.append(Shape().fill([(0, 45), (35, 5), (12, 5), (12, -45), (-12, -45), (-12, 5), (-35, 5), (0, 45)]))  # 52 arrow
    s.append(Shape().fill(rect(-30, -40, 30, 10)).fill([(-42, 8), (0, 45), (42, 8), (-42, 8)]))  # 53 house
    s.append(Shape().fill(poly(12, 15)))                         # 54 dot
    s.append(Shape().fill(poly(16, 22, 90, 0, 22)).fill([(-19, 12), (0, -45), (19, 12), (-19, 12)]))  # 55 pin
    s.append(Shape().fill(sq).fill(rect(-15, -15, 15, 15), 2))   # 56 square with white centre
    s.append(Shape().fill(poly(5, 44)))                          # 57 pentagon
    s.append(Shape().line(poly(5, 44)))                          # 58 open pentagon
    s.append(Shape().line(circ).line([(-40, 0), (40, 0)]).line([(0, -40), (0, 40)]))  # 59 crossed circle
    s.append(Shape().line(poly(24, 44)).line(poly(20, 28)).fill(poly(12, 10)))  # 60 target
    s.append(Shape().line(sq).fill(rect(-35, -35, 0, 35)))       # 61 half square
    s.append(Shape().fill(rect(-45, -12, 45, 12)))               # 62 bar
    s.append(Shape().fill(rect(-12, -45, 12, 45)))               # 63 upright bar
    s.append(Shape().line(sq).line([(-35, 0), (35, 0)]).line([(0, -35), (0, 35)]))  # 64 window
    s.append(Shape().fill([(45, 0), (5, 35), (5, 12), (-45, 12), (-45, -12), (5, -12), (5, -35), (45, 0)]))  # 65 arrow right
    s.append(Shape().fill([(42, 0), (-30, 40), (-30, -40), (42, 0)]))  # 66 triangle right
    s.append(Shape().fill([(-42, 0), (30, 40), (30, -40), (-42, 0)]))  # 67 triangle left
    s.append(Shape().line([(-30, -45), (-30, 45)]).fill(rect(-30, 10, 35, 45)))  # 68 banner
    return s


def write_fnt(path):
    syms = shapes()
    n = len(syms)
    head = bytearray(b"Orvane vector symbols".ljust(31, b"\0"))
    head.append(n)
    table_size = 5 * (n + 1)
    data = bytearray()
    offsets = []
    base = len(head) + table_size
    for sh in syms:
        offsets.append(base + len(data))
        data += struct.pack("%db" % len(sh.data), *sh.data)
    offsets.append(base + len(data))
    table = bytearray()
    for off in offsets:
        table += struct.pack("<iB", off, 0)
    with open(path, "wb") as f:
        f.write(head + table + data)


def write_bmp(path, pixels, bits, palette=None):
    """pixels: rows top-down of palette indexes (bits <= 8) or (r, g, b)."""
    h, w = len(pixels), len(pixels[0])
    row = ((w * bits + 31) // 32) * 4
    colours = len(palette) if palette else 0
    body = bytearray()
    for y in range(h - 1, -1, -1):
        r = bytearray()
        if bits == 24:
            for px in pixels[y]:
                r += bytes((px[2], px[1], px[0]))
        elif bits == 8:
            r += bytes(pixels[y])
        elif bits == 4:
            for x in range(0, w, 2):
                hi = pixels[y][x]
                lo = pixels[y][x + 1] if x + 1 < w else 0
                r.append(hi << 4 | lo)
        elif bits == 1:
            for x in range(0, w, 8):
                b = 0
                for k in range(8):
                    if x + k < w and pixels[y][x + k]:
                        b |= 0x80 >> k
                r.append(b)
        body += r.ljust(row, b"\0")
    table = bytearray()
    for (r_, g_, b_) in palette or []:
        table += bytes((b_, g_, r_, 0))
    off = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(body), 2835, 2835, colours, 0)
    head = b"BM" + struct.pack("<IHHI", off + len(body), 0, 0, off)
    with open(path, "wb") as f:
        f.write(head + info + table + body)


def canvas(w, h, v=0):
    return [[v] * w for _ in range(h)]


def make_bitmaps():
    white, black, red, green, brown, blue, yellow = (255, 255, 255), (0, 0, 0), (220, 30, 30), (30, 150, 40), \
        (120, 70, 20), (30, 60, 200), (250, 210, 0)
    pal = [white, black, red, green, brown, blue, yellow, (200, 200, 200)] + [(0, 0, 0)] * 8
    # A pin: red disc on a black stem, 8 bits per pixel.
    px = canvas(24, 24)
    for y in range(24):
        for x in range(24):
            if (x - 11.5) ** 2 + (y - 7.5) ** 2 <= 49:
                px[y][x] = 2
            elif 11 <= x <= 12 and 14 <= y <= 22:
                px[y][x] = 1
    write_bmp(os.path.join(HERE, "PIN1.BMP"), px, 8, pal + [(0, 0, 0)] * 240)
    # A tree: green crown on a brown trunk, 4 bits per pixel.
    px = canvas(16, 16)
    for y in range(16):
        for x in range(16):
            if y < 11 and abs(x - 7.5) <= (y + 1) * 0.7:
                px[y][x] = 3
            elif 6 <= x <= 9 and y >= 11:
                px[y][x] = 4
    write_bmp(os.path.join(HERE, "TREE1.BMP"), px, 4, pal)
    # A house outline in black, 1 bit per pixel (0 white, 1 black).
    px = canvas(16, 16)
    for y in range(16):
        for x in range(16):
            roof = y <= 7 and abs(x - 7.5) in (7.5 - y, 8.5 - y)
            wall = y >= 7 and (x in (2, 13) or y == 15)
            door = 6 <= x <= 9 and y >= 11
            px[y][x] = 1 if roof or wall or door else 0
    write_bmp(os.path.join(HERE, "HOUSE1.BMP"), px, 1, [white, black])
    # A sun in true colour, 24 bits per pixel (drawn as a large image).
    px = canvas(20, 20, white)
    for y in range(20):
        for x in range(20):
            d = math.hypot(x - 9.5, y - 9.5)
            if d <= 5:
                px[y][x] = yellow
            elif d <= 9 and (x == 9 or x == 10 or y == 9 or y == 10):
                px[y][x] = (240, 140, 0)
    write_bmp(os.path.join(HERE, "SUN1.BMP"), px, 24)
    # A blue water drop, 8 bits per pixel.
    px = canvas(16, 20)
    for y in range(20):
        for x in range(16):
            if (y >= 9 and (x - 7.5) ** 2 + (y - 13) ** 2 <= 36) or (y < 9 and abs(x - 7.5) <= y * 0.6):
                px[y][x] = 5
    write_bmp(os.path.join(HERE, "DROP1.BMP"), px, 8, pal + [(0, 0, 0)] * 240)


if __name__ == "__main__":
    write_fnt(os.path.join(HERE, "orvane.FNT"))
    make_bitmaps()
