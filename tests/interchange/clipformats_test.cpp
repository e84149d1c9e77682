// The clipboard's byte layouts of rows, map objects, coordinate systems and
// window workspace text, written and read back byte for byte.
#include "interchange/clipformats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byteorder.h"
#include "core/errors.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "tables/mapfile.h"

namespace {

// Ties an object's data block to a scope, so it is freed even when an ASSERT leaves the test
// early. The object starts as kObjNone and then gets its kind, the same two steps that make it
// ready for the section and text calls.
struct OwnedObject {
    MapObject o;
    explicit OwnedObject(ObjectKind kind) {
        InitMapObject(&o, kObjNone);
        InitObjectKind(&o, kind);
    }
    ~OwnedObject() { ObjFreeData(&o); }
};

// Adds one section for each ring, with its node count given up front, and fills it from node 0.
// ObjRecalc comes last because it needs all the nodes in place. A failed ASSERT returns from this
// helper only; the calling test goes on.
void MakePoly(MapObject* o, const std::vector<std::vector<IntPoint>>& rings) {
    for (const auto& ring : rings) {
        int index = 0;
        ASSERT_TRUE(ObjAddSection(o, static_cast<std::int32_t>(ring.size()), &index));
        ASSERT_TRUE(ObjInsertNodes(o, index, 0, ring.data(), static_cast<std::int32_t>(ring.size())));
    }
    ObjRecalc(o, 0);
}

// Copies one section's nodes out. The vector is sized from the section's own count first, since
// ObjGetNodes fills a buffer the caller provides.
std::vector<IntPoint> Nodes(const MapObject* o, int section) {
    std::vector<IntPoint> out(static_cast<std::size_t>(ObjSectionNodeCount(o, ObjSections(o), section)));
    ObjGetNodes(o, section, 0, out.data(), static_cast<std::int32_t>(out.size()));
    return out;
}

TEST(ClipFormats, RowsTextIsTabSeparatedWithCrLf) {
    std::string text;
    ClipAppendRowText(&text, {"a", "b"});
    ClipAppendRowText(&text, {"c", "d"});
    ClipAppendRowText(&text, {"e", "f"});
    EXPECT_EQ(text, "a\tb\r\nc\td\r\ne\tf\r\n");
    // The length includes the terminating NUL here, and the result must still be three rows: the
    // NUL makes no row of its own.
    auto rows = ClipSplitRowsText(text.c_str(), text.size() + 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"e", "f"}));
}

TEST(ClipFormats, RowsTextSplitCases) {
    // A row ends at CR LF, and a last row without one still counts. A tab alone separates two
    // empty fields, while empty text gives no rows at all.
    struct Case {
        std::string text;
        std::vector<std::vector<std::string>> rows;
    } const cases[] = {
        {"x\ty\tz\r\n", {{"x", "y", "z"}}},
        {"one\nline\r\ntwo", {{"one\nline"}, {"two"}}},  // a lone LF ends no line
        {"\t\r\n", {{"", ""}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ClipSplitRowsText(c.text.c_str(), c.text.size()), c.rows) << c.text;
    // A field of 300 bytes keeps 254; the next field follows as usual.
    std::string longField = std::string(300, 'q') + "\tnext\r\n";
    // Bytes 255 to 300 of the long field are dropped up to the tab, so the cut does not spill into
    // the next field or shift it.
    auto rows = ClipSplitRowsText(longField.c_str(), longField.size());
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[0][0], std::string(254, 'q'));
    EXPECT_EQ(rows[0][1], "next");
}

TEST(ClipFormats, ObjectEntriesOfARowWithoutObjectAndAPoint) {
    OwnedObject point(kObjPoint);
    point.o.u.point.x = 1000;
    point.o.u.point.y = -2000;
    point.o.bounds = IntRect{1000, -2000, 1000, -2000};
    std::vector<unsigned char> bytes;
    // A row without an object still takes an entry, a single mark byte of 0, so that entries and
    // rows stay in step.
    EXPECT_EQ(ClipWriteObjectEntry(&bytes, nullptr), 1);
    const std::int32_t size = ClipWriteObjectEntry(&bytes, &point.o);
    EXPECT_EQ(ClipWriteObjectEntry(nullptr, &point.o), size) << "measuring gives the written size";
    bytes.push_back(kClipEntryEnd);
    // The expected body comes from the map file's own writer: an object entry is the mark 1
    // followed by the same record. The whole buffer is then 1 byte for the empty row, 1 + length
    // for the point and 1 for the end mark.
    unsigned char record[128] = {};
    const int length = MapFileWriteObjectAt(&point.o, record);
    ASSERT_GT(length, 0);
    ASSERT_EQ(size, 1 + length);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(1 + size + 1));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 2, record, static_cast<std::size_t>(length)));
    EXPECT_EQ(bytes.back(), 2);
    EXPECT_EQ(MapTypeRecordSize(bytes[2]), length) << "the record's length comes from its kind code";

    std::size_t pos = 0;
    MapObject back;
    InitMapObject(&back, kObjNone);
    // The reader moves pos past each entry and tells by its result what it met: 2 for a row
    // without an object, 1 for an object, 3 for the end mark. A refused entry gives 0.
    EXPECT_EQ(ClipReadObjectEntry(bytes.data(), bytes.size(), &pos, &back), 2);
    EXPECT_EQ(ClipReadObjectEntry(bytes.data(), bytes.size(), &pos, &back), 1);
    EXPECT_EQ(back.kind, kObjPoint);
    EXPECT_EQ(back.u.point.x, 1000);
    EXPECT_EQ(back.u.point.y, -2000);
    EXPECT_EQ(ClipReadObjectEntry(bytes.data(), bytes.size(), &pos, &back), 3);
    ObjFreeData(&back);
}

