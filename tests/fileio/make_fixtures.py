#!/usr/bin/python3
"""Writes the DXF and shapefile fixtures of the file-interchange tests into a
folder, with what the program should make of each, measured by outside
tools: ezdxf flattens every DXF curve and shapely measures the result.

  make_fixtures.py FOLDER

Each DXF file has one layer per entity kind; FOLDER/<file>.expect holds one
line per layer: name, object kind (as ObjectInfo gives it), row count, total
area (square units) and total length (units) of its shapes. Shapefiles get
FOLDER/<name>.expect with their record count, null count, total area, total
length and the record numbers of the null shapes.
"""
import math
import os
import sys

import ezdxf
import shapefile
from ezdxf import path as ezpath
from shapely.geometry import LineString, Polygon

# ObjectInfo kinds.
ARC, ELLIPSE, LINE, PLINE, POINT, REGION, TEXT = 1, 2, 3, 4, 5, 7, 10


def flat(p):
    return [(v.x, v.y) for v in p.flattening(0.0005, segments=64)]


def area_of(entity):
    if entity.dxftype() == "HATCH":
        rings = [Polygon(flat(p)) for p in ezpath.from_hatch(entity)]
        rings.sort(key=lambda r: -r.area)
        return rings[0].area - sum(r.area for r in rings[1:])
    return Polygon(flat(ezpath.make_path(entity))).area


def length_of(entity):
    return LineString(flat(ezpath.make_path(entity))).length


class Expect:
    def __init__(self):
        self.layers = {}

    def add(self, layer, kind, rows=1, area=0.0, length=0.0):
        k, r, a, l = self.layers.get(layer, (kind, 0, 0.0, 0.0))
        self.layers[layer] = (kind, r + rows, a + area, l + length)

    def write(self, path):
        with open(path, "w") as f:
            for name in sorted(self.layers):
                kind, rows, area, length = self.layers[name]
                f.write("%s %d %d %.9g %.9g\n" % (name, kind, rows, area, length))


