// The statements the Objects commands build, run by the built program on
// small tables in metres, against shapely on the same coordinates: areas,
// part and node counts, lengths and bounds of what each operation leaves.
// Then Update, the rotation and the conversions, and Pack Table with the
// files read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

const char* const kShapelyPython = "/usr/bin/python3";

// "key value" lines of a text.
std::map<std::string, double> ObjopsFigures(const std::string& text) {
    std::map<std::string, double> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || line.compare(0, 4, "fig.") != 0) continue;
        out[line.substr(4, blank - 4)] = std::atof(line.c_str() + blank + 1);
    }
    return out;
}

RunResult ObjopsShapely(const std::string& script) {
    const std::string folder = NewRunFolder("shapely");
    WriteTextFile(folder + "/check.py", script);
    ChildSpec spec;
    spec.argv = {kShapelyPython, folder + "/check.py"};
    spec.outFile = folder + "/out.txt";
    spec.errFile = folder + "/err.txt";
    RunResult r;
    ChildProcess child;
    r.started = child.Start(spec, &r.why);
    if (!r.started) return r;
    r.timedOut = !child.WaitExit(ScaledMs(60000));
    if (r.timedOut) child.Kill();
    r.exitCode = child.ExitCode();
    r.out = ReadTextFile(spec.outFile);
    r.err = ReadTextFile(spec.errFile);
    return r;
}

// A table of regions in a planar system, with a Name and a number N.
std::string ObjopsTable(const std::string& name) {
    return "Create Table " + name + " (Name Char(10), N Integer) File \"" + name + ".tab\"\nCreate Map For " +
           name + " CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)\n";
}

std::string ObjopsSquare(const std::string& table, const std::string& name, int n, double x1, double y1,
                         double x2, double y2) {
    std::ostringstream s;
    s << "Create Region Into Variable o 1 4 (" << x1 << ", " << y1 << ") (" << x2 << ", " << y1 << ") (" << x2
      << ", " << y2 << ") (" << x1 << ", " << y2 << ")\nInsert Into " << table << " (Name, N, Obj) Values (\""
      << name << "\", " << n << ", o)\n";
    return s.str();
}

// Prints the figures of the last row of a table (or of row `row`).
std::string ObjopsPrintRegion(const std::string& key, const std::string& table, const std::string& fetch) {
    return "Fetch " + fetch + " From " + table + "\nPrint \"fig." + key + ".area \" & Area(" + table +
           ".Obj, \"sq m\")\nPrint \"fig." + key + ".rings \" & ObjectInfo(" + table +
           ".Obj, 21)\nPrint \"fig." + key + ".nodes \" & ObjectInfo(" + table + ".Obj, 20)\n";
}

// The rows that remain (deleted rows left out).
std::string ObjopsPrintRows(const std::string& key, const std::string& table) {
    return "Select Count(*) From " + table + " Into Count" + key + "\nFetch First From Count" + key +
           "\nPrint \"fig." + key + ".rows \" & Count" + key + ".Col1\n";
}

