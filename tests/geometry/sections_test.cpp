/*
 * Exercises the node storage of regions, polylines and multipoints: a table of section records,
 * each with a node array, all in one data block. A region's ring is stored closed, with a copy of
 * its first node at the end, so edits have to keep both ends equal. The tests build an object with
 * MakePoly or NewMapObject, edit it, then compare the nodes read back and, for many edits, run
 * ExpectPolyInvariants over the whole block. Refused edits must leave the object as it was; where
 * messages matter, ErrClear empties the queue first. The last part compares ring ordering with a
 * slow reference walk.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/spatial.h"
#include "tests/geometry/geomtest.h"
#include "tests/support/testsupport.h"

namespace {
// The parentheses of this call keep the commas of a node list from splitting the arguments of a
// test macro; a bare Ring{...} needs a pair of its own there.
Ring Nodes(std::initializer_list<IntPoint> p) {
    return Ring(p);
}
}  // namespace

TEST(Sections, EmptyRingInsertionClosesIt) {
    ObjPtr r(MakePoly(kObjRegion, {}));
    int idx = -1;
    // The 4 given here does not count as nodes. After four nodes are inserted the record holds 5,
    // the four and the closing copy, while ObjSectionNodeCount reports the 4 real ones.
    ASSERT_TRUE(ObjAddSection(r.get(), 4, &idx));
    EXPECT_EQ(idx, 0);
    Ring sq = Square(0, 0, 10);
    ASSERT_TRUE(ObjInsertNodes(r.get(), 0, 0, sq.data(), 4));
    EXPECT_EQ(ObjSections(r.get())[0].nodeCount, 5);
    EXPECT_EQ(ObjSectionNodeCount(r.get(), nullptr, 0), 4);
    ExpectPolyInvariants(r.get());

    // At the node count the insertion goes before the closing node.
    IntPoint extra{-5, 5};
    ASSERT_TRUE(ObjInsertNodes(r.get(), 0, 5, &extra, 1));
    EXPECT_EQ(SectionNodesOf(r.get(), 0), Nodes({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-5, 5}, {0, 0}}));
    // At position 0 the closing node follows the new first node.
    IntPoint head{1, 1};
    ASSERT_TRUE(ObjInsertNodes(r.get(), 0, 0, &head, 1));
    auto n = SectionNodesOf(r.get(), 0);
    EXPECT_TRUE(n.front() == head);
    EXPECT_TRUE(n.back() == head);
    ExpectPolyInvariants(r.get());
}

TEST(Sections, InsertionsKeepOtherArraysIntact) {
    ObjPtr p(
        MakePoly(kObjPolyline, {Nodes({{0, 0}, {1, 1}}), Nodes({{5, 5}, {6, 6}, {7, 7}}), Nodes({{9, 9}})}));
    // Section 0 grows in the middle of the block, so the arrays of sections 1 and 2 have to make
    // room and still read back unchanged.
    IntPoint mid[2] = {{100, 100}, {200, 200}};
    ASSERT_TRUE(ObjInsertNodes(p.get(), 0, 1, mid, 2));
    EXPECT_EQ(SectionNodesOf(p.get(), 0), Nodes({{0, 0}, {100, 100}, {200, 200}, {1, 1}}));
    EXPECT_EQ(SectionNodesOf(p.get(), 1), Nodes({{5, 5}, {6, 6}, {7, 7}}));
    EXPECT_EQ(SectionNodesOf(p.get(), 2), Nodes({{9, 9}}));
    ExpectPolyInvariants(p.get());
    // A section equal to the count appends one; beyond it fails.
    ASSERT_TRUE(ObjInsertNodes(p.get(), 3, 0, mid, 2));
    EXPECT_EQ(p->u.poly.sectionCount, 4);
    // The append above raised the count to 4, so 5 is the first section number past the one that
    // would append. Position 99 fails because section 0 has only 4 nodes.
    EXPECT_FALSE(ObjInsertNodes(p.get(), 5, 0, mid, 2));
    EXPECT_FALSE(ObjInsertNodes(p.get(), 0, 99, mid, 2));
    ExpectPolyInvariants(p.get());
}

TEST(Sections, AddSectionsMakesGroups) {
    ObjPtr r(MakePoly(kObjRegion, {}));
    int first = -1;
    // Three sections added to a region form one group: the first is the outer ring and its
    // holeCount is 3 - 1 = 2. A polyline has no holes, so it refuses a group of two and takes a
    // single section.
    ASSERT_TRUE(ObjAddSections(r.get(), 3, 12, &first));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(ObjSections(r.get())[0].holeCount, 2);
    EXPECT_EQ(ObjSections(r.get())[1].holeCount, 0);
    ObjPtr p(MakePoly(kObjPolyline, {}));
    EXPECT_FALSE(ObjAddSections(p.get(), 2, 4, &first));
    EXPECT_TRUE(ObjAddSections(p.get(), 1, 4, &first));
    EXPECT_EQ(ObjSections(p.get())[0].holeCount, 0);
}

TEST(Sections, LimitsAreRefusedWithMessages) {
    struct Case {
        ObjectKind kind;
        const char* ids;
    };
    for (const Case& c : {Case{kObjPolyline, "899"}, Case{kObjRegion, "900"}}) {
        SCOPED_TRACE(c.ids);
        ObjPtr o(MakePoly(c.kind, {}));
        int idx = 0;
        // Fills the table exactly to kMaxSections with empty sections, so the next single addition
        // is the one refused. The count and dataSize checked afterwards show that the refusal
        // changed nothing.
        ASSERT_TRUE(ObjInsertSections(o.get(), kMaxSections, 0, 0, &idx));
        std::int32_t size = o->u.poly.dataSize;
        ErrClear();
        EXPECT_FALSE(ObjAddSection(o.get(), 0, &idx));
        EXPECT_EQ(OrvTestQueuedIds(), c.ids);
        EXPECT_EQ(o->u.poly.sectionCount, kMaxSections);
        EXPECT_EQ(o->u.poly.dataSize, size);
    }
    // The data-block limit: a section whose nodes would pass 8,388,607 bytes.
    for (const Case& c : {Case{kObjPolyline, "899"}, Case{kObjRegion, "900"}}) {
        SCOPED_TRACE(c.ids);
        ObjPtr o(MakePoly(c.kind, {Square(0, 0, 5)}));
        // At 8 bytes a node, 1,100,000 nodes need 8,800,000 bytes, which is past the limit. The
        // old count has to survive: 5 for the region, whose square is stored closed, and 4 for the
        // polyline.
        std::vector<IntPoint> many(1100000, IntPoint{1, 1});
        ErrClear();
        EXPECT_FALSE(ObjInsertNodes(o.get(), 0, 1, many.data(), static_cast<std::int32_t>(many.size())));
        EXPECT_EQ(OrvTestQueuedIds(), c.ids);
        EXPECT_EQ(ObjSections(o.get())[0].nodeCount, c.kind == kObjRegion ? 5 : 4)
            << "nothing was truncated in";
        ExpectPolyInvariants(o.get());
    }
    // A fixed block refuses growth without a message.
    ObjPtr fixed(MakePoly(kObjPolyline, {Nodes({{0, 0}, {1, 1}})}));
    // Cutting the handle to dataSize leaves no spare room, so the insertion below would have to
    // grow the block, which the flag set next forbids.
    void* p = nullptr;
    ASSERT_TRUE(ResizeHandle(static_cast<std::uint32_t>(fixed->u.poly.dataSize), &fixed->data, &p));
    fixed->flags |= kObjFlagFixed;
    std::vector<IntPoint> more(100, IntPoint{2, 2});
    ErrClear();
    EXPECT_FALSE(ObjInsertNodes(fixed.get(), 0, 0, more.data(), 100));
    EXPECT_EQ(ErrCount(), 0);
}

TEST(Sections, DeleteNodesInRingOrder) {
    ObjPtr r(MakePoly(kObjRegion, {Nodes({{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 4}, {5, 9}})}));
    // The range wraps: three nodes from index 4 of a six-node ring are 4, 5 and 0. Nodes 1, 2 and
    // 3 remain, and the closing node becomes a copy of the new first node (1, 0).
    ASSERT_TRUE(ObjDeleteNodes(r.get(), 0, 4, 3, 0));
    EXPECT_EQ(SectionNodesOf(r.get(), 0), Nodes({{1, 0}, {2, 0}, {3, 1}, {1, 0}}));
    ExpectPolyInvariants(r.get());
    // Removing the first node refreshes the closing node.
    ObjPtr r2(MakePoly(kObjRegion, {Square(0, 0, 10)}));
    ASSERT_TRUE(ObjDeleteNodes(r2.get(), 0, 0, 1, 0));
    EXPECT_EQ(SectionNodesOf(r2.get(), 0), Nodes({{10, 0}, {10, 10}, {0, 10}, {10, 0}}));
    // Bad ranges are refused.
    EXPECT_FALSE(ObjDeleteNodes(r2.get(), 0, 9, 1, 0));
    EXPECT_FALSE(ObjDeleteNodes(r2.get(), 3, 0, 1, 0));
}

TEST(Sections, DropSmallRemovesRingAndLowersHoleCount) {
    ObjPtr r(MakePoly(kObjRegion, {}));
    int first = 0;
    ASSERT_TRUE(ObjAddSections(r.get(), 3, 12, &first));
    Ring outer = Square(0, 0, 100), hole1 = Square(10, 10, 10), hole2 = Square(50, 50, 10);
    ASSERT_TRUE(ObjInsertNodes(r.get(), 0, 0, outer.data(), 4));
    ASSERT_TRUE(ObjInsertNodes(r.get(), 1, 0, hole1.data(), 4));
    ASSERT_TRUE(ObjInsertNodes(r.get(), 2, 0, hole2.data(), 4));
    ASSERT_EQ(ObjSections(r.get())[0].holeCount, 2);
    // Keeping 2 of 4 real nodes is too few for a ring.
    ASSERT_TRUE(ObjDeleteNodes(r.get(), 1, 0, 2, 1));
    EXPECT_EQ(r->u.poly.sectionCount, 2);
    EXPECT_EQ(ObjSections(r.get())[0].holeCount, 1);
    EXPECT_EQ(SectionNodesOf(r.get(), 1).front().x, 50);
    ExpectPolyInvariants(r.get());
}

TEST(Sections, DeleteSectionAndStorageOrder) {
    ObjPtr p(
        MakePoly(kObjPolyline, {Nodes({{0, 0}, {1, 1}}), Nodes({{5, 5}, {6, 6}}), Nodes({{9, 9}, {8, 8}})}));
    // Storage positions count from 1 while the result is a section index counted from 0. With
    // three sections, 0 and 4 lie outside and give -1, and position 3 gives section 2.
    EXPECT_EQ(ObjSectionByStorageOrder(p.get(), 0), -1);
    EXPECT_EQ(ObjSectionByStorageOrder(p.get(), 4), -1);
    // Growing the first section moves the others up; storage order stays.
    EXPECT_EQ(ObjSectionByStorageOrder(p.get(), 1), 0);
    EXPECT_EQ(ObjSectionByStorageOrder(p.get(), 3), 2);
    // The section after the deleted one takes over its index, so indexes held from before the
    // deletion no longer match.
    ASSERT_TRUE(ObjDeleteSection(p.get(), 1));
    EXPECT_EQ(p->u.poly.sectionCount, 2);
    EXPECT_EQ(SectionNodesOf(p.get(), 1), Nodes({{9, 9}, {8, 8}}));
    ExpectPolyInvariants(p.get());
    EXPECT_FALSE(ObjDeleteSection(p.get(), 5));
}

TEST(Sections, RingsValidityAndCompaction) {
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 100), Square(10, 10, 10), Square(200, 200, 5)}));
    // Records A, C, B over arrays stored A, B, C: the group (A, C) is not back to back.
    SectionRec* t = ObjSections(r.get());
    // Only the records change places; the node arrays stay where they are. Giving the first record
    // one hole then makes A and C a group with the array of B lying between them.
    std::swap(t[1], t[2]);
    t[0].holeCount = 1;
    EXPECT_FALSE(ObjRingsAreValid(r.get()));
    // Compaction moves the arrays into the order of the records, not the other way round: section
    // 1 is still C, starting at x = 200, and it now also stands second in storage. The pointer t
    // is not used after this.
    ASSERT_TRUE(ObjCompactNodes(r.get(), nullptr));
    EXPECT_TRUE(ObjRingsAreValid(r.get()));
    EXPECT_EQ(SectionNodesOf(r.get(), 1).front().x, 200);
    ExpectPolyInvariants(r.get());
    EXPECT_EQ(ObjSectionByStorageOrder(r.get(), 2), 1);
}

TEST(Sections, LockingHandsOutAddresses) {
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 10), Square(20, 20, 10)}));
    // The locked table lets SectionNodes find an array from the record alone. The same table and
    // the same last argument go back to ObjUnlockSections before the invariants are checked.
    SectionRec* t = ObjLockSections(r.get(), 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(SectionNodes(&t[1])[0].x, 20);
    // Workers run on the locked table and keep it locked.
    IntPoint p{25, 25};
    // Writing node 0 of a ring also rewrites its closing node, here index 4 of the square, which
    // is the one read back.
    ASSERT_TRUE(SectionTableSetNodes(r.get(), t, 1, 0, &p, 1));
    EXPECT_EQ(SectionNodes(&t[1])[4].x, 25);
    ObjUnlockSections(r.get(), t, 1);
    ExpectPolyInvariants(r.get());
    // A line has no section table, so there is nothing to lock and the result is null.
    MapObject line;
    InitMapObject(&line, kObjLine);
    EXPECT_TRUE(ObjLockSections(&line, 1) == nullptr);
}

TEST(Nodes, WrapAndEditingView) {
    ObjPtr r(MakePoly(kObjRegion, {Ring{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}}));
    ObjPtr p(MakePoly(kObjPolyline, {Ring{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}}));
    // A ring wraps by its five real nodes, not the six stored: -1 gives 4 and 7 gives 7 - 5 = 2. A
    // polyline has ends, so the same indexes are held at 0 and 4.
    EXPECT_EQ(ObjWrapNodeIndex(r.get(), nullptr, 0, -1), 4);
    EXPECT_EQ(ObjWrapNodeIndex(p.get(), nullptr, 0, -1), 0);
    EXPECT_EQ(ObjWrapNodeIndex(r.get(), nullptr, 0, 7), 2);
    EXPECT_EQ(ObjWrapNodeIndex(p.get(), nullptr, 0, 7), 4);

    IntPoint q{-1, -1};
    ASSERT_TRUE(ObjSetNodeAt(r.get(), nullptr, &q, 0, 0));
    EXPECT_TRUE(SectionNodesOf(r.get(), 0).back() == q);
    IntPoint q2{-2, -2};
    ASSERT_TRUE(ObjSetNodeAt(r.get(), nullptr, &q2, 0, 5));  // count - 1 wraps to node 0
    EXPECT_TRUE(SectionNodesOf(r.get(), 0).front() == q2);
    EXPECT_TRUE(SectionNodesOf(r.get(), 0).back() == q2);

    int s = -1;
    std::int32_t i = -1;
    // The value now stands at both index 0 and the closing index 5; the search reports the first.
    ASSERT_TRUE(ObjFindNode(r.get(), nullptr, &q2, &s, &i));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(i, 0);

    MapObject rect;
    InitMapObject(&rect, kObjRect);
    rect.bounds = IntRect{1, 2, 30, 40};
    IntPoint c;
    // A rectangle object has no stored nodes: its corners come from bounds, and index 2 is (x2,
    // y2).
    ASSERT_TRUE(ObjGetNodeAt(&rect, nullptr, 0, 2, &c));
    EXPECT_TRUE(c == (IntPoint{30, 40}));
    IntPoint moved{50, -10};
    // Corner 0 moves while the opposite corner (30, 40) stays. The new x of 50 lies beyond 30, so
    // the edges are put back in order as 30 to 50.
    ASSERT_TRUE(ObjSetNodeAt(&rect, nullptr, &moved, 0, 0));
    EXPECT_TRUE(rect.bounds == (IntRect{30, -10, 50, 40}));
}

TEST(Nodes, MultipointEdits) {
    ObjPtr m;
    MapObject* o = nullptr;
    ASSERT_TRUE(NewMapObject(&m.h, &o, kObjMultipoint, 0));
    IntPoint pts[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    ASSERT_TRUE(ObjInsertNodes(o, 7, 9, pts, 4));  // section and position are ignored
    // Deleting two points from index 1 leaves the first and the last of the four. The later
    // request for five points from index 1 runs past the end and is refused, not shortened, since
    // a multipoint does not wrap.
    ASSERT_TRUE(ObjDeleteNodes(o, 0, 1, 2, 0));
    IntPoint out[2];
    ASSERT_TRUE(ObjGetNodes(o, 0, 0, out, 2));
    EXPECT_TRUE(out[1] == pts[3]);
    EXPECT_FALSE(ObjDeleteNodes(o, 0, 1, 5, 0));
    o->flags |= kObjFlagFixed;
    void* p = nullptr;
    // 16 bytes are exactly the two points left, so an append has no spare room to use.
    ASSERT_TRUE(ResizeHandle(16, &o->data, &p));
    ErrClear();
    EXPECT_FALSE(ObjMultipointAppend(o, 100, std::vector<IntPoint>(100).data()));
    EXPECT_EQ(ErrCount(), 0);
}

TEST(Nodes, RegionRangesWrapPastTheRing) {
    ObjPtr r(MakePoly(kObjRegion, {Ring{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}));  // stored 0,1,2,3,0
    IntPoint buf[3];
    // The closing node stands for node 0, so the range goes on with node 1 after it and does not
    // return node 0 twice.
    ASSERT_TRUE(ObjGetNodes(r.get(), 0, 3, buf, 3));  // 3, closing, then node 1
    EXPECT_TRUE(buf[0] == (IntPoint{3, 0}));
    EXPECT_TRUE(buf[1] == (IntPoint{0, 0}));
    EXPECT_TRUE(buf[2] == (IntPoint{1, 0}));
    IntPoint w[2] = {{7, 7}, {8, 8}};
    // The second value goes to the closing node, and node 0 has to follow it, which is why the
    // ring now starts with (8, 8).
    ASSERT_TRUE(ObjSetNodes(r.get(), 0, 3, w, 2));  // writes node 3 and the closing node
    EXPECT_EQ(SectionNodesOf(r.get(), 0), (Ring{{8, 8}, {1, 0}, {2, 0}, {7, 7}, {8, 8}}));
}

TEST(Nodes, NodeNumbersOfTheLanguage) {
    ObjPtr p(MakePoly(kObjPolyline, {Ring{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}));
    int section = 1, status = -1;
    std::int32_t first = 2, second = 4, count = -1;
    // The step rewrites its arguments in place, from numbers counted from 1 to indexes counted
    // from 0, so section and first are set again before later calls. Numbers 2 to 4 become indexes
    // 1 to 3, and the count covers both ends: 3 - 1 + 1 = 3.
    EXPECT_EQ(ObjNodeIndexStep(p.get(), &section, &first, &second, 8, &status, &count), 0);
    EXPECT_EQ(section, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(count, 3);
    section = 2;
    first = 1;
    // The results tell the failures apart: 2 for a section that does not exist, 3 for a node that
    // does not exist and 1 for an object of the wrong kind.
    EXPECT_EQ(ObjNodeIndexStep(p.get(), &section, &first, &second, 0, &status, &count), 2);
    section = 2;
    first = 1;
    // With 4 in the flags the section just past the last is accepted. Number 2 of a one-section
    // polyline gives index 1, and status 1 marks the case.
    EXPECT_EQ(ObjNodeIndexStep(p.get(), &section, &first, &second, 4, &status, &count), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(section, 1);
    section = 1;
    first = 7;
    EXPECT_EQ(ObjNodeIndexStep(p.get(), &section, &first, &second, 0, &status, &count), 3);
    MapObject line;
    InitMapObject(&line, kObjLine);
    EXPECT_EQ(ObjNodeIndexStep(&line, &section, &first, &second, 0, &status, &count), 1);

    // Programs of syntax version below 300 address section 1 of a polyline only.
    ObjPtr two(MakePoly(kObjPolyline, {Ring{{0, 0}, {1, 0}}, Ring{{5, 5}, {6, 6}, {7, 7}}}));
    // The syntax version is shared state, so it is put back for whatever runs next. The check in
    // between is an EXPECT; a failing ASSERT would return before the restore.
    std::int16_t saved = SyntaxVersion();
    SetSyntaxVersion(200);
    section = 2;
    first = 3;
    // Section 1 has two nodes and section 2 has three, so node 3 tells which was addressed: under
    // version 200 it is missing, under the saved version it is found.
    EXPECT_EQ(ObjNodeIndexStep(two.get(), &section, &first, &second, 0, &status, &count), 3);
    SetSyntaxVersion(saved);
    section = 2;
    first = 3;
    EXPECT_EQ(ObjNodeIndexStep(two.get(), &section, &first, &second, 0, &status, &count), 0);
    EXPECT_EQ(section, 1);
}

TEST(Nodes, ExtractWrapsAroundTheRing) {
    ObjPtr r(MakePoly(kObjRegion, {Ring{{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}}}));
    // Running from node 4 to node 1 passes the ring's end and yields 4, 5, 0, 1. The closing copy
    // is left out, so (0, 0) appears once, and the result is an open polyline.
    ObjPtr e(ObjExtractNodes(r.get(), 0, 4, 1, 0));
    ASSERT_TRUE(e.h);
    EXPECT_EQ(e->kind, kObjPolyline);
    EXPECT_EQ(SectionNodesOf(e.get(), 0), (Ring{{10, 10}, {0, 10}, {0, 0}, {10, 0}}));
    EXPECT_FALSE(ObjExtractNodes(r.get(), 3, 0, 1, 0));
}

TEST(Sections, BorrowedBlockIsNeverMoved) {
    ObjPtr owner(MakePoly(kObjPolyline, {Ring{{0, 0}, {1, 1}}}));
    ObjPtr view(ObjNewForBuiltin(owner.get()));
    ASSERT_TRUE(view.h);
    // The view points at the owner's block and holds no copy of its own. Growing the block through
    // the view could move it and leave the owner with a stale pointer, so the insertion must fail,
    // and without a message.
    EXPECT_EQ(view->data, owner->data);
    std::vector<IntPoint> more(1000, IntPoint{4, 4});
    ErrClear();
    EXPECT_FALSE(ObjInsertNodes(view.get(), 0, 0, more.data(), 1000));
    EXPECT_EQ(ErrCount(), 0);
    EXPECT_EQ(view->data, owner->data);
    // Freeing the view leaves the owner's block alone.
    FreeMapObject(&view.h);
    ExpectPolyInvariants(owner.get());
}

// Sections appended in one pass make the block that adding them one by one
// makes, for regions (closed rings) and polylines, after sections already held.
TEST(Sections, AppendedInOnePassAsAddedOneByOne) {
    const std::vector<Ring> held = {Square(0, 0, 10)};
    const std::vector<Ring> more = {Square(2, 2, 3), Ring{{20, 20}, {30, 20}, {25, 28}}, Square(-5, -5, 50)};
    for (ObjectKind kind : {kObjRegion, kObjPolyline}) {
        std::vector<Ring> all = held;
        all.insert(all.end(), more.begin(), more.end());
        ObjPtr oneByOne(MakePoly(kind, all));
        ObjPtr onePass(MakePoly(kind, held));
        // All nodes go into one flat array, with counts of 4, 3 and 4 to split it. Rings are
        // passed without a closing node; for a region the append has to add each one itself, or
        // the sizes and nodes compared below would differ.
        std::vector<std::int32_t> counts;
        std::vector<IntPoint> nodes;
        for (const Ring& r : more) {
            counts.push_back(static_cast<std::int32_t>(r.size()));
            nodes.insert(nodes.end(), r.begin(), r.end());
        }
        ASSERT_TRUE(
            ObjAppendSections(onePass.get(), static_cast<int>(counts.size()), counts.data(), nodes.data()));
        ASSERT_EQ(ObjSectionCount(onePass.get()), ObjSectionCount(oneByOne.get()));
        EXPECT_EQ(onePass->u.poly.dataSize, oneByOne->u.poly.dataSize);
        for (int s = 0; s < ObjSectionCount(oneByOne.get()); ++s)
            EXPECT_EQ(SectionNodesOf(onePass.get(), s), SectionNodesOf(oneByOne.get(), s)) << s;
        ExpectPolyInvariants(onePass.get());
    }
}

namespace {
// The order of a region's rings and their hole counts as the pass-by-pass
// walk gives them: the largest ring first, place by place, then each head
// followed by the later rings inside it and inside none of its holes.
std::vector<std::pair<Ring, int>> WalkedOrder(std::vector<Ring> rings) {
    // Shoelace area over a closed copy of the ring; the absolute value makes it independent of the
    // ring's direction.
    auto area = [](const Ring& r) {
        double sum = 0;
        Ring c = r;
        c.push_back(r.front());
        for (std::size_t i = 1; i < c.size(); ++i)
            sum += static_cast<double>(c[i].y) * c[i - 1].x - static_cast<double>(c[i].x) * c[i - 1].y;
        return std::fabs(sum) * 0.5;
    };
    // Ties depend on these exact swaps, so a stable sort is no substitute. With areas 25 (a), 25
    // (b) and 100, the first pass swaps a with the largest and leaves 100, b, a. The strict
    // comparison keeps the first of equal rings.
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        double best = 0;
        std::size_t found = rings.size();
        for (std::size_t k = i; k < rings.size(); ++k)
            if (area(rings[k]) > best) best = area(rings[k]), found = k;
        if (found < rings.size() && found > i) std::swap(rings[i], rings[found]);
    }
    // Looks only at the nodes of the inner ring: one node outside the outer ring is enough to say
    // no.
    auto inside = [](const Ring& in, const Ring& out) {
        ObjPtr o(MakePoly(kObjRegion, {out}));
        ObjUpdateBounds(o.get());
        const SectionRec* ring = ObjLockSections(o.get(), 1);
        bool all = true;
        Ring closed = in;
        closed.push_back(in.front());
        for (const IntPoint& p : closed) all = all && SectionContainsPoint(&p, ring);
        ObjUnlockSections(o.get(), ObjSections(o.get()), 1);
        return all;
    };
    std::vector<std::pair<Ring, int>> out;
    std::vector<bool> taken(rings.size(), false);
    // A ring inside a hole is an island and waits to become a head itself. Nested squares of side
    // 100, 50 and 10 give the first one hole, the 50; the 10 lies inside that hole and follows as
    // a head with hole count 0.
    for (std::size_t h = 0; h < rings.size(); ++h) {
        if (taken[h]) continue;
        taken[h] = true;
        const std::size_t head = out.size();
        out.push_back({rings[h], 0});
        for (std::size_t k = h + 1; k < rings.size(); ++k) {
            if (taken[k] || !inside(rings[k], rings[h])) continue;
            bool island = false;
            for (std::size_t j = head + 1; j < out.size() && !island; ++j)
                island = inside(rings[k], out[j].first);
            if (island) continue;
            taken[k] = true;
            out.push_back({rings[k], 0});
            // The head is reached by index because push_back may reallocate the vector and would
            // invalidate a reference to it.
            ++out[head].second;
        }
    }
    return out;
}
}  // namespace

// Hundreds of rings nested at random, with sizes that tie: the order and hole
// counts of a region's recalculation are those of the walk over every pair.
TEST(Sections, RingsAreOrderedAndNestedAsTheWalkOverEveryPairDoes) {
    // The fixed seed repeats the same sequence on each run, so a reported round and ring can be
    // found again. Unsigned arithmetic wraps by definition, and the result lies from 0 to below -
    // 1.
    unsigned seed = 11;
    auto next = [&](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::int32_t>((seed >> 16) % static_cast<unsigned>(below));
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<Ring> rings;
        const int count = 2 + next(300);
        // Sides take only six values, 1 to 26 in steps of 5, and corners lie on a grid of 5, so
        // among up to 301 rings many tie in area and many nest or overlap.
        for (int i = 0; i < count; ++i) rings.push_back(Square(next(40) * 5, next(40) * 5, 1 + next(6) * 5));
        ObjPtr o(MakePoly(kObjRegion, rings));
        // The recalculation reorders the rings inside o, while the local list keeps the order of
        // creation that the reference walk has to start from.
        ObjRecalc(o.get(), 0);
        const std::vector<std::pair<Ring, int>> want = WalkedOrder(rings);
        ASSERT_EQ(ObjSectionCount(o.get()), static_cast<std::int32_t>(want.size()));
        for (int s = 0; s < ObjSectionCount(o.get()); ++s) {
            Ring got = SectionNodesOf(o.get(), s);
            got.pop_back();  // the closing node
            ASSERT_EQ(got, want[static_cast<std::size_t>(s)].first) << "round " << round << " ring " << s;
            ASSERT_EQ(ObjSections(o.get())[s].holeCount, want[static_cast<std::size_t>(s)].second)
                << "round " << round << " ring " << s;
        }
    }
}

TEST(Sections, BoundsOfNodesSpanEveryNode) {
    IntRect r;
    // Without nodes the result is inside out, each minimum at the largest value and each maximum
    // at the smallest, so the first node compared replaces all four.
    RectOfPoints(&r, nullptr, 0);
    EXPECT_TRUE(r == (IntRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}));
    // The extreme 32-bit values must come through unchanged, unlike in helpers that clamp. A
    // single node gives a rectangle with neither width nor height.
    const IntPoint nodes[] = {{5, -7}, {INT32_MIN, 3}, {2, INT32_MAX}, {9, 0}, {5, -7}};
    RectOfPoints(&r, nodes, 5);
    EXPECT_TRUE(r == (IntRect{INT32_MIN, -7, 9, INT32_MAX}));
    RectOfPoints(&r, nodes, 1);
    EXPECT_TRUE(r == (IntRect{5, -7, 5, -7}));
}
