// Map-file R-tree: writing regions, and rectangle searches through the tree
// against a brute-force scan of the same objects.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/memory.h"
#include "frame/startup.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/rect.h"
#include "tables/mapfile.h"
#include "tables/maptree.h"

namespace {

// The runtime and a private folder for the files, made once.
const std::string& Folder() {
    static std::string folder = [] {
        char why[256];
        RuntimeStart(why, sizeof why);
        if (!FileCachePresent()) FileCacheInit();
        char tmpl[] = "/tmp/orvane-bench-rtree-XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

struct BenchMap {
    FileHandle h = 0;
    MapFileState mf{};
    std::vector<std::int32_t> ids;  // row -> address
    std::vector<IntRect> bounds;    // row -> bounds
};

int Store(std::int32_t row, std::int32_t address, void* data) {
    auto* m = static_cast<BenchMap*>(data);
    if (static_cast<std::size_t>(row) >= m->ids.size()) m->ids.resize(static_cast<std::size_t>(row) + 1, 0);
    m->ids[static_cast<std::size_t>(row)] = address;
    return 1;
}

int Overlaps(const IntRect* rect, int, void* data) {
    return RectsOverlap(rect, static_cast<const IntRect*>(data)) ? 1 : 0;
}

bool Build(BenchMap* m, int count, const std::string& path) {
    std::remove(path.c_str());
    m->h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    if (m->h <= 0 || FileOpen(m->h, kFileAccessCreate, nullptr) < 0) return false;
    m->mf.file = m->h;
    if (!MapFileFormat(&m->mf)) return false;
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> pos(-100000000, 100000000), size(10, 20000);
    m->bounds.assign(static_cast<std::size_t>(count) + 1, IntRect{});
    MemHandle handle = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&handle, &o, kObjRegion, 0)) return false;
    for (int i = 1; i <= count; ++i) {
        ObjSetKind(o, kObjRegion, 0);
        std::int32_t x = pos(rng), y = pos(rng), w = size(rng), hgt = size(rng);
        IntPoint ring[] = {{x, y}, {x + w, y}, {x + w, y + hgt}, {x, y + hgt}};
        int idx = 0;
        if (!ObjAddSection(o, 4, &idx) || !ObjInsertNodes(o, idx, 0, ring, 4)) return false;
        ObjUpdateBounds(o);
        if (!MapTreeInsert(&m->mf, o, i, Store, m)) return false;
        m->bounds[static_cast<std::size_t>(i)] = o->bounds;
    }
    FreeMapObject(&handle);
    return true;
}

void Close(BenchMap* m) {
    if (m->h > 0) {
        FileClose(m->h);
        FileRelease(m->h);
    }
    m->h = 0;
}

void BM_WriteRegions(benchmark::State& state) {
    const std::string path = Folder() + "/write.map";
    for (auto _ : state) {
        BenchMap m;
        if (!Build(&m, static_cast<int>(state.range(0)), path)) {
            state.SkipWithError("map file could not be written");
            Close(&m);
            return;
        }
        Close(&m);
        std::remove(path.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteRegions)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 random rectangles, each searched through the tree and by a full scan
// of the object bounds; the counters show both times in the same run.
void BM_SearchTreeAgainstScan(benchmark::State& state) {
    static BenchMap m;
    static bool built = false;
    if (!built) {
        if (!Build(&m, 100000, Folder() + "/search.map")) {
            state.SkipWithError("map file could not be written");
            return;
        }
        built = true;
    }
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::int32_t> pos(-100000000, 100000000), size(1000, 2000000);
    std::vector<IntRect> areas(10000);
    for (IntRect& a : areas) {
        std::int32_t x = pos(rng), y = pos(rng);
        a = IntRect{x, y, x + size(rng), y + size(rng)};
    }
    double treeSeconds = 0, scanSeconds = 0;
    std::int64_t mismatches = 0;
    for (auto _ : state) {
        for (IntRect& a : areas) {
            auto t0 = std::chrono::steady_clock::now();
            MapTreeScan scan;
            MapTreeScanInit(&scan, 0);
            std::int64_t found = 0;
            std::int32_t position = 0;
            while (MapTreeSearchNext(&scan, &m.mf, 0, Overlaps, &a, nullptr, &position)) ++found;
            auto t1 = std::chrono::steady_clock::now();
            std::int64_t expected = 0;
            for (std::size_t i = 1; i < m.bounds.size(); ++i)
                if (RectsOverlap(&m.bounds[i], &a)) ++expected;
            auto t2 = std::chrono::steady_clock::now();
            treeSeconds += std::chrono::duration<double>(t1 - t0).count();
            scanSeconds += std::chrono::duration<double>(t2 - t1).count();
            if (found != expected) ++mismatches;
        }
    }
    state.counters["tree_ms"] = treeSeconds * 1000;
    state.counters["scan_ms"] = scanSeconds * 1000;
    state.counters["mismatches"] = static_cast<double>(mismatches);
}
BENCHMARK(BM_SearchTreeAgainstScan)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
