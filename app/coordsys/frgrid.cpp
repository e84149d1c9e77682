// French grid file: a header of six doubles, then 64-byte node records of
// translations, interpolated bilinearly and applied with Molodensky.
#include "coordsys/frgrid.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "coordsys/coordsys.h"
#include "coordsys/datumgrid.h"
#include "core/file.h"
#include "geometry/rect.h"

// Owns the open file; only the header values stay in memory, and each node is read when a point
// needs it.
struct FrenchGrid {
    FileHandle handle;
    double minLon, maxLon, minLat, maxLat, stepLon, stepLat;
};

namespace {

constexpr int kRecord = 64;
constexpr int kHeaderRecords = 3;
FrenchGrid* gActiveFrenchGrid = nullptr;

// Builds the value with the least significant byte first in the file, so the host's byte order
// does not matter.
double F64(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Index of the last node, one less than their count: 0 to 10 by 0.5 gives 20, hence 21 rows.
int LastIndex(double min, double max, double step) {
    return static_cast<int>((max - min) / step);
}
int RowCount(const FrenchGrid* g) {
    return LastIndex(g->minLat, g->maxLat, g->stepLat) + 1;
}

bool ReadAt(FileHandle h, std::int64_t offset, unsigned char* buf, std::int32_t size) {
    // FileSeek takes a 32-bit offset, so the whole block must end within that range.
    if (offset < 0 || offset > 0x7fffffffLL - size) return false;
    if (FileSeek(h, static_cast<std::int32_t>(offset), SEEK_SET) != offset) return false;
    return FileRead(h, buf, size) == size;
}

}  // namespace

Flag16 DatumGridLoadPath(const char* path, FrenchGrid** out) {
    *out = nullptr;
    FileHandle h = FileNewHandle(path, kFileKindAnyName, 0);
    if (h < kFileHandleBase) return 0;
    unsigned char head[kHeaderRecords * kRecord];
    if (FileOpen(h, kFileAccessRead, nullptr) <= 0) {
        FileRelease(h);
        return 0;
    }
    bool ok = ReadAt(h, 0, head, sizeof head);
    // The six doubles start at byte 48. The checks that follow also keep the node counts small
    // enough for the int casts in LastIndex.
    FrenchGrid g = {
        h, F64(head + 48), F64(head + 56), F64(head + 64), F64(head + 72), F64(head + 80), F64(head + 88)};
    // A header that cannot describe a grid is refused rather than read.
    ok = ok && std::isfinite(g.minLon) && std::isfinite(g.maxLon) && std::isfinite(g.minLat) &&
         std::isfinite(g.maxLat) && g.stepLon > 0 && g.stepLat > 0 && g.maxLon > g.minLon &&
         g.maxLat > g.minLat && (g.maxLon - g.minLon) / g.stepLon < 1e6 &&
         (g.maxLat - g.minLat) / g.stepLat < 1e6;
    // A bad header and a failed allocation share one exit, which gives back the handle and leaves
    // the active grid as it was.
    FrenchGrid* grid = ok ? new (std::nothrow) FrenchGrid(g) : nullptr;
    if (!grid) {
        FileClose(h);
        FileRelease(h);
        return 0;
    }
    // The earlier grid is freed only now that its successor is ready; pointers to it held
    // elsewhere are dead from here.
    if (gActiveFrenchGrid && gActiveFrenchGrid != grid) DatumGridFree(gActiveFrenchGrid);
    gActiveFrenchGrid = grid;
    *out = grid;
    return 1;
}

Flag16 DatumGridLoad(FrenchGrid** out) {
    *out = nullptr;
    char path[512];
    if (!CSysFindSupportFile("gr3df97a.bin", path, sizeof path)) return 0;
    return DatumGridLoadPath(path, out);
}

void DatumGridFree(FrenchGrid* grid) {
    if (!grid) return;
    FileClose(grid->handle);
    FileRelease(grid->handle);
    if (gActiveFrenchGrid == grid) gActiveFrenchGrid = nullptr;
    delete grid;
}

FrenchGrid* FrenchGridActive() {
    return gActiveFrenchGrid;
}

Flag16 GridCellIndex(const DPoint* p, const FrenchGrid* g, FrenchGridCell* cell) {
    // Written as a negated test so that NaN is refused too.
    if (!(g->minLon <= p->x && p->x <= g->maxLon && g->minLat <= p->y && p->y <= g->maxLat)) return 0;
    cell->column = static_cast<int>((p->x - g->minLon) / g->stepLon);
    cell->row = static_cast<int>((p->y - g->minLat) / g->stepLat);
    // On an outer edge the next node repeats the current one, since past the maximum there is none
    // to read. With minLon -5 and stepLon 0.5, longitude -3.8 gives column 2 and next column 3.
    cell->nextColumn = (p->x == g->minLon || p->x == g->maxLon) ? cell->column : cell->column + 1;
    cell->nextRow = (p->y == g->minLat || p->y == g->maxLat) ? cell->row : cell->row + 1;
    return 1;
}

Flag16 FrenchGridNode(FrenchGrid* g, int column, int row, double* tx, double* ty, double* tz) {
    if (column < 0 || column > LastIndex(g->minLon, g->maxLon, g->stepLon)) return 0;
    if (row < 0 || row > LastIndex(g->minLat, g->maxLat, g->stepLat)) return 0;
    // Nodes are stored column by column, with the latitude running fastest. With 21 rows, column 2
    // and row 3 make record 3 + 42 + 3 = 48, at byte 3072.
    std::int64_t record = kHeaderRecords + static_cast<std::int64_t>(column) * RowCount(g) + row;
    unsigned char buf[kRecord];
    if (!ReadAt(g->handle, record * kRecord, buf, kRecord)) return 0;
    *tx = F64(buf + 24);
    *ty = F64(buf + 32);
    *tz = F64(buf + 40);
    return 1;
}

Flag16 FrenchGridToNtf(FrenchGrid* g, const DatumRec* ntf, const DPoint* in, DPoint* out) {
    FrenchGridCell c;
    if (!GridCellIndex(in, g, &c)) return 0;
    double t[4][3];
    // Corner order here: south-west, north-west, south-east, north-east.
    const int cols[4] = {c.column, c.column, c.nextColumn, c.nextColumn};
    const int rows[4] = {c.row, c.nextRow, c.row, c.nextRow};
    for (int i = 0; i < 4; ++i)
        if (!FrenchGridNode(g, cols[i], rows[i], &t[i][0], &t[i][1], &t[i][2])) return 0;
    double fx = (in->x - (c.column * g->stepLon + g->minLon)) / g->stepLon;
    double fy = (in->y - (c.row * g->stepLat + g->minLat)) / g->stepLat;
    // Only the translations of this copy are replaced; the ellipsoid and prime meridian remain
    // those of ntf.
    DatumRec target = *ntf;
    // The bilinear weights sum to 1: fx 0.25 and fy 0.5 give each western corner 0.375 and each
    // eastern one 0.125.
    double* d[3] = {&target.dX, &target.dY, &target.dZ};
    for (int k = 0; k < 3; ++k)
        *d[k] = fx * ((1 - fy) * t[2][k] + fy * t[3][k]) + (1 - fx) * ((1 - fy) * t[0][k] + fy * t[1][k]);
    DatumRec grs80;
    DatumLookup(74, &grs80);
    EllipsoidParams srcEll, dstEll;
    EllipsoidLookup(grs80.ellipsoid, &srcEll);
    EllipsoidLookup(target.ellipsoid, &dstEll);
    DatumShiftMolodensky(in, &grs80, &srcEll, out, &target, &dstEll, 1);
    return 1;
}

// The grid is indexed by GRS 80 position, which is the unknown here, so a plain shift with the ntf
// record supplies a first guess and InvertGridShift works back through FrenchGridToNtf.
Flag16 FrenchGridFromNtf(FrenchGrid* g, const DatumRec* ntf, const DPoint* in, DPoint* out) {
    // Both are copied first because in and out may be the same point; saved undoes whatever a
    // failed inversion wrote.
    DPoint saved = *out, target = *in;
    DatumRec grs80;
    DatumLookup(74, &grs80);
    EllipsoidParams ntfEll, grsEll;
    EllipsoidLookup(ntf->ellipsoid, &ntfEll);
    EllipsoidLookup(grs80.ellipsoid, &grsEll);
    DPoint guess;
    DatumShiftMolodensky(&target, ntf, &ntfEll, &guess, &grs80, &grsEll, 1);
    auto forward = [&](const DPoint& g0, DPoint* p) { return FrenchGridToNtf(g, ntf, &g0, p) != 0; };
    if (InvertGridShift(forward, target, guess, out)) return 1;
    *out = saved;
    return 0;
}

Flag16 DatumShiftFrenchGrid(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                            const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count) {
    FrenchGrid* g = gActiveFrenchGrid;
    if (!g) return 0;
    auto isZero = [](const DatumRec* d) { return DatumIsGrs80Zero(d) || DatumIsWgs84Zero(d); };
    bool toNtf = isZero(src) && DatumIsNtf(dst);
    bool fromNtf = DatumIsNtf(src) && isZero(dst);
    if (!toNtf && !fromNtf) return 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Kept for the fallback, as out may be the same array as in.
        DPoint p = in[i];
        Flag16 ok = toNtf ? FrenchGridToNtf(g, dst, &p, &out[i]) : FrenchGridFromNtf(g, src, &p, &out[i]);
        if (!ok) DatumShiftGeneral(&p, src, srcEll, &out[i], dst, dstEll, 1);
    }
    return 1;
}
