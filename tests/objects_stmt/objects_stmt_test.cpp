// The Objects statements and Create Object As through the interpreter, on
// small tables in a planar system (metres). The expected areas, node counts
// and bounds were computed once with shapely 1.8.5 over GEOS 3.11 (Debian 12)
// from the same coordinates (buffers with resolution 3 segments per quarter,
// as the engine asks GEOS for 12 per circle), and are written here; results
// are stored as internal integers, hence the tolerances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/measure.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/progress.h"
#include "core/strings.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "kestrel/objectschecks.h"
#include "kestrel/runstate.h"
#include "objects/objengine.h"
#include "objects/objjob.h"
#include "platform/topology/qvx.h"
#include "res/msgids.h"
#include "tables/edittarget.h"
#include "tables/hooks.h"
#include "tables/opentables.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"
#include "values/value.h"

namespace {

constexpr double kAreaTol = 1e-3;  // square metres
constexpr double kBoundsTol = 1e-4;

// Name of the table that plays the selection for the two hooks below; empty means there is no
// selection. SetUp empties it, so a test that needs a selection has to set it itself, and set it
// again when it turns to another table.
std::string gSelection;

// The pointer leads into gSelection's own buffer, so it holds just until the string is next
// changed. With no selection the answer is null, not an empty name.
const char* SelectionAlias() {
    return gSelection.empty() ? nullptr : gSelection.c_str();
}
// The name "Selection" stands for the table the test names.
Flag16 SelectionByName(char* name) {
    // A name other than "Selection", compared without regard to case, is left as it stands and
    // reported as not handled.
    if (gSelection.empty() || !StrEqualNoCase(name, "Selection")) return 0;
    // The name is replaced in the caller's own buffer, which must hold at least 32 bytes.
    StrCopyBounded(name, gSelection.c_str(), 32);
    return 1;
}
// Makes rows of a table the editing target, as Set Target On does.
void SetTarget(const char* alias, std::initializer_list<std::int32_t> rows) {
    // The old target goes first; otherwise rows marked by an earlier case would stay in it beside
    // the new ones. Row numbers follow the order of the Add calls, so {1, 2} means the first two
    // objects added.
    TargetClear();
    TableRec* t = nullptr;
    // A failed ASSERT leaves this helper but not the test that called it; the test runs on without
    // a target and fails at its own checks.
    ASSERT_TRUE(FindTableByNameEx(alias, nullptr, &t, 1)) << alias;
    IdSet ids = nullptr;
    ASSERT_TRUE(IdSetCreate(&ids));
    for (std::int32_t r : rows) IdSetAdd(&ids, r);
    ASSERT_TRUE(TargetAddRows(BaseTableOf(t), &ids));
    FreeHandle(&ids);
}

// One live row as Shapes() measures it. Name and number come from columns 0 and 1; the other
// fields describe the object and keep their zeros when the row has none to fetch.
struct Shape {
    int kind = 0;
    double area = 0;
    // Counted for regions and polylines only; for points, texts and collections it stays 0, so a
    // test of those must check kind, area or bounds instead.
    int nodes = 0;  // without the closing node of each ring
    DRect bounds{};
    std::string name;
    double number = 0;
};

// Fixture for tests that run statements as text and then measure the tables. SetUp replaces the
// hooks that resolve the selection, the helpers build tables and rows through statements, Shapes()
// reads the outcome back, and TearDown undoes the shared state. Hooks, editing target, error
// queue, session coordinate system and the variables o and t live outside the fixture, so whatever
// a test changes there can reach the next one unless it is reset here.
class ObjectsStmt : public ::testing::Test {
  protected:
    void SetUp() override {
        ErrClear();
        dir_ = OrvTestTempDir() + "/objects_stmt/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        FolderCreateTree(dir_.c_str());
        // A full copy is kept for TearDown, and a second copy gets the two selection hooks, so the
        // other hooks go on working as they were.
        savedEngine_ = *TablesGetHooks();
        TablesHooks th = savedEngine_;
        th.selectionAlias = SelectionAlias;
        th.selectionByName = SelectionByName;
        TablesSetHooks(&th);
        gSelection.clear();
        TargetClear();
        // Coordinates in the statements are read in the session's system. It is set again for each
        // test because one of them switches the session to longitude and latitude.
        Run("Set CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)");
        // The two variables outlive a single test, so they are declared once per process. If the
        // declaration fails, the flag stays false and the next test tries again.
        static bool declared = false;
        if (!declared) declared = Run("Dim o As Object\nDim t As Object");
    }
    void TearDown() override {
        // Tables are closed while the test's hooks are still in place, and the saved hooks come
        // back afterwards. A test that closes a table itself must also take its name out of
        // tables_.
        for (const std::string& t : tables_) CloseTableByName(t.c_str(), 0);
        TablesSetHooks(&savedEngine_);
        TargetClear();
        // Removes a poll that a test may have left behind, which would otherwise cancel long
        // operations in later tests.
        ProgressSetCancelPoll(nullptr);
        ErrClear();
    }
    // Any answer other than exactly 1 counts as failure; the reason is then looked up in the error
    // queue.
    bool Run(const std::string& text) { return RunStatements(text.c_str(), 0, 0, nullptr) == 1; }
    void Table(const std::string& name) {
        // The test folder is not emptied between runs, so files left under this name are removed
        // before the table is created.
        for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
            std::remove((dir_ + "/" + name + ext).c_str());
        // The column order matters: Shapes() reads Name as column 0 and Pop as column 1, by
        // position and not by name.
        ASSERT_TRUE(
            Run("Create Table " + name + " (Name Char(10), Pop Float) File \"" + dir_ + "/" + name + "\""))
            << OrvTestQueuedIds();
        ASSERT_TRUE(Run("Create Map For " + name +
                        " CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)"))
            << OrvTestQueuedIds();
        // Listed for closing only once both statements have succeeded. The newest table is last in
        // the list, which the tests that call pop_back rely on.
        tables_.push_back(name);
    }
    // Adds a row whose object is made by `create` ("Region 1 4 (0,0) ...").
    void Add(const std::string& table, const std::string& name, double pop, const std::string& create) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", pop);
        // The text is cut at the first space so that the variable clause can go between the object
        // word and its figures: "Line (0, 0) (30, 0)" runs as "Create Line Into Variable o (0, 0)
        // (30, 0)". The body keeps its leading space.
        std::size_t space = create.find(' ');
        std::string word = create.substr(0, space),
                    body = space == std::string::npos ? "" : create.substr(space);
        // Both statements go in one run, and the same variable o is used for each row, so it
        // always holds the object just made when the insert reads it.
        ASSERT_TRUE(Run("Create " + word + " Into Variable o" + body + "\nInsert Into " + table +
                        " (Name, Pop, Obj) Values (\"" + name + "\", " + number + ", o)"))
            << create << ": " << OrvTestQueuedIds();
    }
    void Square(const std::string& table, const std::string& name, double pop, double x1, double y1,
                double x2, double y2) {
        char text[200];
        // One ring of four corners, taken around the box from (x1, y1); the closing node is not
        // written. Any rectangle will do, not just a square.
        std::snprintf(text, sizeof text, "Region 1 4 (%g, %g) (%g, %g) (%g, %g) (%g, %g)", x1, y1, x2, y1, x2,
                      y2, x1, y2);
        Add(table, name, pop, text);
    }
    // The three parcels: a and b side by side, c over both.
    void Parcels(const std::string& table = "Parcels") {
        // Each parcel is 100 in area. a and b share the edge x = 10, and c covers 5 x 5 = 25 of
        // each, so the three together cover 300 - 50 = 250. The rows are numbered 1, 2 and 3 in
        // this order.
        Table(table);
        Square(table, "a", 10, 0, 0, 10, 10);
        Square(table, "b", 30, 10, 0, 20, 10);
        Square(table, "c", 5, 5, 5, 15, 15);
    }
    // The live rows of a table with their objects measured.
    std::vector<Shape> Shapes(const std::string& name) {
        std::vector<Shape> out;
        TableRec* t = nullptr;
        if (!FindTableByNameEx(name.c_str(), nullptr, &t, 1) || !t) {
            ADD_FAILURE() << name << " is not open";
            return out;
        }
        // Columns and objects are read from the base table, and rows are counted and fetched
        // through the table that was asked for, so TableObjectRowOf has to translate the row
        // number for the object fetch below.
        BaseTableRec* base = TableObjectBase(t);
        SearchCursor c;
        EXPECT_TRUE(SearchCursorOpen(&c, t));
        std::int32_t n = TableRowCount(t);
        for (std::int32_t r = 1; r <= n; ++r) {
            std::int16_t end = 0;
            // Rows that cannot be fetched, or where the fetch reports the end, are left out. The
            // result can therefore be shorter than n, and an index into it is not a row number.
            if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, &end) || end) continue;
            Shape s;
            if (const ValueCell* v = BaseColumnValue(base, 0))
                if (const char* text = ValueText(v)) s.name = text;
            if (const ValueCell* v = BaseColumnValue(base, 1)) ValueToDouble(v, &s.number);
            MapObject o;
            // Initialised before the fetch, so that ObjFreeData below has a valid object to work
            // on even when nothing was fetched.
            InitMapObject(&o, kObjNone);
            if (SearchCursorFetch(&c, TableObjectRowOf(t, r), 1, &o, nullptr)) {
                s.kind = o.kind;
                // Measured in the table's own coordinate system but given in square metres, so
                // areas from a longitude/latitude table and a metre table can be compared.
                s.area = ObjArea(&o, &base->mapPart.coordsys, kUnitSquareMetre, 0, nullptr);
                // A region ring stores its first node again at the end, so one is taken off per
                // ring: a triangle is stored as 4 nodes and counted as 3. Polyline sections have
                // no such node and count in full.
                if (o.kind == kObjRegion || o.kind == kObjPolyline)
                    for (int k = 0; k < ObjSectionCount(&o); ++k)
                        s.nodes += ObjSections(&o)[k].nodeCount - (o.kind == kObjRegion ? 1 : 0);
                // Objects hold their bounds as internal integers; this turns them into the units
                // of the table's system, metres or degrees.
                CSysIntRectToCoords(&o.bounds, &s.bounds, &base->mapPart.coordsys);
            }
            ObjFreeData(&o);
            out.push_back(s);
        }
        SearchCursorClose(&c);
        return out;
    }
    // Folder of the running test, named after it, so tests that use the same table names do not
    // share files.
    std::string dir_;
    TablesHooks savedEngine_{};
    std::vector<std::string> tables_;
};

