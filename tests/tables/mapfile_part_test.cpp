// Object storage over a map file with its .ID file, and over an object list.
#include <algorithm>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/rect.h"
#include "tables/mappart.h"
#include "tests/tables/mapfile_testutil.h"

namespace {

void MakeRect(MapObject* o, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    ASSERT_TRUE(ObjSetKind(o, kObjRect, 0));
    o->bounds = IntRect{x1, y1, x2, y2};
}

void MakePoint(MapObject* o, std::int32_t x, std::int32_t y) {
    ASSERT_TRUE(ObjSetKind(o, kObjPoint, 0));
    o->u.point.x = x;
    o->u.point.y = y;
    // A point's bounds have no width or height, yet they must be set: the extent and the search by
    // rectangle are expected to include the point.
    o->bounds = IntRect{x, y, x, y};
}

// Runs the same tests over both kinds of storage. Each test starts with an empty part that is open
// for update and has a write context begun, so it can store at once. Tests read the part's
// counters and extent directly, and look at its contents through scans.
class MapPartKinds : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        CSysDefaultLonLat(&cs_);
        // Errors left by an earlier test would upset the checks on ErrCount and ErrFirstCode.
        ErrClear();
        ASSERT_TRUE(MapPartInit(&part_, GetParam(), nullptr, -1, &cs_, 1, GetParam() == kStorageMapFile))
            << ErrorText();
        ASSERT_TRUE(MapPartOpen(&part_, kFileAccessUpdate)) << ErrorText();
        MapPartWriteBegin(&ctx_, &part_);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the write context ends while the part is still open.
        MapPartWriteEnd(&ctx_, &part_);
        MapPartClose(&part_);
        MapPartTeardown(&part_);
    }
    // Gives the row numbers found in the rectangle, or in the whole part when it is null. It opens
    // a new scan on each call, since a scan that was open before a store does not go on after it.
    // The checks are EXPECT because the fatal ASSERT forms cannot be used in a function that
    // returns a value.
    std::vector<std::int32_t> ScanRows(const IntRect* rect) {
        MapPartScan scan;
        if (rect) {
            EXPECT_TRUE(MapPartScanOpenRect(&scan, &part_, rect));
        } else
            EXPECT_TRUE(MapPartScanOpen(&scan, &part_));
        std::vector<std::int32_t> rows;
        OwnedObj o;
        std::int32_t pos;
        while (MapPartScanNext(&scan, 1, o.o, &pos)) rows.push_back(o->rowId);
        MapPartScanClose(&scan);
        // The two storages need not give rows in the same order, so they are sorted before
        // comparing.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    CoordSysRec cs_;
    MapPartRec part_{};
    MapPartWriteContext ctx_{};
};

TEST_P(MapPartKinds, StoreCountsBoundsAndScans) {
    OwnedObj a, b, c;
    MakeRect(a.o, 0, 0, 10, 10);
    MakePoint(b.o, 50, 60);
    MakeRect(c.o, -5, 3, 2, 4);
    ASSERT_TRUE(MapPartStoreObject(&ctx_, &part_, a.o, 1, -1));
    EXPECT_EQ(0, part_.extent.x1);
    EXPECT_EQ(10, part_.extent.x2);
    ASSERT_TRUE(MapPartStoreObject(&ctx_, &part_, b.o, 2, -1));
    ASSERT_TRUE(MapPartStoreObject(&ctx_, &part_, c.o, 3, -1));
    // The extent grows with each object: the third moves the left edge from 0 to -5, while the top
    // value of 60 comes from the point.
    EXPECT_EQ(-5, part_.extent.x1);
    EXPECT_EQ(60, part_.extent.y2);
    // The point is counted in counterA and the two rectangles in counterC, while counterB stays at
    // 0.
    EXPECT_EQ(1, part_.counterA);
    EXPECT_EQ(0, part_.counterB);
    EXPECT_EQ(2, part_.counterC);
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3}), ScanRows(nullptr));
    // Only the point at 50, 60 lies in this rectangle, as the others end at x = 10 and x = 2.
    IntRect corner{40, 40, 100, 100};
    EXPECT_EQ((std::vector<std::int32_t>{2}), ScanRows(&corner));

    MapPartScan scan;
    ASSERT_TRUE(MapPartScanOpen(&scan, &part_));
    OwnedObj fetched;
    ASSERT_TRUE(MapPartScanFetch(&scan, 2, 1, fetched.o));
    EXPECT_EQ(kObjPoint, fetched->kind);
    EXPECT_EQ(50, fetched->u.point.x);
    // No object was stored for row 9, so the fetch must say so and not hand back the previous one.
    EXPECT_FALSE(MapPartScanFetch(&scan, 9, 1, fetched.o));
    MapPartScanClose(&scan);
}

