// Redistricting through the program's statement files: a scripted sequence
// of moves leaves a districts table that equals SQLite's grouping of the
// source rows; the statements' errors; a workspace starts the session again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/docwins/redistrictcase.h"
#include "tests/support/progrun.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reads both exports into SQLite and compares each district's count and sums
// with a GROUP BY of the source rows; prints one line per district and OK.
const char* const kCompare = R"(
import csv, sqlite3, sys
wards = list(csv.reader(open(sys.argv[1], newline='')))[1:]
dists = list(csv.reader(open(sys.argv[2], newline='')))[1:]
db = sqlite3.connect(':memory:')
db.execute('create table w (ward text, pop integer, area real)')
db.executemany('insert into w values (?, ?, ?)', [(r[0], int(r[2]), float(r[3])) for r in wards])
want = {k: (n, p, a) for k, n, p, a in db.execute('select ward, count(*), sum(pop), sum(area) from w group by ward')}
got = {r[0]: (int(float(r[1])), float(r[2]), float(r[3])) for r in dists}
bad = []
for k in sorted(set(want) | set(got)):
    w = want.get(k, (0, 0, 0))
    g = got.get(k)
    print('district', repr(k), 'want', w, 'got', g)
    if g is None or g[0] != w[0] or abs(g[1] - w[1]) > 1e-6 or abs(g[2] - w[2]) > 1e-6:
        bad.append(k)
print('OK' if not bad and len(dists) == len(got) else 'BAD %r' % bad)
)";

std::string RunCompare(const std::string& dir) {
    WriteTextFile(dir + "/compare.py", kCompare);
    ChildSpec spec;
    spec.argv = {"python3", dir + "/compare.py", dir + "/wards.csv", dir + "/districts.csv"};
    spec.outFile = dir + "/compare.txt";
    spec.errFile = dir + "/compare.err";
    ChildProcess p;
    std::string why;
    if (!p.Start(spec, &why) || !p.WaitExit(ScaledMs(20000))) return "python3 did not run: " + why;
    return ReadTextFile(spec.outFile) + ReadTextFile(spec.errFile);
}

const char* const kExports =
    "Export Wards Into \"wards.csv\" Type \"CSV\" Overwrite Titles\n"
    "Export Districts Into \"districts.csv\" Type \"CSV\" Overwrite Titles\n";

TEST(RedistrictProgram, TotalsFollowEveryMoveAsAGroupingOfTheSource) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string moves =
        "Create Redistricter Wards By Ward With Count, Sum(Pop), Percent(Area), Brush\n"
        "Print \"districts \" & TableInfo(Districts, 8)\n"
        // Rows of A with a small population go to a new district North.
        "Select * From Wards Where Pop < 120\n"
        "Set Redistricter Districts Change \"A\" To \"North\" Brush (2, 255, 16777215)\n"
        // The whole selection goes to the target through the menu command.
        "Select * From Wards Where Pop > 150 And Pop < 190\n"
        "Set Redistricter Districts Target \"C\"\n"
        "Run Menu Command 705\n"
        // A district that is removed leaves its rows unassigned.
        "Set Redistricter Districts Add \"South\", Remove \"B\"\n"
        "Select * From Wards Where Pop > 190\n"
        "Set Redistricter Districts Change \"A\" To \"South\", Change \"\" To \"North\"\n"
        // Moving rows to the district they are in changes nothing.
        "Select * From Wards Where Ward = \"North\"\n"
        "Set Redistricter Districts Target \"North\"\n"
        "Run Menu Command 705\n"
        "Print \"moved\"\n";
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + moves + kExports, o, "moves.kws");
    ASSERT_TRUE(r.started) << r.Describe();
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(Has(r.out, "districts 4\n")) << r.Describe();  // A, B, C and the unassigned one
    EXPECT_TRUE(Has(r.out, "moved\n")) << r.Describe();
    const std::string compare = RunCompare(o.workDir);
    EXPECT_TRUE(Has(compare, "\nOK\n") || compare.rfind("OK\n", 0) == 0) << compare;
    EXPECT_TRUE(Has(compare, "'North'")) << compare;
    EXPECT_TRUE(Has(compare, "'South'")) << compare;
    EXPECT_FALSE(Has(compare, "'B'")) << compare;
    EXPECT_TRUE(Has(compare, "district '' want (")) << compare;
}