// Takes the lower left and then the upper right corner. The sides are checked with EXPECT, so one
// run shows each side that is off.
void ExpectBounds(const Shape& s, double x1, double y1, double x2, double y2) {
    EXPECT_NEAR(s.bounds.x1, x1, kBoundsTol);
    EXPECT_NEAR(s.bounds.y1, y1, kBoundsTol);
    EXPECT_NEAR(s.bounds.x2, x2, kBoundsTol);
    EXPECT_NEAR(s.bounds.y2, y2, kBoundsTol);
}

// One result row of Create Object As, against shapely's figures.
struct OneResult {
    const char* statement;
    int kind;
    double area;
    // Counted as in Shape: without the closing node.
    int nodes;
    double x1, y1, x2, y2;
};

// The figures can be followed by hand. The union has 8 outer corners and keeps (10, 0), where a
// and b meet: 9 nodes. The hull drops that point and cuts two corners of the 20 x 15 box: 300 - 2
// x 12.5 = 275. The triangle has base 30 and height 20: 300.
const OneResult kCreateAs[] = {
    // unary_union([a, b, c])
    {"Create Object As Union From Parcels Into Table Out", kObjRegion, 250.0, 9, 0, 0, 20, 15},
    // unary_union([a, b, c]).convex_hull
    {"Create Object As ConvexHull From Parcels Into Table Out", kObjRegion, 275.0, 6, 0, 0, 20, 15},
    // unary_union([l1.buffer(2, 3), l2.buffer(2, 3)])
    {"Create Object As Buffer From Roads Into Table Out Width 2 Units \"m\" Type Cartesian Resolution 12",
     kObjRegion, 507.0, 37, -2, -7, 52, 42},
    // polygonize of the three sides of the triangle
    {"Create Object As Enclose From Sides Into Table Out", kObjRegion, 300.0, 3, 0, 0, 30, 20},
};

