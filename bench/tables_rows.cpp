// Rows of a native table against SQLite on the same rows in the same run:
// Insert of N rows then Commit, and a Fetch Next walk reading three columns.
// Orvane is driven through its statement interpreter as a script would (the
// Inserts as the lines of a statement file), and also directly through the
// table API; SQLite through prepared statements on a database file (synchronous off: neither side forces the
// disk). Times are process CPU times, so the load of the machine does not enter; the rows' values and
// statement texts are made outside them, for both sides. Each benchmark checks that both sides hold the same
// rows and reports orvane_ms, sqlite_ms and ratio = Orvane / SQLite; the data file the Insert statements
// wrote is checked to hold the table API's bytes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/benchfolder.h"
#include "core/errors.h"
#include "core/file.h"
#include "frame/startup.h"
#include "kestrel/expr.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

const std::string& Folder() {
    static std::string folder = [] {
        char why[256];
        if (!RuntimeStart(why, sizeof why)) std::fprintf(stderr, "runtime: %s\n", why);
        return BenchTempFolder("orvane-bench-rows");
    }();
    return folder;
}

// Process CPU time (user and system): the ratio should not depend on what
// else the machine runs.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Row i: A = i, B = "name<i>", C = i + 0.5.
void RowText(std::int64_t i, char* name) {
    std::snprintf(name, 24, "name%lld", static_cast<long long>(i));
}

// CPU time of the parts of a run that are timed.
struct Stopwatch {
    double spent = 0, started = 0;
    void Start() { started = Now(); }
    void Stop() { spent += Now() - started; }
};

// The rows' values (and the statement texts) are made a batch at a time
// outside the time: each side is timed for taking the rows it is given.
constexpr std::int64_t kBatchRows = 1000;

struct NameBatch {
    char names[kBatchRows][24];
    std::int64_t first = 0, count = 0;
    void Make(std::int64_t from, std::int64_t last) {
        first = from;
        count = std::min(kBatchRows, last - from + 1);
        for (std::int64_t k = 0; k < count; ++k) RowText(from + k, names[k]);
    }
};

struct Sums {
    std::int64_t rows = 0, a = 0, bLength = 0;
    double c = 0;
    bool operator==(const Sums& o) const {
        return rows == o.rows && a == o.a && bLength == o.bLength && c == o.c;
    }
};

bool Run(const std::string& text) {
    ErrClear();
    return RunStatements(text.c_str(), 0, 0, nullptr) != 0;
}

std::string TablePath(const char* name) {
    return Folder() + "/" + name + ".tab";
}

void RemoveTable(const char* name) {
    for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
        std::remove((Folder() + "/" + name + ext).c_str());
}

bool CreateTable(const char* name) {
    RemoveTable(name);
    return Run(std::string("Create Table ") + name + " (A Integer, B Char(20), C Float) File \"" +
               TablePath(name) + "\"");
}

// Orvane through statements: Create Table, one Insert statement a row read
// from a statement file (its lines with their line ends, as a script gives
// them; the file is written outside the time), Commit Table.
bool OrvaneInsertStatements(std::int64_t rows, Stopwatch* watch) {
    watch->Start();
    bool ok = CreateTable("InsStmt");
    watch->Stop();
    const std::string path = Folder() + "/inserts.kws";
    {
        std::ofstream file(path, std::ios::binary);
        file << "!Workspace\n!Version 780\n!Charset WindowsLatin1\n";
        NameBatch batch;
        for (std::int64_t i = 1; i <= rows; i += kBatchRows) {
            batch.Make(i, rows);
            for (std::int64_t k = 0; k < batch.count; ++k) {
                const std::string n = std::to_string(i + k);
                file << "Insert Into InsStmt (A, B, C) Values (" << n << ", \"" << batch.names[k] << "\", "
                     << n << ".5)\n";
            }
        }
        ok = ok && static_cast<bool>(file);
    }
    watch->Start();
    ErrClear();
    ok = ok && RunFileByHeader(path.c_str(), 0, nullptr, 0) != 0;
    ok = ok && Run("Commit Table InsStmt");
    watch->Stop();
    return ok;
}

