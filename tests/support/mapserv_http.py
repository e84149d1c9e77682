#!/usr/bin/python3
"""A map server for the tests: MapServer's CGI program behind a small HTTP
server on 127.0.0.1, over fixtures made here in FOLDER: a shapefile of
regions and one of towns, two layers in two reference systems (EPSG:4326
and EPSG:3857), the regions queryable, as WMS and WFS 1.0.0; for WFS also
parcels (columns of every kind, names beyond ASCII, rings with holes) and
roads (lines). POST requests go to MapServer too (bodies logged to
FOLDER/posts.log).

    mapserv_http.py FOLDER

makes the fixtures, starts serving on a free port and writes the port into
FOLDER/port. Every request is logged to FOLDER/requests.log (one line:
path and query). Routes:
  /wms?...       MapServer itself
  /html?...      an HTML page
  /exception?... a WMS service exception document
  /wrongtype?... GetMap answers plain text (everything else MapServer's)
  /truncated?... GetMap answers half of MapServer's image
  /silent?...    accepts and never answers (GET or POST)
  /redirect?...  a redirect to /wms with the same query
  /status404?... /status500?... MapServer's answer (GET or POST) under that
                 HTTP error status
  /endless?...   an answer of the right type and no length that never ends
  /drip?...      MapServer's answer, one byte a second
  /nocollection?... GetFeature (GET or POST) answers the server's WFS
                 capabilities: well-formed XML but no feature collection
  /hugepng?...   GetMap answers a small PNG of 20000 x 20000 pixels
  /notype?...    MapServer's answer without a Content-Type
  /notypetext?... GetMap answers plain text without a Content-Type
  /infoutf8?...  GetFeatureInfo answers text in UTF-8, "charset=UTF-8"
  /infoutf8bare?... the same text without a charset
  /infolatin1?... the same text in ISO 8859-1, "charset=ISO-8859-1"
  /canned?...    GetCapabilities as MapServer answers it (its addresses
                 turned to /canned); any other request, GET or POST, the
                 bytes of FOLDER/canned.xml as text/xml
"""
import http.server
import os
import socketserver
import subprocess
import sys
import threading
import time
import urllib.parse

import shapefile

REGIONS = [
    ("Avon", 1, (-8, 42, -2, 48)),
    ("Brenn", 2, (2, 42, 8, 48)),
    ("Carrow", 3, (-8, 52, 8, 58)),
]
TOWNS = [("Ashby", 100, (-5, 45)), ("Bexley", 200, (5, 45)), ("Crewe", 300, (0, 55))]
# Parcels for the WFS tests: columns of each kind, names beyond ASCII and
# rings with holes (outer ring, then holes; each closed).
PARCELS = [
    ("Zürich Höhe", 11, 2.5, "20240131", True,
     [[(-9, 41), (-9, 44), (-6, 44), (-6, 41), (-9, 41)], [(-8, 42), (-7, 42), (-7, 43), (-8, 43), (-8, 42)]]),
    ("Ærø & <Sons>", 12, 1000.125, "19991231", False,
     [[(-5, 41), (-5, 44), (-1, 44), (-1, 41), (-5, 41)]]),
    ("Plain", 13, -7.75, "20000229", True,
     [[(1, 50), (1, 56), (7, 56), (7, 50), (1, 50)], [(2, 51), (3, 51), (3, 52), (2, 52), (2, 51)],
      [(4, 53), (6, 53), (6, 55), (4, 55), (4, 53)]]),
    ("Ωmega", 14, 0.5, "20101010", False,
     [[(-3, 50), (-3, 52), (-1, 52), (-1, 50), (-3, 50)]]),
]
ROADS = [("North Road", 1, [(-9, 59), (0, 50), (9, 59)]), ("South Road", 2, [(-9, 41), (9, 41)])]

