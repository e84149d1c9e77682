// Sub-selects in Where conditions (as a value, in In lists, after Any and
// All), the access paths that read their rows, and the row-id index that maps
// base rows to the rows of a query result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/query.h"
#include "kestrel/runstate.h"
#include "kestrel/selectstmt.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/runtext.h"

namespace {

// The first column of every row of an open table, joined by ";".
std::string FirstColumnRows(const char* alias) {
    TableRec* t = nullptr;
    // The bracketed texts cannot equal an expected row list, so a table that is missing or cannot
    // be acquired fails the comparison instead of passing for an empty result.
    if (!FindTableByNameEx(alias, nullptr, &t, 1) || !t) return "<not open>";
    std::string out;
    if (!AcquireTable(t)) return "<no acquire>";
    std::int32_t count = TableRowCount(t);
    for (std::int32_t r = 1; r <= count; ++r) {
        // Row numbers start at 1. A row that cannot be fetched is left out and the walk goes on.
        if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, nullptr)) continue;
        char text[256];
        // The column is read without a row number, so it gives the row fetched just before; the
        // fetch has to come first.
        QueryColumnText(&TableColumns(t)[0], text, sizeof text);
        if (!out.empty()) out += ";";
        out += text;
    }
    ReleaseTable(t);
    return out;
}

// Tests take this count before and after a statement to see which tables it left open.
int OpenTableCount() {
    int n = 0;
    for (TableRec* t = TableUserListFirst(); t; t = t->next) ++n;
    return n;
}

// Towns, their regions and the mayors of some towns.
class SubSelectTest : public ::testing::Test {
  protected:
    // As a fixture member it exists before SetUp runs and lasts until after TearDown, so messages
    // from both are covered.
    QueuedErrors errors;
    std::string dir;
    void SetUp() override {
        dir = OrvTestFolder("subselect");
        // Files of an earlier run would stand in the way of the Create Table statements, so they
        // go first. Sites and zones are made by one test alone but are cleared here with the rest.
        for (const char* name : {"towns", "regions", "mayors", "sites", "zones"})
            for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
                std::remove((dir + "/" + name + ext).c_str());
        // Many expectations rest on this data. Insert order gives the row ids, from Alby as 1 to
        // Fenn as 6. Esk has its region in lower case and must still match "South", and Alby and
        // Fenn share a population of 100 so that sorting has a tie to settle. Adding, moving or
        // changing a row shifts expected results throughout the tests below.
        const std::string program =
            "Create Table Towns (Name Char(20), Region Char(10), Pop Integer, Area Float) File \"" + dir +
            "/towns\"\n"
            "Insert Into Towns Values (\"Alby\", \"North\", 100, 2.5)\n"
            "Insert Into Towns Values (\"Brill\", \"South\", 300, 1.5)\n"
            "Insert Into Towns Values (\"Cray\", \"North\", 200, 4)\n"
            "Insert Into Towns Values (\"Dorn\", \"East\", 50, 1)\n"
            "Insert Into Towns Values (\"Esk\", \"south\", 150, 3)\n"
            "Insert Into Towns Values (\"Fenn\", \"North\", 100, 6)\n"
            "Commit Table Towns\n"
            "Create Table Regions (RName Char(10), Capital Char(20)) File \"" +
            dir +
            "/regions\"\n"
            "Insert Into Regions Values (\"North\", \"Alby\")\n"
            "Insert Into Regions Values (\"South\", \"Brill\")\n"
            "Insert Into Regions Values (\"East\", \"Dorn\")\n"
            "Create Table Mayors (Town Char(20), Mayor Char(20)) File \"" +
            dir +
            "/mayors\"\n"
            "Insert Into Mayors Values (\"Alby\", \"Ann\")\n"
            "Insert Into Mayors Values (\"Brill\", \"Bob\")\n"
            "Insert Into Mayors Values (\"Dorn\", \"Dee\")\n";
        // A fatal failure here keeps the test body from running on incomplete tables; TearDown
        // still runs.
        ASSERT_EQ(RunText(program), 1) << OrvTestQueuedIds();
    }
    void TearDown() override {
        // Close All can leave query tables that a view or sub-select keeps in use, so the loop
        // closes whatever is still listed.
        RunText("Close All");
        for (TableRec* t = TableUserListFirst(); t;) {
            // The next pointer is taken first because the record may be gone after the close.
            TableRec* next = t->next;
            CloseTableRec(t, 1);
            t = next;
        }
        // Reading the ids also empties the queue, so nothing carries over to the next test.
        OrvTestQueuedIds();
    }
};

