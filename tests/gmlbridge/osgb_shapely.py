#!/usr/bin/env python3
"""The national agency's areas of a GML file as shapely reads them: for each
TopographicArea its TOID (without the osgb prefix), the number of rings and
the planar area, holes taken away. Elements are found by namespace."""
import sys
import xml.etree.ElementTree as ET

from shapely.geometry import Polygon

OSGB = "{http://www.ordnancesurvey.co.uk/xml/namespaces/osgb}"
GML = "{http://www.opengis.net/gml}"


def ring(element):
    text = element.find(f"{GML}LinearRing/{GML}coordinates").text
    return [tuple(float(v) for v in pair.split(",")) for pair in text.split()]


def main(path):
    for area in ET.parse(path).getroot().iter(f"{OSGB}TopographicArea"):
        toid = area.get("fid")[4:]
        polygon = area.find(f".//{GML}Polygon")
        outer = ring(polygon.find(f"{GML}outerBoundaryIs"))
        inner = [ring(b) for b in polygon.findall(f"{GML}innerBoundaryIs")]
        inner += [ring(b) for b in polygon.findall(f"{OSGB}innerBoundaryIs")]
        shape = Polygon(outer, inner)
        print(f"{toid} {1 + len(inner)} {shape.area:.2f}")


if __name__ == "__main__":
    main(sys.argv[1])
