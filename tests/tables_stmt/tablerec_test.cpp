// Open-table records: registration and aliases, lookup order, closing with
// dependants, and column lookup and binding.
#include "tables/tablerec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/strings.h"
#include "kestrel/expr.h"
#include "kestrel/lexer.h"
#include "tables/hooks.h"
#include "tables/opentables.h"
#include "tests/support/tablefactory.h"
#include "tests/tables/tables_testutil.h"
#include "values/value.h"

namespace {

// Checks the registry of open tables by opening, closing and looking up records and reading back
// the counts, names and queued message numbers. The tests share process-wide state (table lists,
// error queue, box log, name counters), so SetUp clears the logs and TearDown empties the lists.
// Open builds a table through TableRecCreate, which may change the alias. Derived fills a record
// by hand and appends it to the registry, and Find looks one up by alias.
struct TableRecTest : ::testing::Test {
    std::vector<TableRec*> handMade;  // records built by hand, freed at the end
    void SetUp() override {
        ErrClear();
        FrameBoxLogReset();
    }
    void TearDown() override {
        // Close everything this test left open, registered or not.
        for (;;) {
            // The list head is read afresh on each pass because closing one table can also close
            // the tables that depend on it, so a saved next pointer could be stale. The loop ends
            // only when both lists are empty, so every close must take its table off its list.
            TableRec* t = TableUserListFirst();
            if (!t) t = TablePrivateListFirst();
            if (!t) break;
            CloseTableRec(t, 1);
        }
        // Tests expect literal names such as "Query1", so the numbering has to start again for the
        // next one.
        ResetQueryCounters();
        ErrClear();
    }

    // A base table over a data file of the given driver, opened under alias.
    TableRec* Open(const char* alias, int driver = kDriverNative, std::vector<ColDef> defs = {}) {
        // With no definitions given, column 0 is "Name" and column 1 is "Len". Many tests below
        // use those numbers directly.
        if (defs.empty()) defs = {{"Name", kValString, 20, 0}, {"Len", kValFloat, 8, 0}};
        BaseTableRec* b = BaseTableMinNew(alias);
        b->columns = MakeColumns(defs);
        b->columnCount = static_cast<int>(defs.size());
        b->file.driverType = static_cast<std::uint8_t>(driver);
        // Only the base is set here; the zeroed remainder of the request asks for nothing special.
        TableRecRequest rq{};
        rq.base = b;
        return TableRecCreate(&rq);
    }
    // A query or join record as the query code builds it: reads other tables' files.
    TableRec* Derived(const char* alias, int kind, TableRec* source, BaseTableRec* base) {
        // Zeroed memory matters: the counts of sources and bases must start at 0 because the lines
        // below use them as the next free index.
        auto* t = static_cast<TableRec*>(std::calloc(1, sizeof(TableRec)));
        StrCopyBounded(t->alias, alias, sizeof t->alias);
        t->kind = static_cast<std::uint8_t>(kind);
        // A null source or base is skipped, leaving its count at 0 instead of storing a null
        // entry.
        if (source) t->sources[t->sourceCount++] = source;
        if (base) t->bases[t->baseCount++] = base;
        // Appending directly does not update a source's dependantCount, so a test that depends on
        // that count sets it by hand.
        TableRegistryAppend(t);
        return t;
    }
    // The cursor starts as null so that the search begins at the front. A miss gives null, which
    // lets tests compare the result directly with a record.
    static TableRec* Find(const char* alias, int includePrivate = 1) {
        TableRec* t = nullptr;
        TableRec* cursor = nullptr;
        return FindTableByNameEx(alias, &cursor, &t, includePrivate) ? t : nullptr;
    }
};

TEST_F(TableRecTest, ABaseTableIsBuiltFromItsFile) {
    TableRec* t = Open("Roads");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->alias, "Roads");
    EXPECT_EQ(t->kind, kTableBase);
    EXPECT_EQ(t->baseCount, 1);
    // The base points back to the table that owns it. Closing depends on this link, since only the
    // owner's close takes down other tables over the same file.
    EXPECT_EQ(BaseTableOwner(t->bases[0]), t);
    EXPECT_EQ(t->columnCount, 2);
    EXPECT_EQ(t->plainOpen, 1);
    EXPECT_EQ(t->countedOpens, 0);
    EXPECT_EQ(LastOpenedTable(), t);
    EXPECT_EQ(ErrCount(), 0);
}

