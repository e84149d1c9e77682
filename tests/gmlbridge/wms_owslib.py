#!/usr/bin/python3
"""What OWSLib reads of a WMS server.

    wms_owslib.py URL [VERSION]
        the layer tree, one line a layer in document order: name|title|named
        styles|reference systems (with the inherited ones)|geographic box|
        queryable
    wms_owslib.py getmap URL VERSION LAYER SRS x1,y1,x2,y2 WIDTHxHEIGHT FILE
        the picture OWSLib's GetMap gets of the box (x and y as the reference
        system's own axes are east and north; OWSLib orders them as the
        version asks) at the size, written to FILE as PNG
"""
import sys

from owslib.wms import WebMapService


def walk(layer, out):
    styles = ",".join(sorted(n for n in layer.styles.keys() if n))
    srs = ",".join(sorted(set(layer.crsOptions)))
    box = ",".join("%.6g" % v for v in layer.boundingBoxWGS84[:4])
    out.append("%s|%s|%s|%s|%s|%d" % (layer.name or "", layer.title, styles, srs, box, layer.queryable))
    for child in layer.children:
        walk(child, out)


def getmap(url, version, layer, srs, box, size, path):
    wms = WebMapService(url, version=version)
    width, height = (int(v) for v in size.split("x"))
    answer = wms.getmap(layers=[layer], styles=[""], srs=srs, bbox=tuple(float(v) for v in box.split(",")),
                        size=(width, height), format="image/png", transparent=False)
    with open(path, "wb") as f:
        f.write(answer.read())


def main():
    if sys.argv[1] == "getmap":
        getmap(*sys.argv[2:9])
        return
    wms = WebMapService(sys.argv[1], version=sys.argv[2] if len(sys.argv) > 2 else "1.3.0")
    out = []
    for layer in wms.contents.values():
        if layer.parent is None:
            walk(layer, out)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
