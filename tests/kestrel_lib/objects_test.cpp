// Object construction, measures and queries in two coordinate systems, and
// the session's coordinate-system table.
#include <gtest/gtest.h>

#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/rect.h"
#include "tests/kestrel_lib/fntest.h"

namespace {

CoordSysRec LonLat() {
    CoordSysRec rec;
    CSysDefaultLonLat(&rec);
    return rec;
}

// A flat system in metres, so lengths and areas can be worked out by hand from the coordinates.
// The bounds belong to its identity: the same system with other bounds gets its own table entry.
CoordSysRec PlainMetres() {
    ProjParams p;
    CSysParamsClear(&p);
    CSysParamsSetNonEarth(&p, 1, 1, kUnitMetre, 1);
    CoordSysRec rec;
    DRect bounds{-100000, -100000, 100000, 100000};
    CSysInitWithBounds(&rec, 0, &p, &bounds);
    return rec;
}

std::uint8_t Intern(const CoordSysRec& rec) {
    std::uint8_t index = 0;
    // Uses EXPECT because an ASSERT can only return from a void function; after a failure the
    // index stays 0.
    EXPECT_TRUE(CoordSysTableIntern(&rec, &index));
    return index;
}

// A square region with its corners at (x0, y0) and (x0 + size, y0 + size),
// in coordinates of `rec`, as an object cell of coordinate system `index`.
ValueCell Square(const CoordSysRec& rec, std::uint8_t index, double x0, double y0, double size) {
    // The corners run round the square without repeating the first one at the end.
    DPoint c[4] = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    IntPoint ip[4];
    // Nodes are stored as integers of the coordinate system, so the corners are converted with the
    // same record that `index` stands for.
    CSysCoordsToInt(c, ip, &rec, 4);
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    EXPECT_TRUE(NewMapObject(&h, &o, kObjRegion, 0));
    EXPECT_TRUE(ObjInsertNodes(o, 0, 0, ip, 4));
    // Must follow the node insertion, since the derived values such as the bounds depend on the
    // nodes.
    ObjRecalc(o, 0);
    ValueCell cell{};
    // From here the cell owns the object, and the caller has to release it with FreeValue.
    MakeValue(&cell, kValObject, h, static_cast<int>(index));
    return cell;
}

// CallFn frees its arguments, so a cell needed for several calls is handed over as a copy.
ValueCell Copy(const ValueCell& cell) {
    ValueCell c{};
    CopyValue(&c, &cell);
    return c;
}

// Puts success and failure into one string, so a table row can expect "110" or "!644:2" in the
// same column.
std::string Outcome(FnOutcome&& r) {
    return r.ok ? r.Text() : "!" + r.error;
}

// Gives each test a lon/lat and a flat metre system in the session table, and restores the current
// system and distance unit that tests change.
class ObjectFunctions : public ::testing::Test {
  protected:
    void SetUp() override {
        // The table outlives a single test, so it is set up only when empty.
        if (CoordSysTableCount() == 0) {
            ASSERT_TRUE(InitSessionCoordSys());
        }
        lonLat = LonLat();
        plain = PlainMetres();
        // Looked up again for each test, because the table may have been rebuilt since and old
        // indexes need not hold. Interning an equal record gives back its existing entry.
        lonLatIndex = Intern(lonLat);
        plainIndex = Intern(plain);
        // Read after the table is known to exist, and put back by TearDown.
        savedCurrent = CurrentCoordSysIndex();
        savedDistance = GetCurrentUnits(kUnitKindDistance);
        ErrClear();
    }
    void TearDown() override {
        SetCurrentCoordSysIndex(savedCurrent);
        SetCurrentUnits(kUnitKindDistance, savedDistance);
    }
    CoordSysRec lonLat, plain;
    std::uint8_t lonLatIndex = 0, plainIndex = 0, savedCurrent = 0;
    std::int16_t savedDistance = 0;
};

}  // namespace

