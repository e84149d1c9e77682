// The R-tree against a brute-force scan, and damaged map files.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "geometry/objderived.h"
#include "geometry/rect.h"
#include "tests/tables/mapfile_testutil.h"

namespace {

// The filter handed to the scan: data is the search rectangle that TreeSearch passes through the
// void pointer, and 1 keeps a record while 0 passes over it.
int OverlapFilter(const IntRect* rect, int, void* data) {
    return RectsOverlap(rect, static_cast<const IntRect*>(data)) ? 1 : 0;
}

// Runs one scan to its end and gathers the rows it gives. A set would hide a row returned twice,
// so the result of insert is checked, and each reported position is compared with the address kept
// for that row in m.ids.
std::set<std::int32_t> TreeSearch(TestMap& m, const IntRect& area) {
    std::set<std::int32_t> rows;
    MapTreeScan scan;
    MapTreeScanInit(&scan, 0);
    OwnedObj o;
    std::int32_t pos = 0;
    // The scan takes its filter data as a non-const void pointer, so the const area is copied
    // first.
    IntRect a = area;
    while (MapTreeSearchNext(&scan, &m.mf, 0, OverlapFilter, &a, o.o, &pos)) {
        EXPECT_TRUE(rows.insert(o->rowId).second) << "row " << o->rowId << " found twice";
        // Indexing a row that has no entry adds one with address 0, so a record found without a
        // stored address shows up here as a mismatch.
        EXPECT_EQ(m.ids[o->rowId], pos);
    }
    return rows;
}

// A mix of kinds so that leaves hold records of different sizes and some
// objects keep coordinate data that must move with a split.
void MakeObject(std::mt19937& rng, const IntRect& r, int which, MapObject* o) {
    // Callers pass the row number, so kinds alternate: row 3 is a rectangle, row 4 a point, row 5
    // a region. A failed ASSERT in this helper returns from the helper alone, not from the test
    // that called it.
    switch (which % 3) {
        case 0:
            ASSERT_TRUE(ObjSetKind(o, kObjRect, 0));
            o->bounds = r;
            break;
        case 1:
            ASSERT_TRUE(ObjSetKind(o, kObjPoint, 0));
            o->u.point.x = r.x1;
            o->u.point.y = r.y1;
            // A point covers no area, so its bounds shrink to one corner of r. This is why the
            // tests record o->bounds as the truth and not the rectangle they passed in.
            o->bounds = IntRect{r.x1, r.y1, r.x1, r.y1};
            break;
        default: {
            ASSERT_TRUE(ObjSetKind(o, kObjRegion, 0));
            std::uniform_int_distribution<int> extra(0, 40);
            // Three corners of r, then up to 40 more points along the edge at x1, giving 3 to 43
            // nodes. With y1 = 0, y2 = 100 and more = 4 the added y values are 100, 80, 60 and 40,
            // so they stay between y1 and y2 and do not widen the bounds.
            std::vector<IntPoint> ring = {{r.x1, r.y1}, {r.x2, r.y1}, {r.x2, r.y2}};
            int more = extra(rng);
            for (int i = 0; i < more; ++i) ring.push_back({r.x1, r.y2 - (r.y2 - r.y1) * i / (more + 1)});
            int idx = 0;
            ASSERT_TRUE(ObjAddSection(o, static_cast<std::int32_t>(ring.size()), &idx));
            ASSERT_TRUE(ObjInsertNodes(o, idx, 0, ring.data(), static_cast<std::int32_t>(ring.size())));
            ObjUpdateBounds(o);
            break;
        }
    }
}

// Keeps a plain map of live rows and their bounds beside the tree. Every insert and delete is
// applied to both, and the two are then compared by search, by fetch and by the header bounds.
TEST(MapTree, SearchMatchesBruteForceAfterInsertsAndDeletes) {
    TestMap m;
    ASSERT_TRUE(m.Create("rtree_brute.map"));
    std::mt19937 rng(12345);
    std::map<std::int32_t, IntRect> truth;
    const int count = 3000;
    for (int i = 1; i <= count; ++i) {
        OwnedObj o;
        // Every fiftieth object gets a much larger size limit, so that big rectangles overlapping
        // many small ones are mixed into the tree.
        IntRect r = RandomRect(rng, 1000000, i % 50 == 0 ? 300000 : 5000);
        MakeObject(rng, r, i, o.o);
        ASSERT_TRUE(m.Insert(o.o, i)) << "row " << i << ": " << ErrorText();
        truth[i] = o->bounds;
    }
    // Depth 1 would be a single object block as the root. At least 2 shows that leaves have split
    // and that an index block stands above them, which the rest of the test relies on.
    EXPECT_GE(m.mf.header.depth, 2);
    // Rows 3, 10, 17 and so on up to 2999 go, 429 in all, spread over the three object kinds
    // because 7 is not a multiple of 3.
    for (int i = 3; i <= count; i += 7) {
        ASSERT_TRUE(m.Delete(i));
        truth.erase(i);
    }
    // Inserts after deletes reuse space and split again.
    for (int i = count + 1; i <= count + 500; ++i) {
        OwnedObj o;
        MakeObject(rng, RandomRect(rng, 1000000, 5000), i, o.o);
        ASSERT_TRUE(m.Insert(o.o, i)) << "row " << i;
        truth[i] = o->bounds;
    }
    // The header bounds cover every object.
    for (const auto& [row, r] : truth) {
        EXPECT_TRUE(RectIsInside(&r, &m.mf.header.bounds)) << "row " << row;
    }
    // Fixed cases first: everything, a single point at the origin, and an area far out. The random
    // areas follow, every tenth with a larger size limit, which makes 153 searches.
    std::vector<IntRect> areas = {m.mf.header.bounds, IntRect{0, 0, 0, 0},
                                  IntRect{5000000, 5000000, 6000000, 6000000}};
    for (int i = 0; i < 150; ++i) areas.push_back(RandomRect(rng, 1000000, i % 10 == 0 ? 800000 : 60000));
    for (const IntRect& a : areas) {
        // The expected rows come from testing every live rectangle with RectsOverlap, the same
        // predicate the filter uses, so both sides treat touching edges alike and a difference
        // points at the tree walk.
        std::set<std::int32_t> expected;
        for (const auto& [row, r] : truth)
            if (RectsOverlap(&r, &a)) expected.insert(row);
        EXPECT_EQ(expected, TreeSearch(m, a)) << a.x1 << "," << a.y1 << "," << a.x2 << "," << a.y2;
    }
    // Every live row is fetched by its address; deleted rows are gone.
    for (int i = 1; i <= count + 500; ++i) {
        OwnedObj o;
        // Fetch has to agree in both directions: a live row must load, and a deleted one must
        // report failure.
        bool live = truth.count(i) != 0;
        ASSERT_EQ(live, m.Fetch(i, o.o)) << "row " << i;
        if (live) {
            EXPECT_EQ(truth[i].x1, o->bounds.x1);
            EXPECT_EQ(truth[i].y2, o->bounds.y2);
        }
    }
    IntRect sample;
    EXPECT_TRUE(MapTreeSampleRect(&m.mf, &sample));
    // The loop above asked for hundreds of deleted rows, so this also requires that fetching a
    // deleted row is a plain miss and records no error.
    EXPECT_EQ(0, ErrCount());
}

// Many objects on one spot: splits cannot separate them by position.
TEST(MapTree, IdenticalObjectsAllFound) {
    TestMap m;
    ASSERT_TRUE(m.Create("rtree_same.map"));
    for (int i = 1; i <= 400; ++i) {
        OwnedObj o(kObjRect);
        o->bounds = IntRect{100, 100, 200, 200};
        ASSERT_TRUE(m.Insert(o.o, i)) << "row " << i;
    }
    // The search area is a single point inside the shared rectangle, so all 400 rows overlap it.
    // TreeSearch also checks that none comes back twice.
    std::set<std::int32_t> rows = TreeSearch(m, IntRect{150, 150, 150, 150});
    EXPECT_EQ(400u, rows.size());
    // The rectangles end at 200 and this area starts at 201, one unit past the edge, so nothing
    // may match.
    EXPECT_TRUE(TreeSearch(m, IntRect{201, 201, 300, 300}).empty());
}

// A store callback that refuses leaves neither a row address nor a live record.
TEST(MapTree, FailedStoreLeavesNoOrphan) {
    TestMap m;
    ASSERT_TRUE(m.Create("rtree_refuse.map"));
    OwnedObj a(kObjRect);
    a->bounds = IntRect{0, 0, 10, 10};
    ASSERT_TRUE(m.Insert(a.o, 1));
    // Returning 0 tells the insert that the row address could not be stored. The lambda captures
    // nothing, so it converts to the plain function pointer the callback parameter takes.
    auto refuse = [](std::int32_t, std::int32_t, void*) { return 0; };
    OwnedObj b(kObjRect);
    b->bounds = IntRect{5, 5, 20, 20};
    EXPECT_FALSE(MapTreeInsert(&m.mf, b.o, 2, refuse, nullptr));
    // This area covers both rectangles, so row 2 would be found if its record had stayed live
    // after the refusal.
    std::set<std::int32_t> rows = TreeSearch(m, IntRect{0, 0, 100, 100});
    EXPECT_EQ(std::set<std::int32_t>{1}, rows);
    // The error state outlives the map, so what the refused insert recorded is dropped before
    // another test counts errors.
    ErrClear();
}

// The row addresses of a map, refusing once the new address of one row (an
// .ID file that cannot be written at that moment).
struct RefusingIds {
    // Borrowed from the test's map, which must outlive this struct. Accepted addresses are written
    // straight into it.
    std::map<std::int32_t, std::int32_t>* ids;
    std::int32_t row;
    std::int32_t keep;  // the row's address before; storing it is a restore
    // Counts refusals and also acts as the latch: once it is 1, every later store goes through.
    int refused = 0;
    // Refuses the first new address of the chosen row. With keep = 1000, storing 1500 fails once,
    // while storing 1000 afterwards passes, so the replace can put the old address back. Other
    // rows are not affected.
    static int Store(std::int32_t row, std::int32_t address, void* data) {
        auto* r = static_cast<RefusingIds*>(data);
        if (row == r->row && address != r->keep && !r->refused) {
            ++r->refused;
            return 0;
        }
        // TestMap::Store expects the address map itself as its data, so r->ids is passed on and
        // not this struct.
        return TestMap::Store(row, address, r->ids);
    }
};

// A replace whose insert fails leaves the row its old object, where the
// insert went into the leaf as it stood and where it split the leaf first
// (which drops the deleted old record): the old window finds it, the new one
// does not, and every other row is still found where it was.
TEST(MapTree, AReplaceThatFailsKeepsTheOldObject) {
    // Boxes 5 wide at a spacing of 10: rectAt(1) spans x 10 to 15 and rectAt(2) spans 20 to 25.
    // The gaps let a window pick out exactly one box.
    auto rectAt = [](int i) { return IntRect{i * 10, 0, i * 10 + 5, 5}; };
    // How many such rectangles the first leaf holds.
    int full = 0;
    {
        TestMap probe;
        ASSERT_TRUE(probe.Create("rtree_replace_probe.map"));
        // Inserts until the root leaf splits and the depth reaches 2. The limit of 1000 ends the
        // loop even if that does not happen.
        for (int i = 1; probe.mf.header.depth < 2 && i < 1000; ++i) {
            OwnedObj o(kObjRect);
            o->bounds = rectAt(i);
            ASSERT_TRUE(probe.Insert(o.o, i));
            // The row that caused the split did not fit, so the leaf holds one fewer: if row 20
            // splits it, full is 19.
            full = i - 1;
        }
    }
    // With full above 3 the two cases below really differ: three rows leave room in the leaf, full
    // rows leave none.
    ASSERT_GT(full, 3);
    for (int rows : {3, full}) {
        SCOPED_TRACE(rows == full ? "the leaf splits" : "the leaf has room");
        TestMap m;
        ASSERT_TRUE(m.Create("rtree_replace_" + std::to_string(rows) + ".map"));
        for (int i = 1; i <= rows; ++i) {
            OwnedObj o(kObjRect);
            o->bounds = rectAt(i);
            ASSERT_TRUE(m.Insert(o.o, i));
        }
        // Slot full + 1 is unused in both cases, so the new place does not coincide with any
        // stored box.
        const IntRect moved = rectAt(full + 1);
        // The old window ends at x = 15, before box 2 starts at 20. The new one starts at full *
        // 10 + 9, past the end of box full at full * 10 + 5. Each window can therefore match row 1
        // and no other row.
        const IntRect oldWindow{0, 0, 15, 10}, newWindow{moved.x1 - 1, -1, moved.x2 + 1, 6};
        // The address of row 1 is read before the replace starts. Store recognises the restoring
        // call by comparing with it.
        RefusingIds refusing{&m.ids, 1, m.ids[1]};
        OwnedObj o(kObjRect);
        o->bounds = moved;
        // Starts as kObjNone, so the later check for kObjRect shows that the replace filled it in.
        ObjectKind kind = kObjNone;
        EXPECT_FALSE(
            MapTreeReplace(&m.mf, o.o, 1, TestMap::Lookup, &m.ids, RefusingIds::Store, &refusing, &kind));
        // Exactly one refusal shows that the replace failed because of the callback and not for
        // some earlier reason.
        EXPECT_EQ(refusing.refused, 1);
        OwnedObj back;
        ASSERT_TRUE(m.Fetch(1, back.o));
        EXPECT_EQ(back->bounds.x1, rectAt(1).x1);
        EXPECT_EQ(back->bounds.x2, rectAt(1).x2);
        EXPECT_EQ(TreeSearch(m, oldWindow), (std::set<std::int32_t>{1}));
        EXPECT_TRUE(TreeSearch(m, newWindow).empty());
        std::set<std::int32_t> all;
        for (int i = 1; i <= rows; ++i) all.insert(i);
        // Wide enough for all boxes, since full stays below 1000 and the x values therefore near
        // 10000 at most. A row lost or doubled by the split would show here.
        EXPECT_EQ(TreeSearch(m, IntRect{-100, -100, 100000, 100}), all);
        // The same replace with the addresses taken moves the object.
        ASSERT_TRUE(MapTreeReplace(&m.mf, o.o, 1, TestMap::Lookup, &m.ids, TestMap::Store, &m.ids, &kind));
        EXPECT_EQ(kind, kObjRect);
        EXPECT_TRUE(TreeSearch(m, oldWindow).empty());
        EXPECT_EQ(TreeSearch(m, newWindow), (std::set<std::int32_t>{1}));
        // Row 1 has moved but still lies in the wide area, so the set of rows must be the same as
        // before the replace.
        EXPECT_EQ(TreeSearch(m, IntRect{-100, -100, 100000, 100}), all);
        ErrClear();
    }
}

// Writes a small valid map file and gives its bytes.
std::vector<unsigned char> ValidFile(const std::string& name, std::map<std::int32_t, std::int32_t>* ids) {
    // Stores five regions and not rectangles, because the damage tests need records that point to
    // separate coordinate data. The caller also gets the row addresses, since they are kept in
    // TestMap and not in the map bytes returned here.
    TestMap m;
    EXPECT_TRUE(m.Create(name));
    for (int i = 1; i <= 5; ++i) {
        OwnedObj o(kObjRegion);
        // A closed ring of four nodes, the last repeating the first. Row 3 gives (300,0), (350,0),
        // (350,50), (300,0).
        std::vector<IntPoint> ring = {{i * 100, 0}, {i * 100 + 50, 0}, {i * 100 + 50, 50}, {i * 100, 0}};
        int idx = 0;
        EXPECT_TRUE(ObjAddSection(o.o, 4, &idx));
        EXPECT_TRUE(ObjInsertNodes(o.o, idx, 0, ring.data(), 4));
        ObjUpdateBounds(o.o);
        EXPECT_TRUE(m.Insert(o.o, i));
    }
    // Styles and header are written out before the map is closed, so the bytes read back below
    // form a complete file that can be opened again.
    EXPECT_TRUE(MapStylesSave(&m.mf));
    EXPECT_TRUE(MapHeaderWrite(&m.mf));
    *ids = m.ids;
    std::string path = m.path;
    m.Close();
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    // An int and not a char, so that the byte 0xFF can be told from EOF.
    int ch;
    while (f && (ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(ch));
    if (f) std::fclose(f);
    return bytes;
}

// Mode wb empties an existing file, so the tests can reuse one name for case after case without
// bytes left over from a longer one.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(MapFileDamage, DamagedHeadersAreRefused) {
    std::map<std::int32_t, std::int32_t> ids;
    std::vector<unsigned char> good = ValidFile("damage_base.map", &ids);
    ASSERT_GT(good.size(), 1024u);
    // The header starts at byte 256, behind the 256-byte type table. A file of 300 bytes thus ends
    // 44 bytes into it and one of 200 bytes before it. The root address is at 256 + 48 and the
    // head of the free chain at 256 + 52. A root of 1030 is 2 * 512 + 6, so it misses the block
    // grid.
    struct Damage {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> apply;
    } damages[] = {
        {"truncated in the header", [](std::vector<unsigned char>& b) { b.resize(300); }},
        {"no header", [](std::vector<unsigned char>& b) { b.resize(200); }},
        {"wrong magic", [](std::vector<unsigned char>& b) { b[256] ^= 0x55; }},
        {"root beyond the end", [](std::vector<unsigned char>& b) { PutI32(&b[256 + 48], 0x7FFFFE00); }},
        {"root off a block boundary", [](std::vector<unsigned char>& b) { PutI32(&b[256 + 48], 1030); }},
        {"free chain beyond the end", [](std::vector<unsigned char>& b) { PutI32(&b[256 + 52], 1 << 24); }},
        {"tiny block size", [](std::vector<unsigned char>& b) { PutI16(&b[256 + 6], 8); }},
        {"version 300 with 210 header bytes",
         [](std::vector<unsigned char>& b) {
             // The file is cut to 466 bytes as well, so the version number promises more header
             // than there is.
             PutI16(&b[256 + 4], 300);
             b.resize(256 + 210);
         }},
        {"singular affine",
         [](std::vector<unsigned char>& b) {
             b[256 + 256] = 1;
             // Clears the six coefficients, eight bytes each, at file offsets 520 to 567. The byte
             // at 512 is set first so that the transform counts as present.
             for (int i = 0; i < 6; ++i) PutF64(&b[256 + 264 + 8 * i], 0.0);
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each case damages a fresh copy, so a refusal comes from that one change and not from an
        // earlier case.
        std::vector<unsigned char> bytes = good;
        d.apply(bytes);
        std::string name = "damaged.map";
        WriteBytes(OrvTestTempDir() + "/" + name, bytes);
        ErrClear();
        TestMap m;
        // Opening must succeed even for damaged files; it is MapHeaderRead that has to refuse
        // them.
        ASSERT_TRUE(m.Open(name, kFileAccessRead));
        EXPECT_FALSE(MapHeaderRead(&m.mf));
        // Every kind of header damage reports the same first code. The ErrClear before the open
        // makes sure the code belongs to this case.
        EXPECT_EQ(1663, ErrFirstCode());
        ErrClear();
    }
}

TEST(MapFileDamage, WildCoordinateAddressFailsTheRead) {
    std::map<std::int32_t, std::int32_t> ids;
    std::vector<unsigned char> good = ValidFile("damage_coord.map", &ids);
    struct Damage {
        const char* name;
        std::int32_t coord;
    } damages[] = {
        {"beyond the end", 0x7FFFFF00},
        {"in the header", 300},
        {"inside an object block", 0},  // filled in below: the record's own block
        {"negative", -520},
    };
    std::int32_t address = ids[3];
    // Rounds the record's address down to its 512-byte block and adds 40. An address of 1620 gives
    // 1536 + 40 = 1576: inside the file, but in a block of objects and not of coordinates.
    damages[2].coord = address - address % 512 + 40;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<unsigned char> bytes = good;
        // A region record starts with its type byte, then four bytes of row id, then the
        // coordinate address at offset 5.
        PutI32(&bytes[static_cast<std::size_t>(address) + 5], d.coord);
        WriteBytes(OrvTestTempDir() + "/damaged_coord.map", bytes);
        ErrClear();
        TestMap m;
        ASSERT_TRUE(m.Open("damaged_coord.map", kFileAccessRead));
        // Header and styles must still load, because the damage sits in one record and can be
        // noticed only when that object is read.
        ASSERT_TRUE(MapHeaderRead(&m.mf));
        ASSERT_TRUE(MapStylesLoad(&m.mf));
        // The addresses come from the undamaged file. They still fit, since the damage changes
        // bytes in place and moves nothing.
        m.ids = ids;
        OwnedObj o;
        EXPECT_FALSE(m.Fetch(3, o.o));
        EXPECT_EQ(1662, ErrFirstCode());
        OwnedObj other;
        // Row 2 must still load from the same file, so one bad record does not make its neighbours
        // unreadable.
        EXPECT_TRUE(m.Fetch(2, other.o));
        ErrClear();
    }
}

// A node count in a section header larger than the data that follows.
TEST(MapFileDamage, SectionCountBeyondTheDataFailsTheRead) {
    std::map<std::int32_t, std::int32_t> ids;
    std::vector<unsigned char> good = ValidFile("damage_count.map", &ids);
    std::int32_t address = ids[4];
    // Follows the record of row 4 to its coordinate data, where the section header begins with the
    // node count.
    std::int32_t coord = GetI32(&good[static_cast<std::size_t>(address) + 5]);
    // The ring really has 4 nodes. 30000 is a valid 16-bit value that asks for far more data than
    // follows, and -4 covers a negative count.
    for (std::int16_t n : {std::int16_t{30000}, std::int16_t{-4}}) {
        std::vector<unsigned char> bytes = good;
        PutI16(&bytes[static_cast<std::size_t>(coord)], n);
        WriteBytes(OrvTestTempDir() + "/damaged_count.map", bytes);
        ErrClear();
        TestMap m;
        ASSERT_TRUE(m.Open("damaged_count.map", kFileAccessRead));
        ASSERT_TRUE(MapHeaderRead(&m.mf));
        m.ids = ids;
        OwnedObj o;
        EXPECT_FALSE(m.Fetch(4, o.o)) << n;
        EXPECT_EQ(1662, ErrFirstCode());
        ErrClear();
    }
}

}  // namespace

namespace {

TEST(MapTree, SpatialOrderVisitsTheSameObjects) {
    TestMap m;
    ASSERT_TRUE(m.Create("rtree_spatial.map"));
    std::mt19937 rng(99);
    for (int i = 1; i <= 1500; ++i) {
        OwnedObj o;
        MakeObject(rng, RandomRect(rng, 500000, 3000), i, o.o);
        ASSERT_TRUE(m.Insert(o.o, i));
    }
    ASSERT_GE(m.mf.header.depth, 2);
    for (int order = 0; order < 2; ++order) {
        MapTreeScan scan;
        // Order 0 is the one TreeSearch uses and order 1 the spatial one. Both must give the same
        // 1500 rows, whatever the sequence.
        MapTreeScanInit(&scan, order);
        std::set<std::int32_t> rows;
        OwnedObj o;
        std::int32_t pos;
        while (MapTreeSearchNext(&scan, &m.mf, 0, nullptr, nullptr, o.o, &pos)) rows.insert(o->rowId);
        // The loop ends in the same way at the last object and on a read error, so the flag has to
        // be checked to tell them apart.
        EXPECT_FALSE(scan.failed);
        EXPECT_EQ(1500u, rows.size()) << "order " << order;
    }
}

TEST(MapTree, ASearchSeesChangesMadeBetweenItsSteps) {
    TestMap m;
    ASSERT_TRUE(m.Create("rtree_steps.map"));
    std::mt19937 rng(5);
    for (int i = 1; i <= 400; ++i) {
        OwnedObj o;
        MakeObject(rng, RandomRect(rng, 100000, 500), i, o.o);
        ASSERT_TRUE(m.Insert(o.o, i));
    }
    MapTreeScan scan;
    MapTreeScanInit(&scan, 0);
    OwnedObj o;
    std::int32_t pos = 0;
    // One step is taken before anything is deleted, so the scan already holds a position in the
    // tree when its blocks change.
    ASSERT_TRUE(MapTreeSearchNext(&scan, &m.mf, 0, nullptr, nullptr, o.o, &pos));
    std::set<std::int32_t> rows = {o->rowId};
    // Every other row not yet found goes while the search is under way; none of them may come back.
    std::set<std::int32_t> deleted;
    for (std::int32_t r = 1; r <= 400; r += 2) {
        // The row already returned stays, so that rows and deleted do not overlap and the count at
        // the end works out.
        if (rows.count(r)) continue;
        ASSERT_TRUE(m.Delete(r));
        deleted.insert(r);
    }
    while (MapTreeSearchNext(&scan, &m.mf, 0, nullptr, nullptr, o.o, &pos)) {
        EXPECT_EQ(deleted.count(o->rowId), 0u) << "row " << o->rowId;
        rows.insert(o->rowId);
    }
    EXPECT_FALSE(scan.failed);
    // If the first row found is odd, 199 rows are deleted and 201 must be found; if it is even,
    // the numbers are 200 and 200. Fewer would mean the deletions made the scan skip live rows.
    EXPECT_EQ(rows.size(), 400u - deleted.size());
}

TEST(MapTree, PackDropsDeletedRecordsAndKeepsTheRest) {
    TestMap m;
    ASSERT_TRUE(m.Create("rtree_pack.map"));
    std::mt19937 rng(5);
    std::map<std::int32_t, IntRect> truth;
    for (int i = 1; i <= 1200; ++i) {
        OwnedObj o;
        MakeObject(rng, RandomRect(rng, 800000, 4000), i, o.o);
        ASSERT_TRUE(m.Insert(o.o, i));
        truth[i] = o->bounds;
    }
    for (int i = 1; i <= 1200; i += 2) {
        ASSERT_TRUE(m.Delete(i));
        truth.erase(i);
    }
    ASSERT_TRUE(MapStylesSave(&m.mf));
    ASSERT_TRUE(MapHeaderWrite(&m.mf));
    // Measured after styles and header are written, so the drop in length is due to the pack
    // alone.
    std::int32_t before = FileGetLength(m.h);
    // The pack moves records, so it reports each new address through Store into m.ids. The fetches
    // below work only if those addresses are right.
    ASSERT_TRUE(MapTreePack(&m.mf, nullptr, TestMap::Store, &m.ids)) << ErrorText();
    EXPECT_LT(FileGetLength(m.h), before);
    for (int i = 1; i <= 1200; ++i) {
        OwnedObj o;
        bool live = truth.count(i) != 0;
        ASSERT_EQ(live, m.Fetch(i, o.o)) << "row " << i;
        if (live) {
            EXPECT_EQ(truth[i].x1, o->bounds.x1);
            EXPECT_EQ(truth[i].y2, o->bounds.y2);
        }
    }
    std::set<std::int32_t> expected;
    for (const auto& [row, r] : truth) expected.insert(row);
    EXPECT_EQ(expected, TreeSearch(m, m.mf.header.bounds));
    // The packed file reads back from disk.
    m.Close();
    // A second TestMap loads header and styles from the file, so nothing held in memory by the
    // first can hide a fault on disk. The addresses alone are copied over.
    TestMap again;
    ASSERT_TRUE(again.Open("rtree_pack.map", kFileAccessRead));
    ASSERT_TRUE(MapHeaderRead(&again.mf));
    ASSERT_TRUE(MapStylesLoad(&again.mf));
    again.ids = m.ids;
    EXPECT_EQ(expected, TreeSearch(again, again.mf.header.bounds));
    EXPECT_EQ(0, ErrCount());
}

// Counters that disagree with the records: the pack fails and the file stays.
TEST(MapTree, PackWithWrongCountersLeavesTheFile) {
    TestMap m;
    ASSERT_TRUE(m.Create("rtree_pack_bad.map"));
    for (int i = 1; i <= 10; ++i) {
        OwnedObj o(kObjRect);
        o->bounds = IntRect{i, i, i + 5, i + 5};
        ASSERT_TRUE(m.Insert(o.o, i));
    }
    // A copy of the addresses from before, to show that the failed pack left none of them changed.
    auto ids = m.ids;
    MapPartRec part{};
    // Ten objects are stored, so a count of 11 cannot agree with them.
    part.counterC = 11;
    ErrClear();
    EXPECT_FALSE(MapTreePack(&m.mf, &part, TestMap::Store, &m.ids));
    EXPECT_EQ(1666, ErrFirstCode());
    ErrClear();
    EXPECT_EQ(ids, m.ids);
    // The old tree must still answer in full, and TreeSearch compares each position with the
    // unchanged addresses.
    EXPECT_EQ(10u, TreeSearch(m, m.mf.header.bounds).size());
}

}  // namespace

namespace {

// A free chain whose head is a live block is dropped; new blocks are appended
// and the live data stays intact.
TEST(MapFileDamage, FreeChainIntoLiveBlockIsDropped) {
    std::map<std::int32_t, std::int32_t> ids;
    std::vector<unsigned char> good = ValidFile("damage_free.map", &ids);
    std::vector<unsigned char> bytes = good;
    // The start of the 512-byte block that holds row 1. Taken as a free block, it would be
    // overwritten by new data.
    std::int32_t live = ids[1] - ids[1] % 512;
    // The first head lies on the block grid and passes the header check, so it has to be caught
    // later. The second is 4 bytes off the grid and must already fail in MapHeaderRead.
    for (std::int32_t head : {live, live + 4}) {
        SCOPED_TRACE(head);
        bytes = good;
        PutI32(&bytes[256 + 52], head);
        WriteBytes(OrvTestTempDir() + "/damaged_free.map", bytes);
        ErrClear();
        TestMap m;
        ASSERT_TRUE(m.Open("damaged_free.map", kFileAccessUpdate));
        if (head % 512 != 0) {
            EXPECT_FALSE(MapHeaderRead(&m.mf));  // off the block grid: refused outright
            ErrClear();
            continue;
        }
        ASSERT_TRUE(MapHeaderRead(&m.mf));
        ASSERT_TRUE(MapStylesLoad(&m.mf));
        m.ids = ids;
        std::int32_t before = FileGetLength(m.h);
        for (int i = 10; i < 60; ++i) {
            OwnedObj o(kObjRect);
            o->bounds = IntRect{i * 10, 0, i * 10 + 5, 5};
            ASSERT_TRUE(m.Insert(o.o, i));
        }
        // Growth shows that the inserts took new space at the end of the file.
        EXPECT_GT(FileGetLength(m.h), before);
        // The five original regions must still load, which they would not if an insert had reused
        // their block.
        for (int i = 1; i <= 5; ++i) {
            OwnedObj o;
            EXPECT_TRUE(m.Fetch(i, o.o)) << "row " << i;
        }
        EXPECT_EQ(0, ErrCount());
    }
}

}  // namespace

namespace {

// A file naming higher types with a garbled type table: the known types keep
// their sizes, so the file's own objects and later files still read.
TEST(MapFileDamage, GarbledTypeTableKeepsKnownSizes) {
    std::map<std::int32_t, std::int32_t> ids;
    std::vector<unsigned char> bytes = ValidFile("damage_types.map", &ids);
    bytes[256 + 99] = 60;
    // Overwrites the whole type table at the front of the file, with entries for known types among
    // them.
    for (int t = 0; t < 256; ++t) bytes[static_cast<std::size_t>(t)] = 3;
    WriteBytes(OrvTestTempDir() + "/damaged_types.map", bytes);
    // Taken before the header is read. The sizes belong to the program and not to one map, as the
    // call takes no map, so a bad table could change them for every file.
    int regionSize = MapTypeRecordSize(13);
    TestMap m;
    ASSERT_TRUE(m.Open("damaged_types.map", kFileAccessRead));
    ASSERT_TRUE(MapHeaderRead(&m.mf));
    EXPECT_EQ(regionSize, MapTypeRecordSize(13));
    m.ids = ids;
    OwnedObj o;
    EXPECT_TRUE(m.Fetch(2, o.o));
    // The garbled entries stay loaded for the higher types; a file naming one
    // more type with a clean table puts the program's own back for later tests.
    std::vector<unsigned char> clean = ValidFile("clean_types.map", &ids);
    for (int t = kMapHighestType + 1; t < kMapTypeTableSize; ++t) clean[static_cast<std::size_t>(t)] = 0;
    // 61 is one above the 60 of the garbled file, so this table counts as newer and is loaded in
    // its place.
    clean[256 + 99] = 61;
    WriteBytes(OrvTestTempDir() + "/clean_types_high.map", clean);
    TestMap c;
    ASSERT_TRUE(c.Open("clean_types_high.map", kFileAccessRead));
    ASSERT_TRUE(MapHeaderRead(&c.mf));
}

}  // namespace

namespace {

// The object blocks of a tree, read straight from its blocks, with checks
// that every level covers what lies below it.
struct TreeShape {
    std::map<std::int32_t, std::int32_t> leafOf;  // row -> its object block
    int leaves = 0;
    // Faults are gathered and not asserted, so the walk can go on past one and the caller decides
    // when to stop.
    std::vector<std::string> faults;
};

// Visits a block and everything below it. rect is the area the parent entry claims for this block,
// the header bounds for the root, and level starts at 1 there.
void WalkTree(MapFileState* mf, std::int32_t pos, const IntRect& rect, int level, TreeShape* s) {
    std::vector<unsigned char> b(static_cast<std::size_t>(mf->header.blockSize));
    if (!MapBlockRead(mf, pos, b.data())) {
        s->faults.push_back("unreadable block " + std::to_string(pos));
        return;
    }
    int type = GetI16(b.data());
    if (type == kBlockIndex) {
        int n = GetI16(b.data() + 2);
        // A block holds a 4-byte head and entries of 20 bytes, so a 512-byte block has room for
        // (512 - 4) / 20 = 25.
        if (n < 1 || n > (mf->header.blockSize - 4) / 20)
            s->faults.push_back("bad count at " + std::to_string(pos));
        // The largest value lets the first entry pass the order check whatever its centre.
        std::int64_t lastCx = INT64_MAX;
        for (int i = 0; i < n; ++i) {
            const unsigned char* e = b.data() + 4 + i * 20;
            IntRect r{GetI32(e), GetI32(e + 4), GetI32(e + 8), GetI32(e + 12)};
            // Added in 64 bits, because the sum of two large 32-bit coordinates can overflow.
            // Entries must run from high to low x centre, and equal centres are allowed.
            std::int64_t cx = (static_cast<std::int64_t>(r.x1) + r.x2) / 2;
            if (cx > lastCx) s->faults.push_back("entries out of centre order at " + std::to_string(pos));
            lastCx = cx;
            if (!RectIsInside(&r, &rect))
                s->faults.push_back("entry outside its node at " + std::to_string(pos));
            WalkTree(mf, GetI32(e + 16), r, level + 1, s);
        }
        return;
    }
    // Object blocks may appear only at the depth the header gives, which means that all leaves lie
    // on the same level.
    if (type != kBlockObjects || level != mf->header.depth) {
        s->faults.push_back("unexpected block at " + std::to_string(pos));
        return;
    }
    ++s->leaves;
    IntPoint centre{GetI32(b.data() + 4), GetI32(b.data() + 8)};
    int used = GetI16(b.data() + 2);
    // used counts record bytes behind the 20-byte block head, so off starts at 0 there.
    for (int off = 0; off < used;) {
        const unsigned char* rec = b.data() + 20 + off;
        int size = MapTypeRecordSize(rec[0]);
        // A size of 0 would leave off where it is and the loop would not end.
        if (size <= 0) {
            s->faults.push_back("bad record in " + std::to_string(pos));
            return;
        }
        // Advances before the deleted check, because a deleted record still takes up its space in
        // the block.
        off += size;
        std::int32_t row = GetI32(rec + 1);
        if (row & kMapDeletedBit) continue;
        IntRect bounds;
        if (!MapRecordBounds(rec, centre, &bounds) || !RectIsInside(&bounds, &rect))
            s->faults.push_back("record outside its leaf in " + std::to_string(pos));
        // The mask drops the two top bits, so the key is the plain row number the tests use.
        s->leafOf[row & 0x3FFFFFFF] = pos;
    }
}

TreeShape ShapeOf(TestMap& m) {
    TreeShape s;
    // A root of 0 means an empty tree, which gives a shape without leaves or faults.
    if (m.mf.header.root) WalkTree(&m.mf, m.mf.header.root, m.mf.header.bounds, 1, &s);
    return s;
}

// Objects in spatial clusters, stored in random order: a pack appends them
// leaf by leaf, so the packed tree answers searches like the old one, with
// fewer object blocks than inserting the same objects one by one, and the
// objects of one old leaf stay together.
TEST(MapTree, PackAppendsLeafByLeaf) {
    TestMap m;
    ASSERT_TRUE(m.Create("rtree_pack_clusters.map"));
    std::mt19937 rng(2024);
    std::uniform_int_distribution<std::int32_t> centre(-2000000, 2000000), spread(-15000, 15000);
    std::vector<IntPoint> clusters;
    for (int i = 0; i < 40; ++i) clusters.push_back(IntPoint{centre(rng), centre(rng)});
    std::uniform_int_distribution<int> pick(0, 39);
    std::map<std::int32_t, IntRect> truth;
    const int count = 3000;
    for (int i = 1; i <= count; ++i) {
        // Each row picks its cluster at random, so neighbours in row order are mostly far apart
        // and rows share a leaf because of position, not insert order.
        const IntPoint& c = clusters[static_cast<std::size_t>(pick(rng))];
        std::int32_t x = c.x + spread(rng), y = c.y + spread(rng);
        OwnedObj o;
        MakeObject(rng, IntRect{x, y, x + 400 + i % 700, y + 300 + i % 500}, i, o.o);
        ASSERT_TRUE(m.Insert(o.o, i)) << "row " << i << ": " << ErrorText();
        truth[i] = o->bounds;
    }
    // Removes rows 4, 13, 22 and so on up to 2992, 333 in all, which leaves 2667 and gaps in the
    // old leaves.
    for (int i = 4; i <= count; i += 9) {
        ASSERT_TRUE(m.Delete(i));
        truth.erase(i);
    }
    TreeShape before = ShapeOf(m);
    ASSERT_TRUE(before.faults.empty()) << before.faults.front();
    // Equal counts mean that the walk met every live row in some leaf, so the later comparison
    // covers them all.
    ASSERT_EQ(truth.size(), before.leafOf.size());

    // The same objects inserted one by one in the order a pack reads them.
    TestMap reinserted;
    ASSERT_TRUE(reinserted.Create("rtree_pack_reinserted.map"));
    {
        MapTreeScan scan;
        MapTreeScanInit(&scan, 1);
        OwnedObj o;
        std::int32_t pos = 0;
        while (MapTreeSearchNext(&scan, &m.mf, 1, nullptr, nullptr, o.o, &pos))
            ASSERT_TRUE(reinserted.Insert(o.o, o->rowId)) << ErrorText();
        ASSERT_FALSE(scan.failed);
    }
    int reinsertedLeaves = ShapeOf(reinserted).leaves;

    ASSERT_TRUE(MapStylesSave(&m.mf));
    ASSERT_TRUE(MapHeaderWrite(&m.mf));
    ASSERT_TRUE(MapTreePack(&m.mf, nullptr, TestMap::Store, &m.ids)) << ErrorText();
    TreeShape after = ShapeOf(m);
    ASSERT_TRUE(after.faults.empty()) << after.faults.front();
    ASSERT_EQ(truth.size(), after.leafOf.size());
    EXPECT_GE(m.mf.header.depth, 2);
    // Leaves filled in sequence are full but for the last one of each old
    // parent; inserts leave split leaves half full.
    EXPECT_LT(after.leaves * 10, reinsertedLeaves * 9)
        << "packed " << after.leaves << ", re-inserted " << reinsertedLeaves;
    EXPECT_LT(after.leaves, before.leaves);

    // The rows of one old leaf lie in at most two new leaves (the one being
    // filled when the old leaf started, and the next).
    std::map<std::int32_t, std::set<std::int32_t>> newLeaves;
    // Groups the new leaves by the old leaf their rows came from. A row missing after the pack
    // would add address 0 as one more target.
    for (const auto& [row, leaf] : before.leafOf) newLeaves[leaf].insert(after.leafOf[row]);
    for (const auto& [leaf, targets] : newLeaves) EXPECT_LE(targets.size(), 2u) << "old leaf " << leaf;

    // The fixed areas, one window 10000 wide on each of the 40 clusters, and 120 random ones make
    // 162 searches, most cluster windows cutting through leaves and not around them.
    std::vector<IntRect> areas = {m.mf.header.bounds, IntRect{0, 0, 0, 0}};
    for (const IntPoint& c : clusters)
        areas.push_back(IntRect{c.x - 5000, c.y - 5000, c.x + 5000, c.y + 5000});
    for (int i = 0; i < 120; ++i) areas.push_back(RandomRect(rng, 2000000, i % 10 == 0 ? 900000 : 40000));
    for (const IntRect& a : areas) {
        std::set<std::int32_t> expected;
        for (const auto& [row, r] : truth)
            if (RectsOverlap(&r, &a)) expected.insert(row);
        EXPECT_EQ(expected, TreeSearch(m, a)) << a.x1 << "," << a.y1 << "," << a.x2 << "," << a.y2;
    }
    for (int i = 1; i <= count; ++i) {
        OwnedObj o;
        bool live = truth.count(i) != 0;
        ASSERT_EQ(live, m.Fetch(i, o.o)) << "row " << i;
        if (live) {
            // The row id stored in the record must match as well, since an address swapped between
            // two rows would still load an object.
            EXPECT_EQ(i, o->rowId);
            EXPECT_EQ(truth[i].x1, o->bounds.x1) << "row " << i;
            EXPECT_EQ(truth[i].y2, o->bounds.y2) << "row " << i;
        }
    }
    EXPECT_EQ(0, ErrCount());
}

}  // namespace
