// Object operations from statements: the set operations over the topology
// session and the spatial operators of expressions. Areas from shapely over
// the same squares: union 175, intersection 25, difference 75, hull 200.
#include "tests/kestrel/kestrel_test_util.h"

namespace {

// The expression is what follows Print. The expected text is the line it prints, or the word error
// and a message number.
struct OpCase {
    const char* expression;
    const char* printed;
};

// Gives each test squares a and b of side 10 that share a 5 by 5 corner, a line l that crosses a
// at height 2, and a point p inside a. The variable far is declared but holds no object until a
// test creates one.
class ObjectOps : public ::testing::Test {
  protected:
    void SetUp() override {
        QueuedErrors q;
        ASSERT_EQ(RunStatements("Dim a As Object\nDim b As Object\nDim l As Object\nDim p As Object\n"
                                "Dim far As Object",
                                0, 0, nullptr),
                  1);
        // A flat plane in miles makes lengths and areas plain arithmetic on the coordinates.
        ASSERT_EQ(RunStatements("Set CoordSys NonEarth Units \"mi\" Bounds (-100, -100) (100, 100)\n"
                                "Create Region Into Variable a 1 4 (0, 0) (10, 0) (10, 10) (0, 10)\n"
                                "Create Region Into Variable b 1 4 (5, 5) (15, 5) (15, 15) (5, 15)\n"
                                "Create Pline Into Variable l 2 (-5, 2) (20, 2)\n"
                                "Create Point Into Variable p (2, 2)",
                                0, 0, nullptr),
                  1)
            << OrvTestQueuedIds();
    }
    // The variables go with the test: later tests name table columns a and b.
    void TearDown() override {
        RunStatements("Undim a\nUndim b\nUndim l\nUndim p\nUndim far", 0, 0, nullptr);
    }
    // Evaluates an expression by running it as a Print statement and gives the last line printed.
    // A failed run gives the word error and a number, so one table of cases can hold both results
    // and refusals.
    std::string Print(const std::string& expression) {
        PrintCapture capture;
        QueuedErrors q;
        std::string stmt = "Print " + expression;
        if (!RunStatements(stmt.c_str(), 0, 0, nullptr)) {
            // The first report is the function's; the statement's own follows it.
            std::string ids = OrvTestQueuedIds();
            // The numbers are separated by commas. When there is just one, find gives npos and
            // substr takes the whole string.
            return "error " + ids.substr(0, ids.find(','));
        }
        return PrintCapture::Lines().empty() ? "" : PrintCapture::Lines().back();
    }
};

TEST_F(ObjectOps, SetOperationsMatchShapely) {
    // The areas follow from the squares: 100 + 100 - 25 = 175 for the union, 100 - 25 = 75 for the
    // difference, and 25 / 100 = 0.25 for the share of a that b covers. The line runs from x -5 to
    // 20, of which the stretch from 0 to 10 lies in a.
    const OpCase cases[] = {
        {"Format$(Area(Combine(a, b), \"sq mi\"), \"0.0\")", "175.0"},
        {"ObjectInfo(Combine(a, b), 1)", "7"},
        {"Format$(Area(Overlap(a, b), \"sq mi\"), \"0.0\")", "25.0"},
        {"Format$(Area(Erase(a, b), \"sq mi\"), \"0.0\")", "75.0"},
        {"Format$(Area(ConvexHull(Combine(a, b)), \"sq mi\"), \"0.0\")", "200.0"},
        {"Format$(AreaOverlap(a, b), \"0.0\")", "25.0"},
        {"Format$(ProportionOverlap(a, b), \"0.00\")", "0.25"},
        // Two boundary crossings, at (10, 5) and (5, 10).
        {"ObjectInfo(IntersectNodes(a, b, 1), 20)", "2"},
        // A region and a polyline make a collection.
        {"ObjectInfo(Combine(a, l), 1)", "12"},
        // The line cut by the square keeps its inner stretch.
        {"Format$(ObjectLen(Overlap(l, a), \"mi\"), \"0.0\")", "10.0"},
        {"ObjectInfo(OverlayNodes(a, b), 20)", "7"},
        {"p Within a", "T"},
        {"p Intersects b", "F"},
        {"a Intersects b", "T"},
        {"a Entirely Within b", "F"},
        {"Overlap(a, b) Entirely Within a", "T"},
    };
    for (const OpCase& c : cases) EXPECT_EQ(Print(c.expression), c.printed) << c.expression;
}

TEST_F(ObjectOps, BuffersAndOffsets) {
    // A width of 1 adds 10 along each of the four sides of a. The rounded corners together make
    // one 12-sided polygon, 12 triangles of half the sine of 30 degrees, which is 3. So the area
    // is 100 + 40 + 3 = 143, and the buffer of the point is the 3 alone.
    const OpCase cases[] = {
        // shapely: box(0, 0, 10, 10).buffer(1, 3).area == 143, Point(0, 0).buffer(1, 3).area == 3
        {"Format$(Area(CartesianBuffer(a, 12, 1, \"mi\"), \"sq mi\"), \"0.000\")", "143.000"},
        {"Format$(Area(CartesianBuffer(p, 12, 1, \"mi\"), \"sq mi\"), \"0.000\")", "3.000"},
        {"ObjectInfo(CartesianBuffer(l, 12, 0, \"mi\"), 1)", "4"},
        {"ObjectInfo(CartesianBuffer(p, 12, 0, \"mi\"), 1)", "7"},
        {"ObjectGeography(CartesianOffset(a, 90, 1.5, \"mi\"), 2)", "1.5"},
        {"ObjectGeography(CartesianOffset(a, 0, 1.5, \"mi\"), 3)", "11.5"},
        {"ObjectGeography(CartesianOffsetXY(a, 2, -3, \"mi\"), 1)", "2"},
        {"ObjectGeography(CartesianOffsetXY(a, 2, -3, \"mi\"), 2)", "-3"},
        {"CartesianBuffer(a, 2, 1, \"mi\")", "error 644"},
        {"CartesianBuffer(a, 12, 1, \"sq mi\")", "error 646"},
        {"CartesianOffset(a, 0, 1, \"parsec\")", "error 606"},
        {"SphericalOffset(a, 0, 1, \"mi\")", "error 1441"},
    };
    // Offset angles start at the x axis: 90 lifts the lower edge of a from 0 to 1.5, and 0 moves
    // its right edge from 10 to 11.5. Refused are 2 segments for a circle (644), an area unit for
    // a distance (646), an unknown unit (606) and a spherical offset on a flat plane (1441).
    for (const OpCase& c : cases) EXPECT_EQ(Print(c.expression), c.printed) << c.expression;
}

TEST_F(ObjectOps, RotationsConversionsAndNodes) {
    // Positive angles turn counterclockwise, so the square from 0 to 10 lands on x from -10 to 0.
    // Rotating keeps the area at 100, but a circle comes back as a region, kind 7. ExtractNodes
    // refuses polygon 2 and node 9, which a does not have, and RotateAtPoint refuses a region as
    // its centre.
    const OpCase cases[] = {
        // A quarter turn of the square about the origin puts it left of the y axis.
        {"ObjectGeography(RotateAtPoint(a, 90, CreatePoint(0, 0)), 1)", "-10"},
        {"ObjectGeography(RotateAtPoint(a, 90, CreatePoint(0, 0)), 4)", "10"},
        {"ObjectGeography(RotateAtPoint(p, 180, CreatePoint(0, 0)), 1)", "-2"},
        {"Format$(Area(Rotate(a, 45), \"sq mi\"), \"0.0\")", "100.0"},
        {"ObjectInfo(Rotate(CreateCircle(0, 0, 2), 30), 1)", "7"},
        {"ObjectInfo(ConvertToRegion(CreateCircle(0, 0, 2)), 1)", "7"},
        {"ObjectInfo(ConvertToPline(a), 1)", "4"},
        {"ObjectInfo(ExtractNodes(a, 1, 1, 3, 0), 20)", "3"},
        {"ObjectInfo(ExtractNodes(a, 1, 2, 2, 1), 1)", "7"},
        {"ExtractNodes(a, 2, 1, 3, 0)", "error 644"},
        {"ExtractNodes(a, 1, 9, 3, 0)", "error 644"},
        {"ExtractNodes(p, 1, 1, 1, 0)", "error 651"},
        {"Rotate(p, 10)", "error 1490"},
        {"RotateAtPoint(a, 10, a)", "error 1491"},
        {"ConvertToRegion(p)", "error 651"},
    };
    for (const OpCase& c : cases) EXPECT_EQ(Print(c.expression), c.printed) << c.expression;
}

TEST_F(ObjectOps, RefusedArgumentsReport) {
    // Erase does not accept a line as the object to cut with, nor Overlap a point as the object to
    // be cut, though the line l was accepted there in an earlier test.
    const OpCase cases[] = {
        {"Erase(a, l)", "error 651"},
        {"Overlap(p, a)", "error 651"},
        {"IntersectNodes(a, b, 8)", "error 644"},
        {"ConvexHull(p)", "error 1432"},
    };
    for (const OpCase& c : cases)
        EXPECT_EQ(Print(c.expression).substr(0, 9), std::string(c.printed).substr(0, 9)) << c.expression;
}

TEST_F(ObjectOps, OverlapOfDisjointRegionsIsAnEmptyRegion) {
    QueuedErrors q;
    // This square starts 40 miles beyond the edge of a. The overlap is still an object of kind 7,
    // so its area can be asked for and is 0.
    ASSERT_EQ(RunStatements("Create Region Into Variable far 1 4 (50, 50) (51, 50) (51, 51) (50, 51)", 0, 0,
                            nullptr),
              1);
    EXPECT_EQ(Print("ObjectInfo(Overlap(a, far), 1)"), "7");
    EXPECT_EQ(Print("Area(Overlap(a, far), \"sq mi\")"), "0");
}

}  // namespace
