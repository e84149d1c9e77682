/*
 * Checks how map objects are created, copied, freed, re-kinded and measured. Much of it turns on
 * who owns the block behind an object's data field: the object itself, the shared scratch block
 * gObjScratch, or another holder whose block is only borrowed. Tests of the scratch block call
 * ObjScratchInit first and then pass 1 as the last argument of NewMapObject. Objects in an ObjPtr
 * are left to their holder here, while those in a bare MemHandle are released with FreeMapObject.
 */
#include "geometry/mapobject.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "tests/geometry/geomtest.h"
#include "tests/support/testsupport.h"

// The results are compared with bools, so a predicate that returns an int must give exactly 1 for
// true. The groups do not nest neatly: a frame is closed but is neither an area nor a shape, and
// text is an area but not a simple shape.
TEST(MapObject, KindPredicates) {
    struct Row {
        ObjectKind kind;
        bool point, linear, area, closed, shape, multi, simple;
    };
    const Row rows[] = {
        {kObjPoint, 1, 0, 0, 0, 0, 0, 0},      {kObjLine, 0, 1, 0, 0, 1, 0, 1},
        {kObjArc, 0, 1, 0, 0, 1, 0, 1},        {kObjPolyline, 0, 1, 0, 0, 1, 0, 1},
        {kObjRegion, 0, 0, 1, 1, 1, 0, 1},     {kObjText, 0, 0, 1, 1, 1, 0, 0},
        {kObjRect, 0, 0, 1, 1, 1, 0, 1},       {kObjRoundRect, 0, 0, 1, 1, 1, 0, 1},
        {kObjEllipse, 0, 0, 1, 1, 1, 0, 1},    {kObjFrame, 0, 0, 0, 1, 0, 0, 0},
        {kObjArray12, 0, 0, 0, 0, 0, 0, 1},    {kObjMultipoint, 1, 0, 0, 0, 1, 1, 0},
        {kObjCollection, 0, 0, 0, 0, 1, 1, 0},
    };
    for (const Row& r : rows) {
        // Puts the kind's number in a failure message, since the rows share the same checks.
        SCOPED_TRACE(static_cast<int>(r.kind));
        MapObject o;
        InitMapObject(&o, r.kind);
        EXPECT_EQ(ObjIsPointKind(&o), r.point);
        EXPECT_EQ(ObjIsLinearKind(&o), r.linear);
        EXPECT_EQ(ObjIsAreaKind(&o), r.area);
        EXPECT_EQ(ObjIsClosedKind(&o), r.closed);
        EXPECT_EQ(ObjIsShapeKind(&o), r.shape);
        EXPECT_EQ(ObjIsMultiKind(&o), r.multi);
        EXPECT_EQ(ObjIsSimpleShape(&o), r.simple);
    }
}

TEST(MapObject, NewObjectsTakeCurrentStyles) {
    // CurrentStyles is global, so it is saved here and put back after the inner block has ended
    // and its holders are gone.
    CurrentStylesRec saved = CurrentStyles;
    // The two pens differ in each value that is checked: a region that wrongly took the line pen
    // would show pattern 2 instead of 5.
    CurrentStyles.linePen = PenStyle{3, 2, 0, 0x00FF00};
    CurrentStyles.borderPen = PenStyle{1, 5, 0, 0x0000FF};
    CurrentStyles.brush = BrushStyle{4, 0x123456, 0xFFFFFF, 0};
    {
        ObjPtr line, region, point;
        ASSERT_TRUE(NewMapObject(&line.h, nullptr, kObjPolyline, 0));
        ASSERT_TRUE(NewMapObject(&region.h, nullptr, kObjRegion, 0));
        ASSERT_TRUE(NewMapObject(&point.h, nullptr, kObjPoint, 0));
        EXPECT_EQ(line->pen.colour, 0x00FF00u);
        EXPECT_EQ(region->pen.pattern, 5u);
        EXPECT_EQ(region->brush.foreColour, 0x123456u);
        EXPECT_EQ(point->u.point.symbol.shape, CurrentStyles.symbol.shape);
        EXPECT_TRUE(line->data != nullptr);  // polylines own an empty block
        EXPECT_TRUE(point->data == nullptr);
    }
    CurrentStyles = saved;
}