// Redistrict > Assign Selected Objects run from a statement file moves the
// selection into the target district with its totals; a percentage stays a
// share of the whole source, also after an edit changes that whole.
TEST(RedistrictProgram, TheAssignCommandMovesTheSelectionAndPercentagesKeepTheirWhole) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string moves =
        "Create Redistricter Wards By Ward With Count, Sum(Pop), Percent(Area)\n"
        // Nine rows, three of them in C already.
        "Select * From Wards Where Pop < 60\n"
        "Set Redistricter Districts Target \"C\"\n"
        "Run Menu Command 705\n"
        "Select * From Wards Where Ward = \"C\" Into InC NoSelect\n"
        "Print \"in C \" & TableInfo(InC, 8)\n"
        "Close Table InC\n"
        "Update Wards Set Area = Area * 3 Where RowID = 4\n";
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + moves + kExports, o, "assign.kws");
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(Has(r.out, "in C 16\n")) << r.Describe();
    const std::string compare = RunCompare(o.workDir);
    EXPECT_TRUE(Has(compare, "OK\n")) << compare;
    EXPECT_TRUE(Has(compare, "district 'C' want (16,")) << compare;
    // The browser shows each percentage as its sum times the factor behind
    // the value columns: the shares add up to 100 of the area as it is now.
    WriteTextFile(o.workDir + "/shares.py", R"(
import csv, sys
wards = list(csv.reader(open(sys.argv[1], newline='')))[1:]
dists = list(csv.reader(open(sys.argv[2], newline='')))[1:]
whole = sum(float(r[3]) for r in wards)
shares = [float(r[3]) * float(r[4]) for r in dists]
factors = [float(r[4]) for r in dists]
print('whole', whole, 'shares', shares, 'factors', factors)
# The export writes six significant digits.
ok = abs(sum(shares) - 100) < 1e-3 and all(abs(f - 100 / whole) < 1e-5 for f in factors)
print('SHARES OK' if ok else 'SHARES BAD')
)");
    ChildSpec spec;
    spec.argv = {"python3", o.workDir + "/shares.py", o.workDir + "/wards.csv", o.workDir + "/districts.csv"};
    spec.outFile = o.workDir + "/shares.txt";
    spec.errFile = o.workDir + "/shares.err";
    ChildProcess p;
    std::string why;
    ASSERT_TRUE(p.Start(spec, &why) && p.WaitExit(ScaledMs(20000))) << why;
    const std::string shares = ReadTextFile(spec.outFile) + ReadTextFile(spec.errFile);
    EXPECT_TRUE(Has(shares, "SHARES OK")) << shares;
}

// Edits of the source table made outside the session (statements that
// change the district column or a summed column, new and deleted rows) move
// the totals too: after each the districts still equal the grouping.
TEST(RedistrictProgram, TotalsFollowEditsOfTheSourceMadeOutsideTheSession) {
    struct Case {
        const char* tag;
        const char* edits;
        const char* district;  // a district the edits bring, or null
    };
    const Case cases[] = {
        {"onerow", "Update Wards Set Ward = \"A\" Where RowID = 5\n", nullptr},
        {"wholetable", "Update Wards Set Pop = Pop * 3 + 1, Area = Area / 2\n", nullptr},
        {"newvalue", "Update Wards Set Ward = \"Q\" Where RowID = 7\n", "'Q'"},
        {"selection", "Select * From Wards Where Pop < 60\nUpdate Selection Set Ward = \"C\", Pop = 1\n",
         nullptr},
        {"newrow", "Insert Into Wards (Ward, Name, Pop, Area) Values (\"B\", \"new\", 500, 2.5)\n", nullptr},
        // Rows that come back by undoing the changes give their totals back.
        {"rollback", "Update Wards Set Ward = \"C\"\nRollback Table Wards\n", nullptr},
    };
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        const std::string edits =
            std::string("Create Redistricter Wards By Ward With Count, Sum(Pop), Percent(Area)\n") + c.edits +
            "Print \"edited\"\n";
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + edits + kExports, o,
                                    std::string(c.tag) + ".kws");
        ASSERT_TRUE(r.started) << c.tag << r.Describe();
        ASSERT_EQ(r.exitCode, 0) << c.tag << r.Describe();
        EXPECT_TRUE(Has(r.out, "edited\n")) << c.tag << r.Describe();
        const std::string compare = RunCompare(o.workDir);
        EXPECT_TRUE(Has(compare, "\nOK\n") || compare.rfind("OK\n", 0) == 0) << c.tag << "\n" << compare;
        if (c.district) {
            EXPECT_TRUE(Has(compare, c.district)) << c.tag << "\n" << compare;
        }
    }
}

