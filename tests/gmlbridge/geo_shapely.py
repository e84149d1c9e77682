#!/usr/bin/env python3
"""What shapely says of the GML library's set operations and buffers, for
its tests: each line of the cases file is
"name|operation|WKT a|WKT b|WKT ours"; the operation is union, intersection
or difference of a and b, or buffer:<distance>:<resolution> and
shrink:<distance>:<resolution> of a. A buffer's reference is built from
shapely's own round-capped buffers of a's segments (and a point's circle),
united with a region (grown) or taken from it (shrunk). Prints one line per
case whose symmetric difference with the reference exceeds 1e-6 of the
reference's area, then "checked N" for the N cases read (with
GEO_SHAPELY_VERBOSE set, every case's share on standard error).

Usage: geo_shapely.py CASES-FILE
"""
import os
import sys

from shapely import wkt
from shapely.geometry import LineString, MultiPolygon, Point, Polygon
from shapely.ops import unary_union


def segments(geom):
    """The segments of a geometry's lines or rings."""
    lines = []
    if geom.geom_type in ("Polygon", "MultiPolygon"):
        polys = [geom] if geom.geom_type == "Polygon" else list(geom.geoms)
        for p in polys:
            lines.append(list(p.exterior.coords))
            lines.extend(list(r.coords) for r in p.interiors)
    elif geom.geom_type in ("LineString", "MultiLineString"):
        parts = [geom] if geom.geom_type == "LineString" else list(geom.geoms)
        lines.extend(list(l.coords) for l in parts)
    out = []
    for coords in lines:
        out.extend(zip(coords, coords[1:]))
    return out


def bands(geom, distance, resolution):
    quad = max(1, resolution // 4)
    pieces = [LineString([a, b]).buffer(distance, resolution=quad) for a, b in segments(geom) if a != b]
    return unary_union(pieces)


def reference(op, a, b):
    if op == "union":
        return a.union(b)
    if op == "intersection":
        return a.intersection(b)
    if op == "difference":
        return a.difference(b)
    kind, distance, resolution = op.split(":")
    distance, resolution = float(distance), int(resolution)
    if a.geom_type == "Point":
        return a.buffer(distance, resolution=max(1, resolution // 4))
    band = bands(a, distance, resolution)
    if a.geom_type in ("Polygon", "MultiPolygon"):
        return a.union(band) if kind == "buffer" else a.difference(band)
    return band


def main():
    failures = []
    count = 0
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            count += 1
            name, op, ta, tb, tours = line.split("|")
            a = wkt.loads(ta)
            b = wkt.loads(tb) if tb else None
            want = reference(op, a, b)
            if tours == "NULL":
                failures.append(f"{name} {op}: no result")
                continue
            ours = wkt.loads(tours)
            if not ours.is_valid:
                ours = ours.buffer(0)
            area = max(want.area, 1e-6 * max(a.area, 1.0))
            diff = ours.symmetric_difference(want).area
            if os.environ.get("GEO_SHAPELY_VERBOSE"):
                print(f"{name} {op}: {diff / area:.3g} of {want.area:.6g}", file=sys.stderr)
            if diff > 1e-6 * area:
                failures.append(f"{name} {op}: symmetric difference {diff:.6g} of area {want.area:.6g}")
    for f in failures:
        print(f)
    print(f"checked {count}")


if __name__ == "__main__":
    main()
