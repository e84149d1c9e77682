// Table maintenance: the files of a new table, giving it a map part, and
// dropping and renaming tables, map parts and indexes.
#include "tables/tablemaint.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/fileos.h"
#include "core/path.h"
#include "core/strings.h"
#include "tables/colindex.h"
#include "tables/hooks.h"
#include "tables/indexfile.h"
#include "tables/mappart.h"
#include "tables/rowedit.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tables/tabopen.h"
#include "tests/support/tablefactory.h"
#include "tests/support/testsupport.h"
#include "tests/tables/tables_testutil.h"
#include "values/value.h"

namespace {

// Default columns for MakeTable, one of each of three storage forms: text, integer and decimal.
// AppendRow fills cells by position, so the order here and the order there must change together.
const std::vector<ColDef> kCols = {
    {"Name", kColChar, 12, 0}, {"Pop", kColInteger, 4, 0}, {"Area", kColDecimal, 10, 2}};

// A native table made through CreateTableFiles and opened under its alias.
TableRec* MakeTable(const std::string& dir, const char* alias, const std::vector<ColDef>& defs = kCols) {
    // This zeroed record only describes the table to create. CreateTableFiles opens a table record
    // of its own, which is looked up by alias at the end, so this one can be freed on both
    // outcomes.
    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    std::string tab = dir + "/" + alias + ".TAB";
    // Files left under this alias by an earlier call are removed first, so the checks on which
    // files exist see only what this call wrote. The match is on these exact spellings; files in
    // other cases stay.
    for (const char* ext : {".TAB", ".DAT", ".MAP", ".ID", ".IND"})
        std::remove((dir + "/" + alias + ext).c_str());
    b->definition = FileNewHandleChecked(tab.c_str(), 1);
    // EXPECT rather than ASSERT here and below, because gtest's ASSERT macros return without a
    // value and this function returns a pointer. A failed creation reaches the caller as nullptr,
    // which is why callers assert on the result.
    EXPECT_GT(b->definition, 0);
    StrCopyBounded(b->alias, alias, sizeof b->alias);
    b->file.driverType = kDriverNative;
    DriverBlockInit(kDriverNative, &b->file.block);
    TableSetVersions(b, 300);
    b->columnCount = static_cast<int>(defs.size());
    b->columns = MakeColumns(defs);
    b->file.columnCount = b->columnCount;
    Flag16 ok = CreateTableFiles(b, 0);
    EXPECT_EQ(ok, 1) << OrvTestQueuedIds();
    // CreateTableFiles takes over the definition handle and leaves 0 in the field, so there is no
    // handle to release here. The columns and the definition's extras stay with the caller and are
    // dropped below, before the record itself.
    EXPECT_EQ(b->definition, 0);
    ColumnDescsFree(b->columns, b->columnCount);
    TableDefinitionExtrasDrop(b);
    std::free(b);
    return ok ? OrvTestFindTable(alias) : nullptr;
}

// Appends one row to a table made with the default columns: cell 0 takes the text, cell 1 the
// integer, cell 2 the number. A table with other columns must not be passed. The ASSERT inside
// ends only this helper, not the test that calls it.
void AppendRow(TableRec* t, const char* name, int pop, double area) {
    BaseTableRec* b = t->bases[0];
    // The row is written between acquiring and releasing the table. A table left acquired would
    // make a later rename fail, as RenameWhileTheDataFileIsInUseIsRefused shows.
    ASSERT_TRUE(AcquireTableEx(t, 1)) << OrvTestQueuedIds();
    SetText(b->columns[0], name);
    b->columns[1].cell.lng = pop;
    b->columns[2].cell.num = area;
    std::int32_t row = 0;
    EXPECT_TRUE(BaseFileAppendRow(&b->file, b->columns, &row)) << OrvTestQueuedIds();
    ReleaseTable(t);
}

}  // namespace