// Every kind is built, copied, recalculated and freed with its layout intact.
TEST(MapObject, EveryKindCopiesIndependently) {
    // Kinds are walked by number, so a kind added between the two ends is tested too. Without a
    // case of its own it must come out with a null data block.
    for (int k = kObjNone; k <= kObjCollection; ++k) {
        SCOPED_TRACE(k);
        ObjPtr src;
        MapObject* o = nullptr;
        ASSERT_TRUE(NewMapObject(&src.h, &o, static_cast<ObjectKind>(k), 0));
        o->bounds = IntRect{1, 2, 30, 40};
        o->rowId = 7;
        IntPoint pts[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        switch (k) {
            case kObjPoint:
                o->u.point.x = 5;
                o->u.point.y = 6;
                break;
            case kObjLine:
                o->u.line = {1, 2, 3, 4};
                break;
            case kObjArc:
                o->u.arc.rect = IntRect{0, 0, 10, 10};
                o->u.arc.start = 0;
                o->u.arc.end = 900;
                break;
            case kObjPolyline:
            case kObjRegion:
                // The new object has no sections yet, so inserting into section 0 also creates it.
                ASSERT_TRUE(ObjInsertNodes(o, 0, 0, pts, 4));
                break;
            case kObjText:
                ASSERT_TRUE(ObjSetText(o, "Harbour"));
                break;
            case kObjMultipoint:
                ASSERT_TRUE(ObjMultipointAppend(o, 4, pts));
                break;
            case kObjArray12: {
                void* p = nullptr;
                // 36 bytes for a count of 3 makes 12 bytes an element. The 0xAB fill gives the
                // later memcmp something other than zeros to compare.
                ASSERT_TRUE(ObjDataAlloc(36, &o->data, &p, 0));
                std::memset(p, 0xAB, 36);
                o->u.array.count = 3;
                break;
            }
            case kObjCollection: {
                // The holder r ends with this case, but the collection is recalculated and copied
                // after it, so its part must not depend on r.
                ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 10)}));
                ObjRecalc(r.get(), 1);
                ASSERT_TRUE(ObjCollAddObject(o, r.get(), 0));
                break;
            }
            default:
                break;
        }
        ObjRecalc(o, 1);
        std::int32_t srcSize = 0;
        ObjDataSize(o, &srcSize);

        ObjPtr copy(ObjCloneIf(o));
        ASSERT_TRUE(copy.h);
        EXPECT_EQ(copy->kind, k);
        EXPECT_EQ(copy->rowId, 7);
        std::int32_t size = 0;
        ObjDataSize(copy.get(), &size);
        EXPECT_EQ(size, srcSize);
        // Node 1 was inserted as (10, 0). Moving it to (99, 99) in the copy must leave x at 10 in
        // the source, which a shared block would not.
        if (ObjIsPolyKind(o)) {
            ExpectPolyInvariants(copy.get());
            EXPECT_NE(copy->data, o->data);
            IntPoint moved{99, 99};
            ASSERT_TRUE(ObjSetNodeAt(copy.get(), nullptr, &moved, 0, 1));
            EXPECT_EQ(ObjSectionNodes(o, 0)[1].x, 10) << "editing the copy changed the source";
        } else if (k == kObjText) {
            char buf[16];
            ASSERT_TRUE(GetObjectAttribute(copy.get(), kAttrTextString, buf));
            EXPECT_STREQ(buf, "Harbour");
            EXPECT_NE(copy->data, o->data);
        } else if (k == kObjCollection) {
            EXPECT_TRUE(ObjCollHasRegion(copy.get()));
            EXPECT_NE(copy->regionPart, o->regionPart);
            // A collection names its region twice, by handle and by pointer. After a copy the
            // pointer must lead to the copy's own part, not the source's.
            EXPECT_EQ(copy->u.collection.region, copy->regionPart);
        } else if (k == kObjMultipoint || k == kObjArray12 || k == kObjArray24) {
            // kObjArray24 has no case in the switch, so only the block it got at creation is
            // compared. Two null pointers would fail the second check.
            EXPECT_EQ(std::memcmp(copy->data, o->data, static_cast<std::size_t>(size)), 0);
            EXPECT_NE(copy->data, o->data);
        } else {
            EXPECT_TRUE(copy->data == nullptr);
        }
    }
}

