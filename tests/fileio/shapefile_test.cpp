// Shapefiles as tables through the built program: files of every shape type
// written by pyshp (Z and M forms, null shapes, a multipatch) registered and
// opened, their objects measured against what shapely makes of them; the
// .prj and .cpg beside them; the cache of converted objects; damaged files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/fileio/fileio_support.h"

namespace {

// Checks shapefile tables by building a text of statements, running it with RunIn in a folder made
// for that test or case, and examining the printed lines, the error text and the files left
// behind. Expected figures come from the .expect files read into this struct, from a script run by
// RunChecker, or from numbers worked out in the test. Register writes the statement that the tests
// share, while PutInt and GetInt alter copies of good files held in memory to make damaged ones.
// The tests share no state, so they can run in any order.
struct ShapeExpect {
    int records = 0;
    int nulls = 0;
    double area = 0, length = 0;
    // Row numbers count from 1, since they are compared with RowID and with the numbers given to
    // Fetch Rec.
    std::vector<int> nullRows;
};

ShapeExpect ReadShapeExpect(const std::string& path) {
    ShapeExpect e;
    // The text is four numbers (records, nulls, area, length) followed by the null rows, parted by
    // white space. An empty text leaves the zeros in place, which is why a caller should check
    // that records is above 0 before relying on the rest.
    std::istringstream in(ReadTextFile(path));
    in >> e.records >> e.nulls >> e.area >> e.length;
    int n = 0;
    while (in >> n) e.nullRows.push_back(n);
    return e;
}

// The clauses are pasted straight after the type, so they must bring their own leading space. An
// empty string gives no coordinate system in the statement and leaves it to the .prj file.
std::string Register(const std::string& shp, const std::string& tab, const std::string& clauses) {
    return "Register Table " + Quote(shp) + " Type SHAPEFILE" + clauses + " Into " + Quote(tab) + "\n";
}

// Copies the three files of a fixture shapefile into dir under another stem.
void CopyShapefile(const std::string& fx, const std::string& from, const std::string& dir,
                   const std::string& to) {
    // A .prj or .cpg is not copied, so a copy has to be registered with its coordinate system
    // stated. A failing ASSERT_TRUE returns from this helper alone; the calling test carries on.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        ASSERT_TRUE(WriteTextFile(dir + "/" + to + ext, ReadTextFile(fx + "/" + from + ext)));
}

// Overwrites four bytes in place and never lengthens the string, so at + 3 must lie inside it. The
// order is a parameter because a shapefile mixes both: 0x7FFFFFFF is stored as 7F FF FF FF when
// big is true and as FF FF FF 7F when it is false.
void PutInt(std::string* bytes, std::size_t at, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) {
        int shift = big ? 24 - 8 * i : 8 * i;
        (*bytes)[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> shift) & 0xFF);
    }
}

std::uint32_t GetInt(const std::string& bytes, std::size_t at, bool big) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        int shift = big ? 24 - 8 * i : 8 * i;
        // The cast to unsigned char must come before the widening: where char is signed, a byte
        // such as 0xFF would otherwise become 0xFFFFFFFF and set bits belonging to the other
        // bytes.
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]))
             << shift;
    }
    return v;
}