// Equal records share an entry and different ones do not, and only an index of a stored entry can
// become current.
TEST_F(ObjectFunctions, SessionTableInterns) {
    std::uint8_t again = 0;
    ASSERT_TRUE(CoordSysTableIntern(&plain, &again));
    EXPECT_EQ(again, plainIndex);
    CoordSysRec other = plain;
    // One bound differs by a single metre, which is enough for a separate entry.
    DRect bounds{-100000, -100000, 100001, 100000};
    CSysSetBoundsFromRect(&other, &bounds);
    std::uint8_t otherIndex = 0;
    ASSERT_TRUE(CoordSysTableIntern(&other, &otherIndex));
    EXPECT_NE(otherIndex, plainIndex);
    // The entry count is one past the last valid index, so it tests the edge.
    EXPECT_FALSE(SetCurrentCoordSysIndex(static_cast<std::uint8_t>(CoordSysTableCount())));
    EXPECT_TRUE(SetCurrentCoordSysIndex(plainIndex));
    EXPECT_EQ(CurrentCoordSysIndex(), plainIndex);
    CoordSysRec got;
    EXPECT_TRUE(GetCurrentCoordSys(&got));
    // Compares whole records byte by byte, so the table must hand back exactly what was put in.
    EXPECT_EQ(std::memcmp(&got, &plain, sizeof got), 0);
    EXPECT_FALSE(CoordSysTableGet(255, &got));
}

// Area and Perimeter pick the method that suits the system, while the Cartesian and Spherical
// forms insist on theirs and give -1 where it does not apply.
TEST_F(ObjectFunctions, MeasuresInTwoCoordinateSystems) {
    // A side of 1000 m gives an area of 1e6 sq m and a perimeter of 4000 m.
    ValueCell plainSquare = Square(plain, plainIndex, 0, 0, 1000);
    // One degree at the equator is about 111.2 km, so the area is near 111.2 * 111.2 = 12364 sq km
    // and the perimeter near 4 * 111.2 = 444.8 km. The wide tolerances leave room for the
    // curvature.
    ValueCell geoSquare = Square(lonLat, lonLatIndex, 0, 0, 1);
    struct Case {
        const char* name;
        bool geo;
        const char* unit;
        double expected;  // -1: the requested method could not be used
        double tolerance;
    };
    const Case cases[] = {
        {"Area", false, "sq m", 1e6, 1e-6},          {"Area", false, "sq km", 1, 1e-9},
        {"CartesianArea", false, "sq m", 1e6, 1e-6}, {"SphericalArea", false, "sq m", -1, 0},
        {"Perimeter", false, "m", 4000, 1e-6},       {"CartesianPerimeter", false, "m", 4000, 1e-6},
        {"SphericalPerimeter", false, "m", -1, 0},   {"ObjectLen", false, "m", 0, 0},
        {"Area", true, "sq km", 12364, 30},          {"SphericalArea", true, "sq km", 12364, 30},
        {"CartesianArea", true, "sq km", -1, 0},     {"Perimeter", true, "km", 444.8, 1},
    };
    for (const Case& c : cases) {
        FnOutcome r = CallFn(c.name, {Copy(c.geo ? geoSquare : plainSquare), T(c.unit)});
        ASSERT_TRUE(r.ok) << c.name << " " << r.error;
        EXPECT_NEAR(r.result.num, c.expected, c.tolerance)
            << c.name << " " << c.unit << (c.geo ? " lon/lat" : "");
    }
    // Only the id is compared. A length unit for an area, an area unit for a length and an unknown
    // unit each have their own message.
    EXPECT_EQ(Outcome(CallFn("Area", {Copy(plainSquare), T("km")})).substr(0, 4), "!647");
    EXPECT_EQ(Outcome(CallFn("Perimeter", {Copy(plainSquare), T("sq km")})).substr(0, 4), "!646");
    EXPECT_EQ(Outcome(CallFn("Area", {Copy(plainSquare), T("furlong")})).substr(0, 4), "!606");
    EXPECT_EQ(Outcome(CallFn("Area", {N(3), T("sq m")})), "!305:1");
    EXPECT_EQ(Outcome(CallFn("Area", {Copy(plainSquare), N(3)})), "!305:2");
    FreeValue(&plainSquare);
    FreeValue(&geoSquare);
}

