// Forward and inverse transverse Mercator and Lambert conformal conic on one
// million points, with PROJ on the same points in the same run. The
// "ratio" counter of each Orvane benchmark is its time over PROJ's.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "coordsys/coordsys.h"
#include "geometry/rect.h"

namespace {

// LonLatGrid lays these out as 1000 columns by 1000 rows. A larger count would push the latitude
// fraction to 1 and beyond the setup's range.
constexpr int kPoints = 1000000;

// The parameters in p and the PROJ string must describe the same projection, since no step
// compares the two results. The last four fields give the corner and extent of the test grid in
// degrees.
struct Setup {
    std::int16_t type;
    double p[6];
    const char* proj;
    double lon0, lat0, dlon, dlat;
};

// Only five of the six parameters are given, so the last one is zero. The grid runs from 6 up to
// 12 degrees east, which puts the central meridian 9 in its middle.
const Setup kTm = {
    8, {9, 0, 0.9996, 500000, 0}, "+proj=tmerc +approx +lon_0=9 +k=0.9996 +x_0=500000 +ellps=WGS84", 6, 40, 6,
    15};
const Setup kLcc = {
    3,
    {-96, 23, 33, 45, 1000000, 500000},
    "+proj=lcc +lon_0=-96 +lat_0=23 +lat_1=33 +lat_2=45 +x_0=1000000 +y_0=500000 +ellps=WGS84",
    -120,
    25,
    50,
    25};

CoordSysRec MakeRec(const Setup& s) {
    ProjParams p;
    CSysParamsClear(&p);
    p.datum.ellipsoid = 28;
    p.units = 7;
    // All six doubles are copied as they stand, so their order in Setup has to be the order the
    // projection code reads them in.
    std::memcpy(p.params, s.p, sizeof s.p);
    CoordSysRec rec;
    CSysInit(&rec, s.type, &p);
    return rec;
}

std::vector<DPoint> LonLatGrid(const Setup& s) {
    std::vector<DPoint> v(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        // The column uses the remainder and the row the integer quotient. For kTm, point 1500 is
        // column 500 of row 1: x = 6 + 6 * 0.5 = 9 and y = 40 + 15 * 0.001 = 40.015.
        v[i].x = s.lon0 + s.dlon * ((i % 1000) / 1000.0);
        v[i].y = s.lat0 + s.dlat * ((i / 1000) / 1000.0);
    }
    return v;
}

// Seconds PROJ takes for the same work, measured once per benchmark.
double ProjSeconds(const Setup& s, bool inverse) {
    PJ* pj = proj_create(PJ_DEFAULT_CTX, s.proj);
    std::vector<DPoint> pts = LonLatGrid(s);
    std::vector<PJ_COORD> c(kPoints);
    // PROJ takes geographic coordinates in radians, while the grid is in degrees. The conversion
    // happens before the clock starts.
    for (int i = 0; i < kPoints; ++i) c[i] = proj_coord(proj_torad(pts[i].x), proj_torad(pts[i].y), 0, 0);
    // The inverse needs projected coordinates as input, so they are made here by an untimed
    // forward pass.
    if (inverse) proj_trans_array(pj, PJ_FWD, c.size(), c.data());
    auto t0 = std::chrono::steady_clock::now();
    proj_trans_array(pj, inverse ? PJ_INV : PJ_FWD, c.size(), c.data());
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(c.data());
    proj_destroy(pj);
    return std::chrono::duration<double>(t1 - t0).count();
}

void RunOrvane(benchmark::State& state, const Setup& s, bool inverse) {
    CoordSysRec rec = MakeRec(s);
    std::vector<DPoint> src = LonLatGrid(s);
    // As in ProjSeconds, the inverse gets its input from an untimed forward pass, here written
    // over the grid itself.
    if (inverse) rec.forward(src.data(), src.data(), &rec, kPoints);
    // A separate output array keeps src unchanged, so each iteration transforms the same input.
    std::vector<DPoint> out(kPoints);
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (inverse)
            rec.inverse(src.data(), out.data(), &rec, kPoints);
        else
            rec.forward(src.data(), out.data(), &rec, kPoints);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out.data());
        total += std::chrono::duration<double>(t1 - t0).count();
    }
    // The mean over the iterations is set against a single PROJ run. A mean of 30 ms against 20 ms
    // gives 1.5, so values above 1 mean PROJ was faster.
    double mine = total / static_cast<double>(state.iterations());
    state.counters["ratio"] = mine / ProjSeconds(s, inverse);
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_TmForward(benchmark::State& state) {
    RunOrvane(state, kTm, false);
}
void BM_TmInverse(benchmark::State& state) {
    RunOrvane(state, kTm, true);
}
void BM_LccForward(benchmark::State& state) {
    RunOrvane(state, kLcc, false);
}
void BM_LccInverse(benchmark::State& state) {
    RunOrvane(state, kLcc, true);
}

// PROJ alone, for the absolute numbers behind the ratios.
void BM_ProjTmForward(benchmark::State& state) {
    // ProjSeconds also builds its grid and the PROJ object on each call. Passing on just the
    // seconds it returns, with UseManualTime in the registration, keeps that setup out of the
    // reported time.
    for (auto _ : state) state.SetIterationTime(ProjSeconds(kTm, false));
}
void BM_ProjLccForward(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(ProjSeconds(kLcc, false));
}

}  // namespace

BENCHMARK(BM_TmForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TmInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LccForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LccInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjTmForward)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjLccForward)->UseManualTime()->Unit(benchmark::kMillisecond);
