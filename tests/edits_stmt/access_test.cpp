// Access databases as tables: Register Table writes the definition and the
// row-key file, Open Table reads the rows through them, a database changed
// since keeps its row numbers, and edits reach the database at the commit.
// The databases are written by the tests' own Jet writer.
#include "tables/access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"
#include "platform/mdb/jetwrite.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"
#include "tests/support/jetwriter.h"

namespace {

// Runs ACCESS tables end to end. A test writes an .mdb from JetTable values, registers one of its
// tables into a definition and an .aid key file, then runs statement text and compares printed
// lines, row keys or queued error numbers with fixed expectations. Printed gathers what the
// statements print in one static list, which its constructor empties, so a new instance also
// discards what an earlier one gathered. The Access fixture supplies the folder, the registration
// step and the closing of tables. A table must be registered before it is opened, and its database
// rewritten only after that to count as changed.
struct Printed {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    Printed() {
        Lines().clear();
        // The lambda captures nothing, so it can reach the list only through the static function;
        // the list therefore belongs to all instances together.
        SetPrintOutput([](const char* text) { Lines().push_back(text); });
    }
    ~Printed() { SetPrintOutput(nullptr); }
};

// OLE dates of the fixture.
constexpr double k1900Jan1 = 2;
// OLE dates count days from 30 December 1899, so 1 January 1900 is 2. The century after it has
// 36500 days and 24 leap days, and 2 + 36524 gives 36526.
constexpr double k2000Jan1 = 36526;

// The order of ids is the order the records are stored in, which lets a test store them out of key
// order. Ids 1 and 2 give fixed rows; another id derives its row, so 5 becomes "Town 5" with Pop
// 500 and no Founded date.
JetTable Towns(const std::vector<int>& ids) {
    JetTable t;
    t.name = "Towns";
    // Each row below lists its cells in this column order. Notes stands at index 8, where the
    // commit test looks for it, and being a memo it is the one of the eleven that gets no table
    // column.
    t.columns = {{"ID", kJetLong, 0, true}, {"Name", kJetText, 20},   {"Pop", kJetLong},
                 {"Area", kJetDouble},      {"Founded", kJetDate},    {"Capital", kJetBool},
                 {"Rank", kJetInteger},     {"Budget", kJetCurrency}, {"Notes", kJetMemo},
                 {"Ratio", kJetSingle},     {"Code", kJetByte}};
    t.indexes.push_back({"PrimaryKey", {0}, true, true});
    for (int id : ids) {
        switch (id) {
            case 1:
                t.rows.push_back({JetNumber(1), JetText("Leith"), JetNumber(27000), JetNumber(3.25),
                                  JetNumber(k1900Jan1), JetNumber(0), JetNumber(3), JetNumber(12.3456),
                                  JetText("harbour"), JetNumber(0.5), JetNumber(7)});
                break;
            case 2:
                // This row carries the edge values: nulls in a double, an integer and a memo, a
                // negative currency, and 255, the largest number a byte holds.
                t.rows.push_back({JetNumber(2), JetText("Oban"), JetNumber(8000), JetNull(),
                                  JetNumber(k2000Jan1), JetNumber(1), JetNull(), JetNumber(-1), JetNull(),
                                  JetNumber(1.25), JetNumber(255)});
                break;
            default:
                // The id also fills the byte column Code, so an id passed here has to stay within
                // 255.
                t.rows.push_back({JetNumber(id), JetText("Town " + std::to_string(id)), JetNumber(id * 100),
                                  JetNumber(id), JetNull(), JetNumber(0), JetNumber(id), JetNumber(id),
                                  JetNull(), JetNumber(id), JetNumber(id)});
                break;
        }
    }
    return t;
}

// A table without an auto-increment field.
JetTable Plain() {
    JetTable t;
    t.name = "Plain";
    t.columns = {{"Label", kJetText, 10}, {"N", kJetInteger}};
    t.rows = {{JetText("one"), JetNumber(1)}, {JetText("two"), JetNumber(2)}};
    return t;
}

// Fixture for tests that share the program's table list and error queue: both are tidied around
// each test, so that one test's open table or queued error does not reach the next.
class Access : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("access");
        ErrClear();
    }
    void TearDown() override {
        // A test may end with its table open, by a failed assertion or on purpose as the last one
        // does. The errors are cleared second, so that those from closing go too.
        RunText("Close All");
        ErrClear();
    }
    std::string Path(const std::string& name) { return dir_ + "/" + name; }
    // Sets a file's modification time, seconds after an old reference time.
    static void Age(const std::string& path, long seconds) {
        // Two writes of one database can fall within the same second. Setting whole-second times
        // 100 apart makes the change certain to show in the modification time.
        struct utimbuf t {};
        t.actime = t.modtime = 1600000000 + seconds;
        ASSERT_EQ(utime(path.c_str(), &t), 0) << path;
    }
    // The row-key file appears beside the definition under the same base name, so "reg4.TAB"
    // brings "reg4.aid". A failed assertion here leaves only this helper, and the calling test
    // runs on.
    void Register(const std::string& db, const char* table, const std::string& def) {
        ASSERT_EQ(RunText("Register Table " + Quote(Path(db)) + " Type ACCESS Table \"" + table + "\" Into " +
                          Quote(Path(def))),
                  1)
            << OrvTestQueuedIds();
    }
    // Reads the key file as 32-bit numbers, low byte first: the bytes 5, 0, 0, 0 give 5. The entry
    // at index i belongs to row i + 1, and a key of 0 marks a deleted row. Fewer than four bytes
    // left at the end are ignored.
    std::vector<std::int32_t> RowKeys(const std::string& aid) {
        std::string bytes = OrvTestReadFile(Path(aid));
        std::vector<std::int32_t> keys;
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            auto b = [&](std::size_t k) {
                // Without the step through unsigned char, a byte of 0x80 or more could widen as a
                // negative number and set all the higher bits of the key.
                return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + k]));
            };
            keys.push_back(static_cast<std::int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24));
        }
        return keys;
    }
    std::string dir_;
    QueuedErrors q_;
};

