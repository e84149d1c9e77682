/*
 * Checks how objects are stored into, replaced in and deleted from table rows, using a small table
 * built in memory. Hooks puts a selection held in globals behind the table hooks and counts store
 * events, while Fixture owns the table and reads rows back through a search cursor. Each test
 * creates Hooks before Fixture, so the table is torn down while the test hooks are still
 * installed. Row 0 leaves the choice of row to the store, which reports it in rowId.
 */
#include "tables/objstore.h"

#include <gtest/gtest.h>

#include "coordsys/coordsys.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/objderived.h"
#include "tables/hooks.h"
#include "tables/mappart.h"
#include "tables/observe.h"
#include "tables/rowedit.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/geometry/geomtest.h"
#include "tests/support/tablefactory.h"
#include "tests/support/testsupport.h"

namespace {
// A table without columns whose objects are kept in memory.
struct Fixture {
    TableRec* table;
    BaseTableRec* base;
    Fixture(int specialKind = 0) {
        table = TableMinNew("Harbours", kTableBase);
        base = BaseTableMinNew("Harbours");
        TableMinAddBase(table, base);
        table->specialKind = static_cast<std::uint8_t>(specialKind);
        CoordSysRec cs;
        CSysInitPlain(&cs);
        // EXPECT is used because the fatal ASSERT macros contain a return and do not compile in a
        // constructor; a failed init lets the test run on.
        EXPECT_TRUE(MapPartInit(&base->mapPart, kStorageList, base, -1, &cs, 1, 0));
    }
    ~Fixture() {
        // The pending edit goes first, while the base record that holds it still exists.
        EditRecFree(base);
        MapPartTeardown(&base->mapPart);
        TableMinFree(table);
        BaseTableMinFree(base);
    }
    // Reads the row through a fresh cursor, so the answer comes from the table and not from the
    // caller's object. bounds is written only when an object was found.
    bool HasObject(std::int32_t row, IntRect* bounds = nullptr) {
        SearchCursor c;
        MapObject o;
        InitMapObject(&o, kObjNone);
        bool has = SearchCursorOpen(&c, table) && SearchCursorFetch(&c, row, 1, &o, nullptr);
        if (has && bounds) *bounds = o.bounds;
        ObjFreeData(&o);
        SearchCursorClose(&c);
        return has;
    }
};

// The selection that the hooks report.
TableRec* gSelTable = nullptr;
IdSet gSelRows = nullptr;
int gNewObjectNotes = 0;
std::int32_t gReselected = 0;
TableRec* SelTable() {
    return gSelTable;
}
const IdSet* SelRows() {
    return &gSelRows;
}
void NoteNew(void*, TableRec*, std::int32_t, const DRect*, const MapObject*) {
    ++gNewObjectNotes;
}
const TableObserverOps kNoteNewObserver = {.objectStored = NoteNew};
void Reselect(TableRec*, std::int32_t row) {
    gReselected = row;
}

struct Hooks {
    Hooks() {
        saved = *TablesGetHooks();
        TablesHooks h = saved;
        h.storeSelectionTable = SelTable;
        h.storeSelectionRows = SelRows;
        h.selectionSetRow = Reselect;
        TablesSetHooks(&h);
        IdSetCreate(&gSelRows);
        gNewObjectNotes = 0;
        gReselected = 0;
    }
    ~Hooks() {
        // The hooks are put back before the set is freed, so they no longer lead to its handle.
        TablesSetHooks(&saved);
        FreeHandle(&gSelRows);
        gSelTable = nullptr;
    }
    TablesHooks saved{};
    ScopedTableObserver noteNew{&kNoteNewObserver};
};
}  // namespace