// Reads back the parts of a region with corners (10, 20) and (110, 120), including attributes and
// node numbers it does not have.
TEST_F(ObjectFunctions, RegionInfoAndNodes) {
    // Coordinates come out in the current system, so with the region's own system current they
    // return unconverted.
    ASSERT_TRUE(SetCurrentCoordSysIndex(plainIndex));
    ValueCell sq = Square(plain, plainIndex, 10, 20, 100);
    // Attribute 1 is the object's kind. Four nodes were inserted, yet attribute 22 gives 5, which
    // fits a ring counted with its closing node. Attributes the region lacks blame argument 2.
    const struct {
        int attr;
        const char* expected;
    } info[] = {{1, "7"}, {21, "1"}, {22, "5"}, {11, "T"}, {23, "!644:2"}, {4, "!644:2"}, {99, "!644:2"}};
    for (const auto& c : info)
        EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(sq), S(c.attr)})), c.expected) << c.attr;
    FnOutcome pen = CallFn("ObjectInfo", {Copy(sq), S(2)});
    EXPECT_EQ(pen.result.type, kValPen);
    FnOutcome brush = CallFn("ObjectInfo", {Copy(sq), S(3)});
    EXPECT_EQ(brush.result.type, kValBrush);
    // Polygons and nodes count from 1, in the order in which Square lists the corners: node 2 is
    // (110, 20) and node 3 is (110, 120). A wrong polygon blames argument 2, a wrong node argument
    // 3.
    const struct {
        const char* name;
        int polygon, node;
        const char* expected;
    } nodes[] = {{"ObjectNodeX", 1, 2, "110"},    {"ObjectNodeY", 1, 3, "120"},
                 {"ObjectNodeX", 1, 1, "10"},     {"ObjectNodeX", 2, 1, "!644:2"},
                 {"ObjectNodeX", 1, 9, "!644:3"}, {"ObjectNodeX", 1, 0, "!644:3"}};
    for (const auto& c : nodes)
        EXPECT_EQ(Outcome(CallFn(c.name, {Copy(sq), S(c.polygon), I(c.node)})), c.expected)
            << c.name << " " << c.polygon << " " << c.node;
    // Attributes 1 to 4 are the smallest x and y and then the largest x and y.
    const struct {
        int attr;
        const char* expected;
    } geo[] = {{1, "10"}, {2, "20"}, {3, "110"}, {4, "120"}, {8, "!644:2"}};
    for (const auto& c : geo)
        EXPECT_EQ(Outcome(CallFn("ObjectGeography", {Copy(sq), S(c.attr)})), c.expected);
    // The middle of the square: 10 + 100 / 2 = 60 and 20 + 100 / 2 = 70.
    EXPECT_EQ(Outcome(CallFn("CentroidX", {Copy(sq)})), "60");
    EXPECT_EQ(Outcome(CallFn("CentroidY", {Copy(sq)})), "70");
    FnOutcome mbr = CallFn("MBR", {Copy(sq)});
    ASSERT_TRUE(mbr.ok) << mbr.error;
    // The outcome still owns the rectangle and frees it itself, so only copies are passed on.
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(mbr.result), S(1)})), "8");
    EXPECT_EQ(Outcome(CallFn("ObjectGeography", {Copy(mbr.result), S(3)})), "110");
    FreeValue(&sq);
}

