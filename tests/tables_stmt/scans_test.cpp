// Scans, joins, orderings and bulk inserts of native tables through the
// program, with a block cache far smaller than the tables (16 blocks of 512
// bytes) and with the default one: every row is read once and in order,
// edits are seen by the scans that follow them, a join gives the same rows
// with and without an index on its inner table, equal keys keep the table's
// order, and the files written do not depend on the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/tables_stmt/textlines.h"

namespace {

constexpr int kRows = 3000;  // about 620 KB of records: several scan loads, many times the small cache

const char* const kSmallCache =
    "[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]\n"
    "\"CacheBlocks\"=dword:00000010\n\"CacheBlockSize\"=dword:00000200\n";

struct Geometry {
    const char* name;
    const char* registry;  // empty: the defaults
};
const Geometry kGeometries[] = {{"small cache", kSmallCache}, {"default cache", ""}};

// Statements making Big (Id, K, Pad) with kRows rows; K repeats every 7 rows
// so that an ordering by it has long runs of equal keys.
std::string MakeBig() {
    std::string text = std::string(kWorkspaceHeader) +
                       "Create Table Big (Id Integer, K SmallInt, Pad Char(200)) File \"big.tab\"\n";
    for (int i = 1; i <= kRows; ++i)
        text += "Insert Into Big (Id, K, Pad) Values (" + std::to_string(i) + ", " + std::to_string(i % 7) +
                ", \"row " + std::to_string(i) + "\")\n";
    return text + "Commit Table Big\nClose Table Big\n";
}

RunResult RunWith(const Geometry& g, const std::string& text, RunOptions options = {}) {
    PrepareRunFolders(&options);
    if (*g.registry) WriteTextFile(options.registry, g.registry);
    options.timeoutMs = 120000;
    return RunStatements(text, options);
}

// The lines a comma-delimited export of (Id, K, Pad) rows should hold.
std::string RowLine(int id, const std::string& pad) {
    return std::to_string(id) + "," + std::to_string(id % 7) + ",\"" + pad + "\"";
}

std::string Export(const std::string& alias, const std::string& file) {
    return "Export " + alias + " Into \"" + file + "\" Type ASCII Delimiter \",\"\n";
}

TEST(NativeScans, EveryRowOnceAndInOrderAndEditsAreSeen) {
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        std::string text =
            MakeBig() + "Open Table \"big.tab\"\n" + Export("Big", "all.txt") +
            "Select * From Big Where Id Mod 5 = 2 Into S\n" + Export("S", "where.txt") +
            // Edits not yet committed, then committed, then a row appended, each seen by the next scan.
            "Select * From Big Where Id Mod 100 = 0\nUpdate Selection Set Pad = \"edited \" & Str$(Id)\n" +
            Export("Big", "pending.txt") + "Commit Table Big\n" + Export("Big", "committed.txt") +
            "Insert Into Big (Id, K, Pad) Values (" + std::to_string(kRows + 1) + ", " +
            std::to_string((kRows + 1) % 7) + ", \"appended\")\nCommit Table Big\n" +
            Export("Big", "appended.txt") + "Print \"done\"\n";
        RunResult r = RunWith(g, text);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, "done\n");
        const std::string work = r.folder + "/work/";
        std::vector<std::string> all = TextLines(ReadTextFile(work + "all.txt"));
        std::vector<std::string> where = TextLines(ReadTextFile(work + "where.txt"));
        std::vector<std::string> pending = TextLines(ReadTextFile(work + "pending.txt"));
        std::vector<std::string> committed = TextLines(ReadTextFile(work + "committed.txt"));
        std::vector<std::string> appended = TextLines(ReadTextFile(work + "appended.txt"));
        ASSERT_EQ(all.size(), static_cast<std::size_t>(kRows));
        ASSERT_EQ(where.size(), static_cast<std::size_t>(kRows / 5));
        ASSERT_EQ(pending.size(), static_cast<std::size_t>(kRows));
        ASSERT_EQ(committed.size(), static_cast<std::size_t>(kRows));
        ASSERT_EQ(appended.size(), static_cast<std::size_t>(kRows + 1));
        std::size_t w = 0;
        for (int id = 1; id <= kRows; ++id) {
            const std::string plain = RowLine(id, "row " + std::to_string(id));
            const std::string edited = id % 100 == 0 ? RowLine(id, "edited " + std::to_string(id)) : plain;
            ASSERT_EQ(all[id - 1], plain);
            if (id % 5 == 2) {
                ASSERT_EQ(where[w++], plain);
            }
            ASSERT_EQ(pending[id - 1], edited);
            ASSERT_EQ(committed[id - 1], edited);
            ASSERT_EQ(appended[id - 1], edited);
        }
        EXPECT_EQ(appended.back(), RowLine(kRows + 1, "appended"));
    }
}