TEST_F(TableRecTest, ATakenAliasOfAnEditableTableGivesTheNextQueryAlias) {
    TableRec* first = Open("Roads");
    // Aliases are compared without regard to case, so "roads" clashes with "Roads".
    TableRec* second = Open("roads");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->alias, "Query1");
    // The replacement name has to reach the base as well as the record, or the two would disagree.
    EXPECT_STREQ(second->bases[0]->alias, "Query1");
    // The user is told in a warning box; nothing is queued that would fail the statement.
    EXPECT_EQ(OrvTestQueuedIds(), "");
    EXPECT_EQ(FrameBoxLog()->count, 1);
    EXPECT_NE(std::strstr(FrameBoxLog()->lastText, "Query1"), nullptr);
    EXPECT_EQ(Find("Roads"), first);
    EXPECT_EQ(Find("query1"), second);
    // "Query1" now belongs to the second table, so the third gets "Query2" and a second warning
    // box is counted.
    TableRec* third = Open("ROADS");
    EXPECT_STREQ(third->alias, "Query2");
    EXPECT_EQ(FrameBoxLog()->count, 2);
    EXPECT_NE(std::strstr(FrameBoxLog()->lastText, "Query2"), nullptr);
}

TEST_F(TableRecTest, ATakenAliasOfAReadOnlyTableReplacesIt) {
    TableRec* old = Open("Result");
    old->readOnlyTable = 1;
    // This open closes the earlier record, so old must not be used after this line.
    TableRec* fresh = Open("Result");
    EXPECT_STREQ(fresh->alias, "Result");
    EXPECT_EQ(Find("Result"), fresh);
    EXPECT_EQ(TableUserListFirst(), fresh);
    // Being first with no successor shows that the old record left the list and was not merely
    // hidden behind the new one.
    EXPECT_EQ(fresh->next, nullptr);
    EXPECT_EQ(ErrCount(), 0);
}

TEST_F(TableRecTest, LookupSearchesUserTablesBeforePrivateOnes) {
    TableRec* working = CreatePrivateTable(kClassCosmetic, nullptr);
    ASSERT_NE(working, nullptr);
    EXPECT_STREQ(working->alias, "Cosmetic1");
    EXPECT_EQ(TablePrivateListFirst(), working);
    EXPECT_EQ(Find("cosmetic1"), working);
    // A user table of the same alias (as a tool may build one) is found first.
    TableRec* user = Derived("Cosmetic1", kTableBase, nullptr, nullptr);
    EXPECT_EQ(Find("COSMETIC1"), user);
    // A private-marked match ends the search without looking further.
    user->privateTable = 1;
    TableRec* t = nullptr;
    TableRec* cursor = nullptr;
    // FindTableByName leaves private tables out. The marked user table stops the search with no
    // result, although the private list holds another "Cosmetic1"; the same search with
    // includePrivate set returns the marked table.
    EXPECT_EQ(FindTableByName("Cosmetic1", &cursor, &t), 0);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(Find("Cosmetic1", 1), user);
    EXPECT_EQ(FindTableByName("", &cursor, &t), 0);
    EXPECT_EQ(ErrCount(), 0);
}

TEST_F(TableRecTest, GeneratedNamesSkipTakenAliases) {
    Open("Query1");
    Open("Query2");
    char alias[32];
    NextQueryName(alias);
    // Numbers are tried in turn: 1 and 2 belong to open tables, so 3 is the first free one.
    EXPECT_STREQ(alias, "Query3");
    TableRec* c1 = CreatePrivateTable(kClassCosmetic, nullptr);
    TableRec* th = CreatePrivateTable(kClassThematic, nullptr);
    EXPECT_STREQ(c1->alias, "Cosmetic1");
    // ResetQueryCounters leaves thematic numbering alone, so this expectation needs the table to
    // be the first thematic one made in the process.
    EXPECT_STREQ(th->alias, "Thematic1");
    EXPECT_EQ(th->readOnlyTable, 1);
    // Both names are freed before the reset. "Cosmetic1" can then be given out again, while
    // "Thematic2" further down shows that the counter moved on even though "Thematic1" was free.
    CloseTableRec(c1, 0);
    CloseTableRec(th, 0);
    ResetQueryCounters();
    // Cosmetic and query numbering restart; thematic numbering goes on.
    EXPECT_STREQ(CreatePrivateTable(kClassCosmetic, nullptr)->alias, "Cosmetic1");
    EXPECT_STREQ(CreatePrivateTable(kClassThematic, nullptr)->alias, "Thematic2");
    // Counting starts from 1 again, but the open "Query1" and "Query2" are still skipped, so the
    // answer is the same as before the reset.
    NextQueryName(alias);
    EXPECT_STREQ(alias, "Query3");
}