// The workspace: one table per operation, each made, processed by the
// statement its command builds and measured.
std::string ObjopsWorkspace() {
    std::string w = std::string(kWorkspaceHeader) +
                    "Set CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)\nDim o As Object\n";
    // Combine three squares, two overlapping: one row with the sum of N.
    w += ObjopsTable("Comb") + ObjopsSquare("Comb", "a", 1, 0, 0, 10, 10) +
         ObjopsSquare("Comb", "b", 2, 5, 5, 15, 15) + ObjopsSquare("Comb", "c", 4, 20, 0, 25, 5);
    w += "Select * From Comb\nObjects Combine Data N=sum(N)\n" + ObjopsPrintRows("combine", "Comb") +
         ObjopsPrintRegion("combine", "Comb", "Last") + "Print \"fig.combine.n \" & Comb.N\n";
    // Buffer of a square, one buffer per row, 12 segments a circle.
    w += ObjopsTable("Buf") + ObjopsSquare("Buf", "a", 1, 0, 0, 10, 10) +
         "Select * From Buf\nCreate Object As Buffer From Selection Width 2 Units \"m\" Type Cartesian "
         "Resolution 12 Into Table Buf Group by Rowid\n" +
         ObjopsPrintRows("buffer", "Buf") + ObjopsPrintRegion("buffer", "Buf", "Last");
    // Convex hull of an L and a point.
    w += ObjopsTable("Hull") +
         "Create Region Into Variable o 1 6 (0, 0) (10, 0) (10, 2) (2, 2) (2, 10) (0, 10)\nInsert Into Hull "
         "(Name, N, Obj) Values (\"l\", 1, o)\nInsert Into Hull (Name, N, Obj) Values (\"p\", 2, "
         "CreatePoint(12, "
         "12))\nSelect * From Hull\nCreate Object As ConvexHull From Selection Into Table Hull\n" +
         ObjopsPrintRegion("hull", "Hull", "Last");
    // Erase the selection from the editing target.
    w += ObjopsTable("Ers") + ObjopsSquare("Ers", "t", 1, 0, 0, 10, 10) +
         ObjopsSquare("Ers", "c", 2, 5, 5, 15, 15) +
         "Select * From Ers Where Name = \"t\"\nSet Target On\nSelect * From Ers Where Name = \"c\"\nObjects "
         "Erase "
         "Into Target\nSelect * From Ers Where Name = \"t\" Into ErsT\n" +
         ObjopsPrintRegion("erase", "ErsT", "First");
    // Disaggregate a region of two polygons, the first with a hole: by
    // polygons, then every ring on its own.
    const std::string rings =
        "Create Region Into Variable o 3 4 (0, 0) (10, 0) (10, 10) (0, 10) 4 (2, 2) (4, 2) (4, 4) (2, 4) 4 "
        "(20, 0) "
        "(22, 0) (22, 2) (20, 2)\n";
    w += ObjopsTable("Dis") + ObjopsTable("DisOut") + rings +
         "Insert Into Dis (Name, N, Obj) Values (\"d\", 1, o)\nSelect * From Dis\nObjects Disaggregate Into "
         "Table "
         "DisOut\n" +
         ObjopsPrintRows("explode", "DisOut") + ObjopsTable("Dis2") + ObjopsTable("Dis2Out") + rings +
         "Insert Into Dis2 (Name, N, Obj) Values (\"d\", 1, o)\nSelect * From Dis2\nObjects Disaggregate All "
         "Into "
         "Table Dis2Out\n" +
         ObjopsPrintRows("explodeall", "Dis2Out");
    // A polyline split at its second node.
    w +=
        ObjopsTable("Pl") +
        "Create Pline Into Variable o 4 (0, 0) (10, 0) (20, 0) (30, 0)\nInsert Into Pl (Name, N, Obj) Values "
        "(\"l\", 1, o)\nSelect * From Pl\nObjects Pline Split At Node 2 Into Table Pl\n" +
        ObjopsPrintRows("split", "Pl") +
        "Select Sum(ObjectLen(Obj, \"m\")), Min(ObjectLen(Obj, \"m\")) From Pl Into PlLen\nFetch First From "
        "PlLen\nPrint \"fig.split.length \" & PlLen.Col1\nPrint \"fig.split.shortest \" & PlLen.Col2\n";
    // Rotation about a point, a move, and the conversions of Update.
    w +=
        ObjopsTable("Rot") + ObjopsSquare("Rot", "r", 1, 0, 0, 10, 10) +
        "Select * From Rot\nUpdate Selection set obj = RotateAtPoint(obj, 30, CreatePoint(5,0))\nFetch First "
        "From "
        "Rot\nPrint \"fig.rotate.minx \" & ObjectGeography(Rot.Obj, 1)\nPrint \"fig.rotate.miny \" & "
        "ObjectGeography(Rot.Obj, 2)\nPrint \"fig.rotate.maxx \" & ObjectGeography(Rot.Obj, 3)\nPrint "
        "\"fig.rotate.maxy \" & ObjectGeography(Rot.Obj, 4)\nPrint \"fig.rotate.area \" & Area(Rot.Obj, \"sq "
        "m\")\n";
    w += ObjopsTable("Mov") + ObjopsSquare("Mov", "m", 1, 0, 0, 10, 10) +
         "Select * From Mov\nobjects Move angle 90.000000 distance 10.000000 units \"m\" type "
         "Cartesian\nFetch "
         "First From Mov\nPrint \"fig.move.miny \" & ObjectGeography(Mov.Obj, 2)\nPrint \"fig.move.minx \" & "
         "ObjectGeography(Mov.Obj, 1)\n";
    w +=
        ObjopsTable("Cnv") +
        "Create Pline Into Variable o 5 (0, 0) (8, 0) (8, 6) (0, 6) (0, 0)\nInsert Into Cnv (Name, N, Obj) "
        "Values "
        "(\"c\", 1, o)\nSelect * From Cnv\nUpdate Selection Set Obj = ConvertToRegion(Obj)\nFetch First From "
        "Cnv\nPrint \"fig.toregion.area \" & Area(Cnv.Obj, \"sq m\")\nUpdate Selection Set Obj = "
        "ConvertToPline(Obj)\nFetch First From Cnv\nPrint \"fig.topline.length \" & ObjectLen(Cnv.Obj, "
        "\"m\")\n";
    // Lines enclosing a square, and the overlap that Clean takes away.
    w += ObjopsTable("Enc") + ObjopsTable("EncOut") +
         "Create Pline Into Variable o 3 (0, 0) (10, 0) (10, 10)\nInsert Into Enc (Name, N, Obj) Values "
         "(\"e\", 1, "
         "o)\nCreate Pline Into Variable o 3 (10, 10) (0, 10) (0, 0)\nInsert Into Enc (Name, N, Obj) Values "
         "(\"f\", 2, o)\nSelect * From Enc\nObjects Enclose Into Table EncOut\n" +
         ObjopsPrintRows("enclose", "EncOut") + ObjopsPrintRegion("enclose", "EncOut", "First");
    w += ObjopsTable("Cln") + ObjopsSquare("Cln", "a", 1, 0, 0, 10, 10) +
         ObjopsSquare("Cln", "b", 2, 5, 5, 15, 15) +
         "Select * From Cln\nObjects Clean From Selection Overlap\nSelect Sum(Area(Obj, \"sq m\")) From Cln "
         "Into "
         "ClnA\nFetch First From ClnA\nPrint \"fig.clean.area \" & ClnA.Col1\n";
    // Voronoi regions of five points.
    w += ObjopsTable("Pts") + ObjopsTable("Vor");
    for (const char* p : {"0, 0", "10, 0", "0, 10", "10, 10", "5, 4"})
        w += std::string("Insert Into Pts (Name, N, Obj) Values (\"p\", 1, CreatePoint(") + p + "))\n";
    w += "Select * From Pts\nCreate Object As Voronoi from Selection Into Table Vor\n" +
         ObjopsPrintRows("voronoi", "Vor");
    return w;
}