TEST(ObjStore, NewRowsAndReplacement) {
    Hooks hooks;
    Fixture f;
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 10)}));
    ObjRecalc(r.get(), 1);
    ASSERT_TRUE(ObjStoreInTableRow(f.table, 0, r.get(), nullptr, nullptr, -1));
    EXPECT_EQ(r->rowId, 1);
    EXPECT_TRUE(f.HasObject(1));
    EXPECT_EQ(gNewObjectNotes, 1);

    // Replacing with equal bounds and previousBounds given: no redraw at all.
    IntRect prev = r->bounds;
    int before = NotifyCount();
    ASSERT_TRUE(ObjStoreInTableRow(f.table, 1, r.get(), nullptr, &prev, -1));
    EXPECT_EQ(NotifyCount(), before);
    // A moved object redraws the old and the new area.
    ObjPtr moved(MakePoly(kObjRegion, {Square(50, 50, 10)}));
    ObjRecalc(moved.get(), 1);
    before = NotifyCount();
    ASSERT_TRUE(ObjStoreInTableRow(f.table, 1, moved.get(), nullptr, &prev, -1));
    EXPECT_EQ(NotifyCount() - before, 3);
    IntRect stored;
    ASSERT_TRUE(f.HasObject(1, &stored));
    EXPECT_EQ(stored.x1, 50);

    ASSERT_TRUE(ObjDeleteFromTableRow(f.table, 1, nullptr));
    EXPECT_FALSE(f.HasObject(1));
}

TEST(ObjStore, FrameRefusedOutsideLayoutTables) {
    Hooks hooks;
    Fixture f;
    MapObject frame;
    InitMapObject(&frame, kObjFrame);
    ErrClear();
    EXPECT_FALSE(ObjStoreInTableRow(f.table, 0, &frame, nullptr, nullptr, -1));
    EXPECT_EQ(OrvTestQueuedIds(), "756");
    // The refusal must come before a row is appended or an edit is opened.
    EXPECT_EQ(f.base->appendedRows, 0);
    EXPECT_TRUE(f.base->edit == nullptr) << "the table was left untouched";

    Fixture layout(2);
    MapObject text;
    InitMapObject(&text, kObjText);
    ASSERT_TRUE(ObjSetKind(&text, kObjText, 0));
    ASSERT_TRUE(ObjStoreInTableRow(layout.table, 0, &text, nullptr, nullptr, -1));
    EXPECT_TRUE(text.u.text.flags & 0x100);
    ObjFreeData(&text);
}

TEST(ObjStore, ReadOnlyTableStoresNothing) {
    Hooks hooks;
    Fixture f;
    f.base->readOnly = 3;
    ObjPtr p(MakePoly(kObjPolyline, {Ring{{0, 0}, {5, 5}}}));
    ErrClear();
    // The call returns 1 although nothing is stored, so the result alone does not tell; the queued
    // message 438 does.
    EXPECT_EQ(ObjStoreInTableRow(f.table, 0, p.get(), nullptr, nullptr, -1), 1);
    EXPECT_EQ(OrvTestQueuedIds(), "438");
    EXPECT_EQ(f.base->appendedRows, 0);
    EXPECT_FALSE(f.HasObject(1));
}

// With row 0 and a single selected row that has no object, that row is filled. Row 2 of 3 is
// selected, so it takes the first object; the second store finds it occupied and appends row 3 + 1
// = 4.
TEST(ObjStore, SingleSelectedRowIsFilled) {
    Hooks hooks;
    Fixture f;
    f.base->appendedRows = 3;  // rows 1..3 exist without objects
    gSelTable = f.table;
    IdSetAdd(&gSelRows, 2);
    ObjPtr p(MakePoly(kObjPolyline, {Ring{{0, 0}, {5, 5}}}));
    ASSERT_TRUE(ObjStoreInTableRow(f.table, 0, p.get(), nullptr, nullptr, -1));
    EXPECT_EQ(p->rowId, 2);
    EXPECT_EQ(gReselected, 2);
    // The row now has an object: the next store appends a row.
    ASSERT_TRUE(ObjStoreInTableRow(f.table, 0, p.get(), nullptr, nullptr, -1));
    EXPECT_EQ(p->rowId, 4);
    EXPECT_EQ(f.base->appendedRows, 4);
}