struct WhereRowsCase {
    const char* where;
    // First-column values in row order, joined as FirstColumnRows joins them; an empty string
    // means no rows.
    const char* rows;
};

// Each is run as "Select Name From Towns Where <where> Into R".
const WhereRowsCase kForms[] = {
    {"Name In (Select Town From Mayors)", "Alby;Brill;Dorn"},
    {"Name Not In (Select Town From Mayors)", "Cray;Esk;Fenn"},
    // A parenthesised sub-select is the value of its one row.
    {"Pop > (Select Avg(Pop) From Towns)", "Brill;Cray"},
    {"Pop = (Select Max(Pop) From Towns)", "Brill"},
    {"(Select Count(*) From Mayors) = 3 And Pop < 100", "Dorn"},
    {"Pop >= All (Select Pop From Towns Where Region = \"North\")", "Brill;Cray"},
    {"Pop > Any (Select Pop From Towns Where Region = \"North\")", "Brill;Cray;Esk"},
    // Empty sub-selects: nothing is in them, everything is outside them, All holds.
    {"Name In (Select Capital From Regions Where RName = \"West\")", ""},
    {"Name Not In (Select Capital From Regions Where 1 = 0)", "Alby;Brill;Cray;Dorn;Esk;Fenn"},
    {"Pop < All (Select Pop From Towns Where Pop > 1000)", "Alby;Brill;Cray;Dorn;Esk;Fenn"},
    {"Pop = Any (Select Pop From Towns Where Pop > 1000)", ""},
    // Sub-selects over the outer table itself.
    {"Name In (Select Name From Towns Where Area > 3)", "Cray;Fenn"},
    {"Region In (Select RName From Regions) And Pop > 100", "Brill;Cray;Esk"},
    {"Name In (Select Capital From Towns, Regions Where Towns.Region = Regions.RName And Pop > 120)",
     "Alby;Brill"},
};

TEST_F(SubSelectTest, EachFormGivesItsRows) {
    // The average population is 900 / 6 = 150, so Brill (300) and Cray (200) pass and Esk (150)
    // does not. The North towns have 100, 200 and 100: All with >= therefore needs at least 200,
    // while Any with > needs more than 100, which lets Esk in. In the last form the joined rows
    // are Brill, Cray and Esk, whose regions have the capitals Brill, Alby and Brill.
    for (const WhereRowsCase& c : kForms) {
        std::string text = std::string("Select Name From Towns Where ") + c.where + " Into R";
        ASSERT_EQ(RunText(text), 1) << text << " " << OrvTestQueuedIds();
        EXPECT_EQ(FirstColumnRows("R"), c.rows) << text;
        // R has to be closed here because the next case opens its result under the same name.
        ASSERT_EQ(RunText("Close Table R"), 1) << text;
    }
}

TEST_F(SubSelectTest, SubSelectOverTheOuterTableIsCorrelatedAndKeepsTheOuterRow) {
    ASSERT_EQ(
        RunText("Select Name, Pop From Towns Where Name In (Select Name From Towns Where Pop > 120) Into R"),
        1)
        << OrvTestQueuedIds();
    TableRec* r = OrvTestFindTable("R");
    ASSERT_NE(r, nullptr);
    // Each row found is the row that was tested, not the row the sub-select read last.
    ASSERT_TRUE(AcquireTable(r));
    // Both selects read Towns, so the inner one moves the row that the outer one is testing. Names
    // are paired with populations because a row that was not put back could show up in either
    // column.
    std::string seen;
    for (std::int32_t row = 1; row <= TableRowCount(r); ++row) {
        // Unlike FirstColumnRows, which skips a row it cannot fetch, this ends the test.
        ASSERT_TRUE(FetchRow(r, kFetchRow, row, nullptr, nullptr, nullptr));
        char name[64], pop[64];
        QueryColumnText(&TableColumns(r)[0], name, sizeof name);
        QueryColumnText(&TableColumns(r)[1], pop, sizeof pop);
        seen += std::string(name) + "=" + pop + " ";
    }
    ReleaseTable(r);
    EXPECT_EQ(seen, "Brill=300 Cray=200 Esk=150 ");
}

