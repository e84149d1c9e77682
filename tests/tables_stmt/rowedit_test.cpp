// Pending edits of a native table with objects: rows and objects written
// through the row passes are seen through FetchRow and the search cursor
// while pending, reach the files on commit and vanish on rollback.
#include "tables/rowedit.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/fileos.h"
#include "core/path.h"
#include "core/progress.h"
#include "core/strings.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/mappart.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"
#include "tests/geometry/geomtest.h"
#include "tests/support/faultvfs.h"
#include "tests/tables/tables_testutil.h"

namespace {

// The three fields must agree in order, type and width with the data file that SetUp makes. The
// version is 300, so the test with the wide pen can see it raised to 450.
const char* kDefinition =
    "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  Type NATIVE Charset "
    "\"WindowsLatin1\"\n"
    "  Fields 3\n    Name Char (10) ;\n    Depth Decimal (8, 2) ;\n    Berths SmallInt ;\n";

// Depths are compared exactly. The values used in the tests have at most two decimals, which
// Decimal (8, 2) keeps without rounding.
struct Row {
    std::string name;
    double depth;
    int berths;
    bool operator==(const Row& o) const { return name == o.name && depth == o.depth && berths == o.berths; }
};

// Failed comparisons of rows, and lists of them, print their values through this instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.name << ", " << r.depth << ", " << r.berths << "}";
}

// A native table "Ports" with a map file, made fresh in its own folder.
class EditTable : public ::testing::Test {
  protected:
    void SetUp() override {
        ErrClear();
        // Each test works in a folder named after itself, so tests do not meet in the same files.
        // What an earlier run left there is removed before the table is made.
        dir_ = OrvTestTempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        FolderCreateTree(dir_.c_str());
        std::remove((dir_ + "/ports.dat").c_str());
        std::remove((dir_ + "/ports.map").c_str());
        std::remove((dir_ + "/ports.id").c_str());
        ASSERT_NO_FATAL_FAILURE(MakeNativeDataFile(
            dir_ + "/ports.dat",
            {{"Name", kColChar, 10, 0}, {"Depth", kColDecimal, 8, 2}, {"Berths", kColSmallInt, 2, 0}}));
        std::ofstream(dir_ + "/ports.tab", std::ios::binary) << kDefinition;
        Open(true);
    }
    void TearDown() override {
        Close();
        ErrClear();
    }
    void Open(bool makeMap) {
        ASSERT_EQ(OpenTableDefinition({.path = (dir_ + "/ports.tab").c_str(), .alias = "Ports"}), 1)
            << OrvTestQueuedIds();
        ASSERT_TRUE(FindTableByName("Ports", nullptr, &table_));
        base_ = table_->bases[0];
        // A map file is attached just to a table that opened without a map part. Reopen passes
        // false, so the check at the end then shows that the reopened table found its map file by
        // itself.
        if (makeMap && base_->mapPart.storageKind == 0) {
            CoordSysRec cs;
            CSysDefaultLonLat(&cs);
            ASSERT_TRUE(MapPartInit(&base_->mapPart, kStorageMapFile, base_, -1, &cs, 0, 1))
                << OrvTestQueuedIds();
            TableSetObjectBase(base_, 1);
        }
        ASSERT_EQ(base_->mapPart.storageKind, kStorageMapFile);
    }
    // Pending edits are rolled back before the close, so what a later Open shows comes from
    // commits. With table_ null the call does nothing, which lets TearDown run after a test that
    // has already closed the table.
    void Close() {
        if (!table_) return;
        if (base_->edit) TableRollback(base_);
        CloseTableByName("Ports", 0);
        table_ = nullptr;
        base_ = nullptr;
    }
    void Reopen() {
        Close();
        Open(false);
    }
    std::vector<unsigned char> Bytes(const char* ext) { return ReadAll(dir_ + "/ports." + ext); }

