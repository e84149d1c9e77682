// NADCON grid-shift files: seven areas, each a .los/.las pair of binary grids
// of arc-second shifts. Only the current area's two files are open; the four
// corner values of the last cell are cached.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coordsys/datumgrid.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/support.h"
#include "geometry/rect.h"

namespace {

constexpr int kAreaCount = 7;
// The order is also the search order, so where areas overlap the earlier name wins.
const char* const kAreaNames[kAreaCount] = {"conus",    "hawaii", "prvi",  "stlrnc",
                                            "stgeorge", "stpaul", "alaska"};
constexpr int kHeaderSize = 96;

// The grid files go through the virtual file layer; this is the only place
// that touches it.
struct GridFile {
    FileHandle handle = 0;
    bool open = false;
};

// Makes just a handle for the path; the file itself is opened by the first read.
bool GridCreate(GridFile* f, const char* path) {
    f->handle = FileNewHandle(path, kFileKindAnyName, 0);
    f->open = false;
    return f->handle >= kFileHandleBase;
}

bool GridOpen(GridFile* f) {
    if (f->open) return true;
    if (FileOpen(f->handle, kFileAccessRead, nullptr) <= 0) return false;
    f->open = true;
    return true;
}

// Keeps the handle, so a later read can open the same file again. GridRelease gives up the handle
// too.
void GridClose(GridFile* f) {
    if (f->open) FileClose(f->handle);
    f->open = false;
}

void GridRelease(GridFile* f) {
    GridClose(f);
    if (f->handle >= kFileHandleBase) FileRelease(f->handle);
    f->handle = 0;
}

// Seek offsets are 32-bit, so the whole read has to end within that range. A file closed by an
// area change is reopened here, and a short read counts as failure.
bool GridReadAt(GridFile* f, std::int64_t offset, void* buffer, std::int32_t size) {
    if (offset < 0 || offset > 0x7fffffffLL - size) return false;
    if (!GridOpen(f)) return false;
    if (FileSeek(f->handle, static_cast<std::int32_t>(offset), SEEK_SET) != offset) return false;
    return FileRead(f->handle, buffer, size) == size;
}

struct Area {
    GridFile los, las;
    std::int32_t nc = 0, nr = 0;
    double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0, stepLon = 0, stepLat = 0;
};

// Copying the bytes avoids an unaligned access; the value is taken in the machine's own byte
// order.
float F32(const unsigned char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

std::int32_t I32(const unsigned char* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

struct NadconSet {
    Area areas[kAreaCount];
    int openArea = 0;
    // -1 means that no cell is cached. Row and column count from 1, as NadconFindCell gives them.
    int cacheArea = -1;
    std::int32_t cacheRow = 0, cacheCol = 0;
    double coef[2][4] = {};  // .los then .las: a0..a3
    long cellReads = 0;
};

namespace {

NadconSet* gActiveNadconSet = nullptr;

bool NadconReadHeader(Area* area) {
    unsigned char h1[kHeaderSize], h2[kHeaderSize];
    if (!GridReadAt(&area->los, 0, h1, kHeaderSize) || !GridReadAt(&area->las, 0, h2, kHeaderSize))
        return false;
    // Both files must describe the same grid, because one cell position is used to read the
    // longitude and the latitude shifts.
    if (std::memcmp(h1 + 64, h2 + 64, 32) != 0) return false;
    const std::int32_t nc = I32(h1 + 64), nr = I32(h1 + 68);
    const double minLon = F32(h1 + 76), stepLon = F32(h1 + 80);
    const double minLat = F32(h1 + 84), stepLat = F32(h1 + 88);
    // A header that cannot describe a grid is refused rather than read from.
    if (nc < 2 || nr < 2 || nc > 1000000 || nr > 1000000 || !(std::fabs(stepLon) > 0) ||
        !(std::fabs(stepLat) > 0) || !std::isfinite(minLon) || !std::isfinite(minLat))
        return false;
    area->nc = nc;
    area->nr = nr;
    area->minLon = minLon;
    area->minLat = minLat;
    area->maxLon = (nc - 1) * stepLon + minLon;
    area->maxLat = (nr - 1) * stepLat + minLat;
    area->stepLon = std::fabs(stepLon);
    area->stepLat = std::fabs(stepLat);
    return true;
}

// Finds the first area strictly containing the point and its fractional position in that grid,
// counted from 1. A point 2.25 steps east of the edge gets column 3.25. Points on an outer edge
// are refused, so a neighbouring column and row exist for interpolation.
bool NadconFindCell(NadconSet* set, const DPoint* p, int* areaIndex, double* col, double* row) {
    double lon = p->x;
    const double lat = p->y;
    // Longitudes are compared as negative degrees west, so 179 E becomes -181 and can match an
    // area reaching across the date line.
    if (lon > 0) lon -= 360.0;
    int found = -1;
    for (int i = 0; i < kAreaCount; ++i) {
        const Area& a = set->areas[i];
        if (a.minLon < lon && lon < a.maxLon && a.minLat < lat && lat < a.maxLat) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    // Changing area closes the old pair first. Reading the header again opens the new pair and
    // confirms that the files still hold a usable grid.
    if (found != set->openArea) {
        Area& prev = set->areas[set->openArea];
        GridClose(&prev.los);
        GridClose(&prev.las);
        set->openArea = found;
        if (!NadconReadHeader(&set->areas[found])) return false;
    }
    const Area& a = set->areas[found];
    *areaIndex = found;
    *col = (lon - a.minLon) / a.stepLon + 1.0;
    *row = (lat - a.minLat) / a.stepLat + 1.0;
    return true;
}

bool LoadCell(GridFile* f, const Area& a, std::int32_t r, std::int32_t c, double coef[4]) {
    const std::int64_t stride = static_cast<std::int64_t>(a.nc) + 1;
    // A row takes nc + 1 four-byte words, the first of which is not a shift, and one such record
    // precedes the rows; counting from 1 skips both. With nc 99, row 2 and column 3 start at (200
    // + 3) * 4 = 812, and the row above at 1212.
    const std::int64_t off = (stride * r + c) * 4;
    unsigned char lo[8], hi[8];
    if (!GridReadAt(f, off, lo, 8) || !GridReadAt(f, off + stride * 4, hi, 8)) return false;
    const double t1 = F32(lo), t2 = F32(lo + 4), t3 = F32(hi), t4 = F32(hi + 4);
    // Coefficients of a0 + a1*x + a2*y + a3*x*y, with x and y from 0 to 1 across the cell. At x =
    // y = 1 the terms add up to t4, the far corner.
    coef[0] = t1;
    coef[1] = t2 - t1;
    coef[2] = t3 - t1;
    coef[3] = t4 - t2 - t3 + t1;
    return true;
}

}  // namespace

NadconSet* NadconActiveSet() {
    return gActiveNadconSet;
}

// Opens all seven areas or none. If a file is absent or a header is refused, the partial set is
// freed and the set active until then remains. On success the former active set is freed, so
// pointers to it must not be used afterwards.
Flag16 CheckDatumShiftFiles(NadconSet** out) {
    if (out) *out = nullptr;
    NadconSet* set = new (std::nothrow) NadconSet;
    if (set == nullptr) return 0;
    bool ok = true;
    for (int i = 0; i < kAreaCount && ok; ++i) {
        Area& a = set->areas[i];
        char path[kPathSize];
        std::string base = kAreaNames[i];
        ok = CSysFindSupportFile((base + ".los").c_str(), path, sizeof path) && GridCreate(&a.los, path) &&
             CSysFindSupportFile((base + ".las").c_str(), path, sizeof path) && GridCreate(&a.las, path) &&
             NadconReadHeader(&a);
        // The bounds stay in memory for the area search, so the files can be closed again. The
        // first area stays open to match openArea 0.
        if (ok && i != 0) {
            GridClose(&a.los);
            GridClose(&a.las);
        }
    }
    if (!ok) {
        NadconFree(set);
        return 0;
    }
    set->openArea = 0;
    set->cacheArea = -1;
    if (gActiveNadconSet != nullptr && gActiveNadconSet != set) NadconFree(gActiveNadconSet);
    gActiveNadconSet = set;
    if (out) *out = set;
    return 1;
}

// Accepts null and a partly built set, as handles that were never created are skipped. Freeing the
// active set also clears the active pointer.
void NadconFree(NadconSet* set) {
    if (set == nullptr) return;
    for (Area& a : set->areas) {
        GridRelease(&a.los);
        GridRelease(&a.las);
    }
    if (gActiveNadconSet == set) gActiveNadconSet = nullptr;
    delete set;
}

// Looks up the cell around the point and interpolates both shifts; gives 0 without touching out
// when no area contains the point or a read fails.
Flag16 NadconToNad83(NadconSet* set, const DPoint* in, DPoint* out) {
    if (set == nullptr) return 0;
    int area;
    double col, row;
    if (!NadconFindCell(set, in, &area, &col, &row)) return 0;
    const std::int32_t c = static_cast<std::int32_t>(col);
    const std::int32_t r = static_cast<std::int32_t>(row);
    if (area != set->cacheArea || r != set->cacheRow || c != set->cacheCol) {
        Area& a = set->areas[area];
        ++set->cellReads;
        if (!LoadCell(&a.los, a, r, c, set->coef[0]) || !LoadCell(&a.las, a, r, c, set->coef[1])) {
            // The first grid's coefficients may already be overwritten, so the old cache key no
            // longer fits and must be dropped.
            set->cacheArea = -1;
            return 0;
        }
        set->cacheArea = area;
        set->cacheRow = r;
        set->cacheCol = c;
    }
    const double x = col - c, y = row - r;
    const double* lo = set->coef[0];
    const double* la = set->coef[1];
    const double dlon = (y * lo[3] + lo[1]) * x + y * lo[2] + lo[0];
    const double dlat = (y * la[3] + la[1]) * x + y * la[2] + la[0];
    // The copy lets in and out be the same point.
    const DPoint p = *in;
    // Shifts are in arc-seconds. The longitude shift counts positive to the west, so it is
    // subtracted from an east-positive longitude, while the latitude shift is added.
    out->x = p.x - dlon / 3600.0;
    out->y = p.y + dlat / 3600.0;
    return 1;
}

// The grids are indexed by NAD 27 positions, so the inverse is found by iteration: shift a guess
// forward, then move it by the remaining error. If a target of 40 comes out as 40.0001, the next
// guess is 39.9999. It succeeds once both errors are within 1e-9 degrees, and fails after ten
// rounds or when a guess leaves the grids.
Flag16 NadconToNad27(NadconSet* set, const DPoint* in, DPoint* out) {
    const DPoint target = *in;
    DPoint guess = target;
    for (int round = 0; round < 10; ++round) {
        DPoint p;
        if (!NadconToNad83(set, &guess, &p)) return 0;
        const double dx = target.x - p.x, dy = target.y - p.y;
        bool corrected = false;
        if (std::fabs(dx) > 1e-9) {
            guess.x += dx;
            corrected = true;
        }
        if (std::fabs(dy) > 1e-9) {
            guess.y += dy;
            corrected = true;
        }
        if (!corrected) {
            *out = guess;
            return 1;
        }
    }
    return 0;
}

// openArea keeps its value while the files are closed, so the open flags decide whether it is
// reported.
int NadconOpenArea(const NadconSet* set) {
    if (set == nullptr) return -1;
    const Area& a = set->areas[set->openArea];
    return a.los.open || a.las.open ? set->openArea : -1;
}

long NadconCellReads(const NadconSet* set) {
    return set ? set->cellReads : 0;
}

// ---------------------------------------------------------------------------
// Support files

namespace {
// When set, this is the one folder searched, with no fallback to the others.
std::string gSupportFolder;

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void CSysSetSupportFolder(const char* folder) {
    gSupportFolder = folder ? folder : "";
}

Flag16 CSysFindSupportFile(const char* name, char* path, std::size_t size) {
    // Refuses a path that would not fit together with its terminating zero, instead of cutting it
    // short.
    auto take = [&](const std::string& p) {
        if (p.size() >= size) return false;
        std::memcpy(path, p.c_str(), p.size() + 1);
        return true;
    };
    if (!gSupportFolder.empty()) {
        const std::string p = gSupportFolder + "/" + name;
        return Exists(p) && take(p) ? 1 : 0;
    }
    char found[kPathSize];
    std::snprintf(found, sizeof found, "%s", name);
    // A file found this way is final: if its path is too long for the caller's buffer the search
    // fails and the folders below are not tried.
    if (FindSupportFile(found, kFileKindAnyName, 0) && Exists(found)) return take(found) ? 1 : 0;
    // Installed share folder, then the source tree (development builds).
    std::string candidates[2];
    int n = 0;
    candidates[n++] = "/usr/share/orvane";
#ifdef ORV_SOURCE_DIR
    candidates[n++] = ORV_SOURCE_DIR "/res/support";
#endif
    for (int i = 0; i < n; ++i) {
        const std::string p = candidates[i] + "/" + name;
        if (Exists(p) && take(p)) return 1;
    }
    return 0;
}
