// Map-file R-tree: writing regions, and rectangle searches through the tree
// against a brute-force scan of the same objects and SQLite's R*Tree.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/benchfolder.h"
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
    // The static initialiser runs the lambda on the first call only, so the runtime and the file
    // cache are up before a benchmark makes its first file, and later calls return the same path.
    static std::string folder = [] {
        char why[256];
        RuntimeStart(why, sizeof why);
        if (!FileCachePresent()) FileCacheInit();
        return BenchTempFolder("orvane-bench-rtree");
    }();
    return folder;
}

// One open map file together with the data its searches are checked against. Rows count from 1, so
// element 0 of both vectors is filler and loops over them start at 1.
struct BenchMap {
    FileHandle h = 0;
    MapFileState mf{};
    std::vector<std::int32_t> ids;  // row -> address
    std::vector<IntRect> bounds;    // row -> bounds
};

// Callback for MapTreeInsert, which gets the BenchMap as its data pointer. The vector grows on
// demand: row 5 on an empty vector resizes it to 6. A second call for the same row replaces the
// earlier address.
int Store(std::int32_t row, std::int32_t address, void* data) {
    auto* m = static_cast<BenchMap*>(data);
    if (static_cast<std::size_t>(row) >= m->ids.size()) m->ids.resize(static_cast<std::size_t>(row) + 1, 0);
    m->ids[static_cast<std::size_t>(row)] = address;
    return 1;
}

// Predicate for MapTreeSearchNext, with the search area as the data pointer. It uses the same
// RectsOverlap as the brute-force scan, so a difference in counts comes from the tree walk and not
// from a different test.
int Overlaps(const IntRect* rect, int, void* data) {
    return RectsOverlap(rect, static_cast<const IntRect*>(data)) ? 1 : 0;
}

// Fills a new map file with count random rectangles as rows 1 to count and leaves it open for
// searching. The caller closes it with Close, also after a false return, since the handle may
// already have been made.
bool Build(BenchMap* m, int count, const std::string& path) {
    std::remove(path.c_str());
    m->h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    if (m->h <= 0 || FileOpen(m->h, kFileAccessCreate, nullptr) < 0) return false;
    m->mf.file = m->h;
    if (!MapFileFormat(&m->mf)) return false;
    // The fixed seed gives the same rectangles on each build, so runs can be compared.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> pos(-100000000, 100000000), size(10, 20000);
    // One element more than count, because the row number is the index: 100,000 objects need
    // 100,001 elements.
    m->bounds.assign(static_cast<std::size_t>(count) + 1, IntRect{});
    MemHandle handle = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&handle, &o, kObjRegion, 0)) return false;
    for (int i = 1; i <= count; ++i) {
        // One object serves for all the regions, so its kind is set anew before the next ring is
        // added.
        ObjSetKind(o, kObjRegion, 0);
        // The draws happen in the order written, which keeps the sequence repeatable. The largest
        // corner is 100,000,000 + 20,000 = 100,020,000, well within 32 bits.
        std::int32_t x = pos(rng), y = pos(rng), w = size(rng), hgt = size(rng);
        IntPoint ring[] = {{x, y}, {x + w, y}, {x + w, y + hgt}, {x, y + hgt}};
        int idx = 0;
        if (!ObjAddSection(o, 4, &idx) || !ObjInsertNodes(o, idx, 0, ring, 4)) return false;
        // The bounds must follow the new nodes before the insert, and they are also what is copied
        // below as the reference for the scan and SQLite.
        ObjUpdateBounds(o);
        if (!MapTreeInsert(&m->mf, o, i, Store, m)) return false;
        m->bounds[static_cast<std::size_t>(i)] = o->bounds;
    }
    FreeMapObject(&handle);
    return true;
}

// Zeroing the handle makes a second call do nothing.
void Close(BenchMap* m) {
    if (m->h > 0) {
        FileClose(m->h);
        FileRelease(m->h);
    }
    m->h = 0;
}

// Each iteration times the whole job: creating the file, making and inserting the regions, closing
// and deleting. Items processed is the region count, so the rate reads as regions per second.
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

