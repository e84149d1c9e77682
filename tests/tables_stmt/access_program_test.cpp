// Access databases written by the program, from statement files run by the
// built orvanepro, read back with mdbtools' own programs: Create Table of
// every column type into new and shared databases of both versions, edits
// committed and rolled back in a database the tests' writer made, the
// database password, damaged databases, and commits cut short by a kill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/jetwriter.h"
#include "tests/support/mdbcheck.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Runs statement scripts through the built program and compares the Access files it leaves with
// what a separate reader finds in them. A test joins its script from strings, with Quote wrapping
// paths and doubling the quote marks inside them, and the fixture's Run puts the workspace header
// in front. The runs of one test share the fixture's folder, so a definition registered in one run
// can be opened by the next. Results are judged by the program's printed output, by the rows
// mdbtools lists and, where nothing may change, by the bytes of the file.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The rows are stored in the order 3, 1, 2 while the primary key is on ID, so row numbers show
// which order the program follows. The tests expect key order: RowID 1 is Leith, the second row
// stored, and record 2 is Wick, the third.
JetTable TownsFixture() {
    JetTable t;
    t.name = "Towns";
    // ID alone has the fourth value set. The edit test inserts Nairn without an ID and expects 4,
    // one above the highest ID here.
    t.columns = {{"ID", kJetLong, 0, true}, {"Name", kJetText, 30}, {"Pop", kJetLong}, {"Notes", kJetMemo}};
    t.indexes.push_back({"PrimaryKey", {0}, true, true});
    // The 1500-character memo of Leith must come through an update that names only other columns,
    // and the null of Wick must read back as an empty field.
    t.rows = {{JetNumber(3), JetText("Oban"), JetNumber(8000), JetText("west coast")},
              {JetNumber(1), JetText("Leith"), JetNumber(27000), JetText(std::string(1500, 'h'))},
              {JetNumber(2), JetText("Wick"), JetNumber(7000), JetNull()}};
    return t;
}

// Two rows and no index. Mostly this is the neighbour that edits of Towns must leave alone;
// mdbtools lists it as three lines, the column names and the two rows.
JetTable ParksFixture() {
    JetTable t;
    t.name = "Parks";
    t.columns = {{"Label", kJetText, 10}, {"Acres", kJetDouble}};
    t.rows = {{JetText("Holyrood"), JetNumber(650)}, {JetText("Meadows"), JetNumber(63.5)}};
    return t;
}

}  // namespace

class AccessProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        PrepareRunFolders(&options);
        dir = options.workDir;
    }
    RunResult Run(const std::string& body) {
        return RunStatements(std::string(kWorkspaceHeader) + body, options);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // The statement that opens a definition of the folder under an alias.
    std::string Open(const std::string& definition, const std::string& alias) const {
        return "Open Table " + Quote(Path(definition)) + " As " + alias + "\n";
    }
    // A table of a database registered into a definition of the folder.
    ::testing::AssertionResult Register(const std::string& db, const std::string& table,
                                        const std::string& definition) {
        RunResult r = Run("Register Table " + Quote(db) + " Type ACCESS Table " + Quote(table) + " Into " +
                          Quote(Path(definition)) + "\n");
        if (!r.Succeeded()) return ::testing::AssertionFailure() << r.Describe();
        return ::testing::AssertionSuccess();
    }
    // A database of the tests' writer holding Towns and Parks, Towns
    // registered into towns.TAB; `parks` gets the Parks rows mdbtools reads.
    ::testing::AssertionResult TownsAndParks(const std::string& db, std::vector<std::string>* parks) {
        if (!JetWriteDatabase(db, 4, {TownsFixture(), ParksFixture()}))
            return ::testing::AssertionFailure() << "cannot write " << db;
        *parks = MdbToolRows(db, "Parks");
        if (parks->size() != 3u) return ::testing::AssertionFailure() << "mdb-export cannot read Parks";
        return Register(db, "Towns", "towns.TAB");
    }
    RunOptions options;
    std::string dir;
};

