// Queries over a native table against SQLite running the same query over the
// same rows in the same run:
// - BM_GroupedSelect: Where, Group By on a text column, three aggregates and
//   Order By over N rows;
// - BM_IndexedJoin: an equality join of N rows to 10,000 through an index of
//   the smaller table, every combination kept (Orvane's row-id file, SQLite's
//   rows stepped through).
// - BM_IndexedJoinTiny: the same join of N rows to 1,000 (Tiny, indexed);
// - BM_WhereScan: the first Where over N rows after the table was opened
//   (nothing of it cached), a numeric (0) or a text (1) condition;
// - BM_OrderBy: every row ordered by a key with many ties;
// - BM_GroupByMemory: the peak memory of a Group By over N rows, the program
//   and the sqlite3 shell each in a process of its own, with and without
//   the query (mib: the query's own part, whole_mib: the whole process).
// Times are process CPU times. Each benchmark checks that both sides give
// the same result and reports orvane_ms, sqlite_ms and ratio = Orvane / SQLite.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchfolder.h"
#include "bench/benchprogram.h"
#include "core/errors.h"
#include "frame/startup.h"
#include "kestrel/runstate.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Besides being the size of Small, this is the range of Big's codes. Small holds each code from 1
// to this number once, so each row of Big matches exactly one row of Small, and BM_IndexedJoin
// relies on that for its expected count.
constexpr int kSmallRows = 10000;
// The names run from Region00 to Region39. BM_WhereScan searches for Region07, so this has to stay
// above 7.
constexpr int kRegions = 40;
// This has to divide kSmallRows evenly, because TinyCode uses the integer quotient as the step
// between codes.
constexpr int kTinyRows = 1000;

const std::string& Folder() {
    // The initializer runs once, on the first call, and both starts the runtime and makes the
    // folder. A failed start is printed, and the folder is still made.
    static std::string folder = [] {
        char why[256];
        if (!RuntimeStart(why, sizeof why)) std::fprintf(stderr, "runtime: %s\n", why);
        return BenchTempFolder("orvane-bench-query");
    }();
    return folder;
}

