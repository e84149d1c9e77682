// Tables linked to a server through the built program: a server query copied
// into a native table, browsed and mapped, edited and committed back (checked
// with psql and sqlite3), refreshed from the server and unlinked again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/remotedb/servertest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// The tests here link a server table into a native one, edit it, commit, and read the server back
// with its own command-line tool, so the program's view is checked from outside. They run on
// PostgreSQL, on SQLite files in the run folder, and on a scripted driver where the exact
// statements matter. Several write the linked table to a file and open it again in a second run,
// which shows that the link outlives the program. This helper returns the first readable path, or
// an empty string, which the callers treat as a driver that is not installed.
std::string LinkedFirstReadable(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (::access(p, R_OK) == 0) return p;
    return "";
}

// Looks in the two library folders where the driver may be installed, the x86_64 one first.
std::string LinkedPgDriver() {
    return LinkedFirstReadable({"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/odbc/psqlodbca.so"});
}

std::string LinkedSqliteDriver() {
    return LinkedFirstReadable(
        {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so"});
}

// A variable that is set but empty counts as unset: an empty ORV_PG_PORT gives 5432. The tests
// depend on this when they pass "" as fallback and take an empty ORV_PG_SOCKET to mean that there
// is no server.
std::string LinkedEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && v[0] ? v : fallback;
}

std::string LinkedShell(const std::string& command) {
    return OrvTestShellOutput(command);
}

// The options leave bare rows with "|" between the columns and skip the user's psql settings, so
// answers can be compared as text. Notices are held back because, for example, "drop table if
// exists" on an absent table would otherwise print one and break a comparison with "". The SQL
// stands in double quotes for the shell, so double quotes inside it must arrive escaped.
std::string LinkedPsql(const std::string& sql) {
    return LinkedShell("PGOPTIONS='-c client_min_messages=warning' psql -X -q -A -t -F '|' -h '" +
                       LinkedEnv("ORV_PG_SOCKET", "") + "' -p " + LinkedEnv("ORV_PG_PORT", "5432") + " -U " +
                       LinkedEnv("ORV_PG_USER", "orvane") + " -d postgres -c \"" + sql + "\" 2>&1");
}

// The password is a fixed, easily found word, so the tests can check that it turns up neither in
// the table's file nor in the error text.
std::string LinkedPgConnect() {
    return "DRIVER=" + LinkedPgDriver() + ";Servername=" + LinkedEnv("ORV_PG_SOCKET", "") +
           ";Port=" + LinkedEnv("ORV_PG_PORT", "5432") +
           ";Database=postgres;UID=" + LinkedEnv("ORV_PG_USER", "orvane") + ";PWD=hunter2";
}

// Three layers of quoting meet here: the C++ text yields a backslash and a quote, the shell's
// double quotes turn that into a plain quote, and PostgreSQL then keeps the names in capitals
// instead of folding them to lower case. With "if not exists" a second run on the same server
// finds the schema and table in place, so tests delete their own rows from the catalogue and leave
// the rest.
const char* const kLinkedPgCatalog =
    "create schema if not exists \\\"ORVANE\\\"; create table if not exists "
    "\\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\"("
    "\\\"SPATIALTYPE\\\" float8, \\\"TABLENAME\\\" varchar(64), \\\"OWNERNAME\\\" varchar(64), "
    "\\\"SPATIALCOLUMN\\\" varchar(64), \\\"DB_X_LL\\\" float8, \\\"DB_Y_LL\\\" float8, \\\"DB_X_UR\\\" "
    "float8, \\\"DB_Y_UR\\\" float8, \\\"COORDINATESYSTEM\\\" varchar(254), \\\"SYMBOL\\\" varchar(254), "
    "\\\"XCOLUMNNAME\\\" varchar(64), \\\"YCOLUMNNAME\\\" varchar(64), \\\"RENDITIONTYPE\\\" integer, "
    "\\\"RENDITIONCOLUMN\\\" varchar(64), \\\"RENDITIONTABLE\\\" varchar(64), \\\"NUMBER_ROWS\\\" integer)";

// The first n rows as the program sees them, one line each.
std::string LinkedPrintRows(int n) {
    // Record numbers start at 1 and are positions in the table, not ids. The text expects an open
    // table named shops with the columns id and name.
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "Fetch Rec " + std::to_string(i) + " From shops\nPrint shops.id + \"|\" + shops.name\n";
    return text;
}

// A point table on PostgreSQL linked, mapped and edited; the edits reach the
// server with hostile texts kept as values; a refused edit changes nothing;
// Refresh reads what the server has; Unlink leaves a plain table.
TEST(ServerLinked, PostgresPointTableLinkedEditedRefreshedAndUnlinked) {
    if (LinkedEnv("ORV_PG_SOCKET", "").empty())
        GTEST_SKIP() << "no PostgreSQL server of the tests (scripts/pgserver start DIR sets ORV_PG_SOCKET)";
    if (LinkedPgDriver().empty() || !ToolPresent("psql")) {
        if (OrvToolsRequired()) FAIL() << "odbc-postgresql or psql is not installed";
        GTEST_SKIP() << "odbc-postgresql or psql is not installed";
    }
    // The server may be shared, so the process id goes into the table's name: process 4711 would
    // use lnk4711.
    std::string table = "lnk" + std::to_string(::getpid());
    // The catalogue comes first, because the clean-up that follows deletes from it.
    ASSERT_EQ(LinkedPsql(kLinkedPgCatalog), "");
    // Removes what an earlier run with the same process id may have left. A catalogue row
    // surviving from then would describe a table that is about to be made anew. The answer is not
    // checked, since either outcome will do.
    LinkedPsql("drop table if exists " + table +
               "; delete from \\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\" where "
               "\\\"TABLENAME\\\" = '" +
               table + "'");
    ASSERT_EQ(
        LinkedPsql("create table " + table +
                   "(id integer primary key, name varchar(40), x float8, y float8);"
                   " insert into " +
                   table + " values (1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),(3,'Tromso',18.96,69.65)"),
        "");
    RunOptions options;
    PrepareRunFolders(&options);
    // The first run and the three later ones start with this text. It opens connection c and
    // declares s for the runs that change the server behind the linked table's back.
    std::string head = std::string(kWorkspaceHeader) +
                       "Dim c As Integer\nDim s As Integer\nc = Server_Connect(\"ODBC\", \"" +
                       LinkedPgConnect() + "\")\n";
    // One commit carries three sorts of change: row 2 gets a name that holds a quote and a drop
    // statement, row 4 is new, and row 1 has its point moved. The link is saved as shops.TAB
    // because the later runs open that file instead of linking again.
    RunResult r =
        RunStatements(head + "Server c Create Map For \"" + table +
                          "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104\n"
                          "Server c Link Table \"select id, name, x, y from " +
                          table +
                          " order by id\" Into shops File \"shops.TAB\"\n"
                          "Print \"rows \" + TableInfo(shops, 8)\n"
                          "Map From shops\n"
                          "Fetch Rec 2 From shops\n"
                          "Print \"point \" + CentroidX(shops.obj) + \" \" + CentroidY(shops.obj)\n"
                          "Update shops Set name = \"It's; drop table " +
                          table +
                          " --\" Where RowID = 2\n"
                          "Insert Into shops (id, name, Obj) Values (4, \"New\", CreatePoint(7.5, 58.1))\n"
                          "Update shops Set Obj = CreatePoint(11, 60) Where RowID = 1\n"
                          "Commit Table shops\n"
                          "Print \"committed\"\n",
                      options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "rows 3\npoint 5.32 60.39\ncommitted\n") << r.Describe();
    // Row 1 now has 11 and 60 although the program set only its object, so X and Y were derived
    // from the point. The new row's 7.5 and 58.1 came the same way. The drop statement arrived as
    // plain text in the name, and row 3, which was not edited, is as it was.
    EXPECT_EQ(LinkedPsql("select id, name, x, y from " + table + " order by id"),
              "1|Oslo|11|60\n2|It's; drop table " + table +
                  " --|5.32|60.39\n3|Tromso|18.96|69.65\n4|New|7.5|58.1\n");
    std::string tab = ReadTextFile(options.workDir + "/shops.TAB");
    // The table's file must remember that it is linked and by which query, so that it can be
    // refreshed later, but the password must not be written into it.
    EXPECT_NE(tab.find("LINKED"), std::string::npos) << tab;
    EXPECT_NE(tab.find("select id, name, x, y from " + table + " order by id"), std::string::npos) << tab;
    EXPECT_EQ(tab.find("hunter2"), std::string::npos) << tab;

    // A key the server already holds is refused: nothing reaches the server,
    // the server's message is shown and the edit stays pending.
    RunResult refused = RunStatements(head +
                                          "Open Table \"shops.TAB\"\n"
                                          "Update shops Set name = \"Changed\" Where RowID = 1\n"
                                          "Insert Into shops (id, name) Values (2, \"Twice\")\n"
                                          "Commit Table shops\n",
                                      options);
    EXPECT_TRUE(CleanFailure(refused)) << refused.Describe();
    // The server's own wording is passed on to the user, and the connection's password must not
    // slip into the error text with it.
    EXPECT_NE(refused.err.find("duplicate key"), std::string::npos) << refused.Describe();
    EXPECT_EQ(refused.err.find("hunter2"), std::string::npos) << refused.Describe();
    // The new name for row 1 was valid by itself. That the server still says Oslo shows that the
    // refused insert took the update down with it.
    EXPECT_EQ(LinkedPsql("select name from " + table + " where id = 1"), "Oslo\n");

    // A row someone changed on the server since the table read it is not
    // written over: the commit stops with nothing sent.
    RunResult conflict = RunStatements(head + "s = Server_Execute(c, \"update " + table +
                                           " set name = 'Other' where id = 3\")\n"
                                           "Server s Close\n"
                                           "Open Table \"shops.TAB\"\n"
                                           "Update shops Set name = \"Mine\" Where RowID = 1\n"
                                           "Update shops Set name = \"Mine too\" Where RowID = 3\n"
                                           "Commit Table shops\n",
                                       options);
    EXPECT_TRUE(CleanFailure(conflict)) << conflict.Describe();
    EXPECT_NE(conflict.err.find("was changed on the server since it was read"), std::string::npos)
        << conflict.Describe();
    // Row 1 had no conflict and was still not written, and row 3 keeps the name given on the
    // server. A commit that wrote row 1 before checking row 3 would fail here.
    EXPECT_EQ(LinkedPsql("select name from " + table + " where id in (1, 3) order by id"), "Oslo\nOther\n");
    // Puts back the name that the conflict run changed, because the refresh below expects Tromso
    // in row 3.
    ASSERT_EQ(LinkedPsql("update " + table + " set name = 'Tromso' where id = 3"), "");

    // Refresh reads the server's rows; after Unlink the edits stay local.
    RunResult again = RunStatements(head + "s = Server_Execute(c, \"update " + table +
                                        " set name = 'Remote' where id = 4\")\n"
                                        "Server s Close\n"
                                        "Open Table \"shops.TAB\"\n"
                                        "Server Refresh shops\n" +
                                        LinkedPrintRows(4) +
                                        "Unlink shops\n"
                                        "Update shops Set name = \"Local\" Where RowID = 1\n"
                                        "Commit Table shops\n" +
                                        LinkedPrintRows(4),
                                    options);
    ASSERT_TRUE(again.Succeeded()) << again.Describe();
    // The first four lines are read after the refresh and show the name changed on the server in
    // row 4. The last four are read after Unlink and show the local edit of row 1, with the other
    // rows kept from the refresh.
    EXPECT_EQ(again.out, "1|Oslo\n2|It's; drop table " + table +
                             " --\n3|Tromso\n4|Remote\n"
                             "1|Local\n2|It's; drop table " +
                             table + " --\n3|Tromso\n4|Remote\n")
        << again.Describe();
    // The commit after Unlink stayed local, so the server's row 1 has not changed.
    EXPECT_EQ(LinkedPsql("select name from " + table + " where id = 1"), "Oslo\n");
    tab = ReadTextFile(options.workDir + "/shops.TAB");
    // Unlink has to take both marks out of the file, or opening it again could still treat it as a
    // linked table.
    EXPECT_EQ(tab.find("LINKED"), std::string::npos) << tab;
    EXPECT_EQ(tab.find("DATALINK"), std::string::npos) << tab;
    // Leaves the shared server without this run's table and without its row in the catalogue.
    LinkedPsql("drop table if exists " + table +
               "; delete from \\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\" where "
               "\\\"TABLENAME\\\" = '" +
               table + "'");
}

// The same round trip on SQLite, and the statement's refusals.
TEST(ServerLinked, SqliteTableEditsReachTheServer) {
    // A missing driver or tool is an error where the tools are required and a reason to skip
    // elsewhere.
    if (LinkedSqliteDriver().empty() || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    RunOptions options;
    PrepareRunFolders(&options);
    std::string db = options.workDir + "/shops.db";
    LinkedShell("sqlite3 '" + db +
                "' \"create table shop(id integer primary key, name varchar(40), pop integer);"
                " insert into shop values(1,'Oslo',700000),(2,'Bergen',285000),(3,'Tromso',77000)\"");
    std::string connect = "DRIVER=" + LinkedSqliteDriver() + ";Database=" + db;
    // This form names the connection in the statement itself with Using, so no Server_Connect
    // comes first, and no map catalogue exists in this database. In the program's text two double
    // quotes inside a string stand for one, so the name becomes O'Neil"; -- with both sorts of
    // quote in it.
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Server Link Table \"select id, name, pop from shop\" Using \"" + connect +
                          "\" Into shops\n"
                          "Update shops Set name = \"O'Neil\"\"; --\", pop = 5 Where RowID = 2\n"
                          "Insert Into shops (id, name, pop) Values (9, \"Nine\", 9)\n"
                          "Commit Table shops\n" +
                          LinkedPrintRows(4),
                      options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The fourth line shows id 9 because rows are fetched by position: the inserted row is the
    // fourth of the table.
    EXPECT_EQ(r.out, "1|Oslo\n2|O'Neil\"; --\n3|Tromso\n9|Nine\n") << r.Describe();
    // Both columns of row 2 changed in one update, and the mixed quotes came through intact.
    EXPECT_EQ(
        LinkedShell("sqlite3 -separator '|' '" + db + "' \"select id, name, pop from shop order by id\""),
        "1|Oslo|700000\n2|O'Neil\"; --|5\n3|Tromso|77000\n9|Nine|9\n");

    // A read-only link stays read-only when it is opened again.
    RunResult link = RunStatements(std::string(kWorkspaceHeader) +
                                       "Server Link Table \"select id, name from shop\" Using \"" + connect +
                                       "\" Into fixed File \"fixed.TAB\" ReadOnly\n",
                                   options);
    ASSERT_TRUE(link.Succeeded()) << link.Describe();
    // The read-only state has to be in the file, since the next run knows the table from that file
    // alone.
    EXPECT_NE(ReadTextFile(options.workDir + "/fixed.TAB").find("\"\\DATALINK\\DataReadOnly\" = \"TRUE\""),
              std::string::npos)
        << ReadTextFile(options.workDir + "/fixed.TAB");
    RunResult edit =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Open Table \"fixed.TAB\"\nUpdate fixed Set name = \"x\" Where RowID = 1\n",
                      options);
    EXPECT_TRUE(CleanFailure(edit)) << edit.Describe();
    // The update itself is refused. The program has no Commit, so the refusal cannot come from the
    // server at that stage.
    EXPECT_NE(edit.err.find("Table fixed cannot be changed."), std::string::npos) << edit.Describe();

    // Each body is a complete program after the header, and the message is a piece of the error
    // text it must produce. In the case of the taken name the first link is meant to work and the
    // second to fail, and the error need only name t2. No connection is opened before "Server 7",
    // so the number is unknown.
    struct Refusal {
        const char* name;
        std::string body;
        const char* message;
    } const refusals[] = {
        {"no query text", "Server Link Table \"\" Using \"" + connect + "\" Into t2\n",
         "needs the text of its query"},
        {"a table name taken",
         "Server Link Table \"select id from shop\" Using \"" + connect +
             "\" Into t2\nServer Link Table \"select id from shop\" Using \"" + connect + "\" Into t2\n",
         "t2"},
        {"refresh of a plain table",
         "Create Table plain (a Integer) File \"plain.TAB\"\nServer Refresh plain\n",
         "is not a table linked to a server"},
        {"unlink of a plain table", "Create Table plain (a Integer) File \"plain.TAB\"\nUnlink plain\n",
         "is not a table linked to a server"},
        {"an unknown connection number", "Server 7 Link Table \"select id from shop\" Into t3\n",
         "server connection"},
    };
    for (const Refusal& k : refusals) {
        SCOPED_TRACE(k.name);
        // Fresh options and folders are prepared for each refusal. Two of the bodies create a file
        // called plain.TAB.
        RunOptions each;
        PrepareRunFolders(&each);
        RunResult bad = RunStatements(std::string(kWorkspaceHeader) + k.body, each);
        EXPECT_TRUE(CleanFailure(bad)) << bad.Describe();
        EXPECT_NE(bad.err.find(k.message), std::string::npos) << bad.Describe();
    }
}

}  // namespace

