#!/usr/bin/python3
"""What OWSLib reads of a WFS 1.0.0 server.

    wfs_owslib.py caps URL
        one line a feature type in document order: name|title|EPSG code of
        its reference system|geographic box (%.6g)
"""
import sys

from owslib.wfs import WebFeatureService


def caps(url):
    wfs = WebFeatureService(url, version="1.0.0")
    out = []
    for name, t in wfs.contents.items():
        codes = ",".join(str(c.code) for c in t.crsOptions)
        box = ",".join("%.6g" % v for v in t.boundingBoxWGS84[:4])
        out.append("%s|%s|%s|%s" % (name, t.title, codes, box))
    sys.stdout.write("\n".join(out) + "\n")


def main():
    if sys.argv[1] == "caps":
        caps(sys.argv[2])


if __name__ == "__main__":
    main()