double Now() {
    // CPU time of the whole process counts all of its threads but leaves out time spent waiting,
    // for example for the disk. Only the difference of two calls means anything.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

bool Run(const std::string& text) {
    // Clearing the error state first keeps an error left by an earlier statement apart from this
    // one.
    ErrClear();
    bool ok = RunStatements(text.c_str(), 0, 0, nullptr) != 0;
    if (!ok) std::fprintf(stderr, "failed: %s\n", text.c_str());
    return ok;
}

// Row i of the big table: Id = i, Region = "Region<k>", Pop, Area and Code (1..10000).
struct BigRow {
    int id;
    char region[16];
    int pop;
    double area;
    int code;
};

BigRow MakeRow(int i) {
    BigRow r{};
    // The multiplication wraps modulo 2^32, which is well defined for unsigned values. The row
    // depends on i alone, so the native table and SQLite can be filled separately with identical
    // data. Row 1 comes out as Region19, Pop 4470, Area 277.75 and Code 4028.
    unsigned h = static_cast<unsigned>(i) * 2654435761u;
    r.id = i;
    std::snprintf(r.region, sizeof r.region, "Region%02u", (h >> 7) % kRegions);
    r.pop = static_cast<int>((h >> 3) % 100000);
    // Areas are multiples of a quarter, from 0 to 1249.75. Binary floating point holds them
    // exactly, so the maxima of both sides can be compared without a tolerance.
    r.area = static_cast<double>((h >> 11) % 5000) / 4.0;
    // The remainder is 0 to 9999, and adding 1 moves it to the codes 1 to 10000 that Small holds.
    r.code = static_cast<int>((h >> 13) % kSmallRows) + 1;
    return r;
}

void RemoveTable(const char* name) {
    // The result of each removal is ignored, because a file that does not exist is the normal case
    // on a first run.
    for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
        std::remove((Folder() + "/" + name + ext).c_str());
}

bool Assign(ColumnDesc* c, int type, std::int32_t n, double x, const char* text) {
    // Only the argument that belongs to the type is read. Callers pass 0 or nullptr for the
    // others.
    ValueCell v{};
    v.type = static_cast<std::uint8_t>(type);
    if (type == kValInteger) v.lng = n;
    if (type == kValFloat) v.num = x;
    if (type == kValStringLit) v.ptr = const_cast<char*>(text);
    return ColumnAssignValue(c, &v) != 0;
}

// Writes rows through the table API (Insert statements would time the interpreter, not the query).
template <typename Fill>
bool FillTable(const char* name, int rows, Fill fill) {
    TableRec* t = nullptr;
    // The table must already exist and be open under this name, so Create Table has to come before
    // this call.
    if (!FindTableByName(name, nullptr, &t) || !t) return false;
    BaseTableRec* b = t->bases[0];
    if (!AcquireTable(t)) return false;
    bool ok = TableBeginEdit(t, b, 0) != 0;
    // The loop ends at the first row that fails, and ok then also keeps the commit below from
    // running.
    for (int i = 1; ok && i <= rows; ++i) {
        // The edit columns are reused for each row, so they are cleared before fill sets the new
        // values.
        EditColumnsClear(b);
        ok = fill(b->edit->columns, i) && TableWriteRow(b, NextNewRowNumber(b), kWriteAdd);
    }
    // This is reached after success and failure alike, so each successful AcquireTable is paired
    // with one release.
    ReleaseTable(t);
    return ok && TableCommit(b, 0);
}

// Tiny's codes: every tenth code of Small's, from the last down.
int TinyCode(int i) {
    // With 1000 and 10000 rows the step is 10: row 1 gets 10000, row 2 gets 9990 and row 1000 gets
    // 10. Only those rows of Big whose code is a multiple of ten find a partner in Tiny.
    return (kTinyRows + 1 - i) * (kSmallRows / kTinyRows);
}

// The one SQLite connection, shared by all benchmarks here. MakeTables opens it and Reopen
// replaces it, so no statement may stay prepared across either call.
sqlite3* gDb = nullptr;
// Size of Big after the last complete build, with 0 for none.
int gBigRows = 0;

bool MakeTables(int rows) {
    // Benchmarks that ask for the same size share the tables. This path opens nothing: after
    // Reopen only Big is open on the native side, so joins with Small or Tiny have to run before
    // the benchmarks that use Reopen at that size.
    if (gBigRows == rows) return true;
    // The tables are closed before their files are removed and created again.
    Run("Close All");
    RemoveTable("Big");
    RemoveTable("Small");
    RemoveTable("Tiny");
    std::string folder = Folder();
    // The steps are chained with && so that the first failure stops the rest. Both indexes are
    // made after their tables are filled, as on the SQLite side.
    bool ok =
        Run("Create Table Big (Id Integer, Region Char(12), Pop Integer, Area Float, Code Integer) File \"" +
            folder + "/Big\"") &&
        FillTable("Big", rows,
                  [](ColumnDesc* c, int i) {
                      BigRow r = MakeRow(i);
                      return Assign(&c[0], kValInteger, r.id, 0, nullptr) &&
                             Assign(&c[1], kValStringLit, 0, 0, r.region) &&
                             Assign(&c[2], kValInteger, r.pop, 0, nullptr) &&
                             Assign(&c[3], kValFloat, 0, r.area, nullptr) &&
                             Assign(&c[4], kValInteger, r.code, 0, nullptr);
                  }) &&
        Run("Create Table Small (Code Integer, Name Char(16)) File \"" + folder + "/Small\"") &&
        FillTable("Small", kSmallRows,
                  [](ColumnDesc* c, int i) {
                      char name[16];
                      std::snprintf(name, sizeof name, "code%d", i);
                      // Codes run downwards from 10000 while row numbers run upwards, so a row's
                      // number is not its code: code c sits in row 10001 - c.
                      return Assign(&c[0], kValInteger, kSmallRows + 1 - i, 0, nullptr) &&
                             Assign(&c[1], kValStringLit, 0, 0, name);
                  }) &&
        Run("Create Index On Small (Code)") &&
        Run("Create Table Tiny (Code Integer, Name Char(16)) File \"" + folder + "/Tiny\"") &&
        FillTable("Tiny", kTinyRows,
                  [](ColumnDesc* c, int i) {
                      char name[16];
                      std::snprintf(name, sizeof name, "tiny%d", i);
                      return Assign(&c[0], kValInteger, TinyCode(i), 0, nullptr) &&
                             Assign(&c[1], kValStringLit, 0, 0, name);
                  }) &&
        Run("Create Index On Tiny (Code)");
    if (!ok) return false;
    // The old connection has to be closed before its file is deleted and a new database is opened
    // under the same path.
    if (gDb) sqlite3_close(gDb);
    std::string path = folder + "/same.db";
    std::remove(path.c_str());
    if (sqlite3_open(path.c_str(), &gDb) != SQLITE_OK) return false;
    // Not waiting for the disk speeds up loading. The setting belongs to this connection and is
    // gone after Reopen.
    sqlite3_exec(gDb, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // The id column is not a primary key, so SQLite numbers the rows itself: 1, 2, 3 in the order
    // of insertion. That makes rowid equal to the native row number, which JoinBench compares. The
    // BEGIN at the end puts all inserts into one transaction, as each would otherwise be committed
    // on its own.
    sqlite3_exec(
        gDb,
        "CREATE TABLE big(id INTEGER, region TEXT, pop INTEGER, area REAL, code INTEGER);"
        "CREATE TABLE small(code INTEGER, name TEXT); CREATE TABLE tiny(code INTEGER, name TEXT); BEGIN",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(gDb, "INSERT INTO big VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= rows; ++i) {
        BigRow r = MakeRow(i);
        sqlite3_bind_int(insert, 1, r.id);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, which lives in a local
        // variable of this loop.
        sqlite3_bind_text(insert, 2, r.region, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, r.pop);
        sqlite3_bind_double(insert, 4, r.area);
        sqlite3_bind_int(insert, 5, r.code);
        if (sqlite3_step(insert) != SQLITE_DONE) return false;
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_prepare_v2(gDb, "INSERT INTO small VALUES (?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= kSmallRows; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "code%d", i);
        // Codes and names must follow the same formulas as the native fill above, row for row, or
        // the joins would pair different row numbers.
        sqlite3_bind_int(insert, 1, kSmallRows + 1 - i);
        sqlite3_bind_text(insert, 2, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) return false;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_prepare_v2(gDb, "INSERT INTO tiny VALUES (?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= kTinyRows; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "tiny%d", i);
        sqlite3_bind_int(insert, 1, TinyCode(i));
        sqlite3_bind_text(insert, 2, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) return false;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The commit ends the transaction opened with the tables. Big gets no index on either side.
    sqlite3_exec(gDb, "COMMIT; CREATE INDEX small_code ON small(code); CREATE INDEX tiny_code ON tiny(code)",
                 nullptr, nullptr, nullptr);
    // Set only after everything has succeeded, so that a failed build is tried again by the next
    // benchmark.
    gBigRows = rows;
    return true;
}

// One row of the grouped query in a form both sides are converted to, so that Same can compare
// them.
struct Group {
    std::string region;
    long long count;
    double sum, avg, max;
};

std::vector<Group> OrvaneGroups(const char* alias) {
    std::vector<Group> out;
    TableRec* t = nullptr;
    // A missing table gives an empty list, which Same rejects.
    if (!FindTableByName(alias, nullptr, &t) || !t || !AcquireTable(t)) return out;
    QueryColumn* c = TableColumns(t);
    // Row numbers start at 1. A row that cannot be fetched is skipped, and the shorter list then
    // fails the comparison.
    for (std::int32_t r = 1; r <= TableRowCount(t); ++r) {
        if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, nullptr)) continue;
        char region[64];
        QueryColumnText(&c[0], region, sizeof region);
        Group g{region, 0, 0, 0, 0};
        double n = 0;
        QueryColumnEvalDouble(&c[1], &n);
        // The count arrives as a double, which is exact for whole numbers up to 2^53.
        g.count = static_cast<long long>(n);
        QueryColumnEvalDouble(&c[2], &g.sum);
        QueryColumnEvalDouble(&c[3], &g.avg);
        QueryColumnEvalDouble(&c[4], &g.max);
        out.push_back(g);
    }
    ReleaseTable(t);
    return out;
}

std::vector<Group> SqliteGroups() {
    std::vector<Group> out;
    sqlite3_stmt* q = nullptr;
    // The condition, the grouping and the order must match the native statement in
    // BM_GroupedSelect, because Same compares the lists position by position.
    sqlite3_prepare_v2(gDb,
                       "SELECT region, count(*), sum(pop), avg(area), max(area) FROM big WHERE pop > 20000 "
                       "GROUP BY region ORDER BY region",
                       -1, &q, nullptr);
    // The text pointer is valid only until the next step, so it is copied at once into the string
    // of the new Group.
    while (sqlite3_step(q) == SQLITE_ROW)
        out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), sqlite3_column_int64(q, 1),
                       sqlite3_column_double(q, 2), sqlite3_column_double(q, 3),
                       sqlite3_column_double(q, 4)});
    sqlite3_finalize(q);
    return out;
}

bool Same(const std::vector<Group>& a, const std::vector<Group>& b) {
    // Two empty lists count as a failure, since they would otherwise agree without proving
    // anything.
    if (a.size() != b.size() || a.empty()) return false;
    // Counts, sums of whole numbers and maxima must be equal. Averages may differ by one part in
    // 10^9, because adding in another order can round differently: around 600 that allows
    // 0.0000006.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].region != b[i].region || a[i].count != b[i].count || a[i].sum != b[i].sum ||
            std::fabs(a[i].avg - b[i].avg) > 1e-9 * std::fabs(b[i].avg) || a[i].max != b[i].max)
            return false;
    return true;
}

