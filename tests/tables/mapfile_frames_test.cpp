// Layout frames and the counted arrays (kinds 11 and 12) in map files.
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "core/charset.h"
#include "tables/mappart.h"
#include "tables/tablerec.h"
#include "tests/tables/mapfile_testutil.h"

namespace {

void MakeFrame(MapObject* o, const char* title, IntRect r, std::uint8_t flags) {
    ASSERT_TRUE(ObjSetKind(o, kObjFrame, 0));
    o->bounds = r;
    o->u.frame.window = 0;
    o->u.frame.title = 0;
    o->u.frame.flags = flags;
    // Clearing the whole field first guarantees the terminating zero, because the copy below
    // leaves the last byte alone. LongTitleIsCutToTheField depends on this too.
    std::memset(o->u.frame.windowTitle, 0, sizeof o->u.frame.windowTitle);
    std::strncpy(o->u.frame.windowTitle, title, sizeof o->u.frame.windowTitle - 1);
    o->pen.width = 3;
    o->pen.pattern = 2;
    o->pen.colour = 0x00FF00;
    o->brush.pattern = 5;
    // Three different bytes, so a colour stored with its bytes in another order would not compare
    // equal.
    o->brush.foreColour = 0x123456;
    o->brush.backColour = 0xFFFFFF;
}

// Element i of kind 11: six i16 derived from i; of kind 12: i32, f64, i16.
void MakeArray(MapObject* o, ObjectKind kind, int count, IntRect r) {
    // The count must fit in eight bits, so 255 is the most a caller can ask for. The cleared block
    // makes the padding of kind 12 elements predictable.
    ASSERT_TRUE(ObjSetKind(o, kind, 0));
    o->bounds = r;
    o->u.array.count = static_cast<std::uint8_t>(count);
    o->u.array.flags = 1;
    o->u.array.value = -77;
    // Kind 11 gets zero here, and ExpectSameElements then expects zero back from the file.
    o->u.array.secondValue = kind == kObjArray24 ? 123456 : 0;
    o->pen.width = 2;
    o->pen.pattern = 2;
    o->pen.colour = 0xFF0000;
    int element = kind == kObjArray12 ? 12 : 24;
    void* p = nullptr;
    // The extra byte means that an array with no elements still asks for a block of one byte, not
    // zero.
    ASSERT_TRUE(ObjDataAlloc(static_cast<std::uint32_t>(count * element + 1), &o->data, &p, 0));
    auto* d = static_cast<unsigned char*>(p);
    std::memset(d, 0, static_cast<std::size_t>(count * element + 1));
    for (int i = 0; i < count; ++i) {
        if (kind == kObjArray12) {
            for (int k = 0; k < 6; ++k) {
                // Values take both signs and stay inside 16 bits: element 0 runs from -300 down to
                // -335, and element 254 starts at 25400 - 300 = 25100.
                std::int16_t v = static_cast<std::int16_t>(i * 100 - k * 7 - 300);
                std::memcpy(d + i * 12 + 2 * k, &v, 2);
            }
        } else {
            // Element 1 holds 995, -3.25 and -1. The fields sit at offsets 0, 8 and 16 of the 24
            // bytes, so bytes 4 to 7 and 18 to 23 are padding.
            std::int32_t a = i * 1000 - 5;
            double f = i * 0.25 - 3.5;
            std::int16_t c = static_cast<std::int16_t>(-i);
            std::memcpy(d + i * 24, &a, 4);
            std::memcpy(d + i * 24 + 8, &f, 8);
            std::memcpy(d + i * 24 + 16, &c, 2);
        }
    }
}

// The order of the arguments matters: a is the object that was written, b the one read back. Kind,
// count and data size are asserted first, because the element loop would otherwise run over blocks
// of different lengths.
void ExpectSameElements(const MapObject* a, const MapObject* b) {
    ASSERT_EQ(a->kind, b->kind);
    ASSERT_EQ(a->u.array.count, b->u.array.count);
    // Just the lowest flag bit is expected to survive, so the source is masked and the result is
    // not. Any other bit set in the result fails the test.
    EXPECT_EQ(a->u.array.flags & 1, b->u.array.flags);
    EXPECT_EQ(a->u.array.value, b->u.array.value);
    EXPECT_EQ(a->u.array.secondValue, b->u.array.secondValue);
    EXPECT_EQ(a->pen.colour, b->pen.colour);
    EXPECT_EQ(a->pen.width, b->pen.width);
    EXPECT_EQ(a->bounds.x1, b->bounds.x1);
    EXPECT_EQ(a->bounds.y2, b->bounds.y2);
    std::int32_t na = 0, nb = 0;
    ObjDataSize(a, &na);
    ObjDataSize(b, &nb);
    ASSERT_EQ(na, nb);
    // With no data on either side there are no pointers to compare, and the check for null below
    // would fail.
    if (na == 0) return;
    const auto* da = static_cast<const unsigned char*>(ObjGetDataPtr(a));
    const auto* db = static_cast<const unsigned char*>(ObjGetDataPtr(b));
    ASSERT_TRUE(da && db);
    int element = a->kind == kObjArray12 ? 12 : 24;
    for (int i = 0; i < a->u.array.count; ++i) {
        if (element == 12) {
            EXPECT_EQ(0, std::memcmp(da + i * 12, db + i * 12, 12)) << "element " << i;
        } else {
            // Only the three fields are meaningful; the padding is not stored.
            EXPECT_EQ(0, std::memcmp(da + i * 24, db + i * 24, 4)) << "element " << i;
            // Ten bytes cover two fields at once: the f64 at 8 to 15 and the i16 at 16 and 17.
            EXPECT_EQ(0, std::memcmp(da + i * 24 + 8, db + i * 24 + 8, 10)) << "element " << i;
        }
    }
}

// Takes the written object first and the one read back second, as the flag is masked on the first
// side alone.
void ExpectSameFrame(const MapObject* a, const MapObject* b) {
    ASSERT_EQ(kObjFrame, b->kind);
    EXPECT_STREQ(a->u.frame.windowTitle, b->u.frame.windowTitle);
    EXPECT_EQ(a->u.frame.flags & 1, b->u.frame.flags);
    EXPECT_EQ(a->bounds.x1, b->bounds.x1);
    EXPECT_EQ(a->bounds.y1, b->bounds.y1);
    EXPECT_EQ(a->bounds.x2, b->bounds.x2);
    EXPECT_EQ(a->bounds.y2, b->bounds.y2);
    EXPECT_EQ(a->pen.colour, b->pen.colour);
    EXPECT_EQ(a->brush.pattern, b->brush.pattern);
    EXPECT_EQ(a->brush.foreColour, b->brush.foreColour);
}

}  // namespace

