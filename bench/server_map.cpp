// A PostgreSQL table of 100,000 points drawn by the program as a live server
// table, whole process (a statement file: register, open, map, draw into a
// picture), at the full extent and at a view of about 1 % of it, against
// psql running the statements that fetched the objects, word for word as
// the driver's trace (ORV_SRV_TRACE) gives them. Both sides must get the
// same number of rows; orvane_ms, psql_ms, the rows and ratio = Orvane /
// psql are printed. The tests' PostgreSQL server must run:
//   eval "$(scripts/pgserver start /tmp/orv-pg)"; build/bin/bench_server_map
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchfolder.h"
#include "bench/benchprogram.h"

namespace {

// The path runs from a grid table built once in PostgreSQL, through a generated statement file
// that the program executes as a child process, to a trace file whose SELECTs are replayed by
// psql. DrawView drives it: the table must exist before the program runs, and the program must run
// before psql, because psql's input is taken from that run's trace. The scripts, trace and picture
// share one folder, and a run overwrites the files of the one before it.
constexpr int kPoints = 100000;

// An unset variable and an empty one both come back as "", so callers need a single empty() test;
// building a std::string from the null that getenv returns would be undefined.
std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Only standard output comes back. The exit status is dropped and a failed popen looks like empty
// output, so callers judge success by the text they get.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

// -X skips the user's psqlrc, and -q -A -t leave bare rows without headers, padding or footers.
// The exact count comparison in MakeTable and the line counting in RunPsql both depend on that.
std::string PsqlCommand() {
    return "PGOPTIONS='-c client_min_messages=warning' psql -X -q -A -t -h '" + EnvText("ORV_PG_SOCKET") +
           "' -p " + EnvText("ORV_PG_PORT") + " -U " + EnvText("ORV_PG_USER") + " -d postgres";
}

// Returns the first readable path, or "" when neither is there, which DrawView turns into a
// skipped benchmark.
std::string OdbcDriver() {
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so", "/usr/lib/odbc/psqlodbca.so"})
        if (::access(p, R_OK) == 0) return p;
    return "";
}

const std::string& Folder() {
    static std::string folder = [] { return BenchTempFolder("orvane-bench-server"); }();
    return folder;
}

const char* const kTable = "benchgrid";

bool MakeTable() {
    // Only success is remembered, so after a failure the next benchmark tries again.
    static bool made = false;
    if (made) return true;
    // The points form a grid of 400 columns by 250 rows, 0.1 apart. The division is an integer
    // one: i = 99999 gives x = 399 * 0.1 = 39.9 and y = 249 * 0.1 = 24.9, inside the (0, 0) to
    // (40, 25) bounds registered later.
    std::string sql =
        "create schema if not exists \"ORVANE\"; create table if not exists \"ORVANE\".\"ORVANE_MAPCATALOG\""
        "(\"SPATIALTYPE\" float, \"TABLENAME\" varchar(64), \"OWNERNAME\" varchar(64), \"SPATIALCOLUMN\" "
        "varchar(64), \"DB_X_LL\" float, \"DB_Y_LL\" float, \"DB_X_UR\" float, \"DB_Y_UR\" float, "
        "\"COORDINATESYSTEM\" varchar(254), \"SYMBOL\" varchar(254), \"XCOLUMNNAME\" varchar(64), "
        "\"YCOLUMNNAME\" varchar(64), \"RENDITIONTYPE\" integer, \"RENDITIONCOLUMN\" varchar(64), "
        "\"RENDITIONTABLE\" varchar(64), \"NUMBER_ROWS\" integer); delete from "
        "\"ORVANE\".\"ORVANE_MAPCATALOG\" "
        "where \"TABLENAME\" = 'benchgrid'; drop table if exists benchgrid; create table benchgrid(id "
        "integer "
        "primary key, name varchar(20), x float, y float); insert into benchgrid select i+1, 'p' || i, "
        "(i % 400) * 0.1, (i / 400) * 0.1 from generate_series(0, " +
        std::to_string(kPoints - 1) + ") as i; analyze benchgrid;";
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // psql reads it.
    std::ofstream(Folder() + "/make.sql") << sql;
    Shell(PsqlCommand() + " -f '" + Folder() + "/make.sql' 2>&1");
    // psql goes on after a failed statement by default, so the row count is the real check: the
    // output must be exactly "100000" and a newline.
    made = Shell(PsqlCommand() + " -c 'select count(*) from benchgrid'") == std::to_string(kPoints) + "\n";
    return made;
}

struct Traced {
    long rows;
    std::string sql;
};

// A missing trace file simply yields an empty list, which DrawView treats as a failed run.
std::vector<Traced> ObjectStatements(const std::string& path) {
    std::vector<Traced> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string sql = line.substr(tab + 1);
        // The reads of objects carry the name column; the key list and the
        // row count do not.
        if (sql.find("name") == std::string::npos || sql.find("COUNT") != std::string::npos) continue;
        // The text before the tab is the row count. atol gives 0 for text that is not a number, so
        // such lines drop out together with statements that fetched nothing.
        long rows = std::atol(line.substr(0, tab).c_str());
        if (rows > 0) out.push_back({rows, sql});
    }
    return out;
}