TEST_F(ObjectFunctions, CreatedObjects) {
    ASSERT_TRUE(SetCurrentCoordSysIndex(plainIndex));
    FnOutcome point = CallFn("CreatePoint", {N(5), N(6)});
    ASSERT_TRUE(point.ok) << point.error;
    // The low byte of `extra` holds the table index of the object's coordinate system, here the
    // current one.
    EXPECT_EQ(point.result.extra & 0xFF, plainIndex);
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(point.result), S(1)})), "5");
    EXPECT_EQ(Outcome(CallFn("ObjectGeography", {Copy(point.result), S(1)})), "5");
    // A point has no extent, so attribute 4, the largest y of a region, is just its y.
    EXPECT_EQ(Outcome(CallFn("ObjectGeography", {Copy(point.result), S(4)})), "6");
    // Attribute 2 gives a symbol for a point, where a region or a line gives a pen.
    FnOutcome symbol = CallFn("ObjectInfo", {Copy(point.result), S(2)});
    EXPECT_EQ(symbol.result.type, kValSymbol);

    FnOutcome line = CallFn("CreateLine", {N(0), N(2), N(30), N(42)});
    ASSERT_TRUE(line.ok) << line.error;
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(line.result), S(1)})), "3");
    // Attribute 3 of a line is its end x, not a bounds value.
    EXPECT_EQ(Outcome(CallFn("ObjectGeography", {Copy(line.result), S(3)})), "30");
    EXPECT_EQ(Outcome(CallFn("ObjectGeography", {Copy(line.result), S(2)})), "2");
    // From (0, 2) to (30, 42) is 30 across and 40 up, so the length is 50.
    EXPECT_EQ(Outcome(CallFn("ObjectLen", {Copy(line.result), T("m")})), "50");

    // New lines take the current line pen.
    CurrentStylesRec saved = CurrentStyles;
    CurrentStyles.linePen.width = 7;
    FnOutcome styled = CallFn("CreateLine", {N(0), N(0), N(1), N(1)});
    CurrentStyles = saved;
    FnOutcome pen = CallFn("ObjectInfo", {Copy(styled.result), S(2)});
    ASSERT_TRUE(pen.ok);
    PenStyle p{};
    ASSERT_TRUE(GetPenOfValue(&pen.result, &p));
    EXPECT_EQ(p.width, 7);

    // The radius is read in the session's distance unit. In metres, 10 around (100, 200) reaches
    // from x 90 up to y 210; with another unit these numbers would not hold.
    SetCurrentUnits(kUnitKindDistance, kUnitMetre);
    FnOutcome circle = CallFn("CreateCircle", {N(100), N(200), N(10)});
    ASSERT_TRUE(circle.ok) << circle.error;
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(circle.result), S(1)})), "2");
    EXPECT_EQ(Outcome(CallFn("ObjectGeography", {Copy(circle.result), S(1)})), "90");
    EXPECT_EQ(Outcome(CallFn("ObjectGeography", {Copy(circle.result), S(4)})), "210");
    // A radius of zero is allowed and shrinks the circle to its centre, while a negative one is
    // refused as argument 3.
    FnOutcome dot = CallFn("CreateCircle", {N(100), N(200), N(0)});
    ASSERT_TRUE(dot.ok);
    EXPECT_EQ(Outcome(CallFn("ObjectGeography", {Copy(dot.result), S(3)})), "100");
    EXPECT_EQ(Outcome(CallFn("CreateCircle", {N(1), N(1), N(-1)})), "!644:3");
}

