// Values of server rows that a table of the program cannot hold as they
// stand, through the built program against SQLite and PostgreSQL: texts
// wider than a column, integers beyond 32 bits, numbers that are not finite,
// and texts in the server's own character set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// A text column wider than the program's 254 characters (SQLite's TEXT)
// cannot be written back whole: it is read-only from the link on, an edit of
// it is refused, and a text cut on reading is said so; a table that still
// lets the column be edited (linked before it was marked) keeps the change
// pending with a message instead of committing nothing.
TEST(ServerValues, WideTextColumnsAreReadOnlyAndCutTextsAreTold) {
    ORV_REQUIRE_TEST_SQLITE();
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string db = options.workDir + "/notes.db";
    ASSERT_EQ(ServerTestSqlite(db,
                               "create table shop(id integer primary key, name varchar(40), note text);"
                               " insert into shop values (1, 'Oslo', 'short'), (2, 'Bergen', "
                               "printf('%.300c', 'z'))"),
              "");
    const std::string link = std::string(kWorkspaceHeader) +
                             "Server Link Table \"select id, name, note from shop\" Using \"" +
                             ServerTestSqliteConnect(db) + "\" Into shops File \"shops.TAB\"\n";
    RunResult r = RunStatements(link +
                                    "Fetch Rec 2 From shops\n"
                                    "Print \"kept \" + Len(shops.note)\n"
                                    "Update shops Set name = \"Oslo2\" Where RowID = 1\n"
                                    "Commit Table shops\n"
                                    "Print \"committed\"\n"
                                    "Update shops Set note = \"changed\" Where RowID = 1\n"
                                    "Print \"not here\"\n",
                                options);
    EXPECT_TRUE(CleanFailure(r)) << r.Describe();
    EXPECT_EQ(r.out, "kept 254\ncommitted\n") << r.Describe();
    EXPECT_NE(
        r.err.find("The text of column note in the row with key 2 of table shops is longer than the column "
                   "holds; it keeps its first 254 characters."),
        std::string::npos)
        << r.Describe();
    EXPECT_NE(r.err.find("Column note of table shops is read-only"), std::string::npos) << r.Describe();
    EXPECT_EQ(ServerTestSqlite(db, "select id, name, note, length(note) from shop where id = 1"),
              "1|Oslo2|short|5\n");
    EXPECT_EQ(ServerTestSqlite(db, "select length(note) from shop where id = 2"), "300\n");

    // Registered as a live table, the column is read-only there too.
    RunResult live =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Register Table \"shop\" Type ODBC Table \"select id, name, note from shop\" "
                          "Connection \"" +
                          ServerTestSqliteConnect(db) +
                          "\" Into \"live.TAB\"\n"
                          "Open Table \"live.TAB\" As live\n"
                          "Fetch Rec 2 From live\nPrint \"live \" + Len(live.note)\n"
                          "Update live Set note = \"changed\" Where RowID = 1\n",
                      options);
    EXPECT_TRUE(CleanFailure(live)) << live.Describe();
    EXPECT_EQ(live.out, "live 254\n") << live.Describe();
    EXPECT_NE(live.err.find("The text of column note in the row with key 2 of table live is longer"),
              std::string::npos)
        << live.Describe();
    EXPECT_NE(live.err.find("Column note of table live is read-only"), std::string::npos) << live.Describe();

    // Unlinked, the table is the program's own: the column takes edits again.
    RunResult local = RunStatements(std::string(kWorkspaceHeader) +
                                        "Server Link Table \"select id, name, note from shop\" Using \"" +
                                        ServerTestSqliteConnect(db) +
                                        "\" Into own File \"own.TAB\"\n"
                                        "Unlink own\n"
                                        "Update own Set note = \"local\" Where RowID = 1\n"
                                        "Commit Table own\n"
                                        "Fetch Rec 1 From own\nPrint own.note\n",
                                    options);
    ASSERT_TRUE(local.Succeeded()) << local.Describe();
    EXPECT_EQ(local.out, "local\n") << local.Describe();
    EXPECT_EQ(ReadTextFile(options.workDir + "/own.TAB").find(" ReadOnly ;"), std::string::npos);
    EXPECT_EQ(ServerTestSqlite(db, "select note from shop where id = 1"), "short\n");

    // The definition keeps the column read-only; one without the mark (as an
    // older link wrote it) takes the edit, and the commit says it cannot send it.
    std::string tab = ReadTextFile(options.workDir + "/shops.TAB");
    const std::string marked = "note Char (254) ReadOnly ;";
    ASSERT_NE(tab.find(marked), std::string::npos) << tab;
    tab.replace(tab.find(marked), marked.size(), "note Char (254) ;");
    WriteTextFile(options.workDir + "/shops.TAB", tab);
    RunResult pending = RunStatements(std::string(kWorkspaceHeader) +
                                          "Open Table \"shops.TAB\"\n"
                                          "Update shops Set note = \"changed\" Where RowID = 1\n"
                                          "Commit Table shops\n"
                                          "Print \"not here\"\n",
                                      options);
    EXPECT_TRUE(CleanFailure(pending)) << pending.Describe();
    EXPECT_EQ(pending.out, "") << pending.Describe();
    EXPECT_NE(pending.err.find(
                  "Column note of table shops cannot be written to its server; the change stays pending."),
              std::string::npos)
        << pending.Describe();
    EXPECT_EQ(ServerTestSqlite(db, "select note from shop where id = 1"), "short\n");
}

