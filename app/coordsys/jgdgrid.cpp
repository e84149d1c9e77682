// Japanese grid table: mesh codes, the four corner meshes of a point, the
// 100-entry ring cache, bilinear shifts and the iterative inverse.
#include "coordsys/jgdgrid.h"

#include <cmath>
#include <cstring>
#include <new>

#include "coordsys/coordsys.h"
#include "coordsys/datumgrid.h"
#include "core/registry.h"
#include "geometry/rect.h"

namespace {

constexpr int kCacheSize = 100;

// Mesh indices: first level p (latitude), q (longitude); second r, s (0..7);
// third t, u (0..9).
struct MeshIndex {
    int p, r, t, q, s, u;
};

}  // namespace

// The parts of the state the header declares (so not file-local either).
struct JgdCacheEntry {
    // Tells a filled slot from an empty one, whose zeroed code would otherwise be compared too.
    bool used;
    std::int32_t code;
    double lonShift, latShift;
};

struct JgdCorners {
    std::int32_t codes[4];  // south-west, south-east, north-east, north-west
    double latShift[4], lonShift[4];
    double fracLat, fracLon;
};

// loaded means that a source is set and cache and work are allocated; triedFailed makes a failed
// load final for this state. NewState clears the whole record with memset, so its fields must stay
// plain data.
struct JgdGridState {
    bool triedFailed;
    bool loaded;
    JgdMeshSource source;
    JgdCacheEntry* cache;
    int nextSlot;
    JgdCorners* work;
    long sourceLookups;
};