    // calloc leaves next null, so the node ends the list. The cell is copied into the node member
    // by member, and the list is released with AssignmentListFree.
    static void Append(ColumnAssignment** list, int column, const ValueCell& v) {
        auto* n = static_cast<ColumnAssignment*>(std::calloc(1, sizeof(ColumnAssignment)));
        n->column = column;
        n->valueKind = kAssignLiteral;
        n->value = v;
        ColumnAssignment** tail = list;
        while (*tail) tail = &(*tail)->next;
        *tail = n;
    }
    // The object is tied to the table's own coordinate system through its interned index, so the
    // coordinates a test gives are meant in the units of the table.
    ValueCell ObjectValue(const MapObject* o) {
        std::uint8_t index = 0;
        EXPECT_TRUE(CoordSysTableIntern(&base_->mapPart.coordsys, &index));
        ValueCell v{};
        EXPECT_TRUE(MakeObjectValue(o, index, &v));
        return v;
    }
    // The list sets columns 0, 1 and 2, and the object column when an object is given. The cell is
    // zeroed between values because the node just added holds a copy of the previous one.
    ColumnAssignment* Values(const Row& r, const MapObject* object) {
        ColumnAssignment* list = nullptr;
        ValueCell v{};
        MakeValue(&v, kValString, r.name.c_str());
        Append(&list, 0, v);
        v = ValueCell{};
        MakeValue(&v, kValFloat, r.depth);
        Append(&list, 1, v);
        v = ValueCell{};
        MakeValue(&v, kValInteger, r.berths);
        Append(&list, 2, v);
        if (object) Append(&list, kColumnObject, ObjectValue(object));
        return list;
    }
    // The result is the new row's number, or 0 when the insert fails. The list still belongs to
    // the caller after the call and is freed here.
    std::int32_t Insert(const Row& r, const MapObject* object) {
        ColumnAssignment* list = Values(r, object);
        std::int32_t row = 0;
        EXPECT_TRUE(TableInsertRows(table_, list, nullptr, 1, &row)) << OrvTestQueuedIds();
        AssignmentListFree(&list);
        return row;
    }
    // The row and the 1 after it limit the pass to a single row. A null object leaves the object
    // column out of the list, so this is not a way to remove an object.
    bool Update(std::int32_t row, const Row& r, const MapObject* object) {
        ColumnAssignment* list = Values(r, object);
        Flag16 ok = TableUpdateRows(table_, nullptr, list, row, 1, 0);
        AssignmentListFree(&list);
        return ok != 0;
    }
    // The row's values, or false when it cannot be read (deleted, missing).
    bool Read(std::int32_t row, Row* out) {
        // The fetch leaves the values in the cells of the base table's columns, so they are copied
        // out before the table is released.
        EXPECT_TRUE(AcquireTable(table_));
        bool ok = FetchRow(table_, kFetchRow, row, nullptr, nullptr, nullptr) != 0;
        if (ok) {
            const char* t = ValueText(&base_->columns[0].cell);
            *out = Row{t ? t : "", base_->columns[1].cell.num, base_->columns[2].cell.shrt};
        }
        ReleaseTable(table_);
        return ok;
    }
    // The row count takes in deleted rows, whose numbers stay taken. They fail to read and are
    // skipped, so the list can be shorter than the count: rows 1 and 3 remain of three when row 2
    // is deleted.
    std::vector<Row> AllRows() {
        std::vector<Row> rows;
        for (std::int32_t r = 1; r <= TableRowCount(table_); ++r) {
            Row x;
            if (Read(r, &x)) rows.push_back(x);
        }
        return rows;
    }
    // The kind and bounds of a row's object through the cursor; kind 0 without one.
    int ObjectOf(std::int32_t row, IntRect* bounds = nullptr) {
        SearchCursor c;
        MapObject o;
        // The object is set up as kObjNone first, so that freeing it below is right even when the
        // open or the fetch fails. In that case the caller's bounds are left as they were.
        InitMapObject(&o, kObjNone);
        int kind = 0;
        if (SearchCursorOpen(&c, table_) && SearchCursorFetch(&c, row, 1, &o, nullptr)) {
            kind = o.kind;
            if (bounds) *bounds = o.bounds;
        }
        ObjFreeData(&o);
        SearchCursorClose(&c);
        return kind;
    }
    // Rows of every object the cursor visits, in visiting order.
    std::vector<std::int32_t> CursorRows() {
        SearchCursor c;
        MapObject o;
        InitMapObject(&o, kObjNone);
        std::vector<std::int32_t> rows;
        std::int32_t pos = 0;
        if (SearchCursorOpen(&c, table_))
            while (SearchCursorNext(&c, 0, &o, &pos)) rows.push_back(o.rowId);
        ObjFreeData(&o);
        SearchCursorClose(&c);
        // Sorting makes the comparison one of which rows were visited, whatever path the cursor
        // took through the index. A row visited twice would still show up twice.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::string dir_;
    TableRec* table_ = nullptr;
    BaseTableRec* base_ = nullptr;
};

// Coordinates and bounds are both filled in by hand; for a point the bounds are the point itself.
// The caller owns the handle, and the tests keep it in an ObjPtr.
MemHandle MakePoint(std::int32_t x, std::int32_t y) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kObjPoint, 0)) return h;
    o->u.point.x = x;
    o->u.point.y = y;
    o->bounds = IntRect{x, y, x, y};
    return h;
}

MemHandle MakeLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kObjLine, 0)) return h;
    o->u.line = {x1, y1, x2, y2};
    // The bounds run from the lower to the higher value on each axis, whichever way the line is
    // drawn: from (5, 0) to (0, 7) they are 0, 0, 5, 7.
    o->bounds = IntRect{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
    return h;
}

MemHandle MakeRegion(std::int32_t x, std::int32_t y, std::int32_t side) {
    // No bounds are set by hand here. The first test checks them: a square of side 1000 from
    // (-3000, -3000) ends at (-2000, -2000).
    MemHandle h = MakePoly(kObjRegion, {Square(x, y, side)});
    ObjRecalc(static_cast<MapObject*>(h), 1);
    return h;
}

const Row kHull{"Hull", 11.5, 4};
const Row kLeith{"Leith", 7.25, 2};
const Row kOban{"Oban", 3, 1};

TEST_F(EditTable, InsertedRowsAndObjectsArePendingThenKeptByCommit) {
    ObjPtr point(MakePoint(1000, 2000));
    ObjPtr line(MakeLine(0, 0, 5000, 7000));
    ObjPtr region(MakeRegion(-3000, -3000, 1000));
    // Both files are read before the first edit, so comparing them later shows that pending rows
    // and objects are held outside them.
    auto datBefore = Bytes("dat");
    auto mapBefore = Bytes("map");
    EXPECT_EQ(Insert(kHull, point.get()), 1);
    EXPECT_EQ(Insert(kLeith, line.get()), 2);
    EXPECT_EQ(Insert(kOban, region.get()), 3);
    ASSERT_NE(base_->edit, nullptr);

    // Pending: seen by readers, the table's own files untouched.
    EXPECT_EQ(TableRowCount(table_), 3);
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, kLeith, kOban}));
    IntRect r{};
    EXPECT_EQ(ObjectOf(1, &r), kObjPoint);
    EXPECT_EQ(r, (IntRect{1000, 2000, 1000, 2000}));
    EXPECT_EQ(ObjectOf(2), kObjLine);
    EXPECT_EQ(ObjectOf(3, &r), kObjRegion);
    EXPECT_EQ(r, (IntRect{-3000, -3000, -2000, -2000}));
    EXPECT_EQ(CursorRows(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(Bytes("dat"), datBefore);
    EXPECT_EQ(Bytes("map"), mapBefore);

    ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
    // After the commit the edit record is gone, no rows count as appended any more, and the file
    // itself counts the three rows.
    EXPECT_EQ(base_->edit, nullptr);
    EXPECT_EQ(base_->appendedRows, 0);
    EXPECT_EQ(base_->file.rowCount, 3);
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, kLeith, kOban}));

    Reopen();
    EXPECT_EQ(TableRowCount(table_), 3);
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, kLeith, kOban}));
    EXPECT_EQ(ObjectOf(1, &r), kObjPoint);
    EXPECT_EQ(r, (IntRect{1000, 2000, 1000, 2000}));
    EXPECT_EQ(ObjectOf(2, &r), kObjLine);
    EXPECT_EQ(r, (IntRect{0, 0, 5000, 7000}));
    EXPECT_EQ(ObjectOf(3), kObjRegion);
    EXPECT_EQ(CursorRows(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(EditTable, RollbackLeavesTheFilesByteIdentical) {
    ObjPtr point(MakePoint(10, 10));
    Insert(kHull, point.get());
    Insert(kLeith, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    Reopen();
    // The bytes are taken after a reopen, when the commit's writes and those of the close are
    // done. A difference later can then be laid to the edit or its rollback.
    std::vector<std::vector<unsigned char>> before;
    for (const char* ext : {"tab", "dat", "map", "id"}) before.push_back(Bytes(ext));

    // One edit holds an insert, an update that swaps the point for a region, and a delete, so the
    // rollback has all three kinds to undo.
    ObjPtr region(MakeRegion(0, 0, 500));
    Insert(kOban, region.get());
    ASSERT_TRUE(Update(1, Row{"Grimsby", 9, 6}, region.get()));
    ASSERT_TRUE(TableDeleteRow(table_, 2, 0, 3)) << OrvTestQueuedIds();
    EXPECT_EQ(ObjectOf(1), kObjRegion);
    Row x;
    EXPECT_FALSE(Read(2, &x));

    ASSERT_TRUE(TableRollback(base_));
    EXPECT_EQ(base_->edit, nullptr);
    EXPECT_FALSE(TableRollback(base_)) << "nothing is left to throw away";
    EXPECT_EQ(TableRowCount(table_), 2);
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, kLeith}));
    EXPECT_EQ(ObjectOf(1), kObjPoint);
    // Row 3 existed just in the edit, so its object must be gone together with the row.
    EXPECT_EQ(ObjectOf(3), 0);
    // The index follows the order in which the first loop filled the list, so both loops must name
    // the same extensions in the same order.
    int i = 0;
    for (const char* ext : {"tab", "dat", "map", "id"}) EXPECT_EQ(Bytes(ext), before[i++]) << ext;
}