TEST_F(TableRecTest, NewTableNames) {
    Open("Roads");
    struct Case {
        const char* name;
        int report;
        Flag16 taken;
        const char* messages;
    } cases[] = {
        {"Selection", 1, 1, "3043"}, {"SELECTION", 0, 1, ""}, {"roads", 1, 1, "362"},
        {"Roads", 0, 1, ""},         {"Rivers", 1, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckNewTableName(c.name, c.report), c.taken) << c.name;
        // Reading the ids also empties the queue: the second case expects no messages straight
        // after the first queued 3043.
        EXPECT_EQ(OrvTestQueuedIds(), c.messages) << c.name;
    }
}

TEST_F(TableRecTest, ReadOnlyBitsByDriver) {
    struct Case {
        int driver;
        int bits;
    } cases[] = {
        {kDriverNative, 0}, {kDriverDbase, 0}, {kDriverText, 1}, {kDriverLotus, 1}, {kDriverExcel, 1}};
    for (const Case& c : cases) {
        // The alias "T" is reused in each round, which works only because the round ends by
        // closing the table. An editable "T" left open would make the next one "Query1".
        TableRec* t = Open("T", c.driver);
        EXPECT_EQ(t->readOnlyBits, c.bits) << c.driver;
        // A set read-only bit carries through to the columns, which are then not editable.
        EXPECT_EQ(TableColumns(t)[0].editable, c.bits ? 0 : 1) << c.driver;
        CloseTableRec(t, 0);
    }
    EXPECT_EQ(TableUserListFirst(), nullptr);
}

TEST_F(TableRecTest, ClosingABaseTableClosesTheTablesOverItsFile) {
    TableRec* roads = Open("Roads");
    TableRec* rivers = Open("Rivers");
    BaseTableRec* b = roads->bases[0];
    TableRec* join = Derived("J", kTableJoin, roads, b);
    // The join reads both files but owns neither. Closing "Roads" must therefore take down the
    // join and the query over it, yet leave "Rivers" open.
    join->bases[join->baseCount++] = rivers->bases[0];
    join->live = 1;
    Derived("Q", kTableQuery, join, b);
    EXPECT_EQ(CloseTableByName("roads", 0), 1);
    EXPECT_EQ(Find("Roads"), nullptr);
    EXPECT_EQ(Find("J"), nullptr);
    EXPECT_EQ(Find("Q"), nullptr);
    EXPECT_EQ(Find("Rivers"), rivers);
    // No placeholder remains for the join, since the query that named it as a source was closed
    // too.
    EXPECT_EQ(Find("1_dependant_tbl"), nullptr);
}

TEST_F(TableRecTest, AQueryNamedByAViewStaysAsAPlaceholder) {
    TableRec* roads = Open("Roads");
    TableRec* q = Derived("Q", kTableQuery, roads, roads->bases[0]);
    // The view keeps a pointer to the query in its sources, which is why closing the query cannot
    // simply free the record.
    Derived("V", kTableJoin, q, roads->bases[0]);
    CloseTableRec(q, 0);
    // The query's source keeps its file: only the owner closes tables over it.
    EXPECT_EQ(Find("Roads"), roads);
    EXPECT_EQ(Find("Q"), nullptr);
    TableRec* placeholder = Find("1_dependant_tbl");
    // The placeholder is the same record under a new alias, not a fresh one, so the view's source
    // pointer stays valid. It is hidden and stripped of its columns.
    ASSERT_EQ(placeholder, q);
    EXPECT_EQ(q->hidden, 1);
    EXPECT_EQ(q->kind, kTableRaster);
    EXPECT_EQ(q->columnCount, 0);
}

TEST_F(TableRecTest, ClosingAViewClosesItsHiddenSourceWhenNoOtherViewUsesIt) {
    TableRec* hidden = Open("H");
    hidden->hidden = 1;
    // Set by hand to match the two views below, because Derived does not count them.
    hidden->dependantCount = 2;
    TableRec* v1 = Derived("V1", kTableJoin, hidden, nullptr);
    TableRec* v2 = Derived("V2", kTableJoin, hidden, nullptr);
    // A query over the hidden table is no view: closing it leaves the count alone.
    CloseTableRec(Derived("Q", kTableQuery, hidden, nullptr), 0);
    EXPECT_EQ(hidden->dependantCount, 2);
    // The count drops from 2 to 1, so the hidden table stays. Closing the second view brings it to
    // 0 and closes the table as well; hidden must not be used after that.
    CloseTableRec(v1, 0);
    EXPECT_EQ(Find("H"), hidden);
    CloseTableRec(v2, 0);
    EXPECT_EQ(Find("H"), nullptr);
}