TEST(NativeScans, JoinGivesTheSameRowsWithAndWithoutAnIndex) {
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        // Codes of Inner: every third of 0..6, some twice, one that no outer row has.
        std::string text = MakeBig() +
                           "Create Table Inner (Code SmallInt, Name Char(12)) File \"inner.tab\"\n"
                           "Insert Into Inner (Code, Name) Values (3, \"three\")\n"
                           "Insert Into Inner (Code, Name) Values (0, \"zero\")\n"
                           "Insert Into Inner (Code, Name) Values (3, \"three again\")\n"
                           "Insert Into Inner (Code, Name) Values (6, \"six\")\n"
                           "Insert Into Inner (Code, Name) Values (9, \"nine\")\n"
                           "Commit Table Inner\nOpen Table \"big.tab\"\n"
                           "Select Big.Id, Inner.Name From Big, Inner Where Big.K = Inner.Code Into J\n" +
                           Export("J", "plain.txt") + "Close Table J\nCreate Index On Inner (Code)\n" +
                           "Select Big.Id, Inner.Name From Big, Inner Where Big.K = Inner.Code Into J\n" +
                           Export("J", "indexed.txt") + "Print \"done\"\n";
        RunResult r = RunWith(g, text);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        const std::string work = r.folder + "/work/";
        std::vector<std::string> plain = TextLines(ReadTextFile(work + "plain.txt"));
        std::vector<std::string> indexed = TextLines(ReadTextFile(work + "indexed.txt"));
        // Rows with K 0, 3 (twice) and 6: four of every seven.
        std::size_t want = 0;
        for (int id = 1; id <= kRows; ++id) want += id % 7 == 3 ? 2 : (id % 7 == 0 || id % 7 == 6) ? 1 : 0;
        EXPECT_EQ(plain.size(), want);
        std::vector<std::string> a = plain, b = indexed;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
        EXPECT_NE(std::find(a.begin(), a.end(), "3,\"three again\""), a.end());
        EXPECT_NE(std::find(a.begin(), a.end(), "7,\"zero\""), a.end());
    }
}

TEST(NativeScans, EachInsertLeavesItsOwnRowCurrentAmongOtherEdits) {
    // Inserts after an update of a committed row, with reads and an update
    // of earlier rows between them: each insert leaves its own row current.
    std::string text =
        std::string(kWorkspaceHeader) + "Create Table Few (Id Integer, Pad Char(20)) File \"few.tab\"\n";
    auto insert = [](int id) {
        return "Insert Into Few (Id, Pad) Values (" + std::to_string(id) + ", \"row " + std::to_string(id) +
               "\")\nPrint Few.Id & \" \" & Few.Pad\n";
    };
    auto show = [](int row) {
        return "Fetch Rec " + std::to_string(row) + " From Few\nPrint Few.Id & \" \" & Few.Pad\n";
    };
    auto update = [](int row, const char* pad) {
        return "Update Few Set Pad = \"" + std::string(pad) + "\" Where RowID = " + std::to_string(row) +
               "\n";
    };
    for (int id = 1; id <= 3; ++id) text += insert(id);
    text += "Commit Table Few\n" + update(2, "changed") + insert(4) + insert(5) + show(4) + show(2) +
            update(5, "again") + show(5) + insert(6) + show(1) + update(6, "last") + insert(7) + show(6) +
            "Commit Table Few\nSelect Id, Pad From Few Into Kept\nExport Kept Into \"kept.txt\" Type ASCII "
            "Delimiter \",\"\n";
    const std::string want =
        "1 row 1\n2 row 2\n3 row 3\n4 row 4\n5 row 5\n4 row 4\n2 changed\n5 again\n6 row 6\n1 row 1\n7 row "
        "7\n"
        "6 last\n";
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        RunResult r = RunWith(g, text);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(TextLines(ReadTextFile(r.folder + "/work/kept.txt")),
                  (std::vector<std::string>{"1,\"row 1\"", "2,\"changed\"", "3,\"row 3\"", "4,\"row 4\"",
                                            "5,\"again\"", "6,\"last\"", "7,\"row 7\""}));
    }
}