// Every member of the three families through record and coordinate chain;
// 255 elements of kind 12 run over several coordinate blocks.
TEST(MapFileFrames, EveryMemberRoundTrips) {
    TestMap m;
    ASSERT_TRUE(m.Create("frames_members.map"));
    struct Case {
        ObjectKind kind;
        int count;
    };
    // The counts take in the edges: no elements, a single one, and 255, the largest that the
    // eight-bit count can hold.
    const Case cases[] = {{kObjFrame, 0},     {kObjArray12, 3},   {kObjArray12, 0},
                          {kObjArray24, 255}, {kObjArray12, 255}, {kObjArray24, 1}};
    for (const Case& c : cases) {
        OwnedObj src;
        IntRect r{1000, 2000, 1500, 2600};
        if (c.kind == kObjFrame)
            MakeFrame(src.o, "Map of the harbour", r, 1);
        else
            MakeArray(src.o, c.kind, c.count, r);
        src->rowId = 9;
        // The origin lies inside the bounds, so the offsets from it have both signs: x runs from
        // -200 to 300, y from -300 to 300.
        IntPoint origin{1200, 2300};
        int base = MapTypeCodeFor(src.o);
        // Each kind owns three type codes in a row: 28 to 30 for frames, 31 to 33 for kind 11 and
        // 34 to 36 for kind 12.
        EXPECT_EQ(c.kind == kObjFrame ? 28 : c.kind == kObjArray12 ? 31 : 34, base);
        // Offsets this small need no other form, so the base code itself comes back. The loop
        // below still writes the other two forms by naming their codes directly.
        ASSERT_EQ(base, MapTypeCodeForm(base, src.o, origin));
        for (int type = base; type <= base + 2; ++type) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + " type " + std::to_string(type));
            EXPECT_EQ(c.kind, MapTypeCodeToKind(type));
            unsigned char rec[128];
            CoordWriter w;
            // The writer must be begun before the object is written and ended before it is read
            // back, since the elements go through it into the coordinate chain and not into the
            // record.
            ASSERT_TRUE(CoordWriterBegin(&w, &m.mf, 0));
            int n = WriteMapObject(&m.mf, src.o, type, origin, &w, rec, 1);
            ASSERT_EQ(MapTypeRecordSize(type), n) << ErrorText();
            ASSERT_TRUE(CoordWriterEnd(&w));
            IntRect rb{};
            // Bounds are taken from the record alone, without building the object. The origin must
            // be the one used for writing, here and in the read below, or the corners would not
            // come back as 1000 and 2600.
            ASSERT_TRUE(MapRecordBounds(rec, origin, &rb));
            EXPECT_EQ(r.x1, rb.x1);
            EXPECT_EQ(r.y2, rb.y2);
            OwnedObj back;
            ASSERT_TRUE(ReadMapObject(&m.mf, rec, n, origin, back.o, 1, 0)) << ErrorText();
            EXPECT_EQ(9, back->rowId);
            if (c.kind == kObjFrame)
                ExpectSameFrame(src.o, back.o);
            else
                ExpectSameElements(src.o, back.o);
        }
    }
    // One check for the whole loop: a call that succeeded but still reported an error is caught
    // here.
    EXPECT_EQ(0, ErrCount()) << ErrorText();
}

