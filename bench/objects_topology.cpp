// Union of 10,000 regions and buffers of 10,000 polylines through the topology
// session (map objects in, map objects out), against the same work done with
// GEOS directly on the same coordinates, interleaved in one run.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/measure.h"
#include "core/memory.h"
#include "geometry/objderived.h"
#include "toposession/topology.h"

namespace {

using Clock = std::chrono::steady_clock;
// Both generators lay this count out in rows of 100, and the topology sessions are opened with it.
constexpr int kCount = 10000;

// Holds either the corners of a polygon or the nodes of a polyline. A polygon's first corner is
// not repeated here; GeosOf closes the ring itself.
struct Ring {
    std::vector<IntPoint> nodes;
};

// A 100 x 100 grid of squares, each overlapping its right and upper neighbours.
std::vector<Ring> Squares() {
    std::vector<Ring> out;
    for (int i = 0; i < kCount; ++i) {
        std::int32_t x = (i % 100) * 10, y = (i / 100) * 10;
        // Sides of 12 on a step of 10 leave strips of 2 shared with the neighbours and no holes.
        // The union is one square of side 99 * 10 + 12 = 1002, so its area is 1,004,004.
        out.push_back(Ring{{{x, y}, {x + 12, y}, {x + 12, y + 12}, {x, y + 12}}});
    }
    return out;
}

// Short zig-zag polylines of eight nodes, apart from each other.
std::vector<Ring> Zigzags() {
    std::vector<Ring> out;
    for (int i = 0; i < kCount; ++i) {
        // Large enough that results rounded to whole internal units keep their area.
        std::int32_t x = (i % 100) * 100000, y = (i / 100) * 100000;
        // A line spans 56,000 by 8,000 on a step of 100,000, leaving gaps of 44,000 across and
        // 92,000 up. Buffers of 3,000 therefore do not touch, and their summed areas equal the
        // area of their union.
        Ring r;
        for (int k = 0; k < 8; ++k) r.nodes.push_back({x + 8000 * k, y + (k % 2) * 8000});
        out.push_back(r);
    }
    return out;
}

// Builds a one-section object and returns its handle, which the caller must release with
// FreeMapObject. o is the working pointer for filling it; ObjRecalc runs after the nodes are in,
// so that it sees the finished section.
MemHandle MakeObject(const Ring& r, ObjectKind kind) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    NewMapObject(&h, &o, kind, 0);
    int idx = 0;
    ObjAddSection(o, static_cast<std::int32_t>(r.nodes.size()), &idx);
    ObjInsertNodes(o, idx, 0, r.nodes.data(), static_cast<std::int32_t>(r.nodes.size()));
    ObjRecalc(o, 1);
    return h;
}

// The caller owns the returned geometry alone: GEOS takes over the coordinate sequence when it
// makes the line or ring, and the ring when it makes the polygon.
GEOSGeometry* GeosOf(GEOSContextHandle_t h, const Ring& r, bool polygon) {
    std::size_t n = r.nodes.size() + (polygon ? 1 : 0);
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(n), 2);
    for (std::size_t i = 0; i < n; ++i) {
        // The index wraps to close a polygon, as GEOS requires of a linear ring: a square has n =
        // 5 and reads nodes 0, 1, 2, 3, 0. For a line n equals the node count and nothing wraps.
        const IntPoint& p = r.nodes[i % r.nodes.size()];
        GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), p.x, p.y);
    }
    if (!polygon) return GEOSGeom_createLineString_r(h, s);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Running totals that reach AddArea through an untyped pointer. cs is borrowed and has no default,
// so a Sum must be built with a coordinate system that outlives the run.
struct Sum {
    double area = 0;
    int count = 0;
    const CoordSysRec* cs;
};

// Receives the results of TopoRunRules; data is the Sum handed to that call. The result object and
// its ids are released here, so nothing but the totals outlives the call, and the area has to be
// read before FreeMapObject.
Flag16 AddArea(void* data, void* result, TopoIds* ids) {
    auto* s = static_cast<Sum*>(data);
    auto* h = static_cast<MemHandle*>(result);
    TopoFreeIds(&ids);
    s->area += ObjArea(static_cast<MapObject*>(*h), s->cs, CSysGetUnits(s->cs), 1, nullptr);
    ++s->count;
    FreeMapObject(h);
    return 1;
}

}  // namespace