namespace {

JgdGridState* gActiveJgdGrid = nullptr;

// Latitude and longitude digits alternate by level: p 53, q 39, r 4, s 5, t 5, u 8 make 53394558.
std::int32_t CodeOf(const MeshIndex& m) {
    return m.p * 1000000 + m.q * 10000 + m.r * 1000 + m.s * 100 + m.t * 10 + m.u;
}

// A third-level index of 10 carries into the second level, an 8 there into
// the first.
void CarryLat(MeshIndex* m) {
    if (m->t >= 10) {
        m->t = 0;
        if (++m->r >= 8) {
            m->r = 0;
            ++m->p;
        }
    }
}
void CarryLon(MeshIndex* m) {
    if (m->u >= 10) {
        m->u = 0;
        if (++m->s >= 8) {
            m->s = 0;
            ++m->q;
        }
    }
}

// Splits a position into mesh indices and the fractions within the smallest mesh, 1/120 degree
// high and 1/80 wide. Latitude 35.71 gives p 53, r 4, t 5 and fraction 0.2; longitude 139.73 gives
// q 39, s 5, u 8 and 0.4.
MeshIndex IndexOf(double lon, double lat, double* fracLat, double* fracLon) {
    MeshIndex m;
    m.p = static_cast<int>(1.5 * lat);
    m.r = static_cast<int>((1.5 * lat - m.p) * 8);
    m.t = static_cast<int>((12 * lat - 8 * m.p - m.r) * 10);
    m.q = static_cast<int>(lon - 100);
    m.s = static_cast<int>((lon - 100 - m.q) * 8);
    m.u = static_cast<int>(((lon - 100 - m.q) * 8 - m.s) * 10);
    // Rounding in the products can yield 10 for a third-level index. The carry must come before
    // the fractions, which are measured from the final indices.
    CarryLat(&m);
    CarryLon(&m);
    double fl = 120 * lat - 80 * m.p - 10 * m.r - m.t;
    double fo = 80 * (lon - 100 - m.q) - 10 * m.s - m.u;
    // A carry can leave a rounding residue just below 0.
    *fracLat = fl < 0 ? 0 : (fl > 1 ? 1 : fl);
    *fracLon = fo < 0 ? 0 : (fo > 1 ? 1 : fo);
    return m;
}

void JgdMeshCodes(JgdCorners* w, double lon, double lat) {
    MeshIndex sw = IndexOf(lon, lat, &w->fracLat, &w->fracLon);
    MeshIndex se = sw, ne = sw, nw = sw;
    // On a mesh edge the fraction is 0 and the neighbour has no weight, so the same code is
    // repeated and no mesh beyond is looked up. Otherwise u 9 with s 7 steps to u 0, s 0 and the
    // next q.
    if (w->fracLon != 0) {
        ++se.u;
        CarryLon(&se);
        ++ne.u;
        CarryLon(&ne);
    }
    if (w->fracLat != 0) {
        ++ne.t;
        CarryLat(&ne);
        ++nw.t;
        CarryLat(&nw);
    }
    w->codes[0] = CodeOf(sw);
    w->codes[1] = CodeOf(se);
    w->codes[2] = CodeOf(ne);
    w->codes[3] = CodeOf(nw);
}

bool JgdCacheFind(const JgdGridState* st, std::int32_t code, double* lat, double* lon) {
    for (int i = 0; i < kCacheSize; ++i) {
        const JgdCacheEntry& e = st->cache[i];
        if (e.used && e.code == code) {
            *lat = e.latShift;
            *lon = e.lonShift;
            return true;
        }
    }
    return false;
}

void JgdCacheAdd(JgdGridState* st, std::int32_t code, double lat, double lon) {
    // The fields take longitude before latitude, the reverse of the parameters. After slot 99 the
    // ring returns to 0 and overwrites the oldest entry.
    st->cache[st->nextSlot] = {true, code, lon, lat};
    st->nextSlot = (st->nextSlot + 1) % kCacheSize;
}

bool JgdLookupMesh(JgdGridState* st, std::int32_t code, double* lat, double* lon) {
    if (JgdCacheFind(st, code, lat, lon)) return true;
    // Counts each cache miss, whether or not the source has the mesh. A failed lookup is not
    // cached, so the same code asks the source again.
    ++st->sourceLookups;
    if (!st->source.lookup || !st->source.lookup(st->source.context, code, lat, lon)) return false;
    JgdCacheAdd(st, code, *lat, *lon);
    return true;
}

// The shifts at the four corners of the work record's cell, south-west first.
bool JgdFetchCorners(JgdGridState* st) {
    JgdCorners* w = st->work;
    for (int i = 0; i < 4; ++i)
        if (!JgdLookupMesh(st, w->codes[i], &w->latShift[i], &w->lonShift[i])) return false;
    return true;
}

bool JgdForward(JgdGridState* st, const DPoint& in, DPoint* out) {
    JgdCorners* w = st->work;
    std::memset(w, 0, sizeof *w);
    // Inclusive limits in degrees; the negated form also refuses NaN.
    if (!(in.x >= 120 && in.x <= 154 && in.y >= 20 && in.y <= 46)) return false;
    JgdMeshCodes(w, in.x, in.y);
    if (!JgdFetchCorners(st)) return false;
    // u runs north and v east. With 0.2 and 0.4 the weights are 0.48 south-west, 0.32 south-east,
    // 0.08 north-east and 0.12 north-west.
    double u = w->fracLat, v = w->fracLon;
    auto blend = [&](const double* d) {
        return (1 - u) * (v * d[1] + (1 - v) * d[0]) + u * (v * d[2] + (1 - v) * d[3]);
    };
    // Shifts are in arc seconds, so 12 adds 12 / 3600, about 0.00333 degrees.
    out->x = in.x + blend(w->lonShift) / 3600;
    out->y = in.y + blend(w->latShift) / 3600;
    return true;
}

// The grid is indexed by Tokyo position, so the way back starts from a closed-form guess and
// leaves InvertGridShift to work through JgdForward. On failure out gets its old value back.
bool JgdInverse(JgdGridState* st, const DPoint& target, DPoint* out) {
    DPoint saved = *out;
    DatumRec grs, tokyo;
    DatumLookup(152, &grs);
    DatumLookup(1015, &tokyo);
    EllipsoidParams ge, te;
    EllipsoidLookup(grs.ellipsoid, &ge);
    EllipsoidLookup(tokyo.ellipsoid, &te);
    DPoint guess;
    DatumShiftGeneral(&target, &grs, &ge, &guess, &tokyo, &te, 1);
    auto forward = [&](const DPoint& g0, DPoint* p) { return JgdForward(st, g0, p); };
    if (InvertGridShift(forward, target, guess, out)) return true;
    *out = saved;
    return false;
}

JgdGridState* NewState() {
    JgdGridState* st = new (std::nothrow) JgdGridState();
    if (!st) return nullptr;
    std::memset(st, 0, sizeof *st);
    return st;
}

// Opens the table at first use rather than at start-up; after one failure the flag spares later
// points another attempt.
bool Ready(JgdGridState* st) {
    if (!st) return false;
    if (!st->loaded && !st->triedFailed) JgdGridLoad(st);
    return st->loaded;
}

bool AllocateWork(JgdGridState* st) {
    // If one allocation fails, the other stays in the state for JgdGridClose to free.
    st->cache = new (std::nothrow) JgdCacheEntry[kCacheSize]();
    st->work = new (std::nothrow) JgdCorners();
    return st->cache && st->work;
}

}  // namespace