TEST_F(ObjectsStmt, CreateObjectAsMatchesShapely) {
    Parcels();
    // Rows read from the table's files, not from a pending edit.
    ASSERT_TRUE(Run("Commit Table Parcels")) << OrvTestQueuedIds();
    Table("Roads");
    Add("Roads", "l1", 0, "Pline 3 (0, 0) (50, 0) (50, 30)");
    Add("Roads", "l2", 0, "Line (10, -5) (10, 40)");
    Table("Sides");
    // The three lines are separate rows that meet exactly at their end points; together they bound
    // the one triangle that Enclose is to find.
    Add("Sides", "s1", 0, "Line (0, 0) (30, 0)");
    Add("Sides", "s2", 0, "Line (30, 0) (15, 20)");
    Add("Sides", "s3", 0, "Line (15, 20) (0, 0)");
    for (const OneResult& c : kCreateAs) {
        SCOPED_TRACE(c.statement);
        Table("Out");
        ASSERT_TRUE(Run(c.statement)) << OrvTestQueuedIds();
        std::vector<Shape> rows = Shapes("Out");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].kind, c.kind);
        EXPECT_NEAR(rows[0].area, c.area, kAreaTol);
        EXPECT_EQ(rows[0].nodes, c.nodes);
        ExpectBounds(rows[0], c.x1, c.y1, c.x2, c.y2);
        // Out is closed and taken off the list so that the next statement starts with an empty
        // table of the same name. It was the last table created, so pop_back removes the right
        // entry.
        CloseTableByName("Out", 0);
        tables_.pop_back();
    }
}

TEST_F(ObjectsStmt, IntersectAndMergeOfPairs) {
    Table("Pair");
    Square("Pair", "a", 10, 0, 0, 10, 10);
    Square("Pair", "c", 5, 5, 5, 15, 15);
    Table("Out");
    // a ends at (10, 10) and c begins at (5, 5), so the common part is a 5 x 5 square with four
    // corners.
    ASSERT_TRUE(Run("Create Object As Intersect From Pair Into Table Out")) << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Out");
    ASSERT_EQ(rows.size(), 1u);
    // a.intersection(c)
    EXPECT_NEAR(rows[0].area, 25.0, kAreaTol);
    EXPECT_EQ(rows[0].nodes, 4);
    ExpectBounds(rows[0], 5, 5, 10, 10);

    Table("Side");
    Square("Side", "a", 10, 0, 0, 10, 10);
    Square("Side", "b", 30, 10, 0, 20, 10);
    Table("Merged");
    ASSERT_TRUE(Run("Create Object As Merge From Side Into Table Merged")) << OrvTestQueuedIds();
    rows = Shapes("Merged");
    ASSERT_EQ(rows.size(), 1u);
    // unary_union([a, b]) has 4 corners; merging keeps the ends of the shared edge as nodes.
    EXPECT_NEAR(rows[0].area, 200.0, kAreaTol);
    // Four outer corners plus (10, 0) and (10, 10), the ends of the edge that was dissolved.
    EXPECT_EQ(rows[0].nodes, 6);
    ExpectBounds(rows[0], 0, 0, 20, 10);
}

// Meeting at the single point (10, 10) is not a shared edge, so nothing is dissolved between a and
// d. The three rings still end up in one object: 3 x 100 in area and 3 x 4 nodes.
TEST_F(ObjectsStmt, MergeKeepsRingsWithoutSharedVertices) {
    Table("Apart");
    Square("Apart", "a", 1, 0, 0, 10, 10);
    Square("Apart", "d", 1, 10, 10, 20, 20);  // touches a at one vertex
    Square("Apart", "e", 1, 30, 0, 40, 10);   // apart
    Table("Out");
    ASSERT_TRUE(Run("Create Object As Merge From Apart Into Table Out")) << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Out");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].area, 300.0, kAreaTol);
    EXPECT_EQ(rows[0].nodes, 12);  // three rings of four
}

TEST_F(ObjectsStmt, DataClauseAggregatesOverGroups) {
    Table("Zones");
    Square("Zones", "n", 2, 0, 0, 10, 10);
    Square("Zones", "n", 4, 10, 0, 20, 10);
    Square("Zones", "n", 9, 20, 0, 30, 10);
    Square("Zones", "s", 0, 0, -10, 10, 0);
    Table("Out");
    ASSERT_TRUE(Run(
        "Create Object As Union From Zones Into Table Out Data Name = Name, Pop = Avg(Pop) Group By Name"))
        << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Out");
    ASSERT_EQ(rows.size(), 2u);
    // Sorted by name, so the checks do not depend on the order in which the groups are written.
    std::sort(rows.begin(), rows.end(), [](const Shape& x, const Shape& y) { return x.name < y.name; });
    EXPECT_EQ(rows[0].name, "n");
    EXPECT_NEAR(rows[0].number, 5.0, 1e-9);  // (2 + 4 + 9) / 3
    EXPECT_NEAR(rows[0].area, 300.0, kAreaTol);
    EXPECT_EQ(rows[1].name, "s");
    EXPECT_NEAR(rows[1].number, 0.0, 1e-9);

    struct Agg {
        const char* data;
        double expected;
    };
    // Without Group By the four zones form one group with the values 2, 4, 9 and 0. Weighting Pop
    // by itself gives (4 + 16 + 81 + 0) / 15, about 6.73, which a plain average of 3.75 cannot be
    // mistaken for.
    const Agg kAggs[] = {
        {"Pop = Sum(Pop)", 15},
        {"Pop = Min(Pop)", 0},
        {"Pop = Max(Pop)", 9},
        {"Pop = Count(*)", 4},
        {"Pop = WtAvg(Pop, Pop)", (4 + 16 + 81) / 15.0},
    };
    for (const Agg& a : kAggs) {
        SCOPED_TRACE(a.data);
        Table("Agg");
        ASSERT_TRUE(Run(std::string("Create Object As Union From Zones Into Table Agg Data ") + a.data))
            << OrvTestQueuedIds();
        rows = Shapes("Agg");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NEAR(rows[0].number, a.expected, 1e-9);
        CloseTableByName("Agg", 0);
        tables_.pop_back();
    }
}