// Prints the ten mapped columns of the current row. It names the table as Towns, so the table has
// to be opened under that name; Year reduces the date to a number that does not depend on a date
// format.
const char* const kTownsRow =
    "Print Towns.ID & \"|\" & Towns.Name & \"|\" & Towns.Pop & \"|\" & Towns.Area & \"|\" & "
    "Year(Towns.Founded) & \"|\" & Towns.Capital & \"|\" & Towns.Rank & \"|\" & Towns.Budget & \"|\" & "
    "Towns.Ratio & \"|\" & Towns.Code";

TEST_F(Access, RegisteredTableReadsEveryMappedFieldInKeyOrder) {
    for (int version : {4, 3}) {
        SCOPED_TRACE(version);
        std::string db = "towns" + std::to_string(version) + ".mdb";
        // Stored out of key order: row N is the N-th record by its counter.
        ASSERT_TRUE(JetWriteDatabase(Path(db), version, {Towns({5, 1, 2}), Plain()}));
        std::string def = "reg" + std::to_string(version) + ".TAB";
        Register(db, "Towns", def);
        std::string text = OrvTestReadFile(Path(def));
        EXPECT_NE(text.find("!version 410"), std::string::npos) << text;
        EXPECT_NE(text.find("File \"" + db + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("Type ACCESS Table \"Towns\""), std::string::npos) << text;
        // The memo is no column.
        EXPECT_NE(text.find("Fields 10"), std::string::npos) << text;
        EXPECT_NE(text.find("Name Char (20) ;"), std::string::npos) << text;
        // The database numbers its counter: the column cannot be written.
        EXPECT_NE(text.find("ID Integer ReadOnly ;"), std::string::npos) << text;
        // Four decimals are what a currency field holds, so 12.3456 comes back whole in the rows
        // printed below.
        EXPECT_NE(text.find("Budget Decimal (20, 4)"), std::string::npos) << text;
        // SmallInt has room for the byte's full range, up to the 255 in row 2.
        EXPECT_NE(text.find("Code SmallInt"), std::string::npos) << text;
        EXPECT_EQ(text.find("Notes"), std::string::npos) << text;
        std::string aid = "reg" + std::to_string(version) + ".aid";
        // The records were stored as 5, 1, 2 but are numbered by rising counter, so row 3 is
        // record 5.
        EXPECT_EQ(RowKeys(aid), (std::vector<std::int32_t>{1, 2, 5}));

        Printed out;
        ASSERT_EQ(RunText("Open Table " + Quote(Path(def)) + " As Towns"), 1) << OrvTestQueuedIds();
        TableRec* t = OrvTestFindTable("Towns");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(TableRowCount(t), 3);
        ASSERT_EQ(RunText(std::string("Fetch First From Towns ") + kTownsRow + " Fetch Next From Towns " +
                          kTownsRow + " Fetch Rec 3 From Towns " + kTownsRow),
                  1)
            << OrvTestQueuedIds();
        ASSERT_EQ(Printed::Lines().size(), 3u);
        EXPECT_EQ(Printed::Lines()[0], "1|Leith|27000|3.25|1900|F|3|12.3456|0.5|7");
        // Null numbers read as 0, a null text as empty.
        EXPECT_EQ(Printed::Lines()[1], "2|Oban|8000|0|2000|T|0|-1|1.25|255");
        // The null Founded date gives year 0, and Pop is 5 * 100.
        EXPECT_EQ(Printed::Lines()[2], "5|Town 5|500|5|0|F|5|5|5|5");
        // The second pass opens its table under the same name, so this one has to be closed first.
        ASSERT_EQ(RunText("Close Table Towns"), 1) << OrvTestQueuedIds();
    }
}

TEST_F(Access, EditsReachTheDatabaseAtTheCommitAndKeepTheirRowNumbers) {
    ASSERT_TRUE(JetWriteDatabase(Path("edit.mdb"), 4, {Towns({1, 2, 5}), Plain()}));
    Register("edit.mdb", "Towns", "edit.TAB");
    const std::string before = OrvTestReadFile(Path("edit.mdb"));
    ASSERT_EQ(RunText("Open Table " + Quote(Path("edit.TAB")) + " As Towns"), 1) << OrvTestQueuedIds();
    // An inserted, a rewritten and a deleted row: rolled back first, then committed.
    auto edit = [] {
        // ID is left out because that column is read-only; the database gives the number. Code
        // gets 300, which fits the SmallInt column but not the byte field behind it.
        ASSERT_EQ(RunText("Insert Into Towns (Name, Pop, Budget, Code, Founded) Values (\"Wick\", 7000, "
                          "12.3456, 300, \"20010203\")"),
                  1)
            << OrvTestQueuedIds();
        ASSERT_EQ(RunText("Update Towns Set Pop = 1, Name = \"Leith Docks\" Where RowID = 1"), 1)
            << OrvTestQueuedIds();
        ASSERT_EQ(TableDeleteRow(OrvTestFindTable("Towns"), 2, 0, 0), 1) << OrvTestQueuedIds();
    };
    // A failed ASSERT inside the lambda returns only from the lambda; this wrapper makes it stop
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(edit());
    // Rolled back, the database is as it was.
    ASSERT_EQ(RunText("Rollback Table Towns"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestReadFile(Path("edit.mdb")), before);
    ASSERT_NO_FATAL_FAILURE(edit());
    ASSERT_EQ(RunText("Commit Table Towns"), 1) << OrvTestQueuedIds();
    // Row 4 is the new record, numbered after the highest counter; row 2 reads as deleted.
    EXPECT_EQ(RowKeys("edit.aid"), (std::vector<std::int32_t>{1, 0, 5, 6}));
    {
        Printed out;
        ASSERT_EQ(RunText(std::string("Fetch Rec 1 From Towns ") + kTownsRow + " Fetch Rec 4 From Towns " +
                          kTownsRow),
                  1)
            << OrvTestQueuedIds();
        // Code reads back as 44 because the byte field keeps only the low eight bits: 300 - 256.
        // Area, Rank and Ratio were not given and read as 0.
        EXPECT_EQ(Printed::Lines(), (std::vector<std::string>{"1|Leith Docks|1|3.25|1900|F|3|12.3456|0.5|7",
                                                              "6|Wick|7000|0|2001|F|0|12.3456|0|44"}));
    }
    ASSERT_EQ(RunText("Close Table Towns"), 1) << OrvTestQueuedIds();
    // The memo of the rewritten record stays, and the other table is untouched.
    JetDatabase* db = nullptr;
    // The table is closed by now, so this reads what the commit really stored, including the memo
    // that the table itself does not show.
    ASSERT_EQ(JetOpenDatabase(Path("edit.mdb").c_str(), nullptr, &db), kMdbOk);
    struct Seen {
        std::vector<std::string> lines;
    } towns, plain;
    // The lambda captures nothing, so the list to fill comes in through context. The size check is
    // needed because Plain has too few columns to have an index 8.
    auto collect = [](void* context, std::uint32_t, const std::vector<MdbValue>& v) {
        auto* seen = static_cast<Seen*>(context);
        seen->lines.push_back(std::to_string(v[0].integer) + ":" + (v.size() > 8 ? v[8].text : ""));
        return true;
    };
    ASSERT_EQ(JetScan(db, "Towns", collect, &towns), kMdbOk);
    ASSERT_EQ(JetScan(db, "Plain", collect, &plain), kMdbOk);
    JetCloseDatabase(db);
    // Sorted so that the comparison does not depend on where the commit placed the records.
    std::sort(towns.lines.begin(), towns.lines.end());
    EXPECT_EQ(towns.lines, (std::vector<std::string>{"1:harbour", "5:", "6:"}));
    EXPECT_EQ(plain.lines.size(), 2u);
    EXPECT_EQ(AccessEngineUses(), 0);
}

TEST_F(Access, AChangedDatabaseKeepsRowNumbersAndAddsNewRecordsLast) {
    ASSERT_TRUE(JetWriteDatabase(Path("moved.mdb"), 4, {Towns({1, 2, 5})}));
    Register("moved.mdb", "Towns", "moved.TAB");
    Age(Path("moved.mdb"), 0);
    // Another user deleted record 2, added record 7, and the records moved.
    ASSERT_TRUE(JetWriteDatabase(Path("moved.mdb"), 4, {Towns({7, 5, 1})}));
    Age(Path("moved.mdb"), 100);
    Printed out;
    ASSERT_EQ(RunText("Open Table " + Quote(Path("moved.TAB")) + " As Towns"), 1) << OrvTestQueuedIds();
    TableRec* t = OrvTestFindTable("Towns");
    ASSERT_NE(t, nullptr);
    // Four rows, not three: the deleted record 2 keeps its row, and record 7 is added behind
    // record 5 although it is stored first.
    EXPECT_EQ(TableRowCount(t), 4);
    EXPECT_EQ(RowKeys("moved.aid"), (std::vector<std::int32_t>{1, 2, 5, 7}));
    ASSERT_EQ(RunText("Fetch Rec 1 From Towns Print Towns.ID Fetch Rec 3 From Towns Print Towns.ID "
                      "Fetch Rec 4 From Towns Print Towns.Name Fetch First From Towns Fetch Next From Towns "
                      "Print Towns.ID"),
              1)
        << OrvTestQueuedIds();
    // Row 2 is gone: the walk passes over it.
    EXPECT_EQ(Printed::Lines(), (std::vector<std::string>{"1", "5", "Town 7", "5"}));
    ASSERT_EQ(RunText("Close Table Towns"), 1) << OrvTestQueuedIds();
    // Reopened later without a change: the same rows.
    Printed again;
    ASSERT_EQ(RunText("Open Table " + Quote(Path("moved.TAB")) +
                      " As Towns Fetch Rec 4 From Towns Print Towns.ID "
                      "Close Table Towns"),
              1)
        << OrvTestQueuedIds();
    EXPECT_EQ(Printed::Lines(), (std::vector<std::string>{"7"}));
    // Still four keys, so opening the table again did not add record 7 a second time.
    EXPECT_EQ(RowKeys("moved.aid").size(), 4u);
}

// A table without an auto-increment field gets the driver's own, which is no column.
TEST_F(Access, ATableWithoutCounterGetsTheDriversOwnCounterAndKey) {
    ASSERT_TRUE(JetWriteDatabase(Path("plain.mdb"), 4, {Towns({1}), Plain()}));
    Register("plain.mdb", "Plain", "plain.TAB");
    EXPECT_NE(OrvTestReadFile(Path("plain.TAB")).find("Fields 2"), std::string::npos);
    EXPECT_EQ(RowKeys("plain.aid"), (std::vector<std::int32_t>{1, 2}));
    JetDatabase* db = nullptr;
    ASSERT_EQ(JetOpenDatabase(Path("plain.mdb").c_str(), nullptr, &db), kMdbOk);
    std::vector<JetField> fields;
    std::vector<JetIndex> indexes;
    ASSERT_EQ(JetTableDesign(db, "Plain", &fields, &indexes), kMdbOk);
    JetCloseDatabase(db);
    // Registering changes the database itself: the design read back has a counter field behind
    // Label and N, although the definition lists just two fields.
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[2].name, "ORV_ID");
    EXPECT_TRUE(fields[2].autoIncrement);
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].name, "ORV_ID_KEY");
    EXPECT_FALSE(indexes[0].primary);
    Printed out;
    ASSERT_EQ(RunText("Open Table " + Quote(Path("plain.TAB")) +
                      " As P Fetch First From P Print P.Label & P.N "
                      "Fetch Next From P Print P.Label & P.N Close Table P"),
              1)
        << OrvTestQueuedIds();
    EXPECT_EQ(Printed::Lines(), (std::vector<std::string>{"one1", "two2"}));
}