TEST_F(SubSelectTest, TheSubSelectTableStaysOpenEvenWhenEmpty) {
    // Counted after SetUp, so the base tables are already included and the difference comes from
    // the Select alone.
    int before = OpenTableCount();
    ASSERT_EQ(RunText("Select Name From Towns Where Name In (Select Town From Mayors Where 1 = 0) Into R"), 1)
        << OrvTestQueuedIds();
    // The sub-select's result and R.
    EXPECT_EQ(OpenTableCount(), before + 2);
    EXPECT_EQ(FirstColumnRows("R"), "");
}

TEST_F(SubSelectTest, TheOuterSelectRecordsTheSubSelectsTables) {
    ASSERT_EQ(
        RunText("Select Name From Towns Where Name In (Select Town From Mayors Where Mayor <> \"Dee\") And "
                "Pop > 0 Into R"),
        1)
        << OrvTestQueuedIds();
    TableRec* r = OrvTestFindTable("R");
    ASSERT_NE(r, nullptr);
    // The sub-select's table is recorded apart from the outer one: the list of tables further down
    // holds Towns and no Mayors.
    EXPECT_EQ(HandleText(r->queryDef.subSelectTables), "Mayors");
    // The dot after the name shows that a file path with its extension is recorded, not just the
    // table name.
    EXPECT_NE(HandleText(r->queryDef.subSelectPaths).find("/mayors."), std::string::npos)
        << HandleText(r->queryDef.subSelectPaths);
    // The Where text is the whole condition, the sub-select included.
    std::string where = HandleText(r->queryDef.where);
    EXPECT_NE(where.find("Mayors"), std::string::npos) << where;
    EXPECT_NE(where.find("Pop > 0"), std::string::npos) << where;
    EXPECT_EQ(HandleText(r->queryDef.tables), "Towns ");
    // Leaving out Dee removes Dorn, and every population is above 0, so two towns remain.
    EXPECT_EQ(FirstColumnRows("R"), "Alby;Brill");
}

struct SubSelectErrorCase {
    const char* text;
    const char* ids;  // the first message numbers queued
};

// 578 is for more than one column, and 879 for a sub-select used as a value that gives three rows
// or none instead of one. 919 covers a second sub-select, whether beside the first or nested in
// it. 970 is for a sub-select outside a Select's condition, and 906 for comparing the number Pop
// with the text Town. An unknown table queues 311 first and then 878.
const SubSelectErrorCase kErrors[] = {
    {"Select Name From Towns Where Name In (Select Town, Mayor From Mayors)", "578"},
    {"Select Name From Towns Where Name = (Select Town From Mayors)", "879"},
    {"Select Name From Towns Where Name = (Select Town From Mayors Where 1 = 0)", "879"},
    {"Select Name From Towns Where Name In (Select Town From Nowhere)", "311,878"},
    {"Select Name From Towns Where Name In (Select Town From Mayors) Or Pop In (Select Pop From Towns)",
     "919"},
    // One sub-select to a condition: the sub-select's own condition holds none.
    {"Select Name From Towns Where Name In (Select Town From Mayors Where Town In (Select Capital From "
     "Regions))",
     "919"},
    {"Print 1 In (Select Town From Mayors)", "970"},
    {"Select Name From Towns Where Pop In (Select Town From Mayors)", "906"},
};

TEST_F(SubSelectTest, ErrorsAreReported) {
    for (const SubSelectErrorCase& c : kErrors) {
        // Taken anew for each case, since some errors are not checked for tables they leave open.
        int before = OpenTableCount();
        EXPECT_EQ(RunText(c.text), 0) << c.text;
        // Reading empties the queue, so each case sees its own messages.
        std::string ids = OrvTestQueuedIds();
        // Compared as a prefix: further messages may follow the listed ones.
        EXPECT_EQ(ids.substr(0, std::strlen(c.ids)), c.ids) << c.text << " gave " << ids;
        // A sub-select refused for its shape leaves no table behind.
        if (std::strcmp(c.ids, "578") == 0 || std::strcmp(c.ids, "879") == 0) {
            // To find that there is not exactly one row, the sub-select has to be run first, so
            // its result must be closed again on the way out.
            EXPECT_EQ(OpenTableCount(), before) << c.text;
        }
    }
}