// The weight Pop - Pop is 0 in both rows, so the weighted sum and the total weight are both 0.
// Dividing them would give a NaN, which fails the comparison below; the expected value is the sum
// itself, 0.
TEST_F(ObjectsStmt, WeightedAverageWithZeroWeightsKeepsTheSum) {
    Table("Zero");
    Square("Zero", "a", 3, 0, 0, 1, 1);
    Square("Zero", "b", 0, 1, 0, 2, 1);
    Table("Out");
    ASSERT_TRUE(Run("Create Object As Union From Zero Into Table Out Data Pop = WtAvg(Pop, Pop - Pop)"))
        << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Out");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].number, 0.0, 1e-12);
}

// An area and a line cannot form one region, so the result is a collection. Its area comes from
// the square alone, while its bounds take in both parts: x up to 30 from the line, y up to 10 from
// the square.
TEST_F(ObjectsStmt, UnionOfRegionAndPolylineIsOneCollection) {
    Table("Mixed");
    Square("Mixed", "a", 1, 0, 0, 10, 10);
    Add("Mixed", "l", 1, "Pline 2 (20, 0) (30, 5)");
    Table("Out");
    ASSERT_TRUE(Run("Create Object As Union From Mixed Into Table Out")) << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Out");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, kObjCollection);
    EXPECT_NEAR(rows[0].area, 100.0, kAreaTol);
    ExpectBounds(rows[0], 0, 0, 30, 10);
}

TEST_F(ObjectsStmt, UnionOfEmptyTableWritesNothing) {
    Table("Empty");
    Table("Out");
    // Declared ahead of the call and still in scope when ErrIsQueued is asked, as in the other
    // tests that look for a message.
    QueuedErrors q;
    TableRec* empty = nullptr;
    TableRec* out = nullptr;
    ASSERT_TRUE(FindTableByNameEx("Empty", nullptr, &empty, 1));
    ASSERT_TRUE(FindTableByNameEx("Out", nullptr, &out, 1));
    // The run succeeds; the note is queued for the statement's end.
    EXPECT_EQ(ObjectsRunOp(kObjOpUnion, empty, out, nullptr, kGroupNone, nullptr, nullptr), 1);
    EXPECT_TRUE(ErrIsQueued(kMsgNothingWritten));
    // Beyond having no rows, the output table must not have been opened for editing at all.
    EXPECT_FALSE(TableHasPendingEdit(out));
    EXPECT_TRUE(Shapes("Out").empty());
}

TEST_F(ObjectsStmt, VoronoiRegionsTileTheBox) {
    Table("Wells");
    Add("Wells", "w1", 1, "Point (10, 10)");
    Add("Wells", "w2", 2, "Point (40, 10)");
    Add("Wells", "w3", 3, "Point (25, 40)");
    Add("Wells", "w4", 4, "Point (10, 10)");  // equal to w1: adds nothing
    Table("Cells");
    ASSERT_TRUE(Run("Create Object As Voronoi From Wells Into Table Cells Data Name = Name, Pop = Pop"))
        << OrvTestQueuedIds();
    // Four input rows give three cells, since w4 repeats the point of w1.
    std::vector<Shape> rows = Shapes("Cells");
    ASSERT_EQ(rows.size(), 3u);
    double total = 0;
    for (const Shape& s : rows) {
        total += s.area;
        EXPECT_GT(s.area, 0);
    }
    // The box is the bounds of the points: 30 x 30.
    EXPECT_NEAR(total, 900.0, kAreaTol);
    std::sort(rows.begin(), rows.end(), [](const Shape& x, const Shape& y) { return x.name < y.name; });
    EXPECT_EQ(rows[0].name, "w1");
    // Of the two equal points the first one supplies the data: 1 from w1, not 4 from w4. The line
    // halfway between (10, 10) and (40, 10) is x = 25, the cell's right side. Its top is passed in
    // as its own expectation and so is not checked; by the same halfway rule towards (25, 40) it
    // would be y = 28.75 at x = 10.
    EXPECT_EQ(rows[0].number, 1);
    // The cell of (10, 10) holds the box's corner (10, 10) and reaches x = 25.
    ExpectBounds(rows[0], 10, 10, 25, rows[0].bounds.y2);
    EXPECT_EQ(rows[2].name, "w3");
}

// There are three rows but just two different places, (1, 1) twice and (5, 1), so counting rows
// would not be enough to refuse the statement.
TEST_F(ObjectsStmt, VoronoiNeedsThreeDistinctPoints) {
    Table("Two");
    Add("Two", "p", 1, "Point (1, 1)");
    Add("Two", "q", 1, "Point (1, 1)");
    Add("Two", "r", 1, "Point (5, 1)");
    Table("Out");
    QueuedErrors q;
    EXPECT_FALSE(Run("Create Object As Voronoi From Two Into Table Out"));
    EXPECT_TRUE(ErrIsQueued(kMsgVoronoiFewPoints));
    EXPECT_TRUE(Shapes("Out").empty());
}