TEST_P(MapPartKinds, ReplaceAndDeleteKeepCountersRight) {
    OwnedObj a, b;
    MakeRect(a.o, 0, 0, 10, 10);
    ASSERT_TRUE(MapPartStoreObject(&ctx_, &part_, a.o, 1, -1));
    MakePoint(b.o, 5, 5);
    // The rectangle of row 1 becomes a point, so the old object must leave counterC (1 to 0) as
    // the new one enters counterA (0 to 1).
    ASSERT_TRUE(MapPartUpdateObject(&ctx_, &part_, b.o, 1, -1));
    EXPECT_EQ(1, part_.counterA);
    EXPECT_EQ(0, part_.counterC);
    MapPartScan scan;
    ASSERT_TRUE(MapPartScanOpen(&scan, &part_));
    OwnedObj back;
    ASSERT_TRUE(MapPartScanFetch(&scan, 1, 1, back.o));
    EXPECT_EQ(kObjPoint, back->kind);
    MapPartScanClose(&scan);
    // The row must appear once, which shows that the old object no longer turns up in a scan.
    EXPECT_EQ((std::vector<std::int32_t>{1}), ScanRows(nullptr));
    ASSERT_TRUE(MapPartDeleteObject(&ctx_, &part_, 1));
    EXPECT_EQ(0, part_.counterA);
    EXPECT_TRUE(ScanRows(nullptr).empty());
    // Deleting a row without an object succeeds without effect.
    EXPECT_TRUE(MapPartDeleteObject(&ctx_, &part_, 7));
    EXPECT_EQ(0, ErrCount());
}

TEST_P(MapPartKinds, EmptyObjectsRefusedEmptyTextSkipped) {
    // A region without any section is an error and reports 894. An empty text is different: the
    // call succeeds, but nothing is stored or counted, so a caller cannot take success to mean
    // that the row has an object.
    OwnedObj region(kObjRegion);
    region->bounds = IntRect{0, 0, 0, 0};
    EXPECT_FALSE(MapPartStoreObject(&ctx_, &part_, region.o, 1, -1));
    EXPECT_EQ(894, ErrFirstCode());
    ErrClear();
    OwnedObj text(kObjText);
    EXPECT_TRUE(MapPartStoreObject(&ctx_, &part_, text.o, 2, -1));
    EXPECT_EQ(0, ErrCount());
    EXPECT_TRUE(ScanRows(nullptr).empty());
    EXPECT_EQ(0, part_.counterD);
}

TEST_P(MapPartKinds, ScanEndsAfterAStore) {
    OwnedObj a, b;
    MakeRect(a.o, 0, 0, 10, 10);
    ASSERT_TRUE(MapPartStoreObject(&ctx_, &part_, a.o, 1, -1));
    // The same object goes in under a second row, so one is still waiting after the first step.
    // The scan below therefore ends because of the store and not because it ran out.
    ASSERT_TRUE(MapPartStoreObject(&ctx_, &part_, a.o, 2, -1));
    MapPartScan scan;
    ASSERT_TRUE(MapPartScanOpen(&scan, &part_));
    OwnedObj o;
    std::int32_t pos;
    ASSERT_TRUE(MapPartScanNext(&scan, 0, o.o, &pos));
    MakeRect(b.o, 1, 1, 2, 2);
    ASSERT_TRUE(MapPartStoreObject(&ctx_, &part_, b.o, 3, -1));
    EXPECT_FALSE(MapPartScanNext(&scan, 0, o.o, &pos));
    MapPartScanClose(&scan);
}

// A collection counts once for each class it has a part of.
TEST_P(MapPartKinds, CollectionCountsEachPartClass) {
    OwnedObj coll(kObjCollection);
    OwnedObj reg(kObjRegion);
    IntPoint ring[] = {{0, 0}, {10, 0}, {10, 10}};
    int idx = 0;
    // The section is made for three nodes, and its index tells the next call where to put them.
    ASSERT_TRUE(ObjAddSection(reg.o, 3, &idx));
    ASSERT_TRUE(ObjInsertNodes(reg.o, idx, 0, ring, 3));
    // Bounds are worked out after the nodes are in, and those of the collection after both parts
    // have been added.
    ObjUpdateBounds(reg.o);
    OwnedObj mp(kObjMultipoint);
    IntPoint pts[] = {{1, 1}, {2, 2}};
    ASSERT_TRUE(ObjMultipointAppend(mp.o, 2, pts));
    ObjUpdateBounds(mp.o);
    ASSERT_TRUE(ObjCollAddObject(coll.o, reg.o, 1));
    ASSERT_TRUE(ObjCollAddObject(coll.o, mp.o, 1));
    ObjUpdateBounds(coll.o);
    ASSERT_TRUE(MapPartStoreObject(&ctx_, &part_, coll.o, 1, -1)) << ErrorText();
    // One collection gives two counts: the multipoint raises counterA and the region counterC.
    // Deleting it must take both back.
    EXPECT_EQ(1, part_.counterA);
    EXPECT_EQ(0, part_.counterB);
    EXPECT_EQ(1, part_.counterC);
    ASSERT_TRUE(MapPartDeleteObject(&ctx_, &part_, 1));
    EXPECT_EQ(0, part_.counterA);
    EXPECT_EQ(0, part_.counterC);
}

// The braces turn the storage constants into plain int, the parameter type of the fixture.
INSTANTIATE_TEST_SUITE_P(Storage, MapPartKinds, ::testing::Values(int{kStorageMapFile}, int{kStorageList}));

