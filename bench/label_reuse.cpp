// Labels of 5,000 points (all shown) redrawn on screen: placing every label again (the
// view moved by a hair, so each label is evaluated, measured and tested for
// overlap) against reusing the labels placed before (a repaint of part of
// the window at the same view). Both must end with the same labels shown;
// the time ratio is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "draw/drawbusy.h"
#include "frame/offscreen.h"
#include "frame/startup.h"
#include "kestrel/runstate.h"
#include "mapwin/labellists.h"
#include "mapwin/labelstate.h"
#include "mapwin/maphost.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapview.h"

namespace {

constexpr int kPoints = 5000;

struct Scene {
    PwlWindow* window = nullptr;
    MapWinRec* rec = nullptr;
    bool ok = false;
};

Scene& Build() {
    static Scene s;
    static bool built = false;
    if (built) return s;
    built = true;
    char why[256];
    if (!RuntimeStart(why, sizeof why) || !MapWinHostEnsure()) return s;
    MapWinStart();
    std::string t =
        "Create Table Towns (Name Char(20)) File \"/tmp/orvane_bench_towns.tab\"\n"
        "Create Map For Towns CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
        "Dim p As Object\n";
    for (int i = 0; i < kPoints; ++i) {
        int x = (i * 7919) % 10000, y = (i * 104729) % 10000;
        t += "Create Point Into Variable p (" + std::to_string(x) + ", " + std::to_string(y) + ")\n";
        t += "Insert Into Towns (Name, Obj) Values (\"T" + std::to_string(i) + "\", p)\n";
    }
    t += "Map From Towns\n";
    if (RunStatements(t.c_str(), 0, 0, nullptr) != 1) return s;
    s.window = MapWinLastWindow();
    s.rec = s.window ? MapWinFromWindow(s.window) : nullptr;
    if (!s.rec) return s;
    LayerRec* layer = LayerListNth(&s.rec->content->layers, 0);
    LayerLabelSetAuto(layer, 1);
    // Every label shown, so that reuse has them all to reuse.
    LayerLabelSetNoOverlap(layer, 0);
    s.ok = true;
    return s;
}

int Shown(const Scene& s) {
    return static_cast<MapLabelState*>(s.rec->labelState)->screen.count;
}

void Draw(Scene& s, const std::int16_t* rect) {
    MapRenderView view{};
    MapRenderViewOfContent(s.rec->content, MapWinViewport(s.rec), &view);
    MapRenderTarget target = MapTargetOfWindow(s.window);
    MapRenderSettings settings = MapRenderSettingsFor(kMapOutputScreen, view);
    settings.update = rect;
    MapRenderResult result{static_cast<MapLabelState*>(s.rec->labelState), 0};
    MapRender(s.rec->content, settings, &target, &result);
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_LabelsPlacedAgainVersusReused(benchmark::State& state) {
    Scene& s = Build();
    if (!s.ok) {
        state.SkipWithError("scene not built");
        return;
    }
    DRect view{0, 0, 10000, 10000};
    MapWinSetView(s.rec, &view, 0, 1);
    Draw(s, nullptr);
    const std::int16_t part[4] = {10, 10, 60, 60};  // top, left, bottom, right
    double placeTime = 0, reuseTime = 0;
    int placed = 0, reused = 0;
    bool flip = false;
    for (auto _ : state) {
        // The view moved by a hair: every label placed again.
        flip = !flip;
        DRect v{0, 0, 10000.0 + (flip ? 0.01 : 0.0), 10000};
        MapWinSetView(s.rec, &v, 0, 0);
        auto t0 = std::chrono::steady_clock::now();
        Draw(s, nullptr);
        auto t1 = std::chrono::steady_clock::now();
        placed = Shown(s);
        // A repaint of part of the window at the same view: the labels reused.
        Draw(s, part);
        auto t2 = std::chrono::steady_clock::now();
        reused = Shown(s);
        placeTime += Seconds(t1 - t0);
        reuseTime += Seconds(t2 - t1);
    }
    if (placed != reused) state.SkipWithError("reused labels differ from placed ones");
    state.counters["labels"] = placed;
    state.counters["place_s"] = placeTime / state.iterations();
    state.counters["reuse_s"] = reuseTime / state.iterations();
    state.counters["ratio"] = reuseTime > 0 ? placeTime / reuseTime : 0;
    std::printf("labels shown %d; placing again %.4f s, reusing %.4f s a redraw; ratio %.2f\n", placed,
                placeTime / state.iterations(), reuseTime / state.iterations(),
                reuseTime > 0 ? placeTime / reuseTime : 0.0);
}
BENCHMARK(BM_LabelsPlacedAgainVersusReused)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
