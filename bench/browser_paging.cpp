// A browser over a 1,000,000-row native table opened and paged to its end
// (every page drawn), against a plain loop that reads the same rows and
// their cell texts through the table API. Both sides sum the row numbers
// they read (the browser's from the row ids its drawing kept); the ratio is browser time over loop time
// (process CPU time).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bench/benchfolder.h"
#include "core/errors.h"
#include "docwins/browser.h"
#include "frame/startup.h"
#include "kestrel/runstate.h"
#include "mapwin/mapsys.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

const std::string& Folder() {
    static std::string folder = [] {
        char why[256];
        if (!RuntimeStart(why, sizeof why)) std::fprintf(stderr, "runtime: %s\n", why);
        return BenchTempFolder("orvane-bench-browser");
    }();
    return folder;
}

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

bool Run(const std::string& text) {
    ErrClear();
    return RunStatements(text.c_str(), 0, 0, nullptr) != 0;
}

TableRec* MakeTable(std::int32_t rows) {
    const std::string path = Folder() + "/paging.tab";
    if (!Run("Create Table Paging (N Integer, Name Char (16)) File \"" + path + "\"")) return nullptr;
    TableRec* t = nullptr;
    if (!FindTableByName("Paging", nullptr, &t) || !t || !AcquireTable(t)) return nullptr;
    BaseTableRec* b = t->bases[0];
    bool ok = TableBeginEdit(t, b, 0) != 0;
    char name[24];
    for (std::int32_t i = 1; ok && i <= rows; ++i) {
        EditColumnsClear(b);
        ValueCell v{};
        v.type = kValInteger;
        v.lng = i;
        ok = ColumnAssignValue(&b->edit->columns[0], &v);
        std::snprintf(name, sizeof name, "row%d", i);
        v = ValueCell{};
        v.type = kValStringLit;
        v.ptr = name;
        ok = ok && ColumnAssignValue(&b->edit->columns[1], &v) &&
             TableWriteRow(b, NextNewRowNumber(b), kWriteAdd);
    }
    ReleaseTable(t);
    return ok && TableCommit(b, 0) ? t : nullptr;
}

// The loop: every row by number, both cells as text, as the browser reads them.
std::int64_t LoopRead(TableRec* t) {
    std::int64_t sum = 0;
    if (!AcquireTable(t)) return -1;
    QueryColumn* c = TableColumns(t);
    const std::int32_t n = TableRowCount(t);
    char text[64];
    for (std::int32_t r = 1; r <= n; ++r) {
        std::int32_t id = 0;
        std::int16_t sel = 0, end = 0;
        if (!FetchRow(t, kFetchRow, r, &id, &sel, &end)) break;
        QueryColumnText(&c[0], text, sizeof text);
        sum += std::atoi(text);
        QueryColumnText(&c[1], text, sizeof text);
    }
    ReleaseTable(t);
    return sum;
}

// The browser: opened by Browse, then page after page to the end, each drawn.
std::int64_t BrowserPaging(std::int64_t* pages) {
    // A window of a fixed size (500 x 300), so that runs compare whatever the frame.
    if (!Run("Browse * From Paging Position (0.3, 0.3) Width 5.2 Height 3.1")) return -1;
    PwlWindow* w = MapSysLastOfKind(2);
    BrowserRec* rec = BrowserFromWindow(w);
    if (!rec) return -1;
    MapSysProcessPending();
    std::int64_t sum = 0;
    std::int32_t counted = 0;  // rows summed so far: 1..counted
    *pages = 0;
    for (;;) {
        // The rows this page drew: their slots hold the row ids it read.
        for (std::int32_t r = std::max(rec->firstRow, counted + 1); r <= rec->lastRow; ++r) {
            const BrowserRowSlot& s = rec->rowSlots[static_cast<std::size_t>(r - rec->firstRow)];
            sum += s.present ? s.rowId : 0;
            counted = r;
        }
        if (rec->lastRow >= rec->rowCount) break;
        const std::int32_t before = rec->firstRow;
        BrowserScroll(w, rec, 11, 4, 0, 0);
        MapSysProcessPending();
        ++*pages;
        if (rec->firstRow == before) break;
    }
    BrowserClose(w);
    return sum;
}

void BM_BrowserPagingMillion(benchmark::State& state) {
    const std::int32_t rows = static_cast<std::int32_t>(state.range(0));
    static TableRec* table = nullptr;
    static std::int32_t made = 0;
    BrowserStart();
    if (made != rows) {
        if (table) Run("Close Table Paging");
        table = MakeTable(rows);
        made = rows;
    }
    if (!table) {
        state.SkipWithError("the table could not be made");
        return;
    }
    double browser = 0, loop = 0;
    std::int64_t pages = 0;
    for (auto _ : state) {
        double t0 = Now();
        std::int64_t a = BrowserPaging(&pages);
        double t1 = Now();
        std::int64_t b = LoopRead(table);
        double t2 = Now();
        browser += t1 - t0;
        loop += t2 - t1;
        const std::int64_t want = static_cast<std::int64_t>(rows) * (rows + 1) / 2;
        if (a != want || b != want) {
            std::fprintf(stderr, "browser %lld, loop %lld, expected %lld\n", static_cast<long long>(a),
                         static_cast<long long>(b), static_cast<long long>(want));
            state.SkipWithError("the two sides read different rows");
            break;
        }
    }
    state.counters["browser_ms"] = browser * 1000;
    state.counters["loop_ms"] = loop * 1000;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["ratio"] = loop > 0 ? browser / loop : 0;
    std::printf("browser paging over %d rows: %.0f ms, plain loop %.0f ms, ratio %.2f\n", rows,
                browser * 1000, loop * 1000, loop > 0 ? browser / loop : 0);
}

}  // namespace

BENCHMARK(BM_BrowserPagingMillion)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