namespace {

// A linked table's index answers for the server's rows after a refresh: a
// row added and a row renamed on the server are found by the indexed
// column, the old name is not, also when the table is opened again.
TEST(ServerLinked, IndexFindsTheRowsOfARefresh) {
    if (LinkedSqliteDriver().empty() || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    RunOptions options;
    PrepareRunFolders(&options);
    std::string db = options.workDir + "/shops.db";
    LinkedShell("sqlite3 '" + db +
                "' \"create table shop(id integer primary key, name varchar(40), pop integer);"
                " insert into shop values(1,'Oslo',7),(2,'Bergen',2),(3,'Tromso',1)\"");
    const std::string connect = "DRIVER=" + LinkedSqliteDriver() + ";Database=" + db;
    // Prints four counts: the whole table, then the rows named Late, Bergen and Bergen2. The text
    // is used three times in one program, so it closes a, b and d at its end to free the names for
    // the next time.
    const std::string counts =
        "Select * From shops Where name = \"Late\" Into a\n"
        "Select * From shops Where name = \"Bergen\" Into b\n"
        "Select * From shops Where name = \"Bergen2\" Into d\n"
        "Print TableInfo(shops, 8) + \" \" + TableInfo(a, 8) + \" \" + TableInfo(b, 8) + "
        "\" \" + TableInfo(d, 8)\n"
        "Close Table a\nClose Table b\nClose Table d\n";
    // The index is made before the server's rows change, so the refresh has to bring an existing
    // index up to date. The changes go through a second connection and leave the linked table
    // unaware of them until Server Refresh. The last counts are taken after closing and reopening,
    // which reads the index from its file.
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + "Server Link Table \"select id, name, pop from shop\" Using \"" +
            connect +
            "\" Into shops File \"shops.TAB\"\n"
            "Create Index On shops (name)\n" +
            counts + "Dim c As Integer\nDim st As Integer\nc = Server_Connect(\"ODBC\", \"" + connect +
            "\")\n"
            "st = Server_Execute(c, \"insert into shop values (4, 'Late', 9)\")\n"
            "Server st Close\n"
            "st = Server_Execute(c, \"update shop set name = 'Bergen2' where id = 2\")\n"
            "Server st Close\n"
            "Server Refresh shops\n" +
            counts +
            "Close Table shops\n"
            "Open Table \"shops.TAB\" As shops\n" +
            counts,
        options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Before the refresh there are 3 rows, of which one is Bergen. Afterwards there are 4: Late is
    // found once, Bergen no longer, Bergen2 once. The reopened table has to give the same line.
    EXPECT_EQ(r.out, "3 0 1 0\n4 1 0 1\n4 1 0 1\n") << r.Describe();
}

// What a commit of a linked table sends, kind by kind, to the scripted
// server: names between the kind's quotes (a quote inside doubled), values as
// literals, the row found by its key, the object's X and Y with the row.
TEST(ServerLinked, CommitSendsEachChangeKindAsTheServerWritesIt) {
    // The same column appears in three spellings: nameColumn as the server reports it, the quoted
    // form inside the query, and localName as the table calls it. For na`me the query writes
    // `na``me` and the local table has na_me, since a back quote is replaced there. The statements
    // sent must use the server's spelling again. The expected texts also have the table as SHOP
    // although the query says shop.
    struct SendCase {
        const char* name;
        const char* kind;
        const char* quote;
        const char* nameColumn;  // the server's name of the second column
        const char* query;
        const char* localName;  // the table's name of that column
        std::vector<std::string> sent;
    } const cases[] = {
        {"double quotes",
         "PostgreSQL",
         "\"",
         "name",
         "select id, name from shop",
         "name",
         {"begin\n", "exec SELECT \"id\", \"name\" FROM \"SHOP\" WHERE \"id\" = 2\n",
          "exec UPDATE \"SHOP\" SET \"name\" = 'O''Neil; --' WHERE \"id\" = 2\n",
          "exec INSERT INTO \"SHOP\" (\"id\", \"name\") VALUES (7, 'New')\n", "commit\n"}},
        {"back quotes and a quote in a name",
         "MySQL",
         "`",
         "na`me",
         "select id, `na``me` from shop",
         "na_me",
         {"begin\n", "exec SELECT `id`, `na``me` FROM `SHOP` WHERE `id` = 2\n",
          "exec UPDATE `SHOP` SET `na``me` = 'O''Neil; --' WHERE `id` = 2\n",
          "exec INSERT INTO `SHOP` (`id`, `na``me`) VALUES (7, 'New')\n", "commit\n"}},
    };
    for (const SendCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string script = options.workDir + "/link.script";
        std::string log = options.workDir + "/link.log";
        // The rule for the row with id 2 stands before the general "select*", which would match
        // that statement as well. It returns the same Bergen that the link read, so the check for
        // changes made meanwhile finds none and the update is sent. The key line tells the program
        // that id identifies a row of shop.
        ASSERT_TRUE(WriteTextFile(script, std::string("kind ") + k.kind + "\nquote " + k.quote + "\nlog " +
                                              log +
                                              "\nkey shop id\n"
                                              "on select * where *id* = 2\n"
                                              "columns id:3, " +
                                              k.nameColumn +
                                              ":1:20\nrow 2 | Bergen\n"
                                              "on select*\n"
                                              "columns id:3, " +
                                              k.nameColumn +
                                              ":1:20\n"
                                              "row 1 | Oslo\nrow 2 | Bergen\n"));
        // The password goes into the connection text so that the log can be searched for it
        // afterwards.
        RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                        "Dim c As Integer\nc = Server_Connect(\"SCRIPT\", \"FILE=" + script +
                                        ";PWD=hunter2\")\n"
                                        "Server c Link Table \"" +
                                        k.query +
                                        "\" Into shops\n"
                                        "Update shops Set " +
                                        k.localName +
                                        " = \"O'Neil; --\" Where RowID = 2\n"
                                        "Insert Into shops (id, " +
                                        k.localName +
                                        ") Values (7, \"New\")\n"
                                        "Commit Table shops\n"
                                        "Print \"rows \" + TableInfo(shops, 8)\n",
                                    options);
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        // Two rows came from the server and one was inserted, which makes 3 after the commit.
        EXPECT_EQ(r.out, "rows 3\n") << r.Describe();
        std::string sentLog = ReadTextFile(log);
        // In this order: the row read again and written inside the transaction.
        std::size_t at = 0;
        for (const std::string& text : k.sent) {
            // Each search starts where the last match ended, so the texts must come in the listed
            // order, though other lines may lie between them. After a miss the position stays
            // where it was, so one absent text does not make the following ones fail with it.
            std::size_t found = sentLog.find(text, at);
            EXPECT_NE(found, std::string::npos) << text << "\n" << sentLog;
            if (found != std::string::npos) at = found + text.size();
        }
        EXPECT_EQ(sentLog.find("hunter2"), std::string::npos) << sentLog;
    }
}

}  // namespace