TEST_F(EditTable, UpdateOfACommittedRowIsPendingUntilRolledBack) {
    Insert(kHull, nullptr);
    Insert(kLeith, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    const Row changed{"Humber", 12, 5};
    ASSERT_TRUE(Update(1, changed, nullptr)) << OrvTestQueuedIds();
    ASSERT_TRUE(Update(1, Row{"Humber", 13, 5}, nullptr));  // the second change reuses the first's row
    // Two updates of the same committed row share one entry, and the row then reads with the
    // values of the second.
    EXPECT_EQ(EditEntryCount(base_), 1);
    Row x;
    ASSERT_TRUE(Read(1, &x));
    EXPECT_EQ(x, (Row{"Humber", 13, 5}));
    ASSERT_TRUE(TableRollback(base_));
    ASSERT_TRUE(Read(1, &x));
    EXPECT_EQ(x, kHull);
    // Committed this time, and kept.
    ASSERT_TRUE(Update(2, changed, nullptr));
    ASSERT_TRUE(TableCommit(base_, 1));
    Reopen();
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, changed}));
}

TEST_F(EditTable, DeletedRowsAreHiddenWhilePendingAndAfterCommit) {
    ObjPtr a(MakePoint(1, 1)), b(MakePoint(2, 2)), c(MakePoint(3, 3));
    Insert(kHull, a.get());
    Insert(kLeith, b.get());
    Insert(kOban, c.get());
    ASSERT_TRUE(TableCommit(base_, 1));
    // The 0 deletes the row together with its object; ObjectsOnlyDeleteKeepsTheRow passes 1 there
    // to remove the object alone.
    ASSERT_TRUE(TableDeleteRow(table_, 2, 0, 3)) << OrvTestQueuedIds();
    Row x;
    EXPECT_FALSE(Read(2, &x));
    EXPECT_EQ(ObjectOf(2), 0);
    EXPECT_EQ(CursorRows(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, kOban}));
    ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
    EXPECT_EQ(ObjectOf(2), 0);
    // Rows keep their numbers when a committed row is deleted: Oban is still row 3 after the
    // commit and after the reopen, and row 2 stays unreadable.
    EXPECT_EQ(CursorRows(), (std::vector<std::int32_t>{1, 3}));
    Reopen();
    EXPECT_FALSE(Read(2, &x));
    EXPECT_EQ(ObjectOf(2), 0);
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, kOban}));
    EXPECT_EQ(CursorRows(), (std::vector<std::int32_t>{1, 3}));
}

TEST_F(EditTable, ARowInsertedAndDeletedInOneEditLeavesNoGapBehind) {
    Insert(kHull, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    ObjPtr p(MakePoint(5, 5)), q(MakePoint(6, 6));
    EXPECT_EQ(Insert(kLeith, p.get()), 2);
    ASSERT_TRUE(TableDeleteRow(table_, 2, 0, 3));
    EXPECT_EQ(EditEntryCount(base_), 0) << "an inserted row deleted again leaves no entry";
    // Number 2 is not given out again while the edit is pending, so the next insert gets 3 and the
    // entry count goes from 0 to 2. The commit closes the gap, and Oban ends up as row 2.
    EXPECT_EQ(Insert(kOban, q.get()), 3);
    EXPECT_EQ(EditEntryCount(base_), 2);
    ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
    Reopen();
    // The last insert took the first free number of the file, with its object.
    EXPECT_EQ(TableRowCount(table_), 2);
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, kOban}));
    IntRect r{};
    EXPECT_EQ(ObjectOf(2, &r), kObjPoint);
    // The x of 6 shows that this is the point of Oban; the deleted row's point had 5.
    EXPECT_EQ(r.x1, 6);
}

TEST_F(EditTable, CommitWithoutEditsSucceeds) {
    auto before = Bytes("dat");
    EXPECT_TRUE(TableCommit(base_, 1));
    EXPECT_EQ(ErrCount(), 0);
    EXPECT_EQ(Bytes("dat"), before);
}

// Refuses to open data files for writing.
int gRefusedOpens = 0;
// Opens for writing are told apart by the access bits of the flags, so the same file can still be
// opened for reading while the commit is refused.
int RefuseDataWrites(const char* path, int flags, int mode) {
    std::size_t n = std::strlen(path);
    if (n > 4 && std::strcmp(path + n - 4, ".dat") == 0 && (flags & O_ACCMODE) != O_RDONLY) {
        ++gRefusedOpens;
        errno = EACCES;
        return -1;
    }
    return FileOsDefault()->open(path, flags, mode);
}
TEST_F(EditTable, AFailedCommitReportsAndKeepsTheEdits) {
    Insert(kHull, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    ObjPtr p(MakePoint(7, 7));
    Insert(kLeith, p.get());
    auto before = Bytes("dat");
    // The default table of file calls is copied and just its open is replaced, so the other calls
    // work as usual.
    FileOsVfs refusing = *FileOsDefault();
    refusing.open = RefuseDataWrites;
    FileOsSet(&refusing);
    gRefusedOpens = 0;
    ErrClear();
    Flag16 ok = TableCommit(base_, 1);
    // The default calls come back before the result is checked, so a failing check cannot leave
    // the refusing ones installed for later tests.
    FileOsSet(nullptr);
    EXPECT_FALSE(ok);
    // This shows that the commit ran into the refusal and did not fail for some other reason.
    EXPECT_GT(gRefusedOpens, 0);
    EXPECT_TRUE(ErrIsQueued(893)) << OrvTestQueuedIds();
    ErrClear();
    ASSERT_NE(base_->edit, nullptr) << "the edits stay pending";
    EXPECT_EQ(Bytes("dat"), before);
    // The committed row comes from the unchanged data file and Leith still from the edit.
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, kLeith}));
    // Once the file can be written the same edits commit.
    ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
    Reopen();
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull, kLeith}));
    EXPECT_EQ(ObjectOf(2), kObjPoint);
}