// Both bits describe the hold on a particular block. The copy has a block of its own, so neither
// bit may carry over from the source.
TEST(MapObject, CopyClearsBorrowedAndFixedBits) {
    ObjPtr src(MakePoly(kObjRegion, {Square(0, 0, 4)}));
    src->flags |= kObjFlagFixed;
    ObjPtr copy(ObjCloneIf(src.get()));
    ASSERT_TRUE(copy.h);
    EXPECT_EQ(copy->flags & (kObjFlagBorrowed | kObjFlagFixed), 0u);
}

// The copy reports 0, yet dst still gets a block as large as the header claims, filled with zeros,
// so its size and contents agree. That block has to be freed in spite of the failure.
TEST(MapObject, CopyOfPolylineWithoutBlockFails) {
    MapObject src;
    InitMapObject(&src, kObjPolyline);
    src.u.poly.dataSize = 48;  // header says there is data, but no block
    MapObject dst;
    EXPECT_EQ(ObjCopy(&src, &dst), 0);
    ASSERT_TRUE(dst.data != nullptr);
    EXPECT_GE(GetHandleSize(&dst.data), 48u);
    const auto* bytes = static_cast<const unsigned char*>(dst.data);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(bytes[i], 0);
    ObjFreeData(&dst);
}

TEST(MapObject, CopyOfLockedRegionStoresOffsets) {
    ObjPtr src(MakePoly(kObjRegion, {Square(0, 0, 4), Square(10, 10, 2)}));
    // While locked, the section records hold addresses in place of offsets. A copy made in that
    // state must hold offsets into its own block, or it would point into the source.
    SectionRec* t = ObjLockSections(src.get(), 1);
    ObjPtr copy(ObjCloneIf(src.get()));
    ObjUnlockSections(src.get(), t, 1);
    ASSERT_TRUE(copy.h);
    ExpectPolyInvariants(copy.get());
    EXPECT_EQ(SectionNodesOf(copy.get(), 1), SectionNodesOf(src.get(), 1));
}

TEST(MapObject, FreeingLeavesScratchAndBorrowedDataAlone) {
    MemHandle none = nullptr;
    EXPECT_EQ(FreeMapObject(&none), 0);

    ASSERT_TRUE(ObjScratchInit());
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &o, kObjRegion, 1));
    // An object on the scratch block shares its address, so freeing the object must drop the
    // handle and keep the block.
    EXPECT_EQ(o->data, gObjScratch);
    IntPoint pts[3] = {{0, 0}, {5, 0}, {0, 5}};
    ASSERT_TRUE(ObjInsertNodes(o, 0, 0, pts, 3));
    EXPECT_TRUE(FreeMapObject(&h));
    EXPECT_TRUE(h == nullptr);
    ASSERT_TRUE(gObjScratch != nullptr);
    EXPECT_GE(GetHandleSize(&gObjScratch), kScratchBlockSize);
    std::memset(gObjScratch, 0, 16);  // still ours to use

    // A borrowed collection frees neither its parts nor its block.
    ObjPtr part(MakePoly(kObjRegion, {Square(0, 0, 3)}));
    MemHandle ch = nullptr;
    MapObject* coll = nullptr;
    ASSERT_TRUE(NewMapObject(&ch, &coll, kObjCollection, 0));
    // Kept aside because the borrowed flag makes FreeMapObject leave this block behind, and the
    // object that names it is then gone.
    MemHandle ownBlock = coll->data;
    coll->regionPart = part.h;
    coll->u.collection.region = part.get();
    coll->flags |= kObjFlagBorrowed;
    ASSERT_TRUE(FreeMapObject(&ch));
    EXPECT_EQ(part->kind, kObjRegion);
    EXPECT_EQ(part->u.poly.sectionCount, 1);
    FreeHandle(&ownBlock);
}

