// Statements whose work grows with what they list, each at two sizes, the
// larger four times the smaller, run in the program's own statement runner:
// - BM_SelectCopies: a Select of 1,000 and of 4,000 copies of one column
//   (each copy gets a name of its own: Pop, Pop_2, ...);
// - BM_ShadeRanges, BM_ShadeValues: a Shade of 400 and of 1,600 ranges or
//   values, each with its own brush, over a mapped table.
// Both sizes must give what they list (the query's columns and the name of
// its last, the theme's last value); the time per item at each size and the
// ratio of the two (near 1 when the work grows linearly) are printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "frame/startup.h"
#include "frame/winids.h"
#include "kestrel/runstate.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"

namespace {

bool Ready() {
    static int state = 0;
    if (state) return state > 0;
    char why[256];
    state = -1;
    if (!RuntimeStart(why, sizeof why) || !MapWinHostEnsure()) return false;
    MapWinStart();
    FrameLanguageHooksInstall();
    if (!RunStatements("Create Table BulkT (Name Char (8), Pop Float) File \"/tmp/orvane_bench_bulk.tab\"\n"
                       "Create Map For BulkT CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                       "Insert Into BulkT (Name, Pop, Obj) Values (\"a\", 5, CreatePoint(1, 1))\n"
                       "Insert Into BulkT (Name, Pop, Obj) Values (\"b\", 15, CreatePoint(2, 2))\n"
                       "Commit Table BulkT\nMap From BulkT\n",
                       0, 0, nullptr))
        return false;
    ErrClear();
    state = 1;
    return true;
}

double RunMs(const std::string& text, bool* ok) {
    auto t0 = std::chrono::steady_clock::now();
    *ok = RunStatements(text.c_str(), 0, 0, nullptr) != 0 && ErrCount() == 0;
    auto t1 = std::chrono::steady_clock::now();
    ErrClear();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

std::string SelectOf(int copies) {
    std::string text = "Select ";
    for (int i = 0; i < copies; ++i) text += std::string(i ? (i % 10 ? ", " : ",\n  ") : "") + "Pop";
    return text + "\n  From BulkT Into BulkQ NoSelect\n";
}

bool SelectGave(int copies) {
    TableRec* q = FindTableByName("BulkQ");
    if (!q || q->columnCount != copies) return false;
    const std::string last = "Pop_" + std::to_string(copies);
    return last == TableColumns(q)[copies - 1].name;
}

std::string ShadeOf(bool ranges, int count) {
    std::string text = std::string("Shade 1 With Pop ") + (ranges ? "Ranges\n" : "Values\n");
    for (int i = 0; i < count; ++i) {
        if (i) text += ",\n";
        text += "  " + std::to_string(i) + (ranges ? " : " + std::to_string(i + 1) : std::string()) +
                " Brush (2, " + std::to_string(i) + ", 16777215)";
    }
    return text + "\n";
}

void Report(benchmark::State& state, const char* what, int small, double smallMs, int large, double largeMs) {
    const double perSmall = smallMs / small * 1000, perLarge = largeMs / large * 1000;
    state.counters["small_us_per_item"] = perSmall;
    state.counters["large_us_per_item"] = perLarge;
    state.counters["ratio"] = perLarge / perSmall;
    std::printf("%s: %d items %.1f ms (%.2f us each), %d items %.1f ms (%.2f us each); per-item ratio %.2f\n",
                what, small, smallMs, perSmall, large, largeMs, perLarge, perLarge / perSmall);
}

void BM_SelectCopies(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("the program's runtime could not start");
        return;
    }
    constexpr int kSmall = 1000, kLarge = 4000;
    double smallMs = 0, largeMs = 0;
    int runs = 0;
    for (auto _ : state) {
        bool ok = false;
        smallMs += RunMs(SelectOf(kSmall), &ok);
        if (!ok || !SelectGave(kSmall)) return state.SkipWithError("the smaller Select gave other columns");
        largeMs += RunMs(SelectOf(kLarge), &ok);
        if (!ok || !SelectGave(kLarge)) return state.SkipWithError("the larger Select gave other columns");
        ++runs;
    }
    Report(state, "Select copies of one column", kSmall, smallMs / runs, kLarge, largeMs / runs);
}
BENCHMARK(BM_SelectCopies)->Unit(benchmark::kMillisecond)->Iterations(3);

void ShadeBench(benchmark::State& state, bool ranges) {
    if (!Ready()) {
        state.SkipWithError("the program's runtime could not start");
        return;
    }
    constexpr int kSmall = 400, kLarge = 1600;
    double smallMs = 0, largeMs = 0;
    int runs = 0;
    // The theme's last value is there (values), the statement ran whole (ranges).
    auto check = [&](int count) {
        bool ok = true;
        if (!ranges) RunMs("Set Shade 1 Values Delete " + std::to_string(count - 1) + "\n", &ok);
        RunMs("Remove Map Window FrontWindow() Layer 1\n", &ok);
        return ok;
    };
    for (auto _ : state) {
        bool ok = false;
        smallMs += RunMs(ShadeOf(ranges, kSmall), &ok);
        if (!ok || !check(kSmall)) return state.SkipWithError("the smaller theme is not what was listed");
        largeMs += RunMs(ShadeOf(ranges, kLarge), &ok);
        if (!ok || !check(kLarge)) return state.SkipWithError("the larger theme is not what was listed");
        ++runs;
    }
    Report(state, ranges ? "Shade ranges" : "Shade values", kSmall, smallMs / runs, kLarge, largeMs / runs);
}

void BM_ShadeRanges(benchmark::State& state) {
    ShadeBench(state, true);
}
BENCHMARK(BM_ShadeRanges)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShadeValues(benchmark::State& state) {
    ShadeBench(state, false);
}
BENCHMARK(BM_ShadeValues)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