TEST(MapPart, ServerStorageIsRefused) {
    MapPartRec part{};
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    ErrClear();
    // The refusal comes from the initialising call, so this part is neither opened nor torn down.
    EXPECT_FALSE(MapPartInit(&part, kStorageServer, nullptr, -1, &cs, 1, 0));
    EXPECT_EQ(1665, ErrFirstCode());
    ErrClear();
}

// A value too large for the width becomes the largest that fits: 1234.5 in width 5 with 2 decimals
// gives 99.99. A minus sign takes one place, so -50 gives -9.99. Values that fit are rounded and
// padded on the left, as 3.14159 becomes 3.142 after three spaces.
TEST(MapPart, FormatFixedDecimalStaysInsideTheWidth) {
    struct Case {
        int width, decimals;
        double value;
        const char* text;
    } cases[] = {
        {5, 2, 1234.5, "99.99"}, {5, 2, -50, "-9.99"},        {4, 0, 123456, "9999"},
        {4, 0, -5000, "-999"},   {8, 3, 3.14159, "   3.142"}, {6, 0, 42, "    42"},
    };
    for (const Case& c : cases) {
        char buf[64];
        FormatFixedDecimal(buf, c.width, c.decimals, c.value);
        EXPECT_STREQ(c.text, buf) << c.value;
        // The result must fill the width exactly, neither shorter nor longer.
        EXPECT_EQ(static_cast<std::size_t>(c.width), std::strlen(buf)) << c.value;
    }
}

}  // namespace

namespace {

// A table's .MAP and .ID files beside its definition survive close and reopen.
TEST(MapPartFiles, ObjectsSurviveCloseAndReopen) {
    BaseTableRec owner{};
    ASSERT_NO_FATAL_FAILURE(MapOwnerInit(&owner, OrvTestTempDir() + "/roads", 5));
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    {
        OwnedObj rects[4];
        const MapObject* objects[4];
        for (int row = 1; row <= 4; ++row) {
            // Row 1 spans x from 100 to 150 and row 4 from 400 to 450, which gives the extent of
            // 100 to 450 checked after reopening.
            MakeRect(rects[row - 1].o, row * 100, 0, row * 100 + 50, 50);
            objects[row - 1] = rects[row - 1].o;
        }
        ASSERT_NO_FATAL_FAILURE(MapPartStoreAll(&owner, &cs, objects, 4));
    }
    MapPartRec part{};
    ASSERT_TRUE(MapPartInitOpen(&part, kStorageMapFile, &owner, 1)) << ErrorText();
    ASSERT_TRUE(MapPartOpen(&part, kFileAccessRead));
    EXPECT_EQ(4, part.counterC);
    EXPECT_EQ(100, part.extent.x1);
    EXPECT_EQ(450, part.extent.x2);
    EXPECT_EQ(1, CSysGetType(&part.coordsys));
    MapPartScan scan;
    ASSERT_TRUE(MapPartScanOpen(&scan, &part));
    for (int row = 1; row <= 4; ++row) {
        OwnedObj o;
        ASSERT_TRUE(MapPartScanFetch(&scan, row, 1, o.o)) << row;
        EXPECT_EQ(row * 100, o->bounds.x1);
    }
    OwnedObj none;
    // Four rows were stored, so row 5 has no object yet. The point added below takes that row.
    EXPECT_FALSE(MapPartScanFetch(&scan, 5, 1, none.o));
    MapPartScanClose(&scan);
    ASSERT_TRUE(MapPartClose(&part));
    // Opened again for writing, a further object joins the others.
    ASSERT_TRUE(MapPartOpen(&part, kFileAccessUpdate)) << ErrorText();
    {
        MapPartWriteContext ctx;
        MapPartWriteBegin(&ctx, &part);
        OwnedObj o;
        MakePoint(o.o, 7, 8);
        ASSERT_TRUE(MapPartStoreObject(&ctx, &part, o.o, 5, -1)) << ErrorText();
        // The write context must end before the part is closed.
        MapPartWriteEnd(&ctx, &part);
    }
    ASSERT_TRUE(MapPartClose(&part));
    MapPartTeardown(&part);
    // A fresh record has nothing left in memory from the first one, so its counters must come from
    // the files: one point and four rectangles.
    MapPartRec again{};
    ASSERT_TRUE(MapPartInitOpen(&again, kStorageMapFile, &owner, 1)) << ErrorText();
    ASSERT_TRUE(MapPartOpen(&again, kFileAccessRead));
    EXPECT_EQ(1, again.counterA);
    EXPECT_EQ(4, again.counterC);
    // The scan record was closed above and can therefore be used again for another part.
    ASSERT_TRUE(MapPartScanOpen(&scan, &again));
    for (int row = 1; row <= 5; ++row) {
        OwnedObj o;
        EXPECT_TRUE(MapPartScanFetch(&scan, row, 1, o.o)) << row;
    }
    MapPartScanClose(&scan);
    MapPartClose(&again);
    MapPartTeardown(&again);
    FileRelease(owner.definition);
    EXPECT_EQ(0, ErrCount()) << ErrorText();
}

}  // namespace