// Checks the new files twice: first as they stand after creation, then by closing the table and
// opening it again from its definition, so that the columns and rows compared at the end come from
// disk and not from the record that wrote them.
TEST(TableMaint, CreateTableFilesWritesDefinitionAndDataAndOpens) {
    std::string dir = OrvTestFolder("tm_create");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Towns");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(OrvTestFileExists(dir + "/Towns.TAB"));
    EXPECT_TRUE(OrvTestFileExists(dir + "/Towns.DAT"));
    EXPECT_FALSE(OrvTestFileExists(dir + "/Towns.MAP"));
    std::string text = OrvTestReadFile(dir + "/Towns.TAB");
    EXPECT_NE(text.find("Type NATIVE"), std::string::npos) << text;
    EXPECT_NE(text.find("Fields 3"), std::string::npos) << text;
    // No File clause: the data file is the default one beside the definition.
    EXPECT_EQ(text.find("File "), std::string::npos) << text;
    ASSERT_EQ(t->baseCount, 1);
    EXPECT_EQ(t->columnCount, 3);

    AppendRow(t, "Alpha", 120, 3.5);
    AppendRow(t, "Beta", 7, 12.25);
    EXPECT_TRUE(CloseTableByName("Towns", 0));
    // The alias must be gone before the definition is opened again; otherwise the lookup below
    // could return the old record and prove nothing about the files.
    ASSERT_EQ(OrvTestFindTable("Towns"), nullptr);

    ASSERT_TRUE(OpenTableDefinition({.path = (dir + "/Towns.TAB").c_str()})) << OrvTestQueuedIds();
    t = OrvTestFindTable("Towns");
    ASSERT_NE(t, nullptr);
    BaseTableRec* b = t->bases[0];
    ASSERT_EQ(b->columnCount, 3);
    EXPECT_STREQ(b->columns[0].name, "Name");
    EXPECT_EQ(b->columns[0].width, 12);
    EXPECT_EQ(b->columns[2].decimals, 2);
    ASSERT_TRUE(AcquireTable(t));
    EXPECT_EQ(b->file.rowCount, 2);
    // Rows are numbered from 1, so row 2 is the second one appended, Beta with 7 and 12.25. The
    // values land in the cells of the columns passed in.
    ASSERT_TRUE(BaseFileReadRow(&b->file, b->columns, 2, nullptr));
    EXPECT_STREQ(ValueText(&b->columns[0].cell), "Beta");
    EXPECT_EQ(b->columns[1].cell.lng, 7);
    EXPECT_DOUBLE_EQ(b->columns[2].cell.num, 12.25);
    ReleaseTable(t);
    EXPECT_TRUE(CloseTableByName("Towns", 0));
}

TEST(TableMaint, CreateTableFilesRefusesAHeldCompanionAndCreatesNothing) {
    std::string dir = OrvTestFolder("tm_held");
    QueuedErrors q;
    std::string ind = dir + "/Held.IND";
    { std::ofstream(ind) << "x"; }
    // The open handle on the .IND file is what gets the creation refused. It must stay held until
    // the checks are done, so it is released last.
    FileHandle holder = FileNewHandleAny(ind.c_str(), kFileKindAnyName);
    ASSERT_GT(holder, 0);
    auto* b = static_cast<BaseTableRec*>(std::calloc(1, sizeof(BaseTableRec)));
    b->definition = FileNewHandleChecked((dir + "/Held.TAB").c_str(), 1);
    StrCopyBounded(b->alias, "Held", sizeof b->alias);
    b->file.driverType = kDriverNative;
    b->columnCount = 1;
    b->columns = MakeColumns({{"A", kColInteger, 4, 0}});
    // The single column asks for no index, yet a held .IND with the table's name is enough for a
    // refusal. The definition and data files must not appear, and the .IND that was there must
    // survive.
    EXPECT_EQ(CreateTableFiles(b, 0), 0);
    EXPECT_TRUE(ErrIsQueued(432)) << OrvTestQueuedIds();
    // The definition handle is used up on refusal too, just as on success, so the caller still
    // frees only the columns and the record.
    EXPECT_EQ(b->definition, 0);
    EXPECT_FALSE(OrvTestFileExists(dir + "/Held.TAB"));
    EXPECT_FALSE(OrvTestFileExists(dir + "/Held.DAT"));
    EXPECT_TRUE(OrvTestFileExists(ind));
    ColumnDescsFree(b->columns, b->columnCount);
    std::free(b);
    FileRelease(holder);
}

TEST(TableMaint, CreateMapGivesALongLatMapPartAndItsFiles) {
    std::string dir = OrvTestFolder("tm_map");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Wells");
    ASSERT_NE(t, nullptr);
    // BaseTableOf gives null while the table has no map part and the base itself once it has one,
    // so it serves below as the test for both adding and dropping the part.
    EXPECT_EQ(BaseTableOf(t), nullptr);
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    // The alias is given in lower case for a table called Wells: lookup by name ignores case.
    ASSERT_TRUE(CreateMapForTableByName("wells", &cs)) << OrvTestQueuedIds();
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
    BaseTableRec* b = t->bases[0];
    EXPECT_EQ(b->mapPart.storageKind, kStorageMapFile);
    EXPECT_EQ(CSysGetType(&b->mapPart.coordsys), 1);
    EXPECT_EQ(BaseTableOf(t), b);
    EXPECT_TRUE(OrvTestFileExists(dir + "/Wells.MAP"));
    EXPECT_TRUE(OrvTestFileExists(dir + "/Wells.ID"));

    // A second Create Map replaces the part; Drop Map then removes it and its files.
    ASSERT_TRUE(CreateMapForTable(t, &cs)) << OrvTestQueuedIds();
    ASSERT_TRUE(DropMapPart("Wells")) << OrvTestQueuedIds();
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
    EXPECT_EQ(BaseTableOf(t), nullptr);
    EXPECT_EQ(b->mapPart.storageKind, 0);
    EXPECT_FALSE(OrvTestFileExists(dir + "/Wells.MAP"));
    EXPECT_FALSE(OrvTestFileExists(dir + "/Wells.ID"));
    EXPECT_TRUE(OrvTestFileExists(dir + "/Wells.TAB"));
    EXPECT_TRUE(OrvTestFileExists(dir + "/Wells.DAT"));
    EXPECT_TRUE(CloseTableByName("Wells", 0));
}