// The map objects are made once, outside the timing, and reused by each iteration, while the GEOS
// geometries are built inside the GEOS time. Both timed stretches include measuring the area and
// releasing the result.
static void BM_UnionOfRegions(benchmark::State& state) {
    CoordSysRec cs;
    CSysInitPlain(&cs);
    std::vector<Ring> squares = Squares();
    std::vector<MemHandle> objects;
    for (const Ring& r : squares) objects.push_back(MakeObject(r, kObjRegion));
    GEOSContextHandle_t h = GEOS_init_r();
    double ours = 0, theirs = 0, areaOurs = 0, areaTheirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // A session serves one iteration: open, add the objects under ids counted from 1, run,
        // close. The result is still measured after the close, so it must not depend on the
        // session.
        MemHandle session = nullptr;
        TopoSessionOpen(&session, 0, 0, &cs, kCount);
        for (std::size_t i = 0; i < objects.size(); ++i)
            TopoAddObject(&session, static_cast<MapObject*>(objects[i]), 0, 1,
                          static_cast<std::int32_t>(i + 1), 0, 0, nullptr);
        MemHandle result = nullptr;
        TopoRunToObject(&session, 0, &result, 1);
        TopoSessionClose(&session);
        // A missing result becomes -1, which cannot pass the comparison after the loop.
        areaOurs = result ? ObjArea(static_cast<MapObject*>(result), &cs, CSysGetUnits(&cs), 1, nullptr) : -1;
        FreeMapObject(&result);
        auto t1 = Clock::now();
        std::vector<GEOSGeometry*> parts;
        for (const Ring& r : squares) parts.push_back(GeosOf(h, r, true));
        // The collection takes over the geometries in parts, so destroying it releases them too.
        // The union is a separate geometry and needs its own destroy.
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                        static_cast<unsigned>(parts.size()));
        GEOSGeometry* u = GEOSUnaryUnion_r(h, all);
        GEOSArea_r(h, u, &areaTheirs);
        GEOSGeom_destroy_r(h, u);
        GEOSGeom_destroy_r(h, all);
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
    }
    // For an area of 1,004,004 the allowance is about one square unit. The areas come from the
    // last iteration; earlier ones are not compared.
    if (std::fabs(areaOurs - areaTheirs) > 1e-6 * areaTheirs) state.SkipWithError("the two unions differ");
    state.counters["ours_s"] = ours / state.iterations();
    state.counters["geos_s"] = theirs / state.iterations();
    state.counters["ratio"] = ours / theirs;
    state.counters["area"] = areaOurs;
    // Released after the loop because the iterations share these objects. The GEOS context goes
    // last, once its geometries are destroyed.
    for (MemHandle& o : objects) FreeMapObject(&o);
    GEOS_finish_r(h);
}
BENCHMARK(BM_UnionOfRegions)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each polyline is buffered by itself on both sides. The session hands its regions to AddArea one
// at a time, and the GEOS loop destroys a buffer as soon as its area is added, so neither side
// gathers the buffers up.
static void BM_BufferOfPolylines(benchmark::State& state) {
    CoordSysRec cs;
    CSysInitPlain(&cs);
    std::vector<Ring> lines = Zigzags();
    std::vector<MemHandle> objects;
    for (const Ring& r : lines) objects.push_back(MakeObject(r, kObjPolyline));
    GEOSContextHandle_t h = GEOS_init_r();
    double ours = 0, theirs = 0, areaTheirs = 0;
    Sum sum{0, 0, &cs};
    for (auto _ : state) {
        auto t0 = Clock::now();
        MemHandle session = nullptr;
        TopoSessionOpen(&session, 1, 0, &cs, kCount);
        // 3000 is the buffer distance also given to GEOSBuffer_r. GEOS counts segments per quarter
        // circle, so its 3 makes 12 for a full circle, the 12 passed here. Change these pairs
        // together or the areas will drift apart.
        TopoSetTolerances(&session, 3000, CSysGetUnits(&cs), 1, 12, 0, 0);
        for (std::size_t i = 0; i < objects.size(); ++i)
            TopoAddObject(&session, static_cast<MapObject*>(objects[i]), 0, 1,
                          static_cast<std::int32_t>(i + 1), 0, 0, nullptr);
        // Starts the totals afresh for this iteration; without it three iterations would leave a
        // count of 30,000 and fail the check against kCount.
        sum = Sum{0, 0, &cs};
        TopoRunRules(&session, 2, AddArea, &sum, 1, nullptr);
        TopoSessionClose(&session);
        auto t1 = Clock::now();
        areaTheirs = 0;
        for (const Ring& r : lines) {
            GEOSGeometry* g = GeosOf(h, r, false);
            GEOSGeometry* b = GEOSBuffer_r(h, g, 3000, 3);
            double a = 0;
            GEOSArea_r(h, b, &a);
            areaTheirs += a;
            GEOSGeom_destroy_r(h, b);
            GEOSGeom_destroy_r(h, g);
        }
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
    }
    // Our regions come back on whole internal units, so areas agree to rounding.
    if (sum.count != kCount || std::fabs(sum.area - areaTheirs) > 1e-4 * areaTheirs)
        state.SkipWithError(("the two buffer sets differ: " + std::to_string(sum.count) + " " +
                             std::to_string(sum.area) + " " + std::to_string(areaTheirs))
                                .c_str());
    // The sums of seconds are averaged per iteration, while the ratio divides the two totals
    // directly; a ratio above 1 means the session took longer than GEOS.
    state.counters["ours_s"] = ours / state.iterations();
    state.counters["geos_s"] = theirs / state.iterations();
    state.counters["ratio"] = ours / theirs;
    for (MemHandle& o : objects) FreeMapObject(&o);
    GEOS_finish_r(h);
}
BENCHMARK(BM_BufferOfPolylines)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the same work through the Objects engine, as statements ----------------
// Tables in a planar system; the union and the buffer run as Create Object As
// statements over 10,000 rows, against GEOS called directly on the same
// coordinates in the same run. Peak memory is the process's high-water mark.

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "bench/benchfolder.h"
#include "coordsys/hooks.h"
#include "coordsys/sessioncs.h"
#include "core/hooks.h"
#include "kestrel/hooks.h"
#include "kestrel/runstate.h"
#include "objects/objengine.h"
#include "tables/hooks.h"
#include "tables/rowedit.h"
#include "tables/rowpass.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// Set by Start. MakeTable builds its paths from it, so Start has to come first, as it does in both
// statement benchmarks.
std::string gDir;

