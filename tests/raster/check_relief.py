"""Compares the relief shading a grid holds (its second page) with shading
computed here from its values (the first page): the slope of each cell from
its four neighbours, values scaled by the vertical factor over the grid's
range, lit from the two angles (a Zevenbergen-Thorne slope and a Lambert
light), mapped to (d - 0.5) x 255 and cut toward zero.
check_relief.py GRID HORIZONTAL VERTICAL SCALE; prints the largest difference."""
import sys

import numpy as np
import tifffile


def main(path, horizontal, vertical, scale):
    with tifffile.TiffFile(path) as tif:
        z = tif.pages[0].asarray().astype(np.float64)
        shade = tif.pages[1].asarray().astype(np.float64)
    lo, hi = np.nanmin(z), np.nanmax(z)
    rng = hi - lo if hi > lo else 1.0
    s = (z - lo) * scale / rng
    p = np.pad(s, 1, mode="edge")
    dx = (p[1:-1, 2:] - p[1:-1, :-2]) / 2
    dy = (p[:-2, 1:-1] - p[2:, 1:-1]) / 2
    a, e = np.radians(horizontal), np.radians(vertical)
    kx, ky = -np.tan(e) * np.cos(a), -np.tan(e) * np.sin(a)
    n = np.sqrt(kx * kx + ky * ky + 1)
    d = (dy * ky + dx * kx + 1) / (np.sqrt(dx * dx + dy * dy + 1) * n)
    want = np.trunc(np.clip((d - 0.5) * 255, -255, 255))
    print("difference %g" % np.max(np.abs(want - shade)))
    print("spread %g" % (np.max(shade) - np.min(shade)))


if __name__ == "__main__":
    main(sys.argv[1], *(float(a) for a in sys.argv[2:5]))
