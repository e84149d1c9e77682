// A typical Where expression compiled once and evaluated over one million rows
// of value cells, against SQLite evaluating the same condition over the same
// rows held in an in-memory database. BM_WhereRatio reports both CPU times and
// their ratio (Kestrel time / SQLite time) from the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/memory.h"
#include "kestrel/expr.h"
#include "kestrel/lexer.h"
#include "tables/opentables.h"
#include "tests/support/tablefactory.h"
#include "values/value.h"

namespace {

// Measures the cost of filtering rows with a compiled Kestrel expression and with a prepared
// SQLite query. Rows makes one set of values from a fixed seed; KestrelTable offers a single row
// of cells that RunKestrel overwrites for each row, while SqliteTable loads the whole set before
// it is queried. Both runs return the number of matching rows, or -1 when the condition cannot be
// prepared, and BM_WhereRatio compares the two counts. Tables and rows are built on first use and
// shared by the benchmarks.
constexpr int kRows = 1000000;
const char* const kStates[] = {"Texas", "Ohio", "Maine", "Utah", "Iowa", "Idaho", "Nevada", "Oregon"};
// This text and kSqlWhere must state the same condition, or the counts differ. A row with pop
// 100000, area 40000 and state Ohio passes, since 40000 / 100000 is 0.4; with area 60000 the
// quotient is 0.6 and it fails.
const char* const kKestrelWhere = "pop > 50000 and state <> \"Texas\" and area / pop < 0.5";
const char* const kSqlWhere =
    "SELECT count(*) FROM t WHERE pop > 50000 AND state <> 'Texas' AND area / pop < 0.5";

struct Rows {
    std::vector<double> pop, area;
    std::vector<int> state;
    Rows() {
        pop.resize(kRows);
        area.resize(kRows);
        state.resize(kRows);
        unsigned seed = 12345;
        auto next = [&seed] {
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The low 8 bits
            // are dropped because they repeat after short periods, leaving a value from 0 to
            // 16777215.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFFFF;
        };
        for (int i = 0; i < kRows; ++i) {
            pop[i] = static_cast<double>(next() % 200000);
            area[i] = static_cast<double>(next() % 150000);
            // An index into kStates, so the modulus must equal the length of that array. Index 0
            // is Texas, the state that the condition excludes.
            state[i] = static_cast<int>(next() % 8);
        }
    }
};

const Rows& Data() {
    static const Rows rows;
    return rows;
}

struct KestrelTable {
    TableRec* table = nullptr;
    ValueCell* pop = nullptr;
    ValueCell* area = nullptr;
    ValueCell* state = nullptr;
    std::vector<MemHandle> texts;  // one block per state name (borrowed by the column cell)
    KestrelTable() {
        const char* names[] = {"pop", "area", "state"};
        int types[] = {kValFloat, kValFloat, kValString};
        int widths[] = {0, 0, 20};
        table = MinTableOpen("t", 3, names, types, widths);
        pop = MinTableCell(table, 0);
        area = MinTableCell(table, 1);
        state = MinTableCell(table, 2);
        // Releases what the cell holds before RunKestrel points it at borrowed text.
        FreeValue(state);
        for (const char* s : kStates) {
            MemHandle h = nullptr;
            char* p = nullptr;
            AllocHandle(static_cast<std::uint32_t>(std::strlen(s) + 1), &h, &p);
            std::strcpy(p, s);
            texts.push_back(h);
        }
    }
    ~KestrelTable() {
        // The table is closed first because its state cell may still refer to one of the text
        // blocks freed below.
        MinTableClose(table);
        for (MemHandle& h : texts) FreeHandle(&h);
    }
};

std::int64_t RunKestrel(KestrelTable& k) {
    const Rows& rows = Data();
    ExprCode code = nullptr;
    std::uint8_t cls = 0;
    // Compiling and binding happen once per call, so their cost is inside the measured time but
    // spread over a million rows. Binding ties pop, area and state to the columns of the one table
    // given.
    if (!CompileExpressionText(kKestrelWhere, &code, &cls)) return -1;
    if (!BindExpressionNames(1, &k.table, &code)) return -1;
    std::int64_t count = 0;
    ValueCell result{};
    for (int i = 0; i < kRows; ++i) {
        // The values go straight into the column cells, so the time holds no fetching of rows from
        // a table.
        k.pop->num = rows.pop[i];
        k.area->num = rows.area[i];
        k.state->type = kValString;
        ValueSetStringRef(k.state, static_cast<char*>(k.texts[rows.state[i]]), 0);
        EvaluateExpression(code, &result);
        if (ValueIsTrue(&result)) ++count;
        // The result cell is used again for the next row, so its value is released first.
        FreeValue(&result);
    }
    FreeExprCode(&code);
    return count;
}

struct SqliteTable {
    sqlite3* db = nullptr;
    SqliteTable() {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE t(pop REAL, area REAL, state TEXT)", nullptr, nullptr, nullptr);
        // One transaction around the inserts spares a commit for each row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr);
        const Rows& rows = Data();
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_double(insert, 1, rows.pop[i]);
            sqlite3_bind_double(insert, 2, rows.area[i]);
            // SQLITE_STATIC tells SQLite not to copy the text, which holds here because the names
            // are literals that outlive the statement.
            sqlite3_bind_text(insert, 3, kStates[rows.state[i]], -1, SQLITE_STATIC);
            sqlite3_step(insert);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~SqliteTable() { sqlite3_close(db); }
};

std::int64_t RunSqlite(SqliteTable& s) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(s.db, kSqlWhere, -1, &query, nullptr) != SQLITE_OK) return -1;
    std::int64_t count = -1;
    // count(*) without grouping yields exactly one row; the value is read before the statement is
    // finalized.
    if (sqlite3_step(query) == SQLITE_ROW) count = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
    return count;
}

