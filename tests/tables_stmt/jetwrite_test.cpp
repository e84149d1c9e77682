// The writer of Access databases: new databases and tables of every field
// type, records inserted, rewritten and deleted beside other tables,
// transactions, passwords and damaged files. mdbtools' own programs and the
// reader read back what it wrote.
#include "platform/mdb/jetwrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/jetwriter.h"
#include "tests/support/mdbcheck.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Each test writes a database through the Jet calls, then reads the file back by other routes and
// compares. The routes are the MdbTool helpers, ReaderRows, which goes through MdbOpen, and Scan,
// which goes through JetScan. Small builders make the values to insert, and a scan's row places
// are what updates and deletes take as their address. Tests about unchanged files compare the
// file's raw bytes before and after. Order matters: a change has to be committed, or its database
// closed, before the file is read from outside, and places come from a scan or insert made
// earlier.
MdbValue Int(std::int64_t v) {
    MdbValue m;
    m.kind = MdbValue::kInteger;
    m.integer = v;
    return m;
}
MdbValue Num(double v) {
    MdbValue m;
    m.kind = MdbValue::kDouble;
    m.number = v;
    return m;
}
MdbValue Txt(const std::string& v) {
    MdbValue m;
    m.kind = MdbValue::kText;
    m.text = v;
    return m;
}
// Relies on a default MdbValue being of kind kNull. Passed for a counter field it leaves the
// number to the writer, which hands it back through the counter pointer.
MdbValue Null() {
    return MdbValue{};
}

std::string Folder() {
    return OrvTestFolder("jetwrite");
}

std::string Bytes(const std::string& path) {
    return OrvTestReadFile(path);
}

// The order is fixed by its users: index field numbers count from 0 here, so {0} is ID, and the
// rows inserted into Every give their values in this order.
const std::vector<JetField> kEveryType = {
    {"ID", kMdbLong, 0, true}, {"Flag", kMdbBoolean},   {"Small", kMdbByte},   {"Count", kMdbInteger},
    {"Big", kMdbLong},         {"Money", kMdbCurrency}, {"Ratio", kMdbSingle}, {"Area", kMdbDouble},
    {"Day", kMdbDate},         {"Name", kMdbText, 40},  {"Note", kMdbMemo},
};

// The two vectors run in step: places[i] is where rows[i] was found, so a test can pick a record
// by its values and pass its place to JetUpdate or JetDelete.
struct Scanned {
    std::vector<std::vector<MdbValue>> rows;
    std::vector<std::uint32_t> places;
};
// The context must point to a Scanned that outlives the scan. Returning true for each record lets
// the scan go on to the next.
bool Collect(void* context, std::uint32_t at, const std::vector<MdbValue>& values) {
    auto* s = static_cast<Scanned*>(context);
    s->rows.push_back(values);
    s->places.push_back(at);
    return true;
}
// Uses EXPECT_EQ because the ASSERT macros return without a value and so do not compile in a
// function that returns one. A failed scan still returns what it gathered, so callers assert the
// row count before they index.
Scanned Scan(JetDatabase* db, const char* table) {
    Scanned s;
    EXPECT_EQ(JetScan(db, table, Collect, &s), kMdbOk);
    return s;
}

// The rows the reader reads of a table, each field as text.
std::vector<std::string> ReaderRows(const std::string& path, const char* table) {
    std::vector<std::string> out;
    MdbDatabase* db = nullptr;
    // A failure comes back as one row of text, so the caller's comparison of rows or of their
    // number fails and the test goes on. The database is closed on the second path, since it is
    // open by then.
    if (MdbOpen(path.c_str(), &db) != kMdbOk) return {"cannot open"};
    MdbTable* t = nullptr;
    if (MdbTableOpen(db, table, &t) != kMdbOk) {
        MdbClose(db);
        return {"cannot open table"};
    }
    const int fields = static_cast<int>(MdbTableFields(t).size());
    while (MdbTableNext(t)) {
        std::string line;
        for (int i = 0; i < fields; ++i) {
            MdbValue v;
            MdbTableValue(t, i, &v);
            if (i) line += "|";
            // Text, null and floating values are named and the rest prints its integer member.
            // Money takes that last way, in ten-thousandths: 12.3456 prints as 123456.
            switch (v.kind) {
                case MdbValue::kNull:
                    line += "null";
                    break;
                case MdbValue::kText:
                    line += v.text;
                    break;
                case MdbValue::kDouble:
                case MdbValue::kDate: {
                    char b[40];
                    // %g keeps six significant digits, enough for the values compared here: day
                    // 36526 prints whole, while 1234567 would come out as 1.23457e+06.
                    std::snprintf(b, sizeof b, "%g", v.number);
                    line += b;
                    break;
                }
                default:
                    line += std::to_string(v.integer);
            }
        }
        out.push_back(line);
    }
    MdbTableClose(t);
    MdbClose(db);
    return out;
}

}  // namespace