// Bytes at the documented offsets: flag, title, entry count, values, sizes.
TEST(MapFileFrames, FieldsSitWhereTheLayoutSaysSo) {
    OwnedObj f;
    MakeFrame(f.o, "Layout 1", IntRect{0, 0, 10, 10}, 1);
    unsigned char rec[128];
    // This writes the third form, code 30, in 99 bytes.
    ASSERT_EQ(99, MapFileWriteObjectAt(f.o, rec));
    EXPECT_EQ(30, rec[0]);
    EXPECT_EQ(1, GetI32(rec + 5));
    EXPECT_STREQ("Layout 1", reinterpret_cast<const char*>(rec + 9));
    // The title field starts at 9 and is 60 bytes long, so the bounds start at 69. Eight bytes
    // further on skips two four-byte coordinates, both 0 here, and reaches the first 10.
    EXPECT_EQ(10, GetI32(rec + 69 + 8));

    OwnedObj a;
    MakeArray(a.o, kObjArray12, 4, IntRect{0, 0, 10, 10});
    ASSERT_EQ(41, MapFileWriteObjectAt(a.o, rec));
    EXPECT_EQ(33, rec[0]);
    EXPECT_EQ(1, rec[9]);
    EXPECT_EQ(4, rec[10]);
    EXPECT_EQ(-77, GetI32(rec + 11));
    // The size of the element data: 4 elements of 12 bytes.
    EXPECT_EQ(48, GetI32(rec + 15));

    OwnedObj b;
    MakeArray(b.o, kObjArray24, 2, IntRect{0, 0, 10, 10});
    ASSERT_EQ(45, MapFileWriteObjectAt(b.o, rec));
    EXPECT_EQ(36, rec[0]);
    // Kind 12 has another order than kind 11: the value comes first at 9, and the flag and count
    // follow at 13 and 14.
    EXPECT_EQ(-77, GetI32(rec + 9));
    EXPECT_EQ(1, rec[13]);
    EXPECT_EQ(2, rec[14]);
    // Here 48 is 2 elements of 24 bytes. The second value follows at 19, a field that was not
    // checked for kind 11 above.
    EXPECT_EQ(48, GetI32(rec + 15));
    EXPECT_EQ(123456, GetI32(rec + 19));

    // Read back without a map file: no elements, but the record's fields.
    OwnedObj back;
    ASSERT_TRUE(MapFileReadObjectAt(rec, 45, back.o));
    EXPECT_EQ(kObjArray24, back->kind);
    EXPECT_EQ(0, back->u.array.count);
    EXPECT_EQ(123456, back->u.array.secondValue);
}

// A title longer than the field keeps 59 characters and its terminating zero.
TEST(MapFileFrames, LongTitleIsCutToTheField) {
    std::string longTitle(80, 'T');
    OwnedObj f;
    // The empty title leaves the field zeroed. The copy below then fills 59 of its 60 bytes, and
    // the last one stays zero.
    MakeFrame(f.o, "", IntRect{0, 0, 10, 10}, 0);
    std::memcpy(f->u.frame.windowTitle, longTitle.data(), sizeof f->u.frame.windowTitle - 1);
    unsigned char rec[128];
    ASSERT_EQ(99, MapFileWriteObjectAt(f.o, rec));
    // Byte 68 is the last of the title field, right before the bounds at 69.
    EXPECT_EQ(0, rec[9 + 59]);
    OwnedObj back;
    ASSERT_TRUE(MapFileReadObjectAt(rec, 99, back.o));
    EXPECT_EQ(std::string(59, 'T'), back->u.frame.windowTitle);
    EXPECT_EQ(0, back->u.frame.flags);
}