TEST_F(ObjectFunctions, DistancesAndConversionBetweenSystems) {
    ASSERT_TRUE(SetCurrentCoordSysIndex(lonLatIndex));
    // One degree along the equator on the sphere.
    FnOutcome d = CallFn("Distance", {N(0), N(0), N(1), N(0), T("km")});
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_NEAR(d.result.num, 111.19, 0.1);
    // The flat method does not apply to degrees, so the answer is -1 and no error is raised.
    EXPECT_EQ(Outcome(CallFn("CartesianDistance", {N(0), N(0), N(1), N(0), T("km")})), "-1");
    EXPECT_EQ(Outcome(CallFn("Distance", {N(0), N(0), N(1), N(0), T("sq km")})).substr(0, 4), "!646");
    ASSERT_TRUE(SetCurrentCoordSysIndex(plainIndex));
    // A 3-4-5 triangle, which gives a whole number to compare as text.
    FnOutcome flat = CallFn("CartesianDistance", {N(0), N(0), N(3), N(4), T("m")});
    EXPECT_EQ(flat.Text(), "5");
    EXPECT_EQ(Outcome(CallFn("SphericalDistance", {N(0), N(0), N(3), N(4), T("m")})), "-1");

    // An object keeps its own system; its coordinates come out in the current one.
    ValueCell geo = Square(lonLat, lonLatIndex, 10, 20, 2);
    ASSERT_TRUE(SetCurrentCoordSysIndex(lonLatIndex));
    FnOutcome cx = CallFn("CentroidX", {Copy(geo)});
    EXPECT_NEAR(cx.result.num, 11, 1e-6);
    FnOutcome centroid = CallFn("Centroid", {Copy(geo)});
    ASSERT_TRUE(centroid.ok);
    // The centroid is a new object, and it must carry a system that matches its coordinates.
    EXPECT_EQ(centroid.result.extra & 0xFF, lonLatIndex);
    FreeValue(&geo);
}

// Turns a point into a grid reference and back again, then tries inputs that cannot be converted.
TEST_F(ObjectFunctions, GridReferencesRoundTrip) {
    ASSERT_TRUE(SetCurrentCoordSysIndex(lonLatIndex));
    FnOutcome point = CallFn("CreatePoint", {N(-77.0365), N(38.8977)});
    ASSERT_TRUE(point.ok);
    FnOutcome ref = CallFn("PointToMGRS$", {Copy(point.result)});
    ASSERT_TRUE(ref.ok) << ref.error;
    // Longitude -77.0365 is in zone 18, as (180 - 77.0365) / 6 is about 17.2 and zones count from
    // 1. Latitude 38.9 lies in band S, from 32 to 40.
    EXPECT_EQ(ref.Text().substr(0, 3), "18S") << ref.Text();
    // Three characters of zone and band, two letters for the square and ten digits, which resolve
    // one metre.
    EXPECT_EQ(ref.Text().size(), 15u) << ref.Text();
    FnOutcome back = CallFn("MGRSToPoint", {T(ref.Text().c_str())});
    ASSERT_TRUE(back.ok) << back.error;
    FnOutcome x = CallFn("ObjectGeography", {Copy(back.result), S(1)});
    // The reference is cut to whole metres, so the point does not return exactly; 1e-4 degrees, at
    // most about 11 m, allows for that.
    EXPECT_NEAR(x.result.num, -77.0365, 1e-4);
    // An empty text counts as a bad argument, while text that cannot be read as a reference has a
    // message of its own.
    EXPECT_EQ(Outcome(CallFn("MGRSToPoint", {T("")})), "!305:1");
    EXPECT_EQ(Outcome(CallFn("MGRSToPoint", {T("not a reference")})).substr(0, 4), "!659");
    FnOutcome line = CallFn("CreateLine", {N(0), N(0), N(1), N(1)});
    EXPECT_EQ(Outcome(CallFn("PointToMGRS$", {Copy(line.result)})), "!305:1");
    ASSERT_TRUE(SetCurrentCoordSysIndex(plainIndex));
    // The reference itself is well formed, so the refusal comes from the current system having no
    // place on the earth.
    EXPECT_EQ(Outcome(CallFn("MGRSToPoint", {T("18SUJ2339407396")})).substr(0, 5), "!1418");
}

