// A shapefile of one polygon of 8,000 and of 32,000 parts, opened by the
// program's own statements (every part becomes a section of the row's
// region): the parts side by side, and all but the first inside the first as
// its holes. Both sizes must give every part; the time per part at each size
// and the ratio of the two (near 1 when the open grows linearly with the
// parts) are printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "frame/startup.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "tests/support/shapewriter.h"

namespace {

// A folder of its own for the run's files, removed when the benchmark ends.
std::string Folder() {
    static std::string folder;
    static struct Removal {
        ~Removal() {
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(folder, ec);
        }
    } removal;
    if (folder.empty()) {
        char tmpl[] = "/tmp/orvane-bench-parts-XXXXXX";
        if (!mkdtemp(tmpl)) return "";
        folder = tmpl;
    }
    return folder;
}

bool WriteParts(const std::string& stem, int parts, bool holes) {
    ShapeRecord rec;
    if (holes) rec.push_back(SquareRing(-1, -1, 402));
    for (int i = 0; i < parts - (holes ? 1 : 0); ++i)
        rec.push_back(SquareRing((i % 200) * 2.0, (i / 200) * 2.0, 1));
    return WritePolygons(stem, {rec});
}

// Opens the shapefile as a table; the time of the open and the parts it gave.
double OpenMs(const std::string& stem, long* partsGiven) {
    const std::string tab = stem + ".tab";
    const std::string reg = "Register Table \"" + stem +
                            ".shp\" Type SHAPEFILE CoordSys NonEarth Units \"m\" "
                            "Bounds (-1000, -1000) (5000, 5000) PersistentCache Off Into \"" +
                            tab + "\"\n";
    *partsGiven = -1;
    if (!RunStatements(reg.c_str(), 0, 0, nullptr)) return 0;
    const std::string open = "Open Table \"" + tab + "\" As Parts\n";
    auto t0 = std::chrono::steady_clock::now();
    const bool ok = RunStatements(open.c_str(), 0, 0, nullptr) && ErrCount() == 0;
    auto t1 = std::chrono::steady_clock::now();
    std::string parts;
    if (ok && RunStatements("Fetch First From Parts\n", 0, 0, nullptr) &&
        EvaluateTextQuietly("ObjectInfo(Parts.Obj, 21)", &parts))
        *partsGiven = std::atol(parts.c_str());
    RunStatements("Close Table Parts\n", 0, 0, nullptr);
    ErrClear();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void PartsBench(benchmark::State& state, bool holes) {
    char why[256];
    if (!RuntimeStart(why, sizeof why) || Folder().empty()) {
        state.SkipWithError("the program's runtime could not start");
        return;
    }
    constexpr int kSmall = 8000, kLarge = 32000;
    const std::string kind = holes ? "holes" : "apart";
    const std::string small = Folder() + "/" + kind + "8k", large = Folder() + "/" + kind + "32k";
    if (!WriteParts(small, kSmall, holes) || !WriteParts(large, kLarge, holes)) {
        state.SkipWithError("the shapefiles could not be written");
        return;
    }
    double smallMs = 0, largeMs = 0;
    int runs = 0;
    for (auto _ : state) {
        long a = 0, b = 0;
        smallMs += OpenMs(small, &a);
        largeMs += OpenMs(large, &b);
        if (a != kSmall || b != kLarge) {
            state.SkipWithError(
                ("the polygons gave " + std::to_string(a) + " and " + std::to_string(b) + " parts").c_str());
            return;
        }
        ++runs;
    }
    smallMs /= runs;
    largeMs /= runs;
    const double perSmall = smallMs / kSmall * 1000, perLarge = largeMs / kLarge * 1000;
    std::printf(
        "shapefile_parts (%s): %d parts %.1f ms (%.2f us each), %d parts %.1f ms (%.2f us each); "
        "per-part ratio %.2f\n",
        holes ? "holes inside the first" : "side by side", kSmall, smallMs, perSmall, kLarge, largeMs,
        perLarge, perLarge / perSmall);
    state.counters["small_us_per_part"] = perSmall;
    state.counters["large_us_per_part"] = perLarge;
    state.counters["ratio"] = perLarge / perSmall;
}

void BM_PolygonPartsSideBySide(benchmark::State& state) {
    PartsBench(state, false);
}
BENCHMARK(BM_PolygonPartsSideBySide)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PolygonPartsAsHoles(benchmark::State& state) {
    PartsBench(state, true);
}
BENCHMARK(BM_PolygonPartsAsHoles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