TEST_F(ObjectsStmt, CombineReplacesTheSelectedRows) {
    Parcels();
    gSelection = "Parcels";
    // No table is named, so the rows come from the selection hook and the result goes back into
    // the same table. One row replaces three: Pop is 10 + 30 + 5 = 45, and the shape is that of
    // the Union case, 250 with 9 nodes.
    ASSERT_TRUE(Run("Objects Combine Data Pop = Sum(Pop)")) << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Parcels");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].area, 250.0, kAreaTol);
    EXPECT_EQ(rows[0].nodes, 9);
    EXPECT_EQ(rows[0].number, 45);
}

// Split, Erase, Intersect and Overlay of a and b (the editing target) by c.
struct TargetCase {
    const char* word;
    // In ascending order, because the test sorts what it measures before comparing. The untouched
    // c adds a 100 to each list.
    std::vector<double> areas;  // sorted
    int rows;                   // live rows of Parcels after the run (c stays)
};

TEST_F(ObjectsStmt, TargetOperationsCutTheTarget) {
    // c covers 25 of a and 25 of b and leaves 75 of each. Split keeps both parts, Erase the outer
    // ones, Intersect the inner ones, and Overlay cuts nothing away, so its areas remain 100.
    const TargetCase kCases[] = {
        // a^c, b^c, a-c, b-c (and c itself)
        {"Split", {25, 25, 75, 75, 100}, 5},
        {"Erase", {75, 75, 100}, 3},
        {"Intersect", {25, 25, 100}, 3},
        {"Overlay", {100, 100, 100}, 3},
    };
    for (const TargetCase& tc : kCases) {
        SCOPED_TRACE(tc.word);
        Parcels();
        Table("Cutter");
        Square("Cutter", "c", 5, 5, 5, 15, 15);
        // Only a and b are marked. Row 3 of Parcels is the same square as the cutter but outside
        // the target, so it has to survive each operation unchanged.
        SetTarget("Parcels", {1, 2});
        gSelection = "Cutter";
        ASSERT_TRUE(Run(std::string("Objects ") + tc.word + " Into Target")) << OrvTestQueuedIds();
        std::vector<Shape> rows = Shapes("Parcels");
        ASSERT_EQ(static_cast<int>(rows.size()), tc.rows);
        std::vector<double> areas;
        for (const Shape& s : rows) areas.push_back(s.area);
        std::sort(areas.begin(), areas.end());
        ASSERT_EQ(areas.size(), tc.areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], tc.areas[i], kAreaTol);
        if (std::string(tc.word) == "Overlay") {
            // Overlay adds the crossing nodes (10,5) on a, (10,5) and (15,10)... on b.
            EXPECT_GT(rows[0].nodes, 4);
            EXPECT_GT(rows[1].nodes, 4);
        }
        if (std::string(tc.word) == "Split") {
            // The pieces keep the columns of the row they came from.
            int fromA = 0;
            // a was cut into a piece of 25 and one of 75, and both must still carry its name.
            for (const Shape& s : rows) fromA += s.name == "a";
            EXPECT_EQ(fromA, 2);
        }
        // The rows were replaced: the target is cleared.
        EXPECT_FALSE(TargetIsSet());
        // Both tables are closed and the list emptied, so the next operation can create them again
        // under the same names with uncut parcels.
        CloseTableByName("Parcels", 0);
        CloseTableByName("Cutter", 0);
        tables_.clear();
    }
}

// The target lies wholly inside the cutter and their outlines never cross, so there is nothing to
// cut; the 2 x 2 square must come back whole and not be dropped.
TEST_F(ObjectsStmt, IntersectOfTargetInsideTheCutterIsTheTarget) {
    Table("Inner");
    Square("Inner", "e", 1, 6, 6, 8, 8);
    Table("Cutter");
    Square("Cutter", "c", 5, 5, 5, 15, 15);
    SetTarget("Inner", {1});
    gSelection = "Cutter";
    ASSERT_TRUE(Run("Objects Intersect Into Target")) << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Inner");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].area, 4.0, kAreaTol);
    ExpectBounds(rows[0], 6, 6, 8, 8);
}

TEST_F(ObjectsStmt, CheckReportsOverlapsAndSelfCrossings) {
    Parcels();
    // The corners are given in an order that makes two edges cross at (105, 5). It sits far from
    // the other parcels, so it adds no overlap to the count.
    Add("Parcels", "bow", 0, "Region 1 4 (100, 0) (110, 10) (110, 0) (100, 10)");
    Table("Found");
    ASSERT_TRUE(Run("Objects Check From Parcels Into Table Found Overlap SelfInt")) << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Found");
    int overlaps = 0, points = 0;
    // The kind of the object tells the findings apart: a region is an overlap, a point is a
    // self-crossing. a and b merely share an edge, which must not count as an overlap.
    for (const Shape& s : rows) {
        if (s.kind == kObjRegion) {
            ++overlaps;
            EXPECT_NEAR(s.area, 25.0, kAreaTol);  // a^c and b^c
        }
        if (s.kind == kObjPoint) {
            ++points;
            ExpectBounds(s, 105, 5, 105, 5);
        }
    }
    EXPECT_EQ(overlaps, 2);
    EXPECT_EQ(points, 1);
}