TEST_F(Access, BadFilesAreReportedAndNothingIsLeftHalfMade) {
    ASSERT_TRUE(JetWriteDatabase(Path("whole.mdb"), 4, {Towns({1, 2}), Plain()}));
    std::string whole = OrvTestReadFile(Path("whole.mdb"));
    WriteFile(Path("notjet.mdb"), std::string(8192, 'x'));
    // 3000 bytes end within the first page of 4096, so not even one page is whole.
    WriteFile(Path("short.mdb"), whole.substr(0, 3000));
    // Cut after the catalog: the table's data page is missing.
    WriteFile(Path("cut.mdb"), whole.substr(0, 5 * 4096));
    struct Case {
        const char* file;
        const char* table;
    };
    for (const Case& c :
         {Case{"missing.mdb", "Towns"}, Case{"notjet.mdb", "Towns"}, Case{"short.mdb", "Towns"},
          Case{"cut.mdb", "Towns"}, Case{"whole.mdb", "Nowhere"}}) {
        SCOPED_TRACE(std::string(c.file) + " " + c.table);
        std::string def = std::string("bad_") + c.file + ".TAB";
        // A definition left by an earlier run would make the check below fail though this
        // registration wrote nothing.
        std::remove(Path(def).c_str());
        EXPECT_EQ(RunText("Register Table " + Quote(Path(c.file)) + " Type ACCESS Table \"" + c.table +
                          "\" Into " + Quote(Path(def))),
                  0);
        EXPECT_TRUE(ErrIsQueued(755)) << OrvTestQueuedIds();
        ErrClear();
        EXPECT_FALSE(OrvTestFileExists(Path(def)));
        EXPECT_FALSE(OrvTestFileExists(Path(std::string("bad_") + c.file + ".aid")));
    }
    // A registration that fails keeps the old definition and its row keys.
    JetTable memos;
    // A memo is not mapped, so this table has no field to make a column from and its registration
    // has to fail. Towns in the same database is registered first, to give kept.TAB something to
    // lose.
    memos.name = "Memos";
    memos.columns = {{"Body", kJetMemo}};
    memos.rows = {{JetText("only a memo")}};
    ASSERT_TRUE(JetWriteDatabase(Path("memos.mdb"), 4, {Towns({1, 2}), memos}));
    Register("memos.mdb", "Towns", "kept.TAB");
    std::string keptDef = OrvTestReadFile(Path("kept.TAB"));
    EXPECT_EQ(RunText("Register Table " + Quote(Path("memos.mdb")) + " Type ACCESS Table \"Memos\" Into " +
                      Quote(Path("kept.TAB"))),
              0);
    EXPECT_TRUE(ErrIsQueued(755)) << OrvTestQueuedIds();
    ErrClear();
    EXPECT_EQ(OrvTestReadFile(Path("kept.TAB")), keptDef);
    EXPECT_EQ(RowKeys("kept.aid"), (std::vector<std::int32_t>{1, 2}));
    // A registered table whose database was cut short since does not open.
    Register("whole.mdb", "Plain", "later.TAB");
    // Registration succeeded on the whole file; now it ends 100 bytes into its sixth page, so the
    // fault first shows at opening.
    WriteFile(Path("whole.mdb"), whole.substr(0, 5 * 4096 + 100));
    EXPECT_EQ(RunText("Open Table " + Quote(Path("later.TAB"))), 0);
    EXPECT_TRUE(ErrIsQueued(1342)) << OrvTestQueuedIds();
    EXPECT_EQ(OrvTestFindTable("later"), nullptr);
    ErrClear();
    // Without its row-key file the table does not open either.
    WriteFile(Path("whole.mdb"), whole);
    // The bytes in whole were read before any registration, so Plain is again without a counter
    // and registering adds it anew.
    Register("whole.mdb", "Plain", "nokeys.TAB");
    std::remove(Path("nokeys.aid").c_str());
    EXPECT_EQ(RunText("Open Table " + Quote(Path("nokeys.TAB"))), 0);
    EXPECT_GT(ErrCount(), 0);
    EXPECT_EQ(OrvTestFindTable("nokeys"), nullptr);
    EXPECT_EQ(AccessEngineUses(), 0);
}