// One run of the program drawing the view; the statements that fetched
// objects, from the trace.
double RunProgram(const std::string& view, std::vector<Traced>* fetched) {
    const std::string connect = "DRIVER=" + OdbcDriver() + ";Servername=" + EnvText("ORV_PG_SOCKET") +
                                ";Port=" + EnvText("ORV_PG_PORT") +
                                ";Database=postgres;UID=" + EnvText("ORV_PG_USER");
    const std::string file = Folder() + "/draw.kws";
    // The view goes in after Map From and before Save Window, so it is in force when the picture
    // is drawn: 8 by 5 inches at 100 dots, 800 by 500 pixels.
    std::ofstream(file)
        << "!Workspace\n!Version 780\n!Charset WindowsLatin1\n"
           "Dim c As Integer\nc = Server_Connect(\"ODBC\", \""
        << connect
        << "\")\nServer c Create Map For \"benchgrid\" Type XYINDEX (\"x\", \"y\") CoordSys Earth "
           "Projection 1, 104 MapBounds Values (0, 0), (40, 25)\nServer c Disconnect\n"
           "Register Table \"benchgrid\" Type ODBC Table \"select id, name, x, y from benchgrid\" "
           "Connection \""
        << connect << "\" Into \"" << Folder() << "/grid.TAB\"\nOpen Table \"" << Folder()
        << "/grid.TAB\" As grid\nMap From grid\n"
        << view << "Save Window FrontWindow() As \"" << Folder()
        << "/view.png\" Type \"PNG\" Width 8 Units \"in\" Height 5 Units \"in\" Resolution 100\n";
    // The catalogue row is made again by each run.
    Shell(PsqlCommand() +
          " -c \"delete from \\\"ORVANE\\\".\\\"ORVANE_MAPCATALOG\\\" where \\\"TABLENAME\\\" = "
          "'benchgrid'\"");
    const std::string trace = Folder() + "/trace.txt";
    // Removed first so that statements from an earlier run cannot be counted as this one's.
    std::remove(trace.c_str());
    // Timing starts after the files and the catalogue are prepared and stops before the trace is
    // parsed.
    auto start = std::chrono::steady_clock::now();
    std::string command = "cd '" + Folder() + "' && ORV_SRV_TRACE='" + trace +
                          "' QT_QPA_PLATFORM=offscreen '" + BenchProgramPath() + "' '" + file +
                          "' >/dev/null 2>'" + Folder() + "/err.txt'";
    int status = std::system(command.c_str());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *fetched = ObjectStatements(trace);
    // -1 marks a failed run; a real time cannot be negative.
    return status == 0 ? ms : -1;
}

// psql running the same statements; the rows it got.
double RunPsql(const std::vector<Traced>& statements, long* rows) {
    std::string file = Folder() + "/same.sql";
    {
        // The inner scope closes the file before psql opens it.
        std::ofstream out(file);
        for (const Traced& t : statements) out << t.sql << ";\n";
    }
    auto start = std::chrono::steady_clock::now();
    std::string got = Shell(PsqlCommand() + " -f '" + file + "'");
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *rows = 0;
    std::istringstream lines(got);
    std::string line;
    // One line is one row, since the names (p0, p1, ...) hold no line breaks.
    while (std::getline(lines, line))
        if (!line.empty()) ++*rows;
    return ms;
}

void DrawView(benchmark::State& state, const std::string& view) {
    if (EnvText("ORV_PG_SOCKET").empty() || OdbcDriver().empty()) {
        state.SkipWithError("needs the tests' PostgreSQL server (scripts/pgserver) and odbc-postgresql");
        return;
    }
    if (!MakeTable()) {
        state.SkipWithError("the point table could not be made");
        return;
    }
    double orvane = 0, psql = 0;
    long programRows = 0, psqlRows = 0;
    for (auto _ : state) {
        std::vector<Traced> fetched;
        double o = RunProgram(view, &fetched);
        if (o < 0 || fetched.empty()) {
            state.SkipWithError("the program's run failed");
            return;
        }
        long rows = 0;
        double p = RunPsql(fetched, &rows);
        programRows = 0;
        for (const Traced& t : fetched) programRows += t.rows;
        psqlRows = rows;
        // Without equal row counts the ratio would compare different amounts of work.
        if (programRows != psqlRows) {
            state.SkipWithError("the program and psql got different rows");
            return;
        }
        orvane += o;
        psql += p;
        // Manual time is in seconds, so 1500 ms is passed as 1.5. Only the program's run is
        // reported here; psql's time appears in the counters.
        state.SetIterationTime(o / 1000.0);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["orvane_ms"] = orvane / n;
    state.counters["psql_ms"] = psql / n;
    state.counters["rows"] = static_cast<double>(programRows);
    // The ratio of the sums equals the ratio of the means, as both sides ran equally often.
    state.counters["ratio"] = psql > 0 ? orvane / psql : 0;
}

void BM_ServerMapFullExtent(benchmark::State& state) {
    DrawView(state, "");
}

// 4 by 2.5 degrees of the 40 by 25: 1 % of the extent.
void BM_ServerMapOnePercent(benchmark::State& state) {
    // The centre is the middle of the grid. At latitude 12.5 a degree of longitude is about 109
    // km, so 436 km spans about 4 degrees.
    DrawView(state, "Set Map Center (20, 12.5) Zoom 436 Units \"km\"\n");
}

// UseManualTime makes the library take the SetIterationTime values, leaving out the script writing
// and the psql run.
BENCHMARK(BM_ServerMapFullExtent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ServerMapOnePercent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
