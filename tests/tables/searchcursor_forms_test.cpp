// Rectangle and area opens of the search cursor against brute force: pending
// edits (with deletion marks), the pen margin and a window's update region.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/basics.h"
#include "core/file.h"
#include "core/messages.h"
#include "geometry/drawsvc.h"
#include "geometry/mapobject.h"
#include "geometry/objstyle.h"
#include "geometry/stylelist.h"
#include "geometry/winupdate.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/support/tablefactory.h"
#include "tests/tables/mapfile_testutil.h"

namespace {

struct Obj {
    std::int32_t row;
    IntRect r;
};

void Store(MapPartRec* part, const std::vector<Obj>& objects) {
    ASSERT_TRUE(MapPartOpen(part, kFileAccessUpdate)) << ErrorText();
    MapPartWriteContext ctx{};
    MapPartWriteBegin(&ctx, part);
    for (const Obj& s : objects) {
        OwnedObj o;
        ASSERT_TRUE(ObjSetKind(o.o, kObjRect, 0));
        o->bounds = s.r;
        ASSERT_TRUE(MapPartStoreObject(&ctx, part, o.o, s.row, -1)) << ErrorText();
    }
    MapPartWriteEnd(&ctx, part);
    MapPartClose(part);
}

class CursorForms : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ErrClear();
        CSysDefaultLonLat(&cs_);
        base_ = BaseTableMinNew("FORMS_T");
        table_ = TableMinNew("FORMS_T", kTableBase);
        TableMinAddBase(table_, base_);
        int kind = GetParam();
        ASSERT_TRUE(MapPartInit(&base_->mapPart, kind, base_, -1, &cs_, 1, kind == kStorageMapFile))
            << ErrorText();
    }
    void TearDown() override {
        if (edit_) {
            base_->edit = nullptr;
            MapPartTeardown(editPart_);
            delete editPart_;
            std::free(edit_);
        }
        MapPartTeardown(&base_->mapPart);
        TableMinFree(table_);
        BaseTableMinFree(base_);
        SetStartupMbrExtraPoints(18);
    }
    // An edit without a row map: its list replaces some rows, adds others
    // and marks some deleted.
    void AddEdit(const std::vector<Obj>& replaced, const std::vector<std::int32_t>& deleted) {
        edit_ = static_cast<PendingEdit*>(std::calloc(1, sizeof(PendingEdit)));
        editPart_ = new MapPartRec{};
        ASSERT_TRUE(MapPartInit(editPart_, kStorageList, base_, -1, &cs_, 1, 0)) << ErrorText();
        Store(editPart_, replaced);
        ASSERT_TRUE(MapPartOpen(editPart_, kFileAccessUpdate));
        MapPartWriteContext ctx{};
        MapPartWriteBegin(&ctx, editPart_);
        for (std::int32_t row : deleted) ASSERT_TRUE(MapPartMarkDeleted(&ctx, editPart_, row));
        MapPartWriteEnd(&ctx, editPart_);
        MapPartClose(editPart_);
        edit_->mapPart = editPart_;
        base_->edit = edit_;
    }
    std::multiset<std::int32_t> Visit(const IntRect& rect, const WindowRec* window, int margin,
                                      const CoordTransform* t, bool area = false) {
        SearchCursor c;
        Flag16 ok = area ? SearchCursorOpenArea(&c, table_, &rect, window, margin, t)
                         : SearchCursorOpenRect(&c, table_, &rect, window, margin, t);
        EXPECT_TRUE(ok) << ErrorText();
        std::multiset<std::int32_t> rows;
        OwnedObj o;
        while (ok && SearchCursorNext(&c, 0, o.o, nullptr)) rows.insert(o->rowId);
        SearchCursorClose(&c);
        return rows;
    }
    CoordSysRec cs_{};
    BaseTableRec* base_ = nullptr;
    TableRec* table_ = nullptr;
    PendingEdit* edit_ = nullptr;
    MapPartRec* editPart_ = nullptr;
};