void Report(benchmark::State& state, double orvane, double sqlite) {
    // The arguments are seconds summed over all iterations, so three rounds of 20 ms are reported
    // as 60. The ratio does not depend on the number of rounds, and it is 0 when no SQLite time
    // was measured.
    state.counters["orvane_ms"] = orvane * 1000;
    state.counters["sqlite_ms"] = sqlite * 1000;
    state.counters["ratio"] = sqlite > 0 ? orvane / sqlite : 0;
}

void BM_GroupedSelect(benchmark::State& state) {
    if (!MakeTables(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the tables could not be made");
        return;
    }
    double orvane = 0, sqlite = 0;
    for (auto _ : state) {
        double t0 = Now();
        bool ok =
            Run("Select Region, Count(*), Sum(Pop), Avg(Area), Max(Area) From Big Where Pop > 20000 Group By "
                "Region "
                "Order By Region Into G");
        double t1 = Now();
        // SQLite hands out rows as it is stepped, so fetching them is part of its time. The native
        // statement has already stored its result in G, and reading G back happens after t2.
        std::vector<Group> b = SqliteGroups();
        double t2 = Now();
        orvane += t1 - t0;
        sqlite += t2 - t1;
        std::vector<Group> a = OrvaneGroups("G");
        // G is closed in each round, before the next Select creates it again.
        Run("Close Table G");
        if (!ok || !Same(a, b)) {
            state.SkipWithError("the two sides give different groups");
            break;
        }
    }
    Report(state, orvane, sqlite);
}

// The name in inner is used as it stands in the native query and in lower case for SQLite. A
// negative expectRows turns the check of the row count off.
void JoinBench(benchmark::State& state, const std::string& inner, long long expectRows) {
    if (!MakeTables(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the tables could not be made");
        return;
    }
    std::string lower = inner;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string ours = "Select Big.Id, " + inner + ".Name From Big, " + inner +
                             " Where Big.Code = " + inner + ".Code Into J";
    const std::string theirs =
        "SELECT big.rowid, " + lower + ".rowid FROM big, " + lower + " WHERE big.code = " + lower + ".code";
    double orvane = 0, sqlite = 0;
    for (auto _ : state) {
        double t0 = Now();
        bool ok = Run(ours);
        double t1 = Now();
        long long rows = 0, sum = 0;
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(gDb, theirs.c_str(), -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW) {
            ++rows;
            // The factor 7 makes the two row ids count differently: the pair (2, 3) adds 17 and
            // the pair (3, 2) adds 23. A plain sum does not depend on the order of the rows, which
            // neither query fixes.
            sum += sqlite3_column_int64(q, 0) * 7 + sqlite3_column_int64(q, 1);
        }
        sqlite3_finalize(q);
        double t2 = Now();
        orvane += t1 - t0;
        sqlite += t2 - t1;
        // The same combinations: each row's pair of row ids.
        long long count = 0, ourSum = 0;
        TableRec* j = nullptr;
        if (ok && FindTableByName("J", nullptr, &j) && j && AcquireTable(j)) {
            for (std::int32_t r = 1; r <= TableRowCount(j); ++r) {
                if (!FetchRow(j, kFetchRow, r, nullptr, nullptr, nullptr)) continue;
                ++count;
                // Fetching a row of J sets the current row of both base tables, in the order of
                // the From clause. Row 1 of Big has code 4028, which Small keeps in row 5973, so
                // this combination adds 7 + 5973 = 5980.
                ourSum +=
                    static_cast<long long>(j->bases[0]->file.currentRow) * 7 + j->bases[1]->file.currentRow;
            }
            ReleaseTable(j);
        }
        Run("Close Table J");
        // Zero rows are an error even when both sides agree on them.
        if (!ok || count != rows || ourSum != sum || (expectRows >= 0 && rows != expectRows) || rows == 0) {
            std::fprintf(stderr, "orvane %lld rows (%lld), sqlite %lld (%lld)\n", count, ourSum, rows, sum);
            state.SkipWithError("the two sides give different rows");
            break;
        }
    }
    Report(state, orvane, sqlite);
}

void BM_IndexedJoin(benchmark::State& state) {
    // Each row of Big has exactly one partner in Small, so the join must give as many rows as Big
    // has.
    JoinBench(state, "Small", state.range(0));
}

void BM_IndexedJoinTiny(benchmark::State& state) {
    // How many codes of Big are multiples of ten depends on the hash, so only the agreement of the
    // two sides is checked.
    JoinBench(state, "Tiny", -1);
}

// Closes and opens Big again on both sides: nothing of it stays cached in
// either process (the system's own file cache holds it for both alike).
bool Reopen() {
    // Only Big is opened again. If this fails, the SQLite connection is left as it was.
    if (!Run("Close All") || !Run("Open Table \"" + Folder() + "/Big\"")) return false;
    sqlite3_close(gDb);
    gDb = nullptr;
    return sqlite3_open((Folder() + "/same.db").c_str(), &gDb) == SQLITE_OK;
}

// Row count and a sum over the rows' ids of a result table (its first column).
bool ResultSums(const char* alias, long long* rows, long long* sum, long long* ordered) {
    *rows = *sum = *ordered = 0;
    TableRec* t = nullptr;
    if (!FindTableByName(alias, nullptr, &t) || !t || !AcquireTable(t)) return false;
    QueryColumn* c = TableColumns(t);
    for (std::int32_t r = 1; r <= TableRowCount(t); ++r) {
        if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, nullptr)) continue;
        double id = 0;
        QueryColumnEvalDouble(&c[0], &id);
        // The plain sum ignores the order of the rows, while the running value depends on it: ids
        // 1, 2 give 1 * 31 + 2 = 33, and ids 2, 1 give 63. The remainder keeps the value small
        // enough that the multiplication cannot overflow.
        ++*rows;
        *sum += static_cast<long long>(id);
        *ordered = (*ordered * 31 + static_cast<long long>(id)) % 1000000007LL;
    }
    ReleaseTable(t);
    return true;
}