// Two refusals: a name that no open table has, and a table whose base is marked read-only. The
// queue is cleared between them so that the second check cannot be satisfied by the first message.
TEST(TableMaint, CreateMapRefusals) {
    QueuedErrors q;
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    EXPECT_EQ(CreateMapForTableByName("NoSuchTable", &cs), 0);
    EXPECT_TRUE(ErrIsQueued(311));
    ErrClear();
    std::string dir = OrvTestFolder("tm_mapro");
    TableRec* t = MakeTable(dir, "Locked");
    ASSERT_NE(t, nullptr);
    // The flag is set straight on the open record, so the files on disk stay writable and the
    // refusal can come only from the flag. It is put back before the table is closed.
    t->bases[0]->readOnly = 255;
    EXPECT_EQ(CreateMapForTableByName("Locked", &cs), 0);
    EXPECT_TRUE(ErrIsQueued(891)) << OrvTestQueuedIds();
    EXPECT_FALSE(OrvTestFileExists(dir + "/Locked.MAP"));
    t->bases[0]->readOnly = 0;
    EXPECT_TRUE(CloseTableByName("Locked", 0));
}

TEST(TableMaint, DropMapWithoutAMapPartSucceedsAndChangesNothing) {
    std::string dir = OrvTestFolder("tm_nomap");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Plain");
    ASSERT_NE(t, nullptr);
    std::string before = OrvTestReadFile(dir + "/Plain.TAB");
    // Having nothing to drop counts as success: the result is 1, no message is queued, the
    // definition keeps the same text and the table stays open as the same record. Only an unknown
    // name gives 0.
    EXPECT_EQ(DropMapPart("Plain"), 1);
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestReadFile(dir + "/Plain.TAB"), before);
    EXPECT_TRUE(OrvTestFileExists(dir + "/Plain.DAT"));
    EXPECT_EQ(OrvTestFindTable("Plain"), t);
    EXPECT_EQ(DropMapPart("Absent"), 0);
    EXPECT_TRUE(ErrIsQueued(311));
    EXPECT_TRUE(CloseTableByName("Plain", 0));
}

