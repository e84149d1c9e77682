// One million longitude/latitude points from WGS 84 to NAD 27 through a
// CoordTransform (the abridged datum shift), against PROJ's abridged
// Molodensky on the same points with the same shift and ellipsoids, the two
// taking turns in the same run. Both must agree within a metre
// (worst_m). The counter "ratio" is our time over PROJ's.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "geometry/rect.h"

namespace {

constexpr std::size_t kPoints = 1000000;

std::vector<DPoint> MakePoints() {
    std::vector<DPoint> pts(kPoints);
    std::uint32_t s = 12345;
    for (DPoint& p : pts) {
        s = s * 1664525u + 1013904223u;
        const double u = (s >> 8) / 16777216.0;
        s = s * 1664525u + 1013904223u;
        const double v = (s >> 8) / 16777216.0;
        p = {-125 + 60 * u, 25 + 24 * v};
    }
    return pts;
}

void BM_WorldToNad27(benchmark::State& state) {
    ProjParams wgs, nad;
    CSysParamsDefault(&wgs);
    DatumLookup(104, &wgs.datum);
    CSysParamsDefault(&nad);
    DatumLookup(62, &nad.datum);
    wgs.axis = nad.axis = 1;  // longitudes as they are: internal doubles are the points themselves
    CoordSysRec a, b;
    CSysInitScaled(&a, 1, &wgs, 1, 1, 0, 0);
    CSysInitScaled(&b, 1, &nad, 1, 1, 0, 0);
    CoordTransform t;
    MakeTransform(&t, &a, &b);

    PJ_CONTEXT* ctx = proj_context_create();
    proj_context_set_enable_network(ctx, 0);
    DatumRec w, n;
    DatumLookup(104, &w);
    DatumLookup(62, &n);
    // Target minus source: the shift from WGS 84 to the NAD 27 datum, and the
    // Clarke 1866 ellipsoid's axis and flattening less those of WGS 84.
    const double aW = 6378137.0, fW = 1 / 298.257223563;
    const double aC = 6378206.4, fC = (6378206.4 - 6356583.8) / 6378206.4;
    char def[600];
    std::snprintf(def, sizeof def,
                  "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=molodensky "
                  "+abridged +ellps=WGS84 +dx=%.17g +dy=%.17g +dz=%.17g +da=%.17g +df=%.17g "
                  "+step +proj=unitconvert +xy_in=rad +xy_out=deg",
                  w.dX - n.dX, w.dY - n.dY, w.dZ - n.dZ, aC - aW, fC - fW);
    PJ* pj = proj_create(ctx, def);
    if (pj == nullptr) {
        state.SkipWithError("PROJ pipeline not available");
        proj_context_destroy(ctx);
        return;
    }
    const std::vector<DPoint> src = MakePoints();
    std::vector<DPoint> ours(kPoints);
    std::vector<double> xs(kPoints), ys(kPoints);
    double oursSeconds = 0, projSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        XformDoubles(&t, src.data(), ours.data(), kPoints);
        auto t1 = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kPoints; ++i) {
            xs[i] = src[i].x;
            ys[i] = src[i].y;
        }
        auto t2 = std::chrono::steady_clock::now();
        proj_trans_generic(pj, PJ_FWD, xs.data(), sizeof(double), kPoints, ys.data(), sizeof(double), kPoints,
                           nullptr, 0, 0, nullptr, 0, 0);
        auto t3 = std::chrono::steady_clock::now();
        const double o = std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += o;
        projSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(o);
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(xs.data());
    }
    // How far apart the two abridged forms lie.
    double worst = 0;
    for (std::size_t i = 0; i < kPoints; i += 997)
        worst = std::fmax(
            worst, std::hypot((ours[i].x - xs[i]) * std::cos(src[i].y * 0.0174533), ours[i].y - ys[i]));
    state.counters["points"] = static_cast<double>(kPoints);
    state.counters["ours_ms"] = benchmark::Counter(oursSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["proj_ms"] = benchmark::Counter(projSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = projSeconds > 0 ? oursSeconds / projSeconds : 0;
    state.counters["worst_m"] = worst * 111320.0;
    // Ours divides by the semi-major axis where PROJ's divides by the radii of
    // curvature: under a metre apart over this region; more is a fault.
    if (worst * 111320.0 > 1.0) state.SkipWithError("the two abridged shifts disagree");
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

BENCHMARK(BM_WorldToNad27)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