// 400 stored rectangles, a fifth of them replaced or deleted in the edit and
// 30 added; 60 random search rectangles.
TEST_P(CursorForms, RectOpenMatchesBruteForceWithEdits) {
    std::mt19937 rng(1234 + GetParam());
    std::vector<Obj> stored;
    for (int row = 1; row <= 400; ++row) stored.push_back({row, RandomRect(rng, 20000, 3000)});
    Store(&base_->mapPart, stored);
    std::vector<Obj> replaced;
    std::vector<std::int32_t> deleted;
    for (int row = 1; row <= 400; row += 5) {
        if (row % 2)
            replaced.push_back({row, RandomRect(rng, 20000, 3000)});
        else
            deleted.push_back(row);
    }
    for (int row = 401; row <= 430; ++row) replaced.push_back({row, RandomRect(rng, 20000, 3000)});
    AddEdit(replaced, deleted);
    std::vector<Obj> effective;
    std::set<std::int32_t> touched(deleted.begin(), deleted.end());
    for (const Obj& e : replaced) touched.insert(e.row);
    for (const Obj& s : stored)
        if (!touched.count(s.row)) effective.push_back(s);
    effective.insert(effective.end(), replaced.begin(), replaced.end());
    for (int k = 0; k < 60; ++k) {
        IntRect q = RandomRect(rng, 22000, 12000);
        std::multiset<std::int32_t> expected;
        for (const Obj& e : effective)
            if (RectsOverlap(&e.r, &q)) expected.insert(e.row);
        EXPECT_EQ(expected, Visit(q, nullptr, 0, nullptr)) << "query " << k;
    }
    // Fetch agrees: a deleted row has no object, a replaced one its new one.
    SearchCursor c;
    ASSERT_TRUE(SearchCursorOpen(&c, table_));
    OwnedObj o;
    EXPECT_FALSE(SearchCursorFetch(&c, deleted[0], 0, o.o, nullptr));
    ASSERT_TRUE(SearchCursorFetch(&c, replaced[0].row, 0, o.o, nullptr));
    EXPECT_EQ(replaced[0].r.x1, o->bounds.x1);
    EXPECT_EQ(kCursorRowDeleted, SearchCursorRowState(&c, deleted[0]));
    EXPECT_EQ(kCursorRowEdited, SearchCursorRowState(&c, replaced[0].row));
    EXPECT_EQ(kCursorRowUntouched, SearchCursorRowState(&c, 2));
    SearchCursorClose(&c);
}

// With a window, each object's window rectangle widened by the margin must
// touch the update region; the search rectangle is widened by the margin.
TEST_P(CursorForms, WindowUpdateRegionAndPenMargin) {
    std::mt19937 rng(99 + GetParam());
    std::vector<Obj> stored;
    for (int row = 1; row <= 300; ++row) stored.push_back({row, RandomRect(rng, 1500, 200)});
    Store(&base_->mapPart, stored);
    const CoordTransform* t = XformIdentity();
    // 18 points: a pen width code of 190, 24 pixels at 96 dpi, half of it 12.
    EXPECT_EQ(24, PenWidthPixels(PointsToPenWidthCode(18)));
    EXPECT_EQ(12, XformViewDistXToData(12, t));
    WindowRec win;
    const PwlRect update[2] = {{-400, -600, -100, 300}, {200, 500, 900, 1400}};
    WinSetUpdateRegion(&win, update, 2);
    for (int k = 0; k < 40; ++k) {
        IntRect q = RandomRect(rng, 1600, 1800);
        for (int margin = 0; margin <= 1; ++margin) {
            IntRect widened = q;
            if (margin) RectInflate(&widened, 12, 12);
            std::multiset<std::int32_t> expected;
            for (const Obj& s : stored) {
                if (!RectsOverlap(&s.r, &widened)) continue;
                PwlRect w{};
                XformDataToWindowRect(t, &s.r, &w);
                if (margin) WRectInflate(&w, 12, 12);
                if (WinRectInUpdate(&win, &w)) expected.insert(s.row);
            }
            EXPECT_EQ(expected, Visit(q, &win, margin, t)) << "query " << k << " margin " << margin;
            EXPECT_EQ(expected, Visit(q, &win, margin, t, true)) << "area query " << k;
        }
    }
}

