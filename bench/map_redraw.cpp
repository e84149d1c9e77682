// A map of 100,000 regions of 50 nodes each, redrawn at 1920 x 1080 off
// screen through the whole map pipeline (the table's spatial cursor, each
// row's object and style, the map transform, clipping, the drawing layer)
// against the same polygons drawn straight from memory with QPainter into a
// QImage of the same size. The drawn pixel counts must agree within 3 %;
// the time ratio and the machine's core count are printed.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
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

// kNodes includes the closing node: a ring has 49 distinct corners and then its first corner
// again.
constexpr int kWidth = 1920, kHeight = 1080, kNodes = 50;
// Read once, before main. A count of 0, which atoi also gives for text that does not start with a
// number, leaves both images without polygons; BM_MapRedraw then takes the difference as 1 and
// reports an error.
const int kCount =
    std::getenv("ORVANE_BENCH_REGIONS") ? std::atoi(std::getenv("ORVANE_BENCH_REGIONS")) : 100000;
// The same three bytes are spelled out as the QColor of the QPainter side. The pixel count tests
// for white, so the fill must stay different from white.
constexpr std::uint32_t kFill = 0x80C0FF;

// polygons hold pixel positions for QPainter, window leads to the same shapes as table rows. ok
// turns true at the very end of Build, so an early return leaves it false.
struct Scene {
    std::vector<QPolygon> polygons;
    PwlWindow* window = nullptr;
    bool ok = false;
};

// Set-up runs once per process. built is set before the work starts, so a failed attempt is not
// repeated and later calls get the same scene with ok still false.
Scene& Build() {
    static Scene s;
    static bool built = false;
    if (built) return s;
    built = true;
    char why[256];
    if (!RuntimeStart(why, sizeof why) || !MapWinHostEnsure()) return s;
    MapWinStart();
    // Metres on a 1920 x 1080 plane: one metre a pixel at the bench's view.
    if (!RunStatements(
            "Create Table Regions (N Integer) File \"/tmp/orvane_bench_regions.tab\"\n"
            "Create Map For Regions CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (3000, 3000)\n",
            0, 0, nullptr))
        return s;
    TableRec* table = nullptr;
    TableRec* cursor = nullptr;
    FindTableByName("Regions", &cursor, &table);
    if (!table) return s;
    // A fixed seed gives the same layout on each run with the same standard library; how the
    // distribution maps the generator's numbers may differ between libraries.
    std::mt19937 rng(11);
    // Centres reach 300 pixels beyond each edge while radii stop at 8, so about half of the
    // regions lie out of view and some straddle an edge, which gives culling and clipping real
    // work.
    std::uniform_int_distribution<int> cx(-300, kWidth + 300), cy(-300, kHeight + 300), rad(2, 8);
    for (int i = 0; i < kCount; ++i) {
        // The row is made first, without an object; ObjStoreInTableRow below fills row i + 1,
        // which is this row because the table started empty.
        if (!RunStatements("Insert Into Regions (N) Values (1)\n", 0, 0, nullptr)) return s;
        int x = cx(rng), y = cy(rng), r = rad(rng);
        std::vector<IntPoint> ring;
        QPolygon poly;
        for (int k = 0; k < kNodes - 1; ++k) {
            double a = 2 * 3.141592653589793 * k / (kNodes - 1);
            // Odd corners are pulled in to 0.6 of the radius, giving a star: r = 5 alternates
            // between 5 and 3. As 49 is odd, the last and first corners both lie at full radius.
            double rr = r * (k % 2 ? 0.6 : 1.0);
            double mx = x + rr * std::cos(a), my = y + rr * std::sin(a);
            // Window rows grow downwards, map y upwards.
            DPoint m{mx, kHeight - my};
            IntPoint ip{};
            CSysCoordsToInt(&m, &ip, &BaseTableOf(table)->mapPart.coordsys, 1);
            ring.push_back(ip);
            poly << QPoint(static_cast<int>(std::lround(mx)), static_cast<int>(std::lround(my)));
        }
        // The map object gets its first node again, making the 50 that ObjAddSection and
        // ObjInsertNodes are told of. The QPolygon stays open because drawPolygon closes it.
        ring.push_back(ring.front());
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        NewMapObject(&h, &o, kObjRegion, 0);
        int idx = 0;
        ObjAddSection(o, kNodes, &idx);
        ObjInsertNodes(o, idx, 0, ring.data(), kNodes);
        ObjUpdateBounds(o);
        o->brush = BrushStyle{2, kFill, 0xFFFFFF, 0};
        o->pen = PenStyle{1, 1, 0, 0};
        ObjStoreInTableRow(table, i + 1, o, nullptr, nullptr, 0);
        FreeHandle(&h);
        s.polygons.push_back(poly);
    }
    // Rows are committed before the window opens on them. MapWinLastWindow then picks up this
    // window, so nothing else may open one in between.
    RunStatements("Commit Table Regions\nMap From Regions\n", 0, 0, nullptr);
    s.window = MapWinLastWindow();
    MapWinRec* rec = MapWinFromWindow(s.window);
    if (!rec) return s;
    // With 1920 x 1080 units on an equal number of pixels, map point (x, 1080 - y) falls on pixel
    // (x, y), where the QPolygon has it.
    DRect view{0, 0, kWidth, kHeight};
    MapWinSetView(rec, &view, 0, 1);
    s.ok = true;
    ErrClear();
    return s;
}