TEST(ClipFormats, RegionPolylineTextAndMultipointComeBackWhole) {
    OwnedObject region(kObjRegion);
    MakePoly(&region.o, {{{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}, {0, 0}},
                         {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 1000}}});
    OwnedObject line(kObjPolyline);
    MakePoly(&line.o, {{{-5, -5}, {70000, 12}, {90000, -40000}}});
    OwnedObject text(kObjText);
    text.o.u.text.box = IntRect{10, 10, 500, 80};
    text.o.bounds = text.o.u.text.box;
    ASSERT_TRUE(ObjSetText(&text.o, "Harbour\nstreet"));
    OwnedObject multi(kObjMultipoint);
    const IntPoint pts[3] = {{1, 2}, {3, 4}, {-5, 6}};
    ASSERT_TRUE(ObjMultipointAppend(&multi.o, 3, pts));
    ObjRecalc(&multi.o, 0);

    std::vector<unsigned char> bytes;
    // The four entries lie one after another in one buffer, so a wrong length in one of them would
    // throw off the reading of all that follow.
    for (const MapObject* o : {&region.o, &line.o, &text.o, &multi.o})
        ASSERT_GT(ClipWriteObjectEntry(&bytes, o), 0);
    bytes.push_back(kClipEntryEnd);
    // The region's data block: two stored section records, then its nine nodes.
    unsigned char record[128];
    const int regionRecord = MapFileWriteObjectAt(&region.o, record);
    // Skips the mark byte and the fixed record to reach the section records.
    const unsigned char* data = bytes.data() + 1 + regionRecord;
    const std::int32_t first = ObjSections(&region.o)[0].nodeCount;
    EXPECT_EQ(GetI32(data), first);
    // A stored section record is 28 bytes, with the node count at 0 and the offset of its nodes at
    // 24, measured from the start of the data block. Two records take 56 bytes, so the first ring
    // starts at 56; its five nodes of 8 bytes put the second ring at 56 + 40 = 96.
    EXPECT_EQ(GetI32(data + 24), 2 * 28) << "the first ring's nodes follow the section records";
    EXPECT_EQ(GetI32(data + 28 + 24), 2 * 28 + first * 8);
    EXPECT_EQ(GetI32(data + 2 * 28), Nodes(&region.o, 0)[0].x);

    std::size_t pos = 0;
    MapObject back;
    InitMapObject(&back, kObjNone);
    // The same object receives every entry in turn, so each read has to replace the kind and data
    // left by the one before.
    ASSERT_EQ(ClipReadObjectEntry(bytes.data(), bytes.size(), &pos, &back), 1);
    EXPECT_EQ(back.kind, kObjRegion);
    ASSERT_EQ(ObjSectionCount(&back), 2);
    for (int s = 0; s < 2; ++s) {
        auto a = Nodes(&region.o, s), b = Nodes(&back, s);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y);
    }
    ASSERT_EQ(ClipReadObjectEntry(bytes.data(), bytes.size(), &pos, &back), 1);
    EXPECT_EQ(back.kind, kObjPolyline);
    auto l = Nodes(&back, 0);
    ASSERT_EQ(l.size(), 3u);
    // 70000 and -40000 do not fit in 16 bits, so they come back only if coordinates keep their
    // full width.
    EXPECT_EQ(l[1].x, 70000);
    EXPECT_EQ(l[2].y, -40000);
    ASSERT_EQ(ClipReadObjectEntry(bytes.data(), bytes.size(), &pos, &back), 1);
    EXPECT_EQ(back.kind, kObjText);
    EXPECT_STREQ(static_cast<const char*>(ObjGetDataPtr(&back)), "Harbour\nstreet");
    ASSERT_EQ(ClipReadObjectEntry(bytes.data(), bytes.size(), &pos, &back), 1);
    EXPECT_EQ(back.kind, kObjMultipoint);
    ASSERT_EQ(back.u.multipoint.count, 3);
    EXPECT_EQ(static_cast<const IntPoint*>(ObjGetDataPtr(&back))[2].x, -5);
    EXPECT_EQ(ClipReadObjectEntry(bytes.data(), bytes.size(), &pos, &back), 3);
    ObjFreeData(&back);
}