namespace {

// A point table with tile keys on SQLite: a moved object and a new row get
// their X, Y and the tile key of their point on the server.
TEST(ServerLinked, SqliteTileKeyTableGetsKeysForMovedAndNewPoints) {
    if (LinkedSqliteDriver().empty() || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    RunOptions options;
    PrepareRunFolders(&options);
    std::string db = options.workDir + "/tiles.db";
    // Both rows begin without a tile key. This lets the test tell a key written by the commit from
    // one that was there before.
    LinkedShell(
        "sqlite3 '" + db +
        "' \"create table ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME "
        "varchar(64), SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, DB_Y_UR "
        "float, COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME "
        "varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), "
        "NUMBER_ROWS integer); create table tshop(id integer primary key, name varchar(40), x float, y "
        "float, tkey varchar(20)); insert into tshop values (1,'Oslo',10.75,59.91,null),"
        "(2,'Bergen',5.32,60.39,null)\"");
    // The map type names the key column and the two coordinate columns together. Row 1 is moved,
    // row 3 is new, and row 2 is read but not changed. The program never sets tkey itself.
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"DRIVER=" +
            LinkedSqliteDriver() + ";Database=" + db +
            "\")\n"
            "Server c Create Map For \"tshop\" Type OVCODE \"tkey\" (\"x\", \"y\") CoordSys Earth Projection "
            "1, 104\n"
            "Server c Link Table \"select id, name, x, y, tkey from tshop\" Into tshops\n"
            "Fetch Rec 2 From tshops\n"
            "Print \"point \" + CentroidX(tshops.obj) + \" \" + CentroidY(tshops.obj)\n"
            "Update tshops Set Obj = CreatePoint(1, 2) Where RowID = 1\n"
            "Insert Into tshops (id, name, Obj) Values (3, \"Tromso\", CreatePoint(18.96, 69.65))\n"
            "Commit Table tshops\n",
        options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "point 5.32 60.39\n") << r.Describe();
    std::string rows =
        LinkedShell("sqlite3 -separator '|' '" + db + "' \"select id, x, y, tkey from tshop order by id\"");
    std::vector<std::string> lines;
    // Cuts the answer into lines at each newline. Text after the last newline would not be kept,
    // but sqlite3 ends its rows with one.
    for (std::size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(rows.substr(at, end - at));
    // Must hold before the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u) << rows;
    // Checks the coordinates in full but only the first letter of the key. SQLite prints the float
    // columns with a decimal, hence 1.0 and 2.0.
    EXPECT_EQ(lines[0].rfind("1|1.0|2.0|A", 0), 0u) << rows;
    // The untouched row still has an empty key, so the commit wrote the changed rows and did not
    // fill in keys for the others.
    EXPECT_EQ(lines[1], "2|5.32|60.39|") << rows;
    EXPECT_EQ(lines[2].rfind("3|18.96|69.65|A", 0), 0u) << rows;
    // Points apart on the map get keys apart.
    EXPECT_NE(lines[0].substr(lines[0].rfind('|')), lines[2].substr(lines[2].rfind('|'))) << rows;
}

}  // namespace

namespace {

// New rows that leave their key to the server: after the commit each local
// row holds the key the server gave it, so a second edit of it (in the same
// run, and after the table is opened again) changes the right server row.
TEST(ServerLinked, NewRowsTakeTheServersKeysAndLaterEditsFindThem) {
    // Both cases run the same program text and expect the same rows. Only the connection, the
    // table's name on the server and the tool that reads it back differ.
    struct KeyCase {
        const char* name;
        bool postgres;
    } const cases[] = {{"SQLite integer primary key", false}, {"PostgreSQL serial key", true}};
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        std::string connect, table = "keyed";
        // Hides which command-line tool answers, so the checks below are written once for both
        // servers.
        std::function<std::string(const std::string&)> server;
        if (k.postgres) {
            // A server that is not available passes over its own case with continue; GTEST_SKIP
            // would leave the test and lose the other case. It is a failure only when the tools
            // are required and the socket is set, that is, when a server exists but its driver or
            // psql is missing.
            if (LinkedEnv("ORV_PG_SOCKET", "").empty() || LinkedPgDriver().empty() || !ToolPresent("psql")) {
                if (OrvToolsRequired() && !LinkedEnv("ORV_PG_SOCKET", "").empty()) FAIL() << "no psql";
                continue;
            }
            // The PostgreSQL server may be shared, so the table gets the process id in its name.
            // The local table is called keyed in both cases, because Into names it.
            table = "key" + std::to_string(::getpid());
            connect = LinkedPgConnect();
            server = [](const std::string& sql) { return LinkedPsql(sql); };
            ASSERT_EQ(server("drop table if exists " + table + "; create table " + table +
                             "(id serial primary key, name varchar(40)); insert into " + table +
                             " (name) values ('Oslo'), ('Bergen')"),
                      "");
        } else {
            if (LinkedSqliteDriver().empty() || !ToolPresent("sqlite3")) {
                if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
                continue;
            }
            const std::string db = options.workDir + "/keyed.db";
            connect = "DRIVER=" + LinkedSqliteDriver() + ";Database=" + db;
            // The path is captured by value, because db goes out of scope at the end of this
            // branch while the function is called further down.
            server = [db](const std::string& sql) {
                return LinkedShell("sqlite3 -separator '|' '" + db + "' \"" + sql + "\" 2>&1");
            };
            ASSERT_EQ(
                server("create table " + table + "(id integer primary key, name varchar(40)); insert into " +
                       table + " (name) values ('Oslo'), ('Bergen')"),
                "");
        }
        // Reads the two new rows by position and prints their keys. The text serves in both runs.
        const std::string rows =
            "Fetch Rec 3 From keyed\nPrint \"row 3 \" + keyed.id + \" \" + keyed.name\n"
            "Fetch Rec 4 From keyed\nPrint \"row 4 \" + keyed.id + \" \" + keyed.name\n";
        // The inserts give no id. Rows 3 and 4 are printed after the first commit, and row 4 is
        // then edited and committed again in the same run. If its local key were still empty, that
        // second commit could not find the server's row.
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) + "Server Link Table \"select id, name from " +
                              table + " order by id\" Using \"" + connect +
                              "\" Into keyed File \"keyed.TAB\"\n"
                              "Insert Into keyed (name) Values (\"Tromso\")\n"
                              "Insert Into keyed (name) Values (\"Bodo\")\n"
                              "Commit Table keyed\n" +
                              rows +
                              "Update keyed Set name = \"Bodo2\" Where RowID = 4\n"
                              "Commit Table keyed\n",
                          options);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        // The server had given out 1 and 2 for the first two rows, so the new ones get 3 and 4, in
        // the order they were inserted.
        EXPECT_EQ(r.out, "row 3 3 Tromso\nrow 4 4 Bodo\n") << r.Describe();
        // Four rows, with Bodo2 in place of Bodo: the second edit changed the existing row and did
        // not add another.
        EXPECT_EQ(server("select id, name from " + table + " order by id"),
                  "1|Oslo\n2|Bergen\n3|Tromso\n4|Bodo2\n");
        // Opened again, the rows still hold the server's keys.
        RunResult again = RunStatements(std::string(kWorkspaceHeader) +
                                            "Open Table \"keyed.TAB\"\n"
                                            "Update keyed Set name = \"Tromso2\" Where RowID = 3\n"
                                            "Commit Table keyed\n" +
                                            rows,
                                        options);
        ASSERT_TRUE(again.Succeeded()) << again.Describe();
        // The keys came back from the table's file this time, and the update of row 3 reached the
        // server's row 3.
        EXPECT_EQ(again.out, "row 3 3 Tromso2\nrow 4 4 Bodo2\n") << again.Describe();
        EXPECT_EQ(server("select id, name from " + table + " order by id"),
                  "1|Oslo\n2|Bergen\n3|Tromso2\n4|Bodo2\n");
        // The SQLite database lies in the run folder, so only the table on the PostgreSQL server
        // has to be dropped.
        if (k.postgres) server("drop table if exists " + table);
    }
}

}  // namespace

