// A ranges theme over 100,000 regions: the Shade statement that classifies
// them into five equal-count ranges (the value index, the range bounds, the
// entries), then one redraw of the themed map at 1920 x 1080 off screen,
// against the same redraw without the theme. Both redraws must cover the same
// pixels (the theme recolours the regions, it adds or loses none), and the
// themed map must show every range's colour; the times and ratios are printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "core/memory.h"
#include "frame/startup.h"
#include "frame/winids.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "kestrel/runstate.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "tables/objstore.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"

namespace {

// Builds one map of small 24-node polygons, then times a Shade statement on it and the redraws
// with and without the theme. Build makes the table and window once and hands them over in a
// static Scene; ShadeStatement writes the text that BM_ThemeRanges runs. Each iteration shades,
// draws, removes the theme and draws again, so the next one starts from an unthemed map. The
// pixels of the last iteration are then checked for equal cover and for the five colours.
constexpr int kWidth = 1920, kHeight = 1080, kNodes = 24;
// The variable replaces the default region count. atoi gives 0 for text that is not a number,
// which leaves the table empty.
const int kCount =
    std::getenv("ORVANE_BENCH_REGIONS") ? std::atoi(std::getenv("ORVANE_BENCH_REGIONS")) : 100000;
// These serve twice, as brush colours in the statement and as the values looked for in the pixels.
// They must differ from each other and from white, which Covered takes as background.
const std::uint32_t kColours[5] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF};

// The ok flag turns true only at the end of Build, so a scene given up halfway is never measured.
struct Scene {
    PwlWindow* window = nullptr;
    bool ok = false;
};

// The built flag is set before the work starts, so a failed build is not tried again and later
// calls get the same scene with ok still false.
Scene& Build() {
    static Scene s;
    static bool built = false;
    if (built) return s;
    built = true;
    char why[256];
    if (!RuntimeStart(why, sizeof why) || !MapWinHostEnsure()) return s;
    MapWinStart();
    FrameLanguageHooksInstall();
    if (!RunStatements(
            "Create Table Zones (N Float) File \"/tmp/orvane_bench_zones.tab\"\n"
            "Create Map For Zones CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (3000, 3000)\n",
            0, 0, nullptr))
        return s;
    TableRec* table = FindTableByName("Zones");
    if (!table) return s;
    std::mt19937 rng(17);
    // Centres may lie up to 50 units outside the picture while the radius is at most 9, so some
    // regions are cut by the edge and some fall wholly outside. Coordinates stay between -59 and
    // 1979, inside the table's bounds.
    std::uniform_int_distribution<int> cx(-50, kWidth + 50), cy(-50, kHeight + 50), rad(3, 9);
    std::uniform_real_distribution<double> value(0, 1000);
    for (int i = 0; i < kCount; ++i) {
        char insert[96];
        std::snprintf(insert, sizeof insert, "Insert Into Zones (N) Values (%.3f)\n", value(rng));
        // The row goes in first, without an object; the region is attached to it below by its
        // number, i + 1, as rows count from 1.
        if (!RunStatements(insert, 0, 0, nullptr)) return s;
        const int x = cx(rng), y = cy(rng), r = rad(rng);
        std::vector<IntPoint> ring;
        // 23 points around the circle; the copy of the first one added after the loop closes the
        // ring and makes 24 nodes.
        for (int k = 0; k < kNodes - 1; ++k) {
            const double a = 2 * 3.141592653589793 * k / (kNodes - 1);
            // Subtracting from kHeight turns the downward y into the map's upward one: y = 100
            // becomes 980.
            DPoint m{x + r * std::cos(a), kHeight - (y + r * std::sin(a))};
            IntPoint ip{};
            // Nodes are stored as integers in the table's own coordinate system, so each point is
            // converted through it.
            CSysCoordsToInt(&m, &ip, &BaseTableOf(table)->mapPart.coordsys, 1);
            ring.push_back(ip);
        }
        ring.push_back(ring.front());
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        NewMapObject(&h, &o, kObjRegion, 0);
        int idx = 0;
        ObjAddSection(o, kNodes, &idx);
        ObjInsertNodes(o, idx, 0, ring.data(), kNodes);
        ObjUpdateBounds(o);
        // A grey fill, so that the regions of the plain map also count as covered.
        o->brush = BrushStyle{2, 0x808080, 0xFFFFFF, 0};
        o->pen = PenStyle{1, 1, 0, 0};
        ObjStoreInTableRow(table, i + 1, o, nullptr, nullptr, 0);
        FreeHandle(&h);
    }
    // The rows are committed before the map window is opened on the table.
    RunStatements("Commit Table Zones\nMap From Zones\n", 0, 0, nullptr);
    s.window = MapWinLastWindow();
    MapWinRec* rec = MapWinFromWindow(s.window);
    if (!rec) return s;
    // The view has the same size as the picture, so one map unit falls on one pixel and the radii
    // of 3 to 9 are pixels too.
    DRect view{0, 0, kWidth, kHeight};
    MapWinSetView(rec, &view, 0, 1);
    s.ok = true;
    ErrClear();
    return s;
}