TEST(ShapefileTable, EveryShapeTypeOpensWithItsObjectsAndRecords) {
    ORV_REQUIRE_FIXTURES(fx);
    const char* names[] = {"points", "multipoints",  "lines",       "polygons", "pointsz",
                           "linesz", "polygonsz",    "pointsm",     "linesm",   "polygonsm",
                           "patch",  "multipointsz", "multipointsm"};
    for (const char* name : names) {
        ShapeExpect e = ReadShapeExpect(fx + "/" + name + ".expect");
        ASSERT_GT(e.records, 0) << name;
        std::string dir = NewRunFolder(name);
        // A condition that holds for every row, so that each null row can be added with And. With
        // null row 2 it becomes "RowID > 0 And RowID <> 2", which keeps rows without an object out
        // of the sums.
        std::string drawn = "RowID > 0";
        for (int n : e.nullRows) drawn += " And RowID <> " + std::to_string(n);
        std::string body =
            Register(fx + "/" + name + ".shp", dir + "/t.tab", kPlane) +
            "Open Table \"t.tab\" As T\n"
            "Print \"rows \" + TableInfo(T, 8)\n"
            "Select * From T Where Not Obj Into Nulls\n"
            "Print \"nulls \" + TableInfo(Nulls, 8)\n"
            "Select Count(*), Sum(CartesianArea(obj, \"sq m\")), Sum(CartesianObjectLen(obj, \"m\")) "
            "From T Where " +
            drawn +
            " Into S\n"
            "Print \"measures \" + S.col2 + \" \" + S.col3\n";
        RunResult r = RunIn(dir, body);
        ASSERT_TRUE(r.Succeeded()) << name << "\n" << r.Describe();
        // The line end is part of the text looked for; without it an expected 4 would also be
        // found in "rows 40".
        EXPECT_TRUE(Has(r.out, "rows " + std::to_string(e.records) + "\n")) << name << "\n" << r.out;
        EXPECT_TRUE(Has(r.out, "nulls " + std::to_string(e.nulls) + "\n")) << name << "\n" << r.out;
        std::size_t at = r.out.find("measures ");
        ASSERT_NE(at, std::string::npos) << name;
        double area = 0, length = 0;
        // The 9 skips "measures " with its space, leaving the two numbers for the stream to read.
        std::istringstream(r.out.substr(at + 9)) >> area >> length;
        // The tolerance is relative for figures above 1 and a fixed 1e-6 below that, so an
        // expected area of 0, as for points, still has a usable margin. An area of 400 may differ
        // by 0.0004.
        EXPECT_NEAR(area, e.area, 1e-6 * std::max(1.0, e.area)) << name;
        EXPECT_NEAR(length, e.length, 1e-6 * std::max(1.0, e.length)) << name;
    }
}

TEST(ShapefileTable, EveryRecordAgreesWithPyshpAndShapely) {
    ORV_REQUIRE_FIXTURES(fx);
    const char* names[] = {"points",    "multipoints", "lines",  "polygons",  "pointsz",      "linesz",
                           "polygonsz", "pointsm",     "linesm", "polygonsm", "multipointsz", "multipointsm"};
    for (const char* name : names) {
        std::string stem = name;
        ShapeExpect e = ReadShapeExpect(fx + "/" + stem + ".expect");
        // The script reads the same fixture outside the program and prints one row per record in
        // the same ten fields, so the two outputs can be compared row by row.
        RunResult outside = RunChecker("check_shapefile.py", {fx + "/" + stem});
        ASSERT_TRUE(outside.Succeeded()) << outside.Describe();
        // Per record the values and, for a shape, its parts, area and length.
        bool polygons = stem.rfind("polygons", 0) == 0;
        // A match at position 0 tests how the name begins, so the Z and M forms are treated like
        // the plain ones. Plain points match none of the three and leave parts, area and length
        // empty.
        bool lines = stem.rfind("lines", 0) == 0, multipoints = stem.rfind("multipoints", 0) == 0;
        std::string dir = NewRunFolder(stem);
        std::string body =
            Register(fx + "/" + stem + ".shp", dir + "/t.tab", kPlane) + "Open Table \"t.tab\" As T\n";
        for (int n = 1; n <= e.records; ++n) {
            bool null = std::find(e.nullRows.begin(), e.nullRows.end(), n) != e.nullRows.end();
            // These are pieces of statement text, not values: the default is an empty string
            // literal in the program's language. A null record therefore still prints all its bars
            // and keeps ten fields, and no measure is asked of a missing object.
            std::string parts = "\"\"", area = "\"\"", length = "\"\"";
            if (!null && (polygons || lines)) parts = "ObjectInfo(T.obj, 21)";
            if (!null && multipoints) parts = "ObjectInfo(T.obj, 20)";
            if (!null && polygons) area = "CartesianArea(T.obj, \"sq m\")";
            if (!null && lines) length = "CartesianObjectLen(T.obj, \"m\")";
            // Fetch Rec makes record n the current row, which the T. columns in the Print after it
            // refer to, so the two statements must stay together and in this order.
            body += "Fetch Rec " + std::to_string(n) + " From T\nPrint \"rec " + std::to_string(n) +
                    "|\" + T.NAME + \"|\" + T.N + \"|\" + T.F + \"|\" + T.WIDE + \"|\" + T.L + \"|\" + T.D + "
                    "\"|\" + " +
                    parts + " + \"|\" + " + area + " + \"|\" + " + length + "\n";
        }
        RunResult r = RunIn(dir, body);
        ASSERT_TRUE(r.Succeeded()) << stem << "\n" << r.Describe();
        auto ours = Rows(r.out), theirs = Rows(outside.out);
        // The counts are asserted, not just expected, because the loop below indexes both lists
        // with the same i.
        ASSERT_EQ(ours.size(), static_cast<std::size_t>(e.records)) << stem << "\n" << r.out;
        ASSERT_EQ(theirs.size(), ours.size()) << stem << "\n" << outside.out;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const auto& a = ours[i];
            const auto& b = theirs[i];
            ASSERT_EQ(a.size(), 10u) << stem << " " << i;
            ASSERT_EQ(b.size(), 10u) << stem << " " << i;
            std::string what = stem + " record " + std::to_string(i + 1);
            EXPECT_EQ(a[0], b[0]) << what;
            EXPECT_EQ(a[1], b[1]) << what;  // the name
            // Fields 2, 3 and 4 are N, F and WIDE; 8 and 9 are area and length. They are compared
            // as numbers because the two sides may write the same value with different digits.
            for (int k : {2, 3, 4, 8, 9}) {
                // Emptiness is compared first, since atof turns an empty text into 0 and a missing
                // value would then pass for a real zero.
                EXPECT_EQ(a[k].empty(), b[k].empty())
                    << what << " field " << k << ": " << a[k] << " / " << b[k];
                if (!a[k].empty() && !b[k].empty()) {
                    EXPECT_NEAR(std::atof(a[k].c_str()), std::atof(b[k].c_str()),
                                1e-6 * std::max(1.0, std::fabs(std::atof(b[k].c_str()))))
                        << what << " field " << k;
                }
            }
            EXPECT_EQ(a[5], b[5]) << what << " logical";
            EXPECT_EQ(a[6], b[6]) << what << " date";
            EXPECT_EQ(a[7], b[7]) << what << " parts";
        }
    }
}