// An array record given an object of the other kind is refused.
TEST(MapFileFrames, WrongKindForArrayTypeIsRefused) {
    OwnedObj a;
    MakeArray(a.o, kObjArray12, 1, IntRect{0, 0, 1, 1});
    unsigned char rec[128];
    ErrClear();
    // Code 35 belongs to kind 12 while the object is of kind 11. The refusal has to come before
    // the map file or the writer is needed, as both are null.
    EXPECT_EQ(0, WriteMapObject(nullptr, a.o, 35, IntPoint{0, 0}, nullptr, rec, 0));
    // The clearing before the call makes sure that this first code comes from the refusal and not
    // from something earlier.
    EXPECT_EQ(1661, ErrFirstCode());
    ErrClear();
}

// Through a table's map part: stored, closed, opened again and read.
TEST(MapFileFrames, SurviveCloseAndReopenOfTheMapFile) {
    BaseTableRec owner{};
    ASSERT_NO_FATAL_FAILURE(MapOwnerInit(&owner, OrvTestTempDir() + "/layouts", 4));
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    OwnedObj frame, small, big, far;
    MakeFrame(frame.o, "Map of the harbour", IntRect{10, 10, 20, 20}, 1);
    MakeArray(small.o, kObjArray12, 7, IntRect{30, 30, 40, 40});
    MakeArray(big.o, kObjArray24, 200, IntRect{-50, -50, -40, -40});
    // This frame is 18,000,000 units wide and covers the other three objects, so the file holds
    // very large bounds next to small ones.
    MakeFrame(far.o, "Browser", IntRect{-9000000, -9000000, 9000000, 9000000}, 0);
    const MapObject* objects[4] = {frame.o, small.o, big.o, far.o};
    ASSERT_NO_FATAL_FAILURE(MapPartStoreAll(&owner, &cs, objects, 4));
    MapPartRec part{};
    ASSERT_TRUE(MapPartInitOpen(&part, kStorageMapFile, &owner, 1)) << ErrorText();
    ASSERT_TRUE(MapPartOpen(&part, kFileAccessRead)) << ErrorText();
    // Both frames and both arrays are counted here, in contrast to points and rectangles, which
    // the map part tests find in counterA and counterC.
    EXPECT_EQ(4, part.counterD);
    MapPartScan scan;
    ASSERT_TRUE(MapPartScanOpen(&scan, &part));
    for (int row = 1; row <= 4; ++row) {
        SCOPED_TRACE(row);
        OwnedObj o;
        // Rows are numbered from 1 and follow the order of the array, so row 1 must equal
        // objects[0].
        ASSERT_TRUE(MapPartScanFetch(&scan, row, 1, o.o)) << ErrorText();
        if (objects[row - 1]->kind == kObjFrame)
            ExpectSameFrame(objects[row - 1], o.o);
        else
            ExpectSameElements(objects[row - 1], o.o);
    }
    // A full scan sees each of them once.
    int seen = 0;
    // The same scan is used for fetching and for stepping: the four fetches above must not use up
    // what the stepping returns.
    OwnedObj o;
    while (MapPartScanNext(&scan, 1, o.o, nullptr)) ++seen;
    EXPECT_EQ(4, seen);
    // Closing goes from the inside out: the scan, then the part, then the part's own teardown, and
    // last the definition that the owner holds.
    MapPartScanClose(&scan);
    MapPartClose(&part);
    MapPartTeardown(&part);
    FileRelease(owner.definition);
    EXPECT_EQ(0, ErrCount()) << ErrorText();
}

// Enough of them to split leaves and index nodes: records move between
// blocks with their coordinate data re-encoded for the new block centre.
TEST(MapFileFrames, SurviveLeafSplits) {
    TestMap m;
    ASSERT_TRUE(m.Create("frames_splits.map"));
    const int n = 300;
    // Everything follows from i, so the second loop can build the expected object again instead of
    // keeping 300 of them. For i = 1 the bounds are 997, 463, 1037, 493 and the object is a kind
    // 11 array with one element. From i = 201 on x wraps round: 200397 becomes 397. Counts run
    // from 0 to 16, so arrays without elements are included.
    auto build = [](MapObject* o, int i) {
        IntRect r{i * 997 % 200000, i * 463 % 150000, i * 997 % 200000 + 40, i * 463 % 150000 + 30};
        if (i % 3 == 0)
            MakeFrame(o, ("Layout " + std::to_string(i)).c_str(), r, static_cast<std::uint8_t>(i & 1));
        else
            MakeArray(o, i % 3 == 1 ? kObjArray12 : kObjArray24, i % 17, r);
    };
    for (int i = 1; i <= n; ++i) {
        OwnedObj o;
        build(o.o, i);
        ASSERT_TRUE(m.Insert(o.o, i)) << i << " " << ErrorText();
    }
    // Without this depth the test could pass without a single split, and the moving of records
    // would go untested.
    EXPECT_GE(m.mf.header.depth, 3);
    // Fetching starts after the last insert, so that records moved by later splits are checked at
    // their final place.
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE(i);
        OwnedObj src, back;
        build(src.o, i);
        ASSERT_TRUE(m.Fetch(i, back.o)) << ErrorText();
        if (src->kind == kObjFrame)
            ExpectSameFrame(src.o, back.o);
        else
            ExpectSameElements(src.o, back.o);
    }
}