TEST(NativeScans, RowsReadOutOfOrderFollowEditsAndGrowth) {
    // A small table read out of order, changed, then grown far past what its
    // first read took, read out of order again at each step.
    std::string text =
        std::string(kWorkspaceHeader) + "Create Table Few (Id Integer, Pad Char(200)) File \"few.tab\"\n";
    auto insert = [](int id) {
        return "Insert Into Few (Id, Pad) Values (" + std::to_string(id) + ", \"row " + std::to_string(id) +
               "\")\n";
    };
    auto show = [](int row) {
        return "Fetch Rec " + std::to_string(row) + " From Few\nPrint Few.Id & \" \" & Few.Pad\n";
    };
    for (int id = 1; id <= 10; ++id) text += insert(id);
    text += "Commit Table Few\n" + show(7) + show(2) + "Update Few Set Pad = \"changed\" Where RowID = 9\n" +
            show(9) + "Commit Table Few\n" + show(9) + show(1);
    for (int id = 11; id <= 400; ++id) text += insert(id);
    text += show(350) + "Commit Table Few\n" + show(399) + show(9) + show(12);
    const std::string want =
        "7 row 7\n2 row 2\n9 changed\n9 changed\n1 row 1\n350 row 350\n399 row 399\n9 changed\n12 row 12\n";
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        RunResult r = RunWith(g, text);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, want);
    }
}

TEST(NativeScans, AnOrderedJoinListsEveryCombinationOnceInKeyOrder) {
    // Each result row names a row of both tables; ordered by the inner name,
    // then by Id falling, the rows keep both ids together whatever the cache.
    std::string text = MakeBig() +
                       "Create Table Inner (Code SmallInt, Name Char(12)) File \"inner.tab\"\n"
                       "Insert Into Inner (Code, Name) Values (3, \"b three\")\n"
                       "Insert Into Inner (Code, Name) Values (0, \"c zero\")\n"
                       "Insert Into Inner (Code, Name) Values (3, \"a three\")\n"
                       "Commit Table Inner\nOpen Table \"big.tab\"\n"
                       "Select Inner.Name, Big.Id From Big, Inner Where Big.K = Inner.Code "
                       "Order By Inner.Name, Big.Id Desc Into J\n" +
                       Export("J", "ordered.txt") +
                       "Select Name, Count(*) From J Group By Name Order By Name Desc Into G\n" +
                       Export("G", "groups.txt") + "Close Table G\nClose Table J\nPrint \"done\"\n";
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        RunResult r = RunWith(g, text);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        const std::string work = r.folder + "/work/";
        std::vector<std::string> want;
        std::size_t perName = 0;
        for (const char* name : {"a three", "b three", "c zero"}) {
            const int k = name[0] == 'c' ? 0 : 3;
            perName = 0;
            for (int id = kRows; id >= 1; --id)
                if (id % 7 == k) {
                    want.push_back(std::string("\"") + name + "\"," + std::to_string(id));
                    ++perName;
                }
        }
        EXPECT_EQ(TextLines(ReadTextFile(work + "ordered.txt")), want);
        const std::string zero = std::to_string(perName);  // the last name's count
        std::vector<std::string> groups = TextLines(ReadTextFile(work + "groups.txt"));
        ASSERT_EQ(groups.size(), 3u);
        EXPECT_EQ(groups[0], "\"c zero\"," + zero);
        EXPECT_EQ(groups[2].substr(0, 10), "\"a three\",");
    }
}