TEST(JetWriter, NewDatabasesHoldEveryFieldTypeAsMdbtoolsReadsThem) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string longNote(9000, 'n');  // long values over more than one page
    for (int version : {4, 3}) {
        SCOPED_TRACE(version);
        const std::string path = Folder() + "/every" + std::to_string(version) + ".mdb";
        // Clears what an earlier run left, so that the database is created where no file stands.
        std::remove(path.c_str());
        JetDatabase* db = nullptr;
        ASSERT_EQ(JetCreateDatabase(path.c_str(), version, nullptr, &db), kMdbOk);
        EXPECT_EQ(JetVersion(db), version);
        ASSERT_EQ(JetCreateTable(db, "Every", kEveryType, {{"PrimaryKey", {0}, true, true, true}}), kMdbOk);
        ASSERT_EQ(JetCreateTable(db, "Other", {{"Label", kMdbText, 10}}, {}), kMdbOk);
        ASSERT_EQ(JetBeginTrans(db), kMdbOk);
        std::int32_t counter = 0;
        std::uint32_t at = 0;
        // The first value is the counter field, left null and numbered 1. Dates are day numbers in
        // which 36526 is 2000-01-01, the form mdbtools prints further down.
        ASSERT_EQ(JetInsert(db, "Every",
                            {Null(), Int(1), Int(200), Int(-3), Int(123456), Num(12.3456), Num(0.5),
                             Num(3.25), Num(36526), Txt("Leith Walk é"), Txt("harbour")},
                            &counter, &at),
                  kMdbOk);
        EXPECT_EQ(counter, 1);
        // Every field but Flag is null here. Flag gets a plain 0 and must read back as 0, while
        // the nulls read back as empty text.
        ASSERT_EQ(JetInsert(db, "Every",
                            {Null(), Int(0), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(),
                             Null()},
                            &counter, &at),
                  kMdbOk);
        EXPECT_EQ(counter, 2);
        ASSERT_EQ(JetInsert(db, "Every",
                            {Null(), Int(1), Int(7), Int(8), Int(9), Num(-1), Num(1.25), Num(-2.5), Num(2),
                             Txt("Ωmega"), Txt(longNote)},
                            &counter, &at),
                  kMdbOk);
        // Null pointers are accepted where the caller wants neither the counter nor the place. The
        // row lies in a second table, to show that the two do not mix.
        ASSERT_EQ(JetInsert(db, "Other", {Txt("kept")}, nullptr, nullptr), kMdbOk);
        ASSERT_EQ(JetCommitTrans(db), kMdbOk);
        // Closed first, so that the checks below see what reached the file and nothing held in
        // memory.
        JetCloseDatabase(db);

        EXPECT_EQ(MdbToolTables(path), (std::vector<std::string>{"Every", "Other"}));
        const std::string schema = MdbToolSchema(path, "Every");
        // The brackets make the match exact: without them a short name could be found inside a
        // longer word of the schema.
        for (const char* field :
             {"ID", "Flag", "Small", "Count", "Big", "Money", "Ratio", "Area", "Day", "Name", "Note"})
            EXPECT_NE(schema.find(std::string("[") + field + "]"), std::string::npos) << field << "\n"
                                                                                      << schema;
        std::vector<std::string> rows = MdbToolRows(path, "Every");
        // One header line and three records.
        ASSERT_EQ(rows.size(), 4u) << schema;
        EXPECT_EQ(rows[0], "ID|Flag|Small|Count|Big|Money|Ratio|Area|Day|Name|Note");
        EXPECT_NE(rows[1].find("1|1|200|-3|123456|12.3456|0.5|3.25|2000-01-01|Leith Walk é|harbour"),
                  std::string::npos)
            << rows[1];
        EXPECT_NE(rows[2].find("2|0||||||||"), std::string::npos) << rows[2];
        // Jet 3 keeps Windows Latin 1 only.
        EXPECT_NE(rows[3].find(std::string("3|1|7|8|9|-1.0000|1.25|-2.5|1900-01-01|") +
                               (version == 4 ? "Ωmega|" : "?mega|") + longNote),
                  std::string::npos)
            << rows[3].substr(0, 120);
        EXPECT_EQ(MdbToolRows(path, "Other"), (std::vector<std::string>{"Label", "kept"}));
        // The reader too.
        std::vector<std::string> read = ReaderRows(path, "Every");
        ASSERT_EQ(read.size(), 3u);
        // Cuts the line at its last bar, which drops the memo field and compares the ten before
        // it. The second 123456 is Money, 12.3456 in ten-thousandths, and 36526 is the unformatted
        // day.
        EXPECT_EQ(read[0].substr(0, read[0].rfind('|')),
                  "1|1|200|-3|123456|123456|0.5|3.25|36526|Leith Walk é");
    }
}

