// DXF files through the built program: drawings written by ezdxf (every
// entity kind, releases 12 and 2018, ASCII and binary) imported by the
// Import statement and measured against what ezdxf and shapely make of
// them; damaged files; and exports read back by ezdxf.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/fileio/fileio_support.h"

namespace {

// Begins with a space because it is appended straight after a file name or another clause of an
// Import statement.
const char* const kNonEarth = " CoordSys NonEarth Units \"m\" Bounds (-10000, -10000) (10000, 10000)";

// What one layer should measure, as read from one line of an .expect file. A kind of 0 means that
// the object kind of the layer is not compared.
struct Expected {
    int kind;
    int rows;
    double area;
    double length;
};

// Each line holds five fields parted by blanks, so a layer name can't contain one: "A 7 2 32 0"
// becomes kind 7, 2 rows, area 32, length 0 under "A". Reading stops at the first line that
// doesn't fit, and a repeated layer keeps its last line.
std::map<std::string, Expected> ReadExpect(const std::string& path) {
    std::map<std::string, Expected> e;
    std::istringstream in(ReadTextFile(path));
    std::string layer;
    Expected x{};
    while (in >> layer >> x.kind >> x.rows >> x.area >> x.length) e[layer] = x;
    return e;
}

// The kinds form a set so that a layer holding more than one kind of object shows up when it is
// compared with the single expected kind.
struct Got {
    std::set<int> kinds;
    int rows = 0;
    double area = 0, length = 0;
};

// Per layer: the object kinds, rows, total area and length of a table.
std::map<std::string, Got> Measure(const std::string& out) {
    std::map<std::string, Got> got;
    for (const auto& r : Rows(out)) {
        if (r.size() != 4 || r[0].empty()) break;  // past the last group the row is empty
        // The group key is the layer, a colon and the kind. Splitting at the last colon keeps
        // colons inside the layer name: "A:B:7" gives layer "A:B" and kind 7.
        std::size_t colon = r[0].rfind(':');
        Got& g = got[r[0].substr(0, colon)];
        g.kinds.insert(std::atoi(r[0].c_str() + colon + 1));
        // The sums are added up, not assigned, because a layer with two kinds of objects arrives
        // as two groups, one for each kind.
        g.rows += std::atoi(r[1].c_str());
        g.area += std::atof(r[2].c_str());
        g.length += std::atof(r[3].c_str());
    }
    return got;
}

// Builds the script but runs nothing: import, open as Drawn, print one row per pair of layer and
// kind. The extra clauses end the Import line. Two rows more than the groups asked for are
// printed, and Measure stops at the first empty one, so too high a number does no harm while too
// low a number would lose layers.
std::string ImportAndMeasure(const std::string& dxf, const std::string& tab, const std::string& extra,
                             int groups) {
    return "Import " + Quote(dxf) + " Type \"DXF\" Into " + Quote(tab) + " Overwrite Warnings Off" + extra +
           "\n" + "Open Table " + Quote(tab) + " As Drawn\n" +
           GroupedPrint("Drawn", "Layer + \":\" + Str$(ObjectInfo(obj, 1))", groups + 2);
}

// Compares in both directions: each expected layer must be present with the right measures, and no
// other layer may appear. The ASSERT inside ends this helper alone, so a missing layer skips the
// layers after it while the calling test goes on.
void ExpectMatches(const std::map<std::string, Expected>& expected, const std::map<std::string, Got>& got,
                   const std::string& what) {
    for (const auto& [layer, e] : expected) {
        auto it = got.find(layer);
        ASSERT_NE(it, got.end()) << what << ": no rows of layer " << layer;
        const Got& g = it->second;
        if (e.kind != 0) {
            EXPECT_EQ(g.kinds, std::set<int>{e.kind}) << what << " " << layer;
        }
        EXPECT_EQ(g.rows, e.rows) << what << " " << layer;
        // Curves are cut into chords of five degrees: their measures agree within a per cent.
        EXPECT_NEAR(g.area, e.area, 0.01 * std::max(1.0, e.area)) << what << " " << layer;
        if (e.kind != 1) {  // the length of an arc object is not measured by ObjectLen
            // The margin is one per cent but never below 0.01, so that an expected 0 still has
            // room for rounding: a length of 50 may be off by 0.5, a length of 0 by 0.01.
            EXPECT_NEAR(g.length, e.length, 0.01 * std::max(1.0, e.length)) << what << " " << layer;
        }
    }
    for (const auto& [layer, g] : got)
        EXPECT_TRUE(expected.count(layer)) << what << ": unexpected layer " << layer;
}

TEST(DxfImport, EveryEntityKindOfEveryReleaseAndForm) {
    ORV_REQUIRE_FIXTURES(fx);
    for (const char* name : {"all_R12_asc", "all_R12_bin", "all_R2018_asc", "all_R2018_bin"}) {
        auto expected = ReadExpect(fx + "/" + name + ".expect");
        // Without this stop, an expectation file that couldn't be read would show up as a list of
        // unexpected layers, or pass unnoticed if the import gave nothing either.
        ASSERT_FALSE(expected.empty()) << name;
        std::string dir = NewRunFolder(name);
        // Groups are counted by layer and kind together, so there can be more of them than layers;
        // the added 2 leaves room for that.
        RunResult r = RunIn(dir, ImportAndMeasure(fx + "/" + name + ".dxf", dir + "/drawn.tab", kNonEarth,
                                                  static_cast<int>(expected.size()) + 2));
        ASSERT_TRUE(r.Succeeded()) << name << "\n" << r.Describe();
        ExpectMatches(expected, Measure(r.out), name);
        // Only the drawing's table is left: no spare files.
        EXPECT_EQ(FilesStartingWith(dir, "drawn~").size(), 0u) << name;
    }
}

TEST(DxfImport, EntitiesWithoutMapObjectsAreNamedInAWarning) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("skip");
    // Unlike the other imports of the whole drawing, this one leaves warnings on. Rays and
    // construction lines run on without end, and the import must succeed all the same, naming each
    // kind with its count on the error output.
    RunResult r = RunIn(dir, "Import " + Quote(fx + "/all_R2018_asc.dxf") +
                                 " Type \"DXF\" Into \"skip.tab\"" + kNonEarth + "\nPrint \"imported\"\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(Has(r.out, "imported"));
    EXPECT_TRUE(Has(r.err, "RAY (1)")) << r.Describe();
    EXPECT_TRUE(Has(r.err, "XLINE (1)")) << r.Describe();
}

TEST(DxfImport, AttributesHandlesElevationsBlocksAndVisibility) {
    ORV_REQUIRE_FIXTURES(fx);
    for (const char* version : {"R12", "R2018"}) {
        std::string dir = NewRunFolder(std::string("attrs") + version);
        std::string handle = ReadTextFile(fx + "/attrs_" + version + ".handle");
        // Strips the newlines at the end so that the handle can be compared inside a longer
        // string. If nothing but newlines were there, npos + 1 wraps to 0 and the whole string is
        // erased.
        handle.erase(handle.find_last_not_of("\n") + 1);
        // Prints one record as eight fields, which the checks below index from 0: layer, SPECIES,
        // HEIGHT, GIRTH, NOTE, object kind, handle, elevation. The fetch at its end moves to the
        // next record, so repeating the text walks through the table.
        std::string print =
            "Print T.Layer + \"|\" + T.SPECIES + \"|\" + T.HEIGHT + \"|\" + T.GIRTH + \"|\" + "
            "T.NOTE + \"|\" + ObjectInfo(T.obj, 1) + \"|\" + "
            "T.Handle + \"|\" + T.Elevation\nFetch Next From T\n";
        // Layer, handle and elevation take up the first three columns, so the attributes start at
        // COL4 here. Leaving out Store Handles or Elevation would shift the column numbers asked
        // for below.
        std::string body =
            "Import " + Quote(fx + "/attrs_" + version + ".dxf") +
            " Type \"DXF\" Into \"trees.tab\" Preserve MultiPolygonRgns As Blocks Preserve "
            "AttributeData Store Handles Elevation VisibleOnly" +
            kNonEarth +
            "\nOpen Table \"trees.tab\" As T\n"
            "Print \"rows \" + TableInfo(T, 8)\n"
            "Print \"types \" + ColumnInfo(T, \"COL4\", 3) + \" \" + ColumnInfo(T, \"COL5\", 3) + "
            "\" \" + ColumnInfo(T, \"COL6\", 3)\n"
            "Fetch First From T\n";
        for (int i = 0; i < 5; ++i) body += print;
        // Runs after the five records are printed and asks for the number of polygons in the one
        // region on LOTS, which the object kind alone can't tell.
        body +=
            "Select ObjectInfo(obj, 21) From T Where Layer = \"LOTS\" Into Lots\nFetch First From Lots\n"
            "Print \"lots polygons \" + Lots.col1\n";
        RunResult r = RunIn(dir, body);
        ASSERT_TRUE(r.Succeeded()) << version << "\n" << r.Describe();
        // The line on the layer that is off and the invisible line are left out.
        EXPECT_TRUE(Has(r.out, "rows 5\n")) << r.Describe();
        // SPECIES is text, HEIGHT whole numbers, GIRTH numbers with fractions.
        EXPECT_TRUE(Has(r.out, "types 1 3 8\n")) << r.Describe();
        auto rows = Rows(r.out);
        // Has to stop the test when rows are missing, since the checks below index up to rows[4].
        ASSERT_GE(rows.size(), 5u) << r.Describe();
        // Each tree is one region (the block's circle) with its attributes.
        EXPECT_EQ(rows[0][0] + rows[0][1] + "/" + rows[0][2] + "/" + rows[0][3] + "/" + rows[0][5],
                  "TREESOak/12/3.5/7");
        EXPECT_EQ(rows[1][1] + "/" + rows[1][4], "Ash/old");
        EXPECT_EQ(rows[2][1] + "/" + rows[2][2] + "/" + rows[2][3], "Beech/20/4.25");
        // The block of two squares is one region of two polygons.
        EXPECT_EQ(rows[3][0] + "/" + rows[3][5], "LOTS/7");
        EXPECT_TRUE(Has(r.out, "lots polygons 2\n")) << r.Describe();
        // The raised circle keeps its handle and elevation.
        EXPECT_EQ(rows[4][0] + "/" + rows[4][5] + "/" + rows[4][6] + "/" + rows[4][7],
                  "RAISED/2/" + handle + "/7");
    }
}

TEST(DxfImport, NumbersOfAttributesReadAsDecimalOnRequest) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("decimal");
    // Without handles and elevation the attributes start at COL2, so COL3 is HEIGHT and COL4 is
    // GIRTH. The test above finds these as types 3 and 8; the two Read clauses turn both into type
    // 2.
    RunResult r =
        RunIn(dir, "Import " + Quote(fx + "/attrs_R2018.dxf") +
                       " Type \"DXF\" Into \"d.tab\" Preserve AttributeData Read Integer As Decimal "
                       "Read Float As Decimal Layer \"TREES\"" +
                       kNonEarth +
                       "\nOpen Table \"d.tab\" As D\n"
                       "Print \"types \" + ColumnInfo(D, \"COL3\", 3) + \" \" + ColumnInfo(D, \"COL4\", 3)\n"
                       "Print \"rows \" + TableInfo(D, 8)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(Has(r.out, "types 2 2\n")) << r.Describe();
    // Only the layer named: the three trees, each its circle (an ellipse) without the block option.
    EXPECT_TRUE(Has(r.out, "rows 3\n")) << r.Describe();
}

TEST(DxfImport, LayersGoIntoTablesOfTheirOwn) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("layers");
    // Two of the three Layer clauses name circles.tab. The second must add to the table the first
    // one started, not replace it: one circle and one solid make the 2 rows expected, beside 1 in
    // lines.tab.
    RunResult r =
        RunIn(dir, "Import " + Quote(fx + "/all_R12_asc.dxf") +
                       " Type \"DXF\" Layer \"L_LINE\" Into \"lines.tab\" Layer \"L_CIRCLE\" Into "
                       "\"circles.tab\" Layer \"L_SOLID\" Into \"circles.tab\"" +
                       kNonEarth +
                       "\nOpen Table \"lines.tab\" As Lines\nOpen Table \"circles.tab\" As Circles\n"
                       "Print \"lines \" + TableInfo(Lines, 8) + \" circles \" + TableInfo(Circles, 8)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(Has(r.out, "lines 1 circles 2\n")) << r.Describe();
    // No table for the whole drawing.
    EXPECT_FALSE(FileThere(dir + "/all_R12_asc.tab"));
    RunResult bad = RunIn(dir, "Import " + Quote(fx + "/all_R12_asc.dxf") + " Type \"DXF\" Layer \"NOPE\"\n");
    EXPECT_NE(bad.exitCode, 0) << bad.Describe();
    EXPECT_TRUE(Has(bad.err, "has no layer NOPE")) << bad.Describe();
}

TEST(DxfImport, AnExistingTableIsReplacedOnlyWithOverwrite) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("overwrite");
    // Has no newline at its end, so that each run can add its own clauses to the same statement.
    std::string import =
        "Import " + Quote(fx + "/all_R12_asc.dxf") + " Type \"DXF\" Into \"t.tab\" Warnings Off" + kNonEarth;
    // Leaves a table of a single row, which the last check uses to tell the old table from the new
    // one.
    ASSERT_TRUE(RunIn(dir, import + " Layer \"L_LINE\"\n").Succeeded());
    RunResult again = RunIn(dir, import + "\n");
    EXPECT_NE(again.exitCode, 0) << again.Describe();
    EXPECT_TRUE(Has(again.err, "Overwrite")) << again.Describe();
    RunResult over =
        RunIn(dir, import + " Overwrite\nOpen Table \"t.tab\" As T\nPrint \"rows \" + TableInfo(T, 8)\n");
    ASSERT_TRUE(over.Succeeded()) << over.Describe();
    // The newline is part of the text looked for, so a count such as 12 is not taken for the 1 row
    // of the first import.
    EXPECT_FALSE(Has(over.out, "rows 1\n")) << over.Describe();
}

