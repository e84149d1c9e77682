// A PostgreSQL table of points in the shown program: the workspace opens it
// live and maps it, and the map window draws each server row's symbol where
// its coordinates put it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// Builds a three-town table on a PostgreSQL server with psql, has one run of the program register
// it as a live table, then starts the program on a workspace that maps it and judges the result
// from screen pixels alone. The steps depend on their order: the server table must exist before it
// is registered, and the definition file before the workspace opens it. The psql calls and the
// ODBC connect string take socket, port and user from the same environment variables, so both
// reach the same server.
std::string LiveDeskEnv(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset, so an empty ORV_PG_PORT still gives 5432.
    return v && v[0] ? v : fallback;
}

// SQL given here uses no double quotes.
std::string LiveDeskPsql(const std::string& sql) {
    // Errors are folded into the output and notices are silenced, so an empty result means that
    // statements returning no rows succeeded.
    return OrvTestShellOutput("PGOPTIONS='-c client_min_messages=warning' psql -X -q -A -t -F '|' -h '" +
                              LiveDeskEnv("ORV_PG_SOCKET", "") + "' -p " +
                              LiveDeskEnv("ORV_PG_PORT", "5432") + " -U " +
                              LiveDeskEnv("ORV_PG_USER", "orvane") + " -d postgres -c \"" + sql + "\" 2>&1");
}