// Hand-placed: one object inside the search rectangle but away from the
// update region is skipped; one only reached through the margin is kept.
TEST_P(CursorForms, MarginDecidesAtTheEdges) {
    Store(&base_->mapPart, {{1, {0, 0, 10, 10}}, {2, {100, 0, 110, 10}}, {3, {1000, 1000, 1010, 1010}}});
    const CoordTransform* t = XformIdentity();
    WindowRec win;
    PwlRect only2{-5, 115, 20, 200};  // 5 pixels right of object 2
    WinSetUpdateRegion(&win, &only2, 1);
    IntRect q{0, 0, 200, 200};
    EXPECT_EQ(std::multiset<std::int32_t>{}, Visit(q, &win, 0, t));
    EXPECT_EQ(std::multiset<std::int32_t>{2}, Visit(q, &win, 1, t));
    // Without a window only the rectangles count; the margin reaches object 3
    // when the setting is large enough (1000 points: 666 pixels, 333 each way).
    EXPECT_EQ((std::multiset<std::int32_t>{1, 2}), Visit(q, nullptr, 1, t));
    IntRect near3{0, 0, 700, 700};
    EXPECT_EQ((std::multiset<std::int32_t>{1, 2}), Visit(near3, nullptr, 1, t));
    SetStartupMbrExtraPoints(1000);
    EXPECT_EQ((std::multiset<std::int32_t>{1, 2, 3}), Visit(near3, nullptr, 1, t));
    // A margin is only taken with a transform.
    EXPECT_EQ((std::multiset<std::int32_t>{1, 2}), Visit(near3, nullptr, 1, nullptr));
}

// Editing in place: the edit's part is the table's own, nothing is doubled.
TEST_P(CursorForms, EditInPlaceReadsTheTableOnce) {
    Store(&base_->mapPart, {{1, {0, 0, 10, 10}}, {2, {20, 0, 30, 10}}});
    edit_ = static_cast<PendingEdit*>(std::calloc(1, sizeof(PendingEdit)));
    editPart_ = new MapPartRec{};
    ASSERT_TRUE(MapPartInit(editPart_, kStorageList, base_, -1, &cs_, 1, 0));
    edit_->mapPart = &base_->mapPart;
    base_->edit = edit_;
    IntRect all{-100, -100, 100, 100};
    EXPECT_EQ((std::multiset<std::int32_t>{1, 2}), Visit(all, nullptr, 0, nullptr));
    base_->editInPlace = 1;
    edit_->mapPart = editPart_;
    EXPECT_EQ((std::multiset<std::int32_t>{1, 2}), Visit(all, nullptr, 0, nullptr));
    SearchCursor c;
    ASSERT_TRUE(SearchCursorOpen(&c, table_));
    EXPECT_EQ(nullptr, c.part2);
    EXPECT_EQ(kCursorRowUntouched, SearchCursorRowState(&c, 1));
    SearchCursorReset(&c);  // no cache being filled: nothing changes
    SearchCursorClose(&c);
    base_->editInPlace = 0;
}

INSTANTIATE_TEST_SUITE_P(Storage, CursorForms, ::testing::Values(int{kStorageMapFile}, int{kStorageList}));