const char* const kObjopsShapely = R"(
from shapely.geometry import Polygon, Point, LineString, MultiPoint, box
from shapely.ops import unary_union, polygonize, voronoi_diagram
from shapely import affinity

def fig(key, value):
    print("fig.%s %r" % (key, float(value)))

def rings(g):
    polys = [g] if g.geom_type == "Polygon" else list(g.geoms)
    return sum(1 + len(p.interiors) for p in polys)

# Rings are kept closed, the first node again at the end.
def nodes(g):
    polys = [g] if g.geom_type == "Polygon" else list(g.geoms)
    return sum(len(p.exterior.coords) + sum(len(i.coords) for i in p.interiors) for p in polys)

def region(key, g):
    fig(key + ".area", g.area)
    fig(key + ".rings", rings(g))
    fig(key + ".nodes", nodes(g))

u = unary_union([box(0, 0, 10, 10), box(5, 5, 15, 15), box(20, 0, 25, 5)])
fig("combine.rows", 1)
region("combine", u)
fig("combine.n", 7)

b = box(0, 0, 10, 10).buffer(2, resolution=3)
fig("buffer.rows", 2)
fig("buffer.area", b.area)

h = unary_union([Polygon([(0, 0), (10, 0), (10, 2), (2, 2), (2, 10), (0, 10)]), Point(12, 12)]).convex_hull
region("hull", h)

region("erase", box(0, 0, 10, 10).difference(box(5, 5, 15, 15)))

shape = unary_union([Polygon([(0, 0), (10, 0), (10, 10), (0, 10)], [[(2, 2), (4, 2), (4, 4), (2, 4)]]),
                     box(20, 0, 22, 2)])
fig("explode.rows", len(shape.geoms))
fig("explodeall.rows", rings(shape))