// Brings up the statement engine once for the process; the second benchmark finds started set and
// goes straight on. The environment is prepared before CoreStart so that start-up code can see it.
bool Start() {
    static bool started = false;
    if (started) return true;
    gDir = BenchTempFolder("orvane-bench-topology");
    // Overwrites an inherited value, keeping the benchmark to a registry in its own folder. The Qt
    // platform below is set without overwriting, so a choice made by the caller stands.
    setenv("ORVANE_REGISTRY", (gDir + "/registry.txt").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char why[256];
    if (!CoreStart(why, sizeof why) || !ObjScratchInit()) return false;
    CoordSysStart();
    TablesStart();
    KestrelStart();
    started = true;
    // Same units and bounds as the maps made by MakeTable. The data fits well inside: squares
    // reach 1,002 m and zig-zags 9,956 m.
    return RunStatements("Set CoordSys NonEarth Units \"m\" Bounds (-100000, -100000) (2000000, 2000000)", 0,
                         0, nullptr) == 1;
}

// Success is exactly 1; other return values count as failure.
bool Run(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

// Clears the files of an earlier table of this name first; a file that is not there makes
// std::remove fail, which is harmless and ignored. The map statement runs only if the table was
// created.
bool MakeTable(const std::string& name) {
    for (const char* ext : {".tab", ".dat", ".map", ".id"}) std::remove((gDir + "/" + name + ext).c_str());
    return Run("Create Table " + name + " (Name Char(10)) File \"" + gDir + "/" + name + "\"") &&
           Run("Create Map For " + name +
               " CoordSys NonEarth Units \"m\" Bounds (-100000, -100000) (2000000, 2000000)");
}

TableRec* TableNamed(const std::string& name) {
    TableRec* t = nullptr;
    return FindTableByNameEx(name.c_str(), nullptr, &t, 1) ? t : nullptr;
}

// Rows of objects written straight through the row pass (set-up only); they
// stay in the table's pending edit, which the statements read like the files.
bool Fill(const std::string& name, const std::vector<Ring>& rings, ObjectKind kind, double scale) {
    // The table must be open and empty: the row count at the end is compared with the number of
    // rings alone.
    TableRec* t = TableNamed(name);
    if (!t) return false;
    BaseTableRec* base = TableObjectBase(t);
    std::uint8_t index = 0;
    // Interned once for the whole table; the index goes into each object value to tie it to the
    // table's coordinate system.
    CoordSysTableIntern(&base->mapPart.coordsys, &index);
    for (const Ring& r : rings) {
        std::vector<DPoint> d;
        // scale turns ring units into metres before the conversion to the table's internal
        // integers. Squares use 1.0, so a side of 12 is 12 m; zig-zags use 0.001, so a step of
        // 8000 is 8 m.
        for (const IntPoint& p : r.nodes) d.push_back({p.x * scale, p.y * scale});
        std::vector<IntPoint> in(d.size());
        CSysCoordsToInt(d.data(), in.data(), &base->mapPart.coordsys, static_cast<std::uint32_t>(d.size()));
        MemHandle h = MakeObject(Ring{in}, kind);
        ValueCell v{};
        MakeObjectValue(static_cast<MapObject*>(h), index, &v);
        // The object goes once the value is made; from here on the value alone carries it into the
        // row.
        FreeMapObject(&h);
        ColumnAssignment a{};
        a.column = 255;
        a.valueKind = kAssignLiteral;
        a.value = v;
        std::int32_t last = 0;
        bool ok = TableInsertRows(t, &a, nullptr, 0, &last) != 0;
        // a.value is the same struct as v, so it is released through a and not a second time
        // through v. This happens before ok is tested, so a failed insert releases it too.
        FreeValue(&a.value);
        if (!ok) return false;
    }

    return TableRowCount(t) == static_cast<std::int32_t>(rings.size());
}

// Sums over the rows, so it does not matter whether the statement stored one object or many. A
// missing table gives -1 and a cursor that does not open gives 0, and both fail the comparison
// with GEOS.
double OutArea(const std::string& name) {
    TableRec* t = TableNamed(name);
    if (!t) return -1;
    BaseTableRec* base = TableObjectBase(t);
    SearchCursor c;
    double area = 0;
    if (SearchCursorOpen(&c, t)) {
        MapObject o;
        // One object is reused for the rows read: it is initialised before the first fetch, and
        // its data is freed once after the last.
        InitMapObject(&o, kObjNone);
        while (SearchCursorNext(&c, 1, &o, nullptr))
            area += ObjArea(&o, &base->mapPart.coordsys, 21, 1, nullptr);
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    return area;
}

// Linux reports ru_maxrss in kilobytes. The mark does not go down again, so a benchmark's figure
// includes the peaks of those run before it in the same process.
double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

}  // namespace

// The statement alone is timed on our side. Creating the output table, summing its areas and
// closing it fall outside both timed stretches.
static void BM_UnionStatement(benchmark::State& state) {
    if (!Start() || !MakeTable("Squares") || !Fill("Squares", Squares(), kObjRegion, 1.0)) {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<Ring> squares = Squares();
    GEOSContextHandle_t h = GEOS_init_r();
    double ours = 0, theirs = 0, areaOurs = 0, areaTheirs = 0;
    int n = 0;
    for (auto _ : state) {
        // A new name per iteration (UnionOut0, UnionOut1, ...) gives the statement an empty table,
        // so OutArea sees the objects of one run.
        std::string out = "UnionOut" + std::to_string(n++);
        if (!MakeTable(out)) {
            state.SkipWithError("no output table");
            break;
        }
        auto t0 = Clock::now();
        bool ok = Run("Create Object As Union From Squares Into Table " + out);
        auto t1 = Clock::now();
        if (!ok) {
            state.SkipWithError("the statement failed");
            break;
        }
        std::vector<GEOSGeometry*> parts;
        // The rings go in unscaled: Fill stored the squares at scale 1.0, so one ring unit is one
        // metre and the two areas compare directly.
        for (const Ring& r : squares) parts.push_back(GeosOf(h, r, true));
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                        static_cast<unsigned>(parts.size()));
        GEOSGeometry* u = GEOSUnaryUnion_r(h, all);
        GEOSArea_r(h, u, &areaTheirs);
        GEOSGeom_destroy_r(h, u);
        GEOSGeom_destroy_r(h, all);
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
        // The output must be read before its table is closed, as OutArea finds it by name among
        // the open tables.
        areaOurs = OutArea(out);
        CloseTableByName(out.c_str(), 0);
    }
    // Stored on internal units of about a millimetre: the areas agree to that rounding.
    if (std::fabs(areaOurs - areaTheirs) > 1e-4 * areaTheirs)
        state.SkipWithError(
            ("the two unions differ: " + std::to_string(areaOurs) + " " + std::to_string(areaTheirs))
                .c_str());
    state.counters["ours_s"] = ours / state.iterations();
    state.counters["geos_s"] = theirs / state.iterations();
    state.counters["ratio"] = ours / theirs;
    state.counters["peak_mb"] = PeakMegabytes();
    GEOS_finish_r(h);
}
BENCHMARK(BM_UnionStatement)->Unit(benchmark::kMillisecond)->Iterations(3);

// Follows BM_UnionStatement, with the row data in metres and the GEOS data left in ring units a
// thousand times smaller.
static void BM_BufferStatement(benchmark::State& state) {
    // The zig-zags in metres (internal units of the plain system / 1000).
    if (!Start() || !MakeTable("Zigzags") || !Fill("Zigzags", Zigzags(), kObjPolyline, 0.001)) {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<Ring> lines = Zigzags();
    GEOSContextHandle_t h = GEOS_init_r();
    double ours = 0, theirs = 0, areaOurs = 0, areaTheirs = 0;
    int n = 0;
    for (auto _ : state) {
        std::string out = "BufferOut" + std::to_string(n++);
        if (!MakeTable(out)) {
            state.SkipWithError("no output table");
            break;
        }
        auto t0 = Clock::now();
        // Width 3 in metres is the 3000 ring units given to GEOSBuffer_r below, and Resolution 12
        // answers to its 3 segments per quarter circle.
        bool ok = Run("Create Object As Buffer From Zigzags Into Table " + out +
                      " Width 3 Units \"m\" Type Cartesian Resolution 12");
        auto t1 = Clock::now();
        if (!ok) {
            state.SkipWithError("the statement failed");
            break;
        }
        std::vector<GEOSGeometry*> parts;
        for (const Ring& r : lines) {
            GEOSGeometry* g = GeosOf(h, r, false);
            parts.push_back(GEOSBuffer_r(h, g, 3000, 3));
            GEOSGeom_destroy_r(h, g);
        }
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                        static_cast<unsigned>(parts.size()));
        // This GEOS time includes a union of the buffers, which BM_BufferOfPolylines does without.
        // The lines lie too far apart for it to change the area.
        GEOSGeometry* u = GEOSUnaryUnion_r(h, all);
        GEOSArea_r(h, u, &areaTheirs);
        // A ring unit is a thousandth of a metre, so a square unit is 1e-6 of a square metre:
        // 36,000,000 becomes 36. Without this the result could not be compared with OutArea.
        areaTheirs *= 1e-6;  // square metres
        GEOSGeom_destroy_r(h, u);
        GEOSGeom_destroy_r(h, all);
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
        areaOurs = OutArea(out);
        CloseTableByName(out.c_str(), 0);
    }
    if (std::fabs(areaOurs - areaTheirs) > 1e-4 * areaTheirs)
        state.SkipWithError(
            ("the two buffers differ: " + std::to_string(areaOurs) + " " + std::to_string(areaTheirs))
                .c_str());
    state.counters["ours_s"] = ours / state.iterations();
    state.counters["geos_s"] = theirs / state.iterations();
    state.counters["ratio"] = ours / theirs;
    state.counters["peak_mb"] = PeakMegabytes();
    GEOS_finish_r(h);
}
BENCHMARK(BM_BufferStatement)->Unit(benchmark::kMillisecond)->Iterations(3);
