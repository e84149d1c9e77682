// A map of 100,000 regions of 50 nodes each exported at 1920 x 1080 through
// automation (`orvanepro -Automation` on a private bus), whole process: a
// workspace with Map From and its view, then RenderMap and ExportMap, against
// the same session that only exports (its one draw counted once). Both runs
// count their draws (the program's draw log) and must write the same image;
// the time ratio, the draws of each and the machine's core count are printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "core/memory.h"
#include "frame/startup.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "kestrel/runstate.h"
#include "tables/objstore.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"
#include "tests/support/busrun.h"

namespace {

// Measures what an earlier RenderMap adds to an ExportMap of the same map. MakeRegions writes the
// table once, in this process, and closes it; then Session starts the program anew for each run,
// opens that table through a workspace file and drives the export over the bus.
// BM_ExportThroughAutomation runs a session with RenderMap and one without in each iteration,
// requires identical image bytes and keeps the best time of each kind. A session that fails
// carries its reason back in Run.
constexpr int kWidth = 1920, kHeight = 1080, kNodes = 50;
// The variable allows a smaller or larger map without a rebuild. It is read once at program start,
// and text that is not a number gives 0 regions.
const int kCount =
    std::getenv("ORVANE_BENCH_REGIONS") ? std::atoi(std::getenv("ORVANE_BENCH_REGIONS")) : 100000;

// The regions, written once by this process into a table of the folder.
bool MakeRegions(const std::string& folder) {
    char why[256];
    if (!RuntimeStart(why, sizeof why)) return false;
    const std::string tab = folder + "/regions.tab";
    // The bounds leave room for regions that lie outside the picture: with centres up to 300
    // beyond its edges and radii up to 8, x runs from -308 to 2228 at most.
    if (!RunStatements(
            ("Create Table Regions (N Integer) File \"" + tab +
             "\"\n"
             "Create Map For Regions CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (3000, 3000)\n")
                .c_str(),
            0, 0, nullptr))
        return false;
    TableRec* table = nullptr;
    TableRec* cursor = nullptr;
    FindTableByName("Regions", &cursor, &table);
    if (!table) return false;
    // The fixed seed gives the same regions each time the same build runs.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cx(-300, kWidth + 300), cy(-300, kHeight + 300), rad(2, 8);
    for (int i = 0; i < kCount; ++i) {
        // The row must exist before its object is stored. Rows count from 1, so round i fills row
        // i + 1.
        if (!RunStatements("Insert Into Regions (N) Values (1)\n", 0, 0, nullptr)) return false;
        int x = cx(rng), y = cy(rng), r = rad(rng);
        std::vector<IntPoint> ring;
        for (int k = 0; k < kNodes - 1; ++k) {
            double a = 2 * 3.141592653589793 * k / (kNodes - 1);
            // Nodes alternate between the full radius and 0.6 of it, which makes a star: with r =
            // 5 they lie 5 and 3 from the centre.
            double rr = r * (k % 2 ? 0.6 : 1.0);
            // Map y grows upwards while picture rows grow downwards, so y is flipped: 100 becomes
            // 980 before the node's offset.
            DPoint m{x + rr * std::cos(a), kHeight - (y + rr * std::sin(a))};
            IntPoint ip{};
            CSysCoordsToInt(&m, &ip, &BaseTableOf(table)->mapPart.coordsys, 1);
            ring.push_back(ip);
        }
        // The loop makes 49 nodes; repeating the first closes the ring and brings it to the kNodes
        // that the section is given.
        ring.push_back(ring.front());
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        NewMapObject(&h, &o, kObjRegion, 0);
        int idx = 0;
        ObjAddSection(o, kNodes, &idx);
        ObjInsertNodes(o, idx, 0, ring.data(), kNodes);
        // The bounds follow from the nodes, so they are updated after the nodes are in.
        ObjUpdateBounds(o);
        o->brush = BrushStyle{2, 0x80C0FF, 0xFFFFFF, 0};
        o->pen = PenStyle{1, 1, 0, 0};
        ObjStoreInTableRow(table, i + 1, o, nullptr, nullptr, 0);
        FreeHandle(&h);
    }
    // The table is committed and closed here because the sessions open it from another process.
    bool ok = RunStatements("Commit Table Regions\nClose Table Regions\n", 0, 0, nullptr) != 0;
    ErrClear();
    return ok;
}

struct Run {
    // Stays -1 unless the session ran to its end, which is how the caller tells failure.
    double ms = -1;
    int draws = 0;
    std::string image;
    std::string why;
};

// One whole automation session: bus, program, workspace, (RenderMap,) ExportMap, end.
Run Session(const std::string& folder, bool render, int round) {
    Run run;
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string log = o.folder + "/draws.log";
    // The log path has to be in the options before the session is built from them.
    o.env.push_back({"ORVANE_TEST_DRAW_LOG", log});
    const std::string ws = o.folder + "/regions.kws";
    // The view is 1920 m wide around the middle of the picture, so at 1920 pixels one metre covers
    // one pixel.
    WriteTextFile(ws, std::string(kWorkspaceHeader) + "Open Table \"" + folder +
                          "/regions.tab\" As Regions\n"
                          "Map From Regions\n"
                          "Set Map Center (960, 540) Zoom 1920 Units \"m\"\n");
    const std::string png = o.folder + "/export" + std::to_string(round) + ".png";
    auto t0 = std::chrono::steady_clock::now();
    {
        // The inner block ends the session object's life before the second clock reading, so its
        // teardown is part of the time.
        AutomationSession s(o);
        if (!s.Start(&run.why)) return run;
        if (!s.CreateInstance().ok) {
            run.why = "no application object";
            return run;
        }
        const std::string gen = s.Get(s.App(), "IOrvane", "OVMapGen").Text();
        // Each later step runs only if the one before it succeeded, so the answer keeps the first
        // failure for the report below.
        BusAnswer a = s.Set(gen, "IOVMapGen", "Workspace", DbusValue::Text(ws));
        if (a.ok) a = s.Set(gen, "IOVMapGen", "ImageWidth", DbusValue::Int32(kWidth));
        if (a.ok) a = s.Set(gen, "IOVMapGen", "ImageHeight", DbusValue::Int32(kHeight));
        if (a.ok && render) a = s.Call(gen, "IOVMapGen", "RenderMap", {}, 600000);
        if (a.ok)
            a = s.Call(gen, "IOVMapGen", "ExportMap", {DbusValue::Text("PNG"), DbusValue::Text(png)}, 600000);
        if (!a.ok) {
            run.why = a.Describe();
            return run;
        }
        RunResult end = s.Finish(600000);
        if (!end.Succeeded()) {
            run.why = end.Describe();
            return run;
        }
    }
    auto t1 = std::chrono::steady_clock::now();
    run.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    // Log and image are read after the program has ended and the clock has stopped. Each line of
    // the log counts as one draw.
    std::istringstream lines(ReadTextFile(log));
    for (std::string line; std::getline(lines, line);) ++run.draws;
    run.image = ReadTextFile(png);
    return run;
}

void BM_ExportThroughAutomation(benchmark::State& state) {
    // Statics, because the library may call this function more than once; the folder must come
    // first, since MakeRegions writes into it.
    static const std::string folder = NewRunFolder("bench_map_export");
    static const bool made = MakeRegions(folder);
    if (!made) {
        state.SkipWithError("the regions could not be made");
        return;
    }
    double bestBoth = 1e300, bestExport = 1e300;
    int drawsBoth = 0, drawsExport = 0, round = 0;
    for (auto _ : state) {
        Run both = Session(folder, true, round++);
        Run only = Session(folder, false, round++);
        if (both.ms < 0 || only.ms < 0) {
            state.SkipWithError((both.ms < 0 ? both.why : only.why).c_str());
            return;
        }
        // Two empty images would compare equal, so emptiness is tested as well.
        if (both.image.empty() || both.image != only.image) {
            state.SkipWithError("the two exports wrote different images");
            return;
        }
        // The best time is the one least disturbed by other work on the machine. The draw counts
        // below come from the last iteration instead.
        bestBoth = std::min(bestBoth, both.ms);
        bestExport = std::min(bestExport, only.ms);
        drawsBoth = both.draws;
        drawsExport = only.draws;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    state.counters["render_export_ms"] = bestBoth;
    state.counters["export_only_ms"] = bestExport;
    // The two best times may come from different iterations. With 2200 ms and 2000 ms the ratio is
    // 1.1, a tenth more for the added RenderMap.
    state.counters["ratio"] = bestBoth / bestExport;
    state.counters["draws"] = drawsBoth;
    state.counters["draws_export_only"] = drawsExport;
    state.counters["cores"] = cores;
    std::printf(
        "map_export: RenderMap + ExportMap %.0f ms (%d draws), ExportMap alone %.0f ms (%d draws), ratio "
        "%.2f; "
        "%u cores\n",
        bestBoth, drawsBoth, bestExport, drawsExport, bestBoth / bestExport, cores);
}
BENCHMARK(BM_ExportThroughAutomation)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