// A deletion mark in an object list: counted out, passed over by scans, and
// replaced by a later store.
TEST(MapPartMarks, DeletionMarkInAList) {
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    MapPartRec part{};
    ASSERT_TRUE(MapPartInit(&part, kStorageList, nullptr, -1, &cs, 1, 0));
    Store(&part, {{1, {0, 0, 10, 10}}, {2, {20, 0, 30, 10}}});
    EXPECT_EQ(2, part.counterC);
    MapPartWriteContext ctx{};
    MapPartWriteBegin(&ctx, &part);
    ASSERT_TRUE(MapPartMarkDeleted(&ctx, &part, 2));
    ASSERT_TRUE(MapPartMarkDeleted(&ctx, &part, 7));
    ASSERT_TRUE(MapPartMarkDeleted(&ctx, &part, 7));
    MapPartWriteEnd(&ctx, &part);
    EXPECT_EQ(1, part.counterC);
    EXPECT_EQ(1, MapPartRowEntry(&part, 1));
    EXPECT_EQ(2, MapPartRowEntry(&part, 2));
    EXPECT_EQ(2, MapPartRowEntry(&part, 7));
    EXPECT_EQ(0, MapPartRowEntry(&part, 3));
    MapPartScan scan;
    ASSERT_TRUE(MapPartScanOpen(&scan, &part));
    OwnedObj o;
    int seen = 0;
    while (MapPartScanNext(&scan, 0, o.o, nullptr)) ++seen;
    EXPECT_EQ(1, seen);
    EXPECT_FALSE(MapPartScanFetch(&scan, 2, 0, o.o));
    MapPartScanClose(&scan);
    Store(&part, {{2, {40, 0, 50, 10}}});
    EXPECT_EQ(1, MapPartRowEntry(&part, 2));
    EXPECT_EQ(2, part.counterC);
    MapPartTeardown(&part);
}

// Another process rewrote the map file while it was closed: the next open
// reads the new header and styles and tells the owner's windows.
TEST(MapPartFiles, ChangedOnDiskIsReadAgain) {
    namespace fs = std::filesystem;
    std::string dir = OrvTestTempDir();
    for (const char* n : {"/disk_a", "/disk_b"})
        for (const char* ext : {".tab", ".MAP", ".ID", ".map", ".id"}) std::remove((dir + n + ext).c_str());
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    TableRec ownerTable{};
    BaseTableRec a{}, b{};
    a.owner = &ownerTable;
    a.definition = FileNewHandleAny((dir + "/disk_a.tab").c_str(), kFileKindAnyName);
    b.definition = FileNewHandleAny((dir + "/disk_b.tab").c_str(), kFileKindAnyName);
    a.file.rowCount = 6;
    b.file.rowCount = 6;
    MapPartRec pa{}, pb{};
    ASSERT_TRUE(MapPartInit(&pa, kStorageMapFile, &a, -1, &cs, 0, 1)) << ErrorText();
    ASSERT_TRUE(MapPartInit(&pb, kStorageMapFile, &b, -1, &cs, 0, 1)) << ErrorText();
    Store(&pa, {{1, {0, 0, 10, 10}}});
    std::vector<Obj> more;
    for (int row = 1; row <= 5; ++row) more.push_back({row, {row * 100, 0, row * 100 + 10, 10}});
    Store(&pb, more);
    ASSERT_TRUE(MapPartOpen(&pa, kFileAccessRead));
    EXPECT_EQ(1, pa.counterC);
    ASSERT_TRUE(MapPartClose(&pa));
    MapPartTeardown(&pb);
    // The file layer keeps closed files open while idle; they are closed for
    // real before another process changes them.
    FileCloseIdleAll();
    // Let the modification time move on before the files are replaced.
    for (const char* ext : {".MAP", ".ID"}) {
        fs::path from = dir + "/disk_b" + ext, to = dir + "/disk_a" + ext;
        if (!fs::exists(from)) {
            from = dir + "/disk_b" + std::string(ext == std::string(".MAP") ? ".map" : ".id");
            to = dir + "/disk_a" + std::string(ext == std::string(".MAP") ? ".map" : ".id");
        }
        ASSERT_TRUE(fs::exists(from)) << from;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::last_write_time(to, fs::last_write_time(to) + std::chrono::seconds(5));
    }
    int notified = NotifyCount();
    ASSERT_TRUE(MapPartOpen(&pa, kFileAccessRead)) << ErrorText();
    EXPECT_EQ(5, pa.counterC);
    EXPECT_EQ(100, pa.extent.x1);
    EXPECT_EQ(notified + 1, NotifyCount());
    MapPartClose(&pa);
    MapPartTeardown(&pa);
    FileRelease(a.definition);
    FileRelease(b.definition);
}