MAPFILE = """MAP
  NAME "orvtest"
  STATUS ON
  EXTENT -10 40 10 60
  SIZE 400 400
  UNITS DD
  IMAGECOLOR 255 255 255
  PROJECTION "init=epsg:4326" END
  OUTPUTFORMAT
    NAME "png"
    DRIVER AGG/PNG
    MIMETYPE "image/png"
    IMAGEMODE RGB
    EXTENSION "png"
    FORMATOPTION "GAMMA=0.75"
  END
  OUTPUTFORMAT
    NAME "jpeg"
    DRIVER AGG/JPEG
    MIMETYPE "image/jpeg"
    IMAGEMODE RGB
    EXTENSION "jpg"
  END
  WEB
    METADATA
      "wms_title" "Orvane test server"
      "wms_abstract" "Regions and towns for the tests"
      "wms_onlineresource" "http://127.0.0.1:%(port)d/wms?"
      "wms_srs" "EPSG:4326 EPSG:3857"
      "wms_enable_request" "*"
      "wms_feature_info_mime_type" "text/plain"
      "wfs_title" "Orvane test server"
      "wfs_onlineresource" "http://127.0.0.1:%(port)d/wms?"
      "wfs_srs" "EPSG:4326"
      "wfs_keywordlist" "orvane,test"
      "wfs_abstract" "Regions, towns, parcels and roads for the tests"
      "wfs_enable_request" "*"
    END
  END
  LAYER
    NAME "regions"
    TYPE POLYGON
    DATA "regions"
    STATUS ON
    TEMPLATE "query.html"
    CLASSGROUP "plain"
    PROJECTION "init=epsg:4326" END
    METADATA
      "wms_title" "Regions"
      "wms_abstract" "Three square regions"
      "wms_include_items" "all"
      "gml_include_items" "all"
      "wfs_title" "Regions"
      "gml_featureid" "CODE"
    END
    CLASS
      NAME "plain"
      GROUP "plain"
      STYLE COLOR 200 60 60 OUTLINECOLOR 0 0 0 END
    END
    CLASS
      NAME "bold"
      GROUP "bold"
      STYLE COLOR 40 160 40 OUTLINECOLOR 0 0 0 WIDTH 3 END
    END
  END
  LAYER
    NAME "towns"
    TYPE POINT
    DATA "towns"
    STATUS ON
    PROJECTION "init=epsg:4326" END
    METADATA
      "wms_title" "Towns"
      "wfs_title" "Towns"
      "gml_include_items" "all"
    END
    CLASS
      NAME "town"
      STYLE SYMBOL "dot" SIZE 12 COLOR 30 30 200 END
    END
  END
  LAYER
    NAME "parcels"
    TYPE POLYGON
    DATA "parcels"
    STATUS ON
    ENCODING "UTF-8"
    PROJECTION "init=epsg:4326" END
    METADATA
      "wfs_title" "Parcels"
      "gml_include_items" "all"
      "gml_types" "auto"
      "gml_featureid" "CODE"
      "gml_OPENED_type" "Date"
      "gml_ACTIVE_type" "Boolean"
    END
    CLASS
      STYLE COLOR 120 120 200 END
    END
  END
  LAYER
    NAME "roads"
    TYPE LINE
    DATA "roads"
    STATUS ON
    PROJECTION "init=epsg:4326" END
    METADATA
      "wfs_title" "Roads"
      "gml_include_items" "all"
      "gml_types" "auto"
      "gml_featureid" "ID"
    END
    CLASS
      STYLE COLOR 0 0 0 END
    END
  END
  SYMBOL NAME "dot" TYPE ELLIPSE FILLED TRUE POINTS 1 1 END END
END
"""

EXCEPTION = b"""<?xml version='1.0' encoding="UTF-8"?>
<ServiceExceptionReport version="1.1.1">
<ServiceException code="LayerNotDefined">The server refuses this request for the test.</ServiceException>
</ServiceExceptionReport>
"""
HTML = b"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><body><h1>Not a map server</h1></body></html>\n"
# The feature information the info routes answer, in their charsets.
INFO_TEXT = "G\u00f6teborg \u00c5re Malm\u00f6\nLayer 'regions'\n  NAME = '\u00c6r\u00f8'\n"
HUGE_SIDE = 20000