TEST_F(AccessProgram, CreateTableWritesEveryColumnTypeIntoNewAndSharedDatabases) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string columns =
        "(Name Char(20), Budget Decimal(20,4), Share Decimal(10,2), Area Float, Pop Integer, Rank SmallInt, "
        "Founded Date, Capital Logical)";
    // The first character of the version names the database file and picks the expected mdb-ver
    // answer, so "4.0" makes towns4.mdb. The .TAB names do not vary, so the second pass writes
    // over the definitions of the first.
    for (const char* version : {"4.0", "3.0"}) {
        SCOPED_TRACE(version);
        const std::string db = Path(std::string("towns") + version[0] + ".mdb");
        // The first Create Table makes the database in the given version. The second names the
        // same file with no Version clause and has to add its table there without disturbing
        // Towns.
        RunResult r =
            Run("Create Table Towns " + columns + " File " + Quote(Path("towns.TAB")) +
                " Type ACCESS Database " + Quote(db) + " Version " + version + " Table \"Towns\"\n" +
                "Insert Into Towns (Name, Budget, Share, Area, Pop, Rank, Founded, Capital) Values "
                "(\"Leith\", 12.3456, 1.25, 3.5, 27000, 300, \"19000101\", \"T\")\n"
                "Insert Into Towns (Name) Values (\"Oban\")\n"
                "Commit Table Towns\n"
                "Create Table Other (Label Char(5)) File " +
                Quote(Path("other.TAB")) + " Type ACCESS Database " + Quote(db) +
                " Table \"Other\"\n"
                "Insert Into Other (Label) Values (\"x\")\n"
                "Commit Table Other\n"
                "Print TableInfo(Towns, 8) + \" \" + TableInfo(Other, 8)\n");
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, "2 1\n");
        EXPECT_EQ(MdbToolTables(db), (std::vector<std::string>{"Towns", "Other"}));
        const std::string schema = MdbToolSchema(db, "Towns");
        // ORV_ID is not in the Create Table list; the program adds it in front. Each entry
        // includes the tabs mdbtools prints between name and type, so a type is matched only next
        // to its own column.
        for (const char* field :
             {"[ORV_ID]\t\t\tLong Integer", "[Name]\t\t\tText (20)", "[Budget]\t\t\tCurrency",
              "[Share]\t\t\tDouble", "[Area]\t\t\tDouble", "[Pop]\t\t\tLong Integer", "[Rank]\t\t\tInteger",
              "[Founded]\t\t\tDateTime", "[Capital]\t\t\tBoolean"})
            EXPECT_NE(schema.find(field), std::string::npos) << field << "\n" << schema;
        // The second row was given a name only. Its numbers come back as 0, the currency as
        // 0.0000, the logical as 0 and the date as an empty field.
        EXPECT_EQ(MdbToolRows(db, "Towns"),
                  (std::vector<std::string>{"ORV_ID|Name|Budget|Share|Area|Pop|Rank|Founded|Capital",
                                            "1|Leith|12.3456|1.25|3.5|27000|300|1900-01-01|1",
                                            "2|Oban|0.0000|0|0|0|0||0"}));
        EXPECT_EQ(MdbToolRows(db, "Other"), (std::vector<std::string>{"ORV_ID|Label", "1|x"}));
        RunResult ver = RunTool({"mdb-ver", db}, dir);
        EXPECT_EQ(ver.out, version[0] == '4' ? "JET4\n" : "JET3\n");
        // The definition names the table and its database; a decimal other than (20, 4) became float.
        const std::string def = ReadTextFile(Path("towns.TAB"));
        EXPECT_NE(def.find("Type ACCESS Table \"Towns\""), std::string::npos) << def;
        EXPECT_NE(def.find("Share Float"), std::string::npos) << def;
        // Cutting off the folder and its slash leaves just a name such as towns4.mdb, so the check
        // holds whether the definition keeps the full path or a relative one.
        EXPECT_NE(def.find(db.substr(dir.size() + 1)), std::string::npos) << def;
        // Made again, the table replaces its namesake and keeps the other.
        r = Run("Create Table Towns (Name Char(8)) File " + Quote(Path("towns.TAB")) +
                " Type ACCESS Database " + Quote(db) + " Table \"Towns\"\n");
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        // Only the line of column names is left: the old columns went together with the two old
        // rows.
        EXPECT_EQ(MdbToolRows(db, "Towns"), (std::vector<std::string>{"ORV_ID|Name"}));
        EXPECT_EQ(MdbToolRows(db, "Other"), (std::vector<std::string>{"ORV_ID|Label", "1|x"}));
    }
    // Without a Database clause the database is named after the definition.
    RunResult r =
        Run("Create Table Plain (A Integer) File " + Quote(Path("plain.TAB")) + " Type ACCESS Table \"P\"\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(MdbToolTables(Path("plain.mdb")), (std::vector<std::string>{"P"}));
}