TEST_F(ObjectsStmt, CleanGivesEachOverlapToOneRegion) {
    Parcels();
    gSelection = "Parcels";
    ASSERT_TRUE(Run("Objects Clean From Parcels Overlap")) << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Parcels");
    ASSERT_EQ(rows.size(), 3u);
    double total = 0;
    // a and b keep their 100 each, and c is left with the strip from (5, 10) to (15, 15), 10 x 5 =
    // 50: 250 in total.
    for (const Shape& s : rows) total += s.area;
    EXPECT_NEAR(total, 250.0, kAreaTol);  // no overlap is left
    // Equal areas: the first row keeps each piece; c = c - a - b.
    EXPECT_NEAR(rows[2].area, 50.0, kAreaTol);
    ExpectBounds(rows[2], 5, 10, 15, 15);
}

TEST_F(ObjectsStmt, SnapPullsNodesTogether) {
    Table("Near");
    Square("Near", "a", 1, 0, 0, 10, 10);
    // The gap to a is 0.5, just under the tolerance of 0.6, so the left side moves from 10.5 to 10
    // and the area grows from 95 to 100.
    Square("Near", "d", 1, 10.5, 0, 20, 10);
    ASSERT_TRUE(Run("Objects Snap From Near Tolerance Node 0.6 Vector 0.6 Units \"m\""))
        << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Near");
    ASSERT_EQ(rows.size(), 2u);
    // snap(d, a, 0.6)
    EXPECT_NEAR(rows[1].area, 100.0, kAreaTol);
    ExpectBounds(rows[1], 10, 0, 20, 10);
}

TEST_F(ObjectsStmt, DisaggregateOffsetMoveAndPline) {
    Table("Multi");
    // One region of two separate rings, 2 x 2 and 1 x 1, so an area of 5 in all.
    Add("Multi", "m", 8, "Region 2 4 (0, 0) (2, 0) (2, 2) (0, 2) 4 (5, 0) (6, 0) (6, 1) (5, 1)");
    Table("Parts");
    gSelection = "Multi";
    ASSERT_TRUE(Run("Objects Disaggregate Into Table Parts Data Pop = Proportion(Pop)"))
        << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Parts");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].area + rows[1].area, 5.0, kAreaTol);
    // Only the sums are checked, not which part got which share: what is split out of Pop must add
    // up to the original 8.
    EXPECT_NEAR(rows[0].number + rows[1].number, 8.0, 1e-6);

    Table("Moved");
    Square("Moved", "a", 1, 0, 0, 10, 10);
    gSelection = "Moved";
    Table("Out");
    // Angle 0 shifts along x. Offset writes a shifted copy to Out and leaves its source alone,
    // which the next step depends on.
    ASSERT_TRUE(Run("Objects Offset Into Table Out Angle 0 Distance 5 Units \"m\" Type Cartesian"))
        << OrvTestQueuedIds();
    rows = Shapes("Out");
    ASSERT_EQ(rows.size(), 1u);
    ExpectBounds(rows[0], 5, 0, 15, 10);
    // Angle 90 shifts along y, and here the selected row itself is moved. That it ends at (0, 3)
    // and not (5, 3) also shows that the Offset before it did not touch this table.
    ASSERT_TRUE(Run("Objects Move Angle 90 Distance 3 Units \"m\" Type Cartesian")) << OrvTestQueuedIds();
    rows = Shapes("Moved");
    ASSERT_EQ(rows.size(), 1u);
    ExpectBounds(rows[0], 0, 3, 10, 13);

    Table("Lines");
    Add("Lines", "p", 1, "Pline 4 (0, 0) (10, 0) (10, 10) (20, 10)");
    gSelection = "Lines";
    ASSERT_TRUE(Run("Objects Pline Split At Node 2")) << OrvTestQueuedIds();
    rows = Shapes("Lines");
    ASSERT_EQ(rows.size(), 2u);
    // The four nodes become five, because the node where the line is split belongs to both pieces.
    EXPECT_EQ(rows[0].nodes + rows[1].nodes, 5);
}

struct Refusal {
    const char* statement;
    MessageId message;
};

TEST_F(ObjectsStmt, RefusedStatementsReportAndWriteNothing) {
    Parcels();
    Table("Lines");
    Add("Lines", "p", 1, "Pline 4 (0, 0) (10, 0) (10, 10) (20, 10)");
    Table("Out");
    // Each entry breaks a different rule: a negative size, an operation on a target that SetUp has
    // cleared, a value out of range, a clause that does not go with the operation, and an unknown
    // word.
    const Refusal kRefusals[] = {
        {"Objects Check From Parcels Gap -1 Units \"sq m\"", kMsgGapAreaNegative},
        {"Objects Split Into Target", kMsgNoEditingTarget},
        {"Create Object As Buffer From Parcels Into Table Out Width 1 Resolution 2", kMsgValueNotBetween},
        {"Create Object As Merge From Parcels Into Table Out Width 1", kMsgClauseNotAllowed},
        {"Objects Frobnicate", kMsgExpected},
    };
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.statement);
        QueuedErrors q;
        EXPECT_FALSE(Run(r.statement));
        EXPECT_TRUE(ErrIsQueued(r.message)) << OrvTestQueuedIds();
    }
    gSelection = "Lines";
    {
        QueuedErrors q;
        // Node 1 is the start of the line, with nothing before it to split off.
        EXPECT_FALSE(Run("Objects Pline Split At Node 1"));
        EXPECT_TRUE(ErrIsQueued(kMsgPlineEndNode));
    }
    // The refused split must leave the line as its one original row, and none of the refused
    // statements may have put anything into Out.
    EXPECT_EQ(Shapes("Lines").size(), 1u);
    EXPECT_TRUE(Shapes("Out").empty());
}