def drawing(version):
    """Every entity kind the version holds, one layer each."""
    later = version != "R12"
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    ex = Expect()

    def layer(name, colour=1):
        if name not in doc.layers:
            doc.layers.add(name, color=colour)
        return {"layer": name}

    msp.add_point((3, 4), dxfattribs=layer("L_POINT"))
    ex.add("L_POINT", POINT)
    e = msp.add_line((0, 0), (30, 40), dxfattribs=layer("L_LINE", 3))
    ex.add("L_LINE", LINE, length=50)
    # Bulged vertices: a half circle between the last two points.
    pts = [(0, 0, 0), (20, 0, 1), (20, 10, 0), (0, 10, 0)]
    if later:
        e = msp.add_lwpolyline([(x, y, 0, 0, b) for x, y, b in pts], format="xyseb", close=True,
                               dxfattribs=layer("L_PLINE_CLOSED"))
        ex.add("L_PLINE_CLOSED", REGION, area=area_of(e))
        e = msp.add_lwpolyline([(x, y, 0, 0, b) for x, y, b in pts], format="xyseb",
                               dxfattribs=layer("L_PLINE_OPEN"))
        ex.add("L_PLINE_OPEN", PLINE, length=length_of(e))
    e = msp.add_polyline2d([(x, y, 0, 0, b) for x, y, b in pts], format="xyseb", close=True,
                           dxfattribs=layer("L_POLY2D"))
    ex.add("L_POLY2D", REGION, area=area_of(e))
    e = msp.add_polyline3d([(0, 0, 0), (3, 4, 9), (6, 8, -3)], dxfattribs=layer("L_POLY3D"))
    ex.add("L_POLY3D", PLINE, length=10)
    # A polyface of two unit squares side by side, and a 3 x 2 mesh.
    pf = msp.add_polyface(dxfattribs=layer("L_PFACE"))
    pf.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    pf.append_face([(1, 0, 0), (2, 0, 0), (2, 1, 0), (1, 1, 0)])
    ex.add("L_PFACE", REGION, area=2)
    mesh = msp.add_polymesh(size=(3, 2), dxfattribs=layer("L_MESH"))
    for m in range(3):
        for n in range(2):
            mesh.set_mesh_vertex((m, n), (m * 10, n * 10, 0))
    ex.add("L_MESH", PLINE, rows=5, length=3 * 10 + 2 * 20)
    e = msp.add_circle((100, 100), 5, dxfattribs=layer("L_CIRCLE", 5))
    ex.add("L_CIRCLE", ELLIPSE, area=math.pi * 25)
    e = msp.add_arc((50, 50), 10, 0, 90, dxfattribs=layer("L_ARC"))
    ex.add("L_ARC", ARC, length=length_of(e))
    msp.add_text("Station", dxfattribs={**layer("L_TEXT"), "height": 2.5, "insert": (10, 60)})
    ex.add("L_TEXT", TEXT)
    e = msp.add_solid([(0, 0), (4, 0), (0, 3), (4, 3)], dxfattribs=layer("L_SOLID", 2))
    ex.add("L_SOLID", REGION, area=12)
    e = msp.add_trace([(0, 0), (2, 0), (0, 2)], dxfattribs=layer("L_TRACE"))
    ex.add("L_TRACE", REGION, area=2)
    e = msp.add_3dface([(0, 0, 1), (5, 0, 1), (5, 5, 2), (0, 5, 2)], dxfattribs=layer("L_3DFACE"))
    ex.add("L_3DFACE", REGION, area=25)
    # A circle in a turned-over plane: its object coordinate system mirrors x.
    msp.add_circle((-20, 7), 2, dxfattribs={**layer("L_OCS"), "extrusion": (0, 0, -1)})
    ex.add("L_OCS", ELLIPSE, area=math.pi * 4)

    # Blocks: a 4 x 4 square, inserted turned and scaled, as an array, and
    # within another block.
    box = doc.blocks.new("BOX", base_point=(2, 2))
    box.add_lwpolyline([(0, 0), (4, 0), (4, 4), (0, 4)], close=True) if later else \
        box.add_polyline2d([(0, 0), (4, 0), (4, 4), (0, 4)], close=True)
    msp.add_blockref("BOX", (200, 200), dxfattribs={**layer("L_INSERT"), "xscale": 2, "yscale": 2, "rotation": 30})
    ex.add("L_INSERT", REGION, area=64)
    ins = msp.add_blockref("BOX", (300, 300), dxfattribs=layer("L_MINSERT"))
    ins.grid(size=(2, 3), spacing=(10, 10))
    ex.add("L_MINSERT", REGION, rows=6, area=6 * 16)
    outer = doc.blocks.new("OUTER")
    outer.add_blockref("BOX", (0, 0), dxfattribs={"xscale": 0.5, "yscale": 0.5})
    outer.add_line((0, 0), (0, 8))
    msp.add_blockref("OUTER", (400, 400), dxfattribs=layer("L_NESTED"))
    ex.add("L_NESTED", 0, rows=2, area=4, length=8)

    if later:
        e = msp.add_ellipse((500, 500), major_axis=(8, 0), ratio=0.5, dxfattribs=layer("L_ELLIPSE"))
        ex.add("L_ELLIPSE", ELLIPSE, area=math.pi * 8 * 4)
        e = msp.add_ellipse((520, 500), major_axis=(6, 6), ratio=0.25, dxfattribs=layer("L_ELLIPSE_TURNED"))
        ex.add("L_ELLIPSE_TURNED", REGION, area=area_of(e))
        e = msp.add_ellipse((540, 500), major_axis=(5, 0), ratio=0.5, start_param=0, end_param=math.pi,
                            dxfattribs=layer("L_ELLIPSE_ARC"))
        ex.add("L_ELLIPSE_ARC", PLINE, length=length_of(e))
        msp.add_mtext("Two\\Plines", dxfattribs={**layer("L_MTEXT"), "char_height": 2, "insert": (10, 80)})
        ex.add("L_MTEXT", TEXT)
        # A hatch with a hole, its outer boundary of edges (a line and an arc).
        h = msp.add_hatch(color=4, dxfattribs=layer("L_HATCH"))
        h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
        h.paths.add_polyline_path([(4, 4), (6, 4), (6, 6), (4, 6)], is_closed=True)
        ex.add("L_HATCH", REGION, area=100 - 4)
        h2 = msp.add_hatch(color=4, dxfattribs=layer("L_HATCH_EDGES"))
        ep = h2.paths.add_edge_path()
        ep.add_line((0, 0), (10, 0))
        ep.add_arc((10, 5), radius=5, start_angle=-90, end_angle=90)
        ep.add_line((10, 10), (0, 10))
        ep.add_line((0, 10), (0, 0))
        ex.add("L_HATCH_EDGES", REGION, area=100 + math.pi * 25 / 2)
        e = msp.add_spline([(0, 0), (10, 10), (20, 0), (30, 10)], dxfattribs=layer("L_SPLINE"))
        ex.add("L_SPLINE", PLINE, length=length_of(e))
        msp.add_leader([(0, 0), (5, 5), (10, 5)], dxfattribs=layer("L_LEADER"))
        ex.add("L_LEADER", PLINE, length=math.hypot(5, 5) + 5)
        # Entities without a map object: passed over with a warning.
        msp.add_ray((0, 0), (1, 1), dxfattribs=layer("L_SKIP"))
        msp.add_xline((0, 0), (1, 0), dxfattribs=layer("L_SKIP"))
    return doc, ex