TEST(DxfImport, WithoutACoordinateSystemTheTableHoldsTheWholeDrawing) {
    ORV_REQUIRE_FIXTURES(fx);
    // ezdxf writes no extents; the default system is made from the shapes themselves.
    std::string dir = NewRunFolder("default");
    // Two pairs of points fix the transform: (0, 0) goes to (500000, 200000) and (1, 1) to
    // (500010, 200010), a factor of 10. The end x is 500000 + 30 * 10 = 500300 and the end y
    // 200000 + 40 * 10 = 200400. The bounds of (0, 0) (1, 1) set before reading don't limit the
    // coordinates read back.
    RunResult r =
        RunIn(dir, "Import " + Quote(fx + "/all_R2018_bin.dxf") +
                       " Type \"DXF\" Into \"t.tab\" Warnings Off Transform (0, 0) (1, 1) (500000, 200000) "
                       "(500010, 200010)\n"
                       "Open Table \"t.tab\" As T\nSet CoordSys NonEarth Units \"ft\" Bounds (0, 0) (1, 1)\n"
                       "Select * From T Where Layer = \"L_LINE\" Into L\nFetch First From L\n"
                       "Print \"end \" + Round(ObjectGeography(L.obj, 3), 0.001) + \" \" + "
                       "Round(ObjectGeography(L.obj, 4), 0.001)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The line from (0, 0) to (30, 40), ten times the size and moved.
    EXPECT_TRUE(Has(r.out, "end 500300 200400\n")) << r.Describe();
}

// One way to spoil a good drawing. A keep above 0 cuts the file and the two line fields stay null
// and unread; a keep of 0 replaces a line and needs both.
struct Damage {
    const char* name;
    const char* source;
    // Cut the file to this share of its length (0: leave), or replace a line.
    double keep;
    const char* replaceLine;
    const char* with;
    const char* where;  // "line" or "byte"
};

TEST(DxfImport, ADamagedFileIsReportedWhereAndLeavesNothing) {
    ORV_REQUIRE_FIXTURES(fx);
    // A text file is reported by line and a binary one by byte. DXF text alternates group codes
    // and values, so the extra "xx" after AcDbEntity lands where a code is due, while "thirty"
    // stands where a number is due. The no_eof case is well formed up to a missing end mark.
    const Damage cases[] = {
        {"cut_ascii", "all_R2018_asc", 0.5, nullptr, nullptr, "line"},
        {"cut_binary", "all_R2018_bin", 0.5, nullptr, nullptr, "byte"},
        {"cut_r12", "all_R12_bin", 0.7, nullptr, nullptr, "byte"},
        {"no_eof", "all_R12_asc", 0, "EOF", "ENDSEC", "line"},
        {"bad_code", "all_R2018_asc", 0, "AcDbEntity", "AcDbEntity\nxx", "line"},
        {"bad_number", "all_R2018_asc", 0, "30.0", "thirty", "line"},
    };
    for (const Damage& c : cases) {
        std::string dir = NewRunFolder(c.name);
        std::string bytes = ReadTextFile(fx + "/" + c.source + ".dxf");
        ASSERT_FALSE(bytes.empty());
        if (c.keep > 0) {
            // The cast drops the fraction: half of 1001 bytes keeps 500. The cut falls wherever
            // that is, most likely inside an entity.
            bytes.resize(static_cast<std::size_t>(bytes.size() * c.keep));
        } else {
            // The last such line (EOF) or the first (the others).
            std::size_t at = std::string(c.replaceLine) == "EOF"
                                 ? bytes.rfind(std::string("\n") + c.replaceLine)
                                 : bytes.find(std::string("\n") + c.replaceLine);
            ASSERT_NE(at, std::string::npos) << c.name;
            // The match begins with the newline before the line, so at + 1 is the first character
            // of the text replaced and that newline stays.
            bytes.replace(at + 1, std::strlen(c.replaceLine), c.with);
            // Drops what followed the old end mark, keeping the new text and the one character
            // after it, so the file ends with a finished line.
            if (std::string(c.replaceLine) == "EOF") bytes.resize(at + 1 + std::strlen(c.with) + 1);
        }
        std::string dxf = dir + "/damaged.dxf";
        ASSERT_TRUE(WriteTextFile(dxf, bytes));
        RunResult r = RunIn(dir, "Import \"damaged.dxf\" Type \"DXF\" Into \"damaged.tab\"" +
                                     std::string(kNonEarth) + "\nPrint \"not reached\"\n");
        EXPECT_NE(r.exitCode, 0) << c.name << "\n" << r.Describe();
        // A failed import must stop the script, so the Print after it may not run.
        EXPECT_FALSE(Has(r.out, "not reached")) << c.name;
        EXPECT_TRUE(Has(r.err, "damaged.dxf")) << c.name << "\n" << r.Describe();
        // The blanks around the word keep it from being found inside a longer one, such as "line"
        // in "polyline".
        EXPECT_TRUE(Has(r.err, std::string(" ") + c.where + " ")) << c.name << "\n" << r.Describe();
        // No table, whole or in part.
        std::vector<std::string> left = FilesStartingWith(dir, "damaged");
        // The damaged input itself is the one file allowed to remain, which also shows that the
        // failed import didn't delete it.
        EXPECT_EQ(left, std::vector<std::string>{"damaged.dxf"}) << c.name;
    }
}

TEST(DxfImport, AKindWithoutAReaderIsRefusedByName) {
    std::string dir = NewRunFolder("kind");
    // No roads.xls is written to the folder, yet the message is about the kind and not about a
    // missing file: the kind is judged first.
    RunResult r = RunIn(dir, "Import \"roads.xls\" Type \"XLS\" Into \"roads.tab\"\n");
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(Has(r.err, "Import of XLS files is not available")) << r.Describe();
    // GML has its reader: a file that is not there is said to be so.
    RunResult gml = RunIn(dir, "Import \"roads.gml\" Type \"GML\" Into \"roads.tab\"\n");
    EXPECT_NE(gml.exitCode, 0) << gml.Describe();
    EXPECT_TRUE(Has(gml.err, "roads.gml could not be imported")) << gml.Describe();
    EXPECT_TRUE(Has(gml.err, "the file cannot be opened")) << gml.Describe();
    // Without a Type clause the kind is taken from the file name, and the message then names the
    // extension instead of the type.
    RunResult byName = RunIn(dir, "Import \"roads.mif\"\n");
    EXPECT_TRUE(Has(byName.err, "Import of .mif files is not available")) << byName.Describe();
    RunResult out =
        RunIn(dir, "Create Table T (A Integer) File \"t.tab\"\nExport T Into \"t.xls\" Type \"XLS\"\n");
    EXPECT_TRUE(Has(out.err, "Export to XLS files is not available")) << out.Describe();
}

// ---- export -----------------------------------------------------------------------

struct ExportCase {
    const char* name;
    const char* clauses;
    const char* release;  // the $ACADVER ezdxf reads back
    bool binary;
};

TEST(DxfExport, EveryReleaseAndFormReadsBackInEzdxf) {
    ORV_REQUIRE_FIXTURES(fx);
    // Version 13 is expected to be read back as AC1015, the mark of release 2000, and Version 12
    // as AC1009. DecimalPlaces goes with the text cases, because binary DXF stores real numbers as
    // doubles and not as digits.
    const ExportCase cases[] = {
        {"r12_ascii", " ASCII DecimalPlaces 9 Version 12", "AC1009", false},
        {"r12_binary", " Binary Version 12", "AC1009", true},
        {"r2000_ascii", " ASCII DecimalPlaces 9 Version 13", "AC1015", false},
        {"r2000_binary", " Binary Version 13", "AC1015", true},
    };
    for (const ExportCase& c : cases) {
        std::string dir = NewRunFolder(c.name);
        // One run does the whole round trip: import the fixture, export it, import the result and
        // print its groups. The fixed 40 is simply more rows than needed, since Measure stops at
        // the first empty one.
        std::string body = "Import " + Quote(fx + "/all_R2018_asc.dxf") +
                           " Type \"DXF\" Into \"src.tab\" Warnings Off" + kNonEarth +
                           "\nOpen Table \"src.tab\" As Src\n"
                           "Export Src Into \"out.dxf\" Type \"DXF\"" +
                           c.clauses +
                           "\n"
                           "Import \"out.dxf\" Type \"DXF\" Into \"back.tab\" Warnings Off" +
                           kNonEarth + "\nOpen Table \"back.tab\" As Back\n" +
                           GroupedPrint("Back", "Layer + \":\" + Str$(ObjectInfo(obj, 1))", 40);
        RunResult r = RunIn(dir, body);
        ASSERT_TRUE(r.Succeeded()) << c.name << "\n" << r.Describe();
        // The outside reader: the release, layers, and per layer the measures of what it draws.
        RunResult check = RunChecker("check_export.py", {dir + "/out.dxf"});
        ASSERT_TRUE(check.Succeeded()) << c.name << "\n" << check.Describe();
        EXPECT_TRUE(Has(check.out, std::string("release ") + c.release + "\n")) << check.out;
        EXPECT_TRUE(Has(check.out, std::string("binary ") + (c.binary ? "1" : "0") + "\n")) << check.out;
        auto expected = ReadExpect(fx + "/all_R2018_asc.expect");
        // What ezdxf measures per layer is what the table held (objects became
        // entities one for one; release 12 has no ellipse, so those are outlines).
        std::map<std::string, Expected> outside;
        std::istringstream in(check.out);
        std::string word;
        // The checker's output mixes lines starting with "layer" with others such as "release" and
        // "binary". For those others the rest of the line is read into word and thrown away, so
        // that the next read starts on a fresh line.
        while (in >> word) {
            if (word != "layer") {
                std::getline(in, word);
                continue;
            }
            std::string layer;
            // The checker gives no object kind, so kind stays 0 here; the kind used in the margin
            // below comes from the expectation file.
            Expected e{};
            in >> layer >> e.rows >> e.area >> e.length;
            outside[layer] = e;
        }
        for (const auto& [layer, e] : expected) {
            // Points and texts are passed over in the comparison with the outside reader. The loop
            // over the program's own read-back still covers them.
            if (layer == "L_POINT" || layer == "L_TEXT" || layer == "L_MTEXT") continue;
            auto it = outside.find(layer);
            ASSERT_NE(it, outside.end()) << c.name << " " << layer << "\n" << check.out;
            EXPECT_NEAR(it->second.area, e.area, 0.01 * std::max(1.0, e.area)) << c.name << " " << layer;
            EXPECT_NEAR(it->second.length, e.length,
                        0.01 * std::max(1.0, e.length) + (e.kind == 1 ? e.length : 0))
                << c.name << " " << layer;
        }
        // Read back by the program itself, each layer measures as it did; only
        // the hatch's hole comes back as a region of its own (a closed polyline
        // is one region), adding its area instead of taking it away.
        auto back = Measure(r.out);
        for (const auto& [layer, e] : expected) {
            auto it = back.find(layer);
            ASSERT_NE(it, back.end()) << c.name << " " << layer;
            // The fixture's hatch area is the outer shape less a hole of 4. Read back, the hole is
            // a region that adds its 4, so the sum is higher by twice the hole: an outer area of
            // 100 would be expected as 96 and come back as 104.
            double area = layer == "L_HATCH" ? e.area + 2 * 4 : e.area;
            EXPECT_NEAR(it->second.area, area, 0.01 * std::max(1.0, area)) << c.name << " " << layer;
        }
    }
}

TEST(DxfExport, AttributeDataAndRegionBlocksReadBackInEzdxf) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("attrexport");
    // Blocks and attributes are asked for three times, on the first import, the export and the
    // second import, because each statement has to keep them for the values to survive the round
    // trip.
    std::string body =
        "Import " + Quote(fx + "/attrs_R2018.dxf") +
        " Type \"DXF\" Into \"src.tab\" Preserve MultiPolygonRgns As Blocks Preserve AttributeData" +
        kNonEarth +
        "\nOpen Table \"src.tab\" As Src\n"
        "Export Src Into \"out.dxf\" Type \"DXF\" Preserve MultiPolygonRgns As Blocks Preserve "
        "AttributeData ASCII DecimalPlaces 6 Version 13\n"
        "Import \"out.dxf\" Type \"DXF\" Into \"back.tab\" Preserve MultiPolygonRgns As Blocks "
        "Preserve AttributeData" +
        kNonEarth +
        "\nOpen Table \"back.tab\" As Back\n"
        "Select * From Back Where SPECIES = \"Ash\" Into Ash\nFetch First From Ash\n"
        "Print \"ash|\" + Ash.HEIGHT + \"|\" + Ash.NOTE + \"|\" + Ash.LAYER_2\n";
    RunResult r = RunIn(dir, body);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The export writes the Layer column as an attribute too. On the way back that attribute meets
    // the table's own Layer column and is stored as LAYER_2, still holding TREES.
    EXPECT_TRUE(Has(r.out, "ash|9|old|TREES\n")) << r.Describe();
    RunResult check = RunChecker("check_export.py", {dir + "/out.dxf"});
    ASSERT_TRUE(check.Succeeded()) << check.Describe();
    // Every row is an insert of its own block, its values (the layer's too) as attributes.
    EXPECT_TRUE(Has(check.out, "insert TREES LAYER=TREES SPECIES=Oak HEIGHT=12 GIRTH=3.5 NOTE=\n"))
        << check.out;
    EXPECT_TRUE(Has(check.out, "insert LOTS")) << check.out;
    // The two squares of the block count as one row with a total area of 32 and a length of 0.
    EXPECT_TRUE(Has(check.out, "layer LOTS 1 32 0\n")) << check.out;
}

