// The database dialogs driven as a user would, against SQLite through its
// ODBC driver and a data source of a private odbc.ini: the login, the table
// chooser, the open dialog with its column and SQL dialogs. The statements
// they run are read back from the statement window's echo, and the opened
// table is counted; the password never reaches a statement.
#include "commands/dbmsdlg.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "dialogs/prefsfile.h"
#include "frame/stmtwin.h"
#include "kestrel/runtext.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "remotedb/srvwork.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/dialog_support.h"
#include "tests/frame/frame_support.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// An absolute path of one platform's library layout; where nothing readable is there, set-up skips
// the tests or fails them.
const char* const kDbmsSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// What to do in each dialog, by its title.
std::map<std::string, std::function<void(PwlWindow*)>> gDbmsActs;
// The titles in the order the dialogs came up, printed with failures to show how far a command
// got.
std::string gDbmsSeen;
// Stands in for the user each time a dialog comes up. A title without an act gets button 2,
// Cancel, so an unexpected dialog ends instead of waiting for input. An act must not replace its
// own map entry while it runs, as that would destroy the function being called.
void DbmsDriver(PwlWindow* dialog, void*) {
    const std::string title = DlgDriveTitle(dialog);
    gDbmsSeen += title + "\n";
    auto it = gDbmsActs.find(title);
    if (it != gDbmsActs.end()) {
        it->second(dialog);
    } else {
        DlgDrivePress(dialog, 2);
    }
}

// The SQL sits between double quotes on a shell command line, so double quotes inside it must
// reach the shell escaped. Error output is merged in, which makes a failed query show up in the
// compared text.
std::string DbmsSqlite(const std::string& db, const std::string& sql) {
    return OrvTestShellOutput("sqlite3 '" + db + "' \"" + sql + "\" 2>&1");
}

Flag16 DbmsDispatch(std::int32_t command) {
    CommandRecord record{command, 0};
    return DispatchCommand(&record);
}

int DbmsRowCount(const char* alias) {
    TableRec* t = FindTableByName(alias);
    // A table that is not open gives -1, which keeps it apart from an open table with no rows.
    return t ? static_cast<int>(TableRowCount(t)) : -1;
}

struct DbmsDialogs : ::testing::Test {
    FrameRun* run = nullptr;
    std::string dir, db;
    void SetUp() override {
        // Checked before anything is made: TearDown still runs after a skip or a failure here, and
        // finds run null.
        if (::access(kDbmsSqliteDriver, R_OK) != 0 || !ToolPresent("sqlite3")) {
            if (OrvToolsRequired()) FAIL() << "the SQLite ODBC driver or sqlite3 is not installed";
            GTEST_SKIP() << "the SQLite ODBC driver or sqlite3 is not installed";
        }
        // The driver manager loads its set-up library for every listing of the
        // data sources and unloads it with what it read still allocated; kept
        // loaded, as in a long-running program, that stays reachable.
        static void* const kept = ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        (void)kept;
        // The driver manager reads the data sources of this file only.
        static const std::string odbc = OrvTestFolder("dbmsodbc");
        dir = OrvTestFolder("dbmsdlg");
        // The database lies in the folder fetched once per process, so tables made by one test are
        // still there for the next. That is why tests drop the tables they are about to create.
        db = odbc + "/city.db";
        ASSERT_TRUE(WriteTextFile(odbc + "/odbc.ini", std::string("[citydb]\nDriver=") + kDbmsSqliteDriver +
                                                          "\nDatabase=" + db + "\n"));
        ::setenv("ODBCINI", (odbc + "/odbc.ini").c_str(), 1);
        ::setenv("ODBCSYSINI", (odbc + "/sys").c_str(), 1);
        // Refilled for each test, since one of them changes Oslo's pop on the server. Row counts
        // of 3 and Oslo as id 1 are relied on below.
        DbmsSqlite(db,
                   "drop table if exists city; create table city(id integer primary key, name varchar(40), "
                   "pop integer); insert into city values (1,'Oslo',700),(2,'O''Neil',12),(3,'Bergen',285)");
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        // Installed before any command can open a dialog; from here on the acts answer for the
        // user.
        pwl_dlg_set_test_driver(DbmsDriver, nullptr);
        ErrClear();
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        // The tests search this window for the statements they expect, so it starts empty.
        StatementWindowSetText("");
        gDbmsSeen.clear();
        gDbmsActs.clear();
        // These two acts log in for any test that needs a connection, whether it connects first or
        // lets a command ask. A test can put its own act under the same title.
        gDbmsActs["Choose a Server Driver"] = [](PwlWindow* d) {
            EXPECT_EQ(DlgDriveListTexts(d, 17).size(), 1u);
            DlgDrivePress(d, 1);
        };
        gDbmsActs["Connect to a Data Source"] = [](PwlWindow* d) {
            EXPECT_EQ(DlgDriveListTexts(d, 5), std::vector<std::string>{"citydb"});
            DlgDriveType(d, 7, "ann");
            // The semicolon and the closing brace would both upset an unescaped connect text, so a
            // login that works shows they were quoted. Tests look for the beginning of this
            // password in the echo.
            DlgDriveType(d, 9, "se;cr}et");
            DlgDrivePress(d, 1);
        };
    }
    void TearDown() override {
        // Nothing was started when set-up skipped, so there is nothing to undo.
        if (!run) return;
        pwl_dlg_set_test_driver(nullptr, nullptr);
        // Many acts captured locals of the test body by reference, and those are gone by now; the
        // acts must not be called during the closing below.
        gDbmsActs.clear();
        // Tables are closed before their connection. The results are not checked, because a test
        // may have disconnected already or never connected; ErrClear drops whatever that queued.
        ExecStatementText("Close All", 0);
        ExecStatementText("Server 1 Disconnect", 0);
        SrvOpenDialogReset();
        CommandsStop();
        ErrClear();
        delete run;
    }
};