void SqliteSums(const char* sql, long long* rows, long long* sum, long long* ordered) {
    *rows = *sum = *ordered = 0;
    // The arithmetic has to stay the same as in ResultSums. TimedBoth calls this between its clock
    // readings, so preparing the statement and adding up the ids count as SQLite's time.
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(gDb, sql, -1, &q, nullptr);
    while (sqlite3_step(q) == SQLITE_ROW) {
        long long id = sqlite3_column_int64(q, 0);
        ++*rows;
        *sum += id;
        *ordered = (*ordered * 31 + id) % 1000000007LL;
    }
    sqlite3_finalize(q);
}

// The query on both sides after Reopen, checked to give the same ids in the same order.
void TimedBoth(benchmark::State& state, const std::string& ours, const char* theirs) {
    // The native query must put its result into R with the id as first column, and the SQLite
    // query must return the id first too.
    if (!MakeTables(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the tables could not be made");
        return;
    }
    double orvane = 0, sqlite = 0;
    for (auto _ : state) {
        // Done in each round and before the clock starts, so each round begins with nothing cached
        // by either side.
        if (!Reopen()) {
            state.SkipWithError("the tables could not be opened again");
            break;
        }
        double t0 = Now();
        bool ok = Run(ours);
        double t1 = Now();
        long long rows = 0, sum = 0, ordered = 0;
        SqliteSums(theirs, &rows, &sum, &ordered);
        double t2 = Now();
        orvane += t1 - t0;
        sqlite += t2 - t1;
        long long r = 0, s = 0, o = 0;
        // The result is read back after t2 and is not timed. If the query failed, the three values
        // stay 0 and the check below reports it.
        ok = ok && ResultSums("R", &r, &s, &o);
        Run("Close Table R");
        if (!ok || r != rows || s != sum || o != ordered || rows == 0) {
            std::fprintf(stderr, "orvane %lld rows (%lld, %lld), sqlite %lld (%lld, %lld)\n", r, s, o, rows,
                         sum, ordered);
            state.SkipWithError("the two sides give different rows");
            break;
        }
    }
    Report(state, orvane, sqlite);
}

void BM_WhereScan(benchmark::State& state) {
    // Pop lies between 0 and 99999, so the numeric condition keeps about a tenth of the rows. The
    // text condition keeps one region of 40.
    if (state.range(1) == 0)
        TimedBoth(state, "Select Id, Region, Pop From Big Where Pop > 90000 Into R",
                  "SELECT id, region, pop FROM big WHERE pop > 90000");
    else
        TimedBoth(state, "Select Id, Region, Pop From Big Where Region = \"Region07\" Into R",
                  "SELECT id, region, pop FROM big WHERE region = 'Region07'");
}

// Equal keys keep the table's order on our side; rowid as the second key asks the same of SQLite.
void BM_OrderBy(benchmark::State& state) {
    // A million rows share 100,000 possible keys, about ten rows to a key, so the order within
    // ties decides whether the running values agree.
    TimedBoth(state, "Select Id, Pop From Big Order By Pop Into R",
              "SELECT id, pop FROM big ORDER BY pop, rowid");
}

// Peak resident memory (KiB) of `argv` run under /usr/bin/time, and whether
// it succeeded. A child of this process would count this process's pages
// until its exec; time's own child starts from a small process.
bool PeakOf(const std::vector<std::string>& argv, long* kib) {
    const std::string out = Folder() + "/peak.txt";
    // The format %M prints the peak in KiB, and -o sends it to a file, apart from anything the
    // measured program writes.
    std::vector<std::string> all = {"/usr/bin/time", "-f", "%M", "-o", out};
    all.insert(all.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    // These pointers refer to the strings in all, which must therefore stay unchanged until the
    // spawn is done.
    for (const std::string& a : all) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child goes to /dev/null, so query results do not mix with the
    // benchmark's output. Error messages still appear.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Lets a Qt program run without a display. The variable is set in this process, stays set, and
    // reaches the child through environ.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // The time program passes on the exit status of the command it ran, so a failed query is
    // noticed here too.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::FILE* f = std::fopen(out.c_str(), "r");
    if (!f) return false;
    bool ok = std::fscanf(f, "%ld", kib) == 1;
    std::fclose(f);
    return ok;
}

void BM_GroupByMemory(benchmark::State& state) {
    // The tables are closed because a separate process opens the same files next. They stay closed
    // afterwards.
    if (!MakeTables(static_cast<int>(state.range(0))) || !Run("Close All")) {
        state.SkipWithError("the tables could not be made");
        return;
    }
    const std::string folder = Folder();
    const std::string open =
        "!Workspace\n!Version 780\n!Charset WindowsLatin1\nOpen Table \"" + folder + "/Big\"\n";
    const std::string query = "Select Region, Count(*), Sum(Pop) From Big Group By Region Into G\n";
    // The two workspaces differ only in the query and the line that prints from its result, so the
    // difference of their peaks is the query's own part.
    std::FILE* f = std::fopen((folder + "/with.kws").c_str(), "w");
    if (f) {
        std::fputs((open + query + "Print TableInfo(G, 8)\n").c_str(), f);
        std::fclose(f);
    }
    f = std::fopen((folder + "/without.kws").c_str(), "w");
    if (f) {
        std::fputs(open.c_str(), f);
        std::fclose(f);
    }
    const std::string db = folder + "/same.db";
    // The first letter stands for the side, o for Orvane and s for SQLite. In the second, w is the
    // run with the query and o the run without it.
    long ow = 0, oo = 0, sw = 0, so = 0;
    for (auto _ : state) {
        // SQLite's run without the query still opens the same database and counts the small table,
        // so its start and file access are part of the baseline.
        bool ok =
            PeakOf({BenchProgramPath(), folder + "/with.kws"}, &ow) &&
            PeakOf({BenchProgramPath(), folder + "/without.kws"}, &oo) &&
            PeakOf({"sqlite3", db, "SELECT region, count(*), sum(pop) FROM big GROUP BY region"}, &sw) &&
            PeakOf({"sqlite3", db, "SELECT count(*) FROM tiny"}, &so);
        if (!ok) {
            state.SkipWithError("a child run failed (are sqlite3 and /usr/bin/time installed?)");
            return;
        }
    }
    // Peaks vary from run to run, so a negative difference is raised to 0. Peaks of 81920 and
    // 61440 KiB give 20480 / 1024 = 20 MiB.
    double ours = std::max(0L, ow - oo) / 1024.0, theirs = std::max(0L, sw - so) / 1024.0;
    state.counters["orvane_mib"] = ours;
    state.counters["sqlite_mib"] = theirs;
    state.counters["orvane_whole_mib"] = ow / 1024.0;
    state.counters["sqlite_whole_mib"] = sw / 1024.0;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

// The argument is the number of rows in Big. Each change of size from one run to the next rebuilds
// all tables, which happens outside the measured times.
BENCHMARK(BM_GroupedSelect)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexedJoin)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexedJoinTiny)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
// The second argument picks the condition, 0 for the numeric and 1 for the text one.
BENCHMARK(BM_WhereScan)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OrderBy)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GroupByMemory)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
