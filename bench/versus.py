#!/usr/bin/env python3
"""Whole processes side by side: the built orvanepro against another program
doing the same work on the same data, in one run.

Each case makes its data once in a private folder (removed at the end), then
runs the two commands in turn (ours, theirs, ours, theirs, ...) after one
warm-up each, and prints the median wall and CPU seconds, the median peak
memory of each side and the ratios ours / theirs. Both sides' results are
checked to agree before anything is timed.

    python3 bench/versus.py [--runs N] [--program build/bin/orvanepro] [CASE ...]

Cases: insert walk startup groupmem export-lonlat export-lambert shapefile
(all when none is named). Needs Debian's sqlite3, python3 and python3-pyshp;
the map cases also map2img (mapserver-bin; they are skipped without it).
"""
import argparse
import math
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HEADER = "!Workspace\n!Version 780\n!Charset WindowsLatin1\n"
PYTHON = "/usr/bin/python3"
WIDTH, HEIGHT = 1920, 1080


def write(path, text, mode="w"):
    with open(path, mode) as f:
        f.write(text)


class Timed:
    def __init__(self, wall, cpu, peak_kib, status):
        self.wall, self.cpu, self.peak_kib, self.status = wall, cpu, peak_kib, status


def run_once(argv, folder, env, out_path, before=None):
    """Runs argv in folder with standard output into out_path: wall and CPU
    seconds and peak resident memory of that one process (wait4)."""
    if before:
        before()
    with open(out_path, "wb") as out, open(os.devnull, "wb") as err:
        t0 = time.monotonic()
        p = subprocess.Popen(argv, cwd=folder, env=env, stdout=out, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.monotonic() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    return Timed(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, p.returncode)


def headless_env(folder):
    env = {"PATH": "/usr/bin:/bin", "HOME": folder, "XDG_CONFIG_HOME": folder + "/config",
           "ORVANE_REGISTRY": folder + "/registry.txt", "LANG": "C.UTF-8"}
    return env


class Side:
    def __init__(self, name, argv, check, before=None):
        self.name, self.argv, self.check, self.before = name, argv, check, before
        self.runs = []


def compare(title, folder, ours, theirs, runs):
    env = headless_env(folder)
    outs = {}
    for side in (ours, theirs):
        path = os.path.join(folder, side.name + ".out")
        t = run_once(side.argv, folder, env, path, side.before)
        if t.status != 0:
            sys.exit("%s: %s failed (status %d): %s" % (title, side.name, t.status, " ".join(side.argv)))
        outs[side.name] = open(path, "rb").read()
    a, b = ours.check(outs[ours.name], folder), theirs.check(outs[theirs.name], folder)
    if a != b:
        sys.exit("%s: the two sides disagree:\n  %s: %r\n  %s: %r" % (title, ours.name, a, theirs.name, b))
    for _ in range(runs):
        for side in (ours, theirs):
            t = run_once(side.argv, folder, env, os.path.join(folder, side.name + ".out"), side.before)
            if t.status != 0:
                sys.exit("%s: %s failed (status %d)" % (title, side.name, t.status))
            side.runs.append(t)
    # Peak memory apart, through /usr/bin/time: a child of this (larger)
    # process would count this process's pages until its exec.
    peaks = {ours.name: [], theirs.name: []}
    peak_file = os.path.join(folder, "peak.txt")
    for _ in range(3):
        for side in (ours, theirs):
            t = run_once(["/usr/bin/time", "-f", "%M", "-o", peak_file] + side.argv, folder, env,
                         os.path.join(folder, side.name + ".out"), side.before)
            if t.status != 0:
                sys.exit("%s: %s failed under /usr/bin/time (status %d)" % (title, side.name, t.status))
            peaks[side.name].append(int(open(peak_file).read().split()[-1]))
    for side in (ours, theirs):
        for t in side.runs:
            t.peak_kib = statistics.median(peaks[side.name])
    med = lambda side, f: statistics.median(f(t) for t in side.runs)
    ratio = lambda f: statistics.median(f(x) / f(y) for x, y in zip(ours.runs, theirs.runs) if f(y) > 0)
    print("%s (%d runs each, results agree: %s)" % (title, runs, a))
    for side in (ours, theirs):
        print("  %-10s wall %8.4f s   cpu %8.4f s   peak %7.1f MiB" % (
            side.name, med(side, lambda t: t.wall), med(side, lambda t: t.cpu),
            med(side, lambda t: t.peak_kib) / 1024.0))
    print("  ratio      wall %8.3f     cpu %8.3f     peak %7.3f" % (
        ratio(lambda t: t.wall), ratio(lambda t: t.cpu), ratio(lambda t: t.peak_kib)))
    sys.stdout.flush()


def numbers(text):
    """The numbers of a text, rounded, in order (one side prints 6.0 where the other prints 6)."""
    out = []
    for word in text.decode("utf-8", "replace").replace(",", " ").replace("|", " ").split():
        try:
            out.append(round(float(word), 6))
        except ValueError:
            out.append(word)
    return tuple(out)


# ---- rows ------------------------------------------------------------------

def case_insert(folder, program, runs, rows=100000):
    lines = [HEADER, 'Create Table T (A Integer, B Char(20), C Float) File "t.tab"\n']
    sql = ["CREATE TABLE t(a INTEGER, b TEXT, c REAL);\nBEGIN;\n"]
    for i in range(1, rows + 1):
        lines.append('Insert Into T (A, B, C) Values (%d, "name%d", %d.5)\n' % (i, i, i))
        sql.append("INSERT INTO t VALUES (%d, 'name%d', %d.5);\n" % (i, i, i))
    lines.append("Commit Table T\n")
    sql.append("COMMIT;\n")
    write(os.path.join(folder, "insert.kws"), "".join(lines))
    write(os.path.join(folder, "insert.sql"), "".join(sql))
    write(os.path.join(folder, "count.kws"), HEADER + 'Open Table "t.tab"\n'
          'Select Count(*) "n", Sum(A) "a", Sum(C) "c" From T Into S\n'
          'Fetch First From S\nPrint S.n\nPrint S.a\nPrint S.c\n')

    def fresh(*names):
        def remove():
            for n in names:
                p = os.path.join(folder, n)
                if os.path.exists(p):
                    os.remove(p)
        return remove

    def ours_check(_, folder):
        out = subprocess.run([program, "count.kws"], cwd=folder, env=headless_env(folder),
                             capture_output=True).stdout
        return numbers(out)

    def theirs_check(_, folder):
        out = subprocess.run(["sqlite3", "t.db", "SELECT count(*), sum(a), sum(c) FROM t"], cwd=folder,
                             capture_output=True).stdout
        return numbers(out)

    compare("Insert + Commit %d rows from a statement file, against the sqlite3 shell" % rows, folder,
            Side("orvane", [program, "insert.kws"], ours_check, fresh("t.tab", "t.dat", "t.map", "t.id")),
            Side("sqlite3", ["sh", "-c", "exec sqlite3 t.db < insert.sql"], theirs_check, fresh("t.db")),
            runs)


def case_walk(folder, program, runs, rows=100000):
    make = [HEADER, 'Create Table Walk (Name Char (16), Pop Integer) File "walk.tab"\n']
    sql = ["CREATE TABLE walk(name TEXT, pop INTEGER);\nBEGIN;\n"]
    for i in range(1, rows + 1):
        make.append('Insert Into Walk (Name, Pop) Values ("N%d", %d)\n' % (i, i * 7 % 1000))
        sql.append("INSERT INTO walk VALUES('N%d', %d);\n" % (i, i * 7 % 1000))
    make.append("Commit Table Walk\nClose Table Walk\n")
    sql.append("COMMIT;\n")
    write(os.path.join(folder, "make.kws"), "".join(make))
    write(os.path.join(folder, "make.sql"), "".join(sql))
    env = headless_env(folder)
    subprocess.run([program, "make.kws"], cwd=folder, env=env, check=True, capture_output=True)
    if os.path.exists(os.path.join(folder, "walk.db")):
        os.remove(os.path.join(folder, "walk.db"))
    subprocess.run(["sh", "-c", "sqlite3 walk.db < make.sql"], cwd=folder, check=True)
    walk = [HEADER, 'Open Table "walk.tab" As W\nDim s As String\nDim p As Integer\n'
            "Fetch First From W\ns = W.Name\np = W.Pop\n"]
    walk += ["Fetch Next From W\ns = W.Name\np = W.Pop\n"] * (rows - 1)
    walk.append("Print s\nPrint p\n")
    write(os.path.join(folder, "walk.kws"), "".join(walk))
    write(os.path.join(folder, "walk.py"),
          "import sqlite3\ncon = sqlite3.connect('walk.db')\ns = None\np = None\n"
          "for row in con.execute('select name, pop from walk'):\n    s = row[0]\n    p = row[1]\n"
          "print(s)\nprint(p)\n")
    same = lambda out, _: numbers(out)
    compare("Fetch walk of %d rows, against a Python script with sqlite3" % rows, folder,
            Side("orvane", [program, "walk.kws"], same), Side("python", [PYTHON, "walk.py"], same), runs)


def case_startup(folder, program, runs):
    write(os.path.join(folder, "empty.kws"), HEADER)
    same = lambda out, _: out
    compare("Start-up with an empty statement file, against python3 -c pass", folder,
            Side("orvane", [program, "empty.kws"], same), Side("python", [PYTHON, "-c", "pass"], same),
            max(runs, 20))


def case_groupmem(folder, program, runs, rows=1000000):
    """Peak memory of a Group By over 1M rows (the figure to read is peak)."""
    regions = ["Region%02d" % (i % 40) for i in range(40)]
    rnd = random.Random(5)
    csv = []
    for i in range(1, rows + 1):
        csv.append("%d,%s,%d\n" % (i, regions[rnd.randrange(40)], rnd.randrange(100000)))
    write(os.path.join(folder, "big.csv"), "".join(csv))
    env = headless_env(folder)
    write(os.path.join(folder, "makebig.kws"), HEADER +
          'Register Table "big.csv" Type ASCII Delimiter "," Charset "WindowsLatin1" Into "bigcsv.tab"\n'
          'Open Table "bigcsv.tab" As C\n'
          'Create Table Big (Id Integer, Region Char(12), Pop Integer) File "big.tab"\n'
          "Insert Into Big (Id, Region, Pop) Select COL1, COL2, COL3 From C\n"
          "Commit Table Big\n")
    r = subprocess.run([program, "makebig.kws"], cwd=folder, env=env, capture_output=True)
    if r.returncode != 0:
        sys.exit("the 1M rows could not be made: " + r.stderr.decode())
    if os.path.exists(os.path.join(folder, "big.db")):
        os.remove(os.path.join(folder, "big.db"))
    subprocess.run(["sqlite3", "big.db", "CREATE TABLE big(id INTEGER, region TEXT, pop INTEGER)",
                    ".mode csv", ".import big.csv big"], cwd=folder, check=True)
    write(os.path.join(folder, "group.kws"), HEADER + 'Open Table "big.tab"\n'
          "Select Region, Count(*) \"n\", Sum(Pop) \"s\" From Big Group By Region Into G\n"
          "Select Count(*) \"c\", Sum(n) \"n\", Sum(s) \"s\" From G Into H\n"
          "Fetch First From H\nPrint H.c\nPrint H.n\nPrint H.s\n")
    same = lambda out, _: numbers(out)
    compare("Group By over %d rows (peak memory), against sqlite3" % rows, folder,
            Side("orvane", [program, "group.kws"], same),
            Side("sqlite3", ["sqlite3", "-separator", " ", "big.db",
                             "SELECT count(*), sum(n), sum(s) FROM "
                             "(SELECT region, count(*) n, sum(pop) s FROM big GROUP BY region)"],
                 same), runs)


# ---- maps ------------------------------------------------------------------

def png_pixels(data):
    """Width, height and the RGB triples of an 8-bit PNG (grey, RGB, palette, RGBA)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at, idat, palette = 8, b"", None
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    if depth != 8 or interlace:
        return None
    per = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = w * per
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - per] if x >= per else 0
            b, c = prev[x], prev[x - per] if x >= per else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, per, colour, palette, rows


def fill_share(png_path, fill):
    """Size of the picture and the share of its pixels near the fill colour (in thousandths)."""
    got = png_pixels(open(png_path, "rb").read())
    if not got:
        return ("not an 8-bit PNG",)
    w, h, per, colour, palette, rows = got
    near = 0
    for line in rows:
        for x in range(0, len(line), per):
            if colour == 3:
                rgb = palette[line[x]]
            elif colour in (0, 4):
                rgb = (line[x],) * 3
            else:
                rgb = tuple(line[x:x + 3])
            if all(abs(rgb[k] - fill[k]) < 40 for k in range(3)):
                near += 1
    return (w, h, near * 1000 // (w * h))


def write_regions_shapefile(folder, name, count, lonlat, nodes=50, seed=11):
    """count star-shaped regions of `nodes` nodes (closing node included), in
    lon/lat over France or in metres over the picture, written by pyshp."""
    script = (
        "import math, random, shapefile, sys\n"
        "w = shapefile.Writer(sys.argv[1], shapeType=shapefile.POLYGON)\n"
        "w.field('N', 'N', 10, 0)\n"
        "rnd = random.Random(%d)\n"
        "for i in range(%d):\n"
        "    if %d:\n"
        "        cx, cy, r = rnd.uniform(-4.5, 8), rnd.uniform(42.5, 51), rnd.uniform(0.015, 0.06)\n"
        "    else:\n"
        "        cx, cy, r = rnd.uniform(-300, 2220), rnd.uniform(-300, 1380), rnd.uniform(2, 8)\n"
        "    ring = []\n"
        "    for k in range(%d):\n"
        "        a = 2 * math.pi * k / %d\n"
        "        rr = r * (0.6 if k %% 2 else 1.0)\n"
        "        ring.append((cx + rr * math.cos(a), cy - rr * math.sin(a)))\n"
        "    ring.append(ring[0])\n"
        "    w.poly([ring[::-1]])\n"
        "    w.record(i)\n"
        "w.close()\n" % (seed, count, 1 if lonlat else 0, nodes - 1, nodes - 1))
    write(os.path.join(folder, "make_%s.py" % name), script)
    subprocess.run([PYTHON, "make_%s.py" % name, name], cwd=folder, check=True)
    if lonlat:
        write(os.path.join(folder, name + ".prj"),
              'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
              'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]')


LONLAT = "CoordSys Earth Projection 1, 104"
LAMBERT93 = 'CoordSys Earth Projection 3, 33, "m", 3, 46.5, 49, 44, 700000, 6600000'
FILL = (0x80, 0xC0, 0xFF)


def mapfile(name, extent, projection, layer_projection, data):
    return """MAP
  SIZE %d %d
  EXTENT %s
  IMAGECOLOR 255 255 255
  IMAGETYPE png24
  OUTPUTFORMAT
    NAME "png24"
    DRIVER AGG/PNG
    IMAGEMODE RGB
    EXTENSION "png"
  END
  PROJECTION
    %s
  END
  LAYER
    NAME "%s"
    TYPE POLYGON
    STATUS DEFAULT
    DATA "%s"
    PROJECTION
      %s
    END
    CLASS
      STYLE
        COLOR 128 192 255
        OUTLINECOLOR 0 0 0
        WIDTH 1
      END
    END
  END
END
""" % (WIDTH, HEIGHT, extent, projection, name, data, layer_projection)


def case_export(folder, program, runs, lambert):
    """100k regions in lon/lat drawn at 1920 x 1080 into a PNG, the map in
    lon/lat or in Lambert-93, against map2img on the same regions."""
    count = 100000
    if not os.path.exists(os.path.join(folder, "regions.shp")):
        write_regions_shapefile(folder, "regions", count, True)
        # The program's own table of the same regions (a native copy of the shapefile).
        write(os.path.join(folder, "copy.kws"), HEADER +
              'Register Table "regions.shp" Type SHAPEFILE ' + LONLAT + ' Into "regions_shp.tab"\n'
              'Open Table "regions_shp.tab" As S\n'
              'Commit Table S As "regions.tab"\n')
        r = subprocess.run([program, "copy.kws"], cwd=folder, env=headless_env(folder), capture_output=True)
        if r.returncode != 0:
            sys.exit("the regions could not be copied: " + r.stderr.decode())
    if lambert:
        # Lambert-93 about France, as wide as the picture asks.
        cx, cy, half_w = 700000.0, 6600000.0, 700000.0
        half_h = half_w * HEIGHT / WIDTH
        extent = "%f %f %f %f" % (cx - half_w, cy - half_h, cx + half_w, cy + half_h)
        # The centre and the zoom are given in the map's own projection.
        view = 'Set Map ' + LAMBERT93 + '\nSet CoordSys ' + LAMBERT93[len("CoordSys "):] + \
            '\nSet Map Center (%f, %f) Zoom %f Units "m"\n' % (cx, cy, 2 * half_w)
        projection = '"init=epsg:2154"'
    else:
        cx, cy, half_w = 2.0, 46.5, 7.0
        half_h = half_w * HEIGHT / WIDTH
        extent = "%f %f %f %f" % (cx - half_w, cy - half_h, cx + half_w, cy + half_h)
        # The zoom is a distance: the 14 degrees of longitude across, at the centre's latitude.
        zoom_km = 2 * half_w * 111.32 * math.cos(math.radians(cy))
        view = 'Set Map Center (%f, %f) Zoom %f Units "km"\n' % (cx, cy, zoom_km)
        projection = '"init=epsg:4326"'
    tag = "lambert" if lambert else "lonlat"
    write(os.path.join(folder, "export_%s.kws" % tag), HEADER +
          'Open Table "regions.tab" As Regions\n'
          "Map From Regions\n"
          'Set Map Layer 1 Display Global Global Brush (2, 8438015, 16777215) Global Pen (1, 2, 0)\n' +
          view +
          'Save Window FrontWindow() As "ours_%s.png" Type "PNG" Width %d Units "pt" Height %d Units "pt" '
          "Resolution 72\n" % (tag, WIDTH, HEIGHT))
    write(os.path.join(folder, "export_%s.map" % tag),
          mapfile("regions", extent, projection, '"init=epsg:4326"', "regions"))
    ours_check = lambda _, folder: fill_share(os.path.join(folder, "ours_%s.png" % tag), FILL)
    theirs_check = lambda _, folder: fill_share(os.path.join(folder, "theirs_%s.png" % tag), FILL)
    compare("Export of %d regions to a %dx%d PNG (map in %s), against map2img" % (
        count, WIDTH, HEIGHT, "Lambert-93" if lambert else "lon/lat"), folder,
        Side("orvane", [program, "export_%s.kws" % tag], agree_roughly(ours_check)),
        Side("map2img", ["map2img", "-m", "export_%s.map" % tag, "-o", "theirs_%s.png" % tag],
             agree_roughly(theirs_check)), runs)


def agree_roughly(check):
    """The picture's size, and that the regions' fill covers a good part of
    it: the two renderers smooth edges apart, and place a lon/lat map each
    its own way. The shares themselves are printed."""
    def rough(out, folder):
        got = check(out, folder)
        if len(got) < 3:
            return got
        print("  fill share %.1f %%" % (got[2] / 10.0))
        return (got[0], got[1], "filled" if got[2] >= 30 else "not filled")
    return rough


def case_shapefile(folder, program, runs):
    """A 50 MB shapefile of 200k polygons registered, opened and drawn into
    a PNG, against map2img drawing the same file."""
    count = 200000
    name = "big200k"
    if not os.path.exists(os.path.join(folder, name + ".shp")):
        write_regions_shapefile(folder, name, count, False, nodes=13, seed=7)
    size = os.path.getsize(os.path.join(folder, name + ".shp")) / 1e6
    write(os.path.join(folder, "shape.kws"), HEADER +
          'Register Table "%s.shp" Type SHAPEFILE CoordSys NonEarth Units "m" Bounds (-1000, -1000) '
          '(4000, 4000) PersistentCache Off Into "%s.tab"\n' % (name, name) +
          'Open Table "%s.tab" As Cells\n' % name +
          "Map From Cells\n"
          'Set Map Layer 1 Display Global Global Brush (2, 8438015, 16777215) Global Pen (1, 2, 0)\n'
          'Set CoordSys NonEarth Units "m" Bounds (-1000, -1000) (4000, 4000)\n'
          'Set Map Center (960, 540) Zoom 1920 Units "m"\n'
          'Save Window FrontWindow() As "ours_shape.png" Type "PNG" Width %d Units "pt" Height %d Units "pt" '
          "Resolution 72\n" % (WIDTH, HEIGHT))
    write(os.path.join(folder, "shape.map"),
          mapfile(name, "0 0 %d %d" % (WIDTH, HEIGHT), '"init=epsg:3857"', '"init=epsg:3857"', name))
    ours_check = lambda _, folder: fill_share(os.path.join(folder, "ours_shape.png"), FILL)
    theirs_check = lambda _, folder: fill_share(os.path.join(folder, "theirs_shape.png"), FILL)

    def fresh():
        for ext in (".tab", ".map", ".id", ".dat"):
            p = os.path.join(folder, name + ext)
            if os.path.exists(p):
                os.remove(p)
    compare("A %.0f MB shapefile of %d polygons registered, opened and drawn, against map2img" % (size, count),
            folder, Side("orvane", [program, "shape.kws"], agree_roughly(ours_check), fresh),
            Side("map2img", ["map2img", "-m", "shape.map", "-o", "theirs_shape.png"],
                 agree_roughly(theirs_check)), runs)


MAP_CASES = ("export-lonlat", "export-lambert", "shapefile")
CASES = {
    "insert": case_insert,
    "walk": case_walk,
    "startup": case_startup,
    "groupmem": case_groupmem,
    "export-lonlat": lambda f, p, r: case_export(f, p, r, False),
    "export-lambert": lambda f, p, r: case_export(f, p, r, True),
    "shapefile": case_shapefile,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--keep", help="make the data in this folder and keep it")
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "bin", "orvanepro"))
    parser.add_argument("cases", nargs="*", choices=sorted(CASES) + [[]], default=[])
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    folder = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="orvane-versus-")
    os.makedirs(folder, exist_ok=True)
    try:
        for name in args.cases or CASES:
            if name in MAP_CASES and not shutil.which("map2img"):
                print("%s: skipped, map2img is missing (Debian's mapserver-bin has it)" % name)
                continue
            CASES[name](folder, program, args.runs)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