TEST_F(SubSelectTest, IndexAndRowIdPathsReadTheSubSelectRows) {
    // Name gets an index and Pop does not, so conditions on Pop have to be tested on the rows
    // themselves.
    ASSERT_EQ(RunText("Create Index On Towns (Name)"), 1) << OrvTestQueuedIds();
    struct PlanCase {
        const char* where;
        int kind;
        const char* rows;
    };
    // The third case shows that the index only proposes rows: it finds Alby, Brill and Dorn, and
    // the Pop test then leaves Brill. The joined sub-select gives Alby three times and Brill
    // twice, yet each comes out once. In the last case the populations 300, 200 and 150 give row
    // ids 30, 20 and 15, all past the six rows, which yields an empty result and no error.
    const PlanCase cases[] = {
        {"Name In (Select Town From Mayors)", kAccessIndex, "Alby;Brill;Dorn"},
        {"Name = (Select Capital From Regions Where RName = \"East\")", kAccessIndex, "Dorn"},
        {"Pop > 100 And Name = Any (Select Town From Mayors)", kAccessIndex, "Brill"},
        // A value that comes twice finds its row once, as without the index.
        {"Name In (Select Capital From Towns, Regions Where Towns.Region = Regions.RName)", kAccessIndex,
         "Alby;Brill;Dorn"},
        {"Name In (Select Town From Mayors Where 1 = 0)", kAccessIndex, ""},
        // Not In and All cannot be served by an index.
        {"Name Not In (Select Town From Mayors)", kAccessNone, "Cray;Esk;Fenn"},
        {"Name = All (Select Town From Mayors Where Town = \"Dorn\")", kAccessNone, "Dorn"},
        // Row ids 2, 1 and 2 (and 6, past no row): each row once, in row order.
        {"RowID In (Select Pop / 50 From Towns Where Pop <= 100)", kAccessRowId, "Alby;Brill"},
        {"RowID = Any (Select Pop / 10 From Towns Where Pop > 100)", kAccessRowId, ""},
    };
    for (const PlanCase& c : cases) {
        std::string text = std::string("Select Name From Towns Where ") + c.where + " Into R";
        ASSERT_EQ(RunText(text), 1) << text << " " << OrvTestQueuedIds();
        // The plan describes the latest Select, so it is read before any other statement runs.
        EXPECT_EQ(QueryLastPlan()->kind, c.kind) << text;
        if (c.kind != kAccessNone) {
            // On these paths the values to look up come from the sub-select, so the plan must
            // refer to it.
            EXPECT_NE(QueryLastPlan()->sub, nullptr) << text;
        }
        EXPECT_EQ(FirstColumnRows("R"), c.rows) << text;
        ASSERT_EQ(RunText("Close Table R"), 1) << text;
    }
}

