// Open, Close and Map statements; Create Map, Create Index, Drop and Fetch,
// run as statement text.
#include "kestrel/openclose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/windows.h"
#include "tables/mappart.h"
#include "tables/opentables.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/runtext.h"
#include "tests/support/tablefactory.h"
#include "tests/tables/tables_testutil.h"
#include "values/value.h"

namespace {

// Real table files are built in a temporary folder, statements about them go through RunText, and
// the outcome is read back from the table registry, the error queue and the frame's box log.
// RunText gives 1 for success and 0 for failure, and a failure is usually matched to its message
// id. Window hooks, open tables and queued errors are shared by the whole process, so the fixture
// puts them back after each test. Tests that need only a registered table, without files, take it
// from the table factory. Static log structs record what the hooks were called with.
const std::vector<ColDef> kRoadCols = {
    {"Name", kColChar, 10, 0}, {"Width", kColDecimal, 8, 2}, {"Lanes", kColSmallInt, 2, 0}};

// A native table in `dir`: its data file, a definition written by the
// definition writer and, when asked, an empty map file.
std::string MakeTable(const std::string& dir, const std::string& name, bool withMap) {
    FolderCreateTree(dir.c_str());
    std::string tab = dir + "/" + name + ".tab";
    std::string dat = dir + "/" + name + ".dat";
    // Leftovers must go first because tests reuse a name with other options. A .map from an
    // earlier round would give a table made without a map its objects, and an old .dat could bring
    // rows along. Both letter cases are removed for file systems that tell them apart.
    for (const char* ext : {".tab", ".dat", ".map", ".id", ".MAP", ".ID"})
        std::remove((dir + "/" + name + ext).c_str());
    int n = static_cast<int>(kRoadCols.size());
    // One column array serves twice: it lays out the data file here and is handed to the table
    // record below, so it must outlive the closing of the file.
    ColumnDesc* cols = MakeColumns(kRoadCols);
    BaseFileRec file{};
    EXPECT_TRUE(
        BaseFileCreate(0, dat.c_str(), kFileKindAnyName, 0, &file, kDriverNative, n, cols, nullptr, 0));
    BaseFileClose(&file);
    BaseFileFreeStructure(&file, nullptr);
    // The creating handle is given up here; the table record below gets its own handle for the
    // same path.
    if (file.data > 0) FileRelease(file.data);

    // This record exists only so that the definition writer and the map part have a table to
    // describe. It is freed before returning, and tests open the result from disk like any other
    // table.
    BaseTableRec* b = BaseTableMinNew(name.c_str());
    b->definition = FileNewHandleAny(tab.c_str(), kFileKindAnyName);
    b->file.driverType = kDriverNative;
    DriverBlockInit(kDriverNative, &b->file.block);
    b->file.data = FileNewHandleAny(dat.c_str(), kFileKindAnyName);
    b->version = b->readEntireVersion = b->editVersion = 300;
    b->columnCount = n;
    b->columns = cols;
    EXPECT_TRUE(WriteTableDefinition(b, nullptr, nullptr));
    // Opening the new map part for update and closing it again leaves a map file with no objects
    // on disk, in the default longitude/latitude system.
    if (withMap) {
        CoordSysRec cs;
        CSysDefaultLonLat(&cs);
        MapPartRec part{};
        EXPECT_TRUE(MapPartInit(&part, kStorageMapFile, b, -1, &cs, 0, 1));
        EXPECT_TRUE(MapPartOpen(&part, kFileAccessUpdate));
        EXPECT_TRUE(MapPartClose(&part));
        MapPartTeardown(&part);
    }
    // The handles are read out of b, so they are released before b itself is freed.
    TableDefinitionExtrasDrop(b);
    FileRelease(b->file.data);
    FileRelease(b->definition);
    BaseTableMinFree(b);
    return tab;
}

// The found pointer is passed on only when the lookup reports success, so a test can compare the
// result with nullptr to learn whether an alias is open.
TableRec* Find(const char* alias) {
    TableRec* t = nullptr;
    return FindTableByName(alias, nullptr, &t) ? t : nullptr;
}

// Nothing is escaped, so the path must not contain a double quote itself.
std::string Q(const std::string& path) {
    return "\"" + path + "\"";
}

// Every table closed and the window hooks restored after each test.
class OpenClose : public ::testing::Test {
  protected:
    QueuedErrors errors;
    // A copy by value, taken when the fixture is built and so before the test body can install
    // hooks. Tests start from this copy and replace one member, which leaves the other hooks
    // working.
    const KestrelHooks savedHooks = *KestrelGetHooks();
    // The hooks go back before the tables are closed, so a prompt installed by a test no longer
    // has a say in the closing. The error queue is emptied last, which also drops whatever the
    // closing itself reported.
    void TearDown() override {
        KestrelSetHooks(&savedHooks);
        MinTableCloseAll();  // the factory's own first, so it holds none closed behind it
        SessionCloseAll(0);
        ErrClear();
    }
};

TEST_F(OpenClose, OpensANativeTableWrittenByTheDefinitionWriter) {
    std::string dir = OrvTestTempDir() + "/oc_native";
    std::string tab = MakeTable(dir, "roads", false);
    ASSERT_EQ(RunText("Open Table " + Q(tab)), 1) << OrvTestQueuedIds();
    TableRec* t = Find("roads");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(LastOpenedTable(), t);
    EXPECT_EQ(t->columnCount, 3);
    EXPECT_EQ(BaseTableOf(static_cast<const TableRec*>(t)), nullptr);  // no map file: no objects
    EXPECT_EQ(RunText("Close Table roads"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Find("roads"), nullptr);
}

TEST_F(OpenClose, TheMapFileBesideTheDefinitionGivesTheTableItsObjects) {
    std::string dir = OrvTestTempDir() + "/oc_map";
    // The files are made once, outside the loop, so the second round opens the very files that the
    // first round closed.
    std::string tab = MakeTable(dir, "towns", true);
    for (int round = 0; round < 2; ++round) {
        // Closing frees the map part with its files, so the table opens again.
        SCOPED_TRACE(round);
        ASSERT_EQ(RunText("Open Table " + Q(tab) + " As Towns"), 1) << OrvTestQueuedIds();
        TableRec* t = Find("Towns");
        ASSERT_NE(t, nullptr);
        BaseTableRec* b = BaseTableOf(static_cast<const TableRec*>(t));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->mapPart.storageKind, kStorageMapFile);
        EXPECT_EQ(RunText("Close Table Towns"), 1) << OrvTestQueuedIds();
    }
}

TEST_F(OpenClose, AnUnreadableMapFileFailsTheOpen) {
    std::string dir = OrvTestTempDir() + "/oc_badmap";
    std::string tab = MakeTable(dir, "broken", false);
    // The bad file has to be written after MakeTable, which deletes any .map of that name. The
    // definition and data file are sound, so the map file alone makes the open fail.
    FILE* f = std::fopen((dir + "/broken.map").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a map file", f);
    std::fclose(f);
    EXPECT_EQ(RunText("Open Table " + Q(tab)), 0);
    EXPECT_TRUE(ErrIsQueued(505)) << OrvTestQueuedIds();
    EXPECT_EQ(Find("broken"), nullptr);
}

// The hook is a plain function with no context argument, so what it should answer and what it saw
// live in one static instance. Each user assigns a fresh ViewLog first, or the counts of an
// earlier round would remain.
struct ViewLog {
    static ViewLog& Get() {
        static ViewLog log;
        return log;
    }
    int view = 1;
    int calls = 0;
    // Starts at -1 so that a hook that never ran differs from one told 0, not mappable.
    int mappable = -1;
    TableRec* table = nullptr;
    // Notes the arguments, then answers through the view pointer with the number the test chose
    // beforehand.
    static Flag16 Choice(int* view, int mappable, TableRec* table) {
        ViewLog& l = Get();
        ++l.calls;
        l.mappable = mappable;
        l.table = table;
        *view = l.view;
        return 1;
    }
};

TEST_F(OpenClose, ViewAutomaticRunsThePreferredViewStatementWithTheAliasGiven) {
    struct Case {
        bool withMap;
        int view;
        const char* statement;  // the word the view statement's failure names
    };
    // The expected word depends on both the hook's answer and the map file. Answer 2 leads to
    // Browse for a table without a map file but to Map for one with it, while answer 1 leads to
    // Browse even with a map file.
    const Case cases[] = {{false, 2, "Browse"}, {true, 1, "Browse"}, {true, 2, "Map"}, {true, 16, "Map"}};
    std::string dir = OrvTestTempDir() + "/oc_view";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.statement) + " view " + std::to_string(c.view));
        std::string tab = MakeTable(dir, "streets", c.withMap);
        ViewLog::Get() = ViewLog{};
        ViewLog::Get().view = c.view;
        KestrelHooks hooks = savedHooks;
        hooks.viewChoice = ViewLog::Choice;
        KestrelSetHooks(&hooks);
        FrameBoxLogReset();
        // Browser and map windows are not in this build: the view statement
        // fails, and the Open Table statement still succeeds.
        ASSERT_EQ(RunText("Open Table " + Q(tab) + " As Avenues Interactive View Automatic"), 1)
            << OrvTestQueuedIds();
        TableRec* t = Find("Avenues");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(ViewLog::Get().calls, 1);
        EXPECT_EQ(ViewLog::Get().table, t);
        EXPECT_EQ(ViewLog::Get().mappable, c.withMap ? 1 : 0);
        // The word in the box tells which view statement was run, since no window appears that
        // could be examined.
        EXPECT_NE(std::strstr(FrameBoxLog()->lastText, c.statement), nullptr) << FrameBoxLog()->lastText;
        // The view statement's failure is shown in the box and must not stay queued, or the
        // successful open would look failed.
        EXPECT_EQ(ErrCount(), 0);
        // The next round deletes and rebuilds the same files, so the table must be closed by then.
        ASSERT_EQ(RunText("Close Table Avenues"), 1) << OrvTestQueuedIds();
    }
}