// Asks twice with a different system current, so the clause must be built when asked for and not
// kept from the first call.
TEST_F(ObjectFunctions, SessionClauseFollowsTheCurrentSystem) {
    ASSERT_TRUE(SetCurrentCoordSysIndex(lonLatIndex));
    FnOutcome geo = CallFn("SessionInfo", {S(1)});
    ASSERT_TRUE(geo.ok) << geo.error;
    EXPECT_NE(geo.Text().find("Earth"), std::string::npos) << geo.Text();
    ASSERT_TRUE(SetCurrentCoordSysIndex(plainIndex));
    FnOutcome plainClause = CallFn("SessionInfo", {S(1)});
    ASSERT_TRUE(plainClause.ok);
    EXPECT_NE(plainClause.Text().find("NonEarth"), std::string::npos) << plainClause.Text();
}

TEST_F(ObjectFunctions, SessionTableStopsAt255Entries) {
    CoordSysRec rec = plain;
    int added = 0;
    bool refused = false;
    // 300 tries are more than the table can hold, so the loop ends at the first refusal.
    for (int i = 0; i < 300 && !refused; ++i) {
        // With i = 0 the bounds equal those of the plain system and its entry is found again; from
        // 1 on, each moved edge makes a new one.
        DRect bounds{-100000.0 - i, -100000, 100000, 100000};
        CSysSetBoundsFromRect(&rec, &bounds);
        std::uint8_t index = 0;
        if (CoordSysTableIntern(&rec, &index)) {
            // This value stands for "the current system" and must never name a stored entry.
            EXPECT_NE(index, kCoordSysCurrentIndex);
            ++added;
        } else {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(CoordSysTableCount(), kCoordSysTableMax);
    // Start the session table afresh for the other tests.
    FreeSessionCoordSys();
    ASSERT_TRUE(InitSessionCoordSys());
    EXPECT_EQ(CoordSysTableCount(), 1);
    // The saved index belonged to the freed table. TearDown must now set entry 0, the only one in
    // the new table.
    savedCurrent = 0;
}

// Puts a region alone into a collection and asks for its parts by attribute, both the one it has
// and one it lacks.
TEST_F(ObjectFunctions, CollectionParts) {
    ASSERT_TRUE(SetCurrentCoordSysIndex(plainIndex));
    ValueCell sq = Square(plain, plainIndex, 0, 0, 10);
    MemHandle h = nullptr;
    MapObject* coll = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &coll, kObjCollection, 0));
    // The square's cell remains the owner of its object and is freed separately at the end.
    ASSERT_TRUE(ObjCollAddObject(coll, static_cast<const MapObject*>(sq.ptr), 0));
    // Brings the collection's derived values up to date with the part just added.
    ObjRecalc(coll, 0);
    ValueCell cell{};
    MakeValue(&cell, kValObject, h, static_cast<int>(plainIndex));
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(cell), S(1)})), "12");
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(cell), S(11)})), "T");
    FnOutcome region = CallFn("ObjectInfo", {Copy(cell), S(8)});
    ASSERT_TRUE(region.ok) << region.error;
    // The part comes out as an object of its own and must take over the collection's system, or
    // the area below would be measured wrongly.
    EXPECT_EQ(region.result.extra & 0xFF, plainIndex);
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(region.result), S(1)})), "7");
    EXPECT_EQ(Outcome(CallFn("Area", {Copy(region.result), T("sq m")})), "100");
    // A missing part comes back as an empty object of its kind.
    FnOutcome line = CallFn("ObjectInfo", {Copy(cell), S(9)});
    ASSERT_TRUE(line.ok) << line.error;
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(line.result), S(1)})), "4");
    // Attribute 11 tells the two apart: "T" for the filled collection above, "F" for this empty
    // part.
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(line.result), S(11)})), "F");
    EXPECT_EQ(Outcome(CallFn("ObjectInfo", {Copy(cell), S(20)})), "!644:2");
    FreeValue(&cell);
    FreeValue(&sq);
}
