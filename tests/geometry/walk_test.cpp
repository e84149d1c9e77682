/*
 * Exercises the walks over an object's segments, nodes and parts, and the operations that convert,
 * collect and edit node data. A walk calls back with each element and an untyped user pointer,
 * which the callbacks here cast to a counter or a list. A callback returns 1 to go on and 0 to
 * stop, and the walk passes that outcome back. Objects built on the heap are held by ObjPtr or
 * freed by hand, while those on the stack need only their data freed. The curve resolution is
 * shared by the whole process and decides node counts, so the test that changes it also restores
 * it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/errors.h"
#include "geometry/collection.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "tests/geometry/geomtest.h"
#include "tests/support/testsupport.h"

namespace {
// The user pointer must point to an int that the caller has set to its start value, because the
// count is only ever added to.
Flag16 CountSeg(const IntPoint*, const IntPoint*, void* u) {
    ++*static_cast<int*>(u);
    return 1;
}
Flag16 CountNode(const IntPoint*, void* u) {
    ++*static_cast<int*>(u);
    return 1;
}
// The counter is raised before it is compared, so the first call gives 1 < 2 and goes on, and the
// second gives 2 < 2 and stops. The second node is therefore still counted.
Flag16 StopAtTwo(const IntPoint*, void* u) {
    return ++*static_cast<int*>(u) < 2;
}
struct Parts {
    std::vector<MemHandle> got;
};
// Setting the walk's handle to null takes the part over, so that the walk has nothing left to
// free. Whoever reads the list must then free each part.
Flag16 KeepPart(MemHandle* h, void* u) {
    static_cast<Parts*>(u)->got.push_back(*h);
    *h = nullptr;
    return 1;
}
}  // namespace

TEST(Walks, SegmentsAndNodes) {
    // Three nodes make two pairs, and the first pair has no length. It is dropped, so callbacks
    // can rely on a segment having a direction.
    ObjPtr p(MakePoly(kObjPolyline, {Ring{{0, 0}, {0, 0}, {5, 0}}}));
    int n = 0;
    EXPECT_EQ(ObjForEachSegment(p.get(), CountSeg, &n), 1);
    EXPECT_EQ(n, 1) << "equal pairs are skipped";
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 4)}));
    n = 0;
    ObjForEachNode(r.get(), CountNode, &n);
    EXPECT_EQ(n, 5) << "closing node included";
    n = 0;
    // A stopped walk answers 0, which is how a caller can tell it from a finished one.
    EXPECT_EQ(ObjForEachNode(r.get(), StopAtTwo, &n), 0);
    EXPECT_EQ(n, 2);
    MapObject rect;
    InitMapObject(&rect, kObjRect);
    rect.bounds = IntRect{0, 0, 3, 3};
    n = 0;
    ObjForEachSegment(&rect, CountSeg, &n);
    EXPECT_EQ(n, 4);
    // A region without sections also answers 0, although no callback asked to stop. The answer 0
    // therefore does not prove that the callback ran.
    MapObject empty;
    InitMapObject(&empty, kObjRegion);
    EXPECT_EQ(ObjForEachSegment(&empty, CountSeg, &n), 0);
}

// The inner nodes act as control points, and neighbouring curves join at the midpoint between
// them. Between (10,0) and (10,10) that is (10,5), so four nodes give two curves: (0,0) to (10,5),
// then (10,5) to (20,10).
TEST(Walks, SmoothSegments) {
    ObjPtr p(MakePoly(kObjPolyline, {Ring{{0, 0}, {10, 0}, {10, 10}, {20, 10}}}));
    p->u.poly.flags |= kPolySmooth;
    std::vector<IntPoint> seen;
    auto fn = [](const IntPoint* a, const IntPoint* c, const IntPoint* b, void* u) -> Flag16 {
        auto* v = static_cast<std::vector<IntPoint>*>(u);
        v->push_back(*a);
        v->push_back(*c);
        v->push_back(*b);
        return 1;
    };
    ASSERT_TRUE(ObjForEachSmoothSegment(p.get(), fn, &seen));
    EXPECT_EQ(seen, (std::vector<IntPoint>{{0, 0}, {10, 0}, {10, 5}, {10, 5}, {10, 10}, {20, 10}}));
}

// The second ring lies inside the first and is its hole, while the third stands alone. With the
// flag at 0 a hole stays with its outer ring, giving two parts. With 1 each ring becomes a part of
// its own, giving three.
TEST(Walks, PartsPerRingGroup) {
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 100), Square(10, 10, 10), Square(200, 0, 50)}));
    // The grouping relies on the hole counts, so they are worked out and checked before the parts
    // are asked for.
    ObjRecalc(r.get(), 1);
    ASSERT_EQ(ObjSections(r.get())[0].holeCount, 1);
    Parts parts;
    ASSERT_TRUE(ForEachObjectPart(r.get(), 0, KeepPart, &parts));
    ASSERT_EQ(parts.got.size(), 2u);
    auto* first = static_cast<MapObject*>(parts.got[0]);
    EXPECT_EQ(first->u.poly.sectionCount, 2);
    EXPECT_EQ(ObjSections(first)[0].holeCount, 1);
    ExpectPolyInvariants(first);
    // KeepPart took these handles over, so they have to be freed here.
    for (MemHandle& h : parts.got) FreeMapObject(&h);

    Parts each;
    ASSERT_TRUE(ForEachObjectPart(r.get(), 1, KeepPart, &each));
    EXPECT_EQ(each.got.size(), 3u);
    for (MemHandle& h : each.got) FreeMapObject(&h);
}

TEST(Curves, ResolutionAndNodeCounts) {
    // The resolution is global, and the collection test derives its expected node count from it,
    // so the old value is put back at the end.
    std::int32_t old = ObjGetCurveResolution();
    // Clearing first makes sure that the queue read below holds only the error of the refused
    // setting. A refusal also leaves the old resolution in force.
    ErrClear();
    EXPECT_FALSE(ObjSetCurveResolution(1));
    EXPECT_EQ(OrvTestQueuedIds(), "869");
    EXPECT_EQ(ObjGetCurveResolution(), old);
    EXPECT_TRUE(ObjSetCurveResolution(1048570));
    EXPECT_TRUE(ObjSetCurveResolution(100));

    MapObject arc;
    InitMapObject(&arc, kObjArc);
    arc.u.arc.rect = IntRect{-100, -100, 100, 100};
    // Angles are in tenths of a degree, so 900 is a quarter turn and 3600 a full one. The count is
    // 2 + 100 * 900 / 3600 = 27.
    arc.u.arc.start = 0;
    arc.u.arc.end = 900;
    MemHandle h = nullptr;
    IntPoint* nodes = nullptr;
    EXPECT_EQ(ObjCurveToNodes(&arc, 100, &h, &nodes), 27);
    EXPECT_TRUE(nodes[0] == (IntPoint{100, 0}));
    EXPECT_TRUE(nodes[26] == (IntPoint{0, 100}));
    // The arc passes through zero: from 3500 to 3600 and on to 100 is a sweep of 200. Integer
    // division then gives 2 + 20000 / 3600 = 7 nodes. A plain end minus start would be negative.
    arc.u.arc.start = 3500;
    arc.u.arc.end = 100;
    EXPECT_EQ(ObjCurveToNodes(&arc, 100, &h, &nodes), 2 + 100 * 200 / 3600);
    MapObject ell;
    InitMapObject(&ell, kObjEllipse);
    ell.bounds = IntRect{0, 0, 10, 10};
    // A full turn gives 2 + 100 nodes, the last equal to the first, so the outline is closed. The
    // same handle serves all three calls and is freed once after them.
    EXPECT_EQ(ObjCurveToNodes(&ell, 100, &h, &nodes), 102);
    EXPECT_TRUE(nodes[0] == nodes[101]);
    FreeHandle(&h);
    ObjSetCurveResolution(old);
}

// Closing is done with nodes: a rect has four corners but its region five nodes, and the open line
// of three nodes gains a copy of its first. A text has no outline to convert and gives null.
TEST(Conversion, ShapesBecomeRegionsAndPolylines) {
    MapObject rect;
    InitMapObject(&rect, kObjRect);
    rect.bounds = IntRect{0, 0, 10, 20};
    ObjPtr r(ObjToPolylineOrRegion(&rect, 1));
    ASSERT_TRUE(r.h);
    EXPECT_EQ(r->kind, kObjRegion);
    EXPECT_EQ(ObjSections(r.get())[0].nodeCount, 5);
    ExpectPolyInvariants(r.get());

    ObjPtr open(MakePoly(kObjPolyline, {Ring{{0, 0}, {10, 0}, {10, 10}}}));
    ObjPtr closed(ObjPolyRegionSwap(1, open.get()));
    ASSERT_TRUE(closed.h);
    EXPECT_EQ(SectionNodesOf(closed.get(), 0), (Ring{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
    ExpectPolyInvariants(closed.get());

    MapObject text;
    InitMapObject(&text, kObjText);
    EXPECT_TRUE(ObjToPolylineOrRegion(&text, 1) == nullptr);
}

// A collection has one place each for a region, a polyline and a multipoint. The last argument of
// the add call decides what happens when the place is taken: 0 refuses and leaves the old part as
// it was, 1 replaces it.
TEST(Collections, AddReplaceAndExtract) {
    ObjPtr c;
    MapObject* co = nullptr;
    ASSERT_TRUE(NewMapObject(&c.h, &co, kObjCollection, 0));
    ObjPtr first(MakePoly(kObjPolyline, {Ring{{0, 0}, {5, 5}}}));
    ObjPtr second(MakePoly(kObjPolyline, {Ring{{0, 0}, {9, 9}, {9, 0}}}));
    ObjRecalc(first.get(), 0);
    ObjRecalc(second.get(), 0);
    ASSERT_TRUE(ObjCollAddObject(co, first.get(), 0));
    EXPECT_FALSE(ObjCollAddObject(co, second.get(), 0));
    EXPECT_EQ(ObjSections(co->u.collection.polyline)[0].nodeCount, 2);
    ASSERT_TRUE(ObjCollAddObject(co, second.get(), 1));
    EXPECT_EQ(ObjSections(co->u.collection.polyline)[0].nodeCount, 3);
    EXPECT_TRUE(co->bounds == (IntRect{0, 0, 9, 9}));

    ObjPtr mp;
    MapObject* m = nullptr;
    ASSERT_TRUE(NewMapObject(&mp.h, &m, kObjMultipoint, 0));
    std::vector<IntPoint> five{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    ASSERT_TRUE(ObjMultipointAppend(m, 5, five.data()));
    ASSERT_TRUE(ObjCollAddObject(co, m, 0));
    MapObject pt;
    InitMapObject(&pt, kObjPoint);
    pt.u.point.x = 50;
    pt.u.point.y = 60;
    // A single point goes into the multipoint place. With replacement on it displaces the five
    // points and does not join them, so the count is 1.
    ASSERT_TRUE(ObjCollAddObject(co, &pt, 1));
    EXPECT_EQ(co->u.collection.multipoint->u.multipoint.count, 1);

    MapObject ell;
    InitMapObject(&ell, kObjEllipse);
    ell.bounds = IntRect{0, 0, 100, 100};
    // An ellipse is stored as a region, so its node count follows the current curve resolution and
    // cannot be a fixed number here.
    ASSERT_TRUE(ObjCollAddObject(co, &ell, 0));
    EXPECT_EQ(ObjSections(co->u.collection.region)[0].nodeCount, 2 + ObjGetCurveResolution());
    int mask = 0;
    ASSERT_TRUE(ObjCollPartMask(co, &mask));
    EXPECT_EQ(mask, 7);

    MapObject text;
    InitMapObject(&text, kObjText);
    EXPECT_EQ(ObjCollAddObject(co, &text, 0), 1);

    ObjPtr c2;
    MapObject* empty = nullptr;
    ASSERT_TRUE(NewMapObject(&c2.h, &empty, kObjCollection, 0));
    MapObject dst;
    // The destination starts as a line on purpose: even when the part is missing and the answer is
    // 0, it is turned into an empty object of the requested kind.
    InitMapObject(&dst, kObjLine);
    EXPECT_EQ(ObjCollExtractPart(empty, &dst, kObjMultipoint), 0);
    EXPECT_EQ(dst.kind, kObjMultipoint);
    EXPECT_TRUE(ObjIsEmpty(&dst));
    ASSERT_TRUE(ObjCollExtractPart(co, &dst, kObjPolyline));
    EXPECT_EQ(dst.u.poly.sectionCount, 1);
    // The object itself is on the stack, so only the node data that the extraction gave it is
    // released.
    ObjFreeData(&dst);
}

// Nodes and segments need not match. A region reports its closing node, so three corners give 4
// nodes and 3 segments, while a rect gives 4 and 4 because its closing corner is not repeated.
// Arcs and ellipses give none, as they must first be turned into nodes, yet their walks still
// count as finished.
TEST(Walks, EveryKindHasItsNodes) {
    struct Case {
        ObjectKind kind;
        int nodes;
        int segments;
    };
    const Case cases[] = {
        {kObjPoint, 1, 0},   {kObjLine, 2, 1},  {kObjArc, 0, 0},        {kObjPolyline, 3, 2},
        {kObjRegion, 4, 3},  {kObjText, 4, 4},  {kObjRect, 4, 4},       {kObjRoundRect, 4, 4},
        {kObjEllipse, 0, 0}, {kObjFrame, 0, 0}, {kObjMultipoint, 3, 0},
    };
    Ring three{{0, 0}, {4, 0}, {4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ObjPtr o;
        MapObject* obj = nullptr;
        ASSERT_TRUE(NewMapObject(&o.h, &obj, c.kind, 0));
        obj->bounds = IntRect{0, 0, 4, 3};
        if (c.kind == kObjLine) obj->u.line = {0, 0, 4, 3};
        // Only these kinds hold a node array. The others take their geometry from the bounds or,
        // for a line, from its own two ends.
        if (ObjIsPolyKind(obj) || c.kind == kObjMultipoint) {
            ASSERT_TRUE(ObjInsertNodes(obj, 0, 0, three.data(), 3));
        }
        ObjRecalc(obj, 1);
        int nodes = 0, segments = 0;
        EXPECT_EQ(ObjForEachNode(obj, CountNode, &nodes), 1);
        EXPECT_EQ(ObjForEachSegment(obj, CountSeg, &segments), 1);
        EXPECT_EQ(nodes, c.nodes);
        EXPECT_EQ(segments, c.segments);
    }
}

// A closed ring stores its first node again at the end, and the cursor steps over that copy. The
// rect has nodes 0 to 4 with 4 equal to 0, so a step back from 0 lands on 3 and a step forward
// from 3 lands on 0. An open line gives null at both ends instead of wrapping.
TEST(RingCursors, WalkEditAndClose) {
    MapObject rect;
    InitMapObject(&rect, kObjRect);
    rect.bounds = IntRect{0, 0, 10, 10};
    ObjPtr line(MakePoly(kObjPolyline, {Ring{{0, 0}, {5, 5}, {9, 9}}}));
    RingCursor a, b, out;
    ASSERT_TRUE(RingCursorsOpen(&rect, line.get(), &a, &b, &out, nullptr, 0));
    EXPECT_EQ(a.object->kind, kObjRegion);
    EXPECT_EQ(a.closed, 1);
    EXPECT_EQ(b.closed, 0);
    EXPECT_EQ(out.object->kind, kObjRegion);

    IntPoint* first = RingCursorNode(&a, 0, 0);
    ASSERT_TRUE(first);
    IntPoint* last = RingCursorNextNode(&a, 0, first, 0);
    EXPECT_EQ(RingCursorNodeIndex(&a, 0, last), 3) << "backward from node 0 is the last real node";
    EXPECT_EQ(RingCursorNextNode(&a, 0, last, 1), first);
    IntPoint* open0 = RingCursorNode(&b, 0, 0);
    EXPECT_TRUE(RingCursorNextNode(&b, 0, open0, 0) == nullptr);
    EXPECT_TRUE(RingCursorNextNode(&b, 0, RingCursorNode(&b, 0, 2), 1) == nullptr);

    Ring tri{{0, 0}, {3, 0}, {0, 3}};
    // Three nodes go in and four are stored, since the appended section is closed on the way.
    // Taking one away leaves too few for a ring, so the whole section is removed and the count
    // falls to 0.
    ASSERT_TRUE(RingCursorAppendSection(&out, tri.data(), 3));
    EXPECT_EQ(out.sectionCount, 1);
    EXPECT_EQ(out.table[0].nodeCount, 4);
    ASSERT_TRUE(RingCursorDeleteNodes(&out, 0, 0, 1));  // too small afterwards: the ring goes
    EXPECT_EQ(out.sectionCount, 0);
    RingCursorClose(&a);
    RingCursorClose(&b);
    RingCursorClose(&out);
    EXPECT_TRUE(a.object == nullptr);
}

// The codes separate the causes: -2 for a kind without sections, -3 for no table pointer and -1
// for a node index out of range. Both 1 and 2 count as success when inserting.
TEST(Nodes, LockedTableEntryPoints) {
    ObjPtr p(MakePoly(kObjPolyline, {Ring{{0, 0}, {1, 1}}}));
    MapObject text;
    InitMapObject(&text, kObjText);
    SectionRec* t = nullptr;
    IntPoint n{2, 2};
    EXPECT_EQ(ObjDeleteSectionNodes(&text, &t, 0, 0, 1, 0), -2);
    EXPECT_EQ(ObjDeleteSectionNodes(p.get(), nullptr, 0, 0, 1, 0), -3);
    EXPECT_EQ(ObjInsertSectionNodes(p.get(), nullptr, 0, 0, &n, 1), -3);
    // The edits take the address of the table pointer, so they can hand back a changed one. From
    // here on t must be used as the last call left it, up to the unlock.
    t = ObjLockSections(p.get(), 1);
    // Index 2 equals the node count and means append, which is still in range. Index 9 is not.
    int r = ObjInsertSectionNodes(p.get(), &t, 0, 2, &n, 1);
    EXPECT_TRUE(r == 1 || r == 2);
    EXPECT_EQ(ObjInsertSectionNodes(p.get(), &t, 0, 9, &n, 1), -1);
    EXPECT_EQ(ObjDeleteSectionNodes(p.get(), &t, 0, 0, 1, 0), 1);
    EXPECT_EQ(SectionNodes(&t[0])[0].x, 1);
    ObjUnlockSections(p.get(), t, 1);
    EXPECT_EQ(SectionNodesOf(p.get(), 0), (Ring{{1, 1}, {2, 2}}));
}