TEST_F(TableRecTest, CloseByName) {
    EXPECT_EQ(CloseTableByName("Nothing", 0), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "311");
    // Closing "Selection" counts as success and queues nothing, even with no such table open,
    // unlike an unknown name, which queues 311.
    EXPECT_EQ(CloseTableByName("Selection", 0), 1);
    EXPECT_EQ(ErrCount(), 0);
    TableRec* working = CreatePrivateTable(kClassLayout, nullptr);
    // A private table cannot be closed by name: the call fails with the same message as for a name
    // that does not exist.
    EXPECT_EQ(CloseTableByName(working->alias, 0), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "311");
    // A program's counted open keeps the table after the user closes it.
    TableRec* t = Open("Roads");
    t->countedOpens = 1;
    // With 0 as the second argument, a counted open turns the close into hiding, and lookup still
    // finds the table. Passing 1 closes it despite the count.
    EXPECT_EQ(CloseTableByName("Roads", 0), 1);
    EXPECT_EQ(Find("Roads"), t);
    EXPECT_EQ(t->hidden, 1);
    EXPECT_EQ(CloseTableByName("Roads", 1), 1);
    EXPECT_EQ(Find("Roads"), nullptr);
}

TEST_F(TableRecTest, ColumnLookup) {
    TableRec* t = Open("Roads", kDriverNative,
                       {{"Name", kValString, 20, 0}, {"Len", kValFloat, 8, 0}, {"count", kValInteger, 4, 0}});
    // The number in "COLn" is one more than the column's index: "COL1" is column 0, and "COL4"
    // fails because there are only three columns. "RowID" maps to 254 without being a stored
    // column, while "obj" is refused until the table has an object base.
    struct Case {
        const char* name;
        Flag16 found;
        int number;
    } cases[] = {{"Name", 1, 0},  {"len", 1, 1},     {"COL1", 1, 0},  {"col2", 1, 1}, {"Col3", 1, 2},
                 {"COL4", 0, -1}, {"RowID", 1, 254}, {"Nope", 0, -1}, {"obj", 0, -1}};
    for (const Case& c : cases) {
        int n = -1;
        EXPECT_EQ(TableColumnByName(t, c.name, &n), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(n, c.number) << c.name;
        }
    }
    // objectBase is a position in the bases counted from 1, with 0 meaning none, so 1 selects the
    // first base and makes "Obj" resolve to 255.
    t->objectBase = 1;
    int n = -1;
    EXPECT_EQ(TableColumnByName(t, "Obj", &n), 1);
    EXPECT_EQ(n, 255);

    QueryColumn* cols = TableColumns(t);
    EXPECT_EQ(cols[0].displayWidth, 20);
    EXPECT_EQ(cols[1].displayWidth, 11);
    char text[32];
    ColumnNameOrCol(text, sizeof text, &cols[0], 0);
    EXPECT_STREQ(text, "Name");
    // The column called "count" is written by position, index 2 giving "COL3", whereas "Name"
    // keeps its own name.
    ColumnNameOrCol(text, sizeof text, &cols[2], 2);
    EXPECT_STREQ(text, "COL3");

    TableRec* found = nullptr;
    EXPECT_EQ(ResolveColumnRef(0, nullptr, "roads.LEN", &found, &n), 1);
    EXPECT_EQ(found, t);
    EXPECT_EQ(n, 1);
    // With no tables passed in, a bare column name has nothing to be looked up in, so only the
    // form with an open table's alias resolves.
    EXPECT_EQ(ResolveColumnRef(0, nullptr, "Len", &found, &n), 0);
    EXPECT_EQ(ResolveColumnRef(0, nullptr, "Rivers.Len", &found, &n), 0);
}

