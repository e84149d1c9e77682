#!/usr/bin/env python3
"""What GeographicLib measures on the sphere of radius 6,370,997 metres, for
the GML library's tests: each line of the cases file is "area" or "length"
and the longitude/latitude pairs of a ring (closed) or a line, in degrees.
Prints one number per line: the ring's area in square metres or the line's
length in metres.

Usage: geo_sphere.py CASES-FILE
"""
import sys

from geographiclib.geodesic import Geodesic


def main():
    sphere = Geodesic(6370997.0, 0.0)
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            kind, numbers = words[0], [float(w) for w in words[1:]]
            points = list(zip(numbers[0::2], numbers[1::2]))
            if kind == "area":
                polygon = sphere.Polygon()
                for lon, lat in points[:-1]:
                    polygon.AddPoint(lat, lon)
                _, _, area = polygon.Compute(False, True)
                print(repr(abs(area)))
            else:
                total = 0.0
                for (lon1, lat1), (lon2, lat2) in zip(points, points[1:]):
                    total += sphere.Inverse(lat1, lon1, lat2, lon2)["s12"]
                print(repr(total))


if __name__ == "__main__":
    main()