TEST_F(Access, ADatabaseChangedWhileTheTableIsOpenIsReadAfresh) {
    ASSERT_TRUE(JetWriteDatabase(Path("live.mdb"), 4, {Towns({1, 2})}));
    Register("live.mdb", "Towns", "live.TAB");
    Age(Path("live.mdb"), 0);
    ASSERT_EQ(RunText("Open Table " + Quote(Path("live.TAB")) + " As Towns"), 1) << OrvTestQueuedIds();
    // A record added: the next read finds it as a new last row.
    ASSERT_TRUE(JetWriteDatabase(Path("live.mdb"), 4, {Towns({2, 9, 1})}));
    Age(Path("live.mdb"), 100);
    {
        Printed out;
        // Record 9 is stored between 2 and 1, yet it is the last row, because rows 1 and 2 keep
        // their numbers.
        ASSERT_EQ(RunText("Fetch Last From Towns Print Towns.ID"), 1) << OrvTestQueuedIds();
        EXPECT_EQ(Printed::Lines(), (std::vector<std::string>{"9"}));
    }
    // A field added: the table no longer fits its definition and is not read.
    JetTable wider = Towns({1, 2, 9});
    wider.columns.push_back({"Extra", kJetLong});
    // Each row needs a cell for the added column, so that the database is well formed and only its
    // design differs from the definition.
    for (auto& r : wider.rows) r.push_back(JetNumber(1));
    ASSERT_TRUE(JetWriteDatabase(Path("live.mdb"), 4, {wider}));
    Age(Path("live.mdb"), 200);
    EXPECT_EQ(RunText("Fetch First From Towns"), 0);
    EXPECT_GT(ErrCount(), 0) << OrvTestQueuedIds();
    ErrClear();
}

}  // namespace