TEST_F(OpenClose, ViewFollowedByAnotherWordIsASyntaxError) {
    std::string tab = MakeTable(OrvTestTempDir() + "/oc_view2", "lanes", false);
    EXPECT_EQ(RunText("Open Table " + Q(tab) + " View Browser"), 0);
    EXPECT_TRUE(ErrIsQueued(301)) << OrvTestQueuedIds();
    // Starts as an empty string, so the search below stays well defined even if no text is
    // collected.
    char text[512] = "";
    ErrCollectText(1, text, sizeof text);
    EXPECT_NE(std::strstr(text, "Browser"), nullptr) << text;
    EXPECT_EQ(Find("lanes"), nullptr);
}

TEST_F(OpenClose, ATakenAliasIsRefusedOrReplacedByTheNextFreeOne) {
    std::string a = MakeTable(OrvTestTempDir() + "/oc_alias_a", "rivers", false);
    std::string b = MakeTable(OrvTestTempDir() + "/oc_alias_b", "rivers", false);
    ASSERT_EQ(RunText("Open Table " + Q(a)), 1) << OrvTestQueuedIds();
    // A second file of the same name takes the next free alias.
    ASSERT_EQ(RunText("Open Table " + Q(b)), 1) << OrvTestQueuedIds();
    TableRec* second = Find("rivers_2");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, Find("rivers"));
    // This frees both the alias rivers_2 and the second file. The next opens need both: the file
    // must not count as already open, and the next free alias must again end in _2.
    ASSERT_EQ(RunText("Close Table rivers_2"), 1);
    // A requested alias that is taken fails, unless the open is interactive,
    // which opens under the next free alias with a warning.
    EXPECT_EQ(RunText("Open Table " + Q(b) + " As Rivers"), 0);
    EXPECT_TRUE(ErrIsQueued(362)) << OrvTestQueuedIds();
    EXPECT_TRUE(ErrIsQueued(505)) << OrvTestQueuedIds();
    ErrClear();
    FrameBoxLogReset();
    EXPECT_EQ(RunText("Open Table " + Q(b) + " As Rivers Interactive"), 1) << OrvTestQueuedIds();
    EXPECT_NE(Find("Rivers_2"), nullptr);
    EXPECT_EQ(FrameBoxLog()->count, 1);
    // The search is case sensitive, so the warning has to use the requested spelling, Rivers_2,
    // and not the rivers of the table that holds the alias.
    EXPECT_NE(std::strstr(FrameBoxLog()->lastText, "Rivers_2"), nullptr) << FrameBoxLog()->lastText;
    // The same file under another alias is refused.
    ErrClear();
    // The first file is still open as rivers, so the refusal is about the file; the alias Other is
    // free.
    EXPECT_EQ(RunText("Open Table " + Q(a) + " As Other"), 0);
    EXPECT_TRUE(ErrIsQueued(839)) << OrvTestQueuedIds();
}