// An integer beyond 32 bits or a number that is not finite in one row: the
// rows all arrive, a 64-bit column as a float, and the one cell that cannot
// be held is told with its column and row and left empty.
TEST(ServerValues, NumbersAColumnCannotHoldLeaveOneCellEmpty) {
    struct NumberCase {
        const char* name;
        bool postgres;
        const char* create;   // the table number_t with the rows
        const char* columns;  // the link's select list
        const char* row2;     // what row 2 prints
        const char* told;     // the cell told of, "" none
    } const cases[] = {
        {"SQLite integer beyond 32 bits", false,
         "create table number_t(id integer primary key, name varchar(40), big integer, r real); insert into "
         "number_t values (1, 'Oslo', 5, 1.5), (2, 'Bergen', 3000000000, 2.5), (3, 'Tromso', 7, 3.5)",
         "id, name, big, r", "Bergen 0 2.5",
         "The value 3000000000 of column big in the row with key 2 of table nums does not fit the column; "
         "the "
         "cell is left empty."},
        {"PostgreSQL bigint and a numeric NaN", true,
         "create table number_t(id integer primary key, name varchar(40), big bigint, n numeric(10,2)); "
         "insert "
         "into number_t values (1, 'Oslo', 5, 1.5), (2, 'Bergen', 3000000000, 'NaN'), (3, 'Tromso', 7, 3.5)",
         "id, name, big, n", "Bergen 3000000000 0",
         "The value nan of column n in the row with key 2 of table nums does not fit the column; the cell is "
         "left empty."},
    };
    for (const NumberCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string connect, table = "number_t";
        if (k.postgres) {
            if (ServerTestEnv("ORV_PG_SOCKET", "").empty() || ServerTestPgDriver().empty() ||
                !ToolPresent("psql")) {
                if (OrvToolsRequired() && !ServerTestEnv("ORV_PG_SOCKET", "").empty()) FAIL() << "no psql";
                continue;
            }
            table = "num" + std::to_string(::getpid());
            std::string create = k.create;
            for (std::size_t at; (at = create.find("number_t")) != std::string::npos;)
                create.replace(at, 8, table);
            ASSERT_EQ(ServerTestPsql("drop table if exists " + table + "; " + create), "");
            connect = ServerTestPgConnect();
        } else {
            if (ServerTestSqliteDriver().empty() || !ToolPresent("sqlite3")) {
                if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
                continue;
            }
            const std::string db = options.workDir + "/numbers.db";
            ASSERT_EQ(ServerTestSqlite(db, k.create), "");
            connect = ServerTestSqliteConnect(db);
        }
        const std::string row = std::string(k.columns).substr(std::string(k.columns).rfind(' ') + 1);
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Server Link Table \"select " +
                                        k.columns + " from " + table + " order by id\" Using \"" + connect +
                                        "\" Into nums File \"nums.TAB\"\n"
                                        "Print \"rows \" + TableInfo(nums, 8)\n"
                                        "Fetch Rec 2 From nums\n"
                                        "Print nums.name + \" \" + nums.big + \" \" + nums." +
                                        row +
                                        "\n"
                                        "Fetch Rec 3 From nums\n"
                                        "Print nums.name + \" \" + nums.big + \" \" + nums." +
                                        row + "\n",
                                    options);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, std::string("rows 3\n") + k.row2 + "\nTromso 7 3.5\n") << r.Describe();
        EXPECT_NE(r.err.find(k.told), std::string::npos) << r.Describe();
        // Fetched into a new table, the same cell goes as 0 and the rest arrive.
        RunResult fetched = RunStatements(
            std::string(kWorkspaceHeader) +
                "Dim c As Integer\nDim s As Integer\nc = Server_Connect(\"ODBC\", \"" + connect +
                "\")\ns = Server_Execute(c, \"select " + k.columns + " from " + table +
                " order by id\")\n"
                "Server s Fetch Into \"numf\"\n"
                "Print \"rows \" + TableInfo(numf, 8)\n"
                "Fetch Rec 3 From numf\n"
                "Print numf.name + \" \" + numf.big\n",
            options);
        ASSERT_TRUE(fetched.Succeeded()) << fetched.Describe();
        EXPECT_EQ(fetched.out, "rows 3\nTromso 7\n") << fetched.Describe();
        std::string toldHere = k.told;
        toldHere.replace(toldHere.find("table nums"), 10, "table numf");
        EXPECT_NE(fetched.err.find(toldHere), std::string::npos) << fetched.Describe();
        if (k.postgres) ServerTestPsql("drop table if exists " + table);
    }
}