// Random search rectangles covering a given share of the map (range(0) in
// hundredths of a percent: 100 is 1%, 1 is 0.01%), each searched through the
// map file's tree, by a full scan of the object bounds, and through SQLite's
// R*Tree over the same rectangles (in memory, integer coordinates), the three
// interleaved per rectangle. All three must find the same objects. Counters:
// tree_ms, scan_ms, sqlite_ms, ratio = tree / SQLite, scan_over_tree.
void BM_SearchTree(benchmark::State& state) {
    // Static, so the runs for both arguments search the same map and database and only the first
    // pays for building them. The flag is set last, after both are filled.
    static BenchMap m;
    static bool built = false;
    static sqlite3* db = nullptr;
    if (!built) {
        if (!Build(&m, 100000, Folder() + "/search.map")) {
            state.SkipWithError("map file could not be written");
            return;
        }
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE VIRTUAL TABLE r USING rtree_i32(id, x1, x2, y1, y2)", nullptr, nullptr,
                     nullptr);
        // One transaction around all the inserts, as otherwise SQLite would commit after each row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO r VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
        // The R*Tree id is the row number. Its columns take the minimum and maximum of one axis
        // and then of the other, hence x1, x2, y1, y2.
        for (std::size_t i = 1; i < m.bounds.size(); ++i) {
            const IntRect& b = m.bounds[i];
            sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i));
            sqlite3_bind_int(ins, 2, b.x1);
            sqlite3_bind_int(ins, 3, b.x2);
            sqlite3_bind_int(ins, 4, b.y1);
            sqlite3_bind_int(ins, 5, b.y2);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        built = true;
    }
    // The share is of the area, so the side takes its square root: range(0) = 100 gives 0.01, root
    // 0.1, and a side of about 20,000,000 on a map 200,000,000 wide.
    const double share = static_cast<double>(state.range(0)) / 10000.0;
    const std::int32_t side = static_cast<std::int32_t>(std::sqrt(share) * 200000000.0);
    // Small areas get more searches, 5000 against 200, as each one takes less time.
    const int count = state.range(0) >= 100 ? 200 : 5000;
    std::mt19937 rng(11);
    // The upper limit is lowered by the side, so the whole rectangle stays inside the map.
    std::uniform_int_distribution<std::int32_t> pos(-100000000, 100000000 - side);
    std::vector<IntRect> areas(static_cast<std::size_t>(count));
    for (IntRect& a : areas) {
        std::int32_t x = pos(rng), y = pos(rng);
        a = IntRect{x, y, x + side, y + side};
    }
    sqlite3_stmt* q = nullptr;
    // Two rectangles meet when each starts no later than the other ends, on both axes; shared
    // edges count. The parameters are x1, x2, y1, y2 of the area.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM r WHERE x2 >= ?1 AND x1 <= ?2 AND y2 >= ?3 AND y1 <= ?4", -1,
                       &q, nullptr);
    double treeSeconds = 0, scanSeconds = 0, sqliteSeconds = 0;
    std::int64_t mismatches = 0, total = 0;
    for (auto _ : state) {
        for (IntRect& a : areas) {
            auto t0 = std::chrono::steady_clock::now();
            // The scan state carries the search from one call to the next, so each rectangle
            // starts with a fresh one. Each successful call adds one object to the count.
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
            sqlite3_bind_int(q, 1, a.x1);
            sqlite3_bind_int(q, 2, a.x2);
            sqlite3_bind_int(q, 3, a.y1);
            sqlite3_bind_int(q, 4, a.y2);
            // No count can be -1, so a query that returns no row shows up as a mismatch.
            std::int64_t fromSqlite = -1;
            if (sqlite3_step(q) == SQLITE_ROW) fromSqlite = sqlite3_column_int64(q, 0);
            sqlite3_reset(q);
            auto t3 = std::chrono::steady_clock::now();
            treeSeconds += std::chrono::duration<double>(t1 - t0).count();
            scanSeconds += std::chrono::duration<double>(t2 - t1).count();
            sqliteSeconds += std::chrono::duration<double>(t3 - t2).count();
            if (found != expected || fromSqlite != expected) ++mismatches;
            total += expected;
        }
    }
    sqlite3_finalize(q);
    // The times are sums over all rectangles, so the millisecond counters are per pass of count
    // searches; only found_per_search is divided by count as well.
    double n = static_cast<double>(state.iterations());
    state.counters["found_per_search"] = static_cast<double>(total) / (n * count);
    state.counters["tree_ms"] = treeSeconds * 1000 / n;
    state.counters["scan_ms"] = scanSeconds * 1000 / n;
    state.counters["sqlite_ms"] = sqliteSeconds * 1000 / n;
    state.counters["ratio"] = sqliteSeconds > 0 ? treeSeconds / sqliteSeconds : 0;
    state.counters["scan_over_tree"] = treeSeconds > 0 ? scanSeconds / treeSeconds : 0;
    if (mismatches) state.SkipWithError("the tree, the scan and SQLite found different objects");
}
BENCHMARK(BM_SearchTree)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