def huge_png():
    """A one-bit grey PNG of HUGE_SIDE x HUGE_SIDE white pixels: a few
    hundred kilobytes that decode to hundreds of megabytes."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    row = b"\0" + b"\xff" * ((HUGE_SIDE + 7) // 8)
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(row * 500) for _ in range(HUGE_SIDE // 500)) + packer.flush()
    head = struct.pack(">IIBBBBB", HUGE_SIDE, HUGE_SIDE, 1, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def make_fixtures(folder):
    w = shapefile.Writer(os.path.join(folder, "regions"), shapeType=shapefile.POLYGON)
    w.field("NAME", "C", 20)
    w.field("CODE", "N", 5, 0)
    for name, code, (x1, y1, x2, y2) in REGIONS:
        w.poly([[(x1, y1), (x1, y2), (x2, y2), (x2, y1), (x1, y1)]])
        w.record(name, code)
    w.close()
    w = shapefile.Writer(os.path.join(folder, "towns"), shapeType=shapefile.POINT)
    w.field("NAME", "C", 20)
    w.field("PEOPLE", "N", 8, 0)
    for name, people, (x, y) in TOWNS:
        w.point(x, y)
        w.record(name, people)
    w.close()
    w = shapefile.Writer(os.path.join(folder, "parcels"), shapeType=shapefile.POLYGON, encoding="utf-8")
    w.field("NAME", "C", 30)
    w.field("CODE", "N", 5, 0)
    w.field("AREA", "N", 12, 3)
    w.field("OPENED", "D")
    w.field("ACTIVE", "L")
    for name, code, area, opened, active, rings in PARCELS:
        # pyshp takes outer rings clockwise and holes counter-clockwise.
        w.poly([rings[0]] + [list(reversed(r)) for r in rings[1:]])
        w.record(name, code, area, opened, active)
    w.close()
    with open(os.path.join(folder, "parcels.cpg"), "w") as f:
        f.write("UTF-8")
    w = shapefile.Writer(os.path.join(folder, "roads"), shapeType=shapefile.POLYLINE)
    w.field("NAME", "C", 20)
    w.field("ID", "N", 5, 0)
    for name, ident, points in ROADS:
        w.line([points])
        w.record(name, ident)
    w.close()
    with open(os.path.join(folder, "query.html"), "w") as f:
        f.write("<!-- MapServer Template -->\n[NAME]\n")
    with open(os.path.join(folder, "mapserver.conf"), "w") as f:
        f.write('CONFIG\n  ENV\n    MS_MAP_PATTERN "."\n  END\nEND\n')


def run_mapserv(folder, query, body=None, content_type=None):
    env = {
        "PATH": "/usr/bin:/bin",
        "REQUEST_METHOD": "GET" if body is None else "POST",
        "QUERY_STRING": query,
        "MS_MAPFILE": os.path.join(folder, "orvtest.map"),
        "MAPSERVER_CONFIG_FILE": os.path.join(folder, "mapserver.conf"),
        "PROJ_NETWORK": "OFF",
    }
    if body is not None:
        env["CONTENT_TYPE"] = content_type or "text/xml"
        env["CONTENT_LENGTH"] = str(len(body))
    out = subprocess.run(["mapserv"], env=env, cwd=folder, input=body, capture_output=True, timeout=60).stdout
    head, _, body = out.partition(b"\r\n\r\n")
    if not _:
        head, _, body = out.partition(b"\n\n")
    headers = []
    for line in head.decode("latin-1").splitlines():
        if ":" in line:
            k, v = line.split(":", 1)
            headers.append((k.strip(), v.strip()))
    return headers, body


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, type_, body, status=200):
        self.send_response(status)
        if type_ is not None:
            self.send_header("Content-Type", type_)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def endless(self, type_, head):
        self.send_response(200)
        self.send_header("Content-Type", type_)
        self.end_headers()
        block = b" " * 65536
        try:
            self.wfile.write(head)
            while not self.server.stopping:
                self.wfile.write(block)
        except OSError:
            pass

    def drip(self, type_, body):
        self.send_response(200)
        self.send_header("Content-Type", type_)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            for i in range(len(body)):
                if self.server.stopping:
                    return
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(1)
        except OSError:
            pass

    def misbehave(self, route, query, params, body=None, content_type=None):
        """The routes of a server that misbehaves: True when one answered."""
        request = params.get("REQUEST", "").lower()
        if route not in ("status404", "status500", "endless", "drip", "nocollection", "hugepng", "notype",
                         "notypetext", "infoutf8", "infoutf8bare", "infolatin1"):
            return False
        folder = self.server.folder
        is_map = request in ("getmap", "map")
        if route == "hugepng" and is_map:
            if not hasattr(self.server, "huge"):
                self.server.huge = huge_png()
            self.answer("image/png", self.server.huge)
            return True
        if route == "notypetext" and is_map:
            self.answer(None, b"This is not a picture at all.\n")
            return True
        if route.startswith("info") and request == "getfeatureinfo":
            charset = {"infoutf8": "utf-8", "infoutf8bare": "utf-8", "infolatin1": "iso-8859-1"}[route]
            type_ = {"infoutf8": "text/plain; charset=UTF-8", "infoutf8bare": "text/plain",
                     "infolatin1": "text/plain; charset=ISO-8859-1"}[route]
            self.answer(type_, INFO_TEXT.encode(charset))
            return True
        if route == "nocollection" and (request == "getfeature" or (body is not None and b"GetFeature" in body)):
            headers, answer = run_mapserv(folder, "SERVICE=WFS&VERSION=1.0.0&REQUEST=GetCapabilities")
            self.answer("text/xml", answer)
            return True
        headers, answer = run_mapserv(folder, query, body, content_type)
        type_ = "text/plain"
        for k, v in headers:
            if k.lower() == "content-type":
                type_ = v
        if route in ("status404", "status500"):
            self.answer(type_, answer, int(route[-3:]))
        elif route == "endless":
            self.endless(type_, answer[:64])
        elif route == "drip":
            self.drip(type_, answer)
        elif route == "notype":
            self.answer(None, answer)
        else:
            self.answer(type_, answer)
        return True

    def do_GET(self):
        folder = self.server.folder
        parsed = urllib.parse.urlsplit(self.path)
        route = parsed.path.strip("/")
        with self.server.log_lock:
            with open(os.path.join(folder, "requests.log"), "a") as log:
                log.write(self.path + "\n")
        params = {k.upper(): v for k, v in urllib.parse.parse_qsl(parsed.query)}
        is_map = params.get("REQUEST", "").lower() in ("getmap", "map")
        if route == "silent":
            while not self.server.stopping:
                time.sleep(0.2)
            return
        if route == "html":
            return self.answer("text/html", HTML)
        if route == "exception":
            return self.answer("application/vnd.ogc.se_xml", EXCEPTION)
        if route == "redirect":
            self.send_response(302)
            self.send_header("Location", "/wms?" + parsed.query)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if route == "canned":
            return self.canned(parsed.query, params.get("REQUEST", "").lower() == "getcapabilities")
        if self.misbehave(route, parsed.query, params):
            return
        if route == "wrongtype" and is_map:
            return self.answer("text/plain", b"This is not a picture at all.\n")
        headers, body = run_mapserv(folder, parsed.query)
        type_ = "text/plain"
        for k, v in headers:
            if k.lower() == "content-type":
                type_ = v
        if route == "truncated" and is_map:
            body = body[: len(body) // 2]
        self.answer(type_, body)


    def canned(self, query, capabilities):
        folder = self.server.folder
        if capabilities:
            headers, body = run_mapserv(folder, query)
            port = self.server.server_address[1]
            body = body.replace(b"127.0.0.1:%d/wms?" % port, b"127.0.0.1:%d/canned?" % port)
            return self.answer("text/xml", body)
        with open(os.path.join(folder, "canned.xml"), "rb") as f:
            return self.answer("text/xml", f.read())

    def do_POST(self):
        folder = self.server.folder
        parsed = urllib.parse.urlsplit(self.path)
        body = self.rfile.read(int(self.headers.get("Content-Length", "0") or 0))
        with self.server.log_lock:
            with open(os.path.join(folder, "requests.log"), "a") as log:
                log.write("POST " + self.path + "\n")
            with open(os.path.join(folder, "posts.log"), "ab") as log:
                log.write(body + b"\n")
        if parsed.path.strip("/") == "canned":
            return self.canned(parsed.query, False)
        if parsed.path.strip("/") == "silent":
            while not self.server.stopping:
                time.sleep(0.2)
            return
        params = {k.upper(): v for k, v in urllib.parse.parse_qsl(parsed.query)}
        if self.misbehave(parsed.path.strip("/"), parsed.query, params, body, self.headers.get("Content-Type")):
            return
        headers, answer = run_mapserv(folder, parsed.query, body, self.headers.get("Content-Type"))
        type_ = "text/plain"
        for k, v in headers:
            if k.lower() == "content-type":
                type_ = v
        self.answer(type_, answer)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    folder = os.path.abspath(sys.argv[1])
    make_fixtures(folder)
    server = Server(("127.0.0.1", 0), Handler)
    server.folder = folder
    server.stopping = False
    server.log_lock = threading.Lock()
    port = server.server_address[1]
    with open(os.path.join(folder, "orvtest.map"), "w") as f:
        f.write(MAPFILE % {"port": port})
    with open(os.path.join(folder, "port.tmp"), "w") as f:
        f.write(str(port))
    os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    try:
        server.serve_forever()
    finally:
        server.stopping = True


if __name__ == "__main__":
    main()