// Changes Towns heavily while Parks lies in the same file untouched, then compares Parks with its
// earlier text. The final count depends on each step: 3 records, less 1 deleted, plus those
// inserted.
TEST(JetWriter, ChangesToOneTableKeepItsNeighboursAndGrowPastOneUsageMap) {
    ORV_REQUIRE_MDB_TOOLS();
    for (int version : {4, 3}) {
        SCOPED_TRACE(version);
        const std::string path = Folder() + "/shared" + std::to_string(version) + ".mdb";
        JetTable towns;
        towns.name = "Towns";
        towns.columns = {{"ID", kJetLong, 0, true}, {"Name", kJetText, 30}, {"Notes", kJetMemo}};
        towns.indexes.push_back({"PrimaryKey", {0}, true, true});
        // The keys are out of order on purpose: the places follow the order of the rows, so
        // places[0] is record 5, places[1] record 1 and places[2] record 2. Reordering the rows
        // would break the updates below.
        towns.rows = {{JetNumber(5), JetText("Five"), JetText("memo five")},
                      {JetNumber(1), JetText("One"), JetNull()},
                      {JetNumber(2), JetText("Two"), JetText("memo two")}};
        JetTable parks;
        parks.name = "Parks";
        parks.columns = {{"Label", kJetText, 10}, {"N", kJetInteger}};
        parks.rows = {{JetText("p1"), JetNumber(1)}, {JetText("p2"), JetNumber(2)}};
        ASSERT_TRUE(JetWriteDatabase(path, version, {towns, parks}));
        const std::vector<std::string> parksBefore = MdbToolRows(path, "Parks");
        ASSERT_EQ(parksBefore.size(), 3u);

        JetDatabase* db = nullptr;
        ASSERT_EQ(JetOpenDatabase(path.c_str(), nullptr, &db), kMdbOk);
        Scanned s = Scan(db, "Towns");
        ASSERT_EQ(s.rows.size(), 3u);
        ASSERT_EQ(JetBeginTrans(db), kMdbOk);
        // Record 1 renamed (it moves: its record grows), record 2 deleted, a new one numbered after 5.
        std::uint32_t moved = 0;
        // After the place come the key field's number, 0, and the key expected there, 1; then the
        // fields to change and their new values. Fields not listed keep their contents.
        ASSERT_EQ(JetUpdate(db, "Towns", s.places[1], 0, 1, {1}, {Txt("One, renamed and longer")}, &moved),
                  kMdbOk);
        // Must come before the next update, which passes this same place with key 5. Record 5 was
        // scanned at places[0], so only a search by key can find it.
        ASSERT_EQ(JetDelete(db, "Towns", s.places[2], 0, 2), kMdbOk);
        // A stale place with the right key still finds the record.
        ASSERT_EQ(JetUpdate(db, "Towns", s.places[2], 0, 5, {2}, {Txt("memo five, again")}, nullptr), kMdbOk);
        // Enough records to need more than one page of usage map.
        const int many = version == 4 ? 12000 : 11000;
        std::int32_t counter = 0;
        // The numbers go on from the highest key, 5, and not from the row count or the gap left by
        // 2. The first new record is 6 and the last, in version 4, 5 + 12000 = 12005.
        for (int i = 0; i < many; ++i)
            ASSERT_EQ(
                JetInsert(db, "Towns",
                          {Null(), Txt("Town number " + std::to_string(i) + std::string(150, 'x')), Null()},
                          &counter, nullptr),
                kMdbOk);
        EXPECT_EQ(counter, 5 + many);
        ASSERT_EQ(JetCommitTrans(db), kMdbOk);
        JetCloseDatabase(db);

        EXPECT_EQ(MdbToolRows(path, "Parks"), parksBefore);
        // The definition's row count is the records': mdb-count reads it there.
        EXPECT_EQ(RunTool({"mdb-count", path, "Towns"}, Folder()).out, std::to_string(2 + many) + "\n");
        std::vector<std::string> rows = MdbToolRows(path, "Towns");
        // The header, the two records left of the first three, and the new ones: 12003 lines in
        // version 4.
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(1 + 2 + many));
        std::sort(rows.begin() + 1, rows.end());
        // The trailing bar is the null memo, still empty after an update that named the Name field
        // alone.
        EXPECT_NE(std::find(rows.begin(), rows.end(), "1|One, renamed and longer|"), rows.end());
        EXPECT_NE(std::find(rows.begin(), rows.end(), "5|Five|memo five, again"), rows.end());
        // rfind with position 0 tests the start of the line only, so 2| matches the deleted record
        // but not 12| or 22|.
        for (const std::string& r : rows) EXPECT_NE(r.rfind("2|", 0), 0u) << r;
        // The reader agrees, page maps and all.
        EXPECT_EQ(ReaderRows(path, "Towns").size(), static_cast<std::size_t>(2 + many));
        ASSERT_EQ(JetOpenDatabase(path.c_str(), nullptr, &db), kMdbOk);
        // Runs on a database opened afresh, so it checks the pages as stored and not the state of
        // the one that wrote them.
        EXPECT_EQ(JetCheckDatabase(db), kMdbOk);
        JetCloseDatabase(db);
    }
}