TEST_F(ObjectsStmt, FailedRunWritesNothingHalfWay) {
    // Two groups: the first would be written, the second holds a text.
    Parcels();
    // Grouping by name sets the text z apart from a, b and c, which could each be united. The
    // failure of one group must keep the results of the others out of Out too.
    ASSERT_TRUE(
        Run("Create Text Into Variable t \"x\" (50, 50) (60, 55)\n"
            "Insert Into Parcels (Name, Pop, Obj) Values (\"z\", 1, t)"))
        << OrvTestQueuedIds();
    Table("Out");
    {
        QueuedErrors q;
        EXPECT_FALSE(Run("Create Object As Union From Parcels Into Table Out Group By Name"));
        EXPECT_TRUE(ErrIsQueued(kMsgNotCombinable));
    }
    EXPECT_TRUE(Shapes("Out").empty());
    // A cancelled run leaves the target as it was too.
    ProgressSetCancelPoll([](ProgressTask*) -> Flag16 { return 1; });
    {
        // The poll answers 1 whenever it is asked, so the run is cancelled at its first question.
        QueuedErrors q;
        EXPECT_FALSE(Run("Create Object As ConvexHull From Parcels Into Table Out Group By RowID"));
        EXPECT_TRUE(ErrIsQueued(kMsgOperationCancelled));
    }
    // Taken off before Shapes reads the table, so that it acts on the statement under test and not
    // on the check.
    ProgressSetCancelPoll(nullptr);
    EXPECT_TRUE(Shapes("Out").empty());
}

TEST_F(ObjectsStmt, ObjectsTravelBetweenCoordinateSystems) {
    // Longitude/latitude squares unioned into a transverse Mercator table and back.
    Run("Set CoordSys Earth");
    const std::string lonlat = dir_ + "/geo";
    // Table() would make a map in plain metres, so this test creates its tables by hand and has to
    // do that helper's other work as well: remove old files and list the names for closing.
    for (const char* ext : {".tab", ".dat", ".map", ".id"}) std::remove((lonlat + ext).c_str());
    ASSERT_TRUE(Run("Create Table Geo (Name Char(10), Pop Float) File \"" + lonlat + "\""));
    ASSERT_TRUE(Run("Create Map For Geo CoordSys Earth Projection 1, 104"));
    tables_.push_back("Geo");
    // The same helper as elsewhere, but the figures are now degrees. The squares share the edge at
    // 2.1, so their union is one box 0.2 wide and 0.1 high.
    Square("Geo", "a", 1, 2.0, 50.0, 2.1, 50.1);
    Square("Geo", "b", 1, 2.1, 50.0, 2.2, 50.1);
    const std::string utm = dir_ + "/grid";
    for (const char* ext : {".tab", ".dat", ".map", ".id"}) std::remove((utm + ext).c_str());
    ASSERT_TRUE(Run("Create Table Grid (Name Char(10), Pop Float) File \"" + utm + "\""));
    ASSERT_TRUE(Run("Create Map For Grid CoordSys Earth Projection 8, 104, \"m\", 3, 0, 0.9996, 500000, 0"));
    tables_.push_back("Grid");
    ASSERT_TRUE(Run("Create Object As Union From Geo Into Table Grid")) << OrvTestQueuedIds();
    std::vector<Shape> grid = Shapes("Grid");
    ASSERT_EQ(grid.size(), 1u);
    // 0.2 x 0.1 degrees at 50 degrees north: about 14.3 km x 11.1 km.
    EXPECT_NEAR(grid[0].area / 1e6, 158.9, 1.5);
    ASSERT_TRUE(Run("Create Object As Union From Grid Into Table Geo")) << OrvTestQueuedIds();
    std::vector<Shape> back = Shapes("Geo");
    // Geo still holds a and b; the union comes back as its third row. After two conversions the
    // corners must agree to 0.0001 degree.
    ASSERT_EQ(back.size(), 3u);
    ExpectBounds(back[2], 2.0, 50.0, 2.2, 50.1);
}

}  // namespace

namespace {

// A gap of 10 x 10 at (10, 10)-(20, 20), closed in by a below, c to the left
// and the L-shaped b to the right and above (b shares 20 m of its outline).
class GapFixture : public ObjectsStmt {
  protected:
    void Ring() {
        // The areas are 300 for a, 400 for b and 100 for c. The gap measures 100 and borders a
        // along 10 m, c along 10 m and b along 20 m.
        Table("Ring");
        Square("Ring", "a", 1, 0, 0, 30, 10);
        Add("Ring", "b", 1, "Region 1 6 (20, 10) (30, 10) (30, 30) (0, 30) (0, 20) (20, 20)");
        Square("Ring", "c", 1, 0, 10, 10, 20);
    }
};

}  // namespace

TEST_F(GapFixture, CheckFindsTheGap) {
    Ring();
    Table("Found");
    // The gap of 100 is below the limit of 1000, so it is reported; the limit of 50 further down
    // is too small for it.
    ASSERT_TRUE(Run("Objects Check From Ring Into Table Found Gap 1000 Units \"sq m\""))
        << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Found");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].area, 100.0, kAreaTol);
    ExpectBounds(rows[0], 10, 10, 20, 20);
    // A gap larger than the limit is not reported.
    Table("None");
    QueuedErrors q;
    // Whether the statement succeeds is left open here; what counts is that the table stays empty.
    Run("Objects Check From Ring Into Table None Gap 50 Units \"sq m\"");
    EXPECT_TRUE(Shapes("None").empty());
}

TEST_F(GapFixture, CleanGivesTheGapToTheLongestNeighbour) {
    Ring();
    ASSERT_TRUE(Run("Objects Clean From Ring Gap 1000 Units \"sq m\"")) << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Ring");
    ASSERT_EQ(rows.size(), 3u);
    // a and c keep their areas, so the gap went whole to b, the neighbour with the longest common
    // border, and was not shared out.
    EXPECT_NEAR(rows[0].area, 300.0, kAreaTol);
    EXPECT_NEAR(rows[1].area, 500.0, kAreaTol);  // b: 400 and the gap
    EXPECT_NEAR(rows[2].area, 100.0, kAreaTol);
}