KestrelTable& Kestrel() {
    static KestrelTable k;
    return k;
}
SqliteTable& Sqlite() {
    static SqliteTable s;
    return s;
}

void BM_KestrelWhere(benchmark::State& state) {
    KestrelTable& k = Kestrel();
    std::int64_t count = 0;
    for (auto _ : state) benchmark::DoNotOptimize(count = RunKestrel(k));
    state.counters["matches"] = static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteWhere(benchmark::State& state) {
    SqliteTable& s = Sqlite();
    std::int64_t count = 0;
    for (auto _ : state) benchmark::DoNotOptimize(count = RunSqlite(s));
    state.counters["matches"] = static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_WhereRatio(benchmark::State& state) {
    // Both tables and their rows exist before the clock is first read, so building them stays out
    // of the ratio.
    KestrelTable& k = Kestrel();
    SqliteTable& s = Sqlite();
    double kestrelSeconds = 0, sqliteSeconds = 0;
    std::int64_t a = 0, b = 0;
    // CPU time: the ratio should not depend on what else the machine runs.
    auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
    };
    for (auto _ : state) {
        double t0 = cpu();
        a = RunKestrel(k);
        double t1 = cpu();
        b = RunSqlite(s);
        double t2 = cpu();
        kestrelSeconds += t1 - t0;
        sqliteSeconds += t2 - t1;
    }
    double n = static_cast<double>(state.iterations());
    state.counters["kestrel_ms"] = kestrelSeconds / n * 1000.0;
    state.counters["sqlite_ms"] = sqliteSeconds / n * 1000.0;
    state.counters["ratio"] = sqliteSeconds > 0 ? kestrelSeconds / sqliteSeconds : 0;
    // Checks the counts of the last round; a ratio between engines that select different rows
    // would mean nothing.
    if (a != b) state.SkipWithError("the two engines disagree on the number of matching rows");
}

}  // namespace

BENCHMARK(BM_KestrelWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhereRatio)->Unit(benchmark::kMillisecond)->Iterations(3);