struct Styled {
    std::int32_t row;
    ObjectKind kind;
    std::uint32_t colour;  // symbol colour, or brush foreground
    std::int16_t penWidth;
};

void StoreStyled(MapPartRec* part, const std::vector<Styled>& objects) {
    ASSERT_TRUE(MapPartOpen(part, kFileAccessUpdate)) << ErrorText();
    MapPartWriteContext ctx{};
    MapPartWriteBegin(&ctx, part);
    for (const Styled& s : objects) {
        OwnedObj o;
        ASSERT_TRUE(ObjSetKind(o.o, s.kind, 0));
        int x = s.row * 100;
        o->bounds = IntRect{x, 0, x + 50, 50};
        o->pen = PenStyle{s.penWidth, 2, 0, 0};
        if (s.kind == kObjPoint) {
            o->u.point.x = x;
            o->u.point.y = 0;
            o->bounds = IntRect{x, 0, x, 0};
            o->u.point.symbol.kind = kSymbolVector;
            o->u.point.symbol.shape = 35;
            o->u.point.symbol.size = 12;
            o->u.point.symbol.colour = s.colour;
        } else {
            o->brush = BrushStyle{2, s.colour, 0xFFFFFF, 0};
        }
        ASSERT_TRUE(MapPartStoreObject(&ctx, part, o.o, s.row, -1)) << ErrorText();
    }
    MapPartWriteEnd(&ctx, part);
    MapPartClose(part);
}