TEST_F(TableRecTest, NewColumnNames) {
    struct Case {
        const char* name;
        Flag16 valid;
        const char* messages;
    } cases[] = {{"COL12", 0, "675"}, {"col", 1, ""},     {"colour", 1, ""}, {"RowID", 0, "675"},
                 {"obj", 0, "675"},   {"1abc", 0, "348"}, {"a b", 0, "348"}, {"Width_2", 1, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(CheckColumnName(c.name), c.valid) << c.name;
        EXPECT_EQ(OrvTestQueuedIds(), c.messages) << c.name;
    }
}

TEST_F(TableRecTest, ExpressionsReadColumnsOfAnOpenTable) {
    TableRec* t = Open("Roads");
    BaseTableRec* b = t->bases[0];
    // The value is put straight into the cell, so evaluation needs no data file or row read.
    b->columns[1].cell.num = 2.5;
    ColumnBinding bind{};
    ASSERT_EQ(ResolveColumnBinding(0, nullptr, "Roads.Len", &bind), 1);
    EXPECT_EQ(bind.kind, kColBindBase);
    EXPECT_EQ(bind.base, b);
    EXPECT_EQ(bind.number, 1);
    EXPECT_EQ(FindTableByName("roads"), t);

    // Compiling text uses the global lexer, so its state is kept here and put back at the end of
    // this part.
    LexerState saved = gLexer;
    ExprCode code = nullptr;
    ASSERT_EQ(CompileExpressionText("Roads.Len * 2", &code, nullptr), 1);
    // Names must be bound after compiling and before evaluating. Binding ties "Roads.Len" to the
    // cell set above, so the result is 2.5 * 2 = 5.
    ASSERT_EQ(BindExpressionNames(0, nullptr, &code), 1);
    ValueCell v{};
    ASSERT_EQ(EvaluateExpression(code, &v), 1);
    double x = 0;
    ASSERT_EQ(ValueToDouble(&v, &x), 1);
    EXPECT_DOUBLE_EQ(x, 5.0);
    FreeValue(&v);
    FreeExprCode(&code);
    gLexer = saved;

    // The columns of a MinTable are those of a registered table.
    const char* names[] = {"pop"};
    int types[] = {kValFloat};
    TableRec* m = MinTableOpen("Towns", 1, names, types, nullptr);
    EXPECT_EQ(FindTableByName("towns"), m);
    EXPECT_EQ(MinTableCell(m, 0), &MinTableBase(m)->columns[0].cell);
    // Closing the MinTable also removes it from the registry, as the failed lookup below confirms.
    MinTableClose(m);
    EXPECT_EQ(FindTableByName("Towns"), nullptr);
}

}  // namespace

namespace {

TEST(ColumnNames, MadeValidAndUnique) {
    struct Case {
        const char* in;
        // Reserved names gain a leading underscore and a space becomes one; names that are already
        // valid pass through unchanged.
        const char* out;
    } single[] = {{"RowID", "_RowID"},        {"Obj", "_Obj"},  {"COL12", "_COL12"},
                  {"Pop count", "Pop_count"}, {"Name", "Name"}, {"col", "col"}};
    for (const Case& c : single) {
        char name[32];
        StrCopyBounded(name, c.in, sizeof name);
        // A null set skips the uniqueness step, so only validity is tested here.
        MakeValidColumnName(name, nullptr);
        EXPECT_STREQ(name, c.out) << c.in;
    }
    // The third column that wants a used name gets "_3" once the second took "_2".
    ColumnNameSet used;
    // Names that differ only in case clash, but each result keeps the case it was asked with.
    const char* asked[] = {"Code", "code", "CODE"};
    const char* want[] = {"Code", "code_2", "CODE_3"};
    for (int i = 0; i < 3; ++i) {
        char name[32];
        StrCopyBounded(name, asked[i], sizeof name);
        MakeValidColumnName(name, &used);
        EXPECT_STREQ(name, want[i]);
    }
    EXPECT_TRUE(used.Has("code_3"));
    // A long taken name is cut to 25 characters before the suffix.
    ColumnNameSet longUsed;
    // The name has 31 characters, the most a 32-byte buffer holds, so a suffix fits only after
    // cutting. Keeping 25 and adding "_2" gives 27.
    longUsed.Add("abcdefghijklmnopqrstuvwxyz01234");
    char name[32] = "abcdefghijklmnopqrstuvwxyz01234";
    MakeValidColumnName(name, &longUsed);
    EXPECT_STREQ(name, "abcdefghijklmnopqrstuvwxy_2");
}

// Names made unique by the set are those the walk over every name so far
// gave, whatever the mix: copies, names that look like made ones, long stems.
TEST(ColumnNames, UniqueNamesAreThoseOfTheWalkOverEveryName) {
    // This is the plain reference method: compare with every name so far, then try suffixes from 2
    // upward until one is free.
    auto walk = [](std::vector<std::string>* used, char* name) {
        auto taken = [&](const char* n) {
            for (const std::string& u : *used)
                if (StrEqualNoCase(u.c_str(), n)) return true;
            return false;
        };
        if (taken(name)) {
            // Room for 25 characters and the terminator, the same cut that MakeUnique has to
            // apply.
            char stem[26];
            StrCopyBounded(stem, name, sizeof stem);
            for (unsigned n = 2;; ++n) {
                std::snprintf(name, 32, "%s_%u", stem, n);
                if (!taken(name)) break;
            }
        }
        // The final name is recorded, not the one asked for, so a made "Pop_2" later clashes with
        // a request for "Pop_2" itself.
        used->emplace_back(name);
    };
    // Two long names share their first 25 characters and so compete for the same suffixes, and a
    // third already looks like that stem with "_4" added.
    const char* pool[] = {"Pop",
                          "POP",
                          "pop_3",
                          "Pop_2",
                          "Name",
                          "abcdefghijklmnopqrstuvwxyz0123",
                          "abcdefghijklmnopqrstuvwxyzXYZ",
                          "abcdefghijklmnopqrstuvwxy_4",
                          "x"};
    std::vector<std::string> walked;
    ColumnNameSet set;
    // A fixed seed gives the same sequence of picks on every run, so a failure can be repeated.
    unsigned seed = 7;
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of this kind of generator repeat with a
        // short period.
        const char* pick = pool[(seed >> 16) % (sizeof pool / sizeof pool[0])];
        char a[32], b[32];
        StrCopyBounded(a, pick, sizeof a);
        StrCopyBounded(b, pick, sizeof b);
        walk(&walked, a);
        set.MakeUnique(b);
        // Stops at the first difference, since later names depend on all the earlier ones.
        ASSERT_STREQ(b, a) << "name " << i << " (" << pick << ")";
    }
}