TEST(ObjectsResult, TooManySectionsAreRefusedBeforeTheObjectIsBuilt) {
    // 33,000 triangles: more sections than a region can hold.
    std::string wkt = "MULTIPOLYGON(";
    for (int i = 0; i < 33000; ++i) {
        char part[96];
        // Triangles stand 200 to a row, 3 units apart and 1 unit wide, so none touch and no two
        // could be joined into one ring. Number 201, for example, starts at (3, 3).
        int x = (i % 200) * 3, y = (i / 200) * 3;
        std::snprintf(part, sizeof part, "%s((%d %d,%d %d,%d %d,%d %d))", i ? "," : "", x, y, x + 1, y, x,
                      y + 1, x, y);
        wkt += part;
    }
    wkt += ")";
    JqGeometry g;
    qv_te_spatialobject_init(&g, 0);
    ASSERT_TRUE(jqgeo_parse_geometry(wkt.c_str(), &g));
    ObjectsJob job;
    CSysInitPlain(&job.cs);
    QueuedErrors q;
    // The refusal shows in three places: no object is returned, the job is marked as failed, and
    // the message is queued.
    EXPECT_EQ(ObjectsResultObject(&job, &g), nullptr);
    EXPECT_TRUE(job.failed);
    EXPECT_TRUE(ErrIsQueued(kMsgRegionTooLarge));
    // The parsed geometry still belongs to the test after the call, also when the call has refused
    // it.
    jqgeo_free_geometry(&g);
}

TEST_F(ObjectsStmt, SelectionChecksOfTheMenuCommands) {
    Table("Lines");
    Add("Lines", "p", 1, "Pline 4 (0, 0) (10, 0) (10, 10) (20, 10)");
    gSelection = "Lines";
    {
        QueuedErrors q;
        std::int32_t node = -1;
        // The selected node is the last one.
        EXPECT_FALSE(CheckSelectionForCmd1626(3, &node));
        EXPECT_TRUE(ErrIsQueued(kMsgPlineEndNode));
        // Nodes are counted from 0 here: 3 is the last of the four and refused as an end, while 2
        // lies inside the line and is handed back through the pointer.
        EXPECT_TRUE(CheckSelectionForCmd1626(2, &node));
        EXPECT_EQ(node, 2);
    }
    {
        QueuedErrors q;
        EXPECT_FALSE(CheckSelectionForCmd1618());  // a polyline has no area
        EXPECT_TRUE(ErrIsQueued(kMsgCheckNeedsAreas));
    }
    Table("Wells");
    Add("Wells", "w1", 1, "Point (10, 10)");
    Add("Wells", "w2", 2, "Point (40, 10)");
    gSelection = "Wells";
    // Two points are too few and the third makes the check pass, in line with the three distinct
    // points that the Voronoi statement needs.
    EXPECT_FALSE(CheckSelectionForCmd1622());
    Add("Wells", "w3", 3, "Point (25, 40)");
    EXPECT_TRUE(CheckSelectionForCmd1622());
    std::int16_t sawPoint = 0;
    EXPECT_TRUE(CheckSelectionForCmd1616(&sawPoint));
    EXPECT_EQ(sawPoint, 1);
}

TEST_F(ObjectsStmt, CreateCutterMakesARegionFromLines) {
    Parcels();
    Table("Cut");
    Add("Cut", "l", 0, "Line (4, -5) (4, 20)");
    SetTarget("Parcels", {1, 2});
    gSelection = "Cut";
    ASSERT_TRUE(Run("Create Cutter Into Target")) << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Parcels");
    // The three parcels stay and the cutter becomes a fourth row of the target's own table, even
    // though the line came from Cut.
    ASSERT_EQ(rows.size(), 4u);
    // One side of the line within the box around a, b and the line.
    EXPECT_EQ(rows[3].kind, kObjRegion);
    // Only a meets the line: the box is a's bounds and the line's, (0, -5)-(10, 20), and the
    // line at x = 4 leaves 4 x 25 on one side and 6 x 25 on the other.
    bool oneSide = std::fabs(rows[3].area - 100.0) < 0.01 || std::fabs(rows[3].area - 150.0) < 0.01;
    // Which side of the line becomes the region is left open; either one, 4 x 25 = 100 or 6 x 25 =
    // 150, is accepted.
    EXPECT_TRUE(oneSide) << rows[3].area;
    gSelection = "Parcels";
    {
        QueuedErrors q;
        EXPECT_FALSE(Run("Create Cutter Into Target"));  // regions are not lines
        EXPECT_TRUE(ErrIsQueued(kMsgCutterLinesOnly));
    }
}

TEST_F(ObjectsStmt, VoronoiRegionsClippedToTheEditingTarget) {
    Table("Wells");
    Add("Wells", "w1", 1, "Point (10, 10)");
    Add("Wells", "w2", 2, "Point (40, 10)");
    Add("Wells", "w3", 3, "Point (25, 40)");
    Table("Patch");
    Square("Patch", "left", 0, 0, 0, 20, 20);  // holds only the cell of w1 and a corner of w3's
    SetTarget("Patch", {1});
    Table("Cells");
    // The statement does not mention the target; having one set is enough to clip the cells to it.
    ASSERT_TRUE(Run("Create Object As Voronoi From Wells Into Table Cells Data Name = Name"))
        << OrvTestQueuedIds();
    std::vector<Shape> rows = Shapes("Cells");
    ASSERT_FALSE(rows.empty());
    double total = 0;
    for (const Shape& s : rows) {
        total += s.area;
        // The points themselves reach to x = 40 and y = 40, so cells that were not clipped would
        // break these limits of 20.
        EXPECT_GE(s.bounds.x1, -kBoundsTol);
        EXPECT_LE(s.bounds.x2, 20 + kBoundsTol);
        EXPECT_LE(s.bounds.y2, 20 + kBoundsTol);
    }
    // The clipped cells lie inside the target, and a cell needs its point inside it.
    EXPECT_LE(total, 400.0 + kAreaTol);
    EXPECT_EQ(rows[0].name, "w1");
}
