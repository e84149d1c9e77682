// Select: result rows of select texts over small tables, joins, grouping,
// ordering, results selected from again, access plans and error messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/query.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "selection/hooks.h"
#include "selection/selection.h"
#include "tables/drilldown.h"
#include "tables/metadata.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/runtext.h"

namespace {

// Every row of an open table, its columns joined by "|", rows by ";".
std::string Rows(const char* alias) {
    TableRec* t = nullptr;
    // Failures come back as marker texts, so a comparison with expected rows shows what went wrong
    // instead of stopping here.
    if (!FindTableByNameEx(alias, nullptr, &t, 1) || !t) return "<not open>";
    std::string out;
    if (!AcquireTable(t)) return "<no acquire>";
    std::int32_t count = TableRowCount(t);
    QueryColumn* columns = TableColumns(t);
    // Rows are numbered from 1. A row that cannot be fetched is passed over and leaves no empty
    // entry in the text.
    for (std::int32_t r = 1; r <= count; ++r) {
        if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, nullptr)) continue;
        // The separator depends on the text so far, not on the row number, so a skipped first row
        // does not produce a leading ";".
        if (!out.empty()) out += ";";
        for (int c = 0; c < t->columnCount; ++c) {
            char text[256];
            // The column is given without a row number: its value is that of the row fetched just
            // above, so the fetch has to come first.
            QueryColumnText(&columns[c], text, sizeof text);
            if (c) out += "|";
            out += text;
        }
    }
    ReleaseTable(t);
    return out;
}

// Needs only the column descriptions, so the table is not acquired and no row is fetched. A name
// can hold a comma itself, as in "WtAvg(Pop,Area)", so the result suits comparison as a whole but
// not splitting.
std::string ColumnNames(const char* alias) {
    TableRec* t = nullptr;
    if (!FindTableByNameEx(alias, nullptr, &t, 1) || !t) return "<not open>";
    std::string out;
    for (int c = 0; c < t->columnCount; ++c) {
        if (c) out += ",";
        out += TableColumns(t)[c].name;
    }
    return out;
}

// Three small tables: towns, their regions and the mayors of some towns.
class SelectTest : public ::testing::Test {
  protected:
    // Keeps errors queued for the length of a test, so that OrvTestQueuedIds can give their
    // numbers.
    QueuedErrors errors;
    std::string dir;
    void SetUp() override {
        dir = OrvTestFolder("select");
        // Each test creates the same three tables in the same folder, so the files of an earlier
        // test are removed first.
        for (const char* name : {"towns", "regions", "mayors"})
            for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
                std::remove((dir + "/" + name + ext).c_str());
        // The values are chosen for the cases below: Alby and Fenn share the population 100 to
        // show how ties are ordered, and Esk's region is "south" in lower case to show that
        // grouping, joining and comparing ignore case. Changing a row changes the expected texts
        // of many tests.
        const std::string program =
            "Create Table Towns (Name Char(20), Region Char(10), Pop Integer, Area Float) File \"" + dir +
            "/towns\"\n"
            "Insert Into Towns Values (\"Alby\", \"North\", 100, 2.5)\n"
            "Insert Into Towns Values (\"Brill\", \"South\", 300, 1.5)\n"
            "Insert Into Towns Values (\"Cray\", \"North\", 200, 4)\n"
            "Insert Into Towns Values (\"Dorn\", \"East\", 50, 1)\n"
            "Insert Into Towns Values (\"Esk\", \"south\", 150, 3)\n"
            "Insert Into Towns Values (\"Fenn\", \"North\", 100, 6)\n"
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
        // A fatal failure in SetUp keeps the test body from running, while TearDown still runs.
        // The streamed ids are evaluated only when the check fails, so a passing check does not
        // touch the queue.
        ASSERT_EQ(RunText(program), 1) << OrvTestQueuedIds();
    }
    void TearDown() override {
        RunText("Close All");
        for (TableRec* t = TableUserListFirst(); t;) {
            TableRec* next = t->next;
            CloseTableRec(t, 1);
            t = next;
        }
        // Called for its side effect: ids queued while closing are taken out and do not reach the
        // next test.
        OrvTestQueuedIds();
    }
};

// One select and the text Rows must give for it. The select has to end in "Into R", because
// ResultRows reads and closes the table of that name.
struct RowsCase {
    const char* select;
    const char* rows;
};

// Some expected values worked out: the mean area of North is (2.5 + 4 + 6) / 3 = 4.16667.
// WtAvg(Pop, Area) is the sum of Pop times Area over the sum of Area, 2600 / 18 = 144.444. An
// aggregate over no rows gives no row at all rather than a count of 0. In the joins Esk's "south"
// meets "South" and so gets Brill and Bob. Cray goes by way of North and Alby to Ann.
const RowsCase kRowsCases[] = {
    {"Select Name, Pop From Towns Where Pop > 120 Into R", "Brill|300;Cray|200;Esk|150"},
    {"Select Name From Towns Where Region = \"NORTH\" Into R", "Alby;Cray;Fenn"},
    {"Select Name, Pop * 2 From Towns Where Pop < 120 And Area > 2 Into R", "Alby|200;Fenn|200"},
    {"Select * From Towns Where Name = \"Dorn\" Into R", "Dorn|East|50|1"},
    // Order By: several keys, directions, equal keys in table order.
    {"Select Name, Pop From Towns Order By Pop Desc, Name Into R",
     "Brill|300;Cray|200;Esk|150;Alby|100;Fenn|100;Dorn|50"},
    {"Select Name, Region From Towns Order By Region, Name Desc Into R",
     "Dorn|East;Fenn|North;Cray|North;Alby|North;Esk|south;Brill|South"},
    {"Select Name, Pop From Towns Order By 2, 1 Desc Into R",
     "Dorn|50;Fenn|100;Alby|100;Esk|150;Cray|200;Brill|300"},
    // Group By: in order of first appearance, text through the collation, the
    // first row's value outside the aggregates.
    {"Select Region, Count(*), Sum(Pop), Avg(Area), Min(Pop), Max(Pop) From Towns Group By Region Into R",
     "North|3|400|4.16667|100|200;South|2|450|2.25|150|300;East|1|50|1|50|50"},
    {"Select Region, Name, Count(*) From Towns Group By 1 Into R", "North|Alby|3;South|Brill|2;East|Dorn|1"},
    {"Select Region \"Area_name\", Count(*) From Towns Group By Area_name Order By 2 Desc Into R",
     "North|3;South|2;East|1"},
    {"Select Pop > 120, Count(*) From Towns Group By Pop > 120 Into R", "F|3;T|3"},
    {"Select WtAvg(Pop, Area), Count(*) From Towns Into R", "144.444|6"},
    {"Select Count(*), Sum(Pop) From Towns Into R", "6|900"},
    {"Select Count(*) From Towns Where Pop > 1000 Into R", ""},
    {"Select Region, Sum(Pop) From Towns Group By Region Order By 2 Into R", "East|50;North|400;South|450"},
    // Joins of two and three tables.
    {"Select Name, Capital From Towns, Regions Where Towns.Region = Regions.RName Into R",
     "Alby|Alby;Brill|Brill;Cray|Alby;Dorn|Dorn;Esk|Brill;Fenn|Alby"},
    {"Select Name, Mayor From Towns, Regions, Mayors Where Towns.Region = Regions.RName And "
     "Regions.Capital = Mayors.Town And Pop > 100 Order By Name Desc Into R",
     "Esk|Bob;Cray|Ann;Brill|Bob"},
    {"Select Mayor, Count(*) From Towns, Regions, Mayors Where Towns.Region = Regions.RName And "
     "Regions.Capital = Mayors.Town Group By Mayor Order By Mayor Into R",
     "Ann|3;Bob|2;Dee|1"},
};