TEST(MapObject, ScratchBlockGrowsAndStaysRecognised) {
    ASSERT_TRUE(ObjScratchInit());
    MemHandle a = nullptr, b = nullptr;
    MapObject *oa = nullptr, *ob = nullptr;
    ASSERT_TRUE(NewMapObject(&a, &oa, kObjMultipoint, 1));
    void* before = gObjScratch;
    std::vector<IntPoint> many(10000, IntPoint{1, 2});
    ASSERT_TRUE(NewMapObject(&b, &ob, kObjMultipoint, 1));
    ASSERT_TRUE(ObjMultipointAppend(ob, 10000, many.data()));  // 80,000 bytes: the scratch grows
    EXPECT_EQ(ob->data, gObjScratch);
    EXPECT_GE(GetHandleSize(&gObjScratch), 80000u);
    // The first object still names the old address; freeing it must not free it.
    if (oa->data == before) {
        // Growth may have moved the scratch block, so comparing with the current gObjScratch is
        // not enough: the old address must still count as not owned.
        EXPECT_FALSE(ObjOwnsData(oa));
    }
    EXPECT_TRUE(FreeMapObject(&a));
    EXPECT_TRUE(FreeMapObject(&b));
}

TEST(MapObject, SetKindResetsBlocks) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &o, kObjRegion, 0));
    void* p = nullptr;
    // Enlarged so that the reset shows: setting the same kind again must still shrink the block
    // and clear the fixed bit.
    ASSERT_TRUE(ResizeHandle(1000, &o->data, &p));
    o->flags |= kObjFlagFixed;
    ASSERT_TRUE(ObjSetKind(o, kObjRegion, 0));
    EXPECT_LT(GetHandleSize(&o->data), 1000u);
    EXPECT_EQ(o->flags & kObjFlagFixed, 0u);
    FreeMapObject(&h);

    ASSERT_TRUE(ObjScratchInit());
    // Unlike an owned block, the scratch block must keep its size when the kind is set.
    std::uint32_t scratchSize = GetHandleSize(&gObjScratch);
    ASSERT_TRUE(NewMapObject(&h, &o, kObjRegion, 1));
    ASSERT_TRUE(ObjSetKind(o, kObjRegion, 0));
    EXPECT_EQ(o->data, gObjScratch);
    EXPECT_EQ(GetHandleSize(&gObjScratch), scratchSize);
    FreeMapObject(&h);

    // A borrowed block is let go of, never resized under its owner.
    MemHandle owner = nullptr;
    ASSERT_TRUE(AllocHandle(500, &owner, &p));
    ASSERT_TRUE(NewMapObject(&h, &o, kObjPolyline, 0));
    // The polyline already owns an empty block, which would be lost if data were simply
    // overwritten.
    FreeHandle(&o->data);
    o->data = owner;
    o->flags |= kObjFlagBorrowed;
    ASSERT_TRUE(ObjSetKind(o, kObjPolyline, 0));
    EXPECT_NE(o->data, owner);
    EXPECT_GE(GetHandleSize(&owner), 500u);
    FreeMapObject(&h);
    FreeHandle(&owner);
}

