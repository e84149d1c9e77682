"""Compares a grid written by the program with inverse distance weighting
computed here: check_idw.py GRID EXPONENT X,Y,VALUE ...
The cells of the points come from the grid's own tie point and pixel scale;
distances are in cells, a point on a cell gives its value. Prints the
largest difference and the grid's size."""
import sys

import numpy as np
import tifffile


def main(path, exponent, points):
    with tifffile.TiffFile(path) as tif:
        page = tif.pages[0]
        grid = page.asarray().astype(np.float64)
        scale = page.tags["ModelPixelScaleTag"].value
        tie = page.tags["ModelTiepointTag"].value
    west, north, size = tie[3], tie[4], scale[0]
    rows, columns = grid.shape
    cells = {}
    for x, y, v in points:
        c = min(max(int(np.floor((x - west) / size)), 0), columns - 1)
        r = min(max(int(np.floor((north - y) / size)), 0), rows - 1)
        cells.setdefault((c, r), []).append(v)
    pc = np.array([k[0] for k in cells], np.float64)
    pr = np.array([k[1] for k in cells], np.float64)
    pv = np.array([np.mean(v) for v in cells.values()], np.float64)
    cc, rr = np.meshgrid(np.arange(columns), np.arange(rows))
    d2 = (cc[..., None] - pc) ** 2 + (rr[..., None] - pr) ** 2
    with np.errstate(divide="ignore"):
        w = 1.0 / d2 ** (exponent / 2)
    want = np.where(np.isinf(w).any(-1), (np.isinf(w) * pv).sum(-1) / np.maximum(np.isinf(w).sum(-1), 1),
                    (np.where(np.isinf(w), 0, w) * pv).sum(-1) / np.where(np.isinf(w), 0, w).sum(-1))
    print("size %d %d" % (columns, rows))
    print("difference %.6g" % np.nanmax(np.abs(grid - want)))
    print("nulls %d" % int(np.isnan(grid).sum()))


if __name__ == "__main__":
    pts = [tuple(float(t) for t in a.split(",")) for a in sys.argv[3:]]
    main(sys.argv[1], float(sys.argv[2]), pts)