TEST_F(SelectTest, ResultRows) {
    for (const RowsCase& c : kRowsCases) {
        // Fatal, since after a failed select there would be no R to read or close.
        ASSERT_EQ(RunText(c.select), 1) << c.select << " " << OrvTestQueuedIds();
        EXPECT_EQ(Rows("R"), c.rows) << c.select;
        // Frees the name R for the next case.
        ASSERT_EQ(RunText("Close Table R"), 1) << c.select << " " << OrvTestQueuedIds();
        EXPECT_EQ(OrvTestFindTable("R"), nullptr);
    }
}

TEST_F(SelectTest, ColumnNamesFollowAliasesColumnsAndAggregates) {
    ASSERT_EQ(RunText("Select Name, Pop \"People\", Count(*), Sum(Area) From Towns Group By Name Into R"), 1)
        << OrvTestQueuedIds();
    // A plain column gives its own name, a quoted alias replaces it, Count(*) is shortened to
    // "Count" and another aggregate keeps its argument.
    EXPECT_EQ(ColumnNames("R"), "Name,People,Count,Sum(Area)");
}

TEST_F(SelectTest, ResultIsATableToSelectFromAgain) {
    // Big leaves out only Dorn, who has 50. Its five rows add up to 300 + 200 + 150 + 100 + 100 =
    // 850, the total checked below.
    ASSERT_EQ(RunText("Select Name, Pop From Towns Where Pop >= 100 Order By Pop Desc Into Big"), 1)
        << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Select Name From Big Where Pop < 300 Order By Name Into Mid"), 1)
        << OrvTestQueuedIds();
    // Brill's 300 fails the test Pop < 300, and the new order by name replaces the descending
    // population of Big.
    EXPECT_EQ(Rows("Mid"), "Alby;Cray;Esk;Fenn");
    ASSERT_EQ(RunText("Select Count(*), Sum(Pop) From Big Into Total"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Rows("Total"), "5|850");
    // A join result is selected from as one table.
    ASSERT_EQ(RunText("Select Name, Mayor From Towns, Regions, Mayors Where Towns.Region = Regions.RName And "
                      "Regions.Capital = Mayors.Town Into J"),
              1)
        << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Select Name From J Where Mayor = \"Bob\" Order By Name Desc Into Bobs"), 1)
        << OrvTestQueuedIds();
    // Two towns lead to Bob, Brill directly and Esk through the South region; the descending order
    // puts Esk first.
    EXPECT_EQ(Rows("Bobs"), "Esk;Brill");
    // Closing the source takes the results over it along.
    ASSERT_EQ(RunText("Close Table Towns"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestFindTable("Big"), nullptr);
    // Mid was selected from Big and not from Towns, so the closing reaches results at second hand
    // too.
    EXPECT_EQ(OrvTestFindTable("Mid"), nullptr);
}

TEST_F(SelectTest, PlainSelectReadsTheSourceRowsOneToOne) {
    ASSERT_EQ(RunText("Select Name, Area From Towns Into R"), 1) << OrvTestQueuedIds();
    TableRec* r = OrvTestFindTable("R");
    ASSERT_NE(r, nullptr);
    // A select without a condition, grouping or order gets a table kind of its own, and its rows
    // come in the order of the source.
    EXPECT_EQ(r->kind, kTableFourth);
    EXPECT_EQ(Rows("R"), "Alby|2.5;Brill|1.5;Cray|4;Dorn|1;Esk|3;Fenn|6");
}

TEST_F(SelectTest, GroupedResultKinds) {
    ASSERT_EQ(RunText("Select Region, Count(*) From Towns Group By Region Into G1"), 1) << OrvTestQueuedIds();
    // Without an order the groups themselves are the result, held in a base table. With Order By,
    // as in G2, the result is a query over the grouped rows.
    EXPECT_EQ(OrvTestFindTable("G1")->kind, kTableBase);
    ASSERT_EQ(RunText("Select Region, Count(*) From Towns Group By Region Order By Region Into G2"), 1)
        << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestFindTable("G2")->kind, kTableQuery);
}

TEST_F(SelectTest, FetchingPastTheLastGroupEndsTheTable) {
    // An ordered grouping is a query of memory rows: stepping past its last
    // row, or into an empty one, ends it instead of searching on for a row.
    ASSERT_EQ(
        RunText("Select Region, Count(*) From Towns Group By Region Order By Region Into G\n"
                "Fetch Last From G\nFetch Next From G\n"
                "Select Region, Count(*) From Towns Where Pop < 0 Group By Region Order By Region Into E\n"
                "Fetch First From E"),
        1)
        << OrvTestQueuedIds();
    // G has three groups, so the Fetch Next after Fetch Last steps past the third. E has none,
    // since no population is below 0, and its very first fetch ends it.
    EXPECT_TRUE(OrvTestFindTable("G")->endOfTable);
    EXPECT_TRUE(OrvTestFindTable("E")->endOfTable);
}