namespace {

// A commit of many changes (sent as a task the user could cancel) reaches
// the server whole; one change the server refuses in the middle of them
// leaves every server row as it was and the edit pending.
TEST(ServerLinked, ManyChangesGoInOneTransactionOrNotAtAll) {
    if (LinkedSqliteDriver().empty() || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string db = options.workDir + "/many.db";
    const auto server = [&](const std::string& sql) {
        return LinkedShell("sqlite3 -separator '|' '" + db + "' \"" + sql + "\" 2>&1");
    };
    // The recursive query makes 80 rows whose id and pop both run from 1 to 80. The sum of pop is
    // 80 * 81 / 2 = 3240, and the check constraint refuses values of 1000 and more.
    ASSERT_EQ(server("create table shop(id integer primary key, pop integer check (pop < 1000));"
                     " with recursive n(i) as (select 1 union all select i + 1 from n where i < 80)"
                     " insert into shop select i, i from n"),
              "");
    const std::string link =
        std::string(kWorkspaceHeader) +
        "Server Link Table \"select id, pop from shop\" Using \"DRIVER=" + LinkedSqliteDriver() +
        ";Database=" + db + "\" Into many File \"many.TAB\"\n";
    // Adding 100 gives values from 101 to 180, which the constraint accepts. Row 60 is then set to
    // 5000, so the one change the server refuses has acceptable ones on both sides of it.
    RunResult refused = RunStatements(link +
                                          "Update many Set pop = pop + 100\n"
                                          "Update many Set pop = 5000 Where RowID = 60\n"
                                          "Commit Table many\n",
                                      options);
    EXPECT_TRUE(CleanFailure(refused)) << refused.Describe();
    EXPECT_NE(refused.err.find("refused the changes of table many"), std::string::npos) << refused.Describe();
    // Still 80 rows with the original sum of 3240: the updates accepted before the bad one were
    // rolled back as well.
    EXPECT_EQ(server("select count(*), sum(pop) from shop"), "80|3240\n");
    // Opens the saved table without linking it again and commits the same change without the bad
    // value.
    RunResult sent = RunStatements(std::string(kWorkspaceHeader) +
                                       "Open Table \"many.TAB\"\n"
                                       "Update many Set pop = pop + 100\n"
                                       "Commit Table many\n"
                                       "Print \"pending \" + TableInfo(many, 9)\n",
                                   options);
    ASSERT_TRUE(sent.Succeeded()) << sent.Describe();
    // The F says that no edits are waiting any more after the commit.
    EXPECT_EQ(sent.out, "pending F\n") << sent.Describe();
    // Each of the 80 rows was raised by 100 exactly once: 3240 + 8000 = 11240.
    EXPECT_EQ(server("select count(*), sum(pop) from shop"), "80|11240\n");
}

}  // namespace

namespace {

// Rows that others deleted on the server meanwhile: a local delete of one
// sends nothing and the commit goes through; a local change of one puts the
// row back as a new server row.
TEST(ServerLinked, RowsGoneFromTheServerAreNotLostOrDeletedTwice) {
    if (LinkedSqliteDriver().empty() || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string db = options.workDir + "/gone.db";
    const std::string connect = "DRIVER=" + LinkedSqliteDriver() + ";Database=" + db;
    // Ids and row numbers match in this table, so RowID 2 and 3 in the program are the rows with
    // ids 2 and 3 on the server.
    ASSERT_EQ(LinkedShell("sqlite3 '" + db +
                          "' \"create table shop(id integer primary key, name varchar(40));"
                          " insert into shop values (1,'Oslo'),(2,'Bergen'),(3,'Tromso')\" 2>&1"),
              "");
    // The link reads three rows first, and a second connection then deletes two of them, so the
    // local table still holds rows that the server has lost. Row 2 is deleted locally and row 3 is
    // changed, which covers both situations in one commit.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Dim c As Integer\nDim s As Integer\n"
                                    "Server Link Table \"select id, name from shop\" Using \"" +
                                    connect +
                                    "\" Into gone File \"gone.TAB\"\n"
                                    "c = Server_Connect(\"ODBC\", \"" +
                                    connect +
                                    "\")\n"
                                    "s = Server_Execute(c, \"delete from shop where id in (2, 3)\")\n"
                                    "Server s Close\n"
                                    // Edit > Clear of the selected row.
                                    "Select * From gone Where RowID = 2\nRun Menu Command 205\n"
                                    "Update gone Set name = \"Tromso again\" Where RowID = 3\n"
                                    "Commit Table gone\n"
                                    "Print \"pending \" + TableInfo(gone, 9)\n",
                                options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The commit counts as complete although one of its changes had no row left to act on.
    EXPECT_EQ(r.out, "pending F\n") << r.Describe();
    // Row 2 stays deleted. Row 3 is back under its old key with the new name, so the local edit
    // was not lost with the server's row.
    EXPECT_EQ(LinkedShell("sqlite3 -separator '|' '" + db + "' \"select id, name from shop order by id\""),
              "1|Oslo\n3|Tromso again\n");
}

}  // namespace

namespace {

// A point table whose map catalogue keeps a style per row: a point given a
// style of its own sends its Symbol clause into the style column, one in the
// table's default style sends NULL there.
TEST(ServerLinked, ObjectStylesGoToTheStyleColumnOfTheirRows) {
    if (LinkedSqliteDriver().empty() || !ToolPresent("sqlite3")) {
        if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
        GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
    }
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string db = options.workDir + "/styled.db";
    // Row 1 starts without a style of its own and row 2 with a Symbol text, so reading and writing
    // of styles can be told apart.
    ASSERT_EQ(
        LinkedShell("sqlite3 '" + db +
                    "' \"create table ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME "
                    "varchar(64), SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, "
                    "DB_Y_UR float, COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME "
                    "varchar(64), YCOLUMNNAME varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN "
                    "varchar(64), RENDITIONTABLE varchar(64), NUMBER_ROWS integer); create table pt(id "
                    "integer primary key, name varchar(40), x float, y float, sty varchar(254)); insert "
                    "into pt values (1, 'a', 10, 60, NULL), (2, 'b', 11, 61, 'Symbol (34,16711680,12)')\" "
                    "2>&1"),
        "");
    // The catalogue gets a default symbol, (35, 255, 8), and the name of the style column. The
    // linked query does not select sty, yet the commit must write it. Set Style comes before each
    // CreatePoint because a new point takes the style current at that moment: row 1 gets a style
    // of its own, and row 3 the same one as the default.
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"DRIVER=" + LinkedSqliteDriver() +
                          ";Database=" + db +
                          "\")\n"
                          "Server c Create Map For \"pt\" Type XYINDEX (\"x\", \"y\") CoordSys Earth "
                          "Projection 1, 104 Symbol (35, 255, 8) Style Type 1 Column \"sty\"\n"
                          "Server c Link Table \"select id, name, x, y from pt\" Into pts File \"pts.TAB\"\n"
                          "Fetch Rec 2 From pts\nPrint Str$(ObjectInfo(pts.obj, 2))\n"
                          "Set Style Symbol MakeSymbol(34, 16711680, 20)\n"
                          "Update pts Set Obj = CreatePoint(12, 62) Where RowID = 1\n"
                          "Set Style Symbol MakeSymbol(35, 255, 8)\n"
                          "Insert Into pts (id, name, Obj) Values (3, \"c\", CreatePoint(13, 63))\n"
                          "Commit Table pts\n",
                      options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The size 12 comes from row 2's text on the server and not from the default symbol, which
    // shows that the style column is read when linking.
    EXPECT_EQ(r.out, "Symbol (34, 16711680, 12)\n") << r.Describe();
    // Row 1 now holds its own Symbol text with size 20. Row 2 was not edited and is unchanged. Row
    // 3 ends in an empty field because sqlite3 prints NULL as nothing.
    EXPECT_EQ(LinkedShell("sqlite3 -separator '|' '" + db + "' \"select id, x, y, sty from pt order by id\""),
              "1|12.0|62.0|Symbol (34,16711680,20)\n2|11.0|61.0|Symbol (34,16711680,12)\n3|13.0|63.0|\n");
}

}  // namespace
