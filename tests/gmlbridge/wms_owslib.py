#!/usr/bin/python3
"""The layer tree of a WMS server as OWSLib reads it, one line a layer in
document order: name|title|named styles|reference systems (with the
inherited ones)|geographic box|queryable."""
import sys

from owslib.wms import WebMapService


def walk(layer, out):
    styles = ",".join(sorted(n for n in layer.styles.keys() if n))
    srs = ",".join(sorted(set(layer.crsOptions)))
    box = ",".join("%.6g" % v for v in layer.boundingBoxWGS84[:4])
    out.append("%s|%s|%s|%s|%s|%d" % (layer.name or "", layer.title, styles, srs, box, layer.queryable))
    for child in layer.children:
        walk(child, out)


def main():
    wms = WebMapService(sys.argv[1], version=sys.argv[2] if len(sys.argv) > 2 else "1.3.0")
    out = []
    for layer in wms.contents.values():
        if layer.parent is None:
            walk(layer, out)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