// Both sides draw in the same iteration and are timed by hand, since the framework's own time
// covers the two together. The pixel check after the loop sees the last iteration's images.
void BM_MapRedraw(benchmark::State& state) {
    Scene& s = Build();
    if (!s.ok) {
        state.SkipWithError("the map could not be made");
        return;
    }
    std::vector<std::uint32_t> pixels;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    double mapMs = 0, qtMs = 0;
    int iterations = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        MapWinRenderPixels(s.window, kWidth, kHeight, &pixels);
        auto t1 = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        {
            // The block ends the painter before t2 is read, so its finishing work counts as
            // QPainter time.
            QPainter p(&image);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x80, 0xC0, 0xFF));
            for (const QPolygon& poly : s.polygons) p.drawPolygon(poly);
        }
        auto t2 = std::chrono::steady_clock::now();
        mapMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        qtMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ++iterations;
    }
    long ours = 0, theirs = 0;
    for (int v = 0; v < kHeight; ++v)
        for (int h = 0; h < kWidth; ++h) {
            // A buffer of the wrong size counts as no drawn pixels, and the short circuit keeps
            // the index in range; the difference then comes out as 1 and fails.
            ours += pixels.size() == static_cast<std::size_t>(kWidth) * kHeight &&
                    pixels[static_cast<std::size_t>(v) * kWidth + h] != 0xFFFFFF;
            // QImage returns opaque alpha with the colour, so white is 0xFFFFFFFF here but
            // 0xFFFFFF in the map's buffer.
            theirs += image.pixel(h, v) != qRgb(255, 255, 255);
        }
    // Totals are compared, not positions: 980,000 against 1,000,000 gives 0.02 and passes.
    double diff = theirs ? std::fabs(static_cast<double>(ours - theirs)) / static_cast<double>(theirs) : 1;
    if (diff > 0.03) state.SkipWithError("the two images differ");
    unsigned cores = std::thread::hardware_concurrency();
    state.counters["map_ms"] = mapMs / iterations;
    state.counters["qpainter_ms"] = qtMs / iterations;
    state.counters["ratio"] = mapMs / qtMs;
    state.counters["cores"] = cores;
    std::printf(
        "map_redraw: map pipeline %.1f ms, QPainter from memory %.1f ms, ratio %.2f; pixels %ld vs %ld "
        "(%.2f %%); %u cores\n",
        mapMs / iterations, qtMs / iterations, mapMs / qtMs, ours, theirs, diff * 100, cores);
}
BENCHMARK(BM_MapRedraw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