// Colours go into the statement as decimal numbers: 0xFF0000 becomes 16711680, and 16777215 is
// white. All five ranges are written as 0 : 0, so the text tells them apart only by colour.
std::string ShadeStatement(PwlWindow* window) {
    std::string text = "Shade Window " + std::to_string(MapWinIdOf(window)) +
                       " 1 With N Ranges Apply All Use All Brush (2, 16777215, 16777215) ";
    for (int i = 0; i < 5; ++i)
        text += "0 : 0 Pen (1, 1, 0) Brush (2, " + std::to_string(kColours[i]) + ", 16777215)" +
                (i < 4 ? ", " : " ");
    return text + "Default Brush (2, 0, 16777215) # use 1 round 1 #\n";
}

// Only the low 24 bits are compared, so the top byte of a pixel has no effect.
long Covered(const std::vector<std::uint32_t>& pixels) {
    long n = 0;
    for (std::uint32_t p : pixels) n += (p & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

void BM_ThemeRanges(benchmark::State& state) {
    Scene& s = Build();
    if (!s.ok) {
        state.SkipWithError("the map could not be made");
        return;
    }
    const std::string shade = ShadeStatement(s.window);
    // After Shade the theme is layer 1, so removing that layer gives back the plain map.
    const std::string remove = "Remove Map Window " + std::to_string(MapWinIdOf(s.window)) + " Layer 1\n";
    std::vector<std::uint32_t> themed, plain;
    double classifyMs = 0, themedMs = 0, plainMs = 0, firstClassifyMs = 0;
    int iterations = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!RunStatements(shade.c_str(), 0, 0, nullptr)) {
            state.SkipWithError("the Shade statement failed");
            return;
        }
        auto t1 = std::chrono::steady_clock::now();
        MapWinRenderPixels(s.window, kWidth, kHeight, &themed);
        auto t2 = std::chrono::steady_clock::now();
        // The removal lies between t2 and t3 and is left out of all the totals.
        RunStatements(remove.c_str(), 0, 0, nullptr);
        auto t3 = std::chrono::steady_clock::now();
        MapWinRenderPixels(s.window, kWidth, kHeight, &plain);
        auto t4 = std::chrono::steady_clock::now();
        classifyMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        // Kept apart because the first Shade also builds the value index; at this point the sum
        // holds that one run only.
        if (iterations == 0) firstClassifyMs = classifyMs;
        themedMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        plainMs += std::chrono::duration<double, std::milli>(t4 - t3).count();
        ++iterations;
    }
    const long a = Covered(themed), b = Covered(plain);
    // The difference is relative to the plain map: 1,005,000 against 1,000,000 pixels gives 0.005,
    // which passes the 0.01 limit. An empty plain map gives 1 and so fails.
    const double diff = b ? std::fabs(static_cast<double>(a - b)) / static_cast<double>(b) : 1;
    int colours = 0;
    for (std::uint32_t c : kColours) {
        long n = 0;
        for (std::uint32_t p : themed) n += (p & 0xFFFFFF) == c;
        // A colour counts only with more than 1000 exact matches, so a few stray pixels are not
        // enough.
        colours += n > 1000;
    }
    if (diff > 0.01) state.SkipWithError("the themed and plain maps cover different pixels");
    if (colours != 5) state.SkipWithError("a range's colour is missing from the themed map");
    state.counters["classify_ms"] = classifyMs / iterations;
    state.counters["themed_redraw_ms"] = themedMs / iterations;
    state.counters["plain_redraw_ms"] = plainMs / iterations;
    // Ratios of the totals; the iteration count would cancel out.
    state.counters["redraw_ratio"] = themedMs / plainMs;
    state.counters["with_classify_ratio"] = (classifyMs + themedMs) / plainMs;
    std::printf(
        "themes_ranges: %d regions; Shade with five equal-count ranges %.1f ms (the first, which builds the "
        "value "
        "index, %.1f ms); themed redraw %.1f ms; plain "
        "redraw %.1f ms; redraw ratio %.2f; classify and redraw over plain %.2f; covered pixels %ld vs %ld "
        "(%.2f %%), %d of 5 range colours; %u cores\n",
        kCount, classifyMs / iterations, firstClassifyMs, themedMs / iterations, plainMs / iterations,
        themedMs / plainMs, (classifyMs + themedMs) / plainMs, a, b, diff * 100, colours,
        std::thread::hardware_concurrency());
}
BENCHMARK(BM_ThemeRanges)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