TEST_F(SubSelectTest, SpatialPathsSearchByEachSubSelectObject) {
    // The first statement below changes the current coordinate system, which outlives this test,
    // so the old one is kept for the end.
    std::uint8_t savedSystem = CurrentCoordSysIndex();
    // Sites a (1, 1) and c (1.5, 0.5) lie in zone near, b (10, 10) in far and d (30, 30) in away,
    // so each point belongs to exactly one zone. One site and one zone get no object at all, to
    // show that such rows match nothing. The object variable carries its value from one RunText
    // call to the next, so the order of the lines matters.
    const char* program[] = {
        "Set CoordSys Earth Projection 1, 104",
        "Dim zoneObj As Object",
        "Create Table Sites (Site Char(10)) File \"__DIR__/sites\"",
        "Create Map For Sites CoordSys Earth Projection 1, 104",
        "Create Point Into Variable zoneObj (1, 1)",
        "Insert Into Sites (Site, Obj) Values (\"a\", zoneObj)",
        "Create Point Into Variable zoneObj (10, 10)",
        "Insert Into Sites (Site, Obj) Values (\"b\", zoneObj)",
        "Insert Into Sites (Site) Values (\"none\")",
        "Create Point Into Variable zoneObj (1.5, 0.5)",
        "Insert Into Sites (Site, Obj) Values (\"c\", zoneObj)",
        "Create Point Into Variable zoneObj (30, 30)",
        "Insert Into Sites (Site, Obj) Values (\"d\", zoneObj)",
        "Commit Table Sites",
        "Create Table Zones (Zone Char(10)) File \"__DIR__/zones\"",
        "Create Map For Zones CoordSys Earth Projection 1, 104",
        "Create Rect Into Variable zoneObj (0, 0) (2, 2)",
        "Insert Into Zones (Zone, Obj) Values (\"near\", zoneObj)",
        "Create Rect Into Variable zoneObj (9, 9) (11, 11)",
        "Insert Into Zones (Zone, Obj) Values (\"far\", zoneObj)",
        "Insert Into Zones (Zone) Values (\"empty\")",
        "Create Rect Into Variable zoneObj (29, 29) (31, 31)",
        "Insert Into Zones (Zone, Obj) Values (\"away\", zoneObj)",
    };
    for (const char* line : program) {
        std::string text = line;
        std::size_t at = text.find("__DIR__");
        // The 7 is the length of the placeholder; lines without it are run unchanged.
        if (at != std::string::npos) text.replace(at, 7, dir);
        ASSERT_EQ(RunText(text), 1) << text << " " << OrvTestQueuedIds();
    }
    // The spatial operators work through these functions, so they must be set before the first
    // case runs. The box tests give exact answers here because the objects are points and upright
    // rectangles.
    ExprSpatialHooks hooks{BoxCentroidWithin, BoxIntersects, BoxEntirelyWithin, nullptr};
    ExprSetSpatialHooks(&hooks);
    struct PlanCase {
        const char* where;
        int kind;
        int op;
        const char* rows;
    };
    // The third case has the sub-select on the left. "Zone contains site" is turned into "site
    // within zone", so the plan reports Within for it. Within All has to hold for every sub-select
    // object, so it gets no spatial path and its operator is not compared.
    const PlanCase cases[] = {
        {"Obj Within Any (Select Obj From Zones Where Zone <> \"away\")", kAccessSpatial, kKwWithin, "a;b;c"},
        {"Obj Within (Select Obj From Zones Where Zone = \"far\")", kAccessSpatial, kKwWithin, "b"},
        {"(Select Obj From Zones Where Zone = \"away\") Contains Obj", kAccessSpatial, kKwWithin, "d"},
        {"Obj Intersects Any (Select Obj From Zones) And Site <> \"a\"", kAccessSpatial, kKwIntersects,
         "b;c;d"},
        // Sub-select rows without objects relate to nothing, and say nothing.
        {"Obj Within Any (Select Obj From Zones Where Zone = \"empty\")", kAccessSpatial, kKwWithin, ""},
        {"Obj Within All (Select Obj From Zones Where Zone = \"near\")", kAccessNone, 0, "a;c"},
    };
    for (const PlanCase& c : cases) {
        std::string text = std::string("Select Site From Sites Where ") + c.where + " Into R";
        ASSERT_EQ(RunText(text), 1) << text << " " << OrvTestQueuedIds();
        EXPECT_EQ(QueryLastPlan()->kind, c.kind) << text;
        if (c.kind == kAccessSpatial) {
            EXPECT_EQ(QueryLastPlan()->op, c.op) << text;
        }
        EXPECT_EQ(FirstColumnRows("R"), c.rows) << text;
        RunText("Close Table R");
    }
    // The hooks are a local variable, so they are taken out again before the function ends.
    ExprSetSpatialHooks(nullptr);
    SetCurrentCoordSysIndex(savedSystem);
}