// In the most recently used order a district that rows leave, out of view
// (the browser follows the districts added last), comes next to the target;
// as made, it keeps its place. The saved session lists its empty districts
// in the browser's order.
TEST(RedistrictProgram, TheMostRecentlyUsedOrderBringsTheDistrictLeftNextToTheTarget) {
    struct Case {
        const char* order;
        const char* first;  // of the empty districts A and E1
        const char* second;
    };
    const Case cases[] = {{"MRU", "Add \"E1\"", "Add \"A\""}, {"Unordered", "Add \"A\"", "Add \"E1\""}};
    for (const Case& c : cases) {
        const std::string moves = std::string("Create Redistricter Wards By Ward With Count Order \"") +
                                  c.order +
                                  "\"\n"
                                  "Set Redistricter Districts Add \"E1\", Add \"E2\"\n"
                                  "Select * From Wards Where Ward = \"A\"\n"
                                  "Set Redistricter Districts Change \"A\" To \"E2\"\n"
                                  "Print WindowInfo(FrontWindow(), 15)\n";
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + moves, {},
                                    std::string(c.order) + ".kws");
        ASSERT_EQ(r.exitCode, 0) << c.order << r.Describe();
        const std::size_t first = r.out.find(c.first), second = r.out.find(c.second);
        ASSERT_NE(first, std::string::npos) << c.order << r.Describe();
        ASSERT_NE(second, std::string::npos) << c.order << r.Describe();
        EXPECT_LT(first, second) << c.order << r.Describe();
    }
}

// One selected row moves with its own totals; a row already in the target
// moves nothing; Redistrict > Set Target From Selection takes the row's
// district as the target.
TEST(RedistrictProgram, OneSelectedRowMovesWithItsOwnTotals) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string moves =
        "Create Redistricter Wards By Ward With Count, Sum(Pop), Percent(Area)\n"
        // Row 4 is in A, row 6 in C already, row 8 in B.
        "Set Redistricter Districts Target \"C\"\n"
        "Select * From Wards Where RowID = 4\n"
        "Run Menu Command 705\n"
        "Select * From Wards Where RowID = 6\n"
        "Run Menu Command 705\n"
        "Select * From Wards Where RowID = 8\n"
        "Run Menu Command 706\n"
        "Select * From Wards Where RowID = 6\n"
        "Run Menu Command 705\n"
        "Select * From Wards Where Ward = \"B\" Into InB NoSelect\n"
        "Print \"in B \" & TableInfo(InB, 8)\n"
        "Close Table InB\n"
        "Print WindowInfo(FrontWindow(), 15)\n";
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + moves + kExports, o, "onerow.kws");
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(Has(r.out, "in B 11\n")) << r.Describe();
    EXPECT_TRUE(Has(r.out, "Target \"B\"")) << r.Describe();
    const std::string compare = RunCompare(o.workDir);
    EXPECT_TRUE(Has(compare, "OK\n")) << compare;
    EXPECT_TRUE(Has(compare, "district 'A' want (9,")) << compare;
    EXPECT_TRUE(Has(compare, "district 'C' want (10,")) << compare;
}