// The limit itself is accepted and one byte more is refused, leaving the handle null and no
// message queued.
TEST(MapObject, DataAllocLimit) {
    MemHandle h = nullptr;
    void* p = nullptr;
    EXPECT_EQ(ObjDataAlloc(kMaxObjectData + 1, &h, &p, 0), 0);
    EXPECT_TRUE(h == nullptr);
    EXPECT_EQ(ErrCount(), 0);
    EXPECT_EQ(ObjDataAlloc(kMaxObjectData, &h, &p, 0), 1);
    EXPECT_GE(GetHandleSize(&h), kMaxObjectData);
    // keepIfLarge leaves a large enough block as it is.
    EXPECT_EQ(ObjDataAlloc(100, &h, &p, 1), 1);
    EXPECT_GE(GetHandleSize(&h), kMaxObjectData);
    FreeHandle(&h);
}

TEST(MapObject, StoredSizeAndShortForm) {
    MapObject o;
    InitMapObject(&o, kObjRegion);
    o.u.poly.sectionCount = 10;
    // No nodes exist here; the size follows from the header fields. Ten sections and 100 nodes of
    // 8 bytes give 240 + 800 = 1,040 bytes at 24 bytes a section. The long form below takes 28 a
    // section.
    o.u.poly.dataSize = kSectionRecSize * 10 + 8 * 100;
    std::int16_t fits = 0;
    EXPECT_EQ(ObjStoredDataSize(&o, &fits), 24 * 10 + 8 * 100);
    EXPECT_EQ(fits, 1);
    // 2,731 records of 24 bytes make 65,544 bytes, just above the 65,535 that 16 unsigned bits can
    // hold; 2,730 would make 65,520.
    o.u.poly.sectionCount = 2731;
    o.u.poly.dataSize = kSectionRecSize * 2731 + 8 * 2731 * 3;
    ObjStoredDataSize(&o, &fits);
    EXPECT_EQ(fits, 0) << "2,731 sections never fit the short form";
    o.u.poly.sectionCount = 1;
    o.u.poly.dataSize = kSectionRecSize + 8 * 40000;
    EXPECT_EQ(ObjStoredDataSize(&o, &fits), 28 + 8 * 40000);
    EXPECT_EQ(fits, 0);
}

TEST(MapObject, EmptinessAndCollections) {
    ObjPtr coll;
    MapObject* c = nullptr;
    ASSERT_TRUE(NewMapObject(&coll.h, &c, kObjCollection, 0));
    EXPECT_TRUE(ObjIsEmpty(c));
    MemHandle r = nullptr;
    MapObject* ro = nullptr;
    ASSERT_TRUE(NewMapObject(&r, &ro, kObjRegion, 0));
    // Attached by hand through both fields. An empty region does not count as content: the
    // collection stays empty and its part mask is 0.
    c->regionPart = r;
    c->u.collection.region = ro;
    EXPECT_TRUE(ObjIsEmpty(c));
    int mask = -1;
    ObjCollPartMask(c, &mask);
    EXPECT_EQ(mask, 0);
    EXPECT_FALSE(ObjCollHasRegion(c));

    MapObject line;
    InitMapObject(&line, kObjLine);
    EXPECT_FALSE(ObjIsEmpty(&line));
}

TEST(MapObject, SaveAndRestoreDataRef) {
    ObjPtr a(MakePoly(kObjPolyline, {{{0, 0}, {1, 1}}}));
    ObjDataRef saved;
    ObjSaveDataRef(a.get(), &saved);
    MemHandle block = a->data;
    a->data = nullptr;
    // Changed after the save, so the restore has to bring back the flags as well as the block.
    a->flags |= kObjFlagFixed;
    ObjRestoreDataRef(a.get(), &saved);
    EXPECT_EQ(a->data, block);
    EXPECT_EQ(a->flags & kObjFlagFixed, 0u);
}