TEST_F(AccessProgram, EditsOfADatabaseAnotherWriterMadeReadBackTheSame) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string db = Path("shared.mdb");
    ASSERT_TRUE(JetWriteDatabase(db, 4, {TownsFixture(), ParksFixture()}));
    const std::vector<std::string> parks = MdbToolRows(db, "Parks");
    ASSERT_EQ(parks.size(), 3u);
    // The table registered and edits rolled back leave the file as it was.
    const std::string before = ReadTextFile(db);
    ASSERT_TRUE(Register(db, "Towns", "towns.TAB"));
    RunResult r = Run(Open("towns.TAB", "Towns") +
                      "Insert Into Towns (Name, Pop) Values (\"Nairn\", 10000)\n"
                      "Update Towns Set Pop = 1 Where RowID = 2\n"
                      "Rollback Table Towns\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(ReadTextFile(db), before);
    // Committed: an inserted, a rewritten and a deleted row (Edit > Clear in a browser).
    r = Run(Open("towns.TAB", "Towns") +
            "Insert Into Towns (Name, Pop) Values (\"Nairn\", 10000)\n"
            "Update Towns Set Pop = 27500, Name = \"Leith and Portobello\" Where RowID = 1\n"
            "Commit Table Towns\n"
            "Browse * From Towns\n"
            "Select * From Towns Where RowID = 3\n"
            "Run Menu Command 205\n"
            "Commit Table Towns\n"
            "Fetch Rec 4 From Towns\n"
            "Print Towns.ID + \" \" + Towns.Name\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "4 Nairn\n");
    std::vector<std::string> towns = MdbToolRows(db, "Towns");
    ASSERT_EQ(towns.size(), 4u);
    std::sort(towns.begin() + 1, towns.end());
    EXPECT_EQ(towns[0], "ID|Name|Pop|Notes");
    EXPECT_EQ(towns[1], "1|Leith and Portobello|27500|" + std::string(1500, 'h'));
    EXPECT_EQ(towns[2], "2|Wick|7000|");
    EXPECT_EQ(towns[3], "4|Nairn|10000|");
    EXPECT_EQ(MdbToolRows(db, "Parks"), parks);
    // The program reads back what mdbtools reads.
    const std::string printRow = "Print Towns.ID + \"|\" + Towns.Name + \"|\" + Towns.Pop\n";
    r = Run(Open("towns.TAB", "Towns") + "Fetch First From Towns\n" + printRow + "Fetch Next From Towns\n" +
            printRow + "Fetch Next From Towns\n" + printRow +
            "Fetch Next From Towns\n"
            "Print EOT(Towns)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "1|Leith and Portobello|27500\n2|Wick|7000\n4|Nairn|10000\nT\n");
}

TEST_F(AccessProgram, APasswordProtectsTheDatabaseAndStaysOutOfEveryFile) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string db = Path("secret.mdb");
    RunResult r = Run("Create Table Vault (Item Char(10)) File " + Quote(Path("vault.TAB")) +
                      " Type ACCESS Database " + Quote(db) +
                      " Table \"Vault\" Password \"Open Sesame\"\n"
                      "Insert Into Vault (Item) Values (\"gold\")\n"
                      "Commit Table Vault\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(MdbToolRows(db, "Vault"), (std::vector<std::string>{"ORV_ID|Item", "1|gold"}));
    for (const char* file : {"vault.TAB", "secret.mdb", "test.kws.log"}) {
        const std::string text = ReadTextFile(Path(file));
        EXPECT_EQ(text.find("Open Sesame"), std::string::npos) << file;
    }
    // Without it, or with a wrong one, the table does not open, and the reason says why.
    r = Run("Close All\n" + Open("vault.TAB", "Vault"));
    EXPECT_FALSE(r.Succeeded());
    EXPECT_NE(r.err.find("Not a valid password"), std::string::npos) << r.Describe();
    EXPECT_EQ(r.err.find("Open Sesame"), std::string::npos);
    r = Run(Open("vault.TAB", "Vault Password \"open sesame\""));
    EXPECT_FALSE(r.Succeeded());
    r = Run(Open("vault.TAB", "Vault Password \"Open Sesame\"") +
            "Insert Into Vault (Item) Values (\"silver\")\n"
            "Commit Table Vault\n"
            "Print TableInfo(Vault, 8)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(MdbToolRows(db, "Vault").size(), 3u);
}

TEST_F(AccessProgram, DamagedDatabasesAreRefusedAndNeverMadeWorse) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string good = Path("good.mdb");
    ASSERT_TRUE(JetWriteDatabase(good, 4, {TownsFixture(), ParksFixture()}));
    ASSERT_TRUE(Register(good, "Parks", "parks.TAB"));
    const std::string bytes = ReadTextFile(good);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string badCatalog = bytes;
    badCatalog[2 * 4096] = '\x05';
    const Case cases[] = {{"cut short", bytes.substr(0, 5 * 4096 + 17)},
                          {"catalog", badCatalog},
                          {"no database", std::string(8 * 4096, 'z')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteTextFile(good, c.bytes));
        RunResult r = Run(Open("parks.TAB", "Parks") +
                          "Insert Into Parks (Label, Acres) Values (\"Inch\", 1)\n"
                          "Commit Table Parks\n");
        EXPECT_FALSE(r.Succeeded());
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(ReadTextFile(good), c.bytes);
    }
}

// A database the program may not write opens read-only: its table reads,
// edits are refused with the reason, and the file stays as it was.
TEST_F(AccessProgram, ADatabaseThatCannotBeWrittenIsReadOnly) {
    const std::string db = Path("locked.mdb");
    ASSERT_TRUE(JetWriteDatabase(db, 3, {TownsFixture(), ParksFixture()}));
    ASSERT_TRUE(Register(db, "Towns", "towns.TAB"));
    ASSERT_EQ(chmod(db.c_str(), 0444), 0);
    const std::string before = ReadTextFile(db);
    RunResult r = Run(Open("towns.TAB", "Towns") +
                      "Fetch Rec 2 From Towns\n"
                      "Print Towns.Name\n"
                      "Insert Into Towns (Name, Pop) Values (\"Nairn\", 1)\n"
                      "Commit Table Towns\n");
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.out, "Wick\n") << r.Describe();
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(ReadTextFile(db), before);
    chmod(db.c_str(), 0644);
}

// The program is killed at random points of a large commit: the database
// and the table read afterwards hold every record or none of the new ones,
// and the next commit finds the table whole.
TEST_F(AccessProgram, AKillDuringACommitLosesNothing) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string db = Path("killed.mdb");
    ASSERT_TRUE(JetWriteDatabase(db, 4, {TownsFixture(), ParksFixture()}));
    ASSERT_TRUE(Register(db, "Towns", "towns.TAB"));
    // A native table of 3000 rows is the batch the commit adds.
    std::string rows = "Create Table Big (Name Char(20), Pop Integer) File " + Quote(Path("big.TAB")) + "\n";
    for (int i = 0; i < 3000; ++i)
        rows += "Insert Into Big (Name, Pop) Values (\"New town\", " + std::to_string(i) + ")\n";
    rows += "Commit Table Big\n";
    RunResult r = Run(rows);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string batch = "Open Table " + Quote(Path("big.TAB")) + "\n" + Open("towns.TAB", "Towns") +
                              "Insert Into Towns (Name, Pop) Select Name + \" \" + RowID, Pop From Big\n"
                              "Update Towns Set Pop = Pop + 1 Where RowID = 2\n"
                              "Print \"commit\"\n"
                              "Commit Table Towns\n"
                              "Print \"done\"\n";
    ASSERT_TRUE(WriteTextFile(Path("batch.kws"), std::string(kWorkspaceHeader) + batch));
    std::mt19937 random(20261229);
    std::size_t expected = 3;
    int killedMidway = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        RunningProgram program;
        std::string why;
        ASSERT_TRUE(program.Start({"batch.kws"}, options, &why)) << why;
        ASSERT_TRUE(WaitUntil(
            [&] { return program.Out().find("commit") != std::string::npos || !program.Running(); }, 30000));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        const bool finished = program.Out().find("done") != std::string::npos;
        program.Process().Kill();
        // Every record or none of the batch, readable as a whole.
        std::vector<std::string> rows = MdbToolRows(db, "Towns");
        ASSERT_FALSE(rows.empty());
        const std::size_t records = rows.size() - 1;
        EXPECT_TRUE(records == expected || records == expected + 3000) << records << " after " << expected;
        if (records == expected && !finished) ++killedMidway;
        expected = records;
        EXPECT_EQ(MdbToolRows(db, "Parks").size(), 3u);
        // The program reads every record as a row.
        RunResult count = Run(Open("towns.TAB", "Towns") +
                              "Select Count(*) From Towns Into Counted NoSelect\n"
                              "Fetch First From Counted\n"
                              "Print Counted.col1\n");
        ASSERT_TRUE(count.Succeeded()) << count.Describe();
        EXPECT_EQ(count.out, std::to_string(records) + "\n");
    }
    // No copy of a cut commit stays beside the database once a commit has run again.
    r = RunStatements(std::string(kWorkspaceHeader) + batch, options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    RunResult list = RunTool({"ls", "-A", dir}, dir);
    EXPECT_EQ(list.out.find(".killed.mdb."), std::string::npos) << list.out;
    RecordProperty("killed_before_the_rename", killedMidway);
}