TEST(ColumnNames, TypeClauseText) {
    struct Case {
        int type, width, decimals;
        Flag16 ok;
        const char* text;
    } cases[] = {{1, 20, 0, 1, "Char (20)"},
                 {2, 8, 2, 1, "Decimal (8, 2)"},
                 {3, 0, 0, 1, "Integer"},
                 {8, 0, 0, 1, "Float"},
                 {7, 0, 0, 0, ""}};
    for (const Case& c : cases) {
        // The buffer starts uninitialised, so the empty text expected for type 7 shows that a
        // refused type still writes a terminator.
        char out[64];
        EXPECT_EQ(ColumnTypeClauseText(c.type, c.width, c.decimals, out, sizeof out), c.ok) << c.type;
        EXPECT_STREQ(out, c.text) << c.type;
    }
}

TEST_F(TableRecTest, UniqueAliasFromAFileName) {
    char alias[32];
    // The folder and extension are dropped and the space becomes an underscore. The suffix is
    // added only when the name is taken or, like "Selection", reserved.
    MakeUniqueTableName("/data/my roads.tab", alias);
    EXPECT_STREQ(alias, "my_roads");
    Open("my_roads");
    MakeUniqueTableName("/data/my roads.tab", alias);
    EXPECT_STREQ(alias, "my_roads_2");
    MakeUniqueTableName("/data/Selection.tab", alias);
    EXPECT_STREQ(alias, "Selection_2");
    EXPECT_EQ(ErrCount(), 0);
}

TEST_F(TableRecTest, QueryColumnsEvaluateAndRemove) {
    TableRec* t = Open("Roads");
    BaseTableRec* b = t->bases[0];
    b->columns[1].cell.num = 7.25;
    QueryColumn* cols = TableColumns(t);
    double x = 0;
    ASSERT_EQ(QueryColumnEvalDouble(&cols[1], &x), 1);
    EXPECT_DOUBLE_EQ(x, 7.25);
    char name[32] = "LEN";
    QueryColumnNameFix(t, name, sizeof name);
    EXPECT_STREQ(name, "Len");
    char found[32] = "";
    // This is the reverse lookup, from a column's expression back to its name.
    EXPECT_EQ(QueryColumnName(t, cols[1].expression, found, sizeof found), 1);
    EXPECT_STREQ(found, "Len");
    // Removing column 0 moves "Len" down to index 0. The columns are passed by address, so they
    // are fetched again afterwards instead of through cols.
    QueryColumnRemove(&t->columns, &t->columnCount, 0);
    ASSERT_EQ(t->columnCount, 1);
    EXPECT_STREQ(TableColumns(t)[0].name, "Len");
    int n = -1;
    EXPECT_EQ(TableColumnByName(t, "Name", &n), 0);
}

}  // namespace

namespace {

TEST_F(TableRecTest, TwoTablesOverOneFileOpenItOnce) {
    TableRec* t = Open("Towns", kDriverMemory);
    BaseTableRec* b = t->bases[0];
    TableRec* view = Derived("V", kTableFourth, t, b);
    ASSERT_EQ(AcquireTable(t), 1);
    ASSERT_EQ(AcquireTable(view), 1);
    // Two levels are counted: the base counts the tables using it, while the file counts once for
    // the base. The file therefore stays at 1 until the last table is released.
    EXPECT_EQ(b->useCount, 2);
    EXPECT_EQ(b->file.useCount, 1);
    ReleaseTable(t);
    EXPECT_EQ(b->useCount, 1);
    EXPECT_EQ(b->file.useCount, 1);
    ReleaseTable(view);
    EXPECT_EQ(b->useCount, 0);
    EXPECT_EQ(b->file.useCount, 0);
    EXPECT_EQ(t->acquireCount, 0);
    EXPECT_EQ(view->acquireCount, 0);
}

TEST_F(TableRecTest, AFailedAcquireLeavesTheCountsAsTheyWere) {
    TableRec* good = Open("Good", kDriverMemory);
    TableRec* missing = Open("Missing", kDriverNative);  // no data file behind it
    TableRec* join = Derived("J", kTableJoin, good, good->bases[0]);
    // The table that cannot be opened comes second, so the first base is reached before the
    // failure and its counts must end up back at 0.
    join->bases[join->baseCount++] = missing->bases[0];
    EXPECT_EQ(AcquireTable(join), 0);
    EXPECT_GT(ErrCount(), 0);
    ErrClear();
    EXPECT_EQ(join->acquireCount, 0);
    EXPECT_EQ(good->bases[0]->useCount, 0);
    EXPECT_EQ(good->bases[0]->file.useCount, 0);
    EXPECT_EQ(missing->bases[0]->useCount, 0);

    // A table marked broken is refused with 824, and its acquire count stays at 0.
    good->broken = 1;
    EXPECT_EQ(AcquireTable(good), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "824");
    EXPECT_EQ(good->acquireCount, 0);
}

}  // namespace