// A file of many records has its tree built in one pass over the records in
// spatial order: every row keeps its own object, and window searches find
// what they found when the objects were inserted one at a time.
TEST(ShapefileTable, AManyRecordFileKeepsEveryRowsObjectAndItsSearches) {
    ORV_REQUIRE_FIXTURES(fx);
    // The grid has 100 cells to a row, so these counts give 30 and 90 rows. Both reach past row
    // 20, the last one the search window touches, so the same hits are expected for each.
    for (int count : {3000, 9000}) {
        SCOPED_TRACE(count);
        const std::string dir = NewRunFolder("grid");
        RunResult made = RunChecker("make_grid_shapefile.py", {dir + "/grid", std::to_string(count)});
        ASSERT_TRUE(made.Succeeded()) << made.Describe();
        // Cell N stands in column N Mod 100 and row Int(N / 100), its square running from 10 times
        // the column or row to 8 m further. Cell 1234 is column 34, row 12, with its centre at
        // (344, 124) and an area of 64. Rows whose object belongs to another cell are collected in
        // Bad.
        const std::string body =
            Register(dir + "/grid.shp", dir + "/grid.tab", kPlane) +
            "Open Table \"grid.tab\" As G\n"
            "Set" +
            std::string(kPlane) +
            "\n"
            "Print \"rows \" + TableInfo(G, 8)\n"
            // Each row's object is the square of its own cell.
            "Select * From G Where Abs(CentroidX(obj) - ((N Mod 100) * 10 + 4)) > 0.001 Or "
            "Abs(CentroidY(obj) - (Int(N / 100) * 10 + 4)) > 0.001 Or Abs(Area(obj, \"sq m\") - 64) > 0.01 "
            "Into Bad NoSelect\n"
            "Print \"bad \" + TableInfo(Bad, 8)\n"
            "Dim w As Object\n"
            "Create Rect Into Variable w (95, 95) (205, 205)\n"
            "Select * From G Where obj Intersects w Into Hit NoSelect\n"
            "Print \"hit \" + TableInfo(Hit, 8)\n"
            "Select * From G Where obj Entirely Within w Into Inside NoSelect\n"
            "Print \"inside \" + TableInfo(Inside, 8)\n"
            "Select Sum(N) \"s\" From Inside Into S NoSelect\n"
            "Fetch First From S\n"
            "Print \"sum \" + S.s\n";
        RunResult r = RunIn(dir, body);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_TRUE(Has(r.out, "rows " + std::to_string(count) + "\n")) << r.out;
        EXPECT_TRUE(Has(r.out, "bad 0\n")) << r.out;
        // Cells 9 .. 20 across and up touch the window, 10 .. 19 lie inside it.
        EXPECT_TRUE(Has(r.out, "hit 144\n")) << r.out;
        // The window runs from 95 to 205. Column 9 covers 90 to 98 and column 20 covers 200 to
        // 208, so both are cut by it, giving 12 by 12 hits. Columns 10 to 19 cover 100 to 198 and
        // lie wholly inside, giving 10 by 10.
        EXPECT_TRUE(Has(r.out, "inside 100\n")) << r.out;
        // The count alone would not show that the right cells were found, so their numbers are
        // added up too: rows and columns 10 to 19 give 146450.
        long sum = 0;
        for (int row = 10; row <= 19; ++row)
            for (int col = 10; col <= 19; ++col) sum += row * 100 + col;
        EXPECT_TRUE(Has(r.out, "sum " + std::to_string(sum) + "\n")) << r.out;
    }
}