TEST_F(EditTable, ObjectsOnlyDeleteKeepsTheRow) {
    ObjPtr p(MakePoint(7, 7));
    Insert(kHull, p.get());
    ASSERT_TRUE(TableCommit(base_, 1));
    ASSERT_TRUE(TableDeleteRow(table_, 1, 1, 3)) << OrvTestQueuedIds();
    EXPECT_EQ(ObjectOf(1), 0);
    Row x;
    EXPECT_TRUE(Read(1, &x));
    ASSERT_TRUE(TableCommit(base_, 1));
    Reopen();
    EXPECT_EQ(ObjectOf(1), 0);
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull}));
}

// The row that the Name index gives for a name, 0 when it has none.
std::int32_t IndexedRow(BaseTableRec* b, const char* name) {
    ColumnDesc& c = b->columns[0];
    // The result -1 means there is no index to ask, which keeps it apart from 0 for a name that is
    // not in the index.
    if (!b->indexFile || !c.index) return -1;
    IndexKey key{};
    EXPECT_TRUE(IndexKeyInit(&key, kValString, c.width));
    ValueCell v{};
    MakeValue(&v, kValString, name);
    // The key is built with the column's width and the sort checksum of the index file, so that it
    // compares the way the stored keys do.
    EXPECT_TRUE(MakeFieldKey(&v, &key, 0, IndexFileSortCrc(b->indexFile)));
    std::int32_t row = 0;
    if (IndexFileOpenMode(b->indexFile, 1)) {
        if (IndexFindEntry(b->indexFile, c.index, &key)) row = key.row;
        IndexFileClose(b->indexFile);
    }
    FreeValue(&v);
    IndexKeyClear(&key);
    return row;
}
TEST_F(EditTable, CommitKeepsTheColumnIndexesInStep) {
    Insert(kHull, nullptr);
    Insert(kLeith, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    // The index on Name is opened after the first commit, so it starts with rows 1 and 2 and the
    // next commit has to bring it up to date.
    ASSERT_TRUE(TableOpenColumnIndex(base_, 0, 0, nullptr, nullptr)) << OrvTestQueuedIds();
    ASSERT_EQ(IndexedRow(base_, "Leith"), 2);
    ASSERT_TRUE(Update(1, Row{"Grimsby", 1, 1}, nullptr));
    ASSERT_TRUE(TableDeleteRow(table_, 2, 0, 3));
    EXPECT_EQ(Insert(kOban, nullptr), 3);
    // Pending edits leave the table's own index alone.
    EXPECT_EQ(IndexedRow(base_, "Hull"), 1);
    ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
    // An update has to take the old key out and put the new one in: Hull is gone and Grimsby leads
    // to row 1. The deleted row's key is gone too, and Oban is found under its number 3.
    EXPECT_EQ(IndexedRow(base_, "Hull"), 0);
    EXPECT_EQ(IndexedRow(base_, "Grimsby"), 1);
    EXPECT_EQ(IndexedRow(base_, "Leith"), 0);
    EXPECT_EQ(IndexedRow(base_, "Oban"), 3);
}

// Undo preferences for the life of the guard.
struct UndoPrefs {
    std::int16_t rows0 = 0;
    std::int32_t bytes0 = 0;
    // The old values are read before the new ones are set, for the destructor to put back. The
    // lengths 2 and 4 have to match the 16-bit and 32-bit members.
    UndoPrefs(std::int16_t rows, std::int32_t bytes) {
        PrefsGet(&rows0, 0, 66, 2);
        PrefsGet(&bytes0, 0, 3796, 4);
        PrefsSet(&rows, 0, 66, 2);
        PrefsSet(&bytes, 0, 3796, 4);
    }
    ~UndoPrefs() {
        PrefsSet(&rows0, 0, 66, 2);
        PrefsSet(&bytes0, 0, 3796, 4);
    }
};

// The text is filled in even when there is nothing to undo, and is then a bare "Undo". Calls with
// a null buffer ask just for the state.
std::string MenuText() {
    char text[128];
    UndoMenuState(text, sizeof text);
    return text;
}
TEST_F(EditTable, UndoOfAnUpdateRestoresTheRowAndRedoReappliesIt) {
    UndoPrefs prefs(100, 100000);
    ObjPtr p(MakePoint(1, 1)), q(MakePoint(9, 9));
    Insert(kHull, p.get());
    Insert(kLeith, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    const Row changed{"Humber", 12, 5};
    ASSERT_TRUE(Update(1, changed, q.get()));
    EXPECT_EQ(UndoTable(), base_);
    EXPECT_TRUE(UndoMenuState(nullptr, 0));
    EXPECT_EQ(MenuText(), "Undo Update");

    // UndoRun works both ways: after an undo the same call redoes the change, and the menu text
    // switches between "Undo Update" and "Redo Update".
    ASSERT_TRUE(UndoRun()) << OrvTestQueuedIds();
    Row x;
    ASSERT_TRUE(Read(1, &x));
    EXPECT_EQ(x, kHull);
    IntRect r{};
    EXPECT_EQ(ObjectOf(1, &r), kObjPoint);
    // The old and the new object are both points, so the x tells them apart: 1 for the committed
    // one, 9 for the one the update brought.
    EXPECT_EQ(r.x1, 1);
    EXPECT_EQ(MenuText(), "Redo Update");

    ASSERT_TRUE(UndoRun()) << OrvTestQueuedIds();
    ASSERT_TRUE(Read(1, &x));
    EXPECT_EQ(x, changed);
    EXPECT_EQ(ObjectOf(1, &r), kObjPoint);
    EXPECT_EQ(r.x1, 9);
    EXPECT_EQ(MenuText(), "Undo Update");
    EXPECT_EQ(AllRows(), (std::vector<Row>{changed, kLeith}));

    // Committing drops the undo.
    ASSERT_TRUE(TableCommit(base_, 1));
    EXPECT_EQ(UndoTable(), nullptr);
    EXPECT_FALSE(UndoMenuState(nullptr, 0));
    EXPECT_EQ(MenuText(), "Undo");
    EXPECT_FALSE(UndoRun());
}

TEST_F(EditTable, UndoOfAnInsertDeletesTheRowWithItsObject) {
    UndoPrefs prefs(100, 100000);
    ObjPtr p(MakePoint(4, 4));
    EXPECT_EQ(Insert(kOban, p.get()), 1);
    EXPECT_EQ(MenuText(), "Undo Insert");
    ASSERT_TRUE(UndoRun()) << OrvTestQueuedIds();
    Row x;
    EXPECT_FALSE(Read(1, &x));
    EXPECT_EQ(ObjectOf(1), 0);
    // Redo brings the row back with its object; undo again takes it away.
    EXPECT_EQ(MenuText(), "Redo Insert");
    ASSERT_TRUE(UndoRun()) << OrvTestQueuedIds();
    ASSERT_TRUE(Read(1, &x));
    EXPECT_EQ(x, kOban);
    EXPECT_EQ(ObjectOf(1), kObjPoint);
    ASSERT_TRUE(UndoRun()) << OrvTestQueuedIds();
    EXPECT_FALSE(Read(1, &x));
    EXPECT_EQ(ObjectOf(1), 0);
    // The insert is undone at this point, so the commit must leave no row and no object in the
    // files.
    ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
    Reopen();
    EXPECT_TRUE(AllRows().empty());
    EXPECT_TRUE(CursorRows().empty());
}

TEST_F(EditTable, WithTheUndoPreferenceOffTheFirstRowDropsTheUndo) {
    // A row preference of 0 leaves no room for even one row in the undo, while the insert itself
    // goes through.
    UndoPrefs prefs(0, 100000);
    Insert(kHull, nullptr);
    EXPECT_EQ(UndoTable(), nullptr);
    EXPECT_FALSE(UndoMenuState(nullptr, 0));
    EXPECT_FALSE(UndoRun());
    Row x;
    ASSERT_TRUE(Read(1, &x)) << "the change itself goes on";
    EXPECT_EQ(x, kHull);
}

TEST_F(EditTable, TooLittleUndoMemoryDropsTheUndoButKeepsTheChange) {
    // The limit of 300 bytes is too small for what undoing one update has to keep.
    UndoPrefs prefs(100, 300);
    Insert(kHull, nullptr);
    Insert(kLeith, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    // The commit above has already dropped the undo of the inserts, so the check that follows is
    // about this update.
    ASSERT_TRUE(Update(1, Row{"A", 1, 1}, nullptr));
    EXPECT_EQ(UndoTable(), nullptr);
    Row x;
    ASSERT_TRUE(Read(1, &x));
    EXPECT_EQ(x.name, "A");
}

int gRowEditPolls = 0;
std::string gPollTitle;
bool gCancel = false;
// The dialog polls this function while a pass runs, so a count above 0 shows that the pass ran in
// it. A result of 1 cancels the pass.
Flag16 RecordPoll(ProgressTask* task) {
    ++gRowEditPolls;
    gPollTitle = task->title;
    return gCancel ? 1 : 0;
}
TEST_F(EditTable, PassesOfMoreThanFiftyRowsRunInTheProgressDialog) {
    // Berths run from 0 to 49, so row 1 holds 0. The check after the cancelled pass relies on
    // that, as the update would set 7.
    for (int i = 0; i < 50; ++i) Insert(Row{"R" + std::to_string(i), 1, i}, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    // One list serves all three passes, since TableUpdateRows leaves it with the caller. It is
    // freed at the end of the test.
    ColumnAssignment* list = nullptr;
    ValueCell v{};
    MakeValue(&v, kValInteger, 7);
    Append(&list, 2, v);
    ProgressSetCancelPoll(RecordPoll);
    gCancel = false;
    // Fifty rows run directly.
    gRowEditPolls = 0;
    // With 0 and 0 where Update passes its row and 1, the pass runs over the whole table.
    EXPECT_TRUE(TableUpdateRows(table_, nullptr, list, 0, 0, 0)) << OrvTestQueuedIds();
    EXPECT_EQ(gRowEditPolls, 0);
    ASSERT_TRUE(TableRollback(base_));

    // Fifty-one show the dialog, with the table's alias in its text.
    Insert(Row{"Extra", 1, 1}, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    gRowEditPolls = 0;
    EXPECT_TRUE(TableUpdateRows(table_, nullptr, list, 0, 0, 0)) << OrvTestQueuedIds();
    EXPECT_GT(gRowEditPolls, 0);
    EXPECT_NE(gPollTitle.find("Ports"), std::string::npos) << gPollTitle;
    Row x;
    // Row 51 is the last one, so its new value shows that the pass in the dialog went through to
    // the end.
    ASSERT_TRUE(Read(51, &x));
    EXPECT_EQ(x.berths, 7);
    ASSERT_TRUE(TableRollback(base_));

    // A cancelled pass fails; the rows stay as they were.
    gCancel = true;
    ErrClear();
    EXPECT_FALSE(TableUpdateRows(table_, nullptr, list, 0, 0, 0));
    EXPECT_TRUE(ErrIsQueued(1285)) << OrvTestQueuedIds();
    ErrClear();
    // The poll is global, so it is taken out before the test ends; otherwise passes in later tests
    // would still call it.
    ProgressSetCancelPoll(nullptr);
    gCancel = false;
    ASSERT_TRUE(Read(1, &x));
    EXPECT_EQ(x.berths, 0);
    AssignmentListFree(&list);
}

TEST_F(EditTable, CommittingObjectsThatNeedANewerEditVersionRewritesTheDefinitionFirst) {
    ObjPtr wide(MakeLine(0, 0, 100, 100));
    wide->pen.width = 12;  // a width in points
    Insert(kHull, wide.get());
    std::string before(reinterpret_cast<const char*>(Bytes("tab").data()), Bytes("tab").size());
    EXPECT_EQ(before.find("!edit_version"), std::string::npos);
    ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
    auto bytes = Bytes("tab");
    std::string after(bytes.begin(), bytes.end());
    // The definition started with version 300 and now says 450, and the open base table carries
    // the same number without being reopened.
    EXPECT_NE(after.find("!version 450"), std::string::npos) << after;
    EXPECT_EQ(base_->editVersion, 450);
    Reopen();
    EXPECT_EQ(ObjectOf(1), kObjLine);
}

TEST_F(EditTable, DeletingASetOfIdsShowsTheDialogFromFiftyIds) {
    for (int i = 0; i < 60; ++i) Insert(Row{"R" + std::to_string(i), 1, i}, nullptr);
    ASSERT_TRUE(TableCommit(base_, 1));
    ProgressSetCancelPoll(RecordPoll);
    gCancel = false;
    struct Case {
        int ids;
        bool dialog;
    };
    // A delete already shows the dialog at 50 ids, while an update of 50 rows runs directly. The
    // two limits differ by one row.
    for (Case c : {Case{49, false}, Case{50, true}}) {
        IdSet ids = nullptr;
        ASSERT_TRUE(IdSetCreate(&ids));
        // The ids are all different: i from 0 to 29 gives the odd numbers 1 to 59, and from 30 on
        // the even ones, so i = 30 gives 2 and i = 49 gives 40. The count check below confirms it.
        for (int i = 0; i < c.ids; ++i) IdSetAdd(&ids, 1 + 2 * (i % 30) + (i >= 30 ? 1 : 0));
        ASSERT_EQ(IdSetCount(&ids), c.ids);
        gRowEditPolls = 0;
        EXPECT_TRUE(TableDeleteRowIds(table_, &ids, 3)) << OrvTestQueuedIds();
        EXPECT_EQ(gRowEditPolls > 0, c.dialog) << c.ids;
        EXPECT_EQ(static_cast<int>(AllRows().size()), 60 - c.ids);
        Row x;
        EXPECT_FALSE(Read(1, &x));
        // The rollback brings back all 60 rows, which the next case counts from.
        ASSERT_TRUE(TableRollback(base_));
        FreeHandle(&ids);
    }
    ProgressSetCancelPoll(nullptr);
}

TEST_F(EditTable, DroppingTheEditsObjectsKeepsItsRows) {
    ObjPtr p(MakePoint(3, 3));
    Insert(kHull, p.get());
    // The pending object is dropped while the row's entry stays, so the commit writes Hull without
    // an object.
    EditRecDropObjects(base_);
    EXPECT_EQ(EditEntryCount(base_), 1);
    EXPECT_EQ(ObjectOf(1), 0);
    ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
    Reopen();
    EXPECT_EQ(AllRows(), (std::vector<Row>{kHull}));
    EXPECT_EQ(ObjectOf(1), 0);
}

// Opens that may create a file are refused and others pass, so the table's existing files stay
// usable while an edit cannot make its own.
int RefuseCreates(const char* path, int flags, int mode) {
    if (flags & O_CREAT) {
        errno = EACCES;
        return -1;
    }
    return FileOsDefault()->open(path, flags, mode);
}
TEST_F(EditTable, AnEditThatCannotMakeItsFilesLeavesTheTableUntouched) {
    FileOsVfs refusing = *FileOsDefault();
    refusing.open = RefuseCreates;
    FileOsSet(&refusing);
    ErrClear();
    ColumnAssignment* list = Values(kHull, nullptr);
    std::int32_t row = 0;
    Flag16 ok = TableInsertRows(table_, list, nullptr, 1, &row);
    FileOsSet(nullptr);
    AssignmentListFree(&list);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ErrIsQueued(448)) << OrvTestQueuedIds();
    ErrClear();
    // The failed start leaves no half-made edit record behind, which is why the insert below can
    // begin a new edit and get row 1.
    EXPECT_EQ(base_->edit, nullptr);
    EXPECT_EQ(TableRowCount(table_), 0);
    // Later edits work again.
    EXPECT_EQ(Insert(kHull, nullptr), 1);
}

// Every write of a commit, failed in each way in turn: the table read back
// afterwards is as before the commit or as after it, and a failure is reported.
TEST_F(EditTable, CommitUnderWriteFaultsLeavesBeforeOrAfter) {
    const Row changed{"Hullx", 12.5, 5};
    const Row added{"Wick", 2.5, 3};
    const std::vector<Row> before{kHull, kLeith, kOban};
    // Of the four row numbers, row 1 is changed, row 2 is deleted and row 4 is added. AllRows
    // skips the deleted one, so three rows are expected after the commit as well as before it.
    const std::vector<Row> after{changed, kOban, added};
    // Each round starts from files made anew, with three committed rows and the same update,
    // delete and insert pending. An ASSERT in here leaves just the lambda, so its callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    auto prepare = [&]() {
        Close();
        for (const char* ext : {"dat", "map", "id"}) std::remove((dir_ + "/ports." + ext).c_str());
        ASSERT_NO_FATAL_FAILURE(MakeNativeDataFile(
            dir_ + "/ports.dat",
            {{"Name", kColChar, 10, 0}, {"Depth", kColDecimal, 8, 2}, {"Berths", kColSmallInt, 2, 0}}));
        std::ofstream(dir_ + "/ports.tab", std::ios::binary) << kDefinition;
        Open(true);
        // The objects sit on the row to be deleted and on the row to be added. Map file and data
        // file thus both change, and disagreement between them can be seen at rows 2 and 4.
        ObjPtr leith(MakePoint(2, 2)), wick(MakePoint(4, 4));
        Insert(kHull, nullptr);
        Insert(kLeith, leith.get());
        Insert(kOban, nullptr);
        ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
        Reopen();
        ASSERT_TRUE(Update(1, changed, nullptr));
        ASSERT_TRUE(TableDeleteRow(table_, 2, 0, 3)) << OrvTestQueuedIds();
        Insert(added, wick.get());
        ErrClear();
    };
    // The table's own files; the edit's temporary files are thrown away with it.
    char real[4096];
    ASSERT_NE(realpath(dir_.c_str(), real), nullptr);
    const std::string tableDir = std::string(real) + "/";
    int points = 0;
    {
        ASSERT_NO_FATAL_FAILURE(prepare());
        // A first commit without a fault counts the writes to the table's folder. That count is
        // the range of positions the loops below go through.
        FaultVfsScope count(WriteFault::None, 0, tableDir);
        ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
        points = count.Writes();
    }
    Reopen();
    ASSERT_EQ(AllRows(), after);
    ASSERT_GT(points, 1);
    RecordProperty("write_points", points);
    // Every kind of fault is tried at every write, so with 10 writes there would be 40 rounds.
    for (WriteFault fault : {WriteFault::Eio, WriteFault::Enospc, WriteFault::Short, WriteFault::Stop}) {
        for (int at = 1; at <= points; ++at) {
            SCOPED_TRACE(FaultCaseName(fault, at));
            ASSERT_NO_FATAL_FAILURE(prepare());
            Flag16 ok = 0;
            int failed = 0;
            {
                // The scope ends with this block, so the fault is out of the way before the checks
                // and the reopen. Its count of failed writes has to be read while it still exists.
                FaultVfsScope scope(fault, at, tableDir);
                ok = TableCommit(base_, 1);
                failed = scope.Failed();
            }
            // A failed write may be retried by the file layer; a commit that
            // still gives up says so.
            if (!ok) {
                EXPECT_TRUE(ErrIsQueued(893)) << OrvTestQueuedIds();
            }
            // Eio is left out because a retried write may succeed, and then the commit may rightly
            // report success.
            if (fault != WriteFault::Eio && failed > 0) {
                EXPECT_FALSE(ok) << "a lost write is reported";
            }
            for (const char* ext : {"dat", "map", "id"})
                EXPECT_NE(PathAccess((dir_ + "/ports." + ext + "~old").c_str(), 0), 0)
                    << "copy left: " << ext;
            ErrClear();
            // Closing rolls back an edit that a failed commit left pending, so the rows read next
            // come from the files alone.
            Reopen();
            std::vector<Row> rows = AllRows();
            EXPECT_TRUE(rows == before || rows == after) << ::testing::PrintToString(rows);
            if (ok) {
                EXPECT_EQ(rows, after);
            }
            // The objects agree with the rows: Leith's point goes with its row,
            // Wick's comes with its row.
            const bool isAfter = rows == after;
            EXPECT_EQ(ObjectOf(2), isAfter ? 0 : kObjPoint);
            EXPECT_EQ(ObjectOf(4), isAfter ? kObjPoint : 0);
            ErrClear();
        }
    }
}

// A power cut at the chosen write: from it on no write, rename or removal
// reaches the disk, so the commit cannot put anything back by itself.
struct PowerCut {
    // The write to cut at counts from 1, and 0 means no cut. Once cut is set it stays set until
    // the next scope, as a machine without power does not come back by itself.
    int at = 0;
    int writes = 0;
    bool cut = false;
    std::string only;
};
PowerCut gCut;

// The comparison is by the start of the path, so the folder has to be given in the form the file
// layer uses. An empty one covers everything.
bool CutCovers(const char* osPath) {
    return gCut.only.empty() || std::strncmp(osPath, gCut.only.c_str(), gCut.only.size()) == 0;
}

long CutWrite(int fd, const void* data, std::size_t size) {
    // The count goes up before the test for a position above 0, so a scope with position 0 counts
    // without cutting. At position 3, writes 1 and 2 pass and the third sets the cut and fails;
    // after that the counting stops.
    if (!gCut.cut && FaultVfsCovers(FaultVfsState{WriteFault::None, 0, 0, 0, gCut.only}, fd) &&
        ++gCut.writes >= gCut.at && gCut.at > 0)
        gCut.cut = true;
    if (gCut.cut) {
        errno = EIO;
        return -1;
    }
    return FileOsDefault()->write(fd, data, size);
}

int CutRename(const char* from, const char* to, int noReplace) {
    // Either end of the rename lying in the folder is enough to block it, so copies can be neither
    // made nor put back by renaming after the cut.
    if (gCut.cut && (CutCovers(from) || CutCovers(to))) {
        errno = EIO;
        return -1;
    }
    return FileOsDefault()->rename(from, to, noReplace);
}

int CutRemove(const char* path) {
    if (gCut.cut && CutCovers(path)) {
        errno = EIO;
        return -1;
    }
    return FileOsDefault()->remove(path);
}

class PowerCutScope {
  public:
    // Starting a scope clears the count and the cut of the one before. The table of calls is a
    // member because it must last as long as it is installed; the destructor puts the default
    // back.
    PowerCutScope(int at, const std::string& only) {
        gCut = PowerCut{at, 0, false, only};
        table_ = *FileOsDefault();
        table_.write = CutWrite;
        table_.rename = CutRename;
        table_.remove = CutRemove;
        FileOsSet(&table_);
    }
    ~PowerCutScope() { FileOsSet(nullptr); }
    int Writes() const { return gCut.writes; }

  private:
    FileOsVfs table_;
};

// A digest of each of the table's files (the edit's own files left out).
std::map<std::string, std::size_t> TableFiles(const std::string& dir) {
    std::map<std::string, std::size_t> files;
    for (const char* ext : {"tab", "dat", "map", "id", "ind"}) {
        std::string path = dir + "/ports." + ext;
        if (PathAccess(path.c_str(), 0) != 0) continue;
        std::vector<unsigned char> bytes = ReadAll(path);
        files[ext] = std::hash<std::string>{}(std::string(bytes.begin(), bytes.end()));
    }
    return files;
}

// The program stops at each write of a commit of rows, objects and index
// keys. The next open of the table finds it as it was before the commit or as
// the commit left it, every file of it alike, and nothing of the commit's
// copies is left behind.
TEST_F(EditTable, ACommitCutShortAtAnyWriteIsWholeOrAbsentAtTheNextOpen) {
    const Row changed{"Hullx", 12.5, 5};
    const Row added{"Wick", 2.5, 3};
    const std::vector<Row> before{kHull, kLeith, kOban};
    const std::vector<Row> after{changed, kOban, added};
    // Besides the table's own files this removes the marker and the copies, since leftovers of the
    // previous cut would otherwise be taken up by the next open.
    auto prepare = [&]() {
        Close();
        for (const char* ext :
             {"dat", "map", "id", "ind", "tab~commit", "dat~old", "map~old", "id~old", "ind~old"})
            std::remove((dir_ + "/ports." + ext).c_str());
        ASSERT_NO_FATAL_FAILURE(MakeNativeDataFile(
            dir_ + "/ports.dat",
            {{"Name", kColChar, 10, 0}, {"Depth", kColDecimal, 8, 2}, {"Berths", kColSmallInt, 2, 0}}));
        std::ofstream(dir_ + "/ports.tab", std::ios::binary) << kDefinition;
        Open(true);
        ObjPtr leith(MakePoint(2, 2)), wick(MakePoint(4, 4));
        Insert(kHull, nullptr);
        Insert(kLeith, leith.get());
        Insert(kOban, nullptr);
        ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
        // With an index on Name the commit has to write keys as well, so the cuts also fall on
        // writes to the ind file.
        ASSERT_TRUE(TableOpenColumnIndex(base_, 0, 0, nullptr, nullptr)) << OrvTestQueuedIds();
        ASSERT_TRUE(Update(1, changed, nullptr));
        ASSERT_TRUE(TableDeleteRow(table_, 2, 0, 3)) << OrvTestQueuedIds();
        Insert(added, wick.get());
        ErrClear();
    };
    char real[4096];
    ASSERT_NE(realpath(dir_.c_str(), real), nullptr);
    const std::string tableDir = std::string(real) + "/";
    int points = 0;
    std::map<std::string, std::size_t> filesBefore, filesAfter;
    {
        ASSERT_NO_FATAL_FAILURE(prepare());
        // The edits are pending at this point and have not touched the table's own files, so these
        // digests stand for the state before the commit.
        filesBefore = TableFiles(dir_);
        PowerCutScope count(0, tableDir);
        ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
        points = count.Writes();
    }
    Close();
    // The digests are taken after the close, so that anything written while closing is part of the
    // expected state.
    filesAfter = TableFiles(dir_);
    ASSERT_NE(filesBefore, filesAfter);
    ASSERT_GT(points, 2);
    for (int at = 1; at <= points; ++at) {
        SCOPED_TRACE("power cut at write " + std::to_string(at) + " of " + std::to_string(points));
        ASSERT_NO_FATAL_FAILURE(prepare());
        {
            PowerCutScope scope(at, tableDir);
            // The result is not looked at, because what counts is the state the next open finds.
            // The close stays inside the scope, so its rollback and clean-up cannot reach the
            // folder after the cut.
            TableCommit(base_, 1);
            // Whatever the program still holds is lost with it.
            Close();
        }
        ErrClear();
        // This open does the recovery. It has to finish without an error in the queue, whichever
        // write was cut.
        Open(false);
        EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
        std::vector<Row> rows = AllRows();
        EXPECT_TRUE(rows == before || rows == after) << ::testing::PrintToString(rows);
        const bool isAfter = rows == after;
        EXPECT_EQ(ObjectOf(2), isAfter ? 0 : kObjPoint);
        EXPECT_EQ(ObjectOf(4), isAfter ? kObjPoint : 0);
        Close();
        // The rows decide which of the two states is expected, and then every file has to match
        // it. New data beside an old index would pass the row checks but fail here.
        EXPECT_EQ(TableFiles(dir_), isAfter ? filesAfter : filesBefore);
        for (const char* ext : {"tab~commit", "dat~old", "map~old", "id~old", "ind~old"})
            EXPECT_NE(PathAccess((dir_ + "/ports." + ext).c_str(), 0), 0) << "left: " << ext;
        ErrClear();
    }
}

// A commit cut short names its copies relative to the table's folder: the
// folder moved before the next open still gets every file back as it was
// before the commit or as the commit left it, and no copy stays behind.
TEST_F(EditTable, ACommitCutShortIsRecoveredInAMovedFolder) {
    const Row changed{"Hullx", 12.5, 5};
    const std::vector<Row> before{kHull, kLeith, kOban};
    const std::vector<Row> after{changed, kLeith, kOban};
    // The helpers find the table through dir_, so changing it points Open at the moved folder. The
    // starting folder is kept to come back to.
    const std::string home = dir_;
    auto prepare = [&]() {
        // The table is closed before dir_ changes, so nothing stays open from the folder used in
        // the last round.
        Close();
        dir_ = home;
        for (const char* ext : {"dat", "map", "id", "ind", "tab~commit", "dat~old", "map~old", "id~old"})
            std::remove((dir_ + "/ports." + ext).c_str());
        ASSERT_NO_FATAL_FAILURE(MakeNativeDataFile(
            dir_ + "/ports.dat",
            {{"Name", kColChar, 10, 0}, {"Depth", kColDecimal, 8, 2}, {"Berths", kColSmallInt, 2, 0}}));
        Open(true);
        Insert(kHull, nullptr);
        Insert(kLeith, nullptr);
        Insert(kOban, nullptr);
        ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
        ASSERT_TRUE(Update(1, changed, nullptr));
        ErrClear();
    };
    char real[4096];
    ASSERT_NE(realpath(home.c_str(), real), nullptr);
    const std::string tableDir = std::string(real) + "/";
    int points = 0;
    {
        ASSERT_NO_FATAL_FAILURE(prepare());
        PowerCutScope count(0, tableDir);
        ASSERT_TRUE(TableCommit(base_, 1)) << OrvTestQueuedIds();
        points = count.Writes();
    }
    ASSERT_GT(points, 2);
    const std::string moved = home + "_moved";
    // Some cuts leave no marker to recover from. This flag makes sure that at least one round left
    // one, without which the test would show nothing about a moved folder.
    bool sawMarker = false;
    for (int at = 1; at <= points; ++at) {
        SCOPED_TRACE("power cut at write " + std::to_string(at) + " of " + std::to_string(points));
        ASSERT_NO_FATAL_FAILURE(prepare());
        {
            PowerCutScope scope(at, tableDir);
            TableCommit(base_, 1);
            Close();
        }
        ErrClear();
        std::string marker = OrvTestReadFile(home + "/ports.tab~commit");
        // An empty text means that there is no marker. A slash in it would mean a stored path,
        // which would still point at the old folder after the move.
        if (!marker.empty()) {
            sawMarker = true;
            EXPECT_EQ(marker.find('/'), std::string::npos) << marker;  // names, not paths
        }
        // The target is removed first, because mv would otherwise put the folder inside an
        // existing one instead of renaming it.
        std::system(("rm -rf '" + moved + "' && mv '" + home + "' '" + moved + "'").c_str());
        dir_ = moved;
        Open(false);
        EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
        std::vector<Row> rows = AllRows();
        EXPECT_TRUE(rows == before || rows == after) << ::testing::PrintToString(rows);
        Close();
        for (const char* ext : {"tab~commit", "dat~old", "map~old", "id~old", "ind~old"})
            EXPECT_NE(PathAccess((moved + "/ports." + ext).c_str(), 0), 0) << "left: " << ext;
        // The folder goes back under its first name, where the next round makes its files and
        // where the cut's path prefix applies.
        std::system(("mv '" + moved + "' '" + home + "'").c_str());
        ErrClear();
    }
    EXPECT_TRUE(sawMarker);
    dir_ = home;
}

}  // namespace
