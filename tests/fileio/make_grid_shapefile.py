#!/usr/bin/python3
"""Writes a shapefile of COUNT squares 8 m across on a 10 m grid of 100
columns, in an order shuffled with a fixed seed; each record's N is its
cell: the square of cell n has its lower left corner at
((n % 100) * 10, (n // 100) * 10).

  make_grid_shapefile.py PATH_WITHOUT_EXTENSION COUNT
"""
import random
import sys

import shapefile


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    cells = list(range(count))
    random.Random(7).shuffle(cells)
    w = shapefile.Writer(path, shapeType=shapefile.POLYGON)
    w.field("N", "N", 10, 0)
    for n in cells:
        x, y = (n % 100) * 10.0, (n // 100) * 10.0
        w.poly([[(x, y), (x, y + 8), (x + 8, y + 8), (x + 8, y), (x, y)]])
        w.record(n)
    w.close()


if __name__ == "__main__":
    main()