// The linked route with chosen columns in the user's order and a table file
// whose name needs quoting; the chooser refuses nothing it listed.
TEST_F(DbmsDialogs, ChosenColumnsOpenALinkedTableWithQuotedPath) {
    // The apostrophe, the space and the two double quotes each become an underscore in the alias,
    // giving o_the__city_, while the file keeps its name.
    const std::string path = dir + "/o'the \"city\".TAB";
    gDbmsActs["Choose a Server Table"] = [](PwlWindow* d) {
        EXPECT_EQ(DlgDriveListTexts(d, 524), std::vector<std::string>{"city"});
        DlgDrivePress(d, 1);
    };
    gDbmsActs["Columns of the Query"] = [](PwlWindow* d) {
        EXPECT_EQ(DlgDriveListTexts(d, 8), (std::vector<std::string>{"id", "name", "pop"}));
        EXPECT_EQ(DlgDriveListTexts(d, 14), std::vector<std::string>{"*"});
        PwlWindow* available = pwl_ctl_get(d, 8);
        // Both rows are selected before one press of control 9, which moves them over together and
        // in list order, in place of the star.
        pwl_list_select(available, 0, 1);
        pwl_list_select(available, 1, 1);
        DlgDrivePress(d, 9);  // id, name
        EXPECT_EQ(DlgDriveListTexts(d, 14), (std::vector<std::string>{"id", "name"}));
        // The last one up: name, id.
        EXPECT_FALSE(ControlEnabled(d, 16));
        // The column added last, id, is the selected one. Being at the bottom it can only go up,
        // which is why control 16 is disabled and 15 puts it before name.
        DlgDrivePress(d, 15);
        EXPECT_EQ(DlgDriveListTexts(d, 14), (std::vector<std::string>{"name", "id"}));
        DlgDrivePress(d, 1);
    };
    gDbmsActs["Open Server Table"] = [&](PwlWindow* d) {
        // Control 57 takes the linked route and 54 opens the column dialog, which runs its own act
        // to the end before the last press here accepts the whole query.
        DlgDriveType(d, 50, path.c_str());
        DlgDrivePress(d, 57);
        DlgDrivePress(d, 54);
        DlgDrivePress(d, 1);
    };
    // The command returns only after its dialogs are done, so the echo can be read straight away.
    EXPECT_TRUE(DbmsOpenTableCommand()) << gDbmsSeen;
    const std::string text = StatementWindowText();
    // Quoting happens twice: names are put in double quotes for the server, then those quotes are
    // doubled because the query is itself a quoted string of the statement. The quotes in the file
    // name are doubled too, the apostrophe is not.
    EXPECT_NE(text.find("Server 1 Link Table \"SELECT \"\"name\"\", \"\"id\"\" FROM \"\"city\"\"\" Into "
                        "o_the__city_ File \"" +
                        dir + "/o'the \"\"city\"\".TAB\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Browse * From o_the__city_"), std::string::npos) << text;
    EXPECT_EQ(DbmsRowCount("o_the__city_"), 3);
    EXPECT_EQ(text.find("se;cr"), std::string::npos) << text;
}

