#!/usr/bin/python3
"""Reads a DXF file the program wrote with ezdxf and prints what it holds:

  release AC1009            the $ACADVER of the header
  binary 0|1                whether the file is binary DXF
  layer NAME ROWS AREA LENGTH
                            per layer of the model space: its entities, the
                            area the closed ones enclose (even-odd, so holes
                            count against their outline) and the length of
                            the open ones, inserts drawn out by ezdxf
  insert LAYER TAG=VALUE... per insert with attributes, in their order

  check_export.py FILE
"""
import math
import sys

import ezdxf
from ezdxf import path as ezpath
from shapely.geometry import LineString, Polygon

CURVES = {"LINE", "LWPOLYLINE", "POLYLINE", "CIRCLE", "ARC", "ELLIPSE", "SPLINE"}


def flat(p):
    return [(v.x, v.y) for v in p.flattening(0.0005, segments=64)]


def closed(e):
    kind = e.dxftype()
    if kind == "CIRCLE":
        return True
    if kind == "ELLIPSE":
        span = (e.dxf.end_param - e.dxf.start_param) % (2 * math.pi)
        return span < 1e-9 or abs(span - 2 * math.pi) < 1e-9
    if kind == "LWPOLYLINE":
        return bool(e.closed)
    if kind == "POLYLINE":
        return bool(e.is_closed)
    return False


def drawn(e, depth=0):
    """The curves of an entity, inserts drawn out."""
    if e.dxftype() == "INSERT" and depth < 16:
        for v in e.virtual_entities():
            yield from drawn(v, depth + 1)
    elif e.dxftype() in CURVES:
        yield e


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        binary = f.read(22) == b"AutoCAD Binary DXF\r\n\x1a\x00"
    doc = ezdxf.readfile(path)
    print("release %s" % doc.dxfversion)
    print("binary %d" % (1 if binary else 0))
    layers = {}
    inserts = []
    for e in doc.modelspace():
        name = e.dxf.layer
        rows, rings, length = layers.get(name, (0, [], 0.0))
        rows += 1
        for c in drawn(e):
            pts = flat(ezpath.make_path(c))
            if closed(c):
                if len(pts) >= 3:
                    rings.append(Polygon(pts).buffer(0))
            elif len(pts) >= 2:
                length += LineString(pts).length
        layers[name] = (rows, rings, length)
        if e.dxftype() == "INSERT" and e.attribs:
            inserts.append("insert %s %s" % (name, " ".join("%s=%s" % (a.dxf.tag, a.dxf.text) for a in e.attribs)))
        elif e.dxftype() == "INSERT":
            inserts.append("insert %s" % name)
    for name in sorted(layers):
        rows, rings, length = layers[name]
        area = None
        for r in rings:
            area = r if area is None else area.symmetric_difference(r)
        print("layer %s %d %.9g %.9g" % (name, rows, 0.0 if area is None else area.area, length))
    for line in inserts:
        print(line)


if __name__ == "__main__":
    main()