// A district text changed in the districts table (as a cell of its browser
// is edited) renames the district: its source rows and theme value follow. A
// text another district has, and the unassigned district, go back; a count or
// sum typed over is taken again from the source.
TEST(RedistrictProgram, EditingADistrictsTextRenamesTheDistrict) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string edits =
        "Create Redistricter Wards By Ward With Count, Sum(Pop), Sum(Area)\n"
        "Select * From Wards Where RowID < 3\n"
        "Update Districts Set COL1 = \"North\" Where RowID = 1\n"
        "Print \"selected \" & SelectionInfo(3)\n"
        "Update Districts Set COL1 = \"North\" Where RowID = 3\n"
        "Update Districts Set COL1 = \"X\" Where RowID = 4\n"
        "Update Districts Set COL2 = 99 Where RowID = 2\n"
        "Set Redistricter Districts Target \"North\"\n"
        // The theme knows the district by its new text.
        "Set Redistricter Districts \"North\" Brush (2, 255, 16777215)\n"
        "Print \"done\"\n";
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + edits + kExports, o, "rename.kws");
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(Has(r.out, "selected 2\n")) << r.Describe();
    EXPECT_TRUE(Has(r.out, "done\n")) << r.Describe();
    EXPECT_TRUE(Has(r.err, "District North already exists")) << r.Describe();
    const std::string compare = RunCompare(o.workDir);
    EXPECT_TRUE(Has(compare, "OK\n")) << compare;
    EXPECT_TRUE(Has(compare, "district 'North' want (10,")) << compare;
    EXPECT_TRUE(Has(compare, "district 'B' want (10,")) << compare;
    EXPECT_TRUE(Has(compare, "district 'C' want (10,")) << compare;
    EXPECT_TRUE(Has(compare, "district '' want (0,")) << compare;
    EXPECT_FALSE(Has(compare, "'A'")) << compare;
    EXPECT_FALSE(Has(compare, "'X'")) << compare;
}

// A layer added above the source layer after the start: the saved session
// names the source layer where it is then, and starts again over it.
TEST(RedistrictProgram, TheSavedSessionNamesItsLayerWhereItIsNow) {
    const std::string points =
        "Create Table Pts (N Integer) File \"pts.tab\"\n"
        "Create Map For Pts CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Insert Into Pts (N, Obj) Values (1, CreatePoint(3, 3))\n"
        "Commit Table Pts\n";
    const std::string first = points +
                              "Dim w As Integer\nw = FrontWindow()\n"
                              "Create Redistricter Wards By Ward With Count\n"
                              "Add Map Window w Layer Pts\n"
                              "Print WindowInfo(FrontWindow(), 15)\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + first, {}, "first.kws");
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const std::string saved = r.out.substr(std::min(r.out.size(), r.out.find("Create Redistricter")));
    EXPECT_TRUE(Has(saved, "Layer 2 ")) << saved;
    RunResult again =
        RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + points + "Add Map Layer Pts\n" +
                          saved + "Print \"rows \" & TableInfo(Districts, 8)\n",
                      {}, "again.kws");
    ASSERT_EQ(again.exitCode, 0) << again.Describe() << saved;
    EXPECT_TRUE(Has(again.out, "rows 4\n")) << again.Describe() << saved;
}

// A numeric district column: the unassigned district is 0 and new districts
// are numbers.
TEST(RedistrictProgram, ANumericDistrictColumnMovesItsTotalsToo) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string moves =
        "Create Redistricter Wards By Ward With Count, Sum(Pop), Sum(Area)\n"
        "Select * From Wards Where Pop < 100\n"
        "Set Redistricter Districts Change 1 To 7, Change 2 To 7\n"
        "Set Redistricter Districts Remove 3\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + WardsStatements("Integer") + moves + kExports,
                                o, "numeric.kws");
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    const std::string compare = RunCompare(o.workDir);
    EXPECT_TRUE(Has(compare, "OK\n")) << compare;
    EXPECT_TRUE(Has(compare, "'7'")) << compare;
    EXPECT_TRUE(Has(compare, "'0'")) << compare;
}

