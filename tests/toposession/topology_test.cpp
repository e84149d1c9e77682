// The topology session: lists and their statistics, runs of operations, and
// the line split.
#include "toposession/topology.h"

#include <gtest/gtest.h>

#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/measure.h"
#include "core/memory.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "tests/support/testsupport.h"

namespace {

using Ring = std::vector<IntPoint>;

// Runs topology operations on small hand-made shapes and checks the results by kind, area, list
// counts and queued error ids. MakePoly builds each input into an Obj, which frees it at the end
// of its scope. A Session takes the inputs into a primary list (third argument 0) or a secondary
// list (1), and a run hands back a new handle that the test frees itself. The shapes are squares
// with round coordinates, so each expected area can be worked out by hand.
struct Obj {
    MemHandle h = nullptr;
    ~Obj() { FreeMapObject(&h); }
    MapObject* get() const { return static_cast<MapObject*>(h); }
};

// ASSERT_TRUE needs a void function, so the object comes back through o. A failed ASSERT leaves
// only this function, not the test that called it.
void MakePoly(Obj* o, ObjectKind kind, const std::vector<Ring>& rings) {
    MapObject* m = nullptr;
    ASSERT_TRUE(NewMapObject(&o->h, &m, kind, 0));
    for (const Ring& r : rings) {
        int idx = 0;
        ASSERT_TRUE(ObjAddSection(m, static_cast<std::int32_t>(r.size()), &idx));
        ASSERT_TRUE(ObjInsertNodes(m, idx, 0, r.data(), static_cast<std::int32_t>(r.size())));
    }
    ObjRecalc(m, 1);
}

// The ring does not repeat its first corner: Square(5, 0, 10) gives (5,0), (15,0), (15,10),
// (5,10).
Ring Square(std::int32_t x, std::int32_t y, std::int32_t side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// The coordinate system is filled before the session opens on its address, and it lives as long as
// the session does. The constructor uses EXPECT_TRUE because GoogleTest's ASSERT macros cannot be
// used in constructors.
struct Session {
    MemHandle h = nullptr;
    CoordSysRec cs;
    Session(int mixed, int nonArea, std::int32_t capacity = 4) {
        CSysInitPlain(&cs);
        EXPECT_TRUE(TopoSessionOpen(&h, mixed, nonArea, &cs, capacity));
    }
    ~Session() { TopoSessionClose(&h); }
    TopoSession* rec() const { return static_cast<TopoSession*>(h); }
};

// Measures in the plain system's own units, so a square of side 10 gives 100.
double Area(const MapObject* o) {
    CoordSysRec cs;
    CSysInitPlain(&cs);
    return ObjArea(o, &cs, CSysGetUnits(&cs), 1, nullptr);
}

}  // namespace

TEST(TopoSession, ListsAcceptByClass) {
    Obj sq, line, text;
    MakePoly(&sq, kObjRegion, {Square(0, 0, 10)});
    MakePoly(&line, kObjPolyline, {{{0, 0}, {5, 5}}});
    MapObject* t = nullptr;
    ASSERT_TRUE(NewMapObject(&text.h, &t, kObjText, 0));
    t->bounds = IntRect{0, 0, 4, 2};
    {
        Session s(0, 0, 10000);
        // The 10000 asked for is cut down to 5000.
        EXPECT_EQ(s.rec()->capacity, 5000);
        QueuedErrors q;
        // With both flags 0 a line is refused for the secondary list, and the refusal queues an
        // error.
        EXPECT_FALSE(TopoAddObject(&s.h, line.get(), 1, 1, 1, 0, 0, nullptr));
        EXPECT_EQ(OrvTestQueuedIds(), "1293");
        EXPECT_TRUE(TopoAddObject(&s.h, sq.get(), 0, 1, 1, 0, 0, nullptr));
        // The primary list already holds a region, so the line is refused here too and the count
        // stays at 1.
        EXPECT_FALSE(TopoAddObject(&s.h, line.get(), 0, 1, 2, 0, 0, nullptr));
        EXPECT_EQ(TopoPrimaryCount(&s.h), 1);
    }
    {
        // With mixed set to 1, a region, a line and a text share the primary list.
        Session s(1, 0);
        EXPECT_TRUE(TopoAddObject(&s.h, sq.get(), 0, 1, 1, 0, 0, nullptr));
        EXPECT_TRUE(TopoAddObject(&s.h, line.get(), 0, 1, 2, 0, 0, nullptr));
        EXPECT_EQ(s.rec()->primary.mixed, 1);
        EXPECT_TRUE(TopoAddObject(&s.h, text.get(), 0, 1, 3, 0, 0, nullptr));
        EXPECT_TRUE(TopoAddObject(&s.h, sq.get(), 1, 2, 4, 0, 0, nullptr));
        EXPECT_EQ(TopoGeometryCount(&s.h), 4);
        // The text joined as the region of its bounds.
        MemHandle o = nullptr;
        // Positions count from 0, so 2 is the text, the third object added; its bounds of 4 by 2
        // give the area 8.
        ASSERT_TRUE(TopoTakeItem(&s.h, 2, 0, &o, nullptr, nullptr));
        EXPECT_EQ(static_cast<MapObject*>(o)->kind, kObjRegion);
        EXPECT_DOUBLE_EQ(Area(static_cast<MapObject*>(o)), 8.0);
        FreeMapObject(&o);
        // Only the primary objects go; the one secondary square remains.
        EXPECT_TRUE(TopoRemovePrimary(&s.h));
        EXPECT_EQ(TopoPrimaryCount(&s.h), 0);
        EXPECT_EQ(TopoSecondaryCount(&s.h), 1);
        EXPECT_EQ(TopoGeometryCount(&s.h), 1);
    }
    MemHandle none = nullptr;
    // A null session handle is refused, and counts as holding nothing.
    EXPECT_FALSE(TopoAddObject(&none, sq.get(), 0, 1, 1, 0, 0, nullptr));
    EXPECT_EQ(TopoGeometryCount(&none), 0);
}

TEST(TopoSession, UnionKeepsCapturedStyles) {
    Obj a, b;
    MakePoly(&a, kObjRegion, {Square(0, 0, 10)});
    MakePoly(&b, kObjRegion, {Square(5, 5, 10)});
    // Set before the object is added, so that the union can be seen to carry this colour.
    a.get()->brush.foreColour = 0x00FF00;
    Session s(0, 0);
    ASSERT_TRUE(TopoAddObject(&s.h, a.get(), 0, 1, 1, 0, 0, nullptr));
    ASSERT_TRUE(TopoAddObject(&s.h, b.get(), 0, 1, 2, 0, 0, nullptr));
    MemHandle out = nullptr;
    ASSERT_TRUE(TopoRunToObject(&s.h, 0, &out, 1));
    ASSERT_NE(out, nullptr);
    auto* o = static_cast<MapObject*>(out);
    EXPECT_EQ(o->kind, kObjRegion);
    // Two squares of 100 share a 5 by 5 corner: 100 + 100 - 25 = 175.
    EXPECT_DOUBLE_EQ(Area(o), 175.0);
    EXPECT_EQ(o->brush.foreColour, 0x00FF00u);
    FreeMapObject(&out);
}

TEST(TopoSession, RunShortcutsAndRefusals) {
    Obj a;
    MakePoly(&a, kObjRegion, {Square(0, 0, 10)});
    {
        // A buffer of distance 0 hands back the input itself.
        Session s(0, 0);
        ASSERT_TRUE(TopoAddObject(&s.h, a.get(), 0, 1, 7, 0, 0, nullptr));
        TopoSetTolerances(&s.h, 0, 7, 0, 12, 0, 0);
        MemHandle out = nullptr;
        ASSERT_TRUE(TopoRunToObject(&s.h, 2, &out, 0));
        ASSERT_NE(out, nullptr);
        EXPECT_DOUBLE_EQ(Area(static_cast<MapObject*>(out)), 100.0);
        FreeMapObject(&out);
    }
    {
        MapObject p;
        InitMapObject(&p, kObjPoint);
        p.u.point.x = p.u.point.y = 3;
        p.bounds = IntRect{3, 3, 3, 3};
        Session s(1, 0);
        ASSERT_TRUE(TopoAddObject(&s.h, &p, 0, 1, 1, 0, 0, nullptr));
        QueuedErrors q;
        MemHandle out = nullptr;
        // Operation 8 on a lone point fails with a queued error and leaves out null, so there is
        // nothing to free.
        EXPECT_FALSE(TopoRunToObject(&s.h, 8, &out, 1));
        EXPECT_EQ(OrvTestQueuedIds(), "1432");
        EXPECT_EQ(out, nullptr);
    }
    {
        // Operation 7 repairs each object: a valid one comes back as it was.
        Session s(0, 0);
        ASSERT_TRUE(TopoAddObject(&s.h, a.get(), 0, 1, 1, 0, 0, nullptr));
        MemHandle out = nullptr;
        EXPECT_TRUE(TopoRunToObject(&s.h, 7, &out, 0));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(static_cast<MapObject*>(out)->kind, a.get()->kind);
        FreeMapObject(&out);
    }
}

TEST(TopoSession, EraseAndOverlapPerTarget) {
    Obj target, cutter;
    MakePoly(&target, kObjRegion, {Square(0, 0, 10)});
    MakePoly(&cutter, kObjRegion, {Square(5, 0, 10)});
    // The target spans x 0 to 10 and the cutter 5 to 15, so the part erased and the part kept are
    // each 5 by 10, which is 50 for both operations. Each operation gets a fresh session.
    for (auto [op, area] : {std::pair{4, 50.0}, std::pair{5, 50.0}}) {
        Session s(1, 0);
        ASSERT_TRUE(TopoAddObject(&s.h, cutter.get(), 1, 2, 1, 0, 0, nullptr));
        ASSERT_TRUE(TopoAddObject(&s.h, target.get(), 0, 1, 1, 0, 0, nullptr));
        MemHandle out = nullptr;
        ASSERT_TRUE(TopoRunToObject(&s.h, op, &out, 1));
        EXPECT_DOUBLE_EQ(Area(static_cast<MapObject*>(out)), area) << op;
        FreeMapObject(&out);
    }
}

TEST(LineSplitTest, ExtendsTheLineAndFormsARegion) {
    CoordSysRec cs;
    CSysInitPlain(&cs);
    Obj line;
    // The line stops at y 2 and y 8, short of the box's edges, so it divides the box only once
    // extended.
    MakePoly(&line, kObjPolyline, {{{4, 2}, {4, 8}}});
    IntRect r{0, 0, 10, 10};
    MemHandle out = nullptr;
    ASSERT_TRUE(LineSplit(line.get(), &r, &cs, &out));
    // LineSplit widens the caller's box by 1 on each side, which makes it 12 across; the cut at x
    // = 4 leaves widths of 4 - (-1) = 5 and 11 - 4 = 7.
    EXPECT_EQ(r.x1, -1);
    EXPECT_EQ(r.x2, 11);
    ASSERT_NE(out, nullptr);
    auto* o = static_cast<MapObject*>(out);
    EXPECT_EQ(o->kind, kObjRegion);
    // One side of the box cut at x = 4: 5 x 12 or 7 x 12.
    double a = Area(o);
    EXPECT_TRUE(a == 60.0 || a == 84.0) << a;
    FreeMapObject(&out);

    Obj two;
    // A polyline of two sections is refused and gives no object.
    MakePoly(&two, kObjPolyline, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}});
    EXPECT_FALSE(LineSplit(two.get(), &r, &cs, &out));
    EXPECT_EQ(out, nullptr);
}
