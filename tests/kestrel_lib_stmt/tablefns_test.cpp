// The table functions against open tables of the registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "selection/selection.h"
#include "tables/hooks.h"
#include "tables/mappart.h"
#include "tables/metadata.h"
#include "tables/opentables.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"
#include "tests/kestrel_lib/fntest.h"
#include "tests/support/tablefactory.h"
#include "tests/support/testsupport.h"

namespace {

// Calls the table functions by name through CallFn and compares the text, number or error that
// comes back with the state of the open tables. The fixture opens two tables in memory and a
// native one, whose empty data file this helper writes with the same two columns that the
// definition text then repeats. Tests change what the functions read directly, by storing an
// object, setting a flag, attaching metadata or swapping hooks, and teardown removes the object
// and closes the tables. Hooks and metadata are put back by the tests that set them.
void MakeDataFile(const std::string& path) {
    // The folder outlives a test, so a data file left from an earlier one is removed before the
    // new one is created.
    std::remove(path.c_str());
    ColumnDesc* cols = ColumnDescsAlloc(2);
    StrCopyBounded(cols[0].name, "Name", sizeof cols[0].name);
    cols[0].cell.type = kColChar;
    cols[0].width = 12;
    StrCopyBounded(cols[1].name, "Width", sizeof cols[1].name);
    cols[1].cell.type = kColDecimal;
    cols[1].width = 8;
    cols[1].decimals = 2;
    BaseFileRec file{};
    ASSERT_TRUE(
        BaseFileCreate(0, path.c_str(), kFileKindAnyName, 0, &file, kDriverNative, 2, cols, nullptr, 0));
    BaseFileClose(&file);
    // The column descriptors are handed in here once more, so they can be freed only after this
    // call.
    BaseFileFreeStructure(&file, cols);
    if (file.data > 0) FileRelease(file.data);
    ColumnDescsFree(cols, 2);
}

// Three tables: "Towns" (memory, two columns, objects), "Hidden" (hidden)
// and "Roads" (a native table opened from its definition, opened last).
class TableFns : public ::testing::Test {
  protected:
    // The order of opening fixes the numbers the tests use. Hidden is opened between the other
    // two, so a count that included it would make Roads number 3 instead of 2. Roads comes last,
    // which is what table 0 relies on.
    void SetUp() override {
        ErrClear();
        const char* names[] = {"Name", "Pop"};
        const int types[] = {kValString, kValInteger};
        const int widths[] = {20, 0};
        towns_ = MinTableOpen("Towns", 2, names, types, widths);
        ASSERT_NE(nullptr, towns_);
        // With a column count of 1, the Name entry of each array is the one meant for this table.
        hidden_ = MinTableOpen("Hidden", 1, names, types, widths);
        ASSERT_NE(nullptr, hidden_);
        hidden_->hidden = 1;
        dir_ = OrvTestTempDir() + "/tablefns";
        FolderCreateTree(dir_.c_str());
        MakeDataFile(dir_ + "/roads.dat");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the definition is opened for reading.
        std::ofstream(dir_ + "/roads.tab", std::ios::binary)
            << "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"roads.dat\"\n"
               "  Type NATIVE Charset \"WindowsLatin1\"\n  Fields 2\n    Name Char (12) ;\n"
               "    Width Decimal (8, 2) ;\n";
        ASSERT_EQ(1, OpenTableDefinition({.path = (dir_ + "/roads.tab").c_str()})) << ErrFirstCode();
        ASSERT_TRUE(FindTableByName("roads", nullptr, &roads_));
    }
    // Gives Towns a map part holding one point at longitude 10.5, latitude 20.25. The part is set
    // up and opened for update before the write context begins, and the context is ended before
    // the part is closed. The base table is told that it has objects only once the store has
    // succeeded.
    void AddObjects() {
        BaseTableRec* b = MinTableBase(towns_);
        CoordSysRec cs;
        CSysDefaultLonLat(&cs);
        ASSERT_TRUE(MapPartInit(&b->mapPart, kStorageList, b, -1, &cs, 1, 0));
        ASSERT_TRUE(MapPartOpen(&b->mapPart, kFileAccessUpdate));
        MapPartWriteContext ctx{};
        MapPartWriteBegin(&ctx, &b->mapPart);
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        ASSERT_TRUE(NewMapObject(&h, &o, kObjPoint, 0));
        IntPoint p{};
        DPoint d{10.5, 20.25};
        // The degrees become internal coordinates in place, and the cast below drops their
        // fraction. The tests therefore compare the extent within 1e-6 and not for equality.
        CSysCoordsToInternalD(&d, &d, &cs, 1);
        p = IntPoint{static_cast<std::int32_t>(d.x), static_cast<std::int32_t>(d.y)};
        o->u.point.x = p.x;
        o->u.point.y = p.y;
        // A point's bounds have no size: both corners are the point itself, so the smallest x of
        // the table's extent is the point's own x.
        o->bounds = IntRect{p.x, p.y, p.x, p.y};
        ASSERT_TRUE(MapPartStoreObject(&ctx, &b->mapPart, o, 1, -1));
        FreeMapObject(&h);
        MapPartWriteEnd(&ctx, &b->mapPart);
        MapPartClose(&b->mapPart);
        TableSetObjectBase(b, 1);
    }
    // The map part that AddObjects made is taken down while its base table is still open, and the
    // object mark goes first. Tests that stored no object have no storage kind here and skip this.
    void TearDown() override {
        if (BaseTableRec* b = MinTableBase(towns_)) {
            if (b->mapPart.storageKind) {
                TableSetObjectBase(b, 0);
                MapPartTeardown(&b->mapPart);
            }
        }
        // Roads did not come from MinTableOpen and is closed by name. After TableArgumentErrors it
        // is already closed when this runs.
        CloseTableByName("roads", 0);
        MinTableCloseAll();
        ErrClear();
    }
    TableRec* towns_ = nullptr;
    TableRec* hidden_ = nullptr;
    TableRec* roads_ = nullptr;
    std::string dir_;
};

TEST_F(TableFns, NumbersCountOnlyVisibleTables) {
    EXPECT_EQ("2", CallFn("NumTables", {}).Text());
    EXPECT_EQ("1", CallFn("TableInfo", {T("towns"), S(2)}).Text());
    EXPECT_EQ("0", CallFn("TableInfo", {T("Hidden"), S(2)}).Text());
    EXPECT_EQ("2", CallFn("TableInfo", {T("Roads"), S(2)}).Text());
    // By number: the second visible table is Roads; 0 is the table opened last.
    EXPECT_EQ("roads", CallFn("TableInfo", {S(2), S(1)}).Text());
    EXPECT_EQ("roads", CallFn("TableInfo", {N(0), S(1)}).Text());
    EXPECT_EQ("1", CallFn("TableInfo", {I(0), S(2)}).Text());
}

// Errors are compared as the id, a colon and the argument's place: 305:2 is a second argument of
// the wrong type, 644:2 a second argument out of range.
TEST_F(TableFns, TableArgumentErrors) {
    struct Case {
        std::vector<ValueCell> args;
        int error;
        const char* text1;
    };
    FnOutcome unknown = CallFn("NumCols", {T("Nowhere")});
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(405, unknown.errorId);
    EXPECT_EQ("Nowhere", unknown.errorText1);
    // Three tables are open but only two are visible, so number 3 names no table, and the error
    // carries the number as text.
    FnOutcome third = CallFn("NumCols", {S(3)});
    EXPECT_EQ(405, third.errorId);
    EXPECT_EQ("3", third.errorText1);
    FnOutcome logical = CallFn("NumCols", {L(true)});
    EXPECT_EQ(305, logical.errorId);
    EXPECT_EQ("305:1", logical.error);
    FnOutcome badAttr = CallFn("TableInfo", {T("Towns"), T("x")});
    EXPECT_EQ("305:2", badAttr.error);
    FnOutcome outOfRange = CallFn("TableInfo", {T("Towns"), S(32)});
    EXPECT_EQ("644:2", outOfRange.error);
    // A table opened last that has since been closed answers 405 for 0.
    CloseTableByName("roads", 0);
    FnOutcome gone = CallFn("TableInfo", {S(0), S(1)});
    EXPECT_EQ(405, gone.errorId);
}

// These are the answers for tables without objects. Attributes 5, 12, 20 and 29 are asked again
// after AddObjects, where they change.
TEST_F(TableFns, TableInfoAttributes) {
    struct Case {
        const char* table;
        int attr;
        const char* expected;
    };
    const Case cases[] = {
        {"Towns", 1, "Towns"}, {"Towns", 3, "1"},  {"Towns", 4, "2"},  {"Towns", 5, "F"},  {"Towns", 6, "F"},
        {"Towns", 7, "F"},     {"Roads", 8, "0"},  {"Towns", 9, "F"},  {"Towns", 10, "F"}, {"Towns", 11, "T"},
        {"Towns", 12, ""},     {"Towns", 24, "F"}, {"Towns", 25, "0"}, {"Towns", 29, ""},  {"Roads", 31, "0"},
    };
    for (const Case& c : cases) {
        FnOutcome r = CallFn("TableInfo", {T(c.table), S(c.attr)});
        EXPECT_TRUE(r.ok) << c.table << " " << c.attr << " " << r.error;
        EXPECT_EQ(c.expected, r.Text()) << c.table << " " << c.attr;
    }
    // Only the file name is looked for, because the folder depends on the temporary directory.
    std::string path = CallFn("TableInfo", {T("Roads"), S(19)}).Text();
    EXPECT_NE(std::string::npos, path.find("roads.tab")) << path;
    // Without objects there is no extent.
    EXPECT_EQ("644:2", CallFn("TableInfo", {T("Towns"), S(20)}).error);
    // The user switches have nowhere to live yet.
    EXPECT_EQ(9600, CallFn("TableInfo", {T("Towns"), S(13)}).errorId);
}

TEST_F(TableFns, ExtentAndCoordSysOfATableWithObjects) {
    AddObjects();
    EXPECT_EQ("T", CallFn("TableInfo", {T("Towns"), S(5)}).Text());
    EXPECT_EQ("Towns", CallFn("TableInfo", {T("Towns"), S(12)}).Text());
    FnOutcome x = CallFn("TableInfo", {T("Towns"), S(20)});
    ASSERT_TRUE(x.ok) << x.error;
    EXPECT_NEAR(10.5, x.result.num, 1e-6);
    FnOutcome y = CallFn("TableInfo", {T("Towns"), S(23)});
    ASSERT_TRUE(y.ok) << y.error;
    EXPECT_NEAR(20.25, y.result.num, 1e-6);
    std::string clause = CallFn("TableInfo", {T("Towns"), S(29)}).Text();
    EXPECT_NE(std::string::npos, clause.find("Earth")) << clause;
    // The only object has x 10.5, so an answer above 100 cannot come from the extent of the
    // objects.
    FnOutcome maxX = CallFn("TableInfo", {T("Towns"), S(27)});
    ASSERT_TRUE(maxX.ok) << maxX.error;
    EXPECT_GT(maxX.result.num, 100.0);
}

TEST_F(TableFns, EotAndNumCols) {
    EXPECT_EQ("2", CallFn("NumCols", {T("Towns")}).Text());
    EXPECT_EQ("F", CallFn("EOT", {T("Towns")}).Text());
    towns_->endOfTable = 1;
    EXPECT_EQ("T", CallFn("EOT", {T("Towns")}).Text());
}

// Column names match without regard to case, and COL1 stands for the first column, so it answers
// Name. Width and decimals come from Roads, where Width was defined as 8 and 2.
TEST_F(TableFns, ColumnInfo) {
    struct Case {
        const char* table;
        const char* column;
        int attr;
        const char* expected;
    };
    const Case cases[] = {
        {"Towns", "pop", 1, "Pop"}, {"Towns", "Pop", 2, "2"},   {"Towns", "Name", 3, "1"},
        {"Towns", "Pop", 3, "3"},   {"Roads", "Width", 4, "8"}, {"Roads", "Width", 5, "2"},
        {"Roads", "Name", 4, "12"}, {"Roads", "Name", 6, "F"},  {"Towns", "COL1", 1, "Name"},
        {"Roads", "Name", 7, "T"},
    };
    for (const Case& c : cases) {
        FnOutcome r = CallFn("ColumnInfo", {T(c.table), T(c.column), S(c.attr)});
        EXPECT_TRUE(r.ok) << c.column << " " << c.attr << " " << r.error;
        EXPECT_EQ(c.expected, r.Text()) << c.column << " " << c.attr;
    }
    FnOutcome unknown = CallFn("ColumnInfo", {T("Towns"), T("Area"), S(1)});
    EXPECT_EQ(319, unknown.errorId);
    EXPECT_EQ("Area", unknown.errorText1);
    // RowID is refused like an unknown column.
    EXPECT_EQ(319, CallFn("ColumnInfo", {T("Towns"), T("RowID"), S(1)}).errorId);
    EXPECT_EQ("305:", CallFn("ColumnInfo", {T("Towns"), S(1), S(1)}).error);
    EXPECT_EQ("644:2", CallFn("ColumnInfo", {T("Towns"), T("Name"), S(8)}).error);
}

// A table with no metadata tree and a tree without the key both answer an empty text, not an
// error.
TEST_F(TableFns, GetMetadataReadsTheBaseTablesKeys) {
    BaseTableRec* b = MinTableBase(towns_);
    ASSERT_EQ(nullptr, b->metadata);
    EXPECT_EQ("", CallFn("GetMetadata$", {T("Towns"), T("\\Owner")}).Text());
    TableMetadataTree* tree = MetadataNew();
    ASSERT_NE(nullptr, tree);
    ASSERT_TRUE(MetadataSet(tree, "\\Owner", "Survey office"));
    b->metadata = tree;
    EXPECT_EQ("Survey office", CallFn("GetMetadata$", {T("Towns"), T("\\Owner")}).Text());
    EXPECT_EQ("", CallFn("GetMetadata$", {T("Towns"), T("\\Missing")}).Text());
    // The test owns the tree, so it is detached before it is freed; otherwise the table would be
    // closed with a pointer to freed memory.
    b->metadata = nullptr;
    MetadataFree(tree);
}

// An unknown table gives 311 here, where NumCols gives 405. An open table that is not seamless
// gives 1998 with its name.
TEST_F(TableFns, GetSeamlessSheetChecksTheTable) {
    FnOutcome closed = CallFn("GetSeamlessSheet", {T("Nowhere")});
    EXPECT_EQ(311, closed.errorId);
    FnOutcome plain = CallFn("GetSeamlessSheet", {T("Towns")});
    EXPECT_EQ(1998, plain.errorId);
    EXPECT_EQ("Towns", plain.errorText1);
}

const char* SelectionIsRoads() {
    return "roads";
}
TEST_F(TableFns, SelectionInfoFollowsTheSelectionTable) {
    EXPECT_EQ("", CallFn("SelectionInfo", {S(1)}).Text());
    EXPECT_EQ("", CallFn("SelectionInfo", {S(2)}).Text());
    EXPECT_EQ("0", CallFn("SelectionInfo", {S(3)}).Text());
    // A selection exists; the name "Selection" stands for the table "roads".
    ASSERT_EQ(SelectionUpdate(towns_, nullptr, 1, nullptr, 1, 0), 1);
    // The hooks are copied by value, so the two members changed below leave the saved set intact
    // for the restore.
    const TablesHooks saved = *TablesGetHooks();
    TablesHooks hooks = saved;
    hooks.selectionAlias = SelectionIsRoads;
    // The hook rewrites the name in place, so the caller's buffer must hold 32 bytes. For other
    // names it returns 0 and leaves the text alone.
    hooks.selectionByName = [](char* name) -> Flag16 {
        if (!StrEqualNoCase(name, "Selection")) return 0;
        StrCopyBounded(name, "roads", 32);
        return 1;
    };
    TablesSetHooks(&hooks);
    EXPECT_EQ("roads", CallFn("SelectionInfo", {S(2)}).Text());
    EXPECT_EQ("roads", CallFn("SelectionInfo", {S(1)}).Text());
    EXPECT_EQ("0", CallFn("SelectionInfo", {S(3)}).Text());
    // "Selection" as a table name resolves to the same table.
    EXPECT_EQ("roads", CallFn("TableInfo", {T("Selection"), S(1)}).Text());
    // Only EXPECT checks stand between installing and restoring the hooks; a failing one does not
    // leave the test, so the restore is still reached.
    TablesSetHooks(&saved);
    SelectionClear(nullptr);
    EXPECT_EQ("644:1", CallFn("SelectionInfo", {S(4)}).error);
}

}  // namespace