TEST_F(SelectTest, EmptyResultWithoutIntoLeavesNoTable) {
    // The number of open tables is compared rather than a name, because a select without Into
    // gives no name to look for.
    TableRec* before = TableUserListFirst();
    int count = 0;
    for (TableRec* t = before; t; t = t->next) ++count;
    // Finding nothing is a success: the run returns 1 and only the table is missing.
    ASSERT_EQ(RunText("Select * From Towns Where 1 = 0"), 1) << OrvTestQueuedIds();
    int after = 0;
    for (TableRec* t = TableUserListFirst(); t; t = t->next) ++after;
    EXPECT_EQ(after, count);
    // A name asked for with Into is honoured even when there are no rows, and the table is open
    // with a row count of 0.
    ASSERT_EQ(RunText("Select * From Towns Where 1 = 0 Into Q"), 1) << OrvTestQueuedIds();
    ASSERT_NE(OrvTestFindTable("Q"), nullptr);
    EXPECT_EQ(TableRowCount(OrvTestFindTable("Q")), 0);
}

TEST_F(SelectTest, QuerySeesPendingEdits) {
    // Writes the six towns out first, so that Gale is the one row still pending when the select
    // runs.
    ASSERT_EQ(RunText("Commit Table Towns"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Insert Into Towns Values (\"Gale\", \"East\", 400, 2)"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Select Name From Towns Where Pop > 250 Into R"), 1) << OrvTestQueuedIds();
    // The pending row is tested by the condition like a stored one and comes after the stored
    // rows.
    EXPECT_EQ(Rows("R"), "Brill;Gale");
}

TEST_F(SelectTest, AccessPlanFollowsIndexes) {
    ASSERT_EQ(RunText("Commit Table Towns"), 1) << OrvTestQueuedIds();
    // The same select as the first case below, run before there is an index: the rows are equal
    // and only the plan differs.
    ASSERT_EQ(RunText("Select Name From Towns Where Name = \"Cray\" Into R"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(QueryLastPlan()->kind, kAccessNone);
    EXPECT_EQ(Rows("R"), "Cray");
    // From here Name and Pop have an index while Area has none, which is what the cases tell
    // apart.
    ASSERT_EQ(RunText("Create Index On Towns (Name)"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Create Index On Towns (Pop)"), 1) << OrvTestQueuedIds();
    // The column is counted from 0 in the order of the table, so 0 is Name and 2 is Pop.
    struct PlanCase {
        const char* select;
        int kind;
        int column;
        const char* rows;
    };
    // With Name = "Fenn" And Pop = 100 the index on Pop finds Alby and Fenn, and testing the name
    // then drops Alby. An Or cannot be served by one index: Cray has 200 and would be missed by a
    // search for 100. Row 9 lies beyond the six rows, which gives an empty result and no error.
    // The last name has 28 characters against a column width of 20 and must match nothing.
    const PlanCase cases[] = {
        {"Select Name From Towns Where Name = \"Cray\" Into R", kAccessIndex, 0, "Cray"},
        {"Select Name From Towns Where \"cray\" = Name Into R", kAccessIndex, 0, "Cray"},
        // Of conditions joined by And the last that an index serves is taken; the rest is still tested.
        {"Select Name From Towns Where Pop = 100 And Name = \"Fenn\" Into R", kAccessIndex, 0, "Fenn"},
        {"Select Name From Towns Where Name = \"Fenn\" And Pop = 100 Into R", kAccessIndex, 2, "Fenn"},
        {"Select Name From Towns Where Pop = 100 And Area > 3 Into R", kAccessIndex, 2, "Fenn"},
        {"Select Name From Towns Where Pop = 100 Or Name = \"Cray\" Into R", kAccessNone, 0,
         "Alby;Cray;Fenn"},
        {"Select Name From Towns Where Area = 4 Into R", kAccessNone, 0, "Cray"},
        {"Select Name From Towns Where RowID = 2 Into R", kAccessRowId, 0, "Brill"},
        {"Select Name From Towns Where RowID = 9 Into R", kAccessRowId, 0, ""},
        {"Select Name From Towns Where Name = \"Nowhere at all, far too long\" Into R", kAccessIndex, 0, ""},
    };
    for (const PlanCase& c : cases) {
        ASSERT_EQ(RunText(c.select), 1) << c.select << " " << OrvTestQueuedIds();
        EXPECT_EQ(QueryLastPlan()->kind, c.kind) << c.select;
        // The column means something only for an index plan; the 0 in the other cases is a filler
        // and is not compared.
        if (c.kind == kAccessIndex) {
            EXPECT_EQ(QueryLastPlan()->column, c.column) << c.select;
        }
        EXPECT_EQ(Rows("R"), c.rows) << c.select;
        ASSERT_EQ(RunText("Close Table R"), 1);
    }
}

TEST_F(SelectTest, IndexedJoinGivesTheSameRows) {
    ASSERT_EQ(RunText("Commit Table Regions"), 1) << OrvTestQueuedIds();
    // The index may change how regions are found but not the result: the rows and their order
    // equal those of the join without an index in kRowsCases.
    ASSERT_EQ(RunText("Create Index On Regions (RName)"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Select Name, Capital From Towns, Regions Where Towns.Region = Regions.RName Into R"),
              1)
        << OrvTestQueuedIds();
    EXPECT_EQ(Rows("R"), "Alby|Alby;Brill|Brill;Cray|Alby;Dorn|Dorn;Esk|Brill;Fenn|Alby");
}

struct ErrorCase {
    const char* select;
    const char* ids;  // the message numbers queued, in order
};

// Null ids mean that some error is expected but its number is left open. Column numbers in Group
// By and Order By count from 1, so 0 and a number past the select list are refused. Group By 2 is
// refused because column 2 is an aggregate. Six keys are too many for either clause.
const ErrorCase kErrorCases[] = {
    {"Select * From Nowhere", "311"},
    {"Select * From Towns, Regions", "482"},
    {"Select * From Towns, Mayors, Regions Where Towns.Region = Regions.RName", "722,401"},
    {"Select * From Towns, Regions, Mayors Where Towns.Region = Regions.RName", "723,401"},
    {"Select * From Towns Noselect", "1323"},
    {"Select Sum(Name) From Towns", "906"},
    {"Select Name From Towns Group By Name Desc", "572"},
    {"Select Name From Towns Order By 3", "571"},
    {"Select Name From Towns Group By 0", "317"},
    {"Select Name From Towns Order By Zip", "571"},
    {"Select Region, Count(*) From Towns Group By 1 Order By Name", "571,1308"},
    {"Select Region, Count(*) From Towns Group By 2", "317"},
    {"Select Name, Region, Pop, Area, Name From Towns Group By 1, 2, 3, 4, 5, 1", "316"},
    {"Select Name, Region, Pop, Area, Name From Towns Order By 1, 2, 3, 4, 5, 1", "570"},
    {"Select * From Towns Where Nope = 1", nullptr},
    {"Select Nope From Towns", nullptr},
};

TEST_F(SelectTest, ErrorsAreReportedAndLeaveNoTable) {
    // The open tables are counted once before the loop, so a table left by one failing select
    // shows in the count of that case and of the later ones.
    int before = 0;
    for (TableRec* t = TableUserListFirst(); t; t = t->next) ++before;
    for (const ErrorCase& c : kErrorCases) {
        EXPECT_EQ(RunText(c.select), 0) << c.select;
        std::string ids = OrvTestQueuedIds();
        if (c.ids) {
            // Only the start of the list is compared, so further ids queued after the expected
            // ones do not fail the case.
            EXPECT_EQ(ids.substr(0, std::string(c.ids).size()), c.ids) << c.select << " gave " << ids;
        } else
            EXPECT_FALSE(ids.empty()) << c.select;
        int after = 0;
        for (TableRec* t = TableUserListFirst(); t; t = t->next) ++after;
        EXPECT_EQ(after, before) << c.select;
    }
}

TEST_F(SelectTest, TenFromTablesAtMost) {
    std::string ten = "Select * From Towns";
    // Nine more on top of the first make ten; the select below adds an eleventh, which is one too
    // many.
    for (int i = 0; i < 9; ++i) ten += ", Towns";
    EXPECT_EQ(RunText(ten + ", Towns Where 1 = 1"), 0);
    // Only the first id is checked, as others may follow it.
    EXPECT_EQ(OrvTestQueuedIds().substr(0, 3), "908");
}

}  // namespace

namespace {

TEST_F(SelectTest, SpatialJoinFindsObjectsThroughTheirBounds) {
    // Set CoordSys changes a setting that outlasts the test, so the old one is kept and put back
    // at the end.
    std::uint8_t savedSystem = CurrentCoordSysIndex();
    for (const char* name : {"sites", "zones"})
        for (const char* ext : {".tab", ".dat", ".map", ".id"}) std::remove((dir + "/" + name + ext).c_str());
    // Site a at (1, 1) and c at (1.5, 0.5) lie in the bounds of the line "near", b at (10, 10) in
    // those of "far". "away" holds no site, and the site "none" has no object.
    const std::string program =
        "Set CoordSys Earth Projection 1, 104\n"
        "Dim o As Object\n"
        "Create Table Sites (Site Char(10)) File \"" +
        dir +
        "/sites\"\n"
        "Create Map For Sites CoordSys Earth Projection 1, 104\n"
        "Create Point Into Variable o (1, 1)\n"
        "Insert Into Sites (Site, Obj) Values (\"a\", o)\n"
        "Create Point Into Variable o (10, 10)\n"
        "Insert Into Sites (Site, Obj) Values (\"b\", o)\n"
        "Insert Into Sites (Site) Values (\"none\")\n"
        "Create Point Into Variable o (1.5, 0.5)\n"
        "Insert Into Sites (Site, Obj) Values (\"c\", o)\n"
        "Create Table Zones (Zone Char(10)) File \"" +
        dir +
        "/zones\"\n"
        "Create Map For Zones CoordSys Earth Projection 1, 104\n"
        "Create Line Into Variable o (0, 0) (2, 2)\n"
        "Insert Into Zones (Zone, Obj) Values (\"near\", o)\n"
        "Create Line Into Variable o (9, 9) (11, 11)\n"
        "Insert Into Zones (Zone, Obj) Values (\"far\", o)\n"
        "Create Line Into Variable o (29, 29) (31, 31)\n"
        "Insert Into Zones (Zone, Obj) Values (\"away\", o)\n";
    // The lines are run one by one so that a failure names its statement. Each line ends in a
    // newline, so the search for the next one succeeds until the text is used up. The variable o
    // keeps its object from one run to the next.
    std::size_t from = 0;
    while (from < program.size()) {
        std::size_t end = program.find('\n', from);
        std::string line = program.substr(from, end - from);
        from = end + 1;
        ASSERT_EQ(RunText(line), 1) << line << " " << OrvTestQueuedIds();
    }
    // Box tests take the place of exact geometry, so bounds decide the matches. Site c shows it:
    // (1.5, 0.5) is not on the line from (0, 0) to (2, 2), yet it counts as within "near".
    ExprSpatialHooks hooks{BoxCentroidWithin, BoxIntersects, BoxEntirelyWithin, nullptr};
    ExprSetSpatialHooks(&hooks);
    ASSERT_EQ(RunText("Select Site, Zone From Sites, Zones Where Sites.Obj Within Zones.Obj Into R"), 1)
        << OrvTestQueuedIds();
    // A row without an object matches nothing, so "none" is missing from the result.
    EXPECT_EQ(Rows("R"), "a|near;b|far;c|near");
    ASSERT_EQ(
        RunText("Select Zone, Count(*) From Zones, Sites Where Zones.Obj Contains Sites.Obj Group By Zone "
                "Into Z"),
        1)
        << OrvTestQueuedIds();
    // Zones now comes first in From, so the groups follow its row order. "away" has no match and
    // therefore no group with a count of 0.
    EXPECT_EQ(Rows("Z"), "near|2;far|1");
    ASSERT_EQ(
        RunText(
            "Select Site From Sites, Zones Where Zones.Obj Intersects Sites.Obj And Zone = \"far\" Into I"),
        1)
        << OrvTestQueuedIds();
    EXPECT_EQ(Rows("I"), "b");
    ExprSetSpatialHooks(nullptr);
    SetCurrentCoordSysIndex(savedSystem);
}

}  // namespace

namespace {

TEST_F(SelectTest, CreateViewRegistersItsRows) {
    ASSERT_EQ(RunText("Create View NorthTowns As Select Name, Pop From Towns Where Region = \"North\""), 1)
        << OrvTestQueuedIds();
    // The rows come in table order, since the view gives no order.
    EXPECT_EQ(Rows("NorthTowns"), "Alby|100;Cray|200;Fenn|100");
    ASSERT_EQ(RunText("Select Sum(Pop) From NorthTowns Into S"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Rows("S"), "400");
    ASSERT_EQ(RunText("Create View Joined As Select Name, Capital From Towns, Regions Where Towns.Region = "
                      "Regions.RName"),
              1)
        << OrvTestQueuedIds();
    // Each of the six towns finds exactly one region.
    EXPECT_EQ(TableRowCount(OrvTestFindTable("Joined")), 6);
    struct Case {
        const char* text;
        const char* ids;
    };
    // In turn: a view needs a Where clause, its name must not be that of an open table, and it
    // cannot be made over another view.
    const Case cases[] = {
        {"Create View V As Select * From Towns", "615"},
        {"Create View Towns As Select * From Regions Where 1 = 1", "362"},
        {"Create View V As Select * From NorthTowns Where 1 = 1", "683"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunText(c.text), 0) << c.text;
        std::string ids = OrvTestQueuedIds();
        EXPECT_EQ(ids.substr(0, std::strlen(c.ids)), c.ids) << c.text << " gave " << ids;
        EXPECT_EQ(OrvTestFindTable("V"), nullptr) << c.text;
    }
}

}  // namespace

namespace {

TEST_F(SelectTest, ViewsFollowChangesOfTheirTables) {
    ASSERT_EQ(RunText("Create View NorthTowns As Select Name, Pop From Towns Where Region = \"North\""), 1)
        << OrvTestQueuedIds();
    // A view has the join kind even when it reads a single table.
    EXPECT_EQ(OrvTestFindTable("NorthTowns")->kind, kTableJoin);
    EXPECT_EQ(Rows("NorthTowns"), "Alby|100;Cray|200;Fenn|100");
    // Sets the point the rollback below returns to: the six towns stay and only Gale is undone.
    ASSERT_EQ(RunText("Commit Table Towns"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Insert Into Towns Values (\"Gale\", \"North\", 400, 2)"), 1) << OrvTestQueuedIds();
    // The view was not made again. Its rows are worked out from the table as it is now, so Gale
    // appears at once.
    EXPECT_EQ(Rows("NorthTowns"), "Alby|100;Cray|200;Fenn|100;Gale|400");
    ASSERT_EQ(RunText("Select Sum(Pop) From NorthTowns Into S"), 1) << OrvTestQueuedIds();
    // 100 + 200 + 100 + 400, so a select over the view sees the new row as well.
    EXPECT_EQ(Rows("S"), "800");
    ASSERT_EQ(RunText("Rollback Table Towns"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Rows("NorthTowns"), "Alby|100;Cray|200;Fenn|100");
    // Gale is put back because the joined view below expects it.
    ASSERT_EQ(RunText("Insert Into Towns Values (\"Gale\", \"North\", 400, 2)"), 1) << OrvTestQueuedIds();
    // A joined view follows both of its tables.
    ASSERT_EQ(RunText("Create View Capitals As Select Name, Capital From Towns, Regions Where Towns.Region = "
                      "Regions.RName And Pop >= 200"),
              1)
        << OrvTestQueuedIds();
    EXPECT_EQ(Rows("Capitals"), "Brill|Brill;Cray|Alby;Gale|Alby");
    ASSERT_EQ(RunText("Insert Into Regions Values (\"North\", \"Fenn\")"), 1) << OrvTestQueuedIds();
    // North now has two regions rows, so Cray and Gale appear twice, first with Alby and then with
    // Fenn, while Brill in South is unchanged. The capitals of one town follow the row order of
    // Regions.
    EXPECT_EQ(Rows("Capitals"), "Brill|Brill;Cray|Alby;Cray|Fenn;Gale|Alby;Gale|Fenn");
    struct Case {
        const char* text;
        const char* ids;
    };
    // In turn: a view cannot hold an aggregate, a view cannot be joined with another table in a
    // select, and tables without a condition linking them are refused in a view as they are in a
    // select.
    const Case cases[] = {
        {"Create View V As Select Region, Count(*) From Towns Where Pop > 0", "1324"},
        {"Select * From Capitals, Mayors Where Capitals.Name = Mayors.Town", "483"},
        {"Create View V As Select * From Towns, Mayors Where Towns.Pop > 0", "723,401"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunText(c.text), 0) << c.text;
        std::string ids = OrvTestQueuedIds();
        EXPECT_EQ(ids.substr(0, std::strlen(c.ids)), c.ids) << c.text << " gave " << ids;
        EXPECT_EQ(OrvTestFindTable("V"), nullptr) << c.text;
    }
}

// How columns are bound and named: aggregates by their expression, plain
// columns by the column they read.
TEST_F(SelectTest, ColumnsTakeTheirNamesTypesAndWidths) {
    ASSERT_EQ(
        RunText("Select Count(*), Sum(Pop), Avg(Area) \"Mean\", WtAvg(Pop, Area), Name, Pop * 2 From Towns "
                "Into R"),
        1)
        << OrvTestQueuedIds();
    TableRec* r = OrvTestFindTable("R");
    ASSERT_NE(r, nullptr);
    // An expression without an alias is named by its own text with the blanks taken out, so Pop *
    // 2 becomes "Pop*2".
    EXPECT_EQ(ColumnNames("R"), "Count,Sum(Pop),Mean,WtAvg(Pop,Area),Name,Pop*2");
    QueryColumn* c = TableColumns(r);
    // Five is the length of the heading "Count".
    EXPECT_EQ(c[0].browserWidth, 5);
    ASSERT_EQ(RunText("Select Name, Pop * 2, Region From Towns Where Pop > 0 Into P"), 1)
        << OrvTestQueuedIds();
    TableRec* p = OrvTestFindTable("P");
    c = TableColumns(p);
    // A column that is read directly takes over type and width, here the 20 of Char(20), and can
    // be edited. A computed one has no place to write a new value to, so column 1 is not editable.
    EXPECT_STREQ(c[0].name, "Name");
    EXPECT_EQ(c[0].type, kValString);
    EXPECT_EQ(c[0].displayWidth, 20);
    EXPECT_EQ(c[0].editable, 1);
    EXPECT_STREQ(c[1].name, "Pop*2");
    EXPECT_EQ(c[1].editable, 0);
    EXPECT_EQ(Rows("P"),
              "Alby|200|North;Brill|600|South;Cray|400|North;Dorn|100|East;Esk|300|south;Fenn|200|North");
    // The width grows with the name beyond the display width of 8, up to a limit: 20 letters give
    // 16, and the same name cut to 12 letters gives 12.
    QueryColumn wide{};
    StrCopyBounded(wide.name, "abcdefghijklmnopqrst", sizeof wide.name);
    wide.displayWidth = 8;
    QueryColumnBrowserWidth(&wide);
    EXPECT_EQ(wide.browserWidth, 16);
    wide.name[12] = '\0';
    QueryColumnBrowserWidth(&wide);
    EXPECT_EQ(wide.browserWidth, 12);
}

TEST_F(SelectTest, SelectKeepsTheTextsOfItsClauses) {
    ASSERT_EQ(RunText("Select Name, Pop From Towns Where Pop > 120 Order By Pop Desc Into Big"), 1)
        << OrvTestQueuedIds();
    TableRec* big = OrvTestFindTable("Big");
    ASSERT_NE(big, nullptr);
    // The clause is kept as its tokens, each followed by a blank, which is why there is one before
    // the comma and one at the end. Keywords come out in lower case, as "desc" below. A comparison
    // with the text as typed would fail.
    EXPECT_EQ(HandleText(big->queryDef.fields), "Name , Pop ");
    EXPECT_EQ(HandleText(big->queryDef.tables), "Towns ");
    EXPECT_EQ(HandleText(big->queryDef.where), "Pop > 120 ");
    EXPECT_EQ(HandleText(big->queryDef.order), "Pop desc ");
    EXPECT_EQ(HandleText(big->queryDef.into), "Big ");
    // A clause the select did not have is kept as no text, not as an empty one.
    EXPECT_EQ(HandleText(big->queryDef.group), "<none>");
    // The file path of each source is kept besides its alias; only the end is compared because the
    // folder varies.
    EXPECT_NE(HandleText(big->queryDef.fromPaths).find("/towns."), std::string::npos)
        << HandleText(big->queryDef.fromPaths);
    // A result is no table whose definition can be written back: nothing is kept.
    ASSERT_EQ(RunText("Select Name From Big Where Pop < 300 Group By Name Into Mid"), 1)
        << OrvTestQueuedIds();
    TableRec* mid = OrvTestFindTable("Mid");
    EXPECT_EQ(HandleText(mid->queryDef.fields), "<none>");
    EXPECT_EQ(HandleText(mid->queryDef.where), "<none>");
}

// File scope because the notify hook is a lambda without captures and can reach only such data.
// The same holds for the two counters used by the break hook.
std::vector<std::string> gSelected;
int gBreakCalls = 0;
int gBreakAt = 0;

TEST_F(SelectTest, ResultBecomesTheSelectionUnlessNoselect) {
    // Every change of the selection, as the windows hear of it.
    SelectionHooks saved = *SelectionGetHooks();
    // A copy of the hooks in force with one entry replaced, so the others go on working as before.
    SelectionHooks hooks = saved;
    hooks.notify = [](SelectionNotice* n) {
        TableRec* t = SelectionGet()->table;
        // A mode of 0 marks the selection being cleared; otherwise the selected table is noted by
        // its alias.
        gSelected.push_back(n->mode ? std::string(t ? t->alias : "?") : "<cleared>");
    };
    SelectionSetHooks(&hooks);
    gSelected.clear();
    EXPECT_EQ(RunText("Select * From Towns Where Pop > 120 Into Big"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(RunText("Select * From Towns Where Pop > 120 Into Quiet Noselect"), 1) << OrvTestQueuedIds();
    // An empty result without Into leaves no table to select, so the selection is cleared and that
    // is the second notice.
    EXPECT_EQ(RunText("Select * From Towns Where Pop > 1000"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(RunText("Select * From Towns Where Pop > 1000 Into Q Noselect"), 1) << OrvTestQueuedIds();
    SelectionSetHooks(&saved);
    // Four selects but two notices: the ones ending in Noselect leave the selection alone, whether
    // or not they find rows.
    ASSERT_EQ(gSelected.size(), 2u);
    EXPECT_EQ(gSelected[0], "Big");
    EXPECT_EQ(gSelected[1], "<cleared>");
    EXPECT_EQ(SelectionGet()->table, nullptr);
}

TEST_F(SelectTest, EscapeKeepsTheRowsFoundSoFar) {
    KestrelHooks hooks{};
    // Answers no until the call numbered gBreakAt and yes from then on.
    hooks.userBreak = []() -> Flag16 { return ++gBreakCalls >= gBreakAt ? 1 : 0; };
    KestrelSetHooks(&hooks);
    gBreakCalls = 0;
    // The break is asked for once per row, before the row is taken. The fourth call therefore
    // stops the select with rows 1 to 3 kept.
    gBreakAt = 4;
    FrameBoxLogReset();
    // An interrupted select still succeeds and its result can be used.
    EXPECT_EQ(RunText("Select Name From Towns Where Pop > 0 Into R"), 1) << OrvTestQueuedIds();
    KestrelSetHooks(nullptr);
    EXPECT_EQ(Rows("R"), "Alby;Brill;Cray");
    EXPECT_TRUE(QueryInterrupted());
    EXPECT_EQ(FrameBoxLog()->count, 1);
    char text[256];
    // The expected text is built from the message number, so the check does not depend on the
    // wording.
    TableFormatMessage(text, sizeof text, kMsgQueryInterrupted, nullptr, nullptr);
    EXPECT_STREQ(FrameBoxLog()->lastText, text);
    // The next evaluation starts with the flag cleared.
    EXPECT_EQ(RunText("Select Name From Towns Where Pop > 250 Into R2"), 1) << OrvTestQueuedIds();
    EXPECT_FALSE(QueryInterrupted());
    EXPECT_EQ(Rows("R2"), "Brill");
}

// The walk of a view's combinations one at a time, from the start or from one driving row.
TEST_F(SelectTest, EvaluationWalksCombinationsOneAtATime) {
    ASSERT_EQ(RunText("Create View J As Select Name, Capital From Towns, Regions Where Towns.Region = "
                      "Regions.RName"),
              1)
        << OrvTestQueuedIds();
    TableRec* j = OrvTestFindTable("J");
    TableRec* towns = OrvTestFindTable("Towns");
    TableRec* regions = OrvTestFindTable("Regions");
    // Both sources are held during the walk, because their current rows are read after each step.
    ASSERT_TRUE(AcquireTable(towns) && AcquireTable(regions));
    // Has to precede the evaluation: it sets the walk to its start.
    ASSERT_EQ(QueryRestart(j), 1) << OrvTestQueuedIds();
    std::string seen;
    // Each call moves to the next combination that meets the condition, leaves both tables on
    // their rows, and gives 0 when none is left.
    while (QueryEvaluateRows(j, 0, nullptr)) {
        seen += std::to_string(towns->bases[0]->file.currentRow) + ":" +
                std::to_string(regions->bases[0]->file.currentRow) + " ";
    }
    // Pairs of town row and region row. Towns drives the walk, so its rows ascend: 4:3 is Dorn
    // with East and 5:2 is Esk with South.
    EXPECT_EQ(seen, "1:1 2:2 3:1 4:3 5:2 6:1 ");
    // Limits the walk to the third town, Cray. It has one matching region, so a single step is
    // seen.
    std::int32_t only = 3;
    ASSERT_EQ(QueryInitTemp(j, 3), 1);
    seen.clear();
    while (QueryEvaluateRows(j, 0, &only)) seen += std::to_string(towns->bases[0]->file.currentRow) + " ";
    EXPECT_EQ(seen, "3 ");
    QueryFreeCursors(j);
    // Once the cursors are freed there is no walk to continue, and the call gives 0 instead of
    // failing.
    EXPECT_EQ(QueryEvaluateRows(j, 0, nullptr), 0);
    ReleaseTable(regions);
    ReleaseTable(towns);
}

TEST_F(SelectTest, ConstantObjectsSearchTheMapIndex) {
    std::uint8_t savedSystem = CurrentCoordSysIndex();
    for (const char* ext : {".tab", ".dat", ".map", ".id"}) std::remove((dir + "/spots" + ext).c_str());
    // Run line by line; the folder is filled in for __DIR__ below. The region is a triangle with
    // corners (0, 0), (3, 0) and (0, 3), its first point repeated to close it. Point d at (2.5,
    // 2.5) lies in the triangle's bounds but outside its slanted side, since 2.5 + 2.5 exceeds 3.
    const char* program[] = {
        "Set CoordSys Earth Projection 1, 104",
        "Dim spotPoint As Object",
        "Dim spotBox As Object",
        "Dim spotFar As Object",
        "Create Table Spots (Spot Char(10)) File \"__DIR__/spots\"",
        "Create Map For Spots CoordSys Earth Projection 1, 104",
        "Create Point Into Variable spotPoint (1, 1)",
        "Insert Into Spots (Spot, Obj) Values (\"a\", spotPoint)",
        "Create Point Into Variable spotPoint (10, 10)",
        "Insert Into Spots (Spot, Obj) Values (\"b\", spotPoint)",
        "Insert Into Spots (Spot) Values (\"none\")",
        "Create Point Into Variable spotPoint (1.5, 0.5)",
        "Insert Into Spots (Spot, Obj) Values (\"c\", spotPoint)",
        "Create Point Into Variable spotPoint (2.5, 2.5)",
        "Insert Into Spots (Spot, Obj) Values (\"d\", spotPoint)",
        "Commit Table Spots",
        "Create Region Into Variable spotBox 1 4 (0, 0) (3, 0) (0, 3) (0, 0)",
        "Create Rect Into Variable spotFar (50, 50) (60, 60)",
    };
    for (const char* line : program) {
        std::string text = line;
        std::size_t at = text.find("__DIR__");
        // 7 is the length of "__DIR__".
        if (at != std::string::npos) text.replace(at, 7, dir);
        ASSERT_EQ(RunText(text), 1) << text << " " << OrvTestQueuedIds();
    }
    struct PlanCase {
        const char* select;
        int kind;
        int op;
        const char* rows;
    };
    // With the constant on the left, Contains is turned round and planned as Within on the table's
    // objects. A condition joined by And is tested on the rows the search finds, which drops a and
    // leaves c. The Or rules the search out: b lies outside the bounds and would be missed.
    const PlanCase cases[] = {
        // The search meets d's bounds too; the exact test keeps it out of the triangle.
        {"Select Spot From Spots Where Obj Within spotBox Into R", kAccessSpatial, kKwWithin, "a;c"},
        {"Select Spot From Spots Where spotBox Contains Obj Into R", kAccessSpatial, kKwWithin, "a;c"},
        {"Select Spot From Spots Where Obj Intersects spotBox And Spot <> \"a\" Into R", kAccessSpatial,
         kKwIntersects, "c"},
        {"Select Spot From Spots Where Obj Within spotFar Into R", kAccessSpatial, kKwWithin, ""},
        {"Select Spot From Spots Where Obj Within spotBox Or Spot = \"b\" Into R", kAccessNone, 0, "a;b;c"},
    };
    for (const PlanCase& c : cases) {
        ASSERT_EQ(RunText(c.select), 1) << c.select << " " << OrvTestQueuedIds();
        EXPECT_EQ(QueryLastPlan()->kind, c.kind) << c.select;
        // The operator belongs to spatial plans only, so it is not compared for the case without
        // one.
        if (c.kind == kAccessSpatial) {
            EXPECT_EQ(QueryLastPlan()->op, c.op) << c.select;
        }
        EXPECT_EQ(Rows("R"), c.rows) << c.select;
        RunText("Close Table R");
    }
    SetCurrentCoordSysIndex(savedSystem);
}

TEST_F(SelectTest, DrilldownTablesOpenTheirComponents) {
    for (const char* name : {"dd", "level1"})
        for (const char* ext : {".tab", ".dat", ".map", ".id"}) std::remove((dir + "/" + name + ext).c_str());
    // Level1 is committed and closed again, so it exists as a file but has to be opened by the
    // call under test. The component "Gone" names a file that is not created, to show what a
    // failing component does to the rest.
    const std::string program =
        "Create Table Level1 (Code Char(4)) File \"" + dir +
        "/level1\"\n"
        "Commit Table Level1\n"
        "Close Table Level1\n"
        "Create Table DD (Code Char(4)) File \"" +
        dir +
        "/dd\"\n"
        "Commit Table DD\n"
        "Metadata Table DD SetKey \"\\DDMap\\ComponentMaps\\First\\File\" To \"" +
        dir +
        "/level1.tab\"\n"
        "Metadata Table DD SetKey \"\\DDMap\\ComponentMaps\\First\\LevelID\" To \"States\"\n"
        "Metadata Table DD SetKey \"\\DDMap\\ComponentMaps\\First\\FeatureIDCol\" To \"0\"\n"
        "Metadata Table DD SetKey \"\\DDMap\\ComponentMaps\\First\\FeatureCaptionCol\" To \"2\"\n"
        "Metadata Table DD SetKey \"\\DDMap\\ComponentMaps\\Gone\\File\" To \"" +
        dir +
        "/nowhere.tab\"\n"
        "Metadata Table DD SetKey \"\\DDMap\\HierarchyManager\\IsDLL\" To \"true\"\n"
        "Metadata Table DD SetKey \"\\DDMap\\HierarchyManager\\ID\" To \"levels\"\n"
        "Metadata Table DD SetKey \"\\DDMap\\HierarchyManager\\InitialLevel\" To \"States\"\n";
    ASSERT_EQ(RunText(program), 1) << OrvTestQueuedIds();
    TableRec* dd = OrvTestFindTable("DD");
    ASSERT_NE(dd, nullptr);
    // The last component named cannot be opened: its open is the result.
    EXPECT_EQ(DrilldownOpenComponents(dd), 0);
    DrilldownRec* rec = DrilldownOf(dd);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->components, nullptr);
    const DrilldownComponent* c = rec->components;
    EXPECT_EQ(c->next, nullptr);  // the component that cannot be opened is left out
    EXPECT_EQ(c->table, OrvTestFindTable("Level1"));
    // A component is opened hidden.
    EXPECT_TRUE(c->table && c->table->hidden);
    EXPECT_STREQ(c->levelId, "States");
    // The key holds "0" and the result is column 1, while the caption's "2" is kept as 2.
    EXPECT_EQ(c->featureIdColumn, 1);
    EXPECT_EQ(c->featureCaptionColumn, 2);
    EXPECT_EQ(rec->managerIsLibrary, 1);
    EXPECT_STREQ(rec->managerId, "levels");
    EXPECT_STREQ(rec->currentLevel, "States");
    // The component keys are taken out of the tree as they are read.
    EXPECT_EQ(MetadataFindKey(TableMetadata(dd, 0), "\\DDMap\\ComponentMaps\\First"), nullptr);
    ASSERT_EQ(RunText("Close Table DD"), 1) << OrvTestQueuedIds();
    // Closing the drilldown table does not close its components with it.
    EXPECT_NE(OrvTestFindTable("Level1"), nullptr);
}

}  // namespace

namespace {

// A view kept as a table definition file: its own statements open its tables
// and make the view, which then opens under the file's alias.
TEST_F(SelectTest, ViewOpensFromItsDefinitionFile) {
    // The file must hold the six rows before the table is closed, since the view reads them from
    // there.
    ASSERT_EQ(RunText("Commit Table Towns"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Close Table Towns"), 1) << OrvTestQueuedIds();
    const std::string path = dir + "/bigtowns.tab";
    // Binary mode keeps the line ends exactly as they are written in the text.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A header, a blank line, then ordinary statements. Towns has to be opened before the view
    // that reads it is made.
    std::string text = "!table\n!version 300\n!charset WindowsLatin1\n\nOpen Table \"" + dir +
                       "/towns\" Hide\nCreate View Anything As Select Name, Pop From Towns Where Pop > 120\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ASSERT_EQ(RunText("Open Table \"" + path + "\""), 1) << OrvTestQueuedIds();
    TableRec* view = OrvTestFindTable("bigtowns");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->kind, kTableJoin);
    // The name given in the file's Create View is replaced by the alias taken from the file name,
    // so no table is open under it.
    EXPECT_EQ(OrvTestFindTable("Anything"), nullptr);
    EXPECT_EQ(Rows("bigtowns"), "Brill|300;Cray|200;Esk|150");
    TableRec* towns = OrvTestFindTable("Towns");
    ASSERT_NE(towns, nullptr);
    // Hide in the definition keeps the source out of sight, yet it can still be found by name and
    // edited below.
    EXPECT_TRUE(towns->hidden);
    ASSERT_EQ(RunText("Insert Into Towns Values (\"Gale\", \"East\", 400, 2)"), 1) << OrvTestQueuedIds();
    // A view opened from a file follows later edits like one made by a statement.
    EXPECT_EQ(Rows("bigtowns"), "Brill|300;Cray|200;Esk|150;Gale|400");
    // Opening the file again finds the open view.
    ASSERT_EQ(RunText("Open Table \"" + path + "\""), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Close Table bigtowns"), 1) << OrvTestQueuedIds();
    // The second Open Table did not add another view, so one Close Table is enough to remove it.
    EXPECT_EQ(OrvTestFindTable("bigtowns"), nullptr);
}

}  // namespace