TEST(TableMaint, DropIndexOnTheLastIndexedColumnDeletesTheIndexFile) {
    std::string dir = OrvTestFolder("tm_index");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Idx");
    ASSERT_NE(t, nullptr);
    AppendRow(t, "one", 1, 1);
    AppendRow(t, "two", 2, 2);
    BaseTableRec* b = t->bases[0];
    // Columns are counted from 0 here, so these calls index Name and Pop. Both indexes live in the
    // one .IND file, and the definition then mentions them.
    ASSERT_TRUE(TableOpenColumnIndex(b, 0, 0, nullptr, nullptr)) << OrvTestQueuedIds();
    ASSERT_TRUE(TableOpenColumnIndex(b, 1, 0, nullptr, nullptr)) << OrvTestQueuedIds();
    ASSERT_TRUE(OrvTestFileExists(dir + "/Idx.IND"));
    EXPECT_NE(OrvTestReadFile(dir + "/Idx.TAB").find("Index"), std::string::npos);

    // A column without an index, and a column number out of range.
    EXPECT_EQ(DropColumnIndex(t, 2), 1);
    EXPECT_EQ(DropColumnIndex(t, 7), 0);
    EXPECT_TRUE(ErrIsQueued(817)) << OrvTestQueuedIds();
    ErrClear();

    // Dropping the first of two indexes must keep the .IND file, since the index on column 1 is
    // still in it. Only the second drop leaves the file without an index, and then the file, the
    // base's pointer to it and the Index entry in the definition all go.
    ASSERT_EQ(DropColumnIndex(t, 0), 1) << OrvTestQueuedIds();
    EXPECT_TRUE(OrvTestFileExists(dir + "/Idx.IND"));
    EXPECT_EQ(b->columns[0].index, nullptr);
    ASSERT_EQ(DropColumnIndex(t, 1), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
    EXPECT_FALSE(OrvTestFileExists(dir + "/Idx.IND"));
    EXPECT_EQ(b->indexFile, nullptr);
    EXPECT_EQ(OrvTestReadFile(dir + "/Idx.TAB").find("Index"), std::string::npos);
    EXPECT_TRUE(CloseTableByName("Idx", 0));
    // The definition without indexes opens again.
    ASSERT_TRUE(OpenTableDefinition({.path = (dir + "/Idx.TAB").c_str()})) << OrvTestQueuedIds();
    EXPECT_TRUE(CloseTableByName("Idx", 0));
}

TEST(TableMaint, DropTableDeletesEveryFileOfTheTable) {
    std::string dir = OrvTestFolder("tm_drop");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Gone");
    ASSERT_NE(t, nullptr);
    AppendRow(t, "x", 1, 1);
    // The index and the map are added so that the table has all five files; a plain new table has
    // only .TAB and .DAT, and the drop would not be tested on the others.
    ASSERT_TRUE(TableOpenColumnIndex(t->bases[0], 1, 0, nullptr, nullptr)) << OrvTestQueuedIds();
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    ASSERT_TRUE(CreateMapForTable(t, &cs)) << OrvTestQueuedIds();
    for (const char* ext : {".TAB", ".DAT", ".IND", ".MAP", ".ID"})
        ASSERT_TRUE(OrvTestFileExists(dir + "/Gone" + ext)) << ext;
    // A successful drop also closes the table, so t must not be used after this line. The name
    // again matches without regard to case, and a second drop finds no such table.
    ASSERT_EQ(DropTable("gone"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestFindTable("Gone"), nullptr);
    for (const char* ext : {".TAB", ".DAT", ".IND", ".MAP", ".ID"})
        EXPECT_FALSE(OrvTestFileExists(dir + "/Gone" + ext)) << ext;
    EXPECT_EQ(DropTable("Gone"), 0);
    EXPECT_TRUE(ErrIsQueued(311));
}

TEST(TableMaint, DropTableRefusals) {
    std::string dir = OrvTestFolder("tm_dropno");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Kept");
    ASSERT_NE(t, nullptr);
    // Each case pairs a setter, which turns one blocking condition on or off in the open record,
    // with the message that DropTable must queue for it. The lambdas capture nothing, which lets
    // them be stored as plain function pointers.
    struct Case {
        const char* what;
        void (*set)(TableRec*, int on);
        MessageId message;
    } cases[] = {
        {"read-only", [](TableRec* r, int on) { r->bases[0]->readOnly = on ? 255 : 0; }, 891},
        {"dependants", [](TableRec* r, int on) { r->dependantCount = on ? 1 : 0; }, 1330},
        {"layout kind", [](TableRec* r, int on) { r->specialKind = on ? 2 : 0; }, 683},
    };
    for (const Case& c : cases) {
        ErrClear();
        c.set(t, 1);
        EXPECT_EQ(DropTable("Kept"), 0) << c.what;
        EXPECT_TRUE(ErrIsQueued(c.message)) << c.what << ": " << OrvTestQueuedIds();
        // The condition is switched off before the next case, so each refusal has a single cause.
        // After the last case the record is as it was and can be closed normally.
        c.set(t, 0);
        EXPECT_TRUE(OrvTestFileExists(dir + "/Kept.TAB")) << c.what;
        EXPECT_TRUE(OrvTestFileExists(dir + "/Kept.DAT")) << c.what;
        EXPECT_EQ(OrvTestFindTable("Kept"), t) << c.what;
    }
    EXPECT_TRUE(CloseTableByName("Kept", 0));
}

TEST(TableMaint, DroppingAQueryTableOrTheSelectionDeletesNoFile) {
    std::string dir = OrvTestFolder("tm_query");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Source");
    ASSERT_NE(t, nullptr);
    TableRec* query = TableMinNew("Query7", kTableQuery);
    ASSERT_NE(query, nullptr);
    // The query shares the base record of Source instead of having files of its own. Dropping the
    // query must therefore close only the query and leave that base, its table and its files in
    // place.
    TableMinAddBase(query, t->bases[0]);
    query->plainOpen = 1;
    ASSERT_EQ(DropTable("Query7"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestFindTable("Query7"), nullptr);
    EXPECT_EQ(OrvTestFindTable("Source"), t);
    EXPECT_TRUE(OrvTestFileExists(dir + "/Source.TAB"));
    EXPECT_TRUE(OrvTestFileExists(dir + "/Source.DAT"));

    // "SELECTION" (any case) closes the selection's query table.
    TableRec* selection = TableMinNew("Query8", kTableQuery);
    TableMinAddBase(selection, t->bases[0]);
    selection->plainOpen = 1;
    // A copy of the whole hook table, not a pointer to it, so the original can be restored after
    // the one hook is replaced. It goes back before the test ends, as hooks are shared by whatever
    // runs later.
    const TablesHooks saved = *TablesGetHooks();
    TablesHooks hooks = saved;
    hooks.selectionAlias = []() -> const char* { return "Query8"; };
    TablesSetHooks(&hooks);
    // No table bears this alias. DropTable has to ask the selectionAlias hook, gets Query8 and
    // drops that query table, while Source stays open with its files.
    EXPECT_EQ(DropTable("SELECTION"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
    TablesSetHooks(&saved);
    EXPECT_EQ(OrvTestFindTable("Query8"), nullptr);
    EXPECT_EQ(OrvTestFindTable("Source"), t);
    EXPECT_TRUE(OrvTestFileExists(dir + "/Source.DAT"));
    EXPECT_TRUE(CloseTableByName("Source", 0));
}

TEST(TableMaint, RenameOntoExistingFilesReplacesThem) {
    std::string dir = OrvTestFolder("tm_rename");
    QueuedErrors q;
    // Files of an older table that is not open any more.
    TableRec* old = MakeTable(dir, "Target", {{"Other", kColSmallInt, 2, 0}});
    ASSERT_NE(old, nullptr);
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    ASSERT_TRUE(CreateMapForTable(old, &cs));
    EXPECT_TRUE(CloseTableByName("Target", 0));
    ASSERT_TRUE(OrvTestFileExists(dir + "/Target.MAP"));

    TableRec* t = MakeTable(dir, "Moving");
    ASSERT_NE(t, nullptr);
    AppendRow(t, "kept", 5, 2.5);
    // With no alias given, the new one comes from the file name: Target.TAB makes the alias
    // Target. The open record itself is kept, so t stays valid and is found under the new name.
    ASSERT_EQ(RenameTableFiles("Moving", (dir + "/Target.TAB").c_str(), nullptr), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestFindTable("Moving"), nullptr);
    EXPECT_EQ(OrvTestFindTable("Target"), t);
    EXPECT_STREQ(t->bases[0]->alias, "Target");
    EXPECT_FALSE(OrvTestFileExists(dir + "/Moving.TAB"));
    EXPECT_FALSE(OrvTestFileExists(dir + "/Moving.DAT"));
    // The old table's map files went; this table has none.
    EXPECT_FALSE(OrvTestFileExists(dir + "/Target.MAP"));
    EXPECT_FALSE(OrvTestFileExists(dir + "/Target.ID"));
    EXPECT_TRUE(CloseTableByName("Target", 0));

    ASSERT_TRUE(OpenTableDefinition({.path = (dir + "/Target.TAB").c_str()})) << OrvTestQueuedIds();
    t = OrvTestFindTable("Target");
    ASSERT_NE(t, nullptr);
    BaseTableRec* b = t->bases[0];
    ASSERT_EQ(b->columnCount, 3);
    EXPECT_STREQ(b->columns[0].name, "Name");
    ASSERT_TRUE(AcquireTable(t));
    ASSERT_TRUE(BaseFileReadRow(&b->file, b->columns, 1, nullptr));
    EXPECT_STREQ(ValueText(&b->columns[0].cell), "kept");
    ReleaseTable(t);
    EXPECT_TRUE(CloseTableByName("Target", 0));
}

TEST(TableMaint, RenameRefusals) {
    std::string dir = OrvTestFolder("tm_renameno");
    QueuedErrors q;
    TableRec* a = MakeTable(dir, "First");
    TableRec* b = MakeTable(dir, "Second");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Onto the files of a table that is open: refused, nothing deleted.
    EXPECT_EQ(RenameTableFiles("First", (dir + "/Second.TAB").c_str(), "Third"), 0);
    EXPECT_TRUE(ErrIsQueued(432)) << OrvTestQueuedIds();
    EXPECT_TRUE(OrvTestFileExists(dir + "/Second.DAT"));
    ErrClear();
    // The new alias must be free.
    EXPECT_EQ(RenameTableFiles("First", (dir + "/Elsewhere.TAB").c_str(), "Second"), 0);
    EXPECT_TRUE(ErrIsQueued(362)) << OrvTestQueuedIds();
    ErrClear();
    // An unknown source table queues 505 here, not the 311 that the drop and map calls give for an
    // unknown name.
    EXPECT_EQ(RenameTableFiles("Nobody", (dir + "/Elsewhere.TAB").c_str(), nullptr), 0);
    EXPECT_TRUE(ErrIsQueued(505)) << OrvTestQueuedIds();
    ErrClear();
    // A table with a pending edit keeps its name.
    PendingEdit* saved = a->bases[0]->edit;
    // The edit is empty, so it is its presence on the base, not any change in it, that blocks the
    // rename. It lives on the stack, so the former pointer must be back before the table is
    // closed.
    PendingEdit marker{};
    a->bases[0]->edit = &marker;
    EXPECT_EQ(RenameTableFiles("First", (dir + "/Elsewhere.TAB").c_str(), nullptr), 0);
    EXPECT_TRUE(ErrIsQueued(1991)) << OrvTestQueuedIds();
    a->bases[0]->edit = saved;
    EXPECT_TRUE(OrvTestFileExists(dir + "/First.TAB"));
    EXPECT_FALSE(OrvTestFileExists(dir + "/Elsewhere.TAB"));
    EXPECT_TRUE(CloseTableByName("First", 0));
    EXPECT_TRUE(CloseTableByName("Second", 0));
}

TEST(TableMaint, RenameMovesEveryFileOfTheTable) {
    std::string dir = OrvTestFolder("tm_renameall");
    QueuedErrors q;
    // Clears the destination left by an earlier run, so that the five files found under the new
    // name can only be those that were moved.
    for (const char* ext : {".TAB", ".DAT", ".IND", ".MAP", ".ID"})
        std::remove((dir + "/After" + ext).c_str());
    TableRec* t = MakeTable(dir, "Before");
    ASSERT_NE(t, nullptr);
    AppendRow(t, "row", 3, 1.5);
    ASSERT_TRUE(TableOpenColumnIndex(t->bases[0], 1, 0, nullptr, nullptr)) << OrvTestQueuedIds();
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    ASSERT_TRUE(CreateMapForTable(t, &cs)) << OrvTestQueuedIds();
    // The path has no extension. The result must still be After.TAB with its companions, and the
    // alias After.
    ASSERT_EQ(RenameTableFiles("Before", (dir + "/After").c_str(), nullptr), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestFindTable("After"), t);
    for (const char* ext : {".TAB", ".DAT", ".IND", ".MAP", ".ID"}) {
        EXPECT_TRUE(OrvTestFileExists(dir + "/After" + ext)) << ext;
        EXPECT_FALSE(OrvTestFileExists(dir + "/Before" + ext)) << ext;
    }
    EXPECT_TRUE(CloseTableByName("After", 0));
    ASSERT_TRUE(OpenTableDefinition({.path = (dir + "/After.TAB").c_str()})) << OrvTestQueuedIds();
    t = OrvTestFindTable("After");
    ASSERT_NE(t, nullptr);
    // The index is found again through the renamed definition and the moved .IND file, on the same
    // column as before.
    EXPECT_NE(t->bases[0]->columns[1].index, nullptr);
    EXPECT_TRUE(CloseTableByName("After", 0));
}

TEST(TableMaint, RenameIntoAnotherFolderKeepsTheAliasAndRefusesBadAliases) {
    std::string dir = OrvTestFolder("tm_move");
    std::string other = OrvTestFolder("tm_move/other");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Mover");
    ASSERT_NE(t, nullptr);
    // The destination is usable; the slash in the alias alone gets the call refused, and this
    // happens before any file is moved.
    EXPECT_EQ(RenameTableFiles("Mover", (other + "/x.TAB").c_str(), "not/a name"), 0);
    EXPECT_TRUE(ErrIsQueued(689)) << OrvTestQueuedIds();
    EXPECT_TRUE(OrvTestFileExists(dir + "/Mover.TAB"));
    ErrClear();
    ASSERT_EQ(RenameTableFiles("Mover", (other + "/Mover.TAB").c_str(), nullptr), 1) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestFindTable("Mover"), t);
    EXPECT_TRUE(OrvTestFileExists(other + "/Mover.TAB"));
    EXPECT_TRUE(OrvTestFileExists(other + "/Mover.DAT"));
    EXPECT_FALSE(OrvTestFileExists(dir + "/Mover.TAB"));
    // Onto its own files: refused, nothing lost.
    EXPECT_EQ(RenameTableFiles("Mover", (other + "/Mover.TAB").c_str(), nullptr), 0);
    EXPECT_TRUE(OrvTestFileExists(other + "/Mover.TAB"));
    EXPECT_TRUE(OrvTestFileExists(other + "/Mover.DAT"));
    EXPECT_TRUE(CloseTableByName("Mover", 0));
}

TEST(TableMaint, CreateMapDuringAPendingEditGivesTheEditAnObjectPart) {
    std::string dir = OrvTestFolder("tm_mapedit");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Editing");
    ASSERT_NE(t, nullptr);
    AppendRow(t, "row", 1, 1);
    BaseTableRec* b = t->bases[0];
    // The edit is begun while the table has no map part, so it starts without a place for objects.
    // Creating the map must add one to the edit already under way, held as a list and with the
    // same type of coordinate system.
    ASSERT_TRUE(TableBeginEdit(t, b, 0)) << OrvTestQueuedIds();
    ASSERT_NE(b->edit, nullptr);
    CoordSysRec cs;
    CSysDefaultLonLat(&cs);
    ASSERT_TRUE(CreateMapForTable(t, &cs)) << OrvTestQueuedIds();
    ASSERT_NE(b->edit->mapPart, nullptr);
    EXPECT_EQ(b->edit->mapPart->storageKind, kStorageList);
    EXPECT_EQ(CSysGetType(&b->edit->mapPart->coordsys), 1);
    // Dropping the map drops the edit's objects too.
    ASSERT_TRUE(DropMapPart("Editing")) << OrvTestQueuedIds();
    // The edit itself survives the drop; only its object part goes and no entries remain. The
    // rollback then ends the edit, so the table can be closed without one pending.
    EXPECT_EQ(b->edit->mapPart, nullptr);
    EXPECT_EQ(EditEntryCount(b), 0);
    TableRollback(b);
    EXPECT_EQ(b->edit, nullptr);
    EXPECT_TRUE(CloseTableByName("Editing", 0));
}

TEST(TableMaint, RenameWhileTheDataFileIsInUseIsRefused) {
    std::string dir = OrvTestFolder("tm_renamebusy");
    QueuedErrors q;
    TableRec* t = MakeTable(dir, "Busy");
    ASSERT_NE(t, nullptr);
    // Acquiring the table keeps its data file in use. The same rename, repeated after the release,
    // succeeds, so the refusal depends only on that use and leaves nothing behind that blocks a
    // later try.
    ASSERT_TRUE(AcquireTable(t));
    EXPECT_EQ(RenameTableFiles("Busy", (dir + "/Moved.TAB").c_str(), nullptr), 0);
    EXPECT_TRUE(ErrIsQueued(891)) << OrvTestQueuedIds();
    ReleaseTable(t);
    EXPECT_TRUE(OrvTestFileExists(dir + "/Busy.TAB"));
    EXPECT_FALSE(OrvTestFileExists(dir + "/Moved.TAB"));
    ErrClear();
    EXPECT_EQ(RenameTableFiles("Busy", (dir + "/Moved.TAB").c_str(), nullptr), 1) << OrvTestQueuedIds();
    EXPECT_TRUE(OrvTestFileExists(dir + "/Moved.DAT"));
    EXPECT_TRUE(CloseTableByName("Moved", 0));
}

namespace {

// The chosen rename through the OS table fails (counted from 1); the ones
// after it, which undo the operation, work.
struct RenameFaults {
    int at = 0;
    int seen = 0;
};
RenameFaults gRenameFaults;

int FailingRename(const char* from, const char* to, int noReplace) {
    // The count goes up before the comparison, and only equality fails. With at = 3, calls 1 and 2
    // go through, call 3 returns -1 with errno set, and call 4 onwards go through again, including
    // those that put files back.
    if (++gRenameFaults.seen == gRenameFaults.at) {
        errno = EIO;
        return -1;
    }
    // Forwards to the default table, not to the one in force, which would lead straight back into
    // this function.
    return FileOsDefault()->rename(from, to, noReplace);
}

// Installs FailingRename for the lifetime of the object; every other operation stays a copy of the
// default. The file layer is given the address of the member table, so the object must outlive its
// use, and scopes must not be nested because they share the one counter.
class RenameFaultScope {
  public:
    explicit RenameFaultScope(int at) {
        gRenameFaults = RenameFaults{at, 0};
        table_ = *FileOsDefault();
        table_.rename = FailingRename;
        FileOsSet(&table_);
    }
    ~RenameFaultScope() { FileOsSet(nullptr); }
    int Seen() const { return gRenameFaults.seen; }

  private:
    FileOsVfs table_;
};

// Every file of the folder with a digest of its bytes.
std::map<std::string, std::size_t> FolderFiles(const std::string& dir) {
    std::map<std::string, std::size_t> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files[e.path().filename().string()] = std::hash<std::string>{}(OrvTestReadFile(e.path().string()));
    return files;
}

}  // namespace

// The destination holds an older table whose files are spelt in other cases;
// each rename of the operation fails in turn. A failed rename leaves both
// tables' files as they were, byte for byte; one that succeeds replaces the
// old files, whatever their case, and leaves nothing of them behind.
TEST(TableMaint, RenameOntoMixedCaseFilesIsUndoneWhenAnyStepFails) {
    std::string dir = OrvTestFolder("tm_rename_faults");
    QueuedErrors q;
    // Builds the same starting state for every round: an older closed table at the destination and
    // an open table Moving with a row, an index and a map. It uses ASSERT, which leaves only the
    // lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    auto prepare = [&]() {
        // The whole folder is emptied because MakeTable removes only files spelt exactly like its
        // alias and would leave the mixed-case ones of the previous round.
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
        TableRec* old = MakeTable(dir, "Dest", {{"Other", kColSmallInt, 2, 0}});
        ASSERT_NE(old, nullptr);
        CoordSysRec cs;
        CSysDefaultLonLat(&cs);
        ASSERT_TRUE(CreateMapForTable(old, &cs));
        ASSERT_TRUE(CloseTableByName("Dest", 0));
        // Made on another system: the names are in other cases.
        for (auto [from, to] : std::vector<std::pair<const char*, const char*>>{{"Dest.TAB", "dest.tab"},
                                                                                {"Dest.DAT", "DEST.dat"},
                                                                                {"Dest.MAP", "dEsT.Map"},
                                                                                {"Dest.ID", "DEST.ID"}})
            ASSERT_EQ(std::rename((dir + "/" + from).c_str(), (dir + "/" + to).c_str()), 0);
        TableRec* t = MakeTable(dir, "Moving");
        ASSERT_NE(t, nullptr);
        AppendRow(t, "kept", 5, 2.5);
        // Moving gets an .IND file, which the old table lacks. The operation thus covers both a
        // destination file to replace and one with nothing in its way.
        ASSERT_TRUE(TableOpenColumnIndex(t->bases[0], 1, 0, nullptr, nullptr)) << OrvTestQueuedIds();
        ASSERT_TRUE(CreateMapForTable(t, &cs)) << OrvTestQueuedIds();
        // Clears the queue so that the message count checked after a failed rename belongs to the
        // rename and not to the setup.
        ErrClear();
    };
    int points = 0;
    std::map<std::string, std::size_t> after;
    {
        ASSERT_NO_FATAL_FAILURE(prepare());
        // A first run without a fault counts the renames that a complete operation makes. That
        // count sets how many rounds the loop below needs, so it adapts if the number of steps
        // changes.
        RenameFaultScope count(0);
        ASSERT_EQ(RenameTableFiles("Moving", (dir + "/Dest.TAB").c_str(), nullptr), 1) << OrvTestQueuedIds();
        points = count.Seen();
    }
    {
        // The folder after a complete rename, taken while the table is still open, as it is for
        // the maps it is compared with later.
        after = FolderFiles(dir);
        for (const char* gone : {"dest.tab", "DEST.dat", "dEsT.Map", "DEST.ID", "Moving.TAB", "Moving.DAT"})
            EXPECT_EQ(after.count(gone), 0u) << gone;
        for (const char* now : {"Dest.TAB", "Dest.DAT", "Dest.IND", "Dest.MAP", "Dest.ID"})
            EXPECT_EQ(after.count(now), 1u) << now;
        // Exactly the five files of the moved table: a file set aside during the operation and not
        // removed would make the count larger.
        EXPECT_EQ(after.size(), 5u) << ::testing::PrintToString(after);
        EXPECT_TRUE(CloseTableByName("Dest", 0));
    }
    // If the renames did not pass through the installed table, the count would be 0, the loop
    // would not run and the test would pass without trying any fault.
    ASSERT_GT(points, 4);
    for (int at = 1; at <= points; ++at) {
        SCOPED_TRACE("rename " + std::to_string(at) + " of " + std::to_string(points) + " fails");
        ASSERT_NO_FATAL_FAILURE(prepare());
        // Taken after the setup and before the fault is installed, so it is the state that an
        // undone rename has to restore.
        const auto before = FolderFiles(dir);
        Flag16 ok = 0;
        {
            // The inner block takes the fault away as soon as the rename returns, so the closing
            // and reopening below work with ordinary file operations.
            RenameFaultScope scope(at);
            ok = RenameTableFiles("Moving", (dir + "/Dest.TAB").c_str(), nullptr);
        }
        // The file layer may get round a failed rename, and the last one only
        // rewrites the definition in place (its old text fits the new name as
        // well): then the rename is whole. Otherwise nothing moved.
        if (!ok) {
            EXPECT_GT(ErrCount(), 0);
        }
        ErrClear();
        const auto now = FolderFiles(dir);
        // The outcome is read from the files, not from the return value. Only two states are
        // allowed, wholly moved or wholly untouched; a mixture of both tables' files matches
        // neither map.
        const bool moved = now == after;
        EXPECT_TRUE(moved || now == before);
        if (ok) {
            EXPECT_TRUE(moved);
        }
        // The open record has to agree with the files: it is looked up as Dest if they moved and
        // as Moving if they did not. The same name then gives the definition to reopen.
        const char* alias = moved ? "Dest" : "Moving";
        TableRec* t = OrvTestFindTable(alias);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(CloseTableByName(alias, 0));
        // The table still opens from its files, with its row.
        ASSERT_TRUE(OpenTableDefinition({.path = (dir + "/" + alias + ".TAB").c_str()}))
            << OrvTestQueuedIds();
        t = OrvTestFindTable(alias);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(TableRowCount(t), 1);
        EXPECT_TRUE(CloseTableByName(alias, 0));
    }
}