TEST(ShapefileTable, ObjectKindsAndAttributeColumns) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("kinds");
    std::string body;
    // Point, multipoint, polyline, region; M and Z forms are read in the plane.
    const char* kinds[][2] = {{"points", "5"},  {"multipoints", "11"}, {"lines", "4"},     {"polygons", "7"},
                              {"pointsz", "5"}, {"linesm", "4"},       {"polygonsz", "7"}, {"patch", "7"}};
    for (const auto& k : kinds) {
        // The fixture's name serves as file stem, table alias and printed label. All the tables
        // stay open in one run, which the later statements on polygons depend on.
        body += Register(fx + "/" + k[0] + ".shp", dir + "/" + k[0] + ".tab", kPlane) + "Open Table \"" +
                k[0] + ".tab\" As " + k[0] + "\nFetch First From " + k[0] + "\nPrint \"" + k[0] +
                " \" + ObjectInfo(" + k[0] + ".obj, 1)\n";
    }
    // The dBASE columns: text, whole numbers, numbers with places, a number
    // too wide for a decimal column (a float), logical and date.
    body +=
        "Fetch Rec 2 From polygons\n"
        "Print \"record \" + polygons.NAME + \"|\" + polygons.N + \"|\" + polygons.F + \"|\" + "
        "Round(polygons.WIDE, 0.001) + \"|\" + polygons.L + \"|\" + polygons.D\n"
        "Print \"types \" + ColumnInfo(polygons, \"NAME\", 3) + \" \" + ColumnInfo(polygons, \"F\", 3) + \" "
        "\" + "
        "ColumnInfo(polygons, \"WIDE\", 3) + \" \" + ColumnInfo(polygons, \"L\", 3) + \" \" + "
        "ColumnInfo(polygons, \"D\", 3)\n"
        "Print \"polygons \" + ObjectInfo(polygons.obj, 21)\n";
    RunResult r = RunIn(dir, body);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The output holds two lines beginning with "polygons": 7 is the kind of object, printed in
    // the loop, and 2 is the number of polygons in record 2. Because the numbers differ, neither
    // check can be met by the other line.
    for (const auto& k : kinds)
        EXPECT_TRUE(Has(r.out, std::string(k[0]) + " " + k[1] + "\n")) << k[0] << "\n" << r.out;
    // The second record carries the name "Rec 1" and the number 1, because the fixture counts from
    // 0 while Fetch Rec counts from 1.
    EXPECT_TRUE(Has(r.out, "record Rec 1|1|1.5|0.333|F|20240102\n")) << r.out;
    // In the order asked for, NAME is 1, F is 2, WIDE is 8, L is 6 and D is 5; F and WIDE differ
    // because only WIDE falls back to a float.
    EXPECT_TRUE(Has(r.out, "types 1 2 8 6 5\n")) << r.out;
    // The square with a hole: one region of two polygons.
    EXPECT_TRUE(Has(r.out, "polygons 2\n")) << r.out;
}