namespace {

TEST_F(TableRecTest, ObjectBaseFollowsTheMapPart) {
    TableRec* t = Open("Roads");
    BaseTableRec* b = t->bases[0];
    TableRec* join = Derived("J", kTableJoin, t, nullptr);
    // This base is never given an owning table, so the test frees it itself, after closing the
    // join that still points to it.
    BaseTableRec* other = BaseTableMinNew("Other");
    join->bases[join->baseCount++] = other;
    join->bases[join->baseCount++] = b;
    EXPECT_EQ(BaseTableOf(join), nullptr);
    // The call updates the tables over this base, not just its owner. In the join the base sits at
    // index 1, so objectBase becomes 2; clearing it sets both tables back to 0.
    TableSetObjectBase(b, 1);
    EXPECT_EQ(join->objectBase, 2);
    EXPECT_EQ(BaseTableOf(join), b);
    EXPECT_EQ(BaseTableOf(t), b);
    TableSetObjectBase(b, 0);
    EXPECT_EQ(join->objectBase, 0);
    EXPECT_EQ(t->objectBase, 0);
    int n = -1;
    EXPECT_EQ(TableColumnByName(t, "Object", &n), 0);
    CloseTableRec(join, 1);
    BaseTableFree(other);
}

}  // namespace

namespace {

TEST_F(TableRecTest, FindByDefinitionPath) {
    std::string path = OrvTestTempDir() + "/Parcels.tab";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("!table\n", f);
    std::fclose(f);
    TableRec* t = Open("Parcels");
    // Open leaves the base without a definition file, so the handle that the path lookup relies on
    // is attached by hand.
    t->bases[0]->definition = FileNewHandle(path.c_str(), 1, 0);
    ASSERT_GT(t->bases[0]->definition, 0);
    char alias[32] = "";
    EXPECT_EQ(FindTableByPath(path.c_str(), alias), 1);
    EXPECT_STREQ(alias, "Parcels");
    std::string other = OrvTestTempDir() + "/Other.tab";
    EXPECT_EQ(FindTableByPath(other.c_str(), alias), 0);
}

}  // namespace

namespace {

TEST_F(TableRecTest, AResultOverTheTableItsAliasNamesDoesNotReplaceIt) {
    TableRec* old = Open("Result");
    old->readOnlyTable = 1;
    // Built without Derived because TableRegister, which checks the alias, is the call being
    // tested.
    auto* q = static_cast<TableRec*>(std::calloc(1, sizeof(TableRec)));
    StrCopyBounded(q->alias, "Result", sizeof q->alias);
    q->kind = kTableQuery;
    q->sources[q->sourceCount++] = old;
    q->bases[q->baseCount++] = old->bases[0];
    TableRegister(q);
    // A read-only "Result" would normally be replaced, but this query reads from it, so closing it
    // would take away the query's own source. The query is renamed instead.
    EXPECT_STREQ(q->alias, "Query1");
    EXPECT_NE(std::strstr(FrameBoxLog()->lastText, "Query1"), nullptr);
    EXPECT_EQ(Find("Result"), old);
    EXPECT_EQ(Find("Query1"), q);
}

}  // namespace