def attributes_drawing(version):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    doc.layers.add("TREES")
    tree = doc.blocks.new("TREE")
    tree.add_circle((0, 0), 1)
    for tag, y in (("SPECIES", 0), ("HEIGHT", -1), ("GIRTH", -2), ("NOTE", -3)):
        tree.add_attdef(tag, (0, y), dxfattribs={"height": 0.5})
    rows = [("Oak", "12", "3.5", ""), ("Ash", "9", "2", "old"), ("Beech", "20", "4.25", "")]
    for i, (s, h, g, n) in enumerate(rows):
        ref = msp.add_blockref("TREE", (i * 10, 0), dxfattribs={"layer": "TREES"})
        ref.add_auto_attribs({"SPECIES": s, "HEIGHT": h, "GIRTH": g, "NOTE": n})
    # Two disjoint squares in one block: one region of two polygons with the option.
    lots = doc.blocks.new("LOTS")
    for x in (0, 10):
        lots.add_polyline2d([(x, 0), (x + 4, 0), (x + 4, 4), (x, 4)], close=True)
    doc.layers.add("LOTS")
    msp.add_blockref("LOTS", (100, 0), dxfattribs={"layer": "LOTS"})
    # Handles and elevations.
    doc.layers.add("RAISED")
    c = msp.add_circle((0, 50), 2, dxfattribs={"layer": "RAISED"})
    c.dxf.center = (0, 50, 7)
    with open(os.path.join(sys.argv[1], "attrs_%s.handle" % version), "w") as f:
        f.write(c.dxf.handle + "\n")
    doc.layers.add("HIDDEN").off()
    msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "HIDDEN"})
    hidden = msp.add_line((0, 0), (2, 2), dxfattribs={"layer": "RAISED"})
    return doc, hidden.dxf.handle


def save_with_invisible(doc, handle, path):
    """Saves the drawing with the entity of the handle marked invisible
    (group 60), which ezdxf does not write for lines."""
    doc.saveas(path)
    with open(path) as f:
        lines = f.read().split("\n")
    for i in range(len(lines) - 1):
        if lines[i].strip() == "5" and lines[i + 1].strip() == handle:
            lines[i:i] = [" 60", "1"]
            break
    with open(path, "w") as f:
        f.write("\n".join(lines))