TEST(NativeScans, ASelectOverAViewReadsTheViewsTablesUnderBothConditions) {
    // Over a view of one table and a view of a join, with an index on the
    // inner table and without; the rows are those of the view that pass the
    // Select's own condition, also after the view's table grew and after the
    // view itself closed.
    std::string text = MakeBig() +
                       "Create Table Inner (Code SmallInt, Name Char(12)) File \"inner.tab\"\n"
                       "Insert Into Inner (Code, Name) Values (3, \"three\")\n"
                       "Insert Into Inner (Code, Name) Values (5, \"five\")\n"
                       "Commit Table Inner\nOpen Table \"big.tab\"\nCreate Index On Big (Id)\n"
                       "Create View Low As Select Id, K From Big Where K < 4\n"
                       "Select Id From Low Where Id > 2990 Into A\n" +
                       Export("A", "a.txt") +
                       "Create View J As Select Big.Id, Inner.Name From Big, Inner Where Big.K = Inner.Code\n"
                       "Select Id, Name From J Where Id <= 12 Into B\n" +
                       Export("B", "b.txt") +
                       "Create View Fives As Select Big.Id, Inner.Name From Big, Inner "
                       "Where Big.K = Inner.Code And Inner.Name = \"five\"\n"
                       "Select Id From Fives Where Id < 30 And Name <> \"three\" Into D\n" +
                       Export("D", "d.txt") +
                       "Insert Into Big (Id, K, Pad) Values (5000, 1, \"late\")\n"
                       "Select Id From Low Where Id > 2995 Into C\n"
                       "Close Table Low\n" +
                       Export("C", "c.txt") + "Print \"done\"\n";
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        RunResult r = RunWith(g, text);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        const std::string work = r.folder + "/work/";
        std::vector<std::string> a, b, c;
        for (int id = 2991; id <= kRows; ++id)
            if (id % 7 < 4) a.push_back(std::to_string(id));
        for (int id = 1; id <= 12; ++id)
            if (id % 7 == 3 || id % 7 == 5)
                b.push_back(std::to_string(id) + (id % 7 == 3 ? ",\"three\"" : ",\"five\""));
        for (int id = 2996; id <= kRows; ++id)
            if (id % 7 < 4) c.push_back(std::to_string(id));
        c.push_back("5000");
        std::vector<std::string> d;
        for (int id = 5; id < 30; id += 7) d.push_back(std::to_string(id));
        EXPECT_EQ(TextLines(ReadTextFile(work + "d.txt")), d);
        EXPECT_EQ(TextLines(ReadTextFile(work + "a.txt")), a);
        EXPECT_EQ(TextLines(ReadTextFile(work + "b.txt")), b);
        EXPECT_EQ(TextLines(ReadTextFile(work + "c.txt")), c);
    }
}

TEST(NativeScans, EqualKeysKeepTheTableOrder) {
    std::string text = MakeBig() + "Open Table \"big.tab\"\nSelect Id, K From Big Order By K Into O\n" +
                       Export("O", "up.txt") + "Select Id, K From Big Order By K Desc Into P\n" +
                       Export("P", "down.txt") + "Print \"done\"\n";
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        RunResult r = RunWith(g, text);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        const std::string work = r.folder + "/work/";
        for (bool up : {true, false}) {
            std::vector<std::string> got = TextLines(ReadTextFile(work + (up ? "up.txt" : "down.txt")));
            std::vector<std::string> want;
            for (int k = 0; k < 7; ++k)
                for (int id = 1; id <= kRows; ++id)
                    if (id % 7 == (up ? k : 6 - k))
                        want.push_back(std::to_string(id) + "," + std::to_string(id % 7));
            EXPECT_EQ(got, want) << (up ? "ascending" : "descending");
        }
    }
}

// A Where of comparisons of fields with constants is tested on each record
// as it is read: a constant between two integers or written first compares
// as the evaluator compares it, and a pending edit is seen.
TEST(NativeScans, AWhereOnTheRecordsFieldsFindsWhatTheEvaluatorFinds) {
    struct Case {
        const char* where;
        bool (*want)(int id);
    };
    const Case cases[] = {
        {"Id > 2500", [](int id) { return id > 2500; }},
        {"Id < 10.5", [](int id) { return id < 10.5; }},
        {"Id = 7.0000001", [](int) { return false; }},
        {"Id = 7", [](int id) { return id == 7; }},
        {"100 >= Id", [](int id) { return id <= 100; }},
        {"K >= 3 And Id <= 100", [](int id) { return id % 7 >= 3 && id <= 100; }},
        {"K = 2.5 Or Id Between 11 And 14", [](int id) { return id >= 11 && id <= 14; }},
        {"Not K <> 6 And -1 < K", [](int id) { return id % 7 == 6; }},
        {"Pad = \"row 17\" Or Pad = \"ROW 23\"", [](int id) { return id == 17 || id == 23; }},
        // A blank that ends the constant is not trimmed as the field's are.
        {"Pad = \"row 17 \" Or Pad = \"\" Or Pad = \"row 1\"", [](int id) { return id == 1; }},
        {"Pad <> \"Row 5\" And Id < 9", [](int id) { return id != 5 && id < 9; }},
    };
    std::string text = MakeBig() + "Open Table \"big.tab\"\n";
    for (const Case& c : cases)
        text +=
            std::string("Select * From Big Where ") + c.where + " Into S NoSelect\nPrint TableInfo(S, 8)\n";
    // An edit not yet committed: the rows come the long way and show it.
    text +=
        "Update Big Set Id = Id + 100000 Where RowId = 5\n"
        "Select * From Big Where Id > 100000 Into S NoSelect\nPrint TableInfo(S, 8)\n";
    std::string want;
    for (const Case& c : cases) {
        int n = 0;
        for (int id = 1; id <= kRows; ++id)
            if (c.want(id)) ++n;
        want += std::to_string(n) + "\n";
    }
    want += "1\n";
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        RunResult r = RunWith(g, text);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, want);
    }
}