// The yardstick is the whole file as bytes, taken once the empty table T is in it. Each block that
// follows must bring the file back to exactly that, until the last one inserts for good.
TEST(JetWriter, RolledBackOrFailedChangesLeaveTheFileAsItWas) {
    const std::string path = Folder() + "/rollback.mdb";
    std::remove(path.c_str());
    JetDatabase* db = nullptr;
    ASSERT_EQ(JetCreateDatabase(path.c_str(), 4, nullptr, &db), kMdbOk);
    ASSERT_EQ(JetCreateTable(db, "T", {{"A", kMdbText, 5}}, {}), kMdbOk);
    const std::string before = Bytes(path);
    ASSERT_EQ(JetBeginTrans(db), kMdbOk);
    ASSERT_EQ(JetInsert(db, "T", {Txt("a")}, nullptr, nullptr), kMdbOk);
    // A new table touches the catalog as well as its own pages, so the rollback has more to undo
    // than one record.
    ASSERT_EQ(JetCreateTable(db, "U", {{"B", kMdbLong}}, {}), kMdbOk);
    ASSERT_EQ(JetRollback(db), kMdbOk);
    EXPECT_EQ(Bytes(path), before);
    std::vector<std::string> names;
    // The bytes show that the file is restored; this shows that the open database has forgotten
    // table U too.
    ASSERT_EQ(JetTableNames(db, &names), kMdbOk);
    EXPECT_EQ(names, (std::vector<std::string>{"T"}));
    // A record too large fails alone; the table of that name is refused; the file stays.
    EXPECT_EQ(JetCreateTable(db, "T", {{"C", kMdbLong}}, {}), kMdbErrTableExists);
    // The dot makes the name invalid, which has its own error code, apart from the one for a name
    // already taken.
    EXPECT_EQ(JetCreateTable(db, "Bad.Name", {{"C", kMdbLong}}, {}), kMdbErrBadName);
    EXPECT_EQ(Bytes(path), before);
    // Closed in the middle of a transaction: nothing written.
    ASSERT_EQ(JetBeginTrans(db), kMdbOk);
    ASSERT_EQ(JetInsert(db, "T", {Txt("b")}, nullptr, nullptr), kMdbOk);
    JetCloseDatabase(db);
    EXPECT_EQ(Bytes(path), before);
    // The text is cut to its field.
    ASSERT_EQ(JetOpenDatabase(path.c_str(), nullptr, &db), kMdbOk);
    // Inserted without a transaction around it, and the scan on the same database finds it at
    // once.
    ASSERT_EQ(JetInsert(db, "T", {Txt("longer than five")}, nullptr, nullptr), kMdbOk);
    Scanned s = Scan(db, "T");
    ASSERT_EQ(s.rows.size(), 1u);
    // The field holds 5 characters, so "longer than five" keeps its first five, and the insert
    // succeeds where it might have reported an error.
    EXPECT_EQ(s.rows[0][0].text, "longe");
    JetCloseDatabase(db);
}