parts = [LineString([(0, 0), (10, 0)]), LineString([(10, 0), (20, 0), (30, 0)])]
# The polyline's row gives way to its two parts.
fig("split.rows", 2)
fig("split.length", sum(p.length for p in parts))
fig("split.shortest", min(p.length for p in parts))

r = affinity.rotate(box(0, 0, 10, 10), 30, origin=(5, 0))
for name, v in zip(("minx", "miny", "maxx", "maxy"), r.bounds):
    fig("rotate." + name, v)
fig("rotate.area", r.area)

m = affinity.translate(box(0, 0, 10, 10), 0, 10)
fig("move.minx", m.bounds[0])
fig("move.miny", m.bounds[1])

ring = [(0, 0), (8, 0), (8, 6), (0, 6), (0, 0)]
fig("toregion.area", Polygon(ring).area)
fig("topline.length", LineString(ring).length)

enclosed = list(polygonize([LineString([(0, 0), (10, 0), (10, 10)]), LineString([(10, 10), (0, 10), (0, 0)])]))
fig("enclose.rows", len(enclosed))
region("enclose", enclosed[0])

fig("clean.area", unary_union([box(0, 0, 10, 10), box(5, 5, 15, 15)]).area)

cells = voronoi_diagram(MultiPoint([(0, 0), (10, 0), (0, 10), (10, 10), (5, 4)]))
fig("voronoi.rows", len(cells.geoms))
)";

TEST(ObjectOperations, EachStatementLeavesWhatShapelyComputes) {
    RunResult program = RunStatements(ObjopsWorkspace(), {}, "objops.kws");
    ASSERT_TRUE(program.Succeeded()) << program.Describe();
    RunResult shapely = ObjopsShapely(kObjopsShapely);
    ASSERT_TRUE(shapely.Succeeded()) << "python3-shapely: " << shapely.Describe();
    const std::map<std::string, double> got = ObjopsFigures(program.out), want = ObjopsFigures(shapely.out);
    ASSERT_FALSE(want.empty()) << shapely.out;
    for (const auto& [key, value] : want) {
        auto it = got.find(key);
        ASSERT_NE(it, got.end()) << key << " was not printed\n" << program.out;
        // Objects are kept in internal integers: a little rounding is allowed.
        const double tolerance = 1e-3 * std::max(1.0, std::fabs(value));
        EXPECT_NEAR(it->second, value, tolerance) << key;
    }
}