// (type, colour, count) of the main list, sorted.
std::vector<std::tuple<int, std::uint32_t, int, int>> Sets(const StyleListRec& list) {
    std::vector<std::tuple<int, std::uint32_t, int, int>> out;
    for (const StyleSet* s = list.main.first; s; s = s->next) {
        std::uint32_t colour = s->type == kStyleSetSymbol ? s->symbol.colour : s->brush.foreColour;
        int width = s->type == kStyleSetArea ? s->borderPen.width : 0;
        out.emplace_back(s->type, colour, width, s->count);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Points in a map file answer from its symbol table; regions with several
// border pens need the counting pass; an object list always does.
TEST_P(CursorForms, CollectStylesFromTablesOrByCounting) {
    StoreStyled(&base_->mapPart, {{1, kObjPoint, 0xFF0000, 1},
                                  {2, kObjPoint, 0xFF0000, 1},
                                  {3, kObjPoint, 0x00FF00, 1},
                                  {4, kObjRect, 0x0000FF, 1},
                                  {5, kObjRect, 0x0000FF, 3},
                                  {6, kObjRect, 0x0000FF, 3}});
    using Set = std::tuple<int, std::uint32_t, int, int>;
    {
        SearchCursor c;
        ASSERT_TRUE(SearchCursorOpen(&c, table_));
        EXPECT_TRUE(MapPartStylesIncomplete(&base_->mapPart));
        StyleListRec list;
        StyleOwnerInit(&list, "t");
        EXPECT_TRUE(SearchCursorCollectStyles(&c, &list));
        SearchCursorClose(&c);
        std::vector<Set> expected = {Set{kStyleSetArea, 0x0000FF, 1, 1}, Set{kStyleSetArea, 0x0000FF, 3, 2},
                                     Set{kStyleSetSymbol, 0x00FF00, 0, 1},
                                     Set{kStyleSetSymbol, 0xFF0000, 0, 2}};
        // Areas with border pens of their own: the tables cannot pair
        // brushes and pens, so the pass counts (points alone answer from
        // the symbol table, below).
        EXPECT_EQ(expected, Sets(list));
        StyleListFreeAll(&list);
    }
    // With edits: a deleted row is not counted, a replaced one by its new style.
    AddEdit({}, {1, 5});
    SearchCursor c;
    ASSERT_TRUE(SearchCursorOpen(&c, table_));
    StyleListRec list;
    StyleOwnerInit(&list, "t");
    EXPECT_TRUE(SearchCursorCollectStyles(&c, &list));
    SearchCursorClose(&c);
    std::vector<Set> expected = {Set{kStyleSetArea, 0x0000FF, 1, 1}, Set{kStyleSetArea, 0x0000FF, 3, 1},
                                 Set{kStyleSetSymbol, 0x00FF00, 0, 1}, Set{kStyleSetSymbol, 0xFF0000, 0, 1}};
    EXPECT_EQ(expected, Sets(list));
    StyleListFreeAll(&list);
    EXPECT_EQ(0, ErrCount()) << ErrorText();
}

TEST(CursorStyles, ProgressTitlesExist) {
    EXPECT_TRUE(ResStringExists(4080));
    EXPECT_TRUE(ResStringExists(3023));
    EXPECT_TRUE(ResStringExists(1998));
}

// Points alone in a map file: the symbol table answers with its use counts.
TEST(CursorStyles, MapFileSymbolTableAnswers) {
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    BaseTableRec* base = BaseTableMinNew("STYLES_T");
    TableRec* table = TableMinNew("STYLES_T", kTableBase);
    TableMinAddBase(table, base);
    ASSERT_TRUE(MapPartInit(&base->mapPart, kStorageMapFile, base, -1, &cs, 1, 1));
    StoreStyled(&base->mapPart,
                {{1, kObjPoint, 0xFF0000, 1}, {2, kObjPoint, 0xFF0000, 1}, {3, kObjPoint, 0x00FF00, 1}});
    EXPECT_FALSE(MapPartStylesIncomplete(&base->mapPart));
    SearchCursor c;
    ASSERT_TRUE(SearchCursorOpen(&c, table));
    StyleListRec list;
    StyleOwnerInit(&list, "t");
    EXPECT_TRUE(SearchCursorCollectStyles(&c, &list));
    SearchCursorClose(&c);
    using Set = std::tuple<int, std::uint32_t, int, int>;
    EXPECT_EQ((std::vector<Set>{Set{kStyleSetSymbol, 0x00FF00, 0, 1}, Set{kStyleSetSymbol, 0xFF0000, 0, 2}}),
              Sets(list));
    StyleListFreeAll(&list);
    MapPartTeardown(&base->mapPart);
    TableMinFree(table);
    BaseTableMinFree(base);
}

// A shared list (the object list of a row cache) keeps a deleted row's node
// in its place with an empty object; a plain list drops it.
TEST(MapPartMarks, DeleteFromASharedListKeepsThePlace) {
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    for (bool shared : {false, true}) {
        MapPartRec part{};
        ASSERT_TRUE(MapPartInit(&part, kStorageList, nullptr, -1, &cs, 1, 0));
        if (shared) part.flags |= kMapPartRowCache;
        Store(&part, {{1, {0, 0, 10, 10}}, {2, {20, 0, 30, 10}}});
        MapPartWriteContext ctx{};
        MapPartWriteBegin(&ctx, &part);
        ASSERT_TRUE(MapPartDeleteObject(&ctx, &part, 1));
        MapPartWriteEnd(&ctx, &part);
        EXPECT_EQ(1, part.counterC);
        EXPECT_EQ(shared ? 2 : 0, MapPartRowEntry(&part, 1)) << shared;
        EXPECT_EQ(shared ? 2u : 1u, MapPartStorageOf(&part)->nodes.size());
        MapPartTeardown(&part);
    }
}

}  // namespace