TEST(ShapefileTable, ThePrjGivesTheSystemAndTheCpgTheCharacterSet) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("prjcpg");
    // Both files are registered with no clauses, so the coordinate system and the character set
    // can come only from the files beside them.
    std::string body =
        Register(fx + "/projected.shp", dir + "/j.tab", "") +
        "Open Table \"j.tab\" As J\nFetch First From J\n"
        "Print \"area \" + Round(CartesianArea(J.obj, \"sq m\"), 0.01)\n"
        "Print \"centre \" + Round(CentroidX(J.obj), 0.0001) + \" \" + Round(CentroidY(J.obj), 0.0001)\n" +
        Register(fx + "/utf8.shp", dir + "/u.tab", "") +
        "Open Table \"u.tab\" As U\nFetch First From U\nPrint \"name \" + U.NAME\n";
    RunResult r = RunIn(dir, body);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // A square kilometre of the British National Grid at 400500 E 300500 N:
    // near 2 degrees west, 52.6 north.
    // (The grid's objects are stored to about 4 mm.)
    std::size_t at = r.out.find("area ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // An edge 1000 m long that shifts by 4 mm changes the area by 4 square metres, so four such
    // edges can add up to 16, within the 20 allowed.
    EXPECT_NEAR(std::atof(r.out.c_str() + at + 5), 1e6, 20) << r.out;
    at = r.out.find("centre ");
    ASSERT_NE(at, std::string::npos) << r.out;
    double lon = 0, lat = 0;
    std::istringstream(r.out.substr(at + 7)) >> lon >> lat;
    // The grid's central meridian, 2 degrees west, has the easting 400000. A point 500 m east of
    // it is about 0.0074 degrees away at this latitude, just inside the tolerance.
    EXPECT_NEAR(lon, -2.0, 0.01) << r.out;
    EXPECT_NEAR(lat, 52.6, 0.1) << r.out;
    // The system is also looked for in the table's definition, which shows that it was written
    // there and not merely used while drawing objects from the file.
    std::string text = ReadTextFile(dir + "/j.tab");
    EXPECT_TRUE(Has(text, "Projection 8")) << text;
    // UTF-8 names come into the program's character set (Latin-1 here) and
    // go to standard output as UTF-8 again: a name read as raw bytes would
    // print as two characters.
    EXPECT_TRUE(Has(r.out, "name \xC3\x86r 0\n")) << r.out;
}

TEST(ShapefileTable, TheCacheOfObjectsIsKeptOnlyWhenAskedFor) {
    ORV_REQUIRE_FIXTURES(fx);
    for (const char* setting : {"On", "Off"}) {
        std::string dir = NewRunFolder(std::string("cache") + setting);
        RunResult r =
            RunIn(dir, Register(fx + "/polygons.shp", dir + "/c.tab",
                                std::string(kPlane) + " PersistentCache " + setting) +
                           "Open Table \"c.tab\" As C\nPrint \"rows \" + TableInfo(C, 8)\nClose Table C\n");
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_TRUE(Has(r.out, "rows 4\n"));
        // Comparing for equality tests both directions: the .map file must be there with On and
        // must be absent with Off, after the table was closed and the program ended.
        EXPECT_EQ(FileThere(dir + "/c.map"), std::string(setting) == "On") << setting;
        EXPECT_TRUE(Has(ReadTextFile(dir + "/c.tab"), std::string("\"\\Shapefile\\PersistentCache\" = \"") +
                                                          (std::string(setting) == "On" ? "TRUE" : "FALSE")))
            << setting;
    }
}

