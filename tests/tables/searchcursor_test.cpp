// Search cursors over the map part of a table, with pending edits laid over it.
#include "tables/searchcursor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/file.h"
#include "geometry/mapobject.h"
#include "tables/tablerec.h"
#include "tests/support/tablefactory.h"
#include "tests/tables/mapfile_testutil.h"

namespace {

void SetRect(MapObject* o, IntRect r) {
    ASSERT_TRUE(ObjSetKind(o, kObjRect, 0));
    o->bounds = r;
}

struct Stored {
    std::int32_t row;
    IntRect bounds;
};

void StoreAll(MapPartRec* part, const std::vector<Stored>& objects) {
    ASSERT_TRUE(MapPartOpen(part, kFileAccessUpdate)) << ErrorText();
    MapPartWriteContext ctx{};
    MapPartWriteBegin(&ctx, part);
    for (const Stored& s : objects) {
        OwnedObj o;
        SetRect(o.o, s.bounds);
        EXPECT_TRUE(MapPartStoreObject(&ctx, part, o.o, s.row, -1)) << ErrorText();
    }
    MapPartWriteEnd(&ctx, part);
    MapPartClose(part);
}

// Rows 1..3 stored; with edits, row 2 moved far away and row 4 added.
class CursorTable : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ErrClear();
        CSysDefaultLonLat(&cs_);
        base_ = BaseTableMinNew("CURSOR_T");
        table_ = TableMinNew("CURSOR_T", kTableBase);
        TableMinAddBase(table_, base_);
        int kind = GetParam();
        ASSERT_TRUE(MapPartInit(&base_->mapPart, kind, base_, -1, &cs_, 1, kind == kStorageMapFile))
            << ErrorText();
        StoreAll(&base_->mapPart, {{1, {0, 0, 10, 10}}, {2, {20, 0, 30, 10}}, {3, {40, 0, 50, 10}}});
    }
    void AddEdits() {
        edit_ = static_cast<PendingEdit*>(std::calloc(1, sizeof(PendingEdit)));
        editPart_ = new MapPartRec{};
        ASSERT_TRUE(MapPartInit(editPart_, kStorageList, base_, -1, &cs_, 1, 0)) << ErrorText();
        StoreAll(editPart_, {{2, {500, 500, 510, 510}}, {4, {60, 0, 70, 10}}});
        edit_->mapPart = editPart_;
        base_->edit = edit_;
    }
    void TearDown() override {
        if (edit_) {
            MapPartTeardown(editPart_);
            delete editPart_;
            std::free(edit_);
            base_->edit = nullptr;
        }
        MapPartTeardown(&base_->mapPart);
        TableMinFree(table_);
        BaseTableMinFree(base_);
    }
    // Rows in the order the cursor reports them, with their bounds' left edges.
    std::vector<std::pair<std::int32_t, std::int32_t>> Visit(const IntRect* rect) {
        SearchCursor c;
        Flag16 ok = rect ? SearchCursorOpenRect(&c, table_, rect) : SearchCursorOpen(&c, table_);
        EXPECT_TRUE(ok) << ErrorText();
        std::vector<std::pair<std::int32_t, std::int32_t>> got;
        OwnedObj o;
        std::int32_t pos;
        while (SearchCursorNext(&c, 1, o.o, &pos)) got.emplace_back(o->rowId, o->bounds.x1);
        EXPECT_FALSE(SearchCursorNext(&c, 1, o.o, &pos));  // the end stays the end
        SearchCursorClose(&c);
        return got;
    }
    static std::vector<std::int32_t> Rows(std::vector<std::pair<std::int32_t, std::int32_t>> v, bool sort) {
        std::vector<std::int32_t> rows;
        for (auto& p : v) rows.push_back(p.first);
        if (sort) std::sort(rows.begin(), rows.end());
        return rows;
    }
    CoordSysRec cs_;
    BaseTableRec* base_ = nullptr;
    TableRec* table_ = nullptr;
    PendingEdit* edit_ = nullptr;
    MapPartRec* editPart_ = nullptr;
};

TEST_P(CursorTable, AllObjectsWithoutEdits) {
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3}), Rows(Visit(nullptr), true));
}

TEST_P(CursorTable, EditedRowsComeOnceWithTheirNewObjectAfterUntouchedRows) {
    AddEdits();
    auto got = Visit(nullptr);
    ASSERT_EQ(4u, got.size());
    std::vector<std::int32_t> firstTwo{got[0].first, got[1].first};
    std::sort(firstTwo.begin(), firstTwo.end());
    EXPECT_EQ((std::vector<std::int32_t>{1, 3}), firstTwo);
    EXPECT_EQ(2, got[2].first);
    EXPECT_EQ(500, got[2].second);
    EXPECT_EQ(4, got[3].first);
}

TEST_P(CursorTable, RectangleWithEditsLaidOver) {
    AddEdits();
    struct Case {
        IntRect rect;
        std::vector<std::int32_t> rows;
    } cases[] = {
        {{21, 1, 29, 9}, {}},         // only row 2's old place: the stale object stays hidden
        {{400, 400, 600, 600}, {2}},  // row 2's new place
        {{10, 10, 20, 20}, {1}},      // corners of row 1 and of the stale old row 2
        {{50, 5, 60, 6}, {3, 4}},     // touches row 3's right edge and row 4's left edge
        {{-100, -100, 1000, 1000}, {1, 2, 3, 4}},
        {{2000, 2000, 3000, 3000}, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.rows, Rows(Visit(&k.rect), true))
            << k.rect.x1 << "," << k.rect.y1 << "," << k.rect.x2 << "," << k.rect.y2;
    }
}