// Orvane through the table API: the edit's columns, TableWriteRow, TableCommit.
bool OrvaneInsertDirect(const char* table, std::int64_t rows, Stopwatch* watch) {
    watch->Start();
    bool ok = CreateTable(table);
    TableRec* t = nullptr;
    ok = ok && FindTableByName(table, nullptr, &t) && t;
    BaseTableRec* b = ok ? t->bases[0] : nullptr;
    ok = ok && AcquireTable(t);
    if (!ok) {
        watch->Stop();
        return false;
    }
    ok = TableBeginEdit(t, b, 0) != 0;
    watch->Stop();
    NameBatch batch;
    for (std::int64_t i = 1; ok && i <= rows; i += kBatchRows) {
        batch.Make(i, rows);
        watch->Start();
        for (std::int64_t k = 0; ok && k < batch.count; ++k) {
            EditColumnsClear(b);
            ColumnDesc* cols = b->edit->columns;
            ValueCell v{};
            v.type = kValInteger;
            v.lng = static_cast<std::int32_t>(i + k);
            ok = ColumnAssignValue(&cols[0], &v);
            v = ValueCell{};
            v.type = kValStringLit;
            v.ptr = batch.names[k];
            ok = ok && ColumnAssignValue(&cols[1], &v);
            v = ValueCell{};
            v.type = kValFloat;
            v.num = static_cast<double>(i + k) + 0.5;
            ok = ok && ColumnAssignValue(&cols[2], &v);
            ok = ok && TableWriteRow(b, NextNewRowNumber(b), kWriteAdd);
            if (!ok) std::fprintf(stderr, "row %lld could not be written\n", static_cast<long long>(i + k));
        }
        watch->Stop();
    }
    watch->Start();
    ReleaseTable(t);
    if (ok && !TableCommit(b, 0)) {
        watch->Stop();
        std::fprintf(stderr, "the commit failed\n");
        return false;
    }
    watch->Stop();
    return ok;
}

sqlite3* OpenSqlite(const char* file, bool fresh) {
    std::string path = Folder() + "/" + file;
    if (fresh) std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return nullptr;
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    return db;
}