TEST_F(OpenClose, CloseTableInteractiveOfATableNotOpenIsQuiet) {
    EXPECT_EQ(RunText("Close Table Nowhere Interactive"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ErrCount(), 0);
    // Without a selection there is nothing to close.
    EXPECT_EQ(RunText("Close Table Selection"), 1) << OrvTestQueuedIds();
    // Without Interactive the same unknown name is an error, so the word alone decides between
    // silence and message 311.
    EXPECT_EQ(RunText("Close Table Nowhere"), 0);
    EXPECT_TRUE(ErrIsQueued(311)) << OrvTestQueuedIds();
}

// Like ViewLog, a static record for a hook without a context argument. The default answer 1 lets
// the close go ahead, and 0 cancels it.
struct PromptLog {
    static PromptLog& Get() {
        static PromptLog log;
        return log;
    }
    int calls = 0;
    int innerResult = -1;
    Flag16 answer = 1;
    static Flag16 Prompt(TableRec*, int, int) {
        PromptLog& l = Get();
        // Counted before the nested close runs, so a nested close that prompted again would show
        // as a count above 1.
        ++l.calls;
        // Closing the table again from inside its own prompt.
        l.innerResult = RunStatements("Close Table roads Interactive", 0, 0, nullptr);
        return l.answer;
    }
};

TEST_F(OpenClose, ACloseReachedFromItsOwnPromptReturnsAtOnce) {
    std::string tab = MakeTable(OrvTestTempDir() + "/oc_reenter", "roads", false);
    ASSERT_EQ(RunText("Open Table " + Q(tab)), 1) << OrvTestQueuedIds();
    KestrelHooks hooks = savedHooks;
    hooks.tableClosePrompt = PromptLog::Prompt;
    KestrelSetHooks(&hooks);

    // Cancel: the table stays open, and can be closed later.
    PromptLog::Get() = PromptLog{};
    PromptLog::Get().answer = 0;
    // A cancelled close still counts as a successful statement, so only the lookup below shows
    // that the table stayed open.
    EXPECT_EQ(RunText("Close Table roads Interactive"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(PromptLog::Get().calls, 1);
    EXPECT_EQ(PromptLog::Get().innerResult, 1);
    ASSERT_NE(Find("roads"), nullptr);

    // Back to the default answer 1. This second close also shows that the cancelled one left no
    // mark behind that would make the table look as if it were still being closed.
    PromptLog::Get() = PromptLog{};
    EXPECT_EQ(RunText("Close Table roads Interactive"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(PromptLog::Get().calls, 1);
    EXPECT_EQ(PromptLog::Get().innerResult, 1);
    EXPECT_EQ(Find("roads"), nullptr);
    EXPECT_FALSE(CloseInteractiveFlag());
}

TEST_F(OpenClose, ClosingABaseTableTakesTheTablesOverItsFileAlong) {
    std::string tab = MakeTable(OrvTestTempDir() + "/oc_dep", "parcels", false);
    ASSERT_EQ(RunText("Open Table " + Q(tab)), 1) << OrvTestQueuedIds();
    TableRec* base = Find("parcels");
    ASSERT_NE(base, nullptr);
    TableRec* view = TableMinNew("ParcelView", kTableJoin);
    // The join table is given the same base record as parcels, and that shared record is what ties
    // the two together when parcels is closed.
    TableMinAddBase(view, base->bases[0]);
    ASSERT_EQ(Find("ParcelView"), view);
    EXPECT_EQ(RunText("Close Table parcels"), 1) << OrvTestQueuedIds();
    // Both tables are looked up by alias, because base and view may point to freed records after
    // the close.
    EXPECT_EQ(Find("parcels"), nullptr);
    EXPECT_EQ(Find("ParcelView"), nullptr);
}

TEST_F(OpenClose, CloseAllClosesEveryTableAndRestartsQueryNumbering) {
    std::string a = MakeTable(OrvTestTempDir() + "/oc_all", "one", false);
    std::string b = MakeTable(OrvTestTempDir() + "/oc_all", "two", true);
    ASSERT_EQ(RunText("Open Table " + Q(a) + " Open Table " + Q(b)), 1) << OrvTestQueuedIds();
    char name[32];
    // Uses up one number first. Otherwise Query1 at the end could simply be the first name ever
    // handed out and would not show a restart.
    NextQueryName(name);
    EXPECT_EQ(RunText("Close All Interactive"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(TableUserListFirst(), nullptr);
    NextQueryName(name);
    EXPECT_STREQ(name, "Query1");
}

TEST_F(OpenClose, FormsWithoutTheirWindowsOrFilesAreReported) {
    struct Case {
        const char* text;
        MessageId id;
    };
    const Case cases[] = {
        // File statements belong to compiled programs.
        {"Open File \"x.txt\" For Input As #1", 592},
        {"Close File #1", 592},
        {"Open Report \"r.rpt\"", 1380},  // no report designer is installed
        // Without windows the message window has no place (nothing to show or
        // hide), but a number that names no window is reported.
        {"Open Window 4711", 590},
        {"Close Window 4711", 590},
        {"Open Something", 851},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ErrClear();
        EXPECT_EQ(RunText(c.text), 0);
        // For the 851 row only the failure is checked, not the id in the queue.
        if (c.id != 851) {
            EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
        }
    }
}

// A registered table with one column whose base carries objects.
TableRec* ObjectTable(const char* alias) {
    const char* names[] = {"Name"};
    const int types[] = {kValString};
    const int widths[] = {10};
    TableRec* t = MinTableOpen(alias, 1, names, types, widths);
    // This mark is what makes Map accept the table: a factory table without it, such as Plain in
    // the Map test, is refused with 318.
    if (t) t->objectBase = 1;
    return t;
}

TEST_F(OpenClose, MapUnitsClausesFollowTheSyntaxVersion) {
    ASSERT_NE(ObjectTable("T"), nullptr);
    const char* text = "From T Position (1, 1) Units \"cm\" Width 10 Units \"cm\"";
    {
        // Each block has its own cursor, so the second parse starts again at the first word. With
        // version 9999 the centimetres become inches: 1 / 2.54 is about 0.394 and 10 / 2.54 about
        // 3.937.
        TextCursor cursor(text);
        SetSyntaxVersion(9999);
        MapStatementArgs args;
        ASSERT_TRUE(MapStatementParse(&args)) << OrvTestQueuedIds();
        EXPECT_EQ(args.tableCount, 1);
        EXPECT_NEAR(args.x, 1 / 2.54, 1e-9);
        EXPECT_NEAR(args.y, 1 / 2.54, 1e-9);
        EXPECT_NEAR(args.width, 10 / 2.54, 1e-9);
        EXPECT_FALSE(HaveToken());
    }
    {
        TextCursor cursor(text);
        SetSyntaxVersion(150);
        MapStatementArgs args;
        ASSERT_TRUE(MapStatementParse(&args)) << OrvTestQueuedIds();
        EXPECT_DOUBLE_EQ(args.x, 1);
        // Parsing stopped at the first Units, ahead of Width, so width keeps a negative value
        // instead of the 10 in the text.
        EXPECT_LT(args.width, 0);
        // The clauses end before "units", which would start the next statement.
        EXPECT_EQ(CurrentKeyword(), kKwUnits);
    }
}

TEST_F(OpenClose, MapChecksEveryTableBeforeItReportsThatMapWindowsAreMissing) {
    ASSERT_NE(ObjectTable("T"), nullptr);
    const char* names[] = {"Name"};
    const int types[] = {kValString};
    const int widths[] = {10};
    ASSERT_NE(MinTableOpen("Plain", 1, names, types, widths), nullptr);
    // The private table's alias is known only at run time, which is why the case texts are
    // std::string and not literals.
    TableRec* layout = CreatePrivateTable(kClassLayout, nullptr);
    ASSERT_NE(layout, nullptr);
    struct Case {
        std::string text;
        MessageId id;
    };
    const Case cases[] = {
        {"Map From T, Nowhere", 311},
        {"Map From T, Plain", 318},
        {std::string("Map From ") + layout->alias, 318},
        {"Map From T Width 3 Max", 9600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ErrClear();
        EXPECT_EQ(RunText(c.text), 0);
        EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
    }
}

TEST_F(OpenClose, CreateIndexChecksTheTableAndTheColumn) {
    TableRec* t = ObjectTable("T");
    ASSERT_NE(t, nullptr);
    TableRec* q = ObjectTable("Q");
    ASSERT_NE(q, nullptr);
    // Turned into a query table by hand, so that Create Index refuses it with 320 although its
    // column Name exists.
    q->kind = kTableQuery;
    struct Case {
        const char* text;
        MessageId id;
    };
    // Create Index treats Object and RowID like an unknown column, with 319. Drop Index tells them
    // apart: Object gives 817 and an unknown name 319.
    const Case cases[] = {
        {"Create Index On Q (Name)", 320},    {"Create Index On T (Object)", 319},
        {"Create Index On T (RowID)", 319},   {"Create Index On T (Nope)", 319},
        {"Create Index On Nowhere (A)", 311}, {"Drop Index T (Object)", 817},
        {"Drop Index T (Nope)", 319},         {"Drop Index Nowhere (Name)", 311},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ErrClear();
        EXPECT_EQ(RunText(c.text), 0);
        EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
    }
    // The kind is changed back before TearDown closes the table.
    q->kind = kTableBase;
}

TEST_F(OpenClose, FetchRecZeroPassesRowZeroToTheEngine) {
    std::string tab = MakeTable(OrvTestTempDir() + "/oc_fetch", "cells", false);
    ASSERT_EQ(RunText("Open Table " + Q(tab)), 1) << OrvTestQueuedIds();
    TableRec* t = Find("cells");
    ASSERT_NE(t, nullptr);
    // Any value but 0 would do; it makes the move to row 0 visible. The table has no rows, so the
    // statement's own result is left unchecked.
    t->currentRow = 5;
    RunText("Fetch Rec 0 From cells");
    EXPECT_EQ(t->currentRow, 0);
    ErrClear();
    EXPECT_EQ(RunText("Fetch Rec 1 From Nowhere"), 0);
    EXPECT_TRUE(ErrIsQueued(311)) << OrvTestQueuedIds();
    ErrClear();
    EXPECT_EQ(RunText("Fetch Sideways From cells"), 0);
}

TEST_F(OpenClose, CreateMapForGivesATableALonLatMapPart) {
    std::string tab = MakeTable(OrvTestTempDir() + "/oc_cmap", "wells", false);
    ASSERT_EQ(RunText("Open Table " + Q(tab)), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Create Map For wells"), 1) << OrvTestQueuedIds();
    TableRec* t = Find("wells");
    ASSERT_NE(t, nullptr);
    BaseTableRec* b = BaseTableOf(static_cast<const TableRec*>(t));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CSysGetType(&b->mapPart.coordsys), 1);
    ErrClear();
    EXPECT_EQ(RunText("Create Map For wells Using Nowhere"), 0);
    EXPECT_TRUE(ErrIsQueued(311)) << OrvTestQueuedIds();
    ErrClear();
    ASSERT_EQ(RunText("Drop Map wells"), 1) << OrvTestQueuedIds();
    // The table itself stays open, so t is still valid; only its objects are gone.
    EXPECT_EQ(BaseTableOf(static_cast<const TableRec*>(t)), nullptr);
}

TEST_F(OpenClose, CreateMapUsingTakesTheOtherTablesCoordinateSystem) {
    std::string a = MakeTable(OrvTestTempDir() + "/oc_using", "source", true);
    std::string b = MakeTable(OrvTestTempDir() + "/oc_using", "target", false);
    ASSERT_EQ(RunText("Open Table " + Q(a) + " Open Table " + Q(b)), 1) << OrvTestQueuedIds();
    const char* names[] = {"Name"};
    const int types[] = {kValString};
    const int widths[] = {10};
    ASSERT_NE(MinTableOpen("NoObjects", 1, names, types, widths), nullptr);
    // The refused statement comes first, while target has no map part, and must leave it fit for
    // the successful one that follows.
    EXPECT_EQ(RunText("Create Map For target Using NoObjects"), 0);
    EXPECT_TRUE(ErrIsQueued(1584)) << OrvTestQueuedIds();
    ErrClear();
    ASSERT_EQ(RunText("Create Map For target Using source"), 1) << OrvTestQueuedIds();
    BaseTableRec* made = BaseTableOf(static_cast<const TableRec*>(Find("target")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CSysGetType(&made->mapPart.coordsys), 1);
}

TEST_F(OpenClose, DropTableClosesTheTableAndDeletesItsFiles) {
    std::string tab = MakeTable(OrvTestTempDir() + "/oc_drop", "springs", true);
    ASSERT_EQ(RunText("Open Table " + Q(tab)), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Drop Table springs"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Find("springs"), nullptr);
    EXPECT_FALSE(PathFileExists(tab.c_str(), kFileKindAnyName));
    // The alias went with the table, so a second drop fails on the name and not on the deleted
    // files.
    EXPECT_EQ(RunText("Drop Table springs"), 0);
    EXPECT_TRUE(ErrIsQueued(311)) << OrvTestQueuedIds();
}

}  // namespace

namespace {

TEST_F(OpenClose, CreateIndexIndexesABaseTableColumnAndDropIndexDropsIt) {
    std::string tab = MakeTable(OrvTestTempDir() + "/oc_index", "mains", false);
    ASSERT_EQ(RunText("Open Table " + Q(tab)), 1) << OrvTestQueuedIds();
    TableRec* t = Find("mains");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(RunText("Create Index On mains (Name)"), 1) << OrvTestQueuedIds();
    // Name is the first entry of kRoadCols, hence column 0.
    EXPECT_NE(t->bases[0]->columns[0].index, nullptr);
    ASSERT_EQ(RunText("Drop Index mains (Name)"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(t->bases[0]->columns[0].index, nullptr);
}

}  // namespace

namespace {

TEST_F(OpenClose, CloseAllInteractiveStopsAtACancelAndClearsThePrintFlag) {
    std::string a = MakeTable(OrvTestTempDir() + "/oc_all2", "kept", false);
    ASSERT_EQ(RunText("Open Table " + Q(a)), 1) << OrvTestQueuedIds();
    KestrelHooks hooks = savedHooks;
    // Cancels only while the interactive flag is set. If the flag were clear when the prompt runs,
    // the answer would be 1, the table would close and the lookup of kept would fail.
    hooks.tableClosePrompt = [](TableRec*, int, int) -> Flag16 { return CloseInteractiveFlag() ? 0 : 1; };
    KestrelSetHooks(&hooks);
    // Set beforehand so that the clearing can be seen; it must happen even though the close was
    // cancelled.
    PrintFlagSet(1);
    EXPECT_EQ(RunText("Close All Interactive"), 1) << OrvTestQueuedIds();
    EXPECT_NE(Find("kept"), nullptr);
    EXPECT_FALSE(PrintFlagGet());
    EXPECT_FALSE(CloseInteractiveFlag());
}

}  // namespace

namespace {

TEST_F(OpenClose, ViewAutomaticShowsTheTableUnderTheAliasItGot) {
    std::string a = MakeTable(OrvTestTempDir() + "/oc_view3a", "brooks", false);
    std::string b = MakeTable(OrvTestTempDir() + "/oc_view3b", "brooks", false);
    ASSERT_EQ(RunText("Open Table " + Q(a) + " As Water"), 1) << OrvTestQueuedIds();
    ViewLog::Get() = ViewLog{};
    KestrelHooks hooks = savedHooks;
    hooks.viewChoice = ViewLog::Choice;
    KestrelSetHooks(&hooks);
    // Water is taken by the first file, so the second opens as Water_2, and the hook must receive
    // that table and not the one that owns the requested alias.
    ASSERT_EQ(RunText("Open Table " + Q(b) + " As Water Interactive View Automatic"), 1)
        << OrvTestQueuedIds();
    ASSERT_NE(Find("Water_2"), nullptr);
    EXPECT_EQ(ViewLog::Get().table, Find("Water_2"));
}

}  // namespace

namespace {

TEST_F(OpenClose, CloseInteractiveAsksAboutPendingEdits) {
    struct Case {
        int answer;  // 0 save, 1 discard, 2 cancel
        bool staysOpen;
        std::int32_t rowsAfter;
    };
    // Cancel keeps the table open, so its row count of -1 is never compared. After a discard the
    // reopened table has 0 rows; after a save it has the 1 inserted row.
    const Case cases[] = {{2, true, -1}, {1, false, 0}, {0, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string tab = MakeTable(OrvTestTempDir() + "/oc_prompt", "edited", false);
        ASSERT_EQ(RunText("Open Table " + Q(tab)), 1) << OrvTestQueuedIds();
        ASSERT_EQ(RunText("Insert Into edited (Name) Values (\"x\")"), 1) << OrvTestQueuedIds();
        // No hook is replaced here, so the answer has to be in place before the close asks its
        // question.
        FrameSetQuestionAnswer(c.answer);
        FrameBoxLogReset();
        EXPECT_EQ(RunText("Close Table edited Interactive"), 1) << OrvTestQueuedIds();
        // TearDown does not reset the answer, so it is put back here before any check can end the
        // test early.
        FrameSetQuestionAnswer(0);
        EXPECT_EQ(Find("edited") != nullptr, c.staysOpen);
        if (c.staysOpen) {
            SessionCloseAll(0);
            continue;
        }
        // Opening again reads the files from disk, so the count shows what the close really wrote.
        ASSERT_EQ(RunText("Open Table " + Q(tab)), 1) << OrvTestQueuedIds();
        EXPECT_EQ(TableRowCount(Find("edited")), c.rowsAfter);
        SessionCloseAll(0);
    }
}

}  // namespace