// Keys longer than the part the sort compares first: rows that agree there
// are ordered by the rest, and equal keys keep the table's order both ways.
TEST(NativeScans, LongKeysOrderByTheirWholeTextAndKeepTheTableOrderWhenEqual) {
    constexpr int kNames = 40;
    std::string text =
        std::string(kWorkspaceHeader) + "Create Table T (Name Char(30), N Integer) File \"t.tab\"\n";
    auto letter = [](int n) { return static_cast<char>('a' + (n * 7) % 13); };
    for (int n = 1; n <= kNames; ++n)
        text += "Insert Into T (Name, N) Values (\"common-prefix-" + std::string(1, letter(n)) + "\", " +
                std::to_string(n) + ")\n";
    text += "Commit Table T\nSelect N, Name From T Order By Name Into O\n" + Export("O", "up.txt") +
            "Select N, Name From T Order By Name Desc Into P\n" + Export("P", "down.txt") +
            "Print \"done\"\n";
    RunResult r = RunWith(kGeometries[1], text);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string work = r.folder + "/work/";
    for (bool up : {true, false}) {
        std::vector<std::string> want;
        for (int k = 0; k < 13; ++k)
            for (int n = 1; n <= kNames; ++n)
                if (letter(n) == 'a' + (up ? k : 12 - k))
                    want.push_back(std::to_string(n) + ",\"common-prefix-" + std::string(1, letter(n)) +
                                   "\"");
        EXPECT_EQ(TextLines(ReadTextFile(work + (up ? "up.txt" : "down.txt"))), want) << (up ? "up" : "down");
    }
}

// A sort or group key that names a column the Select does not list is
// reported by its name.
TEST(NativeScans, AKeyOutsideTheSelectListIsReportedByItsName) {
    const char* const keys[] = {"Order By Pad", "Group By K"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        RunResult r = RunWith(kGeometries[1],
                              MakeBig() + "Open Table \"big.tab\"\nSelect Id From Big " + key + " Into O\n");
        EXPECT_FALSE(r.Succeeded());
        const std::string column = std::string(key).substr(9);
        EXPECT_NE(r.err.find("By column " + column + " is not in the select list."), std::string::npos)
            << r.Describe();
    }
}

TEST(NativeScans, InsertedFilesDoNotDependOnTheCache) {
    // The same rows written under either cache, also reopened and appended to.
    std::string text = MakeBig() + "Open Table \"big.tab\"\n" +
                       "Insert Into Big (Id, K, Pad) Values (9001, 1, \"appended\")\n"
                       "Update Big Set Pad = \"changed\" Where RowID = 2000\nCommit Table Big\nClose All\n"
                       "Print \"done\"\n";
    std::vector<std::string> files[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kGeometries[i].name);
        RunResult r = RunWith(kGeometries[i], text);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        for (const char* ext : {".dat", ".tab"})
            files[i].push_back(ReadTextFile(r.folder + "/work/big" + ext));
    }
    ASSERT_EQ(files[0].size(), 2u);
    // Header, descriptors, kRows + 1 records of 207 bytes, the end mark.
    EXPECT_EQ(files[0][0].size(), 32u + 3 * 32 + 1 + (kRows + 1) * 207u + 1);
    EXPECT_TRUE(files[0][0] == files[1][0]) << "the data files differ";
    EXPECT_EQ(files[0][1], files[1][1]);
}

}  // namespace