// Rows inserted in one commit, then in the next rewritten (some moved by a
// longer text, some twice), deleted and added to, committed or rolled back,
// and changed again: mdbtools reads every value the program wrote.
TEST_F(AccessProgram, ChangesOfRowsWrittenEarlierReadBackWhole) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string db = Path("changes.mdb");
    std::vector<std::string> parks;
    ASSERT_TRUE(TownsAndParks(db, &parks));
    std::string inserts;
    for (int i = 1; i <= 6; ++i)
        inserts += "Insert Into Towns (Name, Pop) Values (\"N" + std::to_string(i) + "\", " +
                   std::to_string(i) + ")\n";
    // The statements' Where takes one row.
    auto update = [](const std::string& set, std::initializer_list<int> rows) {
        std::string text;
        for (int row : rows)
            text += "Update Towns Set " + set + " Where RowID = " + std::to_string(row) + "\n";
        return text;
    };
    const std::string edit = update("Name = Name + \" moved along its page\"", {4, 5, 6, 7}) +
                             update("Pop = Pop * 100", {5, 6}) + update("Pop = Pop + 1", {5}) +
                             "Insert Into Towns (Name, Pop) Values (\"New1\", 70)\n"
                             "Insert Into Towns (Name, Pop) Values (\"New2\", 80)\n" +
                             update("Pop = Pop + 5", {10, 11}) +
                             "Browse * From Towns\n"
                             "Select * From Towns Where RowID = 2 Or RowID = 8\n"
                             "Run Menu Command 205\n";
    // Changed again in commits of their own: a row the commit before moved, a row it added.
    const std::string again = update("Pop = 11", {4}) + "Commit Table Towns\n";
    const std::string againAdded = update("Name = \"New1 again\"", {10}) + "Commit Table Towns\n";
    const std::string notes = std::string(1500, 'h');
    struct Case {
        const char* end;
        std::string after;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"Commit",
         again + againAdded,
         {"1|Leith|27000|" + notes, "10|New1 again|75|", "11|New2|85|", "3|Oban|8000|west coast",
          "4|N1 moved along its page|11|", "5|N2 moved along its page|201|", "6|N3 moved along its page|300|",
          "7|N4 moved along its page|4|", "9|N6|6|"}},
        {"Rollback",
         again,
         {"1|Leith|27000|" + notes, "2|Wick|7000|", "3|Oban|8000|west coast", "4|N1|11|", "5|N2|2|",
          "6|N3|3|", "7|N4|4|", "8|N5|5|", "9|N6|6|"}},
    };
    const std::string fixture = ReadTextFile(db), definition = ReadTextFile(Path("towns.TAB")),
                      rowKeys = ReadTextFile(Path("towns.aid"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        ASSERT_TRUE(WriteTextFile(db, fixture));
        ASSERT_TRUE(WriteTextFile(Path("towns.TAB"), definition));
        ASSERT_TRUE(WriteTextFile(Path("towns.aid"), rowKeys));
        RunResult r = Run(Open("towns.TAB", "Towns") + inserts + "Commit Table Towns\n" + edit + c.end +
                          " Table Towns\n" + c.after);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        std::vector<std::string> rows = MdbToolRows(db, "Towns");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], "ID|Name|Pop|Notes");
        rows.erase(rows.begin());
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> expected = c.rows;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(RunTool({"mdb-count", db, "Towns"}, dir).out, std::to_string(c.rows.size()) + "\n");
        EXPECT_EQ(MdbToolRows(db, "Parks"), parks);
    }
}