// A REAL that is infinite: a linked table keeps it, and a fetch into a new
// table (whose statements cannot write it) leaves that cell 0 and says so.
TEST(ServerValues, InfiniteRealsArriveOrAreTold) {
    ORV_REQUIRE_TEST_SQLITE();
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string db = options.workDir + "/reals.db";
    ASSERT_EQ(ServerTestSqlite(db,
                               "create table reals(id integer primary key, r real); insert into reals values "
                               "(1, 1.5), (2, 1e999), (3, 3.5)"),
              "");
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Dim c As Integer\nDim s As Integer\nc = Server_Connect(\"ODBC\", \"" +
                          ServerTestSqliteConnect(db) +
                          "\")\n"
                          "Server c Link Table \"select id, r from reals\" Into linked File \"linked.TAB\"\n"
                          "Fetch Rec 3 From linked\nPrint \"linked \" + linked.r\n"
                          "s = Server_Execute(c, \"select id, r from reals\")\n"
                          "Server s Fetch Into \"fetched\"\n"
                          "Fetch Rec 2 From fetched\nPrint \"fetched \" + fetched.r\n"
                          "Fetch Rec 3 From fetched\nPrint \"fetched \" + fetched.r\n",
                      options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "linked 3.5\nfetched 0\nfetched 3.5\n") << r.Describe();
    EXPECT_NE(r.err.find(
                  "The value inf of column r in the row with key 2 of table fetched does not fit the column"),
              std::string::npos)
        << r.Describe();
}

// Texts of the server in its own character set (UTF-8 for the ODBC drivers)
// reach the program in the system's (WindowsLatin1, and standard output in
// UTF-8 again); what the program writes goes back in the server's set.
TEST(ServerValues, ServerTextsAreConvertedToAndFromTheSystemsCharacterSet) {
    struct CharsetCase {
        const char* name;
        bool postgres;
    } const cases[] = {{"SQLite", false}, {"PostgreSQL", true}};
    for (const CharsetCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string connect, table = "towns";
        std::function<std::string(const std::string&)> server;
        if (k.postgres) {
            if (ServerTestEnv("ORV_PG_SOCKET", "").empty() || ServerTestPgDriver().empty() ||
                !ToolPresent("psql")) {
                if (OrvToolsRequired() && !ServerTestEnv("ORV_PG_SOCKET", "").empty()) FAIL() << "no psql";
                continue;
            }
            table = "town" + std::to_string(::getpid());
            connect = ServerTestPgConnect();
            server = [](const std::string& sql) { return ServerTestPsql(sql); };
            server("drop table if exists " + table);
        } else {
            if (ServerTestSqliteDriver().empty() || !ToolPresent("sqlite3")) {
                if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
                continue;
            }
            const std::string db = options.workDir + "/towns.db";
            connect = ServerTestSqliteConnect(db);
            server = [db](const std::string& sql) { return ServerTestSqlite(db, sql); };
        }
        ASSERT_EQ(
            server("create table " + table + "(id integer primary key, name varchar(40)); insert into " +
                   table + " values (1, 'Tromsø'), (2, 'Bergen')"),
            "");
        // The statement file is in WindowsLatin1: \xF8 is its "ø".
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) + "Server Link Table \"select id, name from " + table +
                " order by id\" Using \"" + connect +
                "\" Into towns File \"towns.TAB\"\n"
                "Fetch Rec 1 From towns\nPrint towns.name + \" \" + Len(towns.name)\n"
                "Update towns Set name = \"Bod\xF8\" Where RowID = 2\n"
                "Commit Table towns\n"
                "Register Table \"" +
                table + "\" Type ODBC Table \"select id, name from " + table + "\" Connection \"" + connect +
                "\" Into \"live.TAB\"\n"
                "Open Table \"live.TAB\" As live\n"
                "Fetch Rec 1 From live\nPrint live.name\n",
            options);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_EQ(r.out, "Tromsø 6\nTromsø\n") << r.Describe();
        EXPECT_EQ(server("select name from " + table + " order by id"), "Tromsø\nBodø\n");
        if (k.postgres) server("drop table if exists " + table);
    }
}

}  // namespace