// The title is stored in the file's character set and read back in the
// program's.
TEST(MapFileFrames, TitleGoesThroughTheFilesCharacterSet) {
    TestMap m;
    ASSERT_TRUE(m.Create("frames_charset.map"));
    m.mf.charset = CsFromName("CodePage437");
    // A zero would mean that the name was not found, and the title would then prove nothing about
    // conversion.
    ASSERT_NE(0, m.mf.charset);
    OwnedObj f;
    MakeFrame(f.o, "Caf\xE9", IntRect{0, 0, 10, 10}, 0);
    unsigned char rec[128];
    CoordWriter w;
    ASSERT_TRUE(CoordWriterBegin(&w, &m.mf, 0));
    // Code 29 is the second of the three frame forms and takes 87 bytes. Its title also starts at
    // 9, so the fourth character sits at 9 + 3.
    ASSERT_EQ(87, WriteMapObject(&m.mf, f.o, 29, IntPoint{0, 0}, &w, rec, 0));
    ASSERT_TRUE(CoordWriterEnd(&w));
    EXPECT_EQ(0x82, rec[9 + 3]);  // e acute in code page 437
    OwnedObj back;
    // Reading uses the same map file and so the same character set, which must turn 0x82 back into
    // 0xE9.
    ASSERT_TRUE(ReadMapObject(&m.mf, rec, 87, IntPoint{0, 0}, back.o, 1, 0));
    EXPECT_STREQ("Caf\xE9", back->u.frame.windowTitle);
}

namespace {}  // namespace

// The stored layout of frames and arrays does not move: every member's
// record and coordinate chain give the bytes they gave when it was fixed.
TEST(MapFileFrames, EveryMemberKeepsItsBytes) {
    TestMap m;
    ASSERT_TRUE(m.Create("frames_bytes.map"));
    // The order counts: the record hash runs on from case to case, and the coordinate data goes
    // into the same file. Adding, removing or reordering a case changes both sums at the end.
    const std::pair<ObjectKind, int> cases[] = {{kObjFrame, 0}, {kObjArray12, 3}, {kObjArray24, 255}};
    // The usual starting value of the 64-bit FNV hash, used for the records here and again for the
    // whole file below.
    std::uint64_t records = 14695981039346656037ull;
    for (const auto& [kind, count] : cases) {
        OwnedObj src;
        IntRect r{1000, 2000, 1500, 2600};
        if (kind == kObjFrame)
            MakeFrame(src.o, "Map of the harbour", r, 1);
        else
            MakeArray(src.o, kind, count, r);
        // The row number is stored too, so this value, like the title and the bounds, is part of
        // the expected sums.
        src->rowId = 5;
        IntPoint origin{1200, 2300};
        int base = MapTypeCodeFor(src.o);
        for (int type = base; type <= base + 2; ++type) {
            unsigned char rec[128];
            CoordWriter w;
            ASSERT_TRUE(CoordWriterBegin(&w, &m.mf, 0));
            int n = WriteMapObject(&m.mf, src.o, type, origin, &w, rec, 1);
            ASSERT_GT(n, 0);
            ASSERT_TRUE(CoordWriterEnd(&w));
            // The hash takes the n bytes that were written and no more, because the rest of the
            // buffer is uninitialised.
            records = Fnv(records, rec, static_cast<std::size_t>(n));
        }
    }
    // The file is read back by its path while it is still open, so the styles must be saved and
    // the handle flushed first, or the bytes on disk would be incomplete.
    ASSERT_TRUE(MapStylesSave(&m.mf));
    ASSERT_TRUE(FileFlush(m.h));
    std::string bytes = OrvTestReadFile(m.path);
    std::uint64_t file =
        Fnv(14695981039346656037ull, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // A mismatch prints the new sum in hexadecimal. A change here means that the stored layout or
    // the test's own data has changed.
    EXPECT_EQ(records, 0x87dc53ba30c12299ull) << std::hex << records;
    EXPECT_EQ(file, 0x7a73fec182fabc83ull) << std::hex << file;
}