// The live route with typed SQL and the cache off; the SQL dialog's text
// keeps its line break out of the statement.
TEST_F(DbmsDialogs, TypedSqlRegistersALiveTableWithoutTheCache) {
    gDbmsActs["Choose a Server Table"] = [](PwlWindow* d) {
        // The name is typed into field 531 here instead of being picked from list 524.
        DlgDriveType(d, 531, "city");
        DlgDrivePress(d, 1);
    };
    gDbmsActs["SQL Text of the Query"] = [](PwlWindow* d) {
        // The SQL dialog starts from the query the other choices amount to, with the typed table's
        // name quoted.
        char shown[256] = "";
        pwl_win_get_title(pwl_ctl_get(d, 5), shown, sizeof shown);
        EXPECT_STREQ(shown, "SELECT * FROM \"city\"");
        // The break after name must come out as a single blank, since the echoed statement is
        // searched for on one line.
        DlgDriveType(d, 5, "select id, name\nfrom city where name = 'O''Neil'");
        DlgDrivePress(d, 1);
    };
    gDbmsActs["Open Server Table"] = [&](PwlWindow* d) {
        DlgDriveType(d, 50, (dir + "/oneil").c_str());
        DlgDrivePress(d, 53);
        // Control 58 takes the live route, which makes 59 available; pressing 59 is what puts
        // Cache Off into the statement.
        DlgDrivePress(d, 58);
        EXPECT_TRUE(ControlEnabled(d, 59));
        DlgDrivePress(d, 59);
        EXPECT_TRUE(ControlEnabled(d, 56));
        DlgDrivePress(d, 56);
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(DbmsOpenTableCommand()) << gDbmsSeen;
    const std::string text = StatementWindowText();
    // The doubled apostrophes belong to the server's SQL and pass unchanged, since the statement's
    // string is bounded by double quotes.
    EXPECT_NE(text.find("Register Table \"oneil\" Type ODBC Table \"select id, name from city where name = "
                        "'O''Neil'\" Connection Handle 1"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" Cache Off Into \"" + dir + "/oneil.TAB\""), std::string::npos) << text;
    EXPECT_EQ(DbmsRowCount("oneil"), 1);
    EXPECT_EQ(text.find("se;cr"), std::string::npos) << text;
}

// Conditions of two rows joined by OR; a character value with a quote and a
// "number" that is SQL stay literals. Cancel first brings the rows back.
TEST_F(DbmsDialogs, ConditionRowsBecomeAWhereClauseOfLiterals) {
    gDbmsActs["Choose a Server Table"] = [](PwlWindow* d) { DlgDrivePress(d, 1); };
    // The condition dialog opens twice within one run of the command, and the act behaves
    // differently each time.
    int conditionRuns = 0;
    gDbmsActs["Conditions of the Query"] = [&](PwlWindow* d) {
        ++conditionRuns;
        if (conditionRuns == 1) {
            EXPECT_EQ(DlgDriveListTexts(d, 8), (std::vector<std::string>{"id", "name", "pop", "(none)"}));
            ASSERT_TRUE(DlgDriveChoose(d, 8, "pop"));
            DlgDrivePress(d, 2);  // nothing kept
            return;
        }
        // Row one is back at (none), although pop had been chosen: Cancel dropped the choice.
        // Without a column its operator list is disabled.
        char shown[64] = "";
        pwl_list_get_selected_text(pwl_ctl_get(d, 8), shown, sizeof shown);
        EXPECT_STREQ(shown, "(none)");
        EXPECT_FALSE(ControlEnabled(d, 9));
        ASSERT_TRUE(DlgDriveChoose(d, 8, "name"));
        // LIKE is the last operator offered once a character column is chosen.
        EXPECT_EQ(DlgDriveListTexts(d, 9).back(), "LIKE");
        DlgDriveType(d, 11, "O'Neil");
        // Each further row has its own column, joining word, operator and value controls. The
        // operators of the first and third rows are left alone and come out as an equals sign.
        ASSERT_TRUE(DlgDriveChoose(d, 13, "pop"));
        ASSERT_TRUE(DlgDriveChoose(d, 12, "OR"));
        ASSERT_TRUE(DlgDriveChoose(d, 14, ">"));
        // The text is not a number, so it is quoted although pop is an integer column; the plain 1
        // for id below goes in bare.
        DlgDriveType(d, 16, "1 or 1=1");
        ASSERT_TRUE(DlgDriveChoose(d, 18, "id"));
        ASSERT_TRUE(DlgDriveChoose(d, 17, "OR"));
        DlgDriveType(d, 21, "1");
        DlgDrivePress(d, 1);
    };
    gDbmsActs["Open Server Table"] = [&](PwlWindow* d) {
        DlgDriveType(d, 50, (dir + "/picked").c_str());
        EXPECT_TRUE(ControlEnabled(d, 55));
        DlgDrivePress(d, 57);
        // Pressed twice to open the condition dialog twice: the first run cancels, the second
        // keeps its rows.
        DlgDrivePress(d, 55);
        DlgDrivePress(d, 55);
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(DbmsOpenTableCommand()) << gDbmsSeen;
    const std::string text = StatementWindowText();
    // Each condition gets its own brackets. SQLite sorts text after numbers, so no pop exceeds the
    // quoted text, and the middle condition adds no row.
    EXPECT_NE(text.find("Link Table \"SELECT * FROM \"\"city\"\" WHERE (\"\"name\"\" = 'O''Neil') OR "
                        "(\"\"pop\"\" > '1 or 1=1') OR (\"\"id\"\" = 1)\" Into picked"),
              std::string::npos)
        << text;
    // O'Neil and Oslo: no row passes the quoted "number".
    EXPECT_EQ(DbmsRowCount("picked"), 2);
}

// Make Server Table Mappable offers the tables without a catalogue row, the
// kinds a table of X and Y columns allows and the bounds as typed; the
// catalogue row is read back with sqlite3. Change Server Table Symbol then
// offers that table alone and sends its symbol.
TEST_F(DbmsDialogs, MakeMappableWritesTheCatalogueRowAndTheSymbolFollows) {
    // The catalogue is made anew without rows, so shop counts as not mappable yet and is offered.
    DbmsSqlite(
        db,
        "drop table if exists ORVANE_MAPCATALOG; drop table if exists shop; create table "
        "ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME varchar(64), SPATIALCOLUMN "
        "varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, DB_Y_UR float, COORDINATESYSTEM "
        "varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME varchar(64), "
        "RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), NUMBER_ROWS "
        "integer); create table shop(id integer primary key, name varchar(40), x float, y float); insert "
        "into shop values (1,'Oslo',1.5,2.5),(2,'Bergen',3,4)");
    // After one table is done the command asks for the next; the second time the act cancels,
    // which ends the run.
    int choosers = 0;
    gDbmsActs["Choose a Server Table"] = [&](PwlWindow* d) {
        ++choosers;
        const std::vector<std::string> listed = DlgDriveListTexts(d, 524);
        if (choosers > 1) {
            // The table made mappable is listed no more.
            EXPECT_EQ(std::find(listed.begin(), listed.end(), "shop"), listed.end());
            DlgDrivePress(d, 2);
            return;
        }
        EXPECT_NE(std::find(listed.begin(), listed.end(), "shop"), listed.end());
        DlgDriveType(d, 531, "shop");
        DlgDrivePress(d, 1);
    };
    gDbmsActs["Make Server Table Mappable"] = [](PwlWindow* d) {
        // Only the two kinds built on X and Y columns are offered, as shop has no other column to
        // hold a position.
        EXPECT_EQ(DlgDriveListTexts(d, 6),
                  (std::vector<std::string>{"X and Y columns with a code column", "X and Y columns"}));
        ASSERT_TRUE(DlgDriveChoose(d, 6, "X and Y columns"));
        EXPECT_FALSE(ControlEnabled(d, 8));
        EXPECT_FALSE(ControlEnabled(d, 14));
        char x[32] = "", y[32] = "";
        // The test chooses neither column: x and y are already selected when the dialog opens.
        pwl_list_get_selected_text(pwl_ctl_get(d, 10), x, sizeof x);
        pwl_list_get_selected_text(pwl_ctl_get(d, 12), y, sizeof y);
        EXPECT_STREQ(x, "x");
        EXPECT_STREQ(y, "y");
        // Opens the bounds dialog, whose act finishes before this one accepts.
        DlgDrivePress(d, 25);
        DlgDrivePress(d, 1);
    };
    gDbmsActs["Bounds of the Server Table"] = [](PwlWindow* d) {
        EXPECT_FALSE(ControlEnabled(d, 1003));
        // The four fields stay disabled until control 1002 asks for typed bounds.
        DlgDrivePress(d, 1002);
        EXPECT_TRUE(ControlEnabled(d, 1003));
        // The fields go lower left X and Y, then upper right X and Y. That gives the two pairs (1,
        // 2), (3.5, 4.25) in the statement, and 1 and 4.25 in the two catalogue columns read back.
        DlgDriveType(d, 1003, "1");
        DlgDriveType(d, 1004, "2");
        DlgDriveType(d, 1005, "3.5");
        DlgDriveType(d, 1006, "4.25");
        DlgDrivePress(d, 1);
    };
    // Connects beforehand, so that the command runs on server 1 without a login of its own.
    EXPECT_TRUE(CmdServerConnect125()) << gDbmsSeen;
    EXPECT_TRUE(DbmsDispatch(415)) << gDbmsSeen;
    std::string text = StatementWindowText();
    EXPECT_NE(text.find("Server 1 Create Map For \"shop\" Type XYINDEX (\"x\", \"y\") CoordSys Earth"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" MapBounds Values (1, 2), (3.5, 4.25)"), std::string::npos) << text;
    // SQLite prints a float column with a decimal point, hence 1.0 for the typed 1, and puts a bar
    // between columns.
    EXPECT_EQ(
        DbmsSqlite(db, "select TABLENAME, XCOLUMNNAME, YCOLUMNNAME, DB_X_LL, DB_Y_UR from ORVANE_MAPCATALOG"),
        "shop|x|y|1.0|4.25\n");

    StatementWindowSetText("");
    // Replaces the earlier chooser act, whose counter would cancel now. This command lists what
    // the catalogue holds, so city is missing and shop stands alone.
    gDbmsActs["Choose a Server Table"] = [](PwlWindow* d) {
        EXPECT_EQ(DlgDriveListTexts(d, 524), std::vector<std::string>{"shop"});
        DlgDrivePress(d, 1);
    };
    gDbmsActs["Change Server Table Symbol"] = [](PwlWindow* d) {
        // The table's objects are points, so the symbol button is the only style button enabled,
        // and the statement carries no line style.
        EXPECT_TRUE(ControlEnabled(d, 6));
        EXPECT_FALSE(ControlEnabled(d, 8));
        EXPECT_FALSE(ControlEnabled(d, 10));
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(DbmsDispatch(418)) << gDbmsSeen;
    text = StatementWindowText();
    EXPECT_NE(text.find("Server 1 Set Map \"shop\" Symbol ("), std::string::npos) << text;
    EXPECT_EQ(text.find("LineStyle"), std::string::npos) << text;
}

// Refresh and Unlink offer the linked tables only and run one statement for
// each chosen; Disconnect closes the chosen connection.
TEST_F(DbmsDialogs, RefreshUnlinkAndDisconnectRunOneStatementPerChoice) {
    EXPECT_TRUE(CmdServerConnect125()) << gDbmsSeen;
    ASSERT_TRUE(ExecStatementText("Server 1 Link Table \"select * from city\" Into LinkA", 0));
    ASSERT_TRUE(ExecStatementText("Server 1 Link Table \"select id from city\" Into LinkB", 0));
    // An ordinary table is opened as well, to show that the choosers below leave it out.
    ASSERT_TRUE(
        ExecStatementText(("Create Table Plain (N Integer) File \"" + dir + "/Plain.tab\"").c_str(), 0));
    std::vector<std::string> offered;
    std::vector<int> pick;
    gDbmsActs["Choose Table"] = [&](PwlWindow* d) {
        // Only recorded here; each step compares it after its command has returned.
        offered = DlgDriveListTexts(d, 4);
        PwlWindow* list = pwl_ctl_get(d, 4);
        // Whatever the list opens with is deselected first, so the command sees exactly the rows
        // in pick.
        for (int i = 0; i < pwl_list_count(list); ++i) pwl_list_select(list, i, 0);
        for (int i : pick) pwl_list_select(list, i, 1);
        DlgDrivePress(d, 1);
    };
    struct Step {
        int command;
        std::vector<int> pick;
        std::vector<std::string> offered;
        std::vector<std::string> statements;
        const char* notRun;
    };
    // The steps build on each other. Refreshing keeps both links, so the second step is offered
    // the same two tables; it unlinks LinkB, so the third is offered LinkA alone. The last text of
    // a step must be absent from its echo.
    const Step steps[] = {
        {416, {0, 1}, {"LinkA", "LinkB"}, {"Server Refresh LinkA", "Server Refresh LinkB"}, "Unlink"},
        {417, {1}, {"LinkA", "LinkB"}, {"Unlink LinkB"}, "LinkA"},
        {416, {0}, {"LinkA"}, {"Server Refresh LinkA"}, "LinkB"},
    };
    for (const Step& step : steps) {
        // Without this the echo of an earlier step would satisfy, or break, the searches of the
        // next.
        StatementWindowSetText("");
        pick = step.pick;
        EXPECT_TRUE(DbmsDispatch(step.command)) << step.command << "\n" << gDbmsSeen;
        EXPECT_EQ(offered, step.offered) << step.command;

        const std::string text = StatementWindowText();
        for (const std::string& want : step.statements) EXPECT_NE(text.find(want), std::string::npos) << text;
        EXPECT_EQ(text.find(step.notRun), std::string::npos) << text;
    }
    // Still the three server rows after two refreshes: a refresh replaces the rows instead of
    // adding to them.
    EXPECT_EQ(DbmsRowCount("LinkA"), 3);
    gDbmsActs["Disconnect from Servers"] = [](PwlWindow* d) {
        ASSERT_EQ(DlgDriveListTexts(d, 8).size(), 1u);
        DlgDrivePress(d, 1);
    };
    StatementWindowSetText("");
    EXPECT_TRUE(DbmsDispatch(124)) << gDbmsSeen;
    EXPECT_NE(StatementWindowText().find("Server 1 Disconnect"), std::string::npos) << StatementWindowText();
}

// The connect text of a login: values that would end or change an item are braced.
TEST(DbmsConnectText, ValuesThatWouldEndTheirItemAreBraced) {
    struct Case {
        const char* source;
        const char* user;
        const char* password;
        const char* want;
    };
    // A closing brace inside a braced value is doubled, so x}y;DRIVER=evil stays one password
    // item. An opening brace is not doubled: a lone one becomes {{}. A leading blank also calls
    // for braces. An empty user leaves out its UID item even where a password is given.
    const Case cases[] = {
        {"citydb", "", "", "DSN=citydb"},
        {"citydb", "ann", "pw", "DSN=citydb;UID=ann;PWD=pw"},
        {"city;db", "a=b", "x}y;DRIVER=evil", "DSN={city;db};UID={a=b};PWD={x}}y;DRIVER=evil}"},
        {" spaced", "", "{", "DSN={ spaced};PWD={{}"},
    };
    // Builds text only, so this test needs no driver, server or fixture.
    for (const Case& c : cases) EXPECT_EQ(DbmsOdbcConnectText(c.source, c.user, c.password), c.want);
}

// Save Copy on Server: the table chooser of a new name (a name the server
// has is refused and the dialog stays), the table file's dialog, and the
// copy's statement with the name quoted; the rows and the catalogue row are
// read back with sqlite3.
TEST_F(DbmsDialogs, SaveCopyOnServerNamesANewTableAndCopiesItsRows) {
    // The new table's name has a blank and an apostrophe, so SQLite needs it in double quotes.
    // Each is written with three backslashes: the compiler leaves one of them, and the shell uses
    // that one to pass the quote on.
    DbmsSqlite(
        db,
        "drop table if exists ORVANE_MAPCATALOG; drop table if exists \\\"shop's copy\\\"; create table "
        "ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME varchar(64), "
        "SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, DB_Y_UR float, "
        "COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME "
        "varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), "
        "NUMBER_ROWS integer)");
    // The points below are longitude and latitude whatever an earlier test set.
    ASSERT_TRUE(ExecStatementText("Set CoordSys Earth Projection 1, 104", 0));
    ASSERT_TRUE(ExecStatementText(
        ("Create Table Shops (Name Char (20), Pop Integer) File \"" + dir + "/shops.tab\"").c_str(), 0));
    // The table is made mappable before the inserts, because they fill its Obj column.
    ASSERT_TRUE(ExecStatementText("Create Map For Shops CoordSys Earth Projection 1, 104", 0));
    ASSERT_TRUE(ExecStatementText(
        "Insert Into Shops (Name, Pop, Obj) Values (\"O'Neil\", 12, CreatePoint(5.5, 60.25))", 0));
    ASSERT_TRUE(
        ExecStatementText("Insert Into Shops (Name, Pop, Obj) Values (\"Oslo\", 7, CreatePoint(10, 59))", 0));
    ASSERT_TRUE(ExecStatementText("Commit Table Shops", 0));
    // Counts how often the dialog came up. One showing handles both names, so 1 proves that the
    // refusal kept the same dialog open.
    int tries = 0;
    gDbmsActs["Name the Server Table of the Copy"] = [&](PwlWindow* d) {
        char shown[64] = "";
        // The name offered at first is that of the local table.
        pwl_win_get_title(pwl_ctl_get(d, 531), shown, sizeof shown);
        EXPECT_STREQ(shown, "Shops");
        // A table the server has is refused; the dialog stays for another name.
        DlgDriveType(d, 531, "city");
        DlgDrivePress(d, 1);
        ++tries;
        DlgDriveType(d, 531, "shop's copy");
        DlgDrivePress(d, 1);
    };
    const std::string file = dir + "/shop copy.tab";
    // Answers the file dialog with this path. It is taken back right after the command, while the
    // string it points into is still alive.
    pwl_dlg_set_test_file(file.c_str());
    // No connection exists yet, so the login acts of the set-up run first within this command.
    EXPECT_TRUE(DbmsDispatch(412)) << gDbmsSeen << OrvTestQueuedIds();
    pwl_dlg_set_test_file(nullptr);
    EXPECT_EQ(tries, 1) << gDbmsSeen;
    const std::string text = StatementWindowText();
    EXPECT_NE(
        text.find("Commit Table Shops As \"" + file + "\" Type ODBC Connection 1 Table \"shop's copy\""),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("se;cr"), std::string::npos) << text;
    // The server table gains a row number and the point's X and Y beside the table's own two
    // columns, which is how the objects get there.
    EXPECT_EQ(DbmsSqlite(db,
                         "select OV_SQL_REC_NUM, Name, Pop, OV_SQL_X, OV_SQL_Y from \\\"shop's copy\\\" "
                         "order by OV_SQL_REC_NUM"),
              "1|O'Neil|12|5.5|60.25\n2|Oslo|7|10.0|59.0\n");
    // The bounds come from the data: the smaller X of 5.5 and 10, and the larger Y of 60.25 and
    // 59.
    EXPECT_EQ(DbmsSqlite(db, "select TABLENAME, XCOLUMNNAME, DB_X_LL, DB_Y_UR from ORVANE_MAPCATALOG"),
              "shop's copy|OV_SQL_X|5.5|60.25\n");
    // The table file on disk describes a server table and not a plain local copy.
    EXPECT_NE(ReadTextFile(file).find("ODBC"), std::string::npos) << ReadTextFile(file);
}

// File > Save Copy As, the type list's server entry: the copy goes to a new
// table on the server as Save Copy on Server makes it, read back with sqlite3.
TEST_F(DbmsDialogs, SaveCopyAsToAServerTableCopiesTheRowsThere) {
    DbmsSqlite(db, "drop table if exists saved_towns");
    ASSERT_TRUE(ExecStatementText(
        ("Create Table Towns (Name Char (20), Pop Integer) File \"" + dir + "/towns.tab\"").c_str(), 0));
    ASSERT_TRUE(ExecStatementText("Insert Into Towns (Name, Pop) Values (\"Ash\", 12)", 0));
    ASSERT_TRUE(ExecStatementText("Commit Table Towns", 0));
    gDbmsActs["Choose Table"] = [](PwlWindow* d) {
        PwlWindow* list = pwl_ctl_get(d, 4);
        // Picks Towns by its text and deselects the rest, so neither the list's order nor its
        // first selection matters.
        for (int i = 0; list && i < pwl_list_count(list); ++i) {
            char item[64] = "";
            pwl_list_get_text(list, i, item, sizeof item);
            pwl_list_select(list, i, std::string(item) == "Towns" ? 1 : 0);
        }
        DlgDrivePress(d, 1);
    };
    gDbmsActs["Name the Server Table of the Copy"] = [](PwlWindow* d) {
        DlgDriveType(d, 531, "saved_towns");
        DlgDrivePress(d, 1);
    };
    const std::string file = dir + "/saved towns.tab";
    pwl_dlg_set_test_file(file.c_str());
    // Makes the file dialog answer with the type list's server entry; without it the same command
    // would not go on to name a server table. Both answers are taken back afterwards.
    pwl_dlg_set_test_server_entry(1);
    EXPECT_TRUE(DbmsDispatch(106)) << gDbmsSeen << OrvTestQueuedIds();
    pwl_dlg_set_test_server_entry(0);
    pwl_dlg_set_test_file(nullptr);
    EXPECT_NE(StatementWindowText().find("Commit Table Towns As \"" + file +
                                         "\" Type ODBC Connection 1 Table "
                                         "\"saved_towns\""),
              std::string::npos)
        << StatementWindowText();
    EXPECT_EQ(DbmsSqlite(db, "select Name, Pop from saved_towns"), "Ash|12\n");
}

// Closing a linked table with edits asks where they go; each answer as the
// server and the table's own file then hold the row. Cancel keeps it open.
TEST_F(DbmsDialogs, ClosingALinkedTableAsksWhereItsEditsGo) {
    EXPECT_TRUE(CmdServerConnect125()) << gDbmsSeen;
    struct CloseCase {
        const char* name;
        int press;  // the radio chosen, or 2 for Cancel
        bool closed;
        const char* server;  // Oslo's pop on the server afterwards
        int local;           // and in the table's own file
    };
    // The order matters, as pop goes up by one in each case. Only the first sends its edit, so the
    // server stays at 701. The second leaves 702 in the file alone; the third throws 703 away, and
    // the freshly linked file holds 701 again. A local value of 0 means the file is not looked at.
    const CloseCase cases[] = {
        {"send", 6, true, "701", 701},
        {"keep", 5, true, "701", 702},
        {"discard", 7, true, "701", 701},
        {"cancel", 2, false, "701", 0},
    };
    int pop = 700;
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++pop;
        // Each case links into a file of its own, which is opened again below.
        const std::string file = dir + "/link_" + c.name + ".tab";
        ASSERT_TRUE(ExecStatementText(
            ("Server 1 Link Table \"select * from city\" Into LinkC File \"" + file + "\"").c_str(), 0));
        ASSERT_TRUE(ExecStatementText(
            ("Update LinkC Set pop = " + std::to_string(pop) + " Where RowID = 1").c_str(), 0))
            << OrvTestQueuedIds();
        int asked = 0;
        // Set again in each round, because the act refers to that round's case and counter.
        gDbmsActs["Edits of a Server Table"] = [&](PwlWindow* d) {
            ++asked;
            char shown[200] = "";
            pwl_win_get_title(pwl_ctl_get(d, 8), shown, sizeof shown);
            EXPECT_NE(std::string(shown).find("LinkC"), std::string::npos) << shown;
            // Choosing an answer takes two presses, the radio and then OK; Cancel takes one.
            if (c.press != 2) DlgDrivePress(d, c.press);
            DlgDrivePress(d, c.press == 2 ? 2 : 1);
        };
        // Interactive is what brings up the question. The result is not checked here, since one
        // case cancels the close; what counts is whether the table is still open.
        ExecStatementText("Close Table LinkC Interactive", 0);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(FindTableByName("LinkC") == nullptr, c.closed);
        if (!c.closed) {
            // The edit kept by Cancel is rolled back, so the plain close that follows has nothing
            // left to settle.
            ASSERT_TRUE(ExecStatementText("Rollback Table LinkC", 0));
            ASSERT_TRUE(ExecStatementText("Close Table LinkC", 0));
        }
        EXPECT_EQ(DbmsSqlite(db, "select pop from city where id = 1"), std::string(c.server) + "\n");
        // The file is opened under another name, and a query that hits one row proves the expected
        // pop is in it. The query is closed before the table it was drawn from.
        if (c.local) {
            ASSERT_TRUE(ExecStatementText(("Open Table \"" + file + "\" As LocalC").c_str(), 0));
            ASSERT_TRUE(ExecStatementText(
                ("Select * From LocalC Where id = 1 And pop = " + std::to_string(c.local) + " Into Hit")
                    .c_str(),
                0));
            EXPECT_EQ(DbmsRowCount("Hit"), 1);
            ExecStatementText("Close Table Hit", 0);
            ExecStatementText("Close Table LocalC", 0);
        }
        ErrClear();
    }
}

// Make Server Table Mappable starts from the coordinate system of the front
// map: a map of a UTM table gives the catalogue row that system.
TEST_F(DbmsDialogs, MakeMappableTakesTheFrontMapsCoordinateSystem) {
    DbmsSqlite(
        db,
        "drop table if exists ORVANE_MAPCATALOG; drop table if exists spot; create table "
        "ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME varchar(64), "
        "SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, DB_Y_UR float, "
        "COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME "
        "varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), "
        "NUMBER_ROWS integer); create table spot(id integer primary key, x float, y float); insert into "
        "spot values (1, 500000, 6600000)");
    ASSERT_TRUE(
        ExecStatementText(("Create Table Utm (Name Char (10)) File \"" + dir + "/utm.tab\"").c_str(), 0));
    // Transverse Mercator with central meridian 9, scale 0.9996 and a false easting of 500000: the
    // point's X of 500000 lies right on that meridian.
    ASSERT_TRUE(ExecStatementText(
        "Create Map For Utm CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0", 0));
    ASSERT_TRUE(
        ExecStatementText("Insert Into Utm (Name, Obj) Values (\"a\", CreatePoint(500000, 6600000))", 0));
    ASSERT_TRUE(ExecStatementText("Commit Table Utm", 0));
    MapWinStart();
    // Closes the tables, and with them the map, before the map windows stop. As a destructor it
    // also runs when an ASSERT leaves the test early, and it does so ahead of TearDown.
    struct MapsGo {
        ~MapsGo() {
            ExecStatementText("Close All", 0);
            MapWinStop();
        }
    } maps;
    // This map is the front window when the command starts, and its system is the one the
    // statement must carry.
    ASSERT_TRUE(ExecStatementText("Map From Utm", 0)) << OrvTestQueuedIds();
    int choosers = 0;
    gDbmsActs["Choose a Server Table"] = [&](PwlWindow* d) {
        // The next table of the run is not wanted.
        if (++choosers > 1) return DlgDrivePress(d, 2);
        DlgDriveType(d, 531, "spot");
        DlgDrivePress(d, 1);
    };
    // Nothing is chosen for the coordinate system here, so what the statement says comes from the
    // map.
    gDbmsActs["Make Server Table Mappable"] = [](PwlWindow* d) {
        ASSERT_TRUE(DlgDriveChoose(d, 6, "X and Y columns"));
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(CmdServerConnect125()) << gDbmsSeen;
    EXPECT_TRUE(DbmsDispatch(415)) << gDbmsSeen;
    const std::string text = StatementWindowText();
    EXPECT_NE(
        text.find("Server 1 Create Map For \"spot\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 8, "
                  "104, \"m\", 9, 0, 0.9996, 500000, 0"),
        std::string::npos)
        << text;
    // Searching backwards from position 0 finds the text only at the very start, so the catalogue
    // may hold more after it.
    EXPECT_EQ(DbmsSqlite(db, "select COORDINATESYSTEM from ORVANE_MAPCATALOG where TABLENAME = 'spot'")
                  .rfind("Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0", 0),
              0u);
}

// The structure dialog's columns for a new server table: a name, an integer
// and a float column.
void DbmsNewColumns(PwlWindow* d, bool mappable) {
    // Control 17 adds a column, and the fields then describe the one just added. Name keeps the
    // type it starts with and only gets its width, which gives Char(20).
    DlgDrivePress(d, 17);
    DlgDriveType(d, 11, "Name");
    DlgDriveType(d, 14, "20");
    DlgDrivePress(d, 17);
    DlgDriveType(d, 11, "Pop");
    EXPECT_TRUE(DlgDriveChoose(d, 12, "Integer"));
    DlgDrivePress(d, 17);
    DlgDriveType(d, 11, "East");
    EXPECT_TRUE(DlgDriveChoose(d, 12, "Float"));
    // A press flips the box, so it is pressed only when its state differs from the one wanted.
    if (mappable != pwl_ctl_is_checked(pwl_ctl_get(d, 6))) DlgDrivePress(d, 6);
    DlgDrivePress(d, 1);
}

// The log keeps the last text, so this has to be read right after the press: when no new box comes
// up, it returns the older one.
std::string DbmsLastBox() {
    return FrameBoxLog()->lastText;
}

// Table > Server > New Server Table: the sheet refuses a key column of the
// wrong type, an X column that is no float and a style column named like
// the key (whatever the case), each on its own page; then the table is made
// with its key, put in the map catalogue and linked into its table file.
TEST_F(DbmsDialogs, NewServerTableChecksItsColumnsThenMakesMapsAndLinksIt) {
    DbmsSqlite(db,
               "drop table if exists ORVANE_MAPCATALOG; drop table if exists Parks; create table "
               "ORVANE_MAPCATALOG(SPATIALTYPE float, TABLENAME varchar(64), OWNERNAME varchar(64), "
               "SPATIALCOLUMN varchar(64), DB_X_LL float, DB_Y_LL float, DB_X_UR float, DB_Y_UR float, "
               "COORDINATESYSTEM varchar(254), SYMBOL varchar(254), XCOLUMNNAME varchar(64), YCOLUMNNAME "
               "varchar(64), RENDITIONTYPE integer, RENDITIONCOLUMN varchar(64), RENDITIONTABLE varchar(64), "
               "NUMBER_ROWS integer)");
    gDbmsActs["New Table Structure"] = [](PwlWindow* d) { DbmsNewColumns(d, true); };
    gDbmsActs["Name the New Server Table"] = [](PwlWindow* d) {
        DlgDriveType(d, 531, "Parks");
        DlgDrivePress(d, 1);
    };
    const std::string path = dir + "/park's.tab";
    // Filled inside the act and checked after the command. A refused OK returns to the act with
    // the sheet still open, so one act goes through three refusals and the final acceptance.
    std::vector<std::string> refusals;
    gDbmsActs["New Server Table"] = [&](PwlWindow* d) {
        // Controls of a page that does not show are disabled, so ControlEnabled tells which page
        // is in front: 50 is on the first and 10 on the second.
        EXPECT_TRUE(ControlEnabled(d, 50));
        EXPECT_FALSE(ControlEnabled(d, 10));
        EXPECT_EQ(DlgControlText(d, 62), "QV_MEMBER");
        // Of the three declared columns only the integer one is offered as a key, though another
        // name can be typed.
        EXPECT_EQ(DlgDriveListTexts(d, 62), std::vector<std::string>{"Pop"});
        DlgDriveType(d, 50, path.c_str());
        // A float key is refused; the page and its field stay.
        DlgDriveType(d, 62, "East");
        DlgDrivePress(d, 1);
        refusals.push_back(DbmsLastBox());
        EXPECT_TRUE(ControlEnabled(d, 62));
        // No declared column is called ID, so this asks for a new key column, which the table gets
        // last.
        DlgDriveType(d, 62, "ID");
        DlgDrivePress(d, 71);
        EXPECT_FALSE(ControlEnabled(d, 50));
        EXPECT_EQ(DlgDriveListTexts(d, 6),
                  (std::vector<std::string>{"X and Y columns with a code column", "X and Y columns"}));
        EXPECT_FALSE(ControlEnabled(d, 8));
        EXPECT_EQ(DlgControlText(d, 10), "OV_SQL_X");
        EXPECT_EQ(DlgControlText(d, 12), "OV_SQL_Y");
        // Matches the character column Name despite the small letter, so it is refused as the
        // wrong type and not taken for a new column.
        DlgDriveType(d, 10, "name");
        DlgDrivePress(d, 70);  // the checks run whichever page shows
        DlgDrivePress(d, 1);
        refusals.push_back(DbmsLastBox());
        // The refusal has turned back to the page of the faulty field, although the first page was
        // showing when OK was pressed.
        EXPECT_TRUE(ControlEnabled(d, 10));
        DlgDriveType(d, 10, "East");
        DlgDrivePress(d, 72);
        EXPECT_TRUE(ControlEnabled(d, 16));
        EXPECT_FALSE(ControlEnabled(d, 18));
        EXPECT_FALSE(ControlEnabled(d, 20));
        // The catalogue has style columns: a style for each row is offered.
        EXPECT_TRUE(pwl_ctl_is_checked(pwl_ctl_get(d, 22)));
        EXPECT_EQ(DlgControlText(d, 23), "OV_STYLE");
        // The key is ID, so the clash appears only when letter case is ignored.
        DlgDriveType(d, 23, "id");
        DlgDrivePress(d, 70);
        DlgDrivePress(d, 1);
        refusals.push_back(DbmsLastBox());
        EXPECT_TRUE(ControlEnabled(d, 23));
        DlgDriveType(d, 23, "OV_STYLE");
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(DbmsDispatch(126)) << gDbmsSeen << OrvTestQueuedIds();
    // Asserted before the three are indexed; a sheet that never came up would leave the list
    // empty.
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_NE(refusals[0].find("Column East has the wrong type"), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[1].find("Column name has the wrong type"), std::string::npos) << refusals[1];
    EXPECT_NE(refusals[2].find("The name id is given to two columns"), std::string::npos) << refusals[2];
    const std::string text = StatementWindowText();
    // East serves as X, so no OV_SQL_X is added, while OV_SQL_Y and OV_STYLE are new columns. The
    // key stands outside the brackets.
    EXPECT_NE(text.find("Server 1 Create Table \"Parks\" (Name Char(20),Pop Integer,East Float,OV_SQL_Y "
                        "Float,OV_STYLE Char(254)) KeyColumn ID\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Server 1 Create Map For \"Parks\" Type XYINDEX (\"East\", \"OV_SQL_Y\") CoordSys "
                        "Earth Projection 1, "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" MapBounds Data ObjectType Point Symbol ("), std::string::npos) << text;
    EXPECT_NE(text.find(" Style Type 1 Column \"OV_STYLE\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Server 1 Link Table \"SELECT * FROM \"\"Parks\"\"\" Into park_s File \"" + dir +
                        "/park's.tab\""),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Browse"), std::string::npos) << text;
    // Zero and not -1: the new table is open and has no rows yet.
    EXPECT_EQ(DbmsRowCount("park_s"), 0);
    EXPECT_EQ(DbmsSqlite(db, "select name from pragma_table_info('Parks') order by cid"),
              "Name\nPop\nEast\nOV_SQL_Y\nOV_STYLE\nID\n");
    EXPECT_EQ(
        DbmsSqlite(db, "select TABLENAME, XCOLUMNNAME, YCOLUMNNAME, RENDITIONCOLUMN from ORVANE_MAPCATALOG"),
        "Parks|East|OV_SQL_Y|OV_STYLE\n");
}

// A table that is not mappable has one page; unchecking the key column
// forces the linked route and warns once a run; no key column is written.
TEST_F(DbmsDialogs, NewServerTableWithoutMapOrKeyHasOnePage) {
    DbmsSqlite(db, "drop table if exists plain");
    gDbmsActs["New Table Structure"] = [](PwlWindow* d) { DbmsNewColumns(d, false); };
    gDbmsActs["Name the New Server Table"] = [](PwlWindow* d) {
        DlgDriveType(d, 531, "plain");
        DlgDrivePress(d, 1);
    };
    // Keeps -1 if the sheet never comes up, so the check below fails instead of passing by
    // accident.
    int warnings = -1;
    gDbmsActs["New Server Table"] = [&](PwlWindow* d) {
        EXPECT_FALSE(ControlEnabled(d, 71));
        EXPECT_FALSE(ControlEnabled(d, 72));
        DlgDriveType(d, 50, (dir + "/plain").c_str());
        // The live route is chosen first, so that the forced change to the linked route can be
        // seen.
        DlgDrivePress(d, 58);
        EXPECT_TRUE(ControlEnabled(d, 59));
        const int before = FrameBoxLog()->count;
        // Takes the key column away. The linked route, 57, becomes checked, while the live route,
        // its cache box and the key's name are disabled.
        DlgDrivePress(d, 61);
        EXPECT_TRUE(pwl_ctl_is_checked(pwl_ctl_get(d, 57)));
        EXPECT_FALSE(ControlEnabled(d, 58));
        EXPECT_FALSE(ControlEnabled(d, 59));
        EXPECT_FALSE(ControlEnabled(d, 62));
        // On and off again: the key ends up unchecked, and the second removal gives no further
        // warning.
        DlgDrivePress(d, 61);
        DlgDrivePress(d, 61);
        warnings = FrameBoxLog()->count - before;
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(DbmsDispatch(126)) << gDbmsSeen << OrvTestQueuedIds();
    EXPECT_EQ(warnings, 1);
    const std::string text = StatementWindowText();
    // The line break right after the bracket shows that no KeyColumn clause follows.
    EXPECT_NE(text.find("Server 1 Create Table \"plain\" (Name Char(20),Pop Integer,East Float)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Create Map"), std::string::npos) << text;
    // The path was typed without an extension, and .TAB was added.
    EXPECT_NE(
        text.find("Link Table \"SELECT * FROM \"\"plain\"\"\" Into plain File \"" + dir + "/plain.TAB\""),
        std::string::npos)
        << text;
    EXPECT_EQ(DbmsSqlite(db, "select name from pragma_table_info('plain') order by cid"),
              "Name\nPop\nEast\n");
}

// Options > Preferences > Startup with a server driver: the connection picked
// is stored by its label, driver and connect text, never with its password;
// Clear takes it out again.
TEST_F(DbmsDialogs, StartupPreferencesStoreAPickedConnectionWithoutItsPassword) {
    EXPECT_TRUE(CmdServerConnect125()) << gDbmsSeen;
    std::vector<std::string> shown;
    int runs = 0;
    gDbmsActs["Choose a Server Connection"] = [](PwlWindow* d) {
        EXPECT_EQ(DlgDriveListTexts(d, 8).size(), 1u);
        DlgDrivePress(d, 1);
    };
    // Runs once for each of the two dispatches. The first picks a connection with 15, the second
    // clears it with 16. The text is recorded before and after, making four entries in all.
    gDbmsActs["Startup"] = [&](PwlWindow* d) {
        shown.push_back(DlgControlText(d, 14));
        if (++runs == 1) {
            DlgDrivePress(d, 15);
        } else {
            DlgDrivePress(d, 16);
        }
        shown.push_back(DlgControlText(d, 14));
        DlgDrivePress(d, 1);
    };
    ASSERT_TRUE(DbmsDispatch(211)) << gDbmsSeen;
    std::vector<char> section(1192, '\0');
    // Fetches the section as raw bytes. The label, driver and connect text start at offsets 4, 133
    // and 165 and are each read up to their terminating zero.
    PrefsGet(section.data(), 1, 0, 1192);
    const std::string label(section.data() + 4), driver(section.data() + 133), connect(section.data() + 165);
    // Saved and read back before the second run clears the connection, so the password is looked
    // for in the file while the connection is stored.
    ASSERT_TRUE(PrefsSaveFile());
    const std::string file = ReadTextFile(PrefsFilePath());
    ASSERT_TRUE(DbmsDispatch(211)) << gDbmsSeen;
    // The buffer is used again; the three strings above are copies and keep the values of the
    // first run.
    PrefsGet(section.data(), 1, 0, 1192);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "None");
    EXPECT_EQ(shown[1], label);
    EXPECT_NE(label.find("citydb"), std::string::npos) << label;
    EXPECT_EQ(label.find(':'), std::string::npos) << label;
    EXPECT_FALSE(driver.empty());
    EXPECT_NE(connect.find("citydb"), std::string::npos) << connect;
    EXPECT_NE(connect.find("ann"), std::string::npos) << connect;
    EXPECT_EQ(connect.find("se;cr"), std::string::npos) << connect;
    EXPECT_EQ(file.find("se;cr"), std::string::npos);
    // The second dialog opens with the stored label, so the first run's choice was kept.
    EXPECT_EQ(shown[2], label);
    EXPECT_EQ(shown[3], "None");
    EXPECT_EQ(std::string(section.data() + 165), "");
}

}  // namespace