TEST(ClipFormats, DamagedEntriesAreRefused) {
    OwnedObject line(kObjPolyline);
    MakePoly(&line.o, {{{0, 0}, {10, 10}, {20, 0}}});
    std::vector<unsigned char> good;
    ASSERT_GT(ClipWriteObjectEntry(&good, &line.o), 0);
    unsigned char record[128];
    // Where the section record starts inside the entry: one mark byte plus the fixed record. The
    // cases below overwrite its node count at +0 and its node offset at +24.
    const std::size_t dataAt = 1 + static_cast<std::size_t>(MapFileWriteObjectAt(&line.o, record));
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"unknown mark", {7, 1, 2}});
    cases.push_back({"record cut short", std::vector<unsigned char>(good.begin(), good.begin() + 4)});
    cases.push_back({"nodes cut short", std::vector<unsigned char>(good.begin(), good.end() - 3)});
    std::vector<unsigned char> count = good;
    // This count times 8 bytes is 0x1FFFFFFF8, which does not fit in 32 bits. The reader has to
    // refuse it by comparing with the bytes that are there, not by a product that may wrap.
    PutI32(count.data() + dataAt, 0x3FFFFFFF);
    cases.push_back({"node count beyond the block", count});
    std::vector<unsigned char> offset = good;
    // With a single section the nodes start at 28, right after its record; 9 would point into the
    // record itself.
    PutI32(offset.data() + dataAt + 24, 9);
    cases.push_back({"node offset elsewhere", offset});
    cases.push_back({"unknown kind code", {1, 0xEE, 0, 0, 0, 0}});
    for (const Case& c : cases) {
        std::size_t pos = 0;
        MapObject back;
        InitMapObject(&back, kObjNone);
        EXPECT_EQ(ClipReadObjectEntry(c.bytes.data(), c.bytes.size(), &pos, &back), 0) << c.what;
        // The object is freed after a refusal too, and the error queue is emptied so that no case
        // sees what an earlier one left.
        ObjFreeData(&back);
        ErrClear();
    }
}

TEST(ClipFormats, CoordSysBlockKeepsItsLayout) {
    // The fields get differing values, so two that changed places in the block would show.
    ClipCoordSys cs;
    cs.sourceType = 1;
    cs.viewType = 8;
    cs.scaleX = 1000000;
    cs.scaleY = -1000000;
    cs.offsetX = 180000000;
    cs.offsetY = 90000000;
    cs.data = IntRect{1, 2, 3, 4};
    cs.view = IntRect{-5, -6, 7, 8};
    cs.source.units = 7;
    cs.source.params[0] = 12.5;
    cs.viewParams.units = 3;
    unsigned char bytes[kClipCoordSysSize];
    ClipCoordSysToBytes(cs, bytes);
    EXPECT_EQ(GetU16(bytes), 500);
    EXPECT_EQ(GetI16(bytes + 2), 1);
    EXPECT_EQ(GetI16(bytes + 4), 8);
    EXPECT_EQ(GetI16(bytes + 6), 0);
    double scaleY = 0;
    // Copied out with memcpy because a byte array promises no alignment for a double. The four
    // doubles fill bytes 8 to 39, followed by the two rectangles at 40 and 56; the last number of
    // the second is at 56 + 12 = 68.
    std::memcpy(&scaleY, bytes + 16, 8);
    EXPECT_EQ(scaleY, -1000000.0);
    EXPECT_EQ(GetI32(bytes + 40), 1);
    EXPECT_EQ(GetI32(bytes + 68), 8);
    // The source block starts at 72 and the view block at 304, which makes 232 bytes each, and
    // units sits 72 bytes into either. The second block ends at 536, so the 535 bytes given at the
    // end are one too few.
    EXPECT_EQ(GetI16(bytes + 72 + 72), 7) << "the source parameter block's units";
    EXPECT_EQ(GetI16(bytes + 304 + 72), 3) << "the view parameter block's units";
    ClipCoordSys back;
    ASSERT_TRUE(ClipCoordSysFromBytes(bytes, sizeof bytes, &back));
    EXPECT_EQ(back.offsetX, 180000000.0);
    EXPECT_EQ(back.view.x1, -5);
    EXPECT_EQ(back.source.params[0], 12.5);
    unsigned char again[kClipCoordSysSize];
    // Writing the block again and comparing all of it covers the fields that are not checked one
    // by one.
    ClipCoordSysToBytes(back, again);
    EXPECT_EQ(0, std::memcmp(bytes, again, sizeof bytes));
    EXPECT_FALSE(ClipCoordSysFromBytes(bytes, 535, &back));
}

TEST(ClipFormats, WorkspaceBlockIsVersionTextAndNul) {
    std::vector<unsigned char> b = ClipWorkspaceBlock("Map From T\n");
    ASSERT_EQ(b.size(), 2u + 11u + 1u);
    // The version is stored low byte first: 450 is 0x1C2, so the bytes are 0xC2 and 0x01.
    EXPECT_EQ(b[0], 450 & 0xFF);
    EXPECT_EQ(b[1], 450 >> 8);
    EXPECT_EQ(std::string(b.begin() + 2, b.end() - 1), "Map From T\n");
    EXPECT_EQ(b.back(), 0);
}

}  // namespace