TEST_F(SubSelectTest, AViewWithASubSelectKeepsItsSubSelectTable) {
    ASSERT_EQ(
        RunText("Create View Led As Select Name, Pop From Towns Where Name In (Select Town From Mayors Where "
                "Mayor <> \"\")"),
        1)
        << OrvTestQueuedIds();
    EXPECT_EQ(FirstColumnRows("Led"), "Alby;Brill;Dorn");
    TableRec* led = OrvTestFindTable("Led");
    ASSERT_NE(led, nullptr);
    // The view's condition reads the sub-select's table, which a plain Close does not take away.
    TableRec* sub = nullptr;
    // The view and its sub-select are the only query tables open here, so the one that is not Led
    // is the sub-select's result.
    for (TableRec* t = TableUserListFirst(); t; t = t->next)
        if (t != led && t->kind == kTableQuery) sub = t;
    ASSERT_NE(sub, nullptr);
    char alias[32];
    StrCopyBounded(alias, sub->alias, sizeof alias);
    // The statement itself succeeds although the table has to stay available to the view.
    ASSERT_EQ(RunText(std::string("Close Table ") + alias), 1) << OrvTestQueuedIds();
    // Changing Towns means the view's condition has to be tested again, which needs the
    // sub-select's rows. Gale has no mayor, so the right answer stays the same; losing the kept
    // table would show up here.
    ASSERT_EQ(RunText("Insert Into Towns Values (\"Gale\", \"East\", 10, 1)"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(FirstColumnRows("Led"), "Alby;Brill;Dorn");
}

TEST_F(SubSelectTest, DerivedRowsOfQueryResults) {
    TableRec* towns = OrvTestFindTable("Towns");
    TableRec* regions = OrvTestFindTable("Regions");
    ASSERT_TRUE(towns && regions);
    // A joined result takes rows from several base tables, so a lookup names the base as well as
    // the row in it.
    BaseTableRec* tb = towns->bases[0];
    BaseTableRec* rb = regions->bases[0];
    ASSERT_EQ(RunText("Select Name From Towns Where Pop > 120 Into Big"), 1) << OrvTestQueuedIds();
    // Descending population puts Brill, Cray and Esk first; the tie at 100 is then settled by
    // name, with Alby before Fenn. Dorn falls below 100 and has no row in the result.
    ASSERT_EQ(RunText("Select Name, Pop From Towns Where Pop >= 100 Order By Pop Desc, Name Into Ordered"), 1)
        << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Select Name, Capital From Towns, Regions Where Towns.Region = Regions.RName Into J"),
              1)
        << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Select Name From Towns Into Plain"), 1) << OrvTestQueuedIds();
    TableRec* big = OrvTestFindTable("Big");
    TableRec* ordered = OrvTestFindTable("Ordered");
    TableRec* j = OrvTestFindTable("J");
    TableRec* plain = OrvTestFindTable("Plain");
    struct Case {
        TableRec* table;
        BaseTableRec* base;
        // Both numbers count from 1; row 0 means that the base row does not appear in the result.
        std::int32_t baseRow, row;
    };
    // Big: Brill (2), Cray (3), Esk (5). Ordered: Brill, Cray, Esk, Alby, Fenn.
    // J: the six towns in order; regions 1, 2, 1, 3, 2, 1.
    const Case cases[] = {
        {big, tb, 2, 1}, {big, tb, 5, 3},     {big, nullptr, 3, 2}, {big, tb, 1, 0},     {big, tb, 99, 0},
        {big, rb, 1, 0}, {ordered, tb, 1, 4}, {ordered, tb, 6, 5},  {ordered, tb, 2, 1}, {ordered, tb, 4, 0},
        {j, tb, 4, 4},   {j, rb, 1, 1},       {j, rb, 2, 2},        {j, rb, 3, 4},       {plain, tb, 5, 5},
    };
    // Region 1 belongs to rows 1, 3 and 6 of J, and the first of them is expected. A null base is
    // accepted for a result with one base table. A base that the result does not use, such as
    // Regions for Big, gives 0, as does a row number past the table.
    for (const Case& c : cases)
        EXPECT_EQ(TableFindDerivedRow(c.table, c.baseRow, c.base), c.row)
            << c.table->alias << " base row " << c.baseRow;
    // A view's index follows its rows when they are found again.
    ASSERT_EQ(RunText("Create View North As Select Name From Towns Where Region = \"North\""), 1)
        << OrvTestQueuedIds();
    TableRec* north = OrvTestFindTable("North");
    // North holds base rows 1, 3 and 6, so Fenn is its third row and base row 7 does not exist
    // yet.
    EXPECT_EQ(TableFindDerivedRow(north, 6, tb), 3);
    EXPECT_EQ(TableFindDerivedRow(north, 7, tb), 0);
    ASSERT_EQ(RunText("Insert Into Towns Values (\"Gale\", \"North\", 10, 1)"), 1) << OrvTestQueuedIds();
    // Gale becomes base row 7 and the fourth row of the view. An index kept from before the insert
    // would still answer 0.
    EXPECT_EQ(TableFindDerivedRow(north, 7, tb), 4);
    EXPECT_EQ(TableFindDerivedRow(north, 6, tb), 3);
    EXPECT_EQ(TableFindDerivedRow(north, 2, tb), 0);
}

TEST_F(SubSelectTest, TheCheckFormBindsWithoutEvaluating) {
    int before = OpenTableCount();
    EXPECT_EQ(SelectCheckText("Select Name, Pop From Towns Where Pop > 100 Order By Pop Into R"), 1)
        << OrvTestQueuedIds();
    // A successful check produces no result table, although the text names one with Into.
    EXPECT_EQ(OrvTestFindTable("R"), nullptr);
    EXPECT_EQ(OpenTableCount(), before);
    // 414 is an unknown column, 311 an unknown table and 571 a sort column number beyond the
    // single column selected. 615 covers both a condition that is missing and words left over
    // after the end of the statement.
    const SubSelectErrorCase bad[] = {
        {"Select Name From Towns Where Nope = 1", "414"}, {"Select Name From Nowhere", "311"},
        {"Select Name From Towns Order By 3", "571"},     {"Select Name From Towns Where", "615"},
        {"Select Name From Towns Into R extra", "615"},
    };
    for (const SubSelectErrorCase& c : bad) {
        EXPECT_EQ(SelectCheckText(c.text), 0) << c.text;
        std::string ids = OrvTestQueuedIds();
        EXPECT_EQ(ids.substr(0, std::strlen(c.ids)), c.ids) << c.text << " gave " << ids;
        // A refused check must not leave tables open either.
        EXPECT_EQ(OpenTableCount(), before) << c.text;
    }
}

}  // namespace