namespace {

TEST_F(TableRecTest, GeneratedNameCounterEndsAtTheNumberUsed) {
    Open("Query1");
    Open("Query2");
    std::uint32_t counter = 0;
    char alias[32];
    NextGeneratedName(alias, "Query", &counter);
    EXPECT_STREQ(alias, "Query3");
    // The counter starts at 0 and passes the taken 1 and 2, so it holds 3, the number given out,
    // not the next one to try.
    EXPECT_EQ(counter, 3u);
}

TEST_F(TableRecTest, KindAndBitsByClass) {
    struct Case {
        int tableClass;
        int kind;
        int columns;
        int readOnlyBits;
        bool userList;
    } cases[] = {
        {kClassOrdinary, kTableBase, 2, 0, true},  {kClassRaster, kTableRaster, 0, 255, true},
        {kClassDrillDown, kTableBase, 2, 0, true}, {kClassCosmetic, kTableBase, 0, 0, false},
        {kClassLayout, kTableBase, 0, 0, false},
    };
    for (const Case& c : cases) {
        TableRec* t = nullptr;
        if (c.tableClass == kClassCosmetic || c.tableClass == kClassLayout) {
            t = CreatePrivateTable(c.tableClass, nullptr);
        } else {
            BaseTableRec* b = BaseTableMinNew("T");
            b->columns = MakeColumns({{"Name", kValString, 20, 0}, {"Len", kValFloat, 8, 0}});
            b->columnCount = 2;
            b->file.driverType = kDriverNative;
            // A nonzero row count lets the check below tell tables that report their base's rows
            // from a raster table, which reports 0.
            b->file.rowCount = 5;
            TableRecRequest rq{};
            rq.tableClass = static_cast<std::uint8_t>(c.tableClass);
            rq.base = b;
            t = TableRecCreate(&rq);
        }
        ASSERT_NE(t, nullptr) << c.tableClass;
        EXPECT_EQ(t->kind, c.kind) << c.tableClass;
        EXPECT_EQ(t->columnCount, c.columns) << c.tableClass;
        EXPECT_EQ(t->readOnlyBits, c.readOnlyBits) << c.tableClass;
        EXPECT_EQ(t->live, 1) << c.tableClass;
        EXPECT_EQ(TableUserListFirst() == t, c.userList) << c.tableClass;
        EXPECT_EQ(TableRowCount(t), c.kind == kTableRaster ? 0 : c.userList ? 5 : 0) << c.tableClass;
        // Closing in each round keeps the alias "T" free and the user list empty, which the check
        // on the list's first entry relies on.
        CloseTableRec(t, 0);
    }
    EXPECT_EQ(TableUserListFirst(), nullptr);
    EXPECT_EQ(TablePrivateListFirst(), nullptr);
    TableRecRequest bad{};
    bad.tableClass = 9;
    // A request with class 9 and no base gives null instead of a partly built record.
    EXPECT_EQ(TableRecCreate(&bad), nullptr);
}

}  // namespace

namespace {

const char* SelectionIsQuery1() {
    return "Query1";
}

TEST_F(TableRecTest, SelectionFindsTheSelectionsQueryTable) {
    TableRec* q = Open("Query1");
    EXPECT_EQ(Find("Selection"), nullptr);  // no selection
    // Copied by value so the hooks can be put back at the end; they are shared by the whole
    // process, and other tests expect no selection.
    const TablesHooks saved = *TablesGetHooks();
    TablesHooks hooks = saved;
    hooks.selectionAlias = SelectionIsQuery1;
    // The hook overwrites the caller's 32-byte name with the real alias, so looking up "SELECTION"
    // goes on to find "Query1".
    hooks.selectionByName = [](char* name) -> Flag16 {
        StrCopyBounded(name, SelectionIsQuery1(), 32);
        return 1;
    };
    TablesSetHooks(&hooks);
    EXPECT_EQ(Find("SELECTION"), q);
    TablesSetHooks(&saved);
}

}  // namespace

namespace {

// The engine's hooks have several owners: one reads the table, changes its
// own entry and sets it again, and the interpreter's entries stay.
TEST(TablesHooksTest, AnOwnerChangesOnlyItsOwnEntries) {
    const TablesHooks saved = *TablesGetHooks();
    ASSERT_NE(nullptr, saved.selectionHasRow);  // filled at the interpreter's start
    // Starting from a copy of the current table is what keeps the other owners' entries, since
    // setting the hooks replaces the whole table.
    TablesHooks mine = *TablesGetHooks();
    mine.queueStatement = [](const char*) {};
    TablesSetHooks(&mine);
    EXPECT_EQ(saved.selectionHasRow, TablesGetHooks()->selectionHasRow);
    EXPECT_EQ(saved.selectionAlias, TablesGetHooks()->selectionAlias);
    EXPECT_NE(nullptr, TablesGetHooks()->queueStatement);
    // Passing null clears the entries, including those filled at the interpreter's start, so the
    // saved table must be set again for later tests.
    TablesSetHooks(nullptr);
    EXPECT_EQ(nullptr, TablesGetHooks()->selectionHasRow);
    TablesSetHooks(&saved);
    EXPECT_EQ(saved.selectionHasRow, TablesGetHooks()->selectionHasRow);
}

}  // namespace