// Runs of columns that hold the colour, left to right.
std::vector<std::pair<int, int>> ColumnRuns(const Image& image, Rgb colour, const Rect& area) {
    std::vector<std::pair<int, int>> runs;
    for (int x = area.x; x < area.Right(); ++x) {
        bool has = false;
        for (int y = area.y; y < area.Bottom() && !has; ++y) has = image.At(x, y).Near(colour, 6);
        if (!has) continue;
        // Both ends of a run are inclusive, and one column without the colour splits it: matches
        // at 10, 11 and 13 give {10, 11} and {13, 13}.
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

class ServerLiveOnDesk : public DeskCase {};

TEST_F(ServerLiveOnDesk, PostgresPointTableIsDrawnInAMapWindow) {
    if (DeskNotReady()) return;
    const std::string driver = ::access("/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", R_OK) == 0
                                   ? "/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so"
                                   : "/usr/lib/odbc/psqlodbca.so";
    // Having no server skips the test even where tools are required; a missing driver or psql
    // fails it there.
    if (LiveDeskEnv("ORV_PG_SOCKET", "").empty()) GTEST_SKIP() << "no PostgreSQL server of the tests";
    if (::access(driver.c_str(), R_OK) != 0 || !ToolPresent("psql")) {
        if (OrvToolsRequired()) FAIL() << "odbc-postgresql or psql is not installed";
        GTEST_SKIP() << "odbc-postgresql or psql is not installed";
    }
    // The process id in the name keeps test runs that share a server off each other's table.
    const std::string table = "desktown" + std::to_string(::getpid());
    // The escaped quotes survive the shell and reach psql as double quotes; without them
    // PostgreSQL would fold the catalogue's names to lower case.
    ASSERT_EQ(
        LiveDeskPsql(
            "create schema if not exists \\\"ORVANE\\\"; create table if not exists "
            "\\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\"(\\\"SPATIALTYPE\\\" float, \\\"TABLENAME\\\" "
            "varchar(64), \\\"OWNERNAME\\\" varchar(64), \\\"SPATIALCOLUMN\\\" varchar(64), \\\"DB_X_LL\\\" "
            "float, \\\"DB_Y_LL\\\" float, \\\"DB_X_UR\\\" float, \\\"DB_Y_UR\\\" float, "
            "\\\"COORDINATESYSTEM\\\" varchar(254), \\\"SYMBOL\\\" varchar(254), \\\"XCOLUMNNAME\\\" "
            "varchar(64), \\\"YCOLUMNNAME\\\" varchar(64), \\\"RENDITIONTYPE\\\" integer, "
            "\\\"RENDITIONCOLUMN\\\" varchar(64), \\\"RENDITIONTABLE\\\" varchar(64), \\\"NUMBER_ROWS\\\" "
            "integer); drop table if exists " +
            table + "; create table " + table +
            "(id integer primary key, name varchar(40), x float, y float); insert into " + table +
            " values (1,'Oslo',10.75,59.91),(2,'Bergen',5.32,60.39),(3,'Tromso',18.96,69.65)"),
        "");
    const std::string connect = "DRIVER=" + driver + ";Servername=" + LiveDeskEnv("ORV_PG_SOCKET", "") +
                                ";Port=" + LiveDeskEnv("ORV_PG_PORT", "5432") +
                                ";Database=postgres;UID=" + LiveDeskEnv("ORV_PG_USER", "orvane");
    // The catalogue row and the table's definition, made without a display.
    RunResult made = RunStatements(
        std::string(kWorkspaceHeader) + "Dim c As Integer\nc = Server_Connect(\"ODBC\", \"" + connect +
            "\")\nServer c Create Map For \"" + table +
            "\" Type XYINDEX (\"x\", \"y\") CoordSys Earth Projection 1, 104 Symbol (34, 16711935, 18)\n"
            "Server c Disconnect\n"
            "Register Table \"" +
            table + "\" Type ODBC Table \"select id, name, x, y from " + table + "\" Connection \"" +
            connect + "\" Into \"towns.TAB\"\n",
        options);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    ASSERT_TRUE(WriteTextFile(options.workDir + "/towns.kws",
                              std::string(kWorkspaceHeader) +
                                  "Open Table \"towns.TAB\" As towns\n"
                                  "Map From towns\n"
                                  "Set Map Center (12, 64) Zoom 2500 Units \"km\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/towns.kws"});
    ASSERT_NE(frame.id, 0u);
    // The three symbols, magenta on the map: one run of columns each, Bergen
    // left of Oslo left of Tromso, and Tromso the highest.
    const Rect client{0, 60, frame.area.w, frame.area.h - 90};
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return ColumnRuns(now, kMagenta, client).size() >= 3; },
        ScaledMs(20000));
    // Three runs can show up while drawing is still going on, so the measurements wait for a
    // picture that has stopped changing.
    shown = desk.WaitForStill(frame.area, 300);
    KeepShot(shown, "server-live-map");
    const std::vector<std::pair<int, int>> runs = ColumnRuns(shown, kMagenta, client);
    // Symbols that share or touch columns would merge into one run and fail here; the exact count
    // also guards the indexing below.
    ASSERT_EQ(runs.size(), 3u) << app.Err();
    // The run's last column belongs to it, hence the 1 added: {40, 57} is 18 wide.
    auto boxOfRun = [&](const std::pair<int, int>& run) {
        return BoxOf(shown, kMagenta, Rect{run.first, client.y, run.second - run.first + 1, client.h});
    };
    // Runs come left to right, so rising longitude names them: 5.32, 10.75, 18.96.
    const Rect bergen = boxOfRun(runs[0]), oslo = boxOfRun(runs[1]), tromso = boxOfRun(runs[2]);
    // Picture rows count downwards, so the northernmost town has the smallest y.
    EXPECT_LT(tromso.y, oslo.y) << app.Err();
    EXPECT_LT(tromso.y, bergen.y) << app.Err();
    // Oslo lies a little south of Bergen, and far closer to it than to Tromso.
    EXPECT_GE(oslo.y + oslo.h, bergen.y + bergen.h - 2) << app.Err();
    // The longitude gaps are 5.43 degrees from Bergen to Oslo and 8.21 from Oslo to Tromso.
    EXPECT_LT(oslo.x - bergen.x, tromso.x - oslo.x) << app.Err();
    KeepShotOfFailure("server-live-");
    LiveDeskPsql("drop table if exists " + table);
}

}  // namespace