TEST(DxfExport, ExistingFilesWantOverwriteAndBadVersionsAreRefused) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("exportfaults");
    // The three runs share this opening and the same folder, so src.tab exists from the second run
    // on; Overwrite on the import lets each run get as far as its own Export.
    std::string make = "Import " + Quote(fx + "/all_R12_asc.dxf") +
                       " Type \"DXF\" Into \"src.tab\" Overwrite Warnings Off" + std::string(kNonEarth) +
                       "\nOpen Table \"src.tab\" As Src\n";
    // A marker that is no drawing: finding it unchanged after the refused export proves that the
    // file was not opened for writing and emptied before the check.
    ASSERT_TRUE(WriteTextFile(dir + "/taken.dxf", "keep me"));
    RunResult taken = RunIn(dir, make + "Export Src Into \"taken.dxf\" Type \"DXF\"\n");
    EXPECT_NE(taken.exitCode, 0);
    EXPECT_TRUE(Has(taken.err, "Overwrite")) << taken.Describe();
    EXPECT_EQ(ReadTextFile(dir + "/taken.dxf"), "keep me");
    RunResult version = RunIn(dir, make + "Export Src Into \"v.dxf\" Type \"DXF\" Version 14\n");
    EXPECT_NE(version.exitCode, 0);
    EXPECT_TRUE(Has(version.err, "not 14")) << version.Describe();
    // The refused version must not leave an empty or partial file under the new name.
    EXPECT_FALSE(FileThere(dir + "/v.dxf"));
    RunResult over = RunIn(dir, make + "Export Src Into \"taken.dxf\" Type \"DXF\" Overwrite\n");
    ASSERT_TRUE(over.Succeeded()) << over.Describe();
    EXPECT_NE(ReadTextFile(dir + "/taken.dxf"), "keep me");
    // After a successful overwrite no file with the added tilde may remain beside the drawing.
    EXPECT_FALSE(FileThere(dir + "/taken.dxf~"));
}

}  // namespace
