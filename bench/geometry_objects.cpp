// IdSet edits over a million ids, and building and copying regions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/memory.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"

// The ids go in one call at a time in ascending order, so each adjoins those already there.
// Creating and freeing the set are part of the measured time.
static void BM_IdSetAddSequential(benchmark::State& state) {
    for (auto _ : state) {
        IdSet s = nullptr;
        IdSetCreate(&s);
        for (std::int32_t id = 0; id < 1000000; ++id) IdSetAdd(&s, id);
        benchmark::DoNotOptimize(IdSetCount(&s));
        FreeHandle(&s);
    }
}
BENCHMARK(BM_IdSetAddSequential)->Unit(benchmark::kMillisecond);

// A full range of a million ids punched with a thousand holes and filled again.
static void BM_IdSetAddRemoveRuns(benchmark::State& state) {
    // Drawn once with a fixed seed, so every iteration punches the same holes. An id may be drawn
    // twice; its second removal and second addition then change nothing in the set's contents.
    std::mt19937 rng(7);
    std::vector<std::int32_t> holes(1000);
    for (auto& h : holes) h = static_cast<std::int32_t>(rng() % 1000000);
    for (auto _ : state) {
        IdSet s = nullptr;
        IdSetCreate(&s);
        IdSetAddRange(&s, 0, 999999);
        for (std::int32_t h : holes) IdSetRemove(&s, h);
        // Refilled in the order of punching, not in ascending order, so the additions fall all
        // over the range and end with the full million again.
        for (std::int32_t h : holes) IdSetAdd(&s, h);
        benchmark::DoNotOptimize(IdSetCount(&s));
        FreeHandle(&s);
    }
}
BENCHMARK(BM_IdSetAddRemoveRuns)->Unit(benchmark::kMillisecond);

// Takes the ids out from the low end upwards, so what remains is one shrinking range until the set
// is empty.
static void BM_IdSetRemoveAll(benchmark::State& state) {
    for (auto _ : state) {
        IdSet s = nullptr;
        IdSetCreate(&s);
        IdSetAddRange(&s, 0, 999999);
        for (std::int32_t id = 0; id < 1000000; ++id) IdSetRemove(&s, id);
        benchmark::DoNotOptimize(IdSetCount(&s));
        FreeHandle(&s);
    }
}
BENCHMARK(BM_IdSetRemoveAll)->Unit(benchmark::kMillisecond);

// Nodes run anticlockwise from (1000000, 0), cut towards zero to whole units; with n = 10, node 5
// is (-1000000, 0). The first node is not repeated at the end. Even at 100,000 nodes neighbours
// lie about 63 units apart, so they stay distinct.
static std::vector<IntPoint> Circle(int n) {
    std::vector<IntPoint> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double t = 6.283185307179586 * i / n;
        p[static_cast<std::size_t>(i)] = IntPoint{static_cast<std::int32_t>(1e6 * std::cos(t)),
                                                  static_cast<std::int32_t>(1e6 * std::sin(t))};
    }
    return p;
}

// The nodes are computed before the loop, which leaves the sines and cosines out of the time. Each
// iteration creates the object, inserts all nodes in one call, recalculates and frees it.
static void BM_RegionBuild(benchmark::State& state) {
    auto nodes = Circle(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        NewMapObject(&h, &o, kObjRegion, 0);
        ObjInsertNodes(o, 0, 0, nodes.data(), static_cast<std::int32_t>(nodes.size()));
        ObjRecalc(o, 1);
        FreeMapObject(&h);
    }
}
BENCHMARK(BM_RegionBuild)->Arg(10)->Arg(1000)->Arg(100000);

// The source region is built once outside the loop and must live until the last copy is made, so
// only cloning and freeing the clone are measured.
static void BM_RegionCopy(benchmark::State& state) {
    auto nodes = Circle(static_cast<int>(state.range(0)));
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    NewMapObject(&h, &o, kObjRegion, 0);
    ObjInsertNodes(o, 0, 0, nodes.data(), static_cast<std::int32_t>(nodes.size()));
    ObjRecalc(o, 1);
    for (auto _ : state) {
        MemHandle c = ObjCloneIf(o);
        benchmark::DoNotOptimize(c);
        // Freed within the iteration, or the copies of 100,000 nodes would pile up in memory.
        FreeMapObject(&c);
    }
    FreeMapObject(&h);
}
BENCHMARK(BM_RegionCopy)->Arg(10)->Arg(1000)->Arg(100000);