// Pack Table: the deleted rows go, the rows close up, the index and the
// objects follow; a table with unsaved edits is refused and keeps its files.
TEST(PackTable, DeletedRowsGoAndTheRowsCloseUp) {
    std::string w = std::string(kWorkspaceHeader) +
                    "Set CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)\nDim o As Object\n" +
                    ObjopsTable("Pk") + "Create Index On Pk (Name)\n";
    for (int i = 1; i <= 6; ++i)
        w += ObjopsSquare("Pk", "r" + std::to_string(i), i, i * 10, 0, i * 10 + 5, 5);
    // Combining rows 2 and 4 deletes them and adds the combined row 7.
    w +=
        "Commit Table Pk\nSelect * From Pk Where N = 2 Or N = 4\nObjects Combine Data N=sum(N)\nCommit Table "
        "Pk\nPrint \"before \" & TableInfo(Pk, 8)\nPack Table Pk Graphic Data Interactive\nPrint \"after \" "
        "& "
        "TableInfo(Pk, 8)\n";
    RunOptions options;
    PrepareRunFolders(&options);
    RunResult first = RunStatements(w, options, "pack.kws");
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    EXPECT_NE(first.out.find("before 7"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("after 5"), std::string::npos) << first.out;
    // Opened again: the rows in order, the index and the objects with them.
    const std::string read =
        std::string(kWorkspaceHeader) + "Set CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)\n" +
        "Open Table \"Pk.tab\"\nFetch Rec 2 From Pk\nPrint \"row2 \" & Pk.Name & \" \" & "
        "Pk.N & \" \" & CentroidX(Pk.Obj)\nFetch Last From Pk\nPrint \"last \" & Pk.N & \" \" & "
        "Area(Pk.Obj, \"sq m\")\nSelect * From Pk Where Name = \"r5\" Into Five\nFetch First "
        "From Five\nPrint \"five \" & Five.N & \" \" & CentroidX(Five.Obj)\n";
    RunResult second = RunStatements(read, options, "read.kws");
    ASSERT_TRUE(second.Succeeded()) << second.Describe();
    EXPECT_NE(second.out.find("row2 r3 3 32.5"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("last 6 50"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("five 5 52.5"), std::string::npos) << second.out;
    // An edit pending: refused, and the files stay as they are byte for byte.
    const std::string files[] = {"Pk.tab", "Pk.dat", "Pk.map", "Pk.id", "Pk.ind"};
    std::map<std::string, std::string> before;
    for (const std::string& f : files) before[f] = ReadTextFile(options.workDir + "/" + f);
    const std::string refused = std::string(kWorkspaceHeader) +
                                "Open Table \"Pk.tab\"\nUpdate Pk Set N = 99 Where RowID = 1\nPack Table Pk "
                                "Data\nPrint \"packed\"\n";
    RunResult third = RunStatements(refused, options, "refused.kws");
    EXPECT_NE(third.exitCode, 0) << third.Describe();
    EXPECT_NE(third.err.find("unsaved edits"), std::string::npos) << third.Describe();
    EXPECT_EQ(third.out.find("packed"), std::string::npos) << third.Describe();
    for (const std::string& f : files) EXPECT_EQ(ReadTextFile(options.workDir + "/" + f), before[f]) << f;
}

TEST(UpdateStatement, ChangesTheRowsItNamesAndRefusesWhatItCannot) {
    const std::string w =
        std::string(kWorkspaceHeader) +
        "Create Table Up (Name Char(10), N Integer) File \"up.tab\"\nInsert Into Up (Name, N) "
        "Values (\"a\", 1)\nInsert Into Up (Name, N) Values (\"b\", 2)\nUpdate Up Set N = N * 10, "
        "Name = Name + \"!\"\nUpdate Up Set N = 7 Where RowID = 2\nSelect * From Up Into U2\n"
        "Fetch First From U2\nPrint \"r1 \" & U2.Name & \" \" & U2.N\nFetch Next From U2\nPrint "
        "\"r2 \" & U2.Name & \" \" & U2.N\nUpdate Up Set N = 1 Where RowID = 9\n";
    RunResult r = RunStatements(w, {}, "update.kws");
    EXPECT_NE(r.out.find("r1 a! 10"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("r2 b! 7"), std::string::npos) << r.Describe();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("update.kws:14"), std::string::npos) << r.Describe();
}

// Create Object As Merge joins regions only at identical vertices: each case
// merges two rows and prints the rings, nodes and area of what it leaves.
TEST(MergeObjects, RegionsJoinAlongTheVerticesTheyShare) {
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        int rings;
        int nodes;  // rings are kept closed: the first node again at the end
        double area;
    };
    const Case cases[] = {
        // One whole common edge: one ring; its ends stay nodes of the outline.
        {"edge", "1 4 (0, 0) (10, 0) (10, 10) (0, 10)", "1 4 (10, 0) (20, 0) (20, 10) (10, 10)", 1, 7, 200},
        // A common run of three edges, the second region given the other way round.
        {"run", "1 6 (0, 0) (10, 0) (10, 5) (5, 5) (5, 10) (0, 10)",
         "1 6 (10, 0) (10, 5) (5, 5) (5, 10) (20, 10) (20, 0)", 1, 7, 200},
        // Touching at one vertex: two rings of one region.
        {"touch", "1 4 (0, 0) (10, 0) (10, 10) (0, 10)", "1 4 (10, 10) (20, 10) (20, 20) (10, 20)", 2, 10,
         200},
        // Overlapping without a common vertex: both rings as they were.
        {"apart", "1 4 (0, 0) (10, 0) (10, 10) (0, 10)", "1 4 (5, 5) (15, 5) (15, 15) (5, 15)", 2, 10, 200},
        // The same outline twice is that outline once, not nothing.
        {"same", "1 4 (0, 0) (10, 0) (10, 10) (0, 10)", "1 4 (0, 10) (10, 10) (10, 0) (0, 0)", 1, 5, 100},
    };
    std::string w = std::string(kWorkspaceHeader) +
                    "Set CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)\nDim o As Object\n";
    for (const Case& c : cases) {
        const std::string t = std::string("M") + c.name;
        w += ObjopsTable(t) + "Create Region Into Variable o " + c.first + "\nInsert Into " + t +
             " (Name, N, Obj) Values (\"a\", 1, o)\nCreate Region Into Variable o " + c.second +
             "\nInsert Into " + t + " (Name, N, Obj) Values (\"b\", 2, o)\nSelect * From " + t +
             "\nCreate Object As Merge From Selection Into Table " + t + "\n" +
             ObjopsPrintRegion(c.name, t, "Last");
    }
    RunResult program = RunStatements(w, {}, "merge.kws");
    ASSERT_TRUE(program.Succeeded()) << program.Describe();
    const std::map<std::string, double> got = ObjopsFigures(program.out);
    for (const Case& c : cases) {
        const std::string k = c.name;
        ASSERT_TRUE(got.count(k + ".rings") && got.count(k + ".nodes") && got.count(k + ".area"))
            << k << "\n"
            << program.out;
        EXPECT_EQ(got.at(k + ".rings"), c.rings) << k;
        EXPECT_EQ(got.at(k + ".nodes"), c.nodes) << k;
        EXPECT_NEAR(got.at(k + ".area"), c.area, 1e-3) << k;
    }
}

// Objects Combine joins regions that share vertices into one outline: the
// shared edges leave no seam inside it (the perimeter is the outline's alone).
TEST(MergeObjects, CombineLeavesNoSeamWhereRegionsShareVertices) {
    struct Case {
        const char* name;
        std::vector<const char*> regions;
        int rings;
        double area;
        double perimeter;
    };
    const Case cases[] = {
        // Two squares along one whole edge.
        {"pair",
         {"1 4 (0, 0) (10, 0) (10, 10) (0, 10)", "1 4 (10, 0) (20, 0) (20, 10) (10, 10)"},
         1,
         200,
         60},
        // A third whose side holds extra vertices on the shared edge.
        {"row",
         {"1 4 (0, 0) (10, 0) (10, 10) (0, 10)", "1 4 (10, 0) (20, 0) (20, 10) (10, 10)",
          "1 6 (20, 0) (30, 0) (30, 10) (20, 10) (20, 7) (20, 3)"},
         1,
         300,
         80},
        // Four squares round a common corner: one square without a seam or hole.
        {"corner",
         {"1 4 (0, 0) (10, 0) (10, 10) (0, 10)", "1 4 (10, 0) (20, 0) (20, 10) (10, 10)",
          "1 4 (0, 10) (10, 10) (10, 20) (0, 20)", "1 4 (10, 10) (20, 10) (20, 20) (10, 20)"},
         1,
         400,
         80},
    };
    std::string w = std::string(kWorkspaceHeader) +
                    "Set CoordSys NonEarth Units \"m\" Bounds (-100, -100) (100, 100)\nDim o As Object\n";
    for (const Case& c : cases) {
        const std::string t = std::string("C") + c.name;
        w += ObjopsTable(t);
        int n = 1;
        for (const char* region : c.regions) {
            w += "Create Region Into Variable o " + std::string(region) + "\nInsert Into " + t +
                 " (Name, N, Obj) Values (\"r\", " + std::to_string(n) + ", o)\n";
            n *= 2;
        }
        w += "Select * From " + t + "\nObjects Combine Data N=sum(N)\n" + ObjopsPrintRows(c.name, t) +
             ObjopsPrintRegion(c.name, t, "First") + "Print \"fig." + c.name + ".n \" & " + t +
             ".N\nPrint \"fig." + c.name + ".perimeter \" & Perimeter(" + t + ".Obj, \"m\")\n";
    }
    RunResult program = RunStatements(w, {}, "combine.kws");
    ASSERT_TRUE(program.Succeeded()) << program.Describe();
    const std::map<std::string, double> got = ObjopsFigures(program.out);
    for (const Case& c : cases) {
        const std::string k = c.name;
        ASSERT_TRUE(got.count(k + ".rings") && got.count(k + ".perimeter")) << k << "\n" << program.out;
        EXPECT_EQ(got.at(k + ".rows"), 1) << k;
        EXPECT_EQ(got.at(k + ".n"), (1 << c.regions.size()) - 1) << k;
        EXPECT_EQ(got.at(k + ".rings"), c.rings) << k;
        EXPECT_NEAR(got.at(k + ".area"), c.area, 1e-3) << k;
        EXPECT_NEAR(got.at(k + ".perimeter"), c.perimeter, 1e-3) << k;
    }
}

}  // namespace