TEST(ShapefileTable, DamagedFilesAreReportedWithFileAndPositionAndNotOpened) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("damaged");
    std::string shp = ReadTextFile(fx + "/polygons.shp");
    std::string shx = ReadTextFile(fx + "/polygons.shx");
    // The first case cuts the file at byte 300, which only shortens it if it is longer than that.
    ASSERT_GT(shp.size(), 300u);
    struct Case {
        std::string name, shp, shx, message;
    };
    // Each name is also the stem of that case's files, so the expected message proves that the
    // right file was named.
    std::vector<Case> cases;
    // Cut short: the header's length is more than the file holds.
    cases.push_back({"cut", shp.substr(0, 300), shx, "cut.shp is damaged or cut short at byte 300"});
    // A header claiming two gigabytes.
    std::string big = shp;
    // Byte 24 of the header holds the file's length, stored with the high byte first. The message
    // for this case is matched without its position.
    PutInt(&big, 24, 0x7FFFFFFF, true);
    cases.push_back({"claims", big, shx, "claims.shp is damaged or cut short at byte"});
    // A record with more parts than the file could hold.
    std::string parts = shp;
    // The count of parts follows the 100-byte file header, the 8-byte record header, the 4-byte
    // shape type and the 32-byte box: 100 + 8 + 36 = 144, the byte the message must name. Unlike
    // the header's length it is stored low byte first.
    PutInt(&parts, 100 + 8 + 36, 0x7FFFFFFF, false);
    cases.push_back({"parts", parts, shx, "parts.shp is damaged or cut short at byte 144"});
    // An index whose second entry points elsewhere than the record.
    std::string moved = shx;
    // Index entries are 8 bytes each after a 100-byte header, so the second begins at 108 with its
    // record's offset. Adding 4 to the value already there makes it wrong whatever the fixture
    // holds.
    PutInt(&moved, 108, GetInt(shx, 108, true) + 4, true);
    cases.push_back({"index", shp, moved, "index.shx does not agree with its shapefile at record 2"});
    // An index of fewer records than the file's header allows.
    cases.push_back(
        {"short", shp, shx.substr(0, 100 + 8 + 4), "short.shx is damaged or cut short at byte 112"});
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteTextFile(dir + "/" + c.name + ".shp", c.shp));
        ASSERT_TRUE(WriteTextFile(dir + "/" + c.name + ".shx", c.shx));
        // The .dbf is whole in every case, so the .shp or .shx is the only thing to complain
        // about.
        ASSERT_TRUE(WriteTextFile(dir + "/" + c.name + ".dbf", ReadTextFile(fx + "/polygons.dbf")));
        RunResult r =
            RunIn(dir, Register(c.name + ".shp", c.name + ".tab", kPlane) + "Print \"registered\"\n" +
                           "Open Table \"" + c.name + ".tab\" As T\nPrint \"opened\"\n");
        EXPECT_NE(r.exitCode, 0) << c.name << "\n" << r.Describe();
        EXPECT_FALSE(Has(r.out, "opened")) << c.name << "\n" << r.Describe();
        // Registering itself must fail, before any attempt to open: this line would be printed
        // between the two statements.
        EXPECT_FALSE(Has(r.out, "registered")) << c.name << "\n" << r.Describe();
        EXPECT_TRUE(Has(r.err, c.message)) << c.name << "\n" << r.Describe();
        // Nothing of a table's objects is left behind.
        EXPECT_FALSE(FileThere(dir + "/" + c.name + ".map")) << c.name;
        EXPECT_FALSE(FileThere(dir + "/" + c.name + ".id")) << c.name;
        EXPECT_FALSE(FileThere(dir + "/" + c.name + ".tab")) << c.name;
    }
    // Damaged after it was registered: the table does not open and no
    // objects of it are left; its definition stays.
    CopyShapefile(fx, "polygons", dir, "later");
    // Registered while the files are still good, in a run of its own. The .shp is replaced only
    // afterwards, so the damage must be noticed by the later run that opens the table.
    ASSERT_TRUE(RunIn(dir, Register("later.shp", "later.tab", kPlane)).Succeeded());
    ASSERT_TRUE(WriteTextFile(dir + "/later.shp", parts));
    RunResult r = RunIn(dir, "Open Table \"later.tab\" As T\nPrint \"opened\"\n");
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_FALSE(Has(r.out, "opened")) << r.Describe();
    EXPECT_TRUE(Has(r.err, "later.shp is damaged or cut short at byte 144")) << r.Describe();
    EXPECT_FALSE(FileThere(dir + "/later.map"));
    EXPECT_FALSE(FileThere(dir + "/later.id"));
    EXPECT_TRUE(FileThere(dir + "/later.tab"));
}

TEST(ShapefileTable, ARegisteredShapefileIsReadOnly) {
    ORV_REQUIRE_FIXTURES(fx);
    std::string dir = NewRunFolder("readonly");
    // The test tries to write to the table, so it works on a copy and leaves the shared fixture
    // alone.
    CopyShapefile(fx, "points", dir, "p");
    std::string before = ReadTextFile(dir + "/p.shp");
    RunResult r = RunIn(dir, Register("p.shp", "p.tab", kPlane) +
                                 "Open Table \"p.tab\" As P\nPrint \"rows \" + TableInfo(P, 8)\n"
                                 "Insert Into P (NAME) Values (\"new\")\nPrint \"inserted\"\n");
    // Shows that the table did open; without this, a missing "inserted" could just mean that the
    // run stopped earlier.
    EXPECT_TRUE(Has(r.out, "rows 3\n")) << r.Describe();
    EXPECT_FALSE(Has(r.out, "inserted")) << r.Describe();
    // The whole file is compared byte for byte, so even a change in its header would show.
    EXPECT_EQ(ReadTextFile(dir + "/p.shp"), before);
}

}  // namespace