namespace {

// Builds a set from the listed row ids in whatever order they come; reading follows id order. The
// caller owns the handle and frees it with FreeHandle.
IdSet SubIds(std::initializer_list<std::int32_t> ids) {
    IdSet set = nullptr;
    IdSetCreate(&set);
    for (std::int32_t id : ids) IdSetAdd(&set, id);
    return set;
}

TEST_F(SubSelectTest, SelectedRowsBecomeATableWhenSelectionIsNamed) {
    TableRec* towns = OrvTestFindTable("Towns");
    ASSERT_NE(towns, nullptr);
    // A Select's result is the selection.
    ASSERT_EQ(RunText("Select Name From Towns Where Pop > 120"), 1) << OrvTestQueuedIds();
    // The Select gives no name, so its result is picked up as the table opened last.
    TableRec* result = LastOpenedTable();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(SelectionGet()->table, result);
    // The selection can be asked through either table. Row 2 of Towns is Brill, and row 3 of the
    // result is Esk, which is row 5 of Towns.
    EXPECT_EQ(SelectionHasRow(towns, 2), 1);
    EXPECT_EQ(SelectionHasRow(towns, 1), 0);
    EXPECT_EQ(SelectionHasRow(result, 3), 1);
    EXPECT_EQ(IdSetCount(SelectionIds()), 3);
    // Noselect keeps S1 from becoming the selection itself, so the steps that follow still work on
    // the earlier one.
    ASSERT_EQ(RunText("Select Name From Selection Into S1 Noselect"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(FirstColumnRows("S1"), "Brill;Cray;Esk");
    // A row added through the table itself joins the rows selected through the result.
    IdSet extra = SubIds({1});
    // The update names Towns although the selection was made through the result. With 0 as the
    // last argument the ids join those already selected.
    ASSERT_EQ(SelectionUpdate(towns, nullptr, 0, &extra, 1, 0), 1);
    ASSERT_EQ(RunText("Select Name From Selection Into S4 Noselect"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(FirstColumnRows("S4"), "Alby;Brill;Cray;Esk");
    FreeHandle(&extra);
    // FirstColumnRows picked by id: "Selection" is a new table of exactly those rows.
    IdSet picked = SubIds({3, 1});
    // With 1 as the last argument the earlier rows are dropped first, which leaves Alby and Cray.
    ASSERT_EQ(SelectionUpdate(towns, nullptr, 0, &picked, 1, 1), 1);
    // The rows were selected through the table: it may hold other rows.
    EXPECT_EQ(SelectionGet()->table, towns);
    EXPECT_EQ(SelectionGet()->stale, 1);
    ASSERT_EQ(RunText("Select Name From Selection Into S2 Noselect"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(FirstColumnRows("S2"), "Alby;Cray");
    // Naming Selection in the statement above had the stale selection built into a table, and this
    // is that table.
    TableRec* rebuilt = SelectionGet()->table;
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->kind, kTableQuery);
    // Searching backwards from position 0 can match just at the start, so this tests the prefix
    // and leaves the rest of the name open.
    EXPECT_EQ(std::string(rebuilt->alias).rfind("Query", 0), 0u) << rebuilt->alias;
    // Toggling with an id list adds every id of the list.
    IdSet more = SubIds({6, 1});
    // Alby is already selected and stays so: a list is added as a whole, not flipped id by id.
    // Fenn is the one new row.
    ASSERT_EQ(SelectionUpdate(towns, nullptr, 0, &more, 3, 0), 1);
    ASSERT_EQ(RunText("Select Name From Selection Into S3 Noselect"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(FirstColumnRows("S3"), "Alby;Cray;Fenn");
    // Removing them again by list.
    ASSERT_EQ(SelectionUpdate(towns, nullptr, 0, &more, 0, 0), 0);
    ASSERT_EQ(RunText("Select Name From Selection Into S5 Noselect"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(FirstColumnRows("S5"), "Cray");
    FreeHandle(&picked);
    FreeHandle(&more);
}

TEST_F(SubSelectTest, RebuildingSkipsIdsTheSourceNoLongerHolds) {
    // Sorted by population, Big holds Esk, Cray and Brill in that order, which differs from the id
    // order expected of the rebuilt table.
    ASSERT_EQ(RunText("Select Name, Pop From Towns Where Pop > 120 Order By Pop Into Big"), 1)
        << OrvTestQueuedIds();
    TableRec* big = OrvTestFindTable("Big");
    ASSERT_NE(big, nullptr);
    // Dorn (4) and a row past the table are not rows of Big.
    IdSet ids = SubIds({2, 4, 5, 40});
    // The ids are rows of Towns, not row numbers of Big. The update accepts all four without
    // checking them; they are sorted out when the table is built.
    ASSERT_EQ(SelectionUpdate(big, nullptr, 0, &ids, 1, 1), 1);
    char name[32] = {};
    // Rebuilding writes the name of the new table into the buffer, and the lookups below use it.
    ASSERT_EQ(SelectionRebuild(name), 1) << OrvTestQueuedIds();
    // The rows in id order, with the source's columns.
    EXPECT_EQ(FirstColumnRows(name), "Brill;Esk");
    TableRec* made = OrvTestFindTable(name);
    ASSERT_NE(made, nullptr);
    // Name and Pop, the two columns Big selected, and not all four of Towns.
    EXPECT_EQ(made->columnCount, 2);
    FreeHandle(&ids);
    // The query going hands the selection to the table that owns its rows;
    // the ids stay, and the selection table may now hold other rows too.
    ASSERT_EQ(RunText("Close Table Big"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(SelectionGet()->table, OrvTestFindTable("Towns"));
    EXPECT_EQ(SelectionGet()->stale, 1);
    // Ids 4 and 40 are still counted, so the rebuild filtered its output without changing the
    // selection.
    EXPECT_EQ(IdSetCount(SelectionIds()), 4);
    // The base table going takes the selection with it.
    ASSERT_EQ(RunText("Close Table Towns"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(SelectionIsEmpty(), 1);
    EXPECT_EQ(SelectionGet()->table, nullptr);
    // With no source table there is nothing to build from, so the call reports 0.
    EXPECT_EQ(SelectionRebuild(name), 0);
    EXPECT_EQ(RunText("Select * From Selection Into S"), 0);
    // Selection is then refused like the name of a table that is not open.
    EXPECT_EQ(OrvTestQueuedIds().substr(0, 3), "311");
}

TEST_F(SubSelectTest, AnEmptyResultClearsTheSelection) {
    ASSERT_EQ(RunText("Select Name From Towns Where Pop > 120"), 1) << OrvTestQueuedIds();
    // Makes sure that there is a selection to clear; otherwise the last check would hold without
    // the second Select doing anything.
    EXPECT_EQ(SelectionIsEmpty(), 0);
    ASSERT_EQ(RunText("Select Name From Towns Where Pop > 1000"), 1) << OrvTestQueuedIds();
    // Finding no rows is still a success for the statement, but the rows selected before must not
    // remain.
    EXPECT_EQ(SelectionIsEmpty(), 1);
}

}  // namespace