// Runs for both versions: the password must match in case, a missing one is refused like a wrong
// one, and neither form of its text may appear in the file's bytes.
TEST(JetWriter, APasswordIsAskedForAndNeverStoredInTheClear) {
    for (int version : {4, 3}) {
        SCOPED_TRACE(version);
        const std::string path = Folder() + "/secret" + std::to_string(version) + ".mdb";
        std::remove(path.c_str());
        JetDatabase* db = nullptr;
        ASSERT_EQ(JetCreateDatabase(path.c_str(), version, "Sesame42", &db), kMdbOk);
        JetCloseDatabase(db);
        EXPECT_EQ(JetCheckPassword(path.c_str(), "Sesame42"), kMdbOk);
        EXPECT_EQ(JetCheckPassword(path.c_str(), "sesame42"), kMdbErrBadPassword);
        EXPECT_EQ(JetCheckPassword(path.c_str(), nullptr), kMdbErrBadPassword);
        EXPECT_EQ(JetOpenDatabase(path.c_str(), "wrong", &db), kMdbErrBadPassword);
        // The pointer still held the closed database from above, so this shows that a failed open
        // sets it to null.
        EXPECT_EQ(db, nullptr);
        const std::string bytes = Bytes(path);
        EXPECT_EQ(bytes.find("Sesame42"), std::string::npos);
        std::string wide;
        // Builds the two-byte form, each character followed by a zero byte: S, 0, e, 0 and so on,
        // 16 bytes in all. The zero needs a string of length one, because appending "\0" as a
        // literal would add nothing.
        for (char c : std::string("Sesame42")) wide += std::string(1, c) + std::string(1, '\0');
        EXPECT_EQ(bytes.find(wide), std::string::npos);
        // mdbtools reads it all the same.
        MdbDatabase* reader = nullptr;
        EXPECT_EQ(MdbOpen(path.c_str(), &reader), kMdbOk);
        MdbClose(reader);
        // The text is 21 characters long and is refused as a password. The altered path keeps the
        // file made above out of this call.
        EXPECT_EQ(JetCreateDatabase((path + "x").c_str(), version, "twenty-one characters", &db),
                  kMdbErrBadPassword);
    }
}

// Takes one good file, damages a copy in six ways, and asks of each that some step fails, that an
// error is recorded and that the bytes stay as they were.
TEST(JetWriter, DamagedFilesAreRefusedAndNeverWritten) {
    const std::string whole = Folder() + "/whole.mdb";
    JetTable t;
    t.name = "T";
    t.columns = {{"ID", kJetLong, 0, true}, {"V", kJetText, 8}};
    t.rows = {{JetNumber(1), JetText("a")}};
    ASSERT_TRUE(JetWriteDatabase(whole, 4, {t}));
    const std::string good = Bytes(whole);
    // The name labels the failure trace and also names the file, so it must be unique and fit for
    // a file name.
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string badMap = good;
    // The offsets count in 4096-byte pages and fit the layout JetWriteDatabase gives this one
    // table in version 4. This one is byte 8129, in the last 64 bytes of page 1. If that layout
    // changes, the offsets must be worked out again.
    badMap[4096 * 1 + 4096 - 64 + 1] = '\x7f';  // the table's usage map starts past the file
    std::string badDef = good;
    badDef[4096 * 4 + 45] = '\xff';  // the table's field count
    std::string noCatalog = good;
    // Changes the first byte of page 2 and leaves the rest of the file whole.
    noCatalog[4096 * 2] = '\x01';
    // "short" ends 100 bytes into its fourth page, at 12388, so its size is no multiple of the
    // page. "cut" ends on a page boundary, at 16384, and lacks page 4 with the table's definition.
    // "garbage" has that same size but no valid content.
    const Case cases[] = {{"short", good.substr(0, 3 * 4096 + 100)},
                          {"cut", good.substr(0, 4 * 4096)},
                          {"garbage", std::string(4 * 4096, 'x')},
                          {"nocatalog", noCatalog},
                          {"badmap", badMap},
                          {"baddef", badDef}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Folder() + "/" + c.name + ".mdb";
        ASSERT_TRUE(WriteTextFile(path, c.bytes));
        JetDatabase* db = nullptr;
        int rc = JetOpenDatabase(path.c_str(), nullptr, &db);
        // Damage may show at the open, at the insert, or not before the full check, so rc carries
        // the result forward until a step fails. The close belongs in this branch, where the open
        // succeeded.
        if (rc == kMdbOk) {
            rc = JetInsert(db, "T", {Null(), Txt("b")}, nullptr, nullptr);
            if (rc == kMdbOk) rc = JetCheckDatabase(db);
            JetCloseDatabase(db);
        }
        EXPECT_NE(rc, kMdbOk);
        EXPECT_FALSE(MdbErrors().empty());
        EXPECT_EQ(Bytes(path), c.bytes);
    }
}

