#!/usr/bin/python3
"""What OWSLib reads of a WFS 1.0.0 server.

    wfs_owslib.py caps URL
        one line a feature type in document order: name|title|EPSG code of
        its reference system|geographic box (%.6g)
    wfs_owslib.py features URL TYPENAME [FILTER | bbox:x1,y1,x2,y2]
        the features OWSLib's GetFeature gives (with the OGC filter text or
        the box given), one line each in document order:
        NAME|ring node counts (outer first, holes after, ";" between
        polygons)|area by shapely (%.9g)
"""
import sys

# OWSLib gives a feature type's boundingBoxWGS84 only when it can import
# pyproj: without pyproj this fails here, by its name, not on a missing box.
import pyproj  # noqa: F401
from lxml import etree
from owslib.wfs import WebFeatureService
from shapely.geometry import LineString, MultiPolygon, Point, Polygon

GML = "http://www.opengis.net/gml"


def caps(url):
    wfs = WebFeatureService(url, version="1.0.0")
    out = []
    for name, t in wfs.contents.items():
        codes = ",".join(str(c.code) for c in t.crsOptions)
        box = ",".join("%.6g" % v for v in t.boundingBoxWGS84[:4])
        out.append("%s|%s|%s|%s" % (name, t.title, codes, box))
    sys.stdout.write("\n".join(out) + "\n")


def points(element):
    text = element.find("{%s}coordinates" % GML).text.split()
    return [tuple(float(v) for v in p.split(",")) for p in text]


def geometry(element):
    polygons = []
    for poly in element.iter("{%s}Polygon" % GML):
        outer = points(poly.find("{%s}outerBoundaryIs/{%s}LinearRing" % (GML, GML)))
        holes = [points(r) for r in poly.findall("{%s}innerBoundaryIs/{%s}LinearRing" % (GML, GML))]
        polygons.append((outer, holes))
    if polygons:
        shape = MultiPolygon([Polygon(o, h) for o, h in polygons])
        counts = ";".join(",".join(str(len(r)) for r in [o] + h) for o, h in polygons)
        return counts, shape.area
    for line in element.iter("{%s}LineString" % GML):
        p = points(line)
        return str(len(p)), LineString(p).length
    for point in element.iter("{%s}Point" % GML):
        p = points(point)
        return "1", Point(p[0]).area
    return "", 0.0


def features(url, typename, extra):
    wfs = WebFeatureService(url, version="1.0.0")
    kwargs = {}
    if extra.startswith("bbox:"):
        kwargs["bbox"] = tuple(float(v) for v in extra[5:].split(","))
    elif extra:
        kwargs["filter"] = extra
    answer = wfs.getfeature(typename=[typename], **kwargs).read()
    root = etree.fromstring(answer if isinstance(answer, bytes) else answer.encode("utf-8"))
    out = []
    for member in root.iter("{%s}featureMember" % GML):
        feature = member[0]
        name = ""
        shape = None
        for child in feature:
            local = etree.QName(child).localname
            if local == "NAME":
                name = child.text or ""
            elif local not in ("boundedBy",) and len(child):
                shape = child
        counts, area = geometry(shape) if shape is not None else ("", 0.0)
        out.append("%s|%s|%.9g" % (name, counts, area))
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


def main():
    if sys.argv[1] == "caps":
        caps(sys.argv[2])
    elif sys.argv[1] == "features":
        features(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "")


if __name__ == "__main__":
    main()