TEST_P(CursorTable, FetchTakesEditedObjectsFromTheEdit) {
    AddEdits();
    SearchCursor c;
    ASSERT_TRUE(SearchCursorOpen(&c, table_));
    OwnedObj o;
    struct Case {
        std::int32_t row;
        bool has;
        std::int32_t x1;
    } cases[] = {{1, true, 0}, {2, true, 500}, {3, true, 40}, {4, true, 60}, {5, false, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(k.has ? 1 : 0, SearchCursorFetch(&c, k.row, 1, o.o, nullptr)) << k.row;
        if (k.has) {
            EXPECT_EQ(k.x1, o->bounds.x1) << k.row;
        }
    }
    EXPECT_EQ(kCursorRowEdited, SearchCursorRowState(&c, 2));
    EXPECT_EQ(kCursorRowUntouched, SearchCursorRowState(&c, 1));
    SearchCursorClose(&c);
}

TEST_P(CursorTable, ScanEndsWhenThePartChanges) {
    SearchCursor c;
    ASSERT_TRUE(SearchCursorOpen(&c, table_));
    OwnedObj o;
    ASSERT_TRUE(SearchCursorNext(&c, 1, o.o, nullptr));
    // A store while the cursor is open: the cursor ends instead of reading a moved store.
    StoreAll(&base_->mapPart, {{9, {0, 0, 1, 1}}});
    EXPECT_FALSE(SearchCursorNext(&c, 1, o.o, nullptr));
    EXPECT_FALSE(SearchCursorNext(&c, 1, o.o, nullptr));
    SearchCursorClose(&c);
}

INSTANTIATE_TEST_SUITE_P(Storage, CursorTable, ::testing::Values(kStorageMapFile, kStorageList));

TEST(SearchCursor, TableWithoutMapIsEmptyAndCloseZeroes) {
    BaseTableRec* b = BaseTableMinNew("NOMAP_T");
    TableRec* t = TableMinNew("NOMAP_T", kTableBase);
    TableMinAddBase(t, b);
    SearchCursor c;
    ASSERT_TRUE(SearchCursorOpen(&c, t));
    OwnedObj o;
    EXPECT_FALSE(SearchCursorNext(&c, 1, o.o, nullptr));
    EXPECT_FALSE(SearchCursorFetch(&c, 1, 1, o.o, nullptr));
    EXPECT_FALSE(SearchCursorHasCounterC(&c));
    EXPECT_EQ(0, SearchCursorClose(&c));
    EXPECT_EQ(nullptr, c.table);
    EXPECT_EQ(0u, c.flags);
    // Close after a failed open is harmless.
    EXPECT_FALSE(SearchCursorOpenRect(&c, t, nullptr));
    SearchCursorClose(&c);
    EXPECT_EQ(nullptr, c.part1);
    TableMinFree(t);
    BaseTableMinFree(b);
}

// A query result visits its rows through the row-id file: record r holds one
// 32-bit row id per source table, and the object table's column is read.
TEST(SearchCursor, QueryResultReadsItsRowIdFile) {
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    BaseTableRec* b = BaseTableMinNew("ROWID_B");
    b->useCount = 1;  // its files count as open: acquiring opens nothing
    ASSERT_TRUE(MapPartInit(&b->mapPart, kStorageList, b, -1, &cs, 1, 0));
    StoreAll(&b->mapPart, {{1, {0, 0, 1, 1}}, {2, {2, 0, 3, 1}}, {3, {4, 0, 5, 1}}});
    TableRec* q = TableMinNew("ROWID_Q", kTableQuery);
    // Two sources over the same base table, so that either column can carry the objects.
    TableMinAddBase(q, b);
    TableMinAddBase(q, b);
    q->sourceCount = 2;
    // Second column: 3, a row without object, a bad id, 1, 2.
    const std::int32_t ids[] = {77, 3, 77, 9, 77, -4, 77, 1, 77, 2};
    std::string path = OrvTestTempDir() + "/cursor_rowids.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    for (std::int32_t v : ids) {
        unsigned char le[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                               static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(le, 1, 4, f);
    }
    std::fclose(f);
    q->rowIdFile = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    ASSERT_GE(FileOpen(q->rowIdFile, kFileAccessRead, nullptr), 0);
    struct Case {
        std::int32_t objectBase, resultRows;
        std::vector<std::int32_t> rows;
    } cases[] = {
        {0, 6, {3, 1, 2}},  // 0 reads the last column; record 6 lies past the file's end
        {2, 4, {3, 1}},     // only four result rows
        {1, 5, {}},         // the first column names row 77, which has no object
        {2, 0, {}},
    };
    for (const Case& k : cases) {
        q->objectBase = k.objectBase;
        q->resultRows = k.resultRows;
        SearchCursor c;
        ASSERT_TRUE(SearchCursorOpen(&c, q)) << ErrorText();
        EXPECT_EQ(1, q->acquireCount);
        std::vector<std::int32_t> rows;
        OwnedObj o;
        while (SearchCursorNext(&c, 1, o.o, nullptr)) rows.push_back(o->rowId);
        SearchCursorClose(&c);
        EXPECT_EQ(0, q->acquireCount);
        EXPECT_EQ(k.rows, rows) << k.objectBase << " " << k.resultRows;
    }
    FileClose(q->rowIdFile);
    FileRelease(q->rowIdFile);
    std::remove(path.c_str());
    TableMinFree(q);
    MapPartTeardown(&b->mapPart);
    BaseTableMinFree(b);
}

}  // namespace