// Starts from a table with neither counter nor index and does four kinds of change in one
// transaction, then reads the design back under the new name.
TEST(JetWriter, ACounterAndIndexAddedToATableNumberItsRecords) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string path = Folder() + "/counter.mdb";
    JetTable plain;
    plain.name = "Plain";
    plain.columns = {{"Label", kJetText, 10}, {"N", kJetInteger}};
    plain.rows = {{JetText("one"), JetNumber(1)}, {JetText("two"), JetNumber(2)}};
    ASSERT_TRUE(JetWriteDatabase(path, 3, {plain}));
    JetDatabase* db = nullptr;
    ASSERT_EQ(JetOpenDatabase(path.c_str(), nullptr, &db), kMdbOk);
    ASSERT_EQ(JetBeginTrans(db), kMdbOk);
    // The new field goes last, at position 2 after Label and N, and the two records already there
    // take 1 and 2.
    ASSERT_EQ(JetAddCounterField(db, "Plain", "ORV_ID"), kMdbOk);
    // Field 2 exists only after the call before it, so the two cannot change places.
    ASSERT_EQ(JetAddIndex(db, "Plain", {"ORV_ID_KEY", {2}, true, false, true}), kMdbOk);
    std::int32_t counter = 0;
    // Two values for three fields: the counter at the end is left out, and the record is numbered
    // 3.
    ASSERT_EQ(JetInsert(db, "Plain", {Txt("three"), Int(3)}, &counter, nullptr), kMdbOk);
    EXPECT_EQ(counter, 3);
    ASSERT_EQ(JetRenameTable(db, "Plain", "Numbered"), kMdbOk);
    ASSERT_EQ(JetCommitTrans(db), kMdbOk);
    std::vector<JetField> fields;
    std::vector<JetIndex> indexes;
    ASSERT_EQ(JetTableDesign(db, "Numbered", &fields, &indexes), kMdbOk);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_TRUE(fields[2].autoIncrement);
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].fields, (std::vector<int>{2}));
    ASSERT_EQ(JetDropTable(db, "Numbered"), kMdbOk);
    // The second drop has to report the name as not found, which shows that the first removed it
    // from the catalog.
    EXPECT_EQ(JetDropTable(db, "Numbered"), kMdbErrItemNotFound);
    // A table can still be made after the drop, and it is the only one mdbtools lists at the end.
    ASSERT_EQ(JetCreateTable(db, "Again", {{"X", kMdbLong}}, {}), kMdbOk);
    JetCloseDatabase(db);
    EXPECT_EQ(MdbToolTables(path), (std::vector<std::string>{"Again"}));
}

