#!/usr/bin/python3
"""Writes kernel_cases.inc (and ../coordsys/affine_cases.inc): the expected values of the geometry kernels
(point-to-object distances of every kind, arcs, smooth polylines, rotated
boxes, affine fits, cubic roots), computed here independently of the program
with shapely and numpy (Debian: python3-shapely, python3-numpy). Curves are
measured against a dense sampling of the true curve. Run it again after a
change of the cases:  /usr/bin/python3 tests/geometry/kernel_cases.py"""
import math
import os

import numpy as np
from shapely.geometry import LineString, MultiLineString, Point, Polygon
from shapely.ops import nearest_points

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 200000


def ellipse_points(rect, start_deg, end_deg, n=SAMPLES):
    x1, y1, x2, y2 = rect
    cx, cy, a, b = (x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2
    t = np.radians(np.linspace(start_deg, end_deg, n))
    return list(zip(cx + a * np.cos(t), cy + b * np.sin(t)))


def smooth_pieces(nodes):
    """The quadratic pieces of a smoothed polyline: from the first node to the
    midpoints of the inner segments to the last node, each controlled by an
    inner node."""
    n = len(nodes)
    if n == 2:
        m = ((nodes[0][0] + nodes[1][0]) / 2, (nodes[0][1] + nodes[1][1]) / 2)
        return [(nodes[0], m, nodes[1])]
    pieces = []
    for q in range(1, n - 1):
        a = nodes[0] if q == 1 else ((nodes[q][0] + nodes[q - 1][0]) / 2, (nodes[q][1] + nodes[q - 1][1]) / 2)
        b = nodes[-1] if q == n - 2 else ((nodes[q][0] + nodes[q + 1][0]) / 2, (nodes[q][1] + nodes[q + 1][1]) / 2)
        pieces.append((a, nodes[q], b))
    return pieces


def bezier_points(p0, p1, p2, n=20000):
    t = np.linspace(0, 1, n)
    u = 1 - t
    x = u * u * p0[0] + 2 * t * u * p1[0] + t * t * p2[0]
    y = u * u * p0[1] + 2 * t * u * p1[1] + t * t * p2[1]
    return list(zip(x, y))


def fmt_pts(pts):
    return "{" + ", ".join("{%d, %d}" % (x, y) for x, y in pts) + "}"


def main():
    out = []
    w = out.append
    w("// Written by kernel_cases.py (shapely and numpy); do not edit by hand.")

    # Segments: distance truncated, nearest point rounded.
    w("struct SegmentCase { IntPoint p, a, b; std::int32_t distance; IntPoint nearest; };")
    w("const SegmentCase kSegmentCases[] = {")
    for p, a, b in [((5, 5), (0, 0), (10, 0)), ((15, 3), (0, 0), (10, 0)), ((-4, -3), (0, 0), (10, 0)),
                    ((7, 7), (3, 3), (3, 3)), ((3, 9), (0, 0), (7, 11)), ((1000, -250), (-300, 40), (2200, 900)),
                    ((-5, 17), (12, -40), (-33, 61)), ((123456, 654321), (100000, 600000), (200000, 700000))]:
        seg = LineString([a, b]) if a != b else Point(a)
        d = seg.distance(Point(p))
        near = nearest_points(seg, Point(p))[0]
        w("    {{%d, %d}, {%d, %d}, {%d, %d}, %d, {%d, %d}}," % (p + a + b + (int(d), round_half_away(near.x),
                                                                   round_half_away(near.y))))
    w("};")

    # Objects of every kind and points around them: the true distance to the outline.
    w("struct ObjectCase { const char* name; int kind; std::vector<std::vector<IntPoint>> parts;")
    w("    IntRect rect; int start, end; IntPoint p; double distance; };")
    w("const ObjectCase kObjectCases[] = {")
    probes = [(0, 0), (250, 130), (-90, 40), (600, 600), (130, -70), (410, 260), (75, 75), (-300, -200)]
    # Lines and polylines (several sections), regions with a hole, rectangles, layout frames.
    poly = [[(0, 0), (200, 50), (300, 300), (100, 400)], [(-200, -100), (-100, 50)]]
    region = [[(0, 0), (400, 0), (400, 300), (0, 300), (0, 0)], [(100, 100), (200, 100), (200, 200), (100, 100)]]
    rect = (-50, -20, 350, 180)
    for p in probes:
        w('    {"point", 1, {{{10, 20}}}, {}, 0, 0, {%d, %d}, %.9f},' % (p + (Point(10, 20).distance(Point(p)),)))
        w('    {"line", 2, {{{-40, 10}, {360, 210}}}, {}, 0, 0, {%d, %d}, %.9f},'
          % (p + (LineString([(-40, 10), (360, 210)]).distance(Point(p)),)))
        w('    {"polyline", 4, {%s, %s}, {}, 0, 0, {%d, %d}, %.9f},'
          % ((fmt_pts(poly[0]), fmt_pts(poly[1])) + p + (MultiLineString(poly).distance(Point(p)),)))
        boundary = Polygon(region[0], [region[1]]).boundary
        w('    {"region", 5, {%s, %s}, {}, 0, 0, {%d, %d}, %.9f},'
          % ((fmt_pts(region[0]), fmt_pts(region[1])) + p + (boundary.distance(Point(p)),)))
        x1, y1, x2, y2 = rect
        box = Polygon([(x1, y1), (x2, y1), (x2, y2), (x1, y2)]).boundary
        w('    {"rectangle", 7, {}, {%d, %d, %d, %d}, 0, 0, {%d, %d}, %.9f},' % (rect + p + (box.distance(Point(p)),)))
        w('    {"frame", 10, {}, {%d, %d, %d, %d}, 0, 0, {%d, %d}, %.9f},' % (rect + p + (box.distance(Point(p)),)))
        # Ellipses: the whole outline; arcs: pieces, one through 0 degrees.
        ell = (-100, -60, 300, 200)
        w('    {"ellipse", 9, {}, {%d, %d, %d, %d}, 0, 3600, {%d, %d}, %.9f},'
          % (ell + p + (LineString(ellipse_points(ell, 0, 360)).distance(Point(p)),)))
        for s, e in [(300, 1200), (3000, 4500), (900, 2700), (0, 3600)]:
            arc = LineString(ellipse_points(ell, s / 10, e / 10))
            w('    {"arc %d-%d", 3, {}, {%d, %d, %d, %d}, %d, %d, {%d, %d}, %.9f},'
              % ((s, e) + ell + (s, e) + p + (arc.distance(Point(p)),)))
        # A degenerate arc rectangle measures to its diagonal.
        flat = (0, 50, 300, 50)
        w('    {"flat arc", 3, {}, {%d, %d, %d, %d}, 0, 900, {%d, %d}, %.9f},'
          % (flat + p + (LineString([(0, 50), (300, 50)]).distance(Point(p)),)))
        # Smooth polylines: the quadratic pieces through the segment midpoints.
        nodes = [(0, 0), (100, 300), (300, 320), (420, 60), (600, 200)]
        curve = MultiLineString([bezier_points(*piece) for piece in smooth_pieces(nodes)])
        w('    {"smooth polyline", -4, {%s}, {}, 0, 0, {%d, %d}, %.9f},' % ((fmt_pts(nodes),) + p + (curve.distance(Point(p)),)))
        two = [(-50, 400), (250, 100)]
        curve2 = MultiLineString([bezier_points(*piece) for piece in smooth_pieces(two)])
        w('    {"smooth two-node", -4, {%s}, {}, 0, 0, {%d, %d}, %.9f},' % ((fmt_pts(two),) + p + (curve2.distance(Point(p)),)))
        # Texts: the segment from the box centre to the label-line end.
        tb = (100, 100, 300, 140)
        cx, cy = (tb[0] + tb[2]) / 2, (tb[1] + tb[3]) / 2
        w('    {"text", 6, {{{500, 400}}}, {%d, %d, %d, %d}, 0, 0, {%d, %d}, %.9f},'
          % (tb + p + (LineString([(cx, cy), (500, 400)]).distance(Point(p)),)))
    w("};")

    # Arc bounds: the bounds of a dense sampling of the arc.
    w("struct ArcBoundsCase { IntRect rect; int start, end; IntRect bounds; };")
    w("const ArcBoundsCase kArcBoundsCases[] = {")
    for rect, s, e in [((0, 0, 1000, 600), 300, 1000), ((0, 0, 1000, 600), 100, 3500), ((0, 0, 1000, 600), 100, 800),
                       ((0, 0, 1000, 600), 100, 3700), ((-500, -300, 700, 900), 2000, 2900),
                       ((-500, -300, 700, 900), 1700, 4000), ((10, 10, 31, 51), 450, 1350)]:
        pts = np.array(ellipse_points(rect, s / 10, e / 10))
        xs, ys = pts[:, 0], pts[:, 1]
        w("    {{%d, %d, %d, %d}, %d, %d, {%d, %d, %d, %d}}," % (rect + (s, e) + (
            math.floor(xs.min() + 1e-6), math.floor(ys.min() + 1e-6), math.ceil(xs.max() - 1e-6), math.ceil(ys.max() - 1e-6))))
    w("};")

    # Rotated boxes: the four corners of (x1, y1, x2, y2) turned about the first corner, y downward.
    w("struct RotateCase { DRect rect; int angle; DPoint corners[4]; };")
    w("const RotateCase kRotateCases[] = {")
    for rect, a in [((10, 20, 110, 60), 0), ((10, 20, 110, 60), 300), ((10, 20, 110, 60), 900),
                    ((-5, 0, 45, 12), 1350), ((0, 0, 200, 30), 2700), ((3, 4, 9, 19), 3333)]:
        x1, y1, x2, y2 = rect
        th = math.radians(a / 10)
        wdt, hgt = x2 - x1, y2 - y1
        # With y growing downward a counter-clockwise turn takes the box's
        # top edge upward (y falls) and its left edge to the right.
        m = np.array([[math.cos(th), -math.sin(th)], [math.sin(th), math.cos(th)]])
        local = np.array([[0, 0], [wdt, 0], [wdt, hgt], [0, hgt]], dtype=float)
        pts = local @ m + np.array([x1, y1])
        w("    {{%g, %g, %g, %g}, %d, {%s}}," % (rect + (a, ", ".join("{%.9f, %.9f}" % (x, y) for x, y in pts))))
    w("};")

    # Affine fits: numpy's least squares on (x, y, 1).
    main_out = out
    out = ["// Written by tests/geometry/kernel_cases.py (numpy); do not edit by hand."]
    w = out.append
    w("struct AffineCase { std::vector<std::array<double, 4>> points; int ok; double forward[6]; };")
    w("const AffineCase kAffineCases[] = {")
    rng = np.random.default_rng(47)
    sets = []
    src = [(0.0, 0.0), (100.0, 0.0), (0.0, 100.0), (100.0, 100.0)]
    sets.append([(x, y, x, y) for x, y in src])
    sets.append([(x, y, 2 * x - 0.5 * y + 1000, 0.25 * x + 3 * y - 20) for x, y in src + [(50, 20)]])
    pts = rng.uniform(-5000, 5000, size=(9, 2))
    sets.append([(x, y, 1.7 * x + 0.3 * y + 12345 + rng.normal(0, 3), -0.2 * x + 0.9 * y - 777 + rng.normal(0, 3))
                 for x, y in pts])
    sets.append([(12.5, 3.25, 400, 900), (20.0, 7.5, 1600, 1300), (31.0, -2.0, 2300, 80)])
    for s in sets:
        s = [(x, y, int(round(X)), int(round(Y))) for x, y, X, Y in s]
        a = np.array([[x, y, 1] for x, y, _, _ in s])
        cx, *_ = np.linalg.lstsq(a, np.array([X for *_, X, _ in s], dtype=float), rcond=None)
        cy, *_ = np.linalg.lstsq(a, np.array([Y for *_, Y in s], dtype=float), rcond=None)
        w("    {{%s}, 1, {%.12g, %.12g, %.12g, %.12g, %.12g, %.12g}},"
          % (", ".join("{%.12g, %.12g, %d, %d}" % p for p in s), cx[0], cx[1], cx[2], cy[0], cy[1], cy[2]))
    w("    {{{0, 0, 5, 5}, {1, 1, 7, 7}, {2, 2, 9, 9}}, 0, {}},")
    w("    {{{0, 0, 5, 5}, {1, 0, 7, 7}}, 0, {}},")
    w("};")
    with open(os.path.join(HERE, "..", "coordsys", "affine_cases.inc"), "w") as f:
        f.write("\n".join(out) + "\n")
    out = main_out
    w = out.append

    # Cubic roots: numpy's roots of a t^3 + b t^2 + c t + d, the real ones.
    w("struct CubicCase { double a, b, c, d; std::vector<double> roots; };")
    w("const CubicCase kCubicCases[] = {")
    for co in [(1, -6, 11, -6), (1, 0, 0, -8), (2, -3, -11, 6), (1, -3, 3, -1), (1, 0, -3, 2), (0, 1, -3, 2), (1, 1, 1, 1),
               (0.5, -0.25, -2, 1), (0, 0, 2, -1)]:
        r = np.roots([c for c in co]) if co[0] != 0 else (np.roots(co[1:]) if co[1] != 0 else np.roots(co[2:]))
        # Repeated roots come out of numpy a little apart (and a little complex): one of each.
        real = []
        for x in sorted(float(x.real) for x in np.atleast_1d(r) if abs(x.imag) < 1e-4):
            if not real or abs(x - real[-1]) > 1e-4:
                real.append(round(x, 6))
        w("    {%g, %g, %g, %g, {%s}}," % (co + (", ".join("%.9f" % x for x in real),)))
    w("};")

    with open(os.path.join(HERE, "kernel_cases.inc"), "w") as f:
        f.write("\n".join(out) + "\n")


def round_half_away(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


if __name__ == "__main__":
    main()