// Another program changes the database between two commits of a program
// that keeps its table open: the first program's second commit reads the
// other's rows and changes (the row it rewrites keeps the other's text, its
// new record takes the next number) and loses none of them.
TEST_F(AccessProgram, AnotherProgramsChangeBetweenTwoCommitsIsSeenAndKept) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string db = Path("shared.mdb");
    std::vector<std::string> parks;
    ASSERT_TRUE(TownsAndParks(db, &parks));
    ASSERT_TRUE(Register(db, "Towns", "other.TAB"));
    // The first program waits between its commits for statements read from a pipe.
    const std::string pause = Path("pause.kws");
    ASSERT_EQ(mkfifo(pause.c_str(), 0600), 0);
    ASSERT_TRUE(WriteTextFile(Path("first.kws"), std::string(kWorkspaceHeader) + Open("towns.TAB", "Towns") +
                                                     "Insert Into Towns (Name, Pop) Values (\"First\", 1)\n"
                                                     "Commit Table Towns\n"
                                                     "Print \"committed\"\n"
                                                     "Run Application " +
                                                     Quote(pause) +
                                                     "\n"
                                                     "Update Towns Set Pop = Pop + 1000 Where RowID = 4\n"
                                                     "Insert Into Towns (Name, Pop) Values (\"Third\", 3)\n"
                                                     "Commit Table Towns\n"
                                                     "Fetch Last From Towns\n"
                                                     "Print Towns.ID + \" \" + Towns.Name\n"));
    RunningProgram first;
    std::string why;
    ASSERT_TRUE(first.Start({"first.kws"}, options, &why)) << why;
    ASSERT_TRUE(WaitUntil(
        [&] { return first.Out().find("committed") != std::string::npos || !first.Running(); }, 30000));
    ASSERT_TRUE(first.Running()) << first.Finish(1000).Describe();
    // The other moves the first's new record (a longer text), adds one and deletes one.
    RunOptions second = options;
    second.folder = NewRunFolder("other");
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + Open("other.TAB", "Other") +
                                    "Update Other Set Name = \"First, renamed elsewhere\" Where RowID = 4\n"
                                    "Insert Into Other (Name, Pop) Values (\"Second\", 2)\n"
                                    "Commit Table Other\n"
                                    "Browse * From Other\n"
                                    "Select * From Other Where RowID = 2\n"
                                    "Run Menu Command 205\n"
                                    "Commit Table Other\n",
                                second);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The pipe opens for writing once the first program reads it.
    int fd = -1;
    ASSERT_TRUE(WaitUntil(
        [&] {
            fd = open(pause.c_str(), O_WRONLY | O_NONBLOCK);
            return fd >= 0 || !first.Running();
        },
        30000));
    ASSERT_GE(fd, 0) << first.Finish(1000).Describe();
    const std::string resume = std::string(kWorkspaceHeader) + "Print \"resumed\"\n";
    EXPECT_EQ(write(fd, resume.data(), resume.size()), static_cast<ssize_t>(resume.size()));
    close(fd);
    RunResult done = first.Finish(30000);
    ASSERT_TRUE(done.Succeeded()) << done.Describe();
    EXPECT_EQ(first.Out(), "committed\nresumed\n6 Third\n");
    std::vector<std::string> rows = MdbToolRows(db, "Towns");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "ID|Name|Pop|Notes");
    rows.erase(rows.begin());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows,
              (std::vector<std::string>{"1|Leith|27000|" + std::string(1500, 'h'), "3|Oban|8000|west coast",
                                        "4|First, renamed elsewhere|1001|", "5|Second|2|", "6|Third|3|"}));
    EXPECT_EQ(RunTool({"mdb-count", db, "Towns"}, dir).out, "5\n");
    EXPECT_EQ(MdbToolRows(db, "Parks"), parks);
}