// Found by the fuzz target: a data page whose last row offset lies past the
// page; an insert meant it as the place of the new record. The page is
// refused as damaged (the sanitizer build checks that nothing is written past it).
TEST(JetWriter, APageWhoseOffsetsLeaveItTakesNoRecord) {
    const std::string path = Folder() + "/damaged_page.mdb";
    const std::string bytes =
        OrvTestReadFile(std::string(ORV_TEST_DATA_DIR) + "/tables_stmt/jetwrite_damaged_page.mdb");
    // An empty fixture would match itself at the end and prove nothing.
    ASSERT_FALSE(bytes.empty());
    // Works on a copy, so the stored fixture is the same for each run.
    ASSERT_TRUE(WriteTextFile(path, bytes));
    JetDatabase* db = nullptr;
    // Refusing the file at the open is as good an outcome as refusing the insert; the byte
    // comparison at the end holds for both.
    if (JetOpenDatabase(path.c_str(), "pw", &db) == kMdbOk) {
        std::vector<std::string> names;
        JetTableNames(db, &names);
        ASSERT_EQ(JetBeginTrans(db), kMdbOk);
        for (const std::string& n : names) {
            std::vector<JetField> fields;
            std::vector<JetIndex> indexes;
            if (JetTableDesign(db, n.c_str(), &fields, &indexes) != kMdbOk) continue;
            // The values the fuzz target inserted.
            const std::vector<MdbValue> values = JetSampleRow(fields);
            // The result is ignored on purpose: undamaged tables may take the record, and the
            // rollback below discards it.
            JetInsert(db, n.c_str(), values, nullptr, nullptr);
        }
        JetRollback(db);
        JetCloseDatabase(db);
    }
    EXPECT_EQ(Bytes(path), bytes);
}