bool SqliteInsert(sqlite3* db, std::int64_t rows, Stopwatch* watch) {
    watch->Start();
    if (sqlite3_exec(db, "CREATE TABLE t(a INTEGER, b TEXT, c REAL)", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        watch->Stop();
        return false;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr);
    watch->Stop();
    NameBatch batch;
    bool ok = true;
    for (std::int64_t i = 1; ok && i <= rows; i += kBatchRows) {
        batch.Make(i, rows);
        watch->Start();
        for (std::int64_t k = 0; ok && k < batch.count; ++k) {
            sqlite3_bind_int64(insert, 1, i + k);
            sqlite3_bind_text(insert, 2, batch.names[k], -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, static_cast<double>(i + k) + 0.5);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        watch->Stop();
    }
    watch->Start();
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    watch->Stop();
    return ok;
}

Sums SqliteWalk(sqlite3* db) {
    Sums s;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT a, b, c FROM t", -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW) {
        ++s.rows;
        s.a += sqlite3_column_int64(q, 0);
        const unsigned char* b = sqlite3_column_text(q, 1);
        s.bLength += b ? static_cast<std::int64_t>(std::strlen(reinterpret_cast<const char*>(b))) : 0;
        s.c += sqlite3_column_double(q, 2);
    }
    sqlite3_finalize(q);
    return s;
}

// The committed rows of an open Orvane table, read through the table API.
Sums OrvaneWalkDirect(const char* table) {
    Sums s;
    TableRec* t = nullptr;
    if (!FindTableByName(table, nullptr, &t) || !t || !AcquireTable(t)) return s;
    BaseTableRec* b = t->bases[0];
    std::int16_t end = 0;
    FetchRow(t, kFetchFirst, 0, nullptr, nullptr, &end);  // before the first row
    for (;;) {
        bool ok = FetchRow(t, kFetchNext, 0, nullptr, nullptr, &end) != 0;
        if (end) break;
        if (!ok) continue;  // a deleted row
        ++s.rows;
        s.a += b->columns[0].cell.lng;
        const char* text = ValueText(&b->columns[1].cell);
        s.bLength += text ? static_cast<std::int64_t>(std::strlen(text)) : 0;
        s.c += b->columns[2].cell.num;
    }
    ReleaseTable(t);
    return s;
}

// As a script does it: Fetch First / Fetch Next statements, and the three
// column references evaluated after each.
Sums OrvaneWalkStatements(const char* table) {
    Sums s;
    TableRec* t = nullptr;
    if (!FindTableByName(table, nullptr, &t) || !t) return s;
    ExprCode code[3] = {};
    const char* names[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        std::uint8_t info = 0;
        if (!CompileExpressionText(names[i], &code[i], &info) || !BindExpressionNames(1, &t, &code[i]))
            return s;
    }
    std::string first = std::string("Fetch First From ") + table;
    std::string next = std::string("Fetch Next From ") + table;
    for (bool ok = Run(first); ok && !t->endOfTable; ok = Run(next)) {
        ValueCell v[3] = {};
        for (int i = 0; i < 3; ++i) EvaluateExpression(code[i], &v[i]);
        ++s.rows;
        s.a += v[0].lng;
        const char* text = ValueText(&v[1]);
        s.bLength += text ? static_cast<std::int64_t>(std::strlen(text)) : 0;
        s.c += v[2].num;
        for (ValueCell& c : v) FreeValue(&c);
    }
    for (ExprCode& c : code) FreeExprCode(&c);
    return s;
}

void SaySums(const char* side, const Sums& s) {
    std::fprintf(stderr, "%s: %lld rows, sum A %lld, length B %lld, sum C %.17g\n", side,
                 static_cast<long long>(s.rows), static_cast<long long>(s.a),
                 static_cast<long long>(s.bLength), s.c);
}

void Report(benchmark::State& state, double orvane, double sqlite, std::int64_t rows) {
    state.counters["orvane_ms"] = orvane * 1000;
    state.counters["sqlite_ms"] = sqlite * 1000;
    state.counters["orvane_us_row"] = orvane * 1e6 / static_cast<double>(rows);
    state.counters["ratio"] = sqlite > 0 ? orvane / sqlite : 0;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The data file the statements wrote holds the very bytes the table API writes for the same rows.
bool SameDataAsTableApi(const char* table, std::int64_t rows) {
    Stopwatch unused;
    if (!OrvaneInsertDirect("InsSame", rows, &unused)) return false;
    Run("Close Table InsSame");
    std::string ours = FileBytes(Folder() + "/" + table + ".dat");
    return !ours.empty() && ours == FileBytes(Folder() + "/InsSame.dat");
}

void BM_InsertCommit(benchmark::State& state, bool statements) {
    const std::int64_t rows = state.range(0);
    const char* table = statements ? "InsStmt" : "InsApi";
    double orvane = 0, sqlite = 0;
    for (auto _ : state) {
        Stopwatch ours, theirs;
        bool ok = statements ? OrvaneInsertStatements(rows, &ours) : OrvaneInsertDirect(table, rows, &ours);
        theirs.Start();
        sqlite3* db = OpenSqlite("ins.db", true);
        theirs.Stop();
        bool sok = db && SqliteInsert(db, rows, &theirs);
        orvane += ours.spent;
        sqlite += theirs.spent;
        if (!ok || !sok) {
            state.SkipWithError("an insert failed");
            if (db) sqlite3_close(db);
            break;
        }
        Sums a = OrvaneWalkDirect(table), b = SqliteWalk(db);
        sqlite3_close(db);
        Run(std::string("Close Table ") + table);
        if (statements && !SameDataAsTableApi(table, rows)) {
            state.SkipWithError("the statements wrote other bytes than the table API");
            break;
        }
        if (!(a == b) || a.rows != rows) {
            SaySums("Orvane", a);
            SaySums("SQLite", b);
            state.SkipWithError("the two sides hold different rows");
        }
    }
    Report(state, orvane, sqlite, rows * static_cast<std::int64_t>(state.iterations()));
}

void BM_InsertCommitStatements(benchmark::State& state) {
    BM_InsertCommit(state, true);
}
void BM_InsertCommitTableApi(benchmark::State& state) {
    BM_InsertCommit(state, false);
}

void BM_FetchWalk(benchmark::State& state, bool statements) {
    const std::int64_t rows = state.range(0);
    static std::int64_t made = 0;
    static sqlite3* db = nullptr;
    if (made != rows) {
        if (db) sqlite3_close(db);
        TableRec* open = nullptr;
        if (FindTableByName("Walk", nullptr, &open) && open) Run("Close Table Walk");
        db = OpenSqlite("walk.db", true);
        Stopwatch unused;
        if (!db || !OrvaneInsertDirect("Walk", rows, &unused) || !SqliteInsert(db, rows, &unused)) {
            state.SkipWithError("the tables could not be made");
            return;
        }
        made = rows;
    }
    double orvane = 0, sqlite = 0;
    for (auto _ : state) {
        // Interleaved: each side warm from its own previous pass.
        double t0 = Now();
        Sums a = statements ? OrvaneWalkStatements("Walk") : OrvaneWalkDirect("Walk");
        double t1 = Now();
        Sums b = SqliteWalk(db);
        double t2 = Now();
        orvane += t1 - t0;
        sqlite += t2 - t1;
        if (!(a == b) || a.rows != rows) {
            SaySums("Orvane", a);
            SaySums("SQLite", b);
            state.SkipWithError("the two sides read different rows");
            break;
        }
    }
    Report(state, orvane, sqlite, rows * static_cast<std::int64_t>(state.iterations()));
}

void BM_FetchWalkStatements(benchmark::State& state) {
    BM_FetchWalk(state, true);
}
void BM_FetchWalkTableApi(benchmark::State& state) {
    BM_FetchWalk(state, false);
}

}  // namespace

BENCHMARK(BM_InsertCommitTableApi)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_InsertCommitStatements)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FetchWalkTableApi)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FetchWalkStatements)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