// Each failing statement reports its message on its own line and ends the run.
TEST(RedistrictProgram, StatementErrorsAreReportedWithTheirLines) {
    struct Case {
        const char* tag;
        const char* before;  // statements run first
        const char* statement;
        const char* message;
    };
    const Case cases[] = {
        {"nosession", "", "Set Redistricter Districts Add \"X\"", "No redistricting session is running"},
        {"notopen", "", "Create Redistricter Nowhere By Ward With Count", "Nowhere is not open"},
        {"badcolumn", "", "Create Redistricter Wards By Shape With Count", "Shape cannot be used"},
        {"badvalue", "", "Create Redistricter Wards By Ward With Average(Pop)", "Syntax error at Average"},
        {"running", "Create Redistricter Wards By Ward With Count\n",
         "Create Redistricter Wards By Ward With Count", "already running"},
        {"othertable", "Create Redistricter Wards By Ward With Count\n", "Set Redistricter Wards Add \"X\"",
         "Wards is not the districts table"},
        {"nodistrict", "Create Redistricter Wards By Ward With Count\n",
         "Set Redistricter Districts Remove \"Nowhere\"", "District Nowhere cannot be found"},
        {"casecounts", "Create Redistricter Wards By Ward With Count\n",
         "Set Redistricter Districts Target \"a\"", "District a cannot be found"},
        {"twice", "Create Redistricter Wards By Ward With Count\n", "Set Redistricter Districts Add \"A\"",
         "District A already exists"},
        {"unassigned", "Create Redistricter Wards By Ward With Count\n",
         "Set Redistricter Districts Remove \"\"", "cannot be found"},
    };
    for (const Case& c : cases) {
        const std::string file = std::string(c.tag) + ".kws";
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + c.before +
                                        c.statement + "\nPrint \"not reached\"\n",
                                    {}, file);
        ASSERT_TRUE(r.started) << c.tag << r.Describe();
        EXPECT_NE(r.exitCode, 0) << c.tag << r.Describe();
        EXPECT_TRUE(Has(r.err, c.message)) << c.tag << r.Describe();
        EXPECT_FALSE(Has(r.out, "not reached")) << c.tag << r.Describe();
    }
}

// At most 1600 districts: a column of 1600 values starts a session, one
// more is refused with both numbers.
TEST(RedistrictProgram, ASessionHoldsAtMost1600Districts) {
    for (const int values : {1600, 1601}) {
        std::string s = std::string(kWorkspaceHeader) +
                        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                        "Create Table Big (D Integer) File \"big.tab\"\n"
                        "Create Map For Big CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n";
        for (int i = 1; i <= values; ++i)
            s += "Insert Into Big (D, Obj) Values (" + std::to_string(i) + ", CreatePoint(" +
                 std::to_string(i % 97) + ", " + std::to_string(i / 97) + "))\n";
        s += "Commit Table Big\nMap From Big\nCreate Redistricter Big By D With Count\n"
             "Print \"districts \" & TableInfo(Districts, 8)\n";
        RunResult r = RunStatements(s, {}, "big.kws");
        ASSERT_TRUE(r.started) << r.Describe();
        if (values == 1600) {
            EXPECT_EQ(r.exitCode, 0) << r.Describe();
            EXPECT_TRUE(Has(r.out, "districts 1601\n")) << r.Describe();  // and the unassigned one
        } else {
            EXPECT_NE(r.exitCode, 0) << r.Describe();
            EXPECT_TRUE(Has(r.err, "would hold 1601 districts; at most 1600")) << r.Describe();
        }
    }
}

// The districts browser's workspace text starts the session again over the
// same districts, with an empty added district and the target kept.
TEST(RedistrictProgram, TheWorkspaceTextStartsTheSessionAgain) {
    const std::string first =
        "Create Redistricter Wards By Ward With Count, Sum(Pop)\n"
        "Set Redistricter Districts Add \"Empty\", Target \"B\"\n"
        "Print WindowInfo(FrontWindow(), 15)\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + first, {}, "first.kws");
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    // The session's own lines, after the table they need.
    const std::string saved = r.out.substr(std::min(r.out.size(), r.out.find("Create Redistricter")));
    EXPECT_TRUE(Has(saved, "Create Redistricter Wards By Ward With Count, Sum(Pop)")) << saved;
    EXPECT_TRUE(Has(saved, "Add \"Empty\"")) << saved;
    EXPECT_TRUE(Has(saved, "Target \"B\"")) << saved;
    EXPECT_FALSE(Has(saved, "Browse")) << saved;
    RunResult again = RunStatements(std::string(kWorkspaceHeader) + WardsStatements() + saved +
                                        "Print \"rows \" & TableInfo(Districts, 8)\n"
                                        "Print WindowInfo(FrontWindow(), 15)\n"
                                        "Set Redistricter Districts Remove \"Empty\"\n"
                                        "Print \"removed\"\n",
                                    {}, "again.kws");
    ASSERT_EQ(again.exitCode, 0) << again.Describe() << saved;
    EXPECT_TRUE(Has(again.out, "rows 5\n")) << again.Describe() << saved;
    EXPECT_TRUE(Has(again.out, "removed\n")) << again.Describe();
    // Written again, the session gives the same text.
    EXPECT_TRUE(Has(again.out, saved)) << again.Describe() << saved;
}

}  // namespace