std::int32_t JgdMeshCode(double lon, double lat) {
    double fl, fo;
    return CodeOf(IndexOf(lon, lat, &fl, &fo));
}

Flag16 JgdGridOpen(JgdGridState** out) {
    *out = nullptr;
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 1, "JGD2000", kRegReadNumber);
    if (ReadRegistryValue(nullptr, 0) == 0) return 0;
    char path[512];
    if (!CSysFindSupportFile("jgd2000.tab", path, sizeof path)) return 0;
    // Finding the file is enough here: the state stays unloaded until Ready calls JgdGridLoad.
    JgdGridState* st = NewState();
    if (!st) return 0;
    // The previous state is closed only once the new one exists; pointers to it held elsewhere are
    // dead from here.
    if (gActiveJgdGrid && gActiveJgdGrid != st) JgdGridClose(gActiveJgdGrid);
    gActiveJgdGrid = st;
    *out = st;
    return 1;
}

Flag16 JgdGridOpenWithSource(const JgdMeshSource* source, JgdGridState** out) {
    *out = nullptr;
    JgdGridState* st = NewState();
    if (!st) return 0;
    st->source = *source;
    // When this fails loaded is still false, so JgdGridClose does not close the source, which
    // remains the caller's.
    if (!AllocateWork(st)) {
        JgdGridClose(st);
        return 0;
    }
    st->loaded = true;
    if (gActiveJgdGrid && gActiveJgdGrid != st) JgdGridClose(gActiveJgdGrid);
    gActiveJgdGrid = st;
    *out = st;
    return 1;
}

Flag16 JgdGridLoad(JgdGridState* st) {
    if (st->loaded) return 1;
    if (st->triedFailed) return 0;
    char path[512];
    JgdMeshSource src = {};
    if (CSysFindSupportFile("jgd2000.tab", path, sizeof path) && JgdTableOpen(path, &src)) {
        st->source = src;
        if (AllocateWork(st)) {
            st->loaded = true;
            return 1;
        }
        // JgdGridClose closes a source only when loaded is set, so this one must be closed and
        // cleared here.
        if (src.close) src.close(src.context);
        st->source = JgdMeshSource{};
    }
    st->triedFailed = true;
    return 0;
}

Flag16 JgdGridLoadFailed(const JgdGridState* st) {
    return st && st->triedFailed ? 1 : 0;
}

void JgdGridClose(JgdGridState* st) {
    if (!st) return;
    if (st->loaded && st->source.close) st->source.close(st->source.context);
    delete[] st->cache;
    delete st->work;
    if (gActiveJgdGrid == st) gActiveJgdGrid = nullptr;
    delete st;
}

JgdGridState* JgdGridActive() {
    return gActiveJgdGrid;
}

long JgdSourceLookups(const JgdGridState* st) {
    return st ? st->sourceLookups : 0;
}

Flag16 JgdToJgd2000(JgdGridState* st, const DPoint* in, DPoint* out) {
    if (!Ready(st)) return 0;
    // Working through r leaves *out alone when the grid cannot serve.
    DPoint p = *in, r;
    if (!JgdForward(st, p, &r)) return 0;
    *out = r;
    return 1;
}

Flag16 JgdToTokyo(JgdGridState* st, const DPoint* in, DPoint* out) {
    if (!Ready(st)) return 0;
    DPoint p = *in;
    return JgdInverse(st, p, out) ? 1 : 0;
}

Flag16 DatumShiftJapaneseGrid(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll,
                              DPoint* out, const DatumRec* dst, const EllipsoidParams* dstEll,
                              std::uint32_t count) {
    JgdGridState* st = gActiveJgdGrid;
    if (!st) return 0;
    auto isZero = [](const DatumRec* d) { return DatumIsGrs80Zero(d) || DatumIsWgs84Zero(d); };
    auto isTokyo = [](const DatumRec* d) { return DatumIsTokyo(d) || DatumIsTokyoRegional(d); };
    bool toTokyo = isZero(src) && isTokyo(dst);
    bool toJgd = isTokyo(src) && isZero(dst);
    if (!toTokyo && !toJgd) return 0;
    // From here the pair is claimed and the result is 1 even if the table cannot be loaded; the
    // points then go through the fixed record whatever DatumShiftSetTokyoFixed was told.
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p = in[i];
        Flag16 ok = toTokyo ? JgdToTokyo(st, &p, &out[i]) : JgdToJgd2000(st, &p, &out[i]);
        // Where the grid cannot serve, the fixed Tokyo regional record.
        if (!ok) DatumShiftFixedTokyo(&p, src, srcEll, &out[i], dst, dstEll, 1);
    }
    return 1;
}