// A database kept open between transactions reads again what another writer
// changed in between: a copy renamed over the file, or the file rewritten
// where it stands with its size and modification time kept.
TEST(JetWriter, ADatabaseKeptOpenSeesWhatAnotherWriterChangedBetweenItsTransactions) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string path = Folder() + "/kept.mdb", other = Folder() + "/kept-other.mdb";
    std::remove(path.c_str());
    std::remove(other.c_str());
    JetDatabase* a = nullptr;
    ASSERT_EQ(JetCreateDatabase(path.c_str(), 4, nullptr, &a), kMdbOk);
    ASSERT_EQ(
        JetCreateTable(a, "T", {{"ID", kMdbLong, 0, true}, {"Name", kMdbText, 40}, {"Pop", kMdbLong}}, {}),
        kMdbOk);
    std::int32_t oban = 0, wick = 0;
    std::uint32_t obanAt = 0, wickAt = 0;
    ASSERT_EQ(JetBeginTrans(a), kMdbOk);
    ASSERT_EQ(JetInsert(a, "T", {Null(), Txt("Oban"), Int(1)}, &oban, &obanAt), kMdbOk);
    ASSERT_EQ(JetInsert(a, "T", {Null(), Txt("Wick"), Int(2)}, &wick, &wickAt), kMdbOk);
    ASSERT_EQ(JetCommitTrans(a), kMdbOk);
    // Another writer adds a table, moves one record (a longer text), deletes the other and adds one.
    JetDatabase* b = nullptr;
    ASSERT_EQ(JetOpenDatabase(path.c_str(), nullptr, &b), kMdbOk);
    ASSERT_EQ(JetBeginTrans(b), kMdbOk);
    ASSERT_EQ(JetCreateTable(b, "U", {{"X", kMdbLong}}, {}), kMdbOk);
    std::uint32_t moved = 0;
    ASSERT_EQ(JetUpdate(b, "T", obanAt, 0, oban, {1}, {Txt("Oban by the sea")}, &moved), kMdbOk);
    // Guards the later check on the place: had the record stayed where it was, finding it there
    // would say nothing about following a move.
    ASSERT_NE(moved, obanAt);
    ASSERT_EQ(JetDelete(b, "T", wickAt, 0, wick), kMdbOk);
    ASSERT_EQ(JetInsert(b, "T", {Null(), Txt("Nairn"), Int(3)}, nullptr, nullptr), kMdbOk);
    ASSERT_EQ(JetCommitTrans(b), kMdbOk);
    JetCloseDatabase(b);
    // The first sees it all: the new table, the record where it went, the
    // deleted one gone, and the counter past the other's number.
    ASSERT_EQ(JetBeginTrans(a), kMdbOk);
    std::vector<std::string> names;
    ASSERT_EQ(JetTableNames(a, &names), kMdbOk);
    EXPECT_EQ(names, (std::vector<std::string>{"T", "U"}));
    std::uint32_t at = 0;
    // Passes the old place with key 1. The record is found by its key and its present place comes
    // back, the one the other writer was given.
    EXPECT_EQ(JetUpdate(a, "T", obanAt, 0, oban, {2}, {Int(10)}, &at), kMdbOk);
    EXPECT_EQ(at, moved);
    EXPECT_EQ(JetDelete(a, "T", wickAt, 0, wick), kMdbErrNoCurrentRecord);
    // The failed delete was expected, so its error is cleared before the steps that must succeed.
    MdbClearErrors();
    std::int32_t thurso = 0;
    ASSERT_EQ(JetInsert(a, "T", {Null(), Txt("Thurso"), Int(4)}, &thurso, nullptr), kMdbOk);
    // Oban took 1, Wick 2 and the other writer's Nairn 3, so the next is 4; a counter remembered
    // from before would give 3 again.
    EXPECT_EQ(thurso, 4);
    ASSERT_EQ(JetCommitTrans(a), kMdbOk);
    std::vector<std::string> rows = MdbToolRows(path, "T");
    ASSERT_EQ(rows.size(), 4u);
    // Sorts below the header as text, which matches number order because the numbers have a single
    // digit.
    std::sort(rows.begin() + 1, rows.end());
    EXPECT_EQ(rows,
              (std::vector<std::string>{"ID|Name|Pop", "1|Oban by the sea|10", "3|Nairn|3", "4|Thurso|4"}));
    // Rewritten in place: a copy changed by another writer (a number and a
    // record that fit the pages there are, so the size stays), its bytes
    // written over the file, its modification time set back.
    const std::string before = Bytes(path);
    ASSERT_TRUE(WriteTextFile(other, before));
    ASSERT_EQ(JetOpenDatabase(other.c_str(), nullptr, &b), kMdbOk);
    Scanned s = Scan(b, "T");
    ASSERT_EQ(s.rows.size(), 3u);
    // Makes sure that places[1] is Nairn, record 3, before the update uses that place with key 3.
    ASSERT_EQ(s.rows[1][1].text, "Nairn");
    ASSERT_EQ(JetBeginTrans(b), kMdbOk);
    ASSERT_EQ(JetUpdate(b, "T", s.places[1], 0, 3, {2}, {Int(30)}, nullptr), kMdbOk);
    ASSERT_EQ(JetInsert(b, "T", {Null(), Txt("Brora"), Int(5)}, nullptr, nullptr), kMdbOk);
    ASSERT_EQ(JetCommitTrans(b), kMdbOk);
    JetCloseDatabase(b);
    const std::string after = Bytes(other);
    // The case needs equal sizes, or the size alone would give the change away.
    ASSERT_EQ(after.size(), before.size());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Opened without O_TRUNC and written from offset 0, so the file keeps its identity and size;
    // writing a new file and renaming it would test the other case.
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, after.data(), after.size(), 0), static_cast<ssize_t>(after.size()));
    // These times were read before the write, which moves the modification time. futimens puts
    // them back to the nanosecond, though the system still updates the change time.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    EXPECT_EQ(futimens(fd, times), 0);
    close(fd);
    // The first takes the next number after the other's record, never its number again.
    ASSERT_EQ(JetBeginTrans(a), kMdbOk);
    s = Scan(a, "T");
    // Oban, Nairn, Thurso and the other writer's Brora; Nairn's new 30 shows that old pages were
    // read again too.
    ASSERT_EQ(s.rows.size(), 4u);
    EXPECT_EQ(s.rows[1][2].integer, 30);
    std::int32_t golspie = 0;
    ASSERT_EQ(JetInsert(a, "T", {Null(), Txt("Golspie"), Int(6)}, &golspie, nullptr), kMdbOk);
    // Brora took 5 in the copy, so the next number is 6.
    EXPECT_EQ(golspie, 6);
    ASSERT_EQ(JetCommitTrans(a), kMdbOk);
    JetCloseDatabase(a);
    rows = MdbToolRows(path, "T");
    ASSERT_EQ(rows.size(), 6u);
    std::sort(rows.begin() + 1, rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"ID|Name|Pop", "1|Oban by the sea|10", "3|Nairn|30",
                                              "4|Thurso|4", "5|Brora|5", "6|Golspie|6"}));
    // The count is 5 while the highest number is 6, because the deleted Wick's number 2 is not
    // used again.
    EXPECT_EQ(RunTool({"mdb-count", path, "T"}, Folder()).out, "5\n");
}
