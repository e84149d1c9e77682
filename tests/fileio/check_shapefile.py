#!/usr/bin/python3
"""Prints what pyshp and shapely read from a shapefile, one line per record:

  rec N|NAME|N|F|WIDE|L|D|PARTS|AREA|LENGTH

the dBASE values as pyshp gives them (logical as T or F, dates as YYYYMMDD),
then for each shape: its part count (rings of a polygon, parts of a line,
points of a multipoint; empty for points and null shapes), the area of a
polygon and the length of a line as shapely measures them.

  check_shapefile.py PATH_WITHOUT_EXTENSION
"""
import sys

import shapefile
from shapely.geometry import shape as geometry

POLYGONS = (shapefile.POLYGON, shapefile.POLYGONZ, shapefile.POLYGONM)
LINES = (shapefile.POLYLINE, shapefile.POLYLINEZ, shapefile.POLYLINEM)
MULTIPOINTS = (shapefile.MULTIPOINT, shapefile.MULTIPOINTZ, shapefile.MULTIPOINTM)


def text(value):
    if isinstance(value, bool):
        return "T" if value else "F"
    if hasattr(value, "strftime"):
        return value.strftime("%Y%m%d")
    return str(value)


def main():
    r = shapefile.Reader(sys.argv[1])
    for n, (s, rec) in enumerate(zip(r.shapes(), r.records()), start=1):
        parts = area = length = ""
        if s.shapeType in POLYGONS:
            parts = str(len(s.parts))
            area = "%.9g" % geometry(s.__geo_interface__).area
        elif s.shapeType in LINES:
            parts = str(len(s.parts))
            length = "%.9g" % geometry(s.__geo_interface__).length
        elif s.shapeType in MULTIPOINTS:
            parts = str(len(s.points))
        print("rec %d|%s|%s|%s|%s" % (n, "|".join(text(v) for v in rec), parts, area, length))


if __name__ == "__main__":
    main()