def shapefiles(folder):
    def write(name, kind, records, prj=None, cpg=None):
        w = shapefile.Writer(os.path.join(folder, name), shapeType=kind)
        w.field("NAME", "C", 20)
        w.field("N", "N", 10, 0)
        w.field("F", "F", 12, 4)
        w.field("WIDE", "N", 24, 15)
        w.field("L", "L")
        w.field("D", "D")
        total_area = total_length = 0.0
        nulls = []
        for i, (shape, parts) in enumerate(records):
            if shape is None:
                w.null()
                nulls.append(i + 1)
            else:
                if shape.startswith("point"):
                    getattr(w, shape)(*parts)
                else:
                    getattr(w, shape)(parts)
                if shape.startswith("poly") and not shape.startswith("polyline"):
                    total_area += polygon_area(parts)
                if shape.startswith("line") or shape.startswith("polyline"):
                    total_length += sum(LineString([p[:2] for p in part]).length for part in parts)
            w.record("Rec %d" % i if not cpg else "Ær %d" % i, i, i * 1.5, i / 3.0, i % 2 == 0, "20240102")
        w.close()
        if prj:
            with open(os.path.join(folder, name + ".prj"), "w") as f:
                f.write(prj)
        if cpg:
            with open(os.path.join(folder, name + ".cpg"), "w") as f:
                f.write(cpg)
        with open(os.path.join(folder, name + ".expect"), "w") as f:
            f.write("%d %d %.9g %.9g%s\n" % (len(records), len(nulls), total_area, total_length,
                                             "".join(" %d" % n for n in nulls)))

    def polygon_area(parts):
        # Clockwise rings are outer rings, counter-clockwise ones holes.
        area = 0.0
        for ring in parts:
            r = Polygon([p[:2] for p in ring])
            signed = sum((ring[i][0] * ring[i + 1][1] - ring[i + 1][0] * ring[i][1]) for i in range(len(ring) - 1)) / 2
            area += r.area if signed < 0 else -r.area
        return area

    square = [[(0, 0), (0, 10), (10, 10), (10, 0), (0, 0)]]
    holed = [[(20, 0), (20, 10), (30, 10), (30, 0), (20, 0)], [(22, 2), (28, 2), (28, 8), (22, 8), (22, 2)]]
    two = [[(40, 0), (40, 5), (45, 5), (45, 0), (40, 0)], [(50, 0), (50, 5), (55, 5), (55, 0), (50, 0)]]
    line = [[(0, 0), (3, 4), (6, 8)], [(10, 0), (10, 10)]]
    z = lambda parts: [[(x, y, 5.0, 1.0) for x, y in part] for part in parts]
    m = lambda parts: [[(x, y, 2.0) for x, y in part] for part in parts]
    write("points", shapefile.POINT, [("point", (1, 2)), (None, None), ("point", (3, 4))])
    write("multipoints", shapefile.MULTIPOINT, [("multipoint", [(1, 1), (2, 2), (3, 3)]), (None, None)])
    write("lines", shapefile.POLYLINE, [("line", line), (None, None), ("line", [[(0, 0), (0, 5)]])])
    write("polygons", shapefile.POLYGON, [("poly", square), ("poly", holed), (None, None), ("poly", two)])
    write("pointsz", shapefile.POINTZ, [("pointz", (1, 2, 3, 4)), (None, None)])
    write("linesz", shapefile.POLYLINEZ, [("linez", z(line))])
    write("polygonsz", shapefile.POLYGONZ, [("polyz", z(holed)), (None, None)])
    write("multipointsz", shapefile.MULTIPOINTZ, [("multipointz", [(1, 1, 1, 1), (2, 2, 2, 2)])])
    write("pointsm", shapefile.POINTM, [("pointm", (5, 6, 7))])
    write("linesm", shapefile.POLYLINEM, [("linem", m(line)), (None, None)])
    write("polygonsm", shapefile.POLYGONM, [("polym", m(square))])
    write("multipointsm", shapefile.MULTIPOINTM, [("multipointm", [(1, 1, 1), (4, 4, 4)])])
    bng = ('PROJCS["British_National_Grid",GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",'
           'SPHEROID["Airy_1830",6377563.396,299.3249646]],PRIMEM["Greenwich",0.0],'
           'UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],'
           'PARAMETER["False_Easting",400000.0],PARAMETER["False_Northing",-100000.0],'
           'PARAMETER["Central_Meridian",-2.0],PARAMETER["Scale_Factor",0.9996012717],'
           'PARAMETER["Latitude_Of_Origin",49.0],UNIT["Meter",1.0]]')
    write("projected", shapefile.POLYGON, [("poly", [[(400000, 300000), (400000, 301000), (401000, 301000),
                                                     (401000, 300000), (400000, 300000)]])], prj=bng)
    write("utf8", shapefile.POINT, [("point", (1, 1)), ("point", (2, 2))], cpg="UTF-8")
    # A multipatch: a strip of two triangles and a ring.
    w = shapefile.Writer(os.path.join(folder, "patch"), shapeType=shapefile.MULTIPATCH)
    w.field("NAME", "C", 10)
    w.multipatch([[(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)], [(5, 5, 0), (5, 6, 0), (6, 6, 0), (6, 5, 0), (5, 5, 0)]],
                 partTypes=[shapefile.TRIANGLE_STRIP, shapefile.OUTER_RING])
    w.record("patch")
    w.close()
    with open(os.path.join(folder, "patch.expect"), "w") as f:
        f.write("1 0 %.9g 0\n" % (0.5 + 0.5 + 1.0))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for version in ("R12", "R2018"):
        doc, ex = drawing(version)
        for fmt in ("asc", "bin"):
            name = "all_%s_%s" % (version, fmt)
            doc.saveas(os.path.join(folder, name + ".dxf"), fmt=fmt)
            ex.write(os.path.join(folder, name + ".expect"))
        doc, hidden = attributes_drawing(version)
        save_with_invisible(doc, hidden, os.path.join(folder, "attrs_%s.dxf" % version))
    shapefiles(folder)


if __name__ == "__main__":
    main()
